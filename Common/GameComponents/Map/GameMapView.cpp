// The map's views: what each camera sees of the leaves and objects, brought up to date when
// the camera moves.
#include <algorithm>

#include "Common/BaseComponents/Math/Plane.h"
#include "Common/GameComponents/Map/BasePatch.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapCamera.h"

namespace map {

namespace {

// Inserts into a list sorted by address; false when the leaf was there already.
bool InsertObjectLeaf(std::vector<ObjectLeaf*>& list, ObjectLeaf* leaf) {
    const auto at = std::lower_bound(list.begin(), list.end(), leaf);
    if (at != list.end() && *at == leaf) return false;
    list.insert(at, leaf);
    return true;
}

} // namespace

bool GameMap::UpdateView(ViewCache& cache) {
    return UpdateCachedView(cache, ViewKind::Play);
}

bool GameMap::UpdateEditorView(ViewCache& cache) {
    return UpdateCachedView(cache, ViewKind::Editor);
}

bool GameMap::UpdateCachedView(ViewCache& cache, ViewKind kind) {
    // The camera's flag is cleared whatever else forces the update.
    const bool moved = cache.Camera->IsChanged(true);
    const bool forced = kind == ViewKind::Editor && (flags_ & MapForceEditorUpdate) != 0;
    const bool full = moved || forced;
    // Without a full update, or when no leaf changed, placed decals are cut in budgeted steps
    // (while the container is suspended, as this tool leaves it, nothing is cut).
    bool cutStep = !full;
    if (full) {
        // The objects add their overlays between full updates.
        cache.DebugShapes.Rewind();
        const bool leafChanged = CountFrustumLeaves(cache, kind);
        ListObjectLeaves(cache);
        cache.Footprint.Compute(*cache.Camera, *this);
        if (leafChanged || forced) {
            if (kind == ViewKind::Editor) {
                for (MapLeaf* leaf : visibleLeaves_)
                    if (leaf->Patch) leaf->Patch->BuildMesh();
            }
            decals_.CutVisiblePending();
            SetFlags(MapRenderCacheStale);
        } else {
            cutStep = true;
        }
        if (kind == ViewKind::Editor) ClearFlags(MapForceEditorUpdate);
    }
    if (cutStep) decals_.ProcessPending(GetRenderCache());

    if ((flags_ & MapRenderCacheStale) != 0) RebuildRenderCache();
    if ((flags_ & MapStaticListsStale) != 0) {
        cache.RebuildStaticObjects();
        ClearFlags(MapStaticListsStale);
    }
    if ((flags_ & MapDynamicListsStale) != 0) {
        cache.RebuildDynamicObjects(foggedObjects_);
        ClearFlags(MapDynamicListsStale);
    }
    if ((flags_ & MapGrassCacheStale) != 0) RebuildGrassCache();
    return full;
}

bool GameMap::CountFrustumLeaves(ViewCache& cache, ViewKind kind) {
    for (MapLeaf* leaf : cache.VisibleLeaves)
        UncountVisibleLeaf(*leaf);
    cache.VisibleLeaves.clear();

    const LeafPointers previous = std::move(visibleLeaves_);
    visibleLeaves_.clear();
    PatchTree::LeafList inView;
    patchTree_.QueryFrustum(*cache.Camera, inView);

    bool changed = false;
    for (MapLeaf* leaf : inView) {
        visibleLeaves_.push_back(leaf);
        if (CountVisibleLeaf(*leaf, kind)) changed = true;
        cache.VisibleLeaves.push_back(leaf);
    }
    for (const MapLeaf* leaf : previous) {
        if (leaf->ViewCount == 0) {
            SetFlags(MapRenderCacheStale);
            break;
        }
    }
    return changed;
}

void GameMap::ListObjectLeaves(ViewCache& cache) {
    ObjectTree::LeafList inView;
    objectTree_.QueryFrustum(cache.Camera->GetShadowFrustum(), inView);

    // What was in view before and is not now stays in the changed list, with what is new.
    cache.ChangedObjectLeaves = std::move(cache.ObjectLeaves);
    cache.ObjectLeaves.clear();
    float low = math::MAX_FLOAT;
    float high = -math::MAX_FLOAT;
    for (ObjectLeaf* leaf : inView) {
        InsertObjectLeaf(cache.ObjectLeaves, leaf);
        std::vector<ObjectLeaf*>& changed = cache.ChangedObjectLeaves;
        const auto at = std::lower_bound(changed.begin(), changed.end(), leaf);
        if (at != changed.end() && *at == leaf) {
            changed.erase(at);
        } else {
            changed.insert(at, leaf);
        }
        low = std::min(low, leaf->Box.Origin.y - leaf->Box.Size.y);
        high = std::max(high, leaf->Box.Origin.y + leaf->Box.Size.y);
    }
    if (!cache.ChangedObjectLeaves.empty()) SetFlags(MapStaticListsStale | MapDynamicListsStale);
    cache.Low = low;
    cache.High = high;
}

void GameMap::PickCameraTarget(ViewCache& cache) {
    cache.Target = PickCameraTarget(*cache.Camera);
}

} // namespace map
