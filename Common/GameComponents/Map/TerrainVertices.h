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

    // Cutters carry every attribute along a clipped edge.
    static ModifierVertex CutLerp(const ModifierVertex& a, const ModifierVertex& b, float t);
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

// A vertex of a ground decal: position, normal, texture coordinates and a tangent (the second
// texture set of three floats).
struct DecalVertex {
    static constexpr std::uint32_t FVF = 0x40212;

    math::vec3 Position;
    math::vec3 Normal;
    float U = 0.0f;
    float V = 0.0f;
    math::vec3 Tangent;

    // The decal cutter interpolates position and normal only: it sets the rest itself once a
    // polygon is complete.
    static DecalVertex CutLerp(const DecalVertex& a, const DecalVertex& b, float t);
};
static_assert(sizeof(DecalVertex) == 44);

// A vertex of a shore-surf strip: position, then (along-strip coordinate, across-strip
// coordinate, alpha, end factor) and (average width, speed, wave spacing, phase).
struct SurfVertex {
    static constexpr std::uint32_t FVF = 0xA0202;
    static constexpr int kAttributeCount = 8;

    math::vec3 Position;
    float Attributes[kAttributeCount] = {};

    float& Alpha() { return Attributes[2]; }
    float Alpha() const { return Attributes[2]; }

    // All eleven floats.
    static SurfVertex Lerp(const SurfVertex& a, const SurfVertex& b, float t);
    static SurfVertex CutLerp(const SurfVertex& a, const SurfVertex& b, float t) {
        return Lerp(a, b, t);
    }
};
static_assert(sizeof(SurfVertex) == 44);

} // namespace map
