// What the map draws: the render cache filled from the visible leaves, and the frame queued
// from it. Drawing the gathered buffers is this program's own: each visible patch queues its
// layers, then the cache queues every buffer by its recorded range with the instance kept for
// it, then the view's instancing batches and its debug shapes; the renderer's frame draws the
// queue in the effects' priority order.
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/Map/BasePatch.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/LayerAlphaBlendEffect.h"
#include "Common/GameComponents/Map/MapRenderCache.h"
#include "Common/GameComponents/Map/TerrainEffects.h"

namespace map {

void GameMap::CreateRenderResources() {
    if (render::Renderer* renderer = ::GetRenderer()) {
        terrainShade_ =
            std::make_unique<TerrainShadeEffectInstance>(GetTerrainShadeEffect(renderer));
        terrainDeferLight_ =
            std::make_unique<TerrainDeferLightEffectInstance>(GetTerrainDeferLightEffect(renderer));
        layerBlend_ =
            std::make_unique<LayerAlphaBlendEffectInstance>(GetLayerAlphaBlendEffect(renderer));
        // A new cache, made when first used: loading and saving a map draws nothing.
        renderCache_.reset();
        renderCacheWanted_ = true;
    }
    visibility_.CreateTexture();
}

void GameMap::ReleaseRenderResources() {
    visibility_.ReleaseTexture();
    renderCache_.reset();
    renderCacheWanted_ = false;
    layerBlend_.reset();
    terrainShade_.reset();
    terrainDeferLight_.reset();
}

MapRenderCache* GameMap::GetRenderCache() {
    if (!renderCache_ && renderCacheWanted_ && ::GetRenderer() != nullptr)
        renderCache_ = std::make_unique<MapRenderCache>(*this, water_);
    return renderCache_.get();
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
            if (deferred) leaf->Patch->RenderWithEffect(terrainDeferLight_.get());
        }
        made->Draw(*renderer);
    }
    cache.Batch.QueueBatches();
    cache.DebugShapes.Draw();
}

} // namespace map
