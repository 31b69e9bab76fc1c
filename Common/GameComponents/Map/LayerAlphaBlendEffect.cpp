/*
 * Uploads the shader parameters that blend one terrain layer over the ground. Handles are looked
 * up once at construction; Begin sets what the draws share (camera, light, blend map), and
 * ApplyLayer sets what differs per layer. An instance holds the layer and two textures given to
 * SetLayer, and its SetPassParameters sends them through Apply to ApplyLayer. One effect object
 * serves many instances, so each must apply its own values for its draw.
 */
#include "Common/GameComponents/Map/LayerAlphaBlendEffect.h"

#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/SharedEffect.h"
#include "Common/Engine/StandardEffectSupport.h"
#include "Common/GameComponents/Map/MapEffectSupport.h"
#include "Common/GameComponents/Map/TerrainLayer.h"

namespace map {

LayerAlphaBlendEffect::LayerAlphaBlendEffect(render::EffectImplPtr impl)
    : BasicEffect(std::move(impl)) {
    // impl has been moved into the base by now, so the effect is reached through GetImpl; the
    // result is dereferenced unchecked and must not be null.
    render::EffectImpl& e = *GetImpl();
    technique_ = e.GetTechniqueByName(L"TechLayerBlend");
    matViewProj_ = e.GetParameterByName(L"matViewProj");
    lightDir_ = e.GetParameterByName(L"vLightDir");
    lightDiffuse_ = e.GetParameterByName(L"cLightDiffuse");
    lightAmbient_ = e.GetParameterByName(L"cLightAmbient");
    blendMapParameter_ = e.GetParameterByName(L"tBlendMap");
    params_ = e.GetParameterByName(L"vParams");
    matLayer_ = e.GetParameterByName(L"matLayer");
    layerTex_ = e.GetParameterByName(L"tLayerTex");
    alphaMask_ = e.GetParameterByName(L"tAlphaMask");
    colorMap_ = e.GetParameterByName(L"tColorMap");
}

LayerAlphaBlendEffect::~LayerAlphaBlendEffect() {
    // In this body virtual calls such as GetName still reach this class; in the base destructor
    // they no longer would.
    LeaveRegistry();
}

std::int32_t LayerAlphaBlendEffect::Begin() {
    render::EffectImpl& e = *GetImpl();
    e.SetTechnique(technique_);
    const std::int32_t passes = e.Begin();
    e.SetMatrix(matViewProj_, render::CurrentViewProjection());
    const MainLight light = GetMainLight();
    e.SetVector3(lightDir_, light.Direction);
    e.SetVector3(lightAmbient_, light.Ambient);
    e.SetVector3(lightDiffuse_, light.Diffuse);
    e.SetTexture(blendMapParameter_, blendMap_);
    return passes;
}

std::int32_t LayerAlphaBlendEffect::GetPriority() const {
    return kPriority;
}

std::wstring LayerAlphaBlendEffect::GetName() const {
    return kName;
}

void LayerAlphaBlendEffect::ApplyLayer(render::TexturePtr colorMap, render::TexturePtr alphaMask,
                                       render::TexturePtr layerTexture,
                                       const math::mat4x4& layerMatrix,
                                       const math::vec2& layerParameters) {
    render::EffectImpl& e = *GetImpl();
    e.SetTexture(layerTex_, std::move(layerTexture));
    e.SetMatrix(matLayer_, layerMatrix);
    e.SetTexture(alphaMask_, std::move(alphaMask));
    e.SetTexture(colorMap_, std::move(colorMap));
    // Only the second parameter is scaled: (2, 3) with a factor of 0.5 uploads (2, 1.5).
    e.SetVector2(params_, math::vec2(layerParameters.x, layerParameters.y * factor_));
}

boost::intrusive_ptr<LayerAlphaBlendEffect> GetLayerAlphaBlendEffect(render::Renderer* renderer) {
    return render::SharedEffect<LayerAlphaBlendEffect>(renderer);
}

LayerAlphaBlendEffectInstance::LayerAlphaBlendEffectInstance()
    : LayerAlphaBlendEffectInstance(GetLayerAlphaBlendEffect(::GetRenderer())) {}

LayerAlphaBlendEffectInstance::LayerAlphaBlendEffectInstance(
    boost::intrusive_ptr<LayerAlphaBlendEffect> effect)
    : EffectInstance(std::move(effect)) {}

LayerAlphaBlendEffectInstance::~LayerAlphaBlendEffectInstance() = default;

void LayerAlphaBlendEffectInstance::Apply() {
    auto* effect = static_cast<LayerAlphaBlendEffect*>(effect_.get());
    // layer_ is null until SetLayer is called, and the lines below read the layer's texture,
    // transform and parameters through it.
    if (effect == nullptr || layer_ == nullptr) return;
    effect->ApplyLayer(colorMap_, alphaMask_, layer_->DetailTexture, layer_->GetTransform(),
                       layer_->BlendParams);
}

bool LayerAlphaBlendEffectInstance::Equals(std::int32_t, const render::EffectInstance&) const {
    return false;
}

std::int32_t LayerAlphaBlendEffectInstance::PassType(std::int32_t) const {
    return 4;
}

void LayerAlphaBlendEffectInstance::SetPassParameters(std::int32_t) {
    Apply();
}

void LayerAlphaBlendEffectInstance::SetLayer(const TerrainLayer* layer, render::TexturePtr colorMap,
                                             render::TexturePtr alphaMask) {
    // Only the pointer is kept and Apply reads through it at draw time, so the layer must still
    // exist then, and changes made to it show without another SetLayer.
    layer_ = layer;
    colorMap_ = std::move(colorMap);
    alphaMask_ = std::move(alphaMask);
}

} // namespace map
