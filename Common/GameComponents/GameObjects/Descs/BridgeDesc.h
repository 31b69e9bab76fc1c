#pragma once

#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/PathSurfaceDescriptor.h"
#include "Common/GameComponents/GameObjects/Descs/StandingObjectDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of bridges: the passability the map takes from each path surface of the model, and
// what repairs cost and give.
class BridgeDesc : public LeafDesc<BridgeDesc, StandingObjectDesc> {
public:
    // Its descriptor tree (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;

    BridgeDesc();

    int ExportToLua(Lua& lua, const std::wstring& fileName) override;
    void ImportFromLua(Lua& lua) override;
    // The common binding; with health, the missing "body" and "body_destroyed" groups are
    // logged, and the repaired look is "body_fixed", else "body".
    void BindModel(const boost::intrusive_ptr<models::Model>& model) override;

    PathSurfaceDescriptor PathSurfaceDescPassable;   // the intact bridge
    PathSurfaceDescriptor PathSurfaceDescImpassable; // the collapsed bridge
    PathSurfaceDescriptor PathSurfaceDescBroken;     // the broken part
    int SupplyRepairCost = 0;
    float AshesPerHit = 0.0f;
    float FixedHealth = 0.0f; // health of a repaired bridge
    int RepairedGroup = -1;   // bound from the model, not stored

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::BridgeDesc, "BridgeDesc")
