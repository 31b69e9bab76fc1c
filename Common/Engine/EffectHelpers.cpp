/*
 * Copies view, shadow and lighting state from the process-wide renderer into an effect's
 * parameters. The helpers look up their handles once, when constructed, and the apply calls reuse
 * them, so a helper must be given the same implementation it was built on. Without a renderer, the
 * values it would supply are not set.
 */
#include "Common/Engine/EffectHelpers.h"

#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"

namespace render {

// ---- TLHelper ----

TLHelper::TLHelper(EffectImpl& impl) : parameters_(impl.GetParameterByName(L"TLParameters")) {}

void TLHelper::Apply(EffectImpl& impl) const {
    if (Renderer* renderer = GetRenderer()) impl.SetVector(parameters_, renderer->GetTLParams());
}

// ---- ShadowHelper ----

ShadowHelper::ShadowHelper(EffectImpl& impl)
    : shadowMap_(impl.GetParameterByName(L"tShadowMap")),
      lightViewProjection_(impl.GetParameterByName(L"matLightViewProj")),
      textureProjection_(impl.GetParameterByName(L"matShadowTexProj")) {}

void ShadowHelper::ApplyShadowPass(EffectImpl& impl) const {
    if (Renderer* renderer = GetRenderer()) {
        impl.SetMatrix(lightViewProjection_, renderer->GetShadowState().LightViewProjection);
    }
    // Done even without a renderer: the pass draws into the shadow map, which must not be bound
    // for reading meanwhile.
    impl.SetTexture(shadowMap_, nullptr);
}

float ShadowHelper::Apply(EffectImpl& impl) const {
    return ApplyWith(impl, &ShadowState::TextureProjection001, kBias);
}

float ShadowHelper::ApplyAlternate(EffectImpl& impl) const {
    return ApplyWith(impl, &ShadowState::TextureProjection005, kAlternateBias);
}

// The member pointer selects the texture projection to send, so both public variants share this
// body and differ only in the projection and bias they pass.
float ShadowHelper::ApplyWith(EffectImpl& impl, math::mat4x4 ShadowState::*textureProjection,
                              float bias) const {
    if (Renderer* renderer = GetRenderer()) {
        const ShadowState& shadow = renderer->GetShadowState();
        impl.SetMatrix(lightViewProjection_, shadow.LightViewProjection);
        impl.SetMatrix(textureProjection_, shadow.*textureProjection);
        impl.SetTexture(shadowMap_, shadow.ShadowMap);
    }
    // The bias is handed back for the caller to use; it is not sent to the effect here, and it is
    // returned even when there is no renderer.
    return bias;
}

// ---- PointLightHelper ----

PointLightHelper::PointLightHelper(EffectImpl& impl, Technique technique) {
    // If the technique is not wanted, the lookup is skipped and the handle stays kNoTechnique.
    if (technique == Technique::Wanted) technique_ = impl.GetTechniqueByName(L"TechDeferLightDef");
}

bool PointLightHelper::IsDeferredLighting() {
    const Renderer* renderer = GetRenderer();
    return renderer != nullptr &&
           (renderer->GetRenderModeFlags() & Renderer::DeferredLighting) != 0;
}

} // namespace render
