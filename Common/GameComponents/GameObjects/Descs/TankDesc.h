#pragma once

#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of tanks: the unit part and the particle system of the track marks.
class TankDesc : public UnitDesc {
public:
    static descs::DescPtr Create();

    const std::wstring& GetObjectTypeName() const override;
    int GetLeafId() const override;
    // Its descriptor tree (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;

    std::wstring TrackParticles;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::TankDesc, "TankDesc")
