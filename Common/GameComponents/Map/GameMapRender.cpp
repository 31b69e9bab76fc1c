// What the map draws: the render cache filled from the visible leaves, and the frame queued
// from it. Drawing the gathered buffers is this program's own: each visible patch queues its
// layers, then the cache queues every buffer by its recorded range with the instance kept for
// it, then the view's instancing batches and its debug shapes; the renderer's frame draws the
// queue in the effects' priority order.
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/Map/BasePatch.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/LayerAlphaBlendEffect.h"
#include "Common/GameComponents/Map/MapRenderCache.h"
#include "Common/GameComponents/Map/TerrainEffects.h"

namespace map {

namespace {

// The instance held, made on the process renderer's shared effect when asked for and none yet.
template <class Instance, class Effect>
Instance* MadeOnFirstUse(std::unique_ptr<Instance>& held, bool wanted,
                         boost::intrusive_ptr<Effect> (*getEffect)(render::Renderer*)) {
    render::Renderer* renderer = ::GetRenderer();
    if (!held && wanted && renderer != nullptr)
        held = std::make_unique<Instance>(getEffect(renderer));
    return held.get();
}

} // namespace

void GameMap::CreateRenderResources() {
    if (::GetRenderer() != nullptr) {
        // New ones, made when first used: loading and saving a map draws nothing.
        renderCache_.reset();
        layerBlend_.reset();
        terrainShade_.reset();
        terrainDeferLight_.reset();
        renderResourcesWanted_ = true;
    }
    visibility_.CreateTexture();
}

void GameMap::ReleaseRenderResources() {
    visibility_.ReleaseTexture();
    renderCache_.reset();
    layerBlend_.reset();
    terrainShade_.reset();
    terrainDeferLight_.reset();
    renderResourcesWanted_ = false;
}

MapRenderCache* GameMap::GetRenderCache() {
    if (!renderCache_ && renderResourcesWanted_ && ::GetRenderer() != nullptr)
        renderCache_ = std::make_unique<MapRenderCache>(*this, water_);
    return renderCache_.get();
}

TerrainShadeEffectInstance* GameMap::GetTerrainShadeInstance() {
    return MadeOnFirstUse(terrainShade_, renderResourcesWanted_, &GetTerrainShadeEffect);
}

TerrainDeferLightEffectInstance* GameMap::GetTerrainDeferLightInstance() {
    return MadeOnFirstUse(terrainDeferLight_, renderResourcesWanted_, &GetTerrainDeferLightEffect);
}

LayerAlphaBlendEffectInstance* GameMap::GetLayerBlendInstance() {
    return MadeOnFirstUse(layerBlend_, renderResourcesWanted_, &GetLayerAlphaBlendEffect);
}

render::EffectInstance* GameMap::GetHighlightInstance() {
    MapRenderCache* cache = GetRenderCache();
    return cache != nullptr ? cache->GetHighlightInstance() : nullptr;
}

void GameMap::RebuildRenderCache() {
    if (MapRenderCache* made = GetRenderCache()) {
        MapRenderCache& cache = *made;
        cache.Begin();
        for (MapLeaf* leaf : visibleLeaves_) {
            if (!leaf->Patch) continue;
            leaf->Patch->AddToRenderCache(cache);
            const std::int32_t index = GetLeafIndex(*leaf);
            decals_.AddLeafDecalsToCache(index, cache);
            if (const GrassPatchContainer* grass = grass_.FindPatch(index))
                cache.AddGrass(index, *grass);
        }
        cache.End();
    }
    ClearFlags(MapRenderCacheStale | MapGrassCacheStale);
}

void GameMap::RebuildGrassCache() {
    if (MapRenderCache* made = GetRenderCache()) {
        MapRenderCache& cache = *made;
        cache.MarkGrassStale();
        for (MapLeaf* leaf : visibleLeaves_) {
            if (!leaf->Patch) continue;
            const std::int32_t index = GetLeafIndex(*leaf);
            cache.DropLeafGrass(index);
            if (const GrassPatchContainer* grass = grass_.FindPatch(index))
                cache.AddGrass(index, *grass);
        }
        cache.FinishGrass();
    }
    ClearFlags(MapGrassCacheStale);
}

void GameMap::RenderView(ViewCache& cache) {
    render::Renderer* renderer = ::GetRenderer();
    if (renderer == nullptr) return;
    if (MapRenderCache* made = GetRenderCache()) {
        const bool deferred =
            (renderer->GetRenderModeFlags() & render::Renderer::DeferredLighting) != 0;
        for (MapLeaf* leaf : cache.VisibleLeaves) {
            if (!leaf->Patch) continue;
            leaf->Patch->RenderLayers();
            if (deferred) leaf->Patch->RenderWithEffect(GetTerrainDeferLightInstance());
        }
        made->Draw(*renderer);
    }
    cache.Batch.QueueBatches();
    cache.DebugShapes.Draw();
}

} // namespace map
