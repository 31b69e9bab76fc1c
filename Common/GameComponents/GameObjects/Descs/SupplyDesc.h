#pragma once

#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/StandingObjectDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of supply depots: what a destroyed depot sets off, and the stacks of boxes its
// model shows as the stock runs down.
class SupplyDesc : public LeafDesc<SupplyDesc, StandingObjectDesc> {
public:
    // Its descriptor tree (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;

    int ExportToLua(Lua& lua, const std::wstring& fileName) override;
    void ImportFromLua(Lua& lua) override;
    // The common binding; the "part_a" group stands in for a missing "all"; for fuel and
    // ammunition depots the box groups "boxes_01".."boxes_04".
    void BindModel(const boost::intrusive_ptr<models::Model>& model) override;

    static constexpr int kBoxGroupCount = 4;

    std::wstring DieExplosionDesc;
    // Bound from the model, not stored: 0 (no boxes), 1 or 4 stacks, and their groups.
    int BoxStageCount = 0;
    int BoxGroups[kBoxGroupCount] = {-1, -1, -1, -1};

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::SupplyDesc, "SupplyDesc")
