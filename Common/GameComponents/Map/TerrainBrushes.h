#pragma once
// The editor's brushes that relief patches take besides the paint brushes of the terrain map.
#include <cstdint>

#include "Common/BaseComponents/Math/Color.h"
#include "Common/GameComponents/Map/GrassDesc.h"

namespace map {

// Computes new relief heights under a brush.
class HeightBrush {
public:
    virtual ~HeightBrush() = default;
    // The new height of the sample at world (x, z) from its current height.
    virtual float GetHeight(float current, float x, float z) = 0;
    // Whether every visited sample counts as changed, even where its height stays.
    virtual bool ForcesChange() const = 0;
};

// What the grass brush does, chosen by its two mode flags (Subtract, Tint): (0, 0) plants
// tufts, (1, 0) erases them, (0, 1) lightens and (1, 1) darkens them toward Colour; any other
// pair does nothing.
class GrassBrush {
public:
    GrassDescPtr Desc;         // the kind planted
    std::int32_t Density = 0;  // tufts wanted within the brush; tint strength in percent
    float ScaleFactor = 1.0f;  // on the sizes of new tufts
    math::color4 Colour;       // of tinting
    std::int32_t Subtract = 0; // first mode flag
    std::int32_t Tint = 0;     // second mode flag
};

} // namespace map
