#pragma once
#include <cstdint>

#include "Common/BaseComponents/Math/Color.h"

namespace render {

// The fog of a scene, as the renderer's SetFog receives it. The mission stores it in its
// file.
struct FogParameters {
    float Start = 0.0f;
    float End = 0.0f;
    float Density = 0.05f;
    math::color4 Color;
    // Color packed as 0xAARRGGBB.
    std::uint32_t PackedColor = 0;
    bool RangeBased = false;
    bool Enable = false;
    std::int32_t Formula = 1;
    std::int32_t Mode = 1;
};

} // namespace render
