#pragma once
#include <cstdint>

#include "Common/BaseComponents/Math/Vector.h"

namespace map {

// A vertex of the relief and of terrain modifiers: position, normal, one texture coordinate
// pair.
struct ModifierVertex {
    static constexpr std::uint32_t FVF = 0x112;

    math::vec3 Position;
    math::vec3 Normal;
    float U = 0.0f;
    float V = 0.0f;
};
static_assert(sizeof(ModifierVertex) == 32);

// A vertex of a water surface: position, normal, the depth of the water under it (a
// one-float texture set) and a tangent (a three-float texture set).
struct WaterVertex {
    static constexpr std::uint32_t FVF = 0x70212;

    math::vec3 Position;
    math::vec3 Normal{0.0f, 1.0f, 0.0f};
    float Depth = 0.0f;
    math::vec3 Tangent{1.0f, 0.0f, 0.0f};
};
static_assert(sizeof(WaterVertex) == 40);

} // namespace map
