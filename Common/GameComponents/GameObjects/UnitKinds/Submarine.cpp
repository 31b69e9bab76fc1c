/*
 * Floating placement and saving for the submarine. Placement is handed to helpers shared by
 * floating units, so a change to them reaches further than this class. FixPlacement handles the
 * unit's own placement and FixPlacementRender the drawn one, which acts when the pending bit is
 * set. Each serialize passes its data on to the base class record.
 */
#include "Common/GameComponents/GameObjects/UnitKinds/Submarine.h"

#include <boost/serialization/base_object.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/GameObjects/UnitKinds/SeaLevelPlacement.h"

namespace objects {

Submarine::Submarine() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Submarine::Submarine(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Submarine::~Submarine() = default;

void Submarine::FixPlacement() {
    FixFloatingUnitPlacement(*this);
}

void Submarine::FixPlacementRender() {
    if (!(GameObjectFlags & object_flags::kPlacementRenderPending)) return;
    // The bit is cleared along with the sync, so one request gives one update and later calls
    // return early until it is set again.
    GameObjectFlags &= ~object_flags::kPlacementRenderPending;
    SyncFloatingRenderState(*this);
}

template <class Archive>
void SubmarineState::serialize(Archive& ar, const unsigned int) {
    // The quoted name is part of the saved format: archives that check names, such as Boost's XML
    // ones, fail to load if it changes.
    ar& boost::serialization::make_nvp("UnitState",
                                       boost::serialization::base_object<UnitState>(*this));
}

template <class Archive>
void SubmarineSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("UnitSave",
                                       boost::serialization::base_object<UnitSaveState>(*this));
}

template <class Archive>
void Submarine::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::SubmarineState)
HV3_INSTANTIATE_SERIALIZE(objects::SubmarineSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Submarine::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Submarine)
