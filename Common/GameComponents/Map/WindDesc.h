#pragma once

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Math/Vector.h"

namespace map {

// The wind over the map.
//
// Archive form (the map's "WindDesc"): "Direction" (math::vec3), "Power" (32-bit float).
struct WindDesc {
    math::vec3 Direction{1.0f, 0.0f, 0.0f};
    float Power = 0.0f;

    bool operator==(const WindDesc& o) const {
        return Direction == o.Direction && Power == o.Power;
    }
    bool operator!=(const WindDesc& o) const { return !(*this == o); }

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace map
