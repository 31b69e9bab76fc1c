#pragma once

#include <boost/serialization/level.hpp>
#include <boost/serialization/tracking.hpp>

#include "Common/BaseComponents/Math/Color.h"

namespace render {

// A colour as four float channels (0..1). Files hold it as the bare channels "R", "G", "B",
// "A", without class information: it is small and saved by value only.
struct ColorValue {
    float R = 0.0f;
    float G = 0.0f;
    float B = 0.0f;
    float A = 0.0f;

    constexpr ColorValue() = default;
    constexpr ColorValue(float r, float g, float b, float a) : R(r), G(g), B(b), A(a) {}

    math::color4 ToColor4() const { return math::color4(R, G, B, A); }

    constexpr bool operator==(const ColorValue& o) const {
        return R == o.R && G == o.G && B == o.B && A == o.A;
    }
    constexpr bool operator!=(const ColorValue& o) const { return !(*this == o); }
};

template <class Archive>
void serialize(Archive& ar, ColorValue& color, unsigned int version);

} // namespace render

BOOST_CLASS_IMPLEMENTATION(render::ColorValue, boost::serialization::object_serializable)
BOOST_CLASS_TRACKING(render::ColorValue, boost::serialization::track_never)
