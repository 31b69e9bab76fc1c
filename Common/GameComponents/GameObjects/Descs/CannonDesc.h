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

    int DeadAnimation = -1;
    int MinDragging = -1; // crew needed to drag; 0 or less: never dragged
    float DraggingRange = 0.0f;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::CannonDesc, "CannonDesc")
