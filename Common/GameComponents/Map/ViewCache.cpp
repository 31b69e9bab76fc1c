#include "Common/GameComponents/Map/ViewCache.h"

#include <algorithm>
#include <vector>

#include "Common/GameComponents/Map/MapObject.h"
#include "Common/GameComponents/Map/ObjectLeaf.h"

namespace map {

namespace {

bool ViewIdBelow(const MapObjectPtr& a, const MapObjectPtr& b) {
    return a->Id < b->Id;
}

// The objects of the categories first..last of the leaves, in leaf order; an object standing
// in several leaves comes once for each.
void GatherLeafObjects(const std::vector<ObjectLeaf*>& leaves, std::int32_t first,
                       std::int32_t last, objects::MapObjectList& out) {
    for (const ObjectLeaf* leaf : leaves) {
        leaf->Objects.ForEachInCategories(first, last,
                                          [&out](MapObject& object) { out.emplace_back(&object); });
    }
}

// The gathered objects once each, sorted by id. Sorting once keeps a rebuild at n log n in the
// objects in view, where inserting each into the sorted list would grow with their square.
objects::MapObjectList SortedOnce(objects::MapObjectList gathered) {
    std::sort(gathered.begin(), gathered.end(), ViewIdBelow);
    gathered.erase(
        std::unique(gathered.begin(), gathered.end(),
                    [](const MapObjectPtr& a, const MapObjectPtr& b) { return a->Id == b->Id; }),
        gathered.end());
    return gathered;
}

// The old list's references go after the new list took its own, so that an object staying in
// view never drops to no reference (which would restart what it shows only while in view).
void ReleaseViewObjects(objects::MapObjectList& old) {
    for (const MapObjectPtr& object : old)
        object->ReleaseViewReference();
    old.clear();
}

} // namespace

void ViewCache::FitLightCamera(render::DirLight& light) const {
    Footprint.FitLightCamera(light, Low, High);
}

void ViewCache::CollectObjects(const objects::ObjectSet& fogged) {
    RebuildStaticObjects();
    RebuildDynamicObjects(fogged);
}

void ViewCache::RebuildStaticObjects() {
    objects::MapObjectList old = std::move(StaticObjects);
    objects::MapObjectList gathered;
    GatherLeafObjects(ObjectLeaves, 3, 6, gathered);
    StaticObjects = SortedOnce(gathered);
    // Each object takes its reference and draws into the batch once, in leaf order.
    std::vector<bool> added(StaticObjects.size(), false);
    Batch.BeginFrame();
    for (const MapObjectPtr& object : gathered) {
        const auto at =
            std::lower_bound(StaticObjects.begin(), StaticObjects.end(), object, ViewIdBelow);
        const auto index = static_cast<std::size_t>(at - StaticObjects.begin());
        if (added[index]) continue;
        added[index] = true;
        object->AddViewReference();
        object->RenderToBatch(Batch);
    }
    Batch.Flush();
    ReleaseViewObjects(old);
}

void ViewCache::RebuildDynamicObjects(const objects::ObjectSet& fogged) {
    objects::MapObjectList old = std::move(DynamicObjects);
    objects::MapObjectList gathered;
    GatherLeafObjects(ObjectLeaves, 0, 2, gathered);
    gathered.insert(gathered.end(), fogged.GetObjects().begin(), fogged.GetObjects().end());
    DynamicObjects = SortedOnce(std::move(gathered));
    for (const MapObjectPtr& object : DynamicObjects)
        object->AddViewReference();
    ReleaseViewObjects(old);
}

void ViewCache::ReleaseObjects() {
    Batch.BeginFrame();
    ReleaseViewObjects(StaticObjects);
    ReleaseViewObjects(DynamicObjects);
}

void ViewCache::Release() {
    ReleaseObjects();
    Batch.Release();
    DebugShapes.Release();
}

} // namespace map
