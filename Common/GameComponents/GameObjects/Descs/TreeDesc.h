#pragma once

#include "Common/GameComponents/GameObjects/Descs/StandingObjectDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of trees: where the crown falls and the effects of touching and breaking.
class TreeDesc : public StandingObjectDesc {
public:
    static descs::DescPtr Create();

    const std::wstring& GetObjectTypeName() const override;
    int GetLeafId() const override;
    // Its descriptor tree (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;

    TreeDesc();

    int CrownLevel = 20; // health below which the crown disappears
    std::wstring WaveEffect;
    std::wstring DestructionEffect;
    std::wstring LeavesEffect;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::TreeDesc, "TreeDesc")
