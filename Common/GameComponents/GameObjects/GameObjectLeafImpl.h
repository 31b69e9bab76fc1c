/*
 * Builds, copies and loads the objects of a kind. The constructor fills only the current state;
 * Clone therefore goes through the kind's Create, which initialises the copy and gives it both
 * states, and serialize passes the base part and the current state through the archive.
 */
#pragma once
// The bodies of GameObjectLeaf that need the archives, the clock or the manager: included by
// the .cpp file of each kind only.
#include "Common/BaseComponents/Archives/ArchiveItems.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameTimer.h"

namespace objects {

template <class Kind, class Base, class State, class Save, class Desc, int LeafId>
GameObjectLeaf<Kind, Base, State, Save, Desc, LeafId>::GameObjectLeaf(
    const std::wstring& descName, std::int32_t id, const Transformation& transform,
    std::int32_t category, std::uint32_t objectFlags, std::uint32_t classFlags)
    : Base(descName, id, category, objectFlags, classFlags) {
    current_.Transformation = transform;
    current_.Epoch = GameTimer::Instance().GetTick();
}

template <class Kind, class Base, class State, class Save, class Desc, int LeafId>
GameObjectPtr GameObjectLeaf<Kind, Base, State, Save, Desc, LeafId>::Clone() const {
    // The counter is raised before it is read: at 41 it becomes 42, and the copy gets 42.
    const std::int32_t id = ++managers::ObjectManager::Instance().ObjectIds;
    GameObjectPtr copy = Kind::Create(this->DescName, id, current_.Transformation);
    copy->SetPlayer(this->GetPlayer());
    return copy;
}

template <class Kind, class Base, class State, class Save, class Desc, int LeafId>
template <class Archive>
void GameObjectLeaf<Kind, Base, State, Save, Desc, LeafId>::serialize(Archive& ar,
                                                                      const unsigned int) {
    ar& poly::BaseItem<Base>(*this);
    ar& boost::serialization::make_nvp("State", current_);
    // The archive writes into current_ directly, past CurrentStateRef and PublishNext, which would
    // have noted the move for the placement grids.
    NoteAllPlacementsChanged();
}

} // namespace objects
