#pragma once

#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/StandingObjectDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of trees: where the crown falls and the effects of touching and breaking.
class TreeDesc : public LeafDesc<TreeDesc, StandingObjectDesc> {
public:
    // Its descriptor tree (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;

    TreeDesc();

    int ExportToLua(Lua& lua, const std::wstring& fileName) override;
    void ImportFromLua(Lua& lua) override;
    // The common binding, the trunk and crown groups and damage zones; preloads the wave
    // effect's desc.
    void BindModel(const boost::intrusive_ptr<models::Model>& model) override;

    // Bound from the model, not stored; -1 when the model has none.
    int TrunkGroup = -1;
    int CrownGroup = -1;
    int TrunkDamageZone = -1;
    int CrownDamageZone = -1;
    int CrownLevel = 20; // health below which the crown disappears
    std::wstring WaveEffect;
    std::wstring DestructionEffect;
    std::wstring LeavesEffect;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::TreeDesc, "TreeDesc")
