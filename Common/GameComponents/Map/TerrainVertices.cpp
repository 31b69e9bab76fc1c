/*
 * Blends two vertices linearly at the fraction t of the edge between them, which gives a cutter
 * the new corner where it clips that edge.
 */
#include "Common/GameComponents/Map/TerrainVertices.h"

namespace map {

namespace {

// t is not clamped to 0 .. 1; from 2 to 10, t = 0.25 gives 2 + 8 * 0.25 = 4.
float MixCut(float a, float b, float t) {
    return a + (b - a) * t;
}

math::vec3 MixCut(const math::vec3& a, const math::vec3& b, float t) {
    return a + (b - a) * t;
}

} // namespace

ModifierVertex ModifierVertex::CutLerp(const ModifierVertex& a, const ModifierVertex& b, float t) {
    ModifierVertex v;
    v.Position = MixCut(a.Position, b.Position, t);
    // Not scaled back to unit length: halfway between (1, 0, 0) and (0, 1, 0) it is (0.5, 0.5, 0).
    v.Normal = MixCut(a.Normal, b.Normal, t);
    v.U = MixCut(a.U, b.U, t);
    v.V = MixCut(a.V, b.V, t);
    return v;
}

DecalVertex DecalVertex::CutLerp(const DecalVertex& a, const DecalVertex& b, float t) {
    DecalVertex v;
    v.Position = MixCut(a.Position, b.Position, t);
    v.Normal = MixCut(a.Normal, b.Normal, t);
    return v;
}

SurfVertex SurfVertex::Lerp(const SurfVertex& a, const SurfVertex& b, float t) {
    SurfVertex v;
    v.Position = MixCut(a.Position, b.Position, t);
    for (int k = 0; k < kAttributeCount; ++k)
        v.Attributes[k] = MixCut(a.Attributes[k], b.Attributes[k], t);
    return v;
}

} // namespace map
