/*
 * Gives the standard effects their way to the process-wide renderer: RequireRenderer for code that
 * cannot go on without one, CurrentViewProjection for code that can.
 */
#include "Common/Engine/StandardEffectSupport.h"

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Math/FloatCompare.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/Engine/Camera.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"

namespace render {

Renderer& RequireRenderer() {
    Renderer* renderer = GetRenderer();
    if (renderer == nullptr) throw COMMON_FAILURE(L"No renderer to draw with");
    return *renderer;
}

math::mat4x4 CurrentViewProjection() {
    const Renderer* renderer = GetRenderer();
    const Camera* camera = renderer != nullptr ? renderer->GetCamera() : nullptr;
    return camera != nullptr ? camera->GetViewProjection() : math::mat4x4();
}

// A tolerance test is not transitive: a may match b and b match c while a and c differ.
bool NearlyEqual(const math::vec4& a, const math::vec4& b) {
    return math::IsEqual(a.x, b.x, math::EPSILON) && math::IsEqual(a.y, b.y, math::EPSILON) &&
           math::IsEqual(a.z, b.z, math::EPSILON) && math::IsEqual(a.w, b.w, math::EPSILON);
}

} // namespace render
