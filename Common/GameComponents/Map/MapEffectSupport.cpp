/*
 * Reads the main light, eye position and detail switch from the process renderer for the map's
 * effects. Nothing is cached, so each call sees the current renderer, light and camera, and a
 * missing one yields a default instead of a failure.
 */
#include "Common/GameComponents/Map/MapEffectSupport.h"

#include "Common/Engine/Camera.h"
#include "Common/Engine/Light.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/StandardEffectSupport.h"

namespace map {

namespace {

// Drops alpha, as the light colours are uploaded as three-component vectors.
math::vec3 Rgb(const math::color4& c) {
    return math::vec3(c.r, c.g, c.b);
}

} // namespace

MainLight GetMainLight() {
    MainLight values;
    const render::Renderer* renderer = ::GetRenderer();
    const render::DirLight* light = renderer != nullptr ? renderer->GetLightCamera() : nullptr;
    if (light == nullptr) return values;
    values.Direction = light->Dir;
    values.Ambient = Rgb(light->Ambient);
    values.Diffuse = Rgb(light->Diffuse);
    return values;
}

math::vec3 CurrentEye() {
    const render::Renderer* renderer = ::GetRenderer();
    const render::Camera* camera = renderer != nullptr ? renderer->GetCamera() : nullptr;
    return camera != nullptr ? camera->Eye : math::vec3(0.0f, 0.0f, 0.0f);
}

bool IsDetailOn() {
    const render::Renderer* renderer = ::GetRenderer();
    // Only index 0 turns detail off; any other index counts as on.
    return renderer == nullptr || renderer->GetDetailMacroIndex() != 0;
}

UniformEffectInstance::UniformEffectInstance(render::BasicEffectPtr effect)
    : EffectInstance(std::move(effect)) {}

std::int32_t UniformEffectInstance::PassType(std::int32_t) const {
    // Instances compare equal, so it is this value that asks for separate draws.
    return render::kSeparateDrawItems;
}

} // namespace map
