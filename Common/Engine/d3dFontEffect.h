#pragma once
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/EffectHelpers.h"

namespace render {
namespace d3dRender {

// The Direct3D text drawer's effect: screen-space glyph quads of one font texture. One per
// renderer, in its resource registry.
class d3dFontEffect : public BasicEffect, public TLHelper {
public:
    static const wchar_t* const kName;
    static const wchar_t* const kFile;
    static constexpr std::int32_t kPriority = 10000;

    explicit d3dFontEffect(EffectImplPtr impl);
    ~d3dFontEffect() override;

    // Technique 0 and the current view's screen factors.
    std::int32_t Begin() override;
    std::int32_t GetPriority() const override { return kPriority; }
    std::wstring GetName() const override { return kName; }

    void SetFontTexture(TexturePtr texture);

private:
    EffectHandle fontTexture_;
};

using d3dFontEffectPtr = boost::intrusive_ptr<d3dFontEffect>;

} // namespace d3dRender
} // namespace render
