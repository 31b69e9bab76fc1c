#pragma once
// What the engine's standard effects share: the process-wide renderer they are made on, the
// camera matrix they draw with and the comparisons their instances merge by.
#include <cstdint>

#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace render {

class Renderer;

// Node types of the render queue that the instances ask for.
constexpr std::int32_t kMergedInstances = 1;
constexpr std::int32_t kSeparateDrawItems = 4;

// The process-wide renderer; common::failure when there is none.
Renderer& RequireRenderer();
// The current camera's view-projection, the identity without a renderer or a camera.
math::mat4x4 CurrentViewProjection();

inline math::vec4 ToVector(const math::color4& color) {
    return {color.r, color.g, color.b, color.a};
}

// Every component within EPSILON.
bool NearlyEqual(const math::vec4& a, const math::vec4& b);

} // namespace render
