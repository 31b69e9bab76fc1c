#pragma once
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/EffectHelpers.h"
#include "Common/Engine/EffectInstance.h"

namespace render {
namespace d3dRender {

// Draws a cursor in software: a screen rectangle showing a rectangle of a texture. One per
// renderer, in its resource registry.
class d3dSoftwareCursorEffect : public BasicEffect, public TLHelper {
public:
    static const wchar_t* const kName;
    static const wchar_t* const kFile;
    static constexpr std::int32_t kPriority = 15000;

    explicit d3dSoftwareCursorEffect(EffectImplPtr impl);
    ~d3dSoftwareCursorEffect() override;

    // Technique 0 and the current view's screen factors.
    std::int32_t Begin() override;
    std::int32_t GetPriority() const override { return kPriority; }
    std::wstring GetName() const override { return kName; }

    EffectHandle GetPositionHandle() const { return position_; }
    EffectHandle GetTexCoordsHandle() const { return texCoords_; }
    EffectHandle GetTextureHandle() const { return texture_; }

private:
    EffectHandle position_;
    EffectHandle texCoords_;
    EffectHandle texture_;
};

using d3dSoftwareCursorEffectPtr = boost::intrusive_ptr<d3dSoftwareCursorEffect>;

// The cursor of a frame: never merged with another.
class d3dSoftwareCursorInstance : public EffectInstance {
public:
    explicit d3dSoftwareCursorInstance(d3dSoftwareCursorEffectPtr effect);

    void Apply() override;
    bool Equals(std::int32_t depth, const EffectInstance& other) const override;
    std::int32_t PassType(std::int32_t depth) const override;
    void SetPassParameters(std::int32_t depth) override;

    TexturePtr Texture;
    // Left, top, right, bottom in texture coordinates and in screen pixels.
    math::vec4 TextureRect;
    math::vec4 ScreenRect;

private:
    d3dSoftwareCursorEffect& GetCursorEffect() const;
};

} // namespace d3dRender
} // namespace render
