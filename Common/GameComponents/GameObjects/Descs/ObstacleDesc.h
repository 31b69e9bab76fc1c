#pragma once

#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SpecialObjectDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of obstacles: the strength soldiers must clear.
class ObstacleDesc : public LeafDesc<ObstacleDesc, SpecialObjectDesc> {
public:
    // Its descriptor tree (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;

    float Damage = 100.0f; // the obstacle's initial strength

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::ObstacleDesc, "ObstacleDesc")
