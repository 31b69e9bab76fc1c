/*
 * Binds one texture per instance and lets the render queue merge instances that share it. Begin
 * selects the technique and applies the TLHelper parameters before the passes start; an instance's
 * Apply then sends its texture through the handle found when the effect was constructed. Merging
 * is offered at depth 0 alone, with SameTexture, which the surf instances use too, deciding what
 * matches.
 */
#include "Common/Engine/Texture2DEffect.h"

#include "Common/Engine/Renderer.h"
#include "Common/Engine/StandardEffectSupport.h"

namespace render {

// ---- Texture2DEffect ----

const wchar_t* const Texture2DEffect::kName = L"Texture2DEffect";
const wchar_t* const Texture2DEffect::kFile = L"Effects/guisimple";

Texture2DEffect::Texture2DEffect(EffectImplPtr impl)
    : BasicEffect(std::move(impl)), TLHelper(*GetImpl()),
      texture_(GetImpl()->GetParameterByName(L"tTexture")) {}

Texture2DEffect::~Texture2DEffect() {
    LeaveRegistry();
}

std::int32_t Texture2DEffect::Begin() {
    EffectImpl& impl = *GetImpl();
    impl.SetTechnique(0);
    TLHelper::Apply(impl);
    return impl.Begin();
}

// ---- Texture2DEffectInstance ----

Texture2DEffectInstance::Texture2DEffectInstance()
    : EffectInstance(RequireRenderer().GetTexture2DEffect()) {}

Texture2DEffect& Texture2DEffectInstance::GetTexture2DEffect() const {
    return static_cast<Texture2DEffect&>(*effect_);
}

void Texture2DEffectInstance::Apply() {
    Texture2DEffect& effect = GetTexture2DEffect();
    effect.GetImpl()->SetTexture(effect.GetTextureHandle(), Texture);
}

bool Texture2DEffectInstance::Equals(std::int32_t depth, const EffectInstance& other) const {
    // Below depth 0 even the instance itself counts as unequal, in step with PassType, which asks
    // for separate draw items there.
    if (depth != 0) return false;
    if (&other == this) return true;
    const auto* textured = dynamic_cast<const Texture2DEffectInstance*>(&other);
    return textured != nullptr && SameTexture(Texture, textured->Texture);
}

std::int32_t Texture2DEffectInstance::PassType(std::int32_t depth) const {
    return depth == 0 ? kMergedInstances : kSeparateDrawItems;
}

void Texture2DEffectInstance::SetPassParameters(std::int32_t depth) {
    if (depth == 0) Apply();
}

bool SameTexture(TexturePtr a, TexturePtr b) {
    if (a == b) return true;
    // Handles made apart still match when they share data, as default-constructed textures do
    // through the null data. Distinct handles without data do not match.
    return a && b && a->GetData() && a->GetData() == b->GetData();
}

} // namespace render
