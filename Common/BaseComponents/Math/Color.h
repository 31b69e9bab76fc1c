#pragma once

#include <cstdint>

namespace math {

// RGBA colour, channels nominally 0..1.
struct color4 {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr color4() = default;
    constexpr color4(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

    // From 0xAARRGGBB: each byte x 1/255.
    static color4 FromARGB(std::uint32_t argb);
    // To 0xAARRGGBB: each channel x 255 truncated; no clamping or masking, so channels are
    // expected in 0..1.
    std::uint32_t ToARGB() const;

    constexpr bool operator==(const color4& o) const {
        return r == o.r && g == o.g && b == o.b && a == o.a;
    }
    constexpr bool operator!=(const color4& o) const { return !(*this == o); }
};

// Archive form: "R", "G", "B", "A", floats.
template <class Archive>
void serialize(Archive& ar, color4& c, unsigned int version);

} // namespace math
