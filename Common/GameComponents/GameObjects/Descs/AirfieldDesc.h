#pragma once

#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of airfields, the ground bases of airplanes: the unit part alone.
class AirfieldDesc : public UnitDesc {
public:
    static descs::DescPtr Create();

    const std::wstring& GetObjectTypeName() const override;
    int GetLeafId() const override;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::AirfieldDesc, "AirfieldDesc")
