/*
 * Binds one texture for a GUI draw through an effect shared per renderer. An effect looks up its
 * texture parameter once and keeps the handle; an instance pairs such an effect with a texture and
 * writes the texture into that handle for pass 0. The comparison methods look at the texture, and
 * in one case the effect too, to tell whether two draws match.
 */
#include "Common/GUI/GuiEffects.h"

#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/ResourceRegistry.h"
#include "Common/Engine/SharedEffect.h"
#include "Common/Engine/TextureData.h"

namespace gui {

// The impl argument has been moved into the base by the time the handle is looked up, so the
// lookup goes through GetImpl().
TextureEffectBase::TextureEffectBase(render::EffectImplPtr impl)
    : BasicEffect(std::move(impl)), textureHandle_(GetImpl()->GetParameterByName(L"tTexture")) {}

// Called here and not in a base destructor: while this body runs, virtual calls such as GetName()
// still reach this class.
TextureEffect::~TextureEffect() {
    LeaveRegistry();
}

TextureVColorModEffect::~TextureVColorModEffect() {
    LeaveRegistry();
}

boost::intrusive_ptr<TextureEffect> GetTextureEffect(render::Renderer* renderer) {
    return render::SharedEffect<TextureEffect>(renderer);
}

boost::intrusive_ptr<TextureVColorModEffect> GetTextureVColorModEffect(render::Renderer* renderer) {
    return render::SharedEffect<TextureVColorModEffect>(renderer);
}

TextureEffectInstanceBase::TextureEffectInstanceBase(render::BasicEffectPtr effect)
    : EffectInstance(std::move(effect)) {}

void TextureEffectInstanceBase::Apply() {
    SetPassParameters(0);
}

// The depth plays no part, and effects are not compared; SameEffect is the stricter test.
bool TextureEffectInstanceBase::Equals(std::int32_t, const render::EffectInstance& other) const {
    if (&other == this) return true;
    const auto* texture = dynamic_cast<const TextureEffectInstanceBase*>(&other);
    return texture != nullptr && texture->texture_ == texture_;
}

std::int32_t TextureEffectInstanceBase::PassType(std::int32_t depth) const {
    return depth == 0 ? 1 : 4;
}

void TextureEffectInstanceBase::SetPassParameters(std::int32_t pass) {
    if (pass != 0) return;
    // The cast is unchecked while the constructor takes any BasicEffectPtr, so a derived class
    // must pass a TextureEffectBase. With a null effect nothing is bound.
    if (auto* effect = static_cast<TextureEffectBase*>(effect_.get())) {
        effect->SetTexture(effect->GetTextureHandle(), texture_);
    }
}

bool TextureEffectInstanceBase::SameEffect(const render::EffectInstance& other) const {
    const auto* texture = dynamic_cast<const TextureEffectInstanceBase*>(&other);
    return texture != nullptr && GetEffect() == other.GetEffect() && texture->texture_ == texture_;
}

// Empty when there is no texture or the texture has no data.
std::wstring TextureEffectInstanceBase::GetName() const {
    if (!texture_) return std::wstring();
    render::TextureDataPtr data = texture_->GetData();
    return data ? data->GetName() : std::wstring();
}

TextureEffectInstance::TextureEffectInstance()
    : TextureEffectInstanceBase(GetTextureEffect(::GetRenderer())) {}

TextureVColorModEffectInstance::TextureVColorModEffectInstance()
    : TextureEffectInstanceBase(GetTextureVColorModEffect(::GetRenderer())) {}

} // namespace gui
