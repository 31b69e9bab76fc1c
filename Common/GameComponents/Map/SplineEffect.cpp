/*
 * Feeds shader parameters for drawing the terrain modifiers and for their deferred light pass. The
 * effects look up their handles once, at construction; Begin then selects the technique and writes
 * the values shared by all draws, such as camera, light and shadow. What differs between draws
 * sits in the instances, which hand it to the effect either all at once or split by pass depth.
 * The split lets draws with the same base texture share the first pass, while the colour map and
 * origin are set separately in later ones.
 */
#include "Common/GameComponents/Map/SplineEffect.h"

#include "Common/Engine/SharedEffect.h"
#include "Common/Engine/StandardEffectSupport.h"
#include "Common/Engine/Texture2DEffect.h"

namespace map {

// ---- SplineEffect ----

SplineEffect::SplineEffect(render::EffectImplPtr impl)
    : BasicEffect(std::move(impl)), WarFogHelper(*GetImpl()), ShadowHelper(*GetImpl()) {
    render::EffectImpl& e = *GetImpl();
    technique_ = e.GetTechniqueByName(L"TechDraw");
    viewProjection_ = e.GetParameterByName(L"matViewProj");
    lightDirection_ = e.GetParameterByName(L"vLightDir");
    lightDiffuse_ = e.GetParameterByName(L"cLightDiffuse");
    lightAmbient_ = e.GetParameterByName(L"cLightAmbient");
    baseTexture_ = e.GetParameterByName(L"tBaseTexture");
    colorTexture_ = e.GetParameterByName(L"tColorTexture");
    enableAlpha_ = e.GetParameterByName(L"bEnableAlpha");
    origin_ = e.GetParameterByName(L"vOrigin");
}

SplineEffect::~SplineEffect() {
    // While this body runs, virtual calls still reach this class's GetName and GetPriority; once
    // the base destructor runs they no longer do.
    LeaveRegistry();
}

std::int32_t SplineEffect::Begin() {
    render::EffectImpl& e = *GetImpl();
    // The technique has to be chosen before the effect begins, since the pass count returned is
    // that of the current technique.
    e.SetTechnique(technique_);
    const std::int32_t passes = e.Begin();
    ApplyWarFog(e);
    const MainLight light = GetMainLight();
    e.SetMatrix(viewProjection_, render::CurrentViewProjection());
    e.SetVector3(lightDirection_, light.Direction);
    // The shadow helper must run before the ambient colour is written, because the bias it returns
    // travels in that vector's fourth component.
    const float bias = ShadowHelper::Apply(e);
    e.SetVector(lightAmbient_, math::vec4(light.Ambient.x, light.Ambient.y, light.Ambient.z, bias));
    e.SetVector3(lightDiffuse_, light.Diffuse);
    return passes;
}

// Texture and switch are written together, so a draw does not inherit the alpha setting of the one
// before it.
void SplineEffect::SetBaseTexture(render::TexturePtr texture, bool enableAlpha) {
    SetTexture(baseTexture_, std::move(texture));
    GetImpl()->SetBool(enableAlpha_, enableAlpha);
}

void SplineEffect::SetColorTexture(render::TexturePtr texture, const math::vec4& origin) {
    SetTexture(colorTexture_, std::move(texture));
    GetImpl()->SetVector(origin_, origin);
}

// ---- SplineDeferLightEffect ----

SplineDeferLightEffect::SplineDeferLightEffect(render::EffectImplPtr impl)
    : BasicEffect(std::move(impl)), technique_(GetImpl()->GetTechniqueByName(L"TechDeferLightDef")),
      viewProjection_(GetImpl()->GetParameterByName(L"matViewProj")) {}

SplineDeferLightEffect::~SplineDeferLightEffect() {
    LeaveRegistry();
}

std::int32_t SplineDeferLightEffect::Begin() {
    render::EffectImpl& e = *GetImpl();
    e.SetTechnique(technique_);
    e.SetMatrix(viewProjection_, render::CurrentViewProjection());
    return e.Begin();
}

boost::intrusive_ptr<SplineEffect> GetSplineEffect(render::Renderer* renderer) {
    return render::SharedEffect<SplineEffect>(renderer);
}

boost::intrusive_ptr<SplineDeferLightEffect> GetSplineDeferLightEffect(render::Renderer* renderer) {
    return render::SharedEffect<SplineDeferLightEffect>(renderer);
}

// ---- Instances ----

SplineEffectInstance::SplineEffectInstance(boost::intrusive_ptr<SplineEffect> effect)
    : EffectInstance(std::move(effect)) {}

// Sets the parameters of both depths in one go, for a draw that is not split by SetPassParameters.
// An instance may hold a null effect, as GetSplineEffect returns null without a renderer; it then
// does nothing.
void SplineEffectInstance::Apply() {
    SplineEffect* effect = Effect();
    if (effect == nullptr) return;
    effect->SetBaseTexture(BaseTexture, EnableAlpha != 0);
    effect->SetColorTexture(ColorTexture, Origin);
}

// Colour map and origin are left out of the comparison because SetPassParameters does not write
// them at depth 0. At other depths no two instances are equal, which agrees with the separate draw
// items PassType asks for there.
bool SplineEffectInstance::Equals(std::int32_t depth, const render::EffectInstance& other) const {
    const auto* spline = dynamic_cast<const SplineEffectInstance*>(&other);
    return depth == 0 && spline != nullptr && EnableAlpha == spline->EnableAlpha &&
           render::SameTexture(BaseTexture, spline->BaseTexture);
}

std::int32_t SplineEffectInstance::PassType(std::int32_t depth) const {
    return depth != 0 ? render::kSeparateDrawItems : render::kMergedInstances;
}

void SplineEffectInstance::SetPassParameters(std::int32_t depth) {
    SplineEffect* effect = Effect();
    if (effect == nullptr) return;
    // Two modifiers on different patches with one base texture can share the depth 0 setup; at
    // depth 1 each sets its own colour map and origin.
    if (depth == 0) {
        effect->SetBaseTexture(BaseTexture, EnableAlpha != 0);
    } else {
        effect->SetColorTexture(ColorTexture, Origin);
    }
}

// Only stores the values; they reach the effect with the next Apply or SetPassParameters at a
// depth other than 0.
void SplineEffectInstance::SetColorTexture(render::TexturePtr texture, const math::vec4& origin) {
    ColorTexture = std::move(texture);
    Origin = origin;
}

SplineDeferLightEffectInstance::SplineDeferLightEffectInstance(
    boost::intrusive_ptr<SplineDeferLightEffect> effect)
    : UniformEffectInstance(std::move(effect)) {}

} // namespace map
