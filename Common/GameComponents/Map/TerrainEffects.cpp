/*
 * Connects three terrain effects to their shader parameters and supplies the instances that draw
 * with them. Each effect looks up its parameter handles once when it is constructed, and its Begin
 * selects the technique and uploads the current view-projection matrix. The getters hand out a
 * shared effect per renderer, which an instance then holds. The alpha mask of the layer highlight
 * differs from draw to draw, so it travels from the instance to the effect through Apply.
 */
#include "Common/GameComponents/Map/TerrainEffects.h"

#include "Common/Engine/SharedEffect.h"
#include "Common/Engine/StandardEffectSupport.h"

namespace map {

// ---- TerrainShadeEffect ----

TerrainShadeEffect::TerrainShadeEffect(render::EffectImplPtr impl)
    : BasicEffect(std::move(impl)), WarFogHelper(*GetImpl()), ShadowHelper(*GetImpl()) {
    // BasicEffect is the first base and has taken over impl by now, which is why the helper bases
    // and this body go through GetImpl() instead of the moved-from argument.
    render::EffectImpl& e = *GetImpl();
    technique_ = e.GetTechniqueByName(L"TechShadeTerrain");
    viewProjection_ = e.GetParameterByName(L"matViewProj");
    depthBias_ = e.GetParameterByName(L"fDepthBias");
}

// Runs while the object is still a TerrainShadeEffect; once the base destructor is running,
// virtual calls such as GetName no longer reach this class.
TerrainShadeEffect::~TerrainShadeEffect() {
    LeaveRegistry();
}

std::int32_t TerrainShadeEffect::Begin() {
    render::EffectImpl& e = *GetImpl();
    e.SetTechnique(technique_);
    const std::int32_t passes = e.Begin();
    ApplyWarFog(e);
    // ShadowHelper::Apply sets up the shadow side and also returns the bias, so the one call
    // serves both.
    e.SetFloat(depthBias_, ShadowHelper::Apply(e));
    e.SetMatrix(viewProjection_, render::CurrentViewProjection());
    return passes;
}

// ---- LayerHighlightEffect ----

LayerHighlightEffect::LayerHighlightEffect(render::EffectImplPtr impl)
    : BasicEffect(std::move(impl)) {
    render::EffectImpl& e = *GetImpl();
    technique_ = e.GetTechniqueByName(L"TechHighlightLayer");
    viewProjection_ = e.GetParameterByName(L"matViewProj");
    alphaMask_ = e.GetParameterByName(L"tAlphaMask");
}

LayerHighlightEffect::~LayerHighlightEffect() {
    LeaveRegistry();
}

// The alpha mask is not set here; it arrives through SetAlphaMask from the instance being drawn.
std::int32_t LayerHighlightEffect::Begin() {
    render::EffectImpl& e = *GetImpl();
    e.SetTechnique(technique_);
    const std::int32_t passes = e.Begin();
    e.SetMatrix(viewProjection_, render::CurrentViewProjection());
    return passes;
}

void LayerHighlightEffect::SetAlphaMask(render::TexturePtr texture) {
    SetTexture(alphaMask_, std::move(texture));
}

// ---- TerrainDeferLightEffect ----

TerrainDeferLightEffect::TerrainDeferLightEffect(render::EffectImplPtr impl)
    : BasicEffect(std::move(impl)), PointLightHelper(*GetImpl(), Technique::Wanted),
      viewProjection_(GetImpl()->GetParameterByName(L"matViewProj")) {}

TerrainDeferLightEffect::~TerrainDeferLightEffect() {
    LeaveRegistry();
}

// The technique comes from PointLightHelper, so this class keeps no technique handle of its own.
std::int32_t TerrainDeferLightEffect::Begin() {
    render::EffectImpl& e = *GetImpl();
    e.SetTechnique(GetTechnique());
    e.SetMatrix(viewProjection_, render::CurrentViewProjection());
    return e.Begin();
}

// ---- Getters and instances ----

boost::intrusive_ptr<TerrainShadeEffect> GetTerrainShadeEffect(render::Renderer* renderer) {
    return render::SharedEffect<TerrainShadeEffect>(renderer);
}

boost::intrusive_ptr<LayerHighlightEffect> GetLayerHighlightEffect(render::Renderer* renderer) {
    return render::SharedEffect<LayerHighlightEffect>(renderer);
}

boost::intrusive_ptr<TerrainDeferLightEffect>
GetTerrainDeferLightEffect(render::Renderer* renderer) {
    return render::SharedEffect<TerrainDeferLightEffect>(renderer);
}

TerrainShadeEffectInstance::TerrainShadeEffectInstance(
    boost::intrusive_ptr<TerrainShadeEffect> effect)
    : UniformEffectInstance(std::move(effect)) {}

TerrainDeferLightEffectInstance::TerrainDeferLightEffectInstance(
    boost::intrusive_ptr<TerrainDeferLightEffect> effect)
    : UniformEffectInstance(std::move(effect)) {}

LayerHighlightEffectInstance::LayerHighlightEffectInstance(
    boost::intrusive_ptr<LayerHighlightEffect> effect)
    : EffectInstance(std::move(effect)) {}

void LayerHighlightEffectInstance::Apply() {
    // The constructor accepts only a LayerHighlightEffect, which is what makes the downcast valid.
    // Without an effect nothing is applied.
    if (auto* effect = static_cast<LayerHighlightEffect*>(effect_.get()))
        effect->SetAlphaMask(AlphaMask);
}

// The answer is the same at every depth and agrees with Equals, which never matches: each patch
// needs its own mask set before its draw.
std::int32_t LayerHighlightEffectInstance::PassType(std::int32_t) const {
    return render::kSeparateDrawItems;
}

} // namespace map
