/*
 * Draws geometry in its vertex colours. The effect holds the shader's parameter handles and its
 * Begin sets the technique and camera; each instance holds one draw's values and writes them
 * through those handles at depth 0, so Begin has to come first.
 */
#include "Common/Engine/VertexColoringEffect.h"

#include "Common/Engine/Renderer.h"
#include "Common/Engine/StandardEffectSupport.h"

namespace render {

// ---- VertexColoringEffect ----

const wchar_t* const VertexColoringEffect::kName = L"VertexColoringEffect";
const wchar_t* const VertexColoringEffect::kFile = L"Effects/vertexcolor";

VertexColoringEffect::VertexColoringEffect(EffectImplPtr impl)
    : BasicEffect(std::move(impl)), parameters_(GetImpl()->GetParameterByName(L"avParams")),
      world_(GetImpl()->GetParameterByName(L"matWorld")),
      viewProjection_(GetImpl()->GetParameterByName(L"matViewProj")) {}

VertexColoringEffect::~VertexColoringEffect() {
    LeaveRegistry();
}

std::int32_t VertexColoringEffect::Begin() {
    EffectImpl& impl = *GetImpl();
    impl.SetTechnique(0);
    // The identity stands until an instance's Apply writes its own World over it.
    impl.SetMatrix(world_, math::mat4x4());
    impl.SetMatrix(viewProjection_, CurrentViewProjection());
    return impl.Begin();
}

// ---- VertexColoringEffectInstance ----

VertexColoringEffectInstance::VertexColoringEffectInstance()
    : EffectInstance(RequireRenderer().GetVertexColoringEffect()) {}

VertexColoringEffect& VertexColoringEffectInstance::GetVertexColoringEffect() const {
    // The cast is unchecked and relies on the constructor having passed the renderer's
    // vertex-coloring effect to the base.
    return static_cast<VertexColoringEffect&>(*effect_);
}

void VertexColoringEffectInstance::Apply() {
    VertexColoringEffect& effect = GetVertexColoringEffect();
    EffectImpl& impl = *effect.GetImpl();
    impl.SetVector(effect.GetParametersHandle(), Parameters);
    impl.SetMatrix(effect.GetWorldHandle(), World);
}

bool VertexColoringEffectInstance::Equals(std::int32_t depth, const EffectInstance& other) const {
    if (depth != 0) return true;
    const auto* coloring = dynamic_cast<const VertexColoringEffectInstance*>(&other);
    // World takes no part, so instances that differ only in their matrix count as equal.
    return coloring != nullptr && NearlyEqual(coloring->Parameters, Parameters);
}

std::int32_t VertexColoringEffectInstance::PassType(std::int32_t depth) const {
    return depth == 0 ? kMergedInstances : kSeparateDrawItems;
}

void VertexColoringEffectInstance::SetPassParameters(std::int32_t depth) {
    // Both values are written at depth 0, which leaves deeper levels nothing to set.
    if (depth == 0) Apply();
}

} // namespace render
