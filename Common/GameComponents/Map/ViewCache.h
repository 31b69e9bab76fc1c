#pragma once
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Map/DebugShapeBatch.h"
#include "Common/GameComponents/Map/ObjectSet.h"
#include "Common/GameComponents/Map/ViewFootprint.h"
#include "Common/GameComponents/Models/InstancingManager.h"

namespace render {
class DirLight;
}

namespace map {

class MapCamera;
struct MapLeaf;
struct ObjectLeaf;

// What one view of the map sees: the leaves it counts in their ViewCount, the object leaves
// in its view (sorted by address so that the leaves entering or leaving the view are found
// between two updates) and the objects standing in them, each holding one view reference of
// this view. The standing objects draw their rigid model parts into the view's instancing
// batch whenever their list is rebuilt. The batch and the debug shapes stay where they were
// made: a cache is made in its place in the map's table and never moved.
class ViewCache {
public:
    ViewCache() = default;
    ViewCache(const ViewCache&) = delete;
    ViewCache& operator=(const ViewCache&) = delete;

    // Fits the light's shadow camera around the footprint and the vertical range of the view.
    void FitLightCamera(render::DirLight& light) const;
    // The object lists again from the object leaves in view (after the device lost what the
    // objects had drawn for this view).
    void CollectObjects(const objects::ObjectSet& fogged);
    // Categories 3..6 of the object leaves in view; each object new to the list draws into a
    // new frame of the batch, which is flushed.
    void RebuildStaticObjects();
    // Categories 0..2 of the object leaves in view, then every fogged object.
    void RebuildDynamicObjects(const objects::ObjectSet& fogged);
    // Lets go of the view references of both lists and empties them and the batch.
    void ReleaseObjects();
    // ReleaseObjects, then the batch and the debug shapes let go of what they hold.
    void Release();

    // The view's camera; not owned: the view keeps it alive while the cache exists.
    MapCamera* Camera = nullptr;
    ViewFootprint Footprint;
    std::vector<MapLeaf*> VisibleLeaves;
    std::vector<ObjectLeaf*> ObjectLeaves;
    // Sorted by id.
    objects::MapObjectList StaticObjects;
    objects::MapObjectList DynamicObjects;
    // The vertical range of the object leaves in view.
    float Low = math::MAX_FLOAT;
    float High = -math::MAX_FLOAT;
    // The object leaves that entered or left the view in the last update.
    std::vector<ObjectLeaf*> ChangedObjectLeaves;
    // The point the camera looks at, as the map last picked it.
    math::vec3 Target;
    // The instanced model parts of the standing objects in view.
    managers::InstancingManager Batch;
    // The view's debug overlays; its resources are made once the map stores the cache.
    DebugShapeBatch DebugShapes;
};

} // namespace map
