#pragma once
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/EffectHelpers.h"
#include "Common/Engine/EffectInstance.h"
#include "Common/Engine/Texture.h"

namespace render {

// Screen-space textured quads of the user interface. One per renderer
// (Renderer::GetTexture2DEffect).
class Texture2DEffect : public BasicEffect, public TLHelper {
public:
    static const wchar_t* const kName;
    static const wchar_t* const kFile;
    static constexpr std::int32_t kPriority = 1020;

    explicit Texture2DEffect(EffectImplPtr impl);
    ~Texture2DEffect() override;

    // Technique 0 and the current view's screen factors.
    std::int32_t Begin() override;
    std::int32_t GetPriority() const override { return kPriority; }
    std::wstring GetName() const override { return kName; }

    EffectHandle GetTextureHandle() const { return texture_; }

private:
    EffectHandle texture_;
};

using Texture2DEffectPtr = boost::intrusive_ptr<Texture2DEffect>;

// A quad with its texture; quads of one texture share a node of the render queue.
class Texture2DEffectInstance : public EffectInstance {
public:
    // On the process-wide renderer's texture-2D effect, without a texture.
    Texture2DEffectInstance();

    void Apply() override;
    // At depth 0 the same instance or the same texture (SameTexture); never below.
    bool Equals(std::int32_t depth, const EffectInstance& other) const override;
    std::int32_t PassType(std::int32_t depth) const override;
    void SetPassParameters(std::int32_t depth) override;

    TexturePtr Texture;

private:
    Texture2DEffect& GetTexture2DEffect() const;
};

// Whether two textures are one: the same handle, or two handles made from the same creation
// data.
bool SameTexture(TexturePtr a, TexturePtr b);

} // namespace render
