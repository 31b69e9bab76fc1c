// What a relief patch hands to the render cache and queues for drawing.
#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/LayerAlphaBlendEffect.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/MapRenderCache.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Common/GameComponents/Map/TerrainEffects.h"

namespace map {

// Keeps the proxy that AddPatch returns. RenderWithEffect queues nothing while that proxy is
// unset, so this has to run before any pass can draw the patch.
void ReliefPatch::AddToRenderCache(MapRenderCache& cache) {
    // The stamp lets the cache keep the meshes it copied in an earlier cycle at the same place.
    if (hasOcean_) cache.AddOcean(water_, geometryStamp_);
    renderProxy_ = cache.AddPatch(relief_, drawParams_, geometryStamp_);
    // The roads take the patch's colours: the colour map laid from the patch's origin with
    // the terrain map's texel mapping.
    const MapInfo& info = MapInfo::Instance();
    cache.AddModifiers(*this, terrainMap_.GetColors(),
                       math::vec4(origin_.x, origin_.z, info.TexelScale(), info.TerrainCellStep()));
    AddSurfToRenderCache(cache);
}

void ReliefPatch::AddSurfToRenderCache(MapRenderCache& cache) {
    for (const SurfData& surf : surf_)
        cache.AddSurf(surf.Texture, surf.Mesh);
}

void ReliefPatch::RenderWithEffect(render::EffectInstance* effect) {
    render::Renderer* renderer = ::GetRenderer();
    // A missing renderer, effect or proxy ends the call quietly, so RenderLayers can pass on its
    // blend and shade effects untested.
    if (renderer == nullptr || effect == nullptr || !renderProxy_) return;
    renderer->QueueDraw(renderProxy_, drawParams_, *effect);
}

void ReliefPatch::RenderLayers() {
    for (const auto& blend : terrainMap_.GetBlendEffects())
        RenderWithEffect(blend.get());
    // The shade goes into the queue after the blend effects of the layers.
    RenderWithEffect(GameMap::Instance().GetTerrainShadeInstance());
}

void ReliefPatch::RenderLayerHighlight(std::int32_t layerId) {
    render::TexturePtr mask = terrainMap_.GetHighlightMask(layerId);
    if (!mask) return;
    // The effect instance is made on the first highlight and kept; later calls only swap its mask.
    if (!layerHighlight_) {
        layerHighlight_ = std::make_unique<LayerHighlightEffectInstance>(
            GetLayerHighlightEffect(::GetRenderer()));
    }
    layerHighlight_->AlphaMask = std::move(mask);
    RenderWithEffect(layerHighlight_.get());
}

void ReliefPatch::RenderPasses(std::uint32_t passFlags) {
    // Each pass needs both bits of its mask, the shared 0x01 and its own. Flags of 0x31 queue the
    // layers and the highlight but return before the normals, while 0x10 alone draws nothing.
    if ((passFlags & 0x11u) == 0x11u) RenderLayers();
    if ((passFlags & 0x21u) == 0x21u && highlightEffect_ != nullptr)
        RenderWithEffect(highlightEffect_);
    if ((passFlags & 0x41u) != 0x41u) return;
    DrawMeshNormals(relief_);
    for (const Modifier* modifier : modifiers_.GetModifiers())
        modifier->DrawNormals();
}

void ReliefPatch::SetHighlightEffect(render::EffectInstance* effect) {
    // Held as a plain pointer and not owned: the effect must outlive its use here, and null
    // switches the highlight pass off.
    highlightEffect_ = effect;
}

void ReliefPatch::DrawPrecomputedHeights() {
    render::Renderer* renderer = ::GetRenderer();
    const std::int32_t side = MapInfo::Instance().CornerStride();
    // The grid has to be exactly side by side samples, or the indexing below would leave the
    // array; a side of 33 needs 1089.
    if (renderer == nullptr || side <= 0 ||
        precomputed_.Size() != static_cast<std::uint32_t>(side * side)) {
        return;
    }
    const math::color4 white(1.0f, 1.0f, 1.0f, 1.0f);
    const float* heights = precomputed_.Data();
    for (std::int32_t i = 0; i < side; ++i) {
        for (std::int32_t j = 0; j < side; ++j) {
            const float x = origin_.x + static_cast<float>(j);
            const float z = origin_.z + static_cast<float>(i);
            // Rows run along z and columns along x, one world unit apart: with a side of 33, i = 2
            // and j = 5 read sample 71, drawn at origin + (5, 2).
            const float h = heights[i * side + j];
            renderer->AuxDrawLine(math::vec3(x, h + 0.1f, z), math::vec3(x, -100.0f, z), white,
                                  math::mat4x4());
        }
    }
}

} // namespace map
