/*
 * Draws surf strips in two cooperating parts: the effect sends what the strips share, the instance
 * what differs between them. Begin sends the camera matrix and the time values, so SetTime has to
 * come before it; an instance then sends its texture at depth 0. Equals and PassType let the
 * render queue merge strips of one texture.
 */
#include "Common/Engine/SurfEffect.h"

#include "Common/Engine/StandardEffectSupport.h"
#include "Common/Engine/Texture2DEffect.h"

namespace render {

const wchar_t* const SurfEffect::kName = L"SurfEffect";
const wchar_t* const SurfEffect::kFile = L"Effects/surf";

// The argument is moved into the base first, so the handles are looked up through GetImpl and not
// through impl.
SurfEffect::SurfEffect(EffectImplPtr impl)
    : BasicEffect(std::move(impl)), viewProjection_(GetImpl()->GetParameterByName(L"matViewProj")),
      timeHandle_(GetImpl()->GetParameterByName(L"vTime")),
      texture_(GetImpl()->GetParameterByName(L"tTexture")) {}

SurfEffect::~SurfEffect() {
    LeaveRegistry();
}

std::int32_t SurfEffect::Begin() {
    EffectImpl& effect = *GetImpl();
    effect.SetTechnique(0);
    effect.SetMatrix(viewProjection_, CurrentViewProjection());
    effect.SetVector2(timeHandle_, math::vec2(time_[0], time_[1]));
    return effect.Begin();
}

void SurfEffect::SetTexture(TexturePtr texture) {
    BasicEffect::SetTexture(texture_, std::move(texture));
}

SurfEffectInstance::SurfEffectInstance(BasicEffectPtr effect) : EffectInstance(std::move(effect)) {}

void SurfEffectInstance::Apply() {
    // The cast is unchecked: the effect given to the constructor must be a SurfEffect.
    static_cast<SurfEffect&>(*effect_).SetTexture(Texture);
}

bool SurfEffectInstance::Equals(std::int32_t, const EffectInstance& other) const {
    const auto* surf = dynamic_cast<const SurfEffectInstance*>(&other);
    return surf != nullptr && SameTexture(Texture, surf->Texture);
}

std::int32_t SurfEffectInstance::PassType(std::int32_t depth) const {
    return depth == 0 ? kMergedInstances : kSeparateDrawItems;
}

void SurfEffectInstance::SetPassParameters(std::int32_t depth) {
    if (depth == 0) Apply();
}

} // namespace render
