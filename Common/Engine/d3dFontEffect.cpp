/*
 * Starts the text effect with technique 0 and then applies the screen factors; the font texture is
 * set through its own handle.
 */
#include "Common/Engine/d3dFontEffect.h"

namespace render {
namespace d3dRender {

const wchar_t* const d3dFontEffect::kName = L"d3dFontEffect";
const wchar_t* const d3dFontEffect::kFile = L"Effects/auxtext";

// BasicEffect is built first and takes the moved pointer, so the later initialisers read
// GetImpl(), not impl.
d3dFontEffect::d3dFontEffect(EffectImplPtr impl)
    : BasicEffect(std::move(impl)), TLHelper(*GetImpl()),
      fontTexture_(GetImpl()->GetParameterByName(L"tFontTexture")) {}

d3dFontEffect::~d3dFontEffect() {
    LeaveRegistry();
}

std::int32_t d3dFontEffect::Begin() {
    EffectImpl& impl = *GetImpl();
    impl.SetTechnique(0);
    const std::int32_t passes = impl.Begin();
    TLHelper::Apply(impl);
    return passes;
}

void d3dFontEffect::SetFontTexture(TexturePtr texture) {
    SetTexture(fontTexture_, std::move(texture));
}

} // namespace d3dRender
} // namespace render
