#pragma once
// The sea as the map draws it: the renderer's water and surf effects, darkened by the war fog
// where the player's side cannot see. They take the renderer's registry names ("WaterEffect",
// "SurfEffect") and effect files, so that the map's versions are the ones found there.
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Common/Engine/SurfEffect.h"
#include "Common/Engine/WarFog.h"
#include "Common/Engine/WaterEffect.h"

namespace render {
class Renderer;
}

namespace map {

class WarFogWaterEffect : public render::WaterEffect, public render::WarFogHelper {
public:
    explicit WarFogWaterEffect(render::EffectImplPtr impl);
    ~WarFogWaterEffect() override;

    // The water's Begin, then the war fog.
    std::int32_t Begin() override;
};

class WarFogSurfEffect : public render::SurfEffect, public render::WarFogHelper {
public:
    explicit WarFogSurfEffect(render::EffectImplPtr impl);
    ~WarFogSurfEffect() override;

    // The surf's Begin, then the war fog.
    std::int32_t Begin() override;
};

// The renderer's one effect of each, made on first use; null without a renderer.
boost::intrusive_ptr<WarFogWaterEffect> GetWarFogWaterEffect(render::Renderer* renderer);
boost::intrusive_ptr<WarFogSurfEffect> GetWarFogSurfEffect(render::Renderer* renderer);

// The water's draws: all alike.
class WarFogWaterEffectInstance : public render::WaterEffectInstance {
public:
    explicit WarFogWaterEffectInstance(boost::intrusive_ptr<WarFogWaterEffect> effect);
};

// A surf strip's texture on the war-fog surf effect.
class WarFogSurfEffectInstance : public render::SurfEffectInstance {
public:
    explicit WarFogSurfEffectInstance(boost::intrusive_ptr<WarFogSurfEffect> effect);
};

} // namespace map
