#include "Common/Engine/Light.h"

namespace render {

void Light::DebugDraw(const math::vec3&) {}

DirLight::DirLight() = default;

} // namespace render
