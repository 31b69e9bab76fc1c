#pragma once
// The ground decals' effects: a textured decal lit by the main light, darkened by the war fog
// and shadowed, and its bump-mapped variant. One of each per renderer, built from
// "Effects/decals".
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/EffectHelpers.h"
#include "Common/Engine/EffectInstance.h"
#include "Common/Engine/Texture.h"
#include "Common/Engine/WarFog.h"

namespace render {
class Renderer;
}

namespace map {

// Draws with "TechDrawSimple"; at full detail a kind may prefer another technique.
class DecalEffect : public render::BasicEffect,
                    public render::WarFogHelper,
                    public render::ShadowHelper {
public:
    static constexpr const wchar_t* kName = L"DecalEffect";
    static constexpr const wchar_t* kFile = L"Effects/decals";
    static constexpr std::int32_t kPriority = 15;

    explicit DecalEffect(render::EffectImplPtr impl);
    ~DecalEffect() override;

    // The preferred technique while the renderer's detail switch is on, else the simple one;
    // the war fog, the shadow map, the light ("vLightDir" with the depth bias as w) and the
    // camera, and "vEyePos" for the bump technique. Returns the pass count.
    std::int32_t Begin() override;
    std::int32_t GetPriority() const override { return kPriority; }
    std::wstring GetName() const override { return kName; }

    void SetBaseTexture(render::TexturePtr texture);
    // Bound only while the bump technique draws.
    void SetBumpTexture(render::TexturePtr texture);

    bool IsDrawingBump() const { return chosen_ == bumpTechnique_; }

protected:
    void PreferBump() { preferred_ = bumpTechnique_; }

private:
    render::EffectHandle preferred_;
    render::EffectHandle simpleTechnique_;
    render::EffectHandle bumpTechnique_;
    render::EffectHandle chosen_;
    render::EffectHandle viewProjection_;
    render::EffectHandle lightDirection_;
    render::EffectHandle lightDiffuse_;
    render::EffectHandle lightAmbient_;
    render::EffectHandle eye_;
    render::EffectHandle baseTexture_;
    render::EffectHandle bumpTexture_;
};

// The decal effect that prefers "TechDrawBump".
class BumpDecalEffect : public DecalEffect {
public:
    static constexpr const wchar_t* kName = L"BumpDecalEffect";

    explicit BumpDecalEffect(render::EffectImplPtr impl);
    ~BumpDecalEffect() override;

    std::wstring GetName() const override { return kName; }
};

// The renderer's one effect of each, made on first use; null without a renderer.
boost::intrusive_ptr<DecalEffect> GetDecalEffect(render::Renderer* renderer);
boost::intrusive_ptr<BumpDecalEffect> GetBumpDecalEffect(render::Renderer* renderer);

// The textures of one decal buffer. Draws of the same textures share the first pass; later
// passes draw each alone.
class BaseDecalEffectInstance : public render::EffectInstance {
public:
    using EffectInstance::EffectInstance;

    // A node of its own for later passes (4), merged instances for the first (1).
    std::int32_t PassType(std::int32_t depth) const override;
    // The first pass applies the textures; later passes set nothing.
    void SetPassParameters(std::int32_t depth) override;

    render::TexturePtr BaseTexture;
    render::TexturePtr BumpTexture;

protected:
    DecalEffect* Effect() const { return static_cast<DecalEffect*>(effect_.get()); }
};

class DecalEffectInstance : public BaseDecalEffectInstance {
public:
    explicit DecalEffectInstance(boost::intrusive_ptr<DecalEffect> effect);

    void Apply() override;
    // The first pass only, and the same base texture.
    bool Equals(std::int32_t depth, const render::EffectInstance& other) const override;
};

class BumpDecalEffectInstance : public BaseDecalEffectInstance {
public:
    explicit BumpDecalEffectInstance(boost::intrusive_ptr<BumpDecalEffect> effect);

    void Apply() override;
    // The first pass only, and the same base and bump textures.
    bool Equals(std::int32_t depth, const render::EffectInstance& other) const override;
};

} // namespace map
