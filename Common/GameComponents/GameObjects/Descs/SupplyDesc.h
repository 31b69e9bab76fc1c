#pragma once

#include "Common/GameComponents/GameObjects/Descs/StandingObjectDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of supply depots: what a destroyed depot sets off.
class SupplyDesc : public StandingObjectDesc {
public:
    static descs::DescPtr Create();

    const std::wstring& GetObjectTypeName() const override;
    int GetLeafId() const override;
    // Its descriptor tree (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;

    std::wstring DieExplosionDesc;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::SupplyDesc, "SupplyDesc")
