#pragma once
// What the map's effects share: the main light and the camera's eye as they upload them, and
// the instance of the effects whose draws carry nothing of their own.
#include <cstdint>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/EffectInstance.h"

namespace map {

// The renderer's main light: direction and the colours' red, green and blue; zero without a
// renderer or a light.
struct MainLight {
    math::vec3 Direction{0.0f, 0.0f, 0.0f};
    math::vec3 Ambient{0.0f, 0.0f, 0.0f};
    math::vec3 Diffuse{0.0f, 0.0f, 0.0f};
};
MainLight GetMainLight();

// The current camera's eye; the origin without a renderer or a camera.
math::vec3 CurrentEye();

// Whether the renderer's detail switch (its detail macro) is above the lowest; on without a
// renderer, as a new renderer starts.
bool IsDetailOn();

// Draws that all look alike: nothing to set, every instance equal, each draw a node of its
// own.
class UniformEffectInstance : public render::EffectInstance {
public:
    explicit UniformEffectInstance(render::BasicEffectPtr effect);

    void Apply() override {}
    bool Equals(std::int32_t, const render::EffectInstance&) const override { return true; }
    std::int32_t PassType(std::int32_t depth) const override;
    void SetPassParameters(std::int32_t) override {}
};

} // namespace map
