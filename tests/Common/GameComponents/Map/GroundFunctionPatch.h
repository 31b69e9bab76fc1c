#pragma once
#include <functional>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Map/BasePatch.h"

namespace map_test {

using GroundFunction = std::function<float(float x, float z)>;

// A resident patch whose precise ground is a function of the point, held by its owner; it has
// no precomputed heights.
class GroundFunctionPatch : public map::BasePatch {
public:
    explicit GroundFunctionPatch(const GroundFunction& ground) : ground_(ground) {}
    bool GetPrecomputedHeight(const math::vec3&, float&) const override { return false; }
    bool GetGroundHeight(const math::vec3& point, float& height) const override {
        height = ground_(point.x, point.z);
        return true;
    }

private:
    const GroundFunction& ground_;
};

} // namespace map_test
