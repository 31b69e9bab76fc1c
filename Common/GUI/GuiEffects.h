#pragma once
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/EffectInstance.h"
#include "Common/Engine/Texture.h"

namespace render {
class Renderer;
}

namespace gui {

// A GUI shader effect: one texture parameter, "tTexture", looked up once.
class TextureEffectBase : public render::BasicEffect {
public:
    explicit TextureEffectBase(render::EffectImplPtr impl);
    render::EffectHandle GetTextureHandle() const { return textureHandle_; }

private:
    render::EffectHandle textureHandle_;
};

// Textured quads.
class TextureEffect : public TextureEffectBase {
public:
    static constexpr const wchar_t* kName = L"TGUI";
    static constexpr const wchar_t* kFile = L"Effects/guisimple";
    static constexpr std::int32_t kPriority = 1700;

    explicit TextureEffect(render::EffectImplPtr impl) : TextureEffectBase(std::move(impl)) {}
    ~TextureEffect() override;
    std::int32_t GetPriority() const override { return kPriority; }
    std::wstring GetName() const override { return kName; }
};

// Textured quads tinted by their vertex colour.
class TextureVColorModEffect : public TextureEffectBase {
public:
    static constexpr const wchar_t* kName = L"TCMGUI";
    static constexpr const wchar_t* kFile = L"Effects/gui_colormod";
    static constexpr std::int32_t kPriority = 1760;

    explicit TextureVColorModEffect(render::EffectImplPtr impl)
        : TextureEffectBase(std::move(impl)) {}
    ~TextureVColorModEffect() override;
    std::int32_t GetPriority() const override { return kPriority; }
    std::wstring GetName() const override { return kName; }
};

// The renderer's effect of that kind, registered on first use; null without a renderer.
boost::intrusive_ptr<TextureEffect> GetTextureEffect(render::Renderer* renderer);
boost::intrusive_ptr<TextureVColorModEffect> GetTextureVColorModEffect(render::Renderer* renderer);

// A draw with one texture. Instances of one effect and one texture merge in the render queue
// at the top level.
class TextureEffectInstanceBase : public render::EffectInstance {
public:
    explicit TextureEffectInstanceBase(render::BasicEffectPtr effect);

    void Apply() override;
    // The same instance, or both on the same texture.
    bool Equals(std::int32_t depth, const render::EffectInstance& other) const override;
    // 1 at depth 0, 4 below.
    std::int32_t PassType(std::int32_t depth) const override;
    // Pass 0 binds the texture.
    void SetPassParameters(std::int32_t pass) override;
    // The same effect and the same texture.
    bool SameEffect(const render::EffectInstance& other) const override;
    // The name of the texture's data.
    std::wstring GetName() const override;

    const render::TexturePtr& GetTexture() const { return texture_; }
    void SetTexture(render::TexturePtr texture) { texture_ = std::move(texture); }

private:
    render::TexturePtr texture_;
};

// On the process renderer's "TGUI" effect.
class TextureEffectInstance : public TextureEffectInstanceBase {
public:
    TextureEffectInstance();
};

// On the process renderer's "TCMGUI" effect.
class TextureVColorModEffectInstance : public TextureEffectInstanceBase {
public:
    TextureVColorModEffectInstance();
};

} // namespace gui
