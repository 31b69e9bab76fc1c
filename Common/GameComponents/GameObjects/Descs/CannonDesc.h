#pragma once

#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of towed guns: death animation and dragging by the crew.
class CannonDesc : public LeafDesc<CannonDesc, UnitDesc> {
public:
    // Its descriptor tree (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;
    // The unit's table with "MinDragging" and "DraggingRange" ("DeadAnimation" is not shown).
    int ExportToLua(Lua& lua, const std::wstring& fileName) override;
    void ImportFromLua(Lua& lua) override;
    // The unit's binding, then the march and battle transition tracks by name.
    void BindModel(const boost::intrusive_ptr<models::Model>& model) override;

    int DeadAnimation = -1;
    int MinDragging = -1; // crew needed to drag; 0 or less: never dragged
    float DraggingRange = 0.0f;
    // Tracks "march_to_battle" and "battle_to_march" of the bound model (-1: none); not
    // stored.
    int MarchToBattleTrack = -1;
    int BattleToMarchTrack = -1;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::CannonDesc, "CannonDesc")
