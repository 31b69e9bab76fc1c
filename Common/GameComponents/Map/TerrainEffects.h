#pragma once
// The terrain's own effects besides the layer blend: the shading pass with war fog and
// shadows, the editor's highlight of one layer, and the terrain's pass of the deferred point
// lights. One of each per renderer, built from "Effects/terrain" and registered under a short
// name.
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/EffectHelpers.h"
#include "Common/Engine/EffectInstance.h"
#include "Common/Engine/Texture.h"
#include "Common/Engine/WarFog.h"
#include "Common/GameComponents/Map/MapEffectSupport.h"

namespace render {
class Renderer;
}

namespace map {

// Shades the ground: technique "TechShadeTerrain" with the war fog, the shadow map and its
// depth bias ("fDepthBias").
class TerrainShadeEffect : public render::BasicEffect,
                           public render::WarFogHelper,
                           public render::ShadowHelper {
public:
    static constexpr const wchar_t* kName = L"TSE";
    static constexpr const wchar_t* kFile = L"Effects/terrain";
    static constexpr std::int32_t kPriority = 12;

    explicit TerrainShadeEffect(render::EffectImplPtr impl);
    ~TerrainShadeEffect() override;

    std::int32_t Begin() override;
    std::int32_t GetPriority() const override { return kPriority; }
    std::wstring GetName() const override { return kName; }

private:
    render::EffectHandle technique_;
    render::EffectHandle viewProjection_;
    render::EffectHandle depthBias_;
};

// The editor's mark over the ground one layer covers: technique "TechHighlightLayer" through
// the layer's alpha mask.
class LayerHighlightEffect : public render::BasicEffect {
public:
    static constexpr const wchar_t* kName = L"LHE";
    static constexpr const wchar_t* kFile = L"Effects/terrain";
    static constexpr std::int32_t kPriority = 9500;

    explicit LayerHighlightEffect(render::EffectImplPtr impl);
    ~LayerHighlightEffect() override;

    std::int32_t Begin() override;
    std::int32_t GetPriority() const override { return kPriority; }
    std::wstring GetName() const override { return kName; }

    void SetAlphaMask(render::TexturePtr texture);

private:
    render::EffectHandle technique_;
    render::EffectHandle viewProjection_;
    render::EffectHandle alphaMask_;
};

// The ground lit by the scene's point lights, in the deferred lighting pass.
class TerrainDeferLightEffect : public render::BasicEffect, public render::PointLightHelper {
public:
    static constexpr const wchar_t* kName = L"TDLE";
    static constexpr const wchar_t* kFile = L"Effects/terrain";
    static constexpr std::int32_t kPriority = 15;

    explicit TerrainDeferLightEffect(render::EffectImplPtr impl);
    ~TerrainDeferLightEffect() override;

    std::int32_t Begin() override;
    std::int32_t GetPriority() const override { return kPriority; }
    std::wstring GetName() const override { return kName; }

private:
    render::EffectHandle viewProjection_;
};

// The renderer's one effect of each, made on first use; null without a renderer.
boost::intrusive_ptr<TerrainShadeEffect> GetTerrainShadeEffect(render::Renderer* renderer);
boost::intrusive_ptr<LayerHighlightEffect> GetLayerHighlightEffect(render::Renderer* renderer);
boost::intrusive_ptr<TerrainDeferLightEffect>
GetTerrainDeferLightEffect(render::Renderer* renderer);

// The terrain's draws: all alike.
class TerrainShadeEffectInstance : public UniformEffectInstance {
public:
    explicit TerrainShadeEffectInstance(boost::intrusive_ptr<TerrainShadeEffect> effect);
};

class TerrainDeferLightEffectInstance : public UniformEffectInstance {
public:
    explicit TerrainDeferLightEffectInstance(boost::intrusive_ptr<TerrainDeferLightEffect> effect);
};

// One highlighted patch: its layer's alpha mask. Never merged with another.
class LayerHighlightEffectInstance : public render::EffectInstance {
public:
    explicit LayerHighlightEffectInstance(boost::intrusive_ptr<LayerHighlightEffect> effect);

    // The effect's alpha mask := this one's.
    void Apply() override;
    bool Equals(std::int32_t, const render::EffectInstance&) const override { return false; }
    std::int32_t PassType(std::int32_t depth) const override;
    void SetPassParameters(std::int32_t) override { Apply(); }

    render::TexturePtr AlphaMask;
};

} // namespace map
