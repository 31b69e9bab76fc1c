/*
 * Drives the shader effects that draw decals and tells the renderer which decal draws can be
 * merged. DecalEffect looks its handles up once; each Begin then picks a technique and uploads
 * fog, shadow, light and camera values. The instance classes carry the textures and hand them to
 * the effect in Apply. That relies on the latest Begin, whose choice of technique decides whether
 * a bump texture is taken.
 */
#include "Common/GameComponents/Map/DecalEffect.h"

#include "Common/Engine/SharedEffect.h"
#include "Common/Engine/StandardEffectSupport.h"
#include "Common/Engine/Texture2DEffect.h"
#include "Common/GameComponents/Map/MapEffectSupport.h"

namespace map {

// ---- DecalEffect ----

DecalEffect::DecalEffect(render::EffectImplPtr impl)
    : BasicEffect(std::move(impl)), WarFogHelper(*GetImpl()), ShadowHelper(*GetImpl()) {
    render::EffectImpl& e = *GetImpl();
    simpleTechnique_ = e.GetTechniqueByName(L"TechDrawSimple");
    bumpTechnique_ = e.GetTechniqueByName(L"TechDrawBump");
    preferred_ = chosen_ = simpleTechnique_;
    viewProjection_ = e.GetParameterByName(L"matViewProj");
    lightDirection_ = e.GetParameterByName(L"vLightDir");
    lightDiffuse_ = e.GetParameterByName(L"cLightDiffuse");
    lightAmbient_ = e.GetParameterByName(L"cLightAmbient");
    eye_ = e.GetParameterByName(L"vEyePos");
    baseTexture_ = e.GetParameterByName(L"tBaseTexture");
    bumpTexture_ = e.GetParameterByName(L"tBumpTexture");
}

DecalEffect::~DecalEffect() {
    LeaveRegistry();
}

std::int32_t DecalEffect::Begin() {
    render::EffectImpl& e = *GetImpl();
    // Chosen first, because IsDrawingBump reads it below and again in SetBumpTexture. With detail
    // off, a bump effect also draws with the simple technique.
    chosen_ = IsDetailOn() ? preferred_ : simpleTechnique_;
    e.SetTechnique(chosen_);
    const std::int32_t passes = e.Begin();
    ApplyWarFog(e);
    // Has to come before the light direction is set, since the returned bias travels in that
    // vector's w.
    const float bias = ShadowHelper::Apply(e);
    const MainLight light = GetMainLight();
    e.SetVector(lightDirection_,
                math::vec4(light.Direction.x, light.Direction.y, light.Direction.z, bias));
    e.SetMatrix(viewProjection_, render::CurrentViewProjection());
    e.SetVector3(lightAmbient_, light.Ambient);
    e.SetVector3(lightDiffuse_, light.Diffuse);
    if (IsDrawingBump()) e.SetVector3(eye_, CurrentEye());
    return passes;
}

void DecalEffect::SetBaseTexture(render::TexturePtr texture) {
    SetTexture(baseTexture_, std::move(texture));
}

void DecalEffect::SetBumpTexture(render::TexturePtr texture) {
    // Under the simple technique the texture is just dropped, so callers need not ask which
    // technique is active.
    if (IsDrawingBump()) SetTexture(bumpTexture_, std::move(texture));
}

BumpDecalEffect::BumpDecalEffect(render::EffectImplPtr impl) : DecalEffect(std::move(impl)) {
    // Changes the preference only; chosen_ stays at the simple technique until the first Begin.
    PreferBump();
}

BumpDecalEffect::~BumpDecalEffect() {
    // Virtual calls such as GetName still resolve to this class here, but no longer once the base
    // destructor runs, which makes the same call again.
    LeaveRegistry();
}

boost::intrusive_ptr<DecalEffect> GetDecalEffect(render::Renderer* renderer) {
    return render::SharedEffect<DecalEffect>(renderer);
}

boost::intrusive_ptr<BumpDecalEffect> GetBumpDecalEffect(render::Renderer* renderer) {
    return render::SharedEffect<BumpDecalEffect>(renderer);
}

// ---- Instances ----

std::int32_t BaseDecalEffectInstance::PassType(std::int32_t depth) const {
    // Has to agree with Equals: merging is offered at depth 0 only, the one depth at which two
    // instances can compare equal.
    return depth != 0 ? render::kSeparateDrawItems : render::kMergedInstances;
}

void BaseDecalEffectInstance::SetPassParameters(std::int32_t depth) {
    if (depth == 0) Apply();
}

DecalEffectInstance::DecalEffectInstance(boost::intrusive_ptr<DecalEffect> effect)
    : BaseDecalEffectInstance(std::move(effect)) {}

void DecalEffectInstance::Apply() {
    if (DecalEffect* effect = Effect()) effect->SetBaseTexture(BaseTexture);
}

bool DecalEffectInstance::Equals(std::int32_t depth, const render::EffectInstance& other) const {
    // The plain and bump instances are siblings, so the cast yields null for a bump instance and
    // the two kinds never compare equal, even with the same base texture.
    const auto* decal = dynamic_cast<const DecalEffectInstance*>(&other);
    return depth == 0 && decal != nullptr && render::SameTexture(BaseTexture, decal->BaseTexture);
}

BumpDecalEffectInstance::BumpDecalEffectInstance(boost::intrusive_ptr<BumpDecalEffect> effect)
    : BaseDecalEffectInstance(std::move(effect)) {}

void BumpDecalEffectInstance::Apply() {
    if (DecalEffect* effect = Effect()) {
        effect->SetBaseTexture(BaseTexture);
        effect->SetBumpTexture(BumpTexture);
    }
}

bool BumpDecalEffectInstance::Equals(std::int32_t depth,
                                     const render::EffectInstance& other) const {
    const auto* decal = dynamic_cast<const BumpDecalEffectInstance*>(&other);
    // Both textures count, because Apply sets one pair for everything drawn together.
    return depth == 0 && decal != nullptr && render::SameTexture(BaseTexture, decal->BaseTexture) &&
           render::SameTexture(BumpTexture, decal->BumpTexture);
}

} // namespace map
