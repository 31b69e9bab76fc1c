#pragma once
#include <cstdint>

#include "Common/Engine/EffectImpl.h"

namespace render {

struct ShadowState;

// The parameter groups several effects share, each looked up by name on the effect's
// implementation when the effect is made and set from the process-wide renderer.

// Screen-space drawing: "TLParameters", the current view's four screen factors.
class TLHelper {
public:
    explicit TLHelper(EffectImpl& impl);

    void Apply(EffectImpl& impl) const;

private:
    EffectHandle parameters_;
};

// Shadow-map lookups: "tShadowMap", "matLightViewProj" and "matShadowTexProj" from the
// renderer's shadow state.
class ShadowHelper {
public:
    // The depth biases of the two texture projections.
    static constexpr float kBias = 0.001f;
    static constexpr float kAlternateBias = 0.005f;

    explicit ShadowHelper(EffectImpl& impl);

    // While drawing into the shadow map: the light's view-projection, and no shadow map to
    // read.
    void ApplyShadowPass(EffectImpl& impl) const;
    // Drawing with shadows: the light's view-projection, the texture projection of bias
    // 0.001 and the shadow map. Returns the bias.
    float Apply(EffectImpl& impl) const;
    // The same with the texture projection of bias 0.005.
    float ApplyAlternate(EffectImpl& impl) const;

private:
    float ApplyWith(EffectImpl& impl, math::mat4x4 ShadowState::*textureProjection,
                    float bias) const;

    EffectHandle shadowMap_;
    EffectHandle lightViewProjection_;
    EffectHandle textureProjection_;
};

// Deferred point lighting: the technique "TechDeferLightDef" of effects that can draw the
// lights of the scene into it.
class PointLightHelper {
public:
    enum class Technique { NotWanted, Wanted };
    static constexpr EffectHandle kNoTechnique = -1;

    PointLightHelper(EffectImpl& impl, Technique technique);

    // Whether the renderer draws point lights deferred (bit 0 of its render mode flags).
    static bool IsDeferredLighting();
    EffectHandle GetTechnique() const { return technique_; }

private:
    EffectHandle technique_ = kNoTechnique;
};

} // namespace render
