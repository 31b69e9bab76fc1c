/*
 * Draws the mouse cursor as a textured rectangle through an effect. The effect looks up its
 * parameter handles once, when constructed, and each instance carries a rectangle, a texture and
 * texture coordinates that it writes through those handles. Begin has to select the technique
 * before starting the effect, and the instance then supplies its values at depth 0.
 */
#include "Common/Engine/d3dSoftwareCursorEffect.h"

#include "Common/Engine/StandardEffectSupport.h"

namespace render {
namespace d3dRender {

const wchar_t* const d3dSoftwareCursorEffect::kName = L"swCursor";
const wchar_t* const d3dSoftwareCursorEffect::kFile = L"Effects/swcursor";

d3dSoftwareCursorEffect::d3dSoftwareCursorEffect(EffectImplPtr impl)
    : BasicEffect(std::move(impl)), TLHelper(*GetImpl()),
      position_(GetImpl()->GetParameterByName(L"vPosition")),
      texCoords_(GetImpl()->GetParameterByName(L"vTexCoords")),
      texture_(GetImpl()->GetParameterByName(L"tTexture")) {}

d3dSoftwareCursorEffect::~d3dSoftwareCursorEffect() {
    LeaveRegistry();
}

std::int32_t d3dSoftwareCursorEffect::Begin() {
    EffectImpl& impl = *GetImpl();
    impl.SetTechnique(0);
    const std::int32_t passes = impl.Begin();
    TLHelper::Apply(impl);
    return passes;
}

d3dSoftwareCursorInstance::d3dSoftwareCursorInstance(d3dSoftwareCursorEffectPtr effect)
    : EffectInstance(std::move(effect)) {}

d3dSoftwareCursorEffect& d3dSoftwareCursorInstance::GetCursorEffect() const {
    // The cast needs no check because the constructor accepts only a cursor effect.
    return static_cast<d3dSoftwareCursorEffect&>(*effect_);
}

void d3dSoftwareCursorInstance::Apply() {
    d3dSoftwareCursorEffect& effect = GetCursorEffect();
    EffectImpl& impl = *effect.GetImpl();
    impl.SetVector(effect.GetPositionHandle(), ScreenRect);
    impl.SetTexture(effect.GetTextureHandle(), Texture);
    impl.SetVector(effect.GetTexCoordsHandle(), TextureRect);
}

bool d3dSoftwareCursorInstance::Equals(std::int32_t, const EffectInstance&) const {
    // No two instances count as equal, not even an instance and itself, so equality never lets one
    // stand in for another.
    return false;
}

std::int32_t d3dSoftwareCursorInstance::PassType(std::int32_t depth) const {
    return depth == 0 ? kMergedInstances : kSeparateDrawItems;
}

void d3dSoftwareCursorInstance::SetPassParameters(std::int32_t depth) {
    // Matches PassType: the values belong to depth 0, and deeper levels have nothing to set.
    if (depth == 0) Apply();
}

} // namespace d3dRender
} // namespace render
