#pragma once
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/EffectInstance.h"

namespace render {
class Renderer;
}

namespace map {

class TerrainLayer;

// Draws one terrain layer over the ground below it: its detail texture through the layer's
// tiling matrix, faded by the layer's mask and tinted by the patch's colour map. One per
// renderer, registered as "LAE" and built from "Effects/terrain".
class LayerAlphaBlendEffect : public render::BasicEffect {
public:
    static constexpr const wchar_t* kName = L"LAE";
    static constexpr const wchar_t* kFile = L"Effects/terrain";
    static constexpr std::int32_t kPriority = 10;

    explicit LayerAlphaBlendEffect(render::EffectImplPtr impl);
    ~LayerAlphaBlendEffect() override;

    // Technique "TechLayerBlend"; the camera's view-projection, the main light and the blend
    // map. Returns the pass count.
    std::int32_t Begin() override;
    std::int32_t GetPriority() const override;
    std::wstring GetName() const override;

    // Per layer: "tLayerTex", "matLayer", "tAlphaMask", "tColorMap", and "vParams" (first,
    // second parameter x the factor).
    void ApplyLayer(render::TexturePtr colorMap, render::TexturePtr alphaMask,
                    render::TexturePtr layerTexture, const math::mat4x4& layerMatrix,
                    const math::vec2& layerParameters);

    // Nothing in the program sets these: no blend map, and a factor of 1, which leaves the
    // layer's second blend parameter as it is.
    void SetBlendMap(render::TexturePtr texture) { blendMap_ = std::move(texture); }
    void SetFactor(float factor) { factor_ = factor; }
    float GetFactor() const { return factor_; }

private:
    render::EffectHandle technique_;
    render::EffectHandle matViewProj_;
    render::EffectHandle lightDir_;
    render::EffectHandle lightDiffuse_;
    render::EffectHandle lightAmbient_;
    render::EffectHandle blendMapParameter_;
    render::EffectHandle params_;
    render::EffectHandle matLayer_;
    render::EffectHandle layerTex_;
    render::EffectHandle alphaMask_;
    render::EffectHandle colorMap_;
    render::TexturePtr blendMap_;
    float factor_ = 1.0f;
};

// The renderer's one layer blend effect, made on first use; null without a renderer.
boost::intrusive_ptr<LayerAlphaBlendEffect> GetLayerAlphaBlendEffect(render::Renderer* renderer);

// The draw parameters of one layer on one patch. Instances are never merged by the render
// queue: each draws its own layer.
class LayerAlphaBlendEffectInstance : public render::EffectInstance {
public:
    // On the process renderer's effect (none without a renderer: applying then does nothing).
    LayerAlphaBlendEffectInstance();
    explicit LayerAlphaBlendEffectInstance(boost::intrusive_ptr<LayerAlphaBlendEffect> effect);
    ~LayerAlphaBlendEffectInstance() override;

    void Apply() override;
    bool Equals(std::int32_t depth, const render::EffectInstance& other) const override;
    std::int32_t PassType(std::int32_t depth) const override;
    void SetPassParameters(std::int32_t depth) override;

    // The layer (not owned: an entry of the map's layer list), and both textures replaced.
    void SetLayer(const TerrainLayer* layer, render::TexturePtr colorMap,
                  render::TexturePtr alphaMask);

    const TerrainLayer* GetLayer() const { return layer_; }
    const render::TexturePtr& GetAlphaMask() const { return alphaMask_; }
    const render::TexturePtr& GetColorMap() const { return colorMap_; }

private:
    const TerrainLayer* layer_ = nullptr;
    render::TexturePtr alphaMask_;
    render::TexturePtr colorMap_;
};

} // namespace map
