#include "Common/BaseComponents/Math/Color.h"

#include <cmath>

namespace math {

namespace {

constexpr float BYTE_TO_UNIT = 0.003921569f;

// Float to 32-bit integer truncated toward zero, as the x86 conversion does: a value out of
// range or NaN gives 0x80000000 instead of undefined behaviour.
std::uint32_t TruncateToBits(float value) {
    if (!(value > -2147483649.0f && value < 2147483648.0f)) return 0x80000000u;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

} // namespace

color4 color4::FromARGB(std::uint32_t argb) {
    return color4(static_cast<float>((argb >> 16) & 0xFF) * BYTE_TO_UNIT,
                  static_cast<float>((argb >> 8) & 0xFF) * BYTE_TO_UNIT,
                  static_cast<float>(argb & 0xFF) * BYTE_TO_UNIT,
                  static_cast<float>((argb >> 24) & 0xFF) * BYTE_TO_UNIT);
}

std::uint32_t color4::ToARGB() const {
    return (TruncateToBits(a * 255.0f) << 24) | (TruncateToBits(r * 255.0f) << 16) |
           (TruncateToBits(g * 255.0f) << 8) | TruncateToBits(b * 255.0f);
}

} // namespace math
