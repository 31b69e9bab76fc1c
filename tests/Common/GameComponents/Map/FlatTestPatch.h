#pragma once
// A patch of flat ground at one height over its leaf's square: what rays from a camera meet in
// tests that need terrain without loading a map's patch files.
#include <cmath>

#include "Common/GameComponents/Map/BasePatch.h"

namespace map_test {

class FlatTestPatch : public map::BasePatch {
public:
    explicit FlatTestPatch(float height) : height_(height) {}
    bool IntersectRayInBox(const math::box& box, const math::ray& r, math::vec3& point,
                           map::IntersectMode) const override {
        if (r.Direction.y == 0.0f) return false;
        const float t = (height_ - r.Origin.y) / r.Direction.y;
        if (t < 0.0f) return false;
        point = r.GetPoint(t);
        return std::fabs(point.x - box.Origin.x) <= box.Size.x &&
               std::fabs(point.z - box.Origin.z) <= box.Size.z;
    }

private:
    float height_;
};

} // namespace map_test
