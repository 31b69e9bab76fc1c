/*
 * Adds the war fog to the sea's drawing: each effect runs its base's Begin, applies the fog to the
 * same implementation and returns the base's pass count unchanged.
 */
#include "Common/GameComponents/Map/WarFogSeaEffects.h"

#include "Common/Engine/SharedEffect.h"

namespace map {

// The effect base is built first and takes over impl, which is moved from by then, so the helper
// gets the implementation through GetImpl(). That pointer is dereferenced here and must not be
// null.
WarFogWaterEffect::WarFogWaterEffect(render::EffectImplPtr impl)
    : WaterEffect(std::move(impl)), WarFogHelper(*GetImpl()) {}

WarFogWaterEffect::~WarFogWaterEffect() {
    // Runs before either base is torn down.
    LeaveRegistry();
}

std::int32_t WarFogWaterEffect::Begin() {
    const std::int32_t passes = WaterEffect::Begin();
    ApplyWarFog(*GetImpl());
    return passes;
}

WarFogSurfEffect::WarFogSurfEffect(render::EffectImplPtr impl)
    : SurfEffect(std::move(impl)), WarFogHelper(*GetImpl()) {}

WarFogSurfEffect::~WarFogSurfEffect() {
    LeaveRegistry();
}

std::int32_t WarFogSurfEffect::Begin() {
    const std::int32_t passes = SurfEffect::Begin();
    ApplyWarFog(*GetImpl());
    return passes;
}

boost::intrusive_ptr<WarFogWaterEffect> GetWarFogWaterEffect(render::Renderer* renderer) {
    return render::SharedEffect<WarFogWaterEffect>(renderer);
}

boost::intrusive_ptr<WarFogSurfEffect> GetWarFogSurfEffect(render::Renderer* renderer) {
    return render::SharedEffect<WarFogSurfEffect>(renderer);
}

WarFogWaterEffectInstance::WarFogWaterEffectInstance(boost::intrusive_ptr<WarFogWaterEffect> effect)
    : WaterEffectInstance(std::move(effect)) {}

WarFogSurfEffectInstance::WarFogSurfEffectInstance(boost::intrusive_ptr<WarFogSurfEffect> effect)
    : SurfEffectInstance(std::move(effect)) {}

} // namespace map
