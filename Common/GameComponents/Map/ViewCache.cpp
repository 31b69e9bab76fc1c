#include "Common/GameComponents/Map/ViewCache.h"

#include "Common/GameComponents/Map/MapObject.h"
#include "Common/GameComponents/Map/ObjectLeaf.h"

namespace map {

namespace {

// Adds the object once; an object new to the list takes a view reference. True when it was
// new.
bool AddViewObject(objects::MapObjectList& list, const MapObjectPtr& object) {
    const std::size_t before = list.size();
    objects::InsertById(list, object);
    if (list.size() == before) return false;
    object->AddViewReference();
    return true;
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
    StaticObjects.clear();
    Batch.BeginFrame();
    for (const ObjectLeaf* leaf : ObjectLeaves) {
        leaf->Objects.ForEachInCategories(3, 6, [this](MapObject& object) {
            if (AddViewObject(StaticObjects, &object)) object.RenderToBatch(Batch);
        });
    }
    Batch.Flush();
    ReleaseViewObjects(old);
}

void ViewCache::RebuildDynamicObjects(const objects::ObjectSet& fogged) {
    objects::MapObjectList old = std::move(DynamicObjects);
    DynamicObjects.clear();
    for (const ObjectLeaf* leaf : ObjectLeaves)
        leaf->Objects.ForEachInCategories(
            0, 2, [this](MapObject& object) { AddViewObject(DynamicObjects, &object); });
    for (const MapObjectPtr& object : fogged.GetObjects())
        AddViewObject(DynamicObjects, object);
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
