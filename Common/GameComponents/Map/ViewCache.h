#pragma once
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"

namespace map {

class MapCamera;
struct MapLeaf;
struct ObjectLeaf;

// What one view of the map sees: the leaves it counts in their ViewCount and the object
// leaves in its view, sorted by address so that the leaves entering or leaving the view are
// found between two updates.
class ViewCache {
public:
    // The view's camera; not owned: the view keeps it alive while the cache exists.
    MapCamera* Camera = nullptr;
    std::vector<MapLeaf*> VisibleLeaves;
    std::vector<ObjectLeaf*> ObjectLeaves;
    // The object leaves that entered or left the view in the last update.
    std::vector<ObjectLeaf*> ChangedObjectLeaves;
    // The vertical range of the object leaves in view.
    float Low = math::MAX_FLOAT;
    float High = -math::MAX_FLOAT;
};

} // namespace map
