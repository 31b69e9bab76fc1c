/*
 * Orients the directional light, fits its shadow camera and picks the objects that cast into the
 * shadow map. Both the fitting and the caster test work along Dir, and the test reads the planes
 * of the same camera part that the fitting sets up.
 */
#include "Common/Engine/Light.h"

#include <algorithm>
#include <cmath>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Math/ColorAsVector.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Ray.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"

namespace render {

void Light::DebugDraw(const math::vec3&) {}

template <class Archive>
void Light::serialize(Archive& ar, const unsigned int) {
    math::SerializeColorAsVector(ar, "Ambient", Ambient);
    math::SerializeColorAsVector(ar, "Diffuse", Diffuse);
    math::SerializeColorAsVector(ar, "Specular", Specular);
}

DirLight::DirLight() = default;

void DirLight::DebugDraw(const math::vec3& position) {
    Renderer* renderer = GetRenderer();
    if (renderer == nullptr) return;
    const math::mat4x4 identity;
    // The three lines share this start, six units back against the light; only the red one ends at
    // the position.
    const math::vec3 start = position - Dir * 6.0f;
    renderer->AuxDrawLine(start, start + Dir * 6.0f, math::color4(1, 0, 0, 1), identity);
    renderer->AuxDrawLine(start, start + Up * 3.0f, math::color4(0, 1, 0, 1), identity);
    renderer->AuxDrawLine(start, start + Right * 3.0f, math::color4(0, 0, 1, 1), identity);
}

void DirLight::UpdateOrientation() {
    const math::vec3 y = math::vec3::UNIT_Y;
    const math::vec3 z = math::vec3::UNIT_Z;
    // Dir is expected to have length 1, so that d is 1 or -1 exactly when it is parallel to Y and
    // a cross product with Y would vanish.
    const float d = math::Dot(y, Dir);
    // Straight up or down the world's up axis cannot serve: lean it towards Z.
    const math::vec3 up =
        std::fabs(1.0f - std::fabs(d)) > math::EPSILON ? y : math::Normalized(y + z * d);
    // For Dir (0, -1, 0), up is (0, 0.71, -0.71), which gives Right (-1, 0, 0) and then Up (0, 0,
    // -1).
    Right = math::Normalized(math::Cross(up, Dir));
    Up = math::Normalized(math::Cross(Dir, Right));
    AxesDirty = true;
}

void DirLight::UpdateShadowCamera(const math::vec3& focus, float width, float height, float depth) {
    ShadowDepthRange = std::min(depth + kShadowDepthMargin, kMaxShadowDepthRange);
    // The height must not be zero, as it divides below.
    const float shadowHeight = std::min(height, kMaxShadowHeight);
    Height = shadowHeight;
    ShadowWidth = std::min(width, kMaxShadowWidth);
    Focus = focus;
    // A depth of 100 gives a range of 150 and an eye 76 units before the focus; with the planes at
    // 1 and 151, the focus lies midway between them.
    Eye = focus - Dir * (ShadowDepthRange * 0.5f + 1.0f);
    SetAspect(ShadowWidth / shadowHeight);
    TexelsPerUnit = kShadowTexels / shadowHeight;
    SetOrthographic(shadowHeight, 1.0f, ShadowDepthRange + 1.0f);
    Update();
    if (Renderer* renderer = GetRenderer()) {
        renderer->UpdateShadowMatrices(GetView(), GetProjection());
    }
}

bool DirLight::TestShadowCaster(math::mat4x4& world, const math::box& bounds) const {
    math::vec3 position = world.GetTranslation();
    const float radius = bounds.Size.Length();
    const math::vec3 start = position - Dir * radius;
    math::vec3 hit;
    const bool moved = Planes[NEAR_PLANE].IntersectRay(hit, math::ray::FromDirection(start, Dir));
    if (moved) {
        position = hit + Dir * 0.5f;
        // The caller's matrix changes here, before the containment test, so it stays moved even
        // when the answer is false.
        world.SetTranslation(position);
    }
    if (!ContainsPoint(position)) return false;
    // One radius further along the light, so that the side facing the light also clears the near
    // plane.
    if (moved) world.SetTranslation(position + Dir * radius);
    return true;
}

template <class Archive>
void DirLight::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("Light", boost::serialization::base_object<Light>(*this));
    ar& boost::serialization::make_nvp("Camera", boost::serialization::base_object<Camera>(*this));
}

} // namespace render

HV3_INSTANTIATE_SERIALIZE(render::Light)
HV3_INSTANTIATE_SERIALIZE(render::DirLight)
