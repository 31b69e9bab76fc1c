/*
 * Draws geometry in a single colour through a shader whose parameter handles are looked up once,
 * at construction. Begin selects the technique and sets the camera matrix; the colour, the world
 * matrix and the draw parameters come afterwards, either from SetParameters for a batch group or
 * from a ColoringEffectInstance. An instance can set them together in Apply, or in two steps
 * through SetPassParameters, so that instances equal at depth 0 share one setting of colour and
 * parameters.
 */
#include "Common/Engine/ColoringEffect.h"

#include "Common/Engine/Renderer.h"
#include "Common/Engine/StandardEffectSupport.h"

namespace render {

// ---- ColoringEffect ----

const wchar_t* const ColoringEffect::kName = L"ColoringEffect";
const wchar_t* const ColoringEffect::kFile = L"Effects/Coloring";

// The base is built first and takes the implementation by move, so the handles are looked up
// through GetImpl() and not through the emptied argument.
ColoringEffect::ColoringEffect(EffectImplPtr impl)
    : BasicEffect(std::move(impl)), world_(GetImpl()->GetParameterByName(L"matWorld")),
      viewProjection_(GetImpl()->GetParameterByName(L"matViewProj")),
      color_(GetImpl()->GetParameterByName(L"vColor")),
      parameters_(GetImpl()->GetParameterByName(L"avParams")) {}

ColoringEffect::~ColoringEffect() {
    // Done here because, once the base destructor runs, virtual calls such as GetName no longer
    // reach this class.
    LeaveRegistry();
}

std::int32_t ColoringEffect::Begin() {
    EffectImpl& impl = *GetImpl();
    impl.SetTechnique(0);
    const std::int32_t passes = impl.Begin();
    impl.SetMatrix(viewProjection_, CurrentViewProjection());
    return passes;
}

void ColoringEffect::SetParameters(const math::color4& color, const math::mat4x4& world,
                                   const AuxState& state) {
    EffectImpl& impl = *GetImpl();
    impl.SetVector(color_, ToVector(color));
    impl.SetMatrix(world_, world);
    // The third component depends on both flags: Mode 3, Flag1 0, Flag2 1 and AlphaBlend set give
    // (3, 0, 0, 1).
    const bool second = state.Flag1 != 0;
    const bool third = second && state.Flag2 != 0;
    impl.SetVector(parameters_, math::vec4(static_cast<float>(state.Mode), second ? 1.0f : 0.0f,
                                           third ? 1.0f : 0.0f, state.AlphaBlend ? 1.0f : 0.0f));
}

// ---- ColoringEffectInstance ----

ColoringEffectInstance::ColoringEffectInstance()
    : EffectInstance(RequireRenderer().GetColoringEffect()) {}

ColoringEffectInstance::ColoringEffectInstance(ColoringEffectPtr effect)
    : EffectInstance(std::move(effect)) {}

ColoringEffect& ColoringEffectInstance::GetColoringEffect() const {
    // Both constructors hand the base a ColoringEffect, which is what makes the unchecked cast
    // valid.
    return static_cast<ColoringEffect&>(*effect_);
}

void ColoringEffectInstance::Apply() {
    ColoringEffect& effect = GetColoringEffect();
    EffectImpl& impl = *effect.GetImpl();
    impl.SetVector(effect.GetColorHandle(), ToVector(Color));
    impl.SetMatrix(effect.GetWorldHandle(), World);
    impl.SetVector(effect.GetParametersHandle(), Parameters);
}

bool ColoringEffectInstance::Equals(std::int32_t depth, const EffectInstance& other) const {
    // World matrices differ from draw to draw, so nothing is merged below depth 0. World is left
    // out of the comparison there too, and instances at different places can still be equal.
    if (depth != 0) return false;
    if (&other == this) return true;
    const auto* coloring = dynamic_cast<const ColoringEffectInstance*>(&other);
    return coloring != nullptr && coloring->Color == Color &&
           NearlyEqual(coloring->Parameters, Parameters);
}

std::int32_t ColoringEffectInstance::PassType(std::int32_t depth) const {
    return depth == 0 ? kMergedInstances : kSeparateDrawItems;
}

void ColoringEffectInstance::SetPassParameters(std::int32_t depth) {
    ColoringEffect& effect = GetColoringEffect();
    EffectImpl& impl = *effect.GetImpl();
    if (depth == 0) {
        impl.SetVector(effect.GetColorHandle(), ToVector(Color));
        impl.SetVector(effect.GetParametersHandle(), Parameters);
    } else if (depth == 1) {
        impl.SetMatrix(effect.GetWorldHandle(), World);
    }
}

} // namespace render
