#pragma once

#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/StandingObjectDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of supply depots: what a destroyed depot sets off.
class SupplyDesc : public LeafDesc<SupplyDesc, StandingObjectDesc> {
public:
    // Its descriptor tree (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;

    std::wstring DieExplosionDesc;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::SupplyDesc, "SupplyDesc")
