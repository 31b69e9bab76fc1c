#pragma once

#include "Common/BaseComponents/Math/Box.h"
#include "Common/GameComponents/Map/ObjectSet.h"

namespace map {

// A 32-metre square of the object quad tree and the objects standing in it. x and z cover the
// square; y covers the objects (it may stay wider than they are until the next refresh).
struct ObjectLeaf {
    math::box Box;
    objects::ObjectSet Objects;

    // Adds the object (a set that holds it already keeps it) and widens the vertical range to
    // minY..maxY; true when the range grew, so that the tree above must follow.
    bool Insert(const MapObjectPtr& object, float minY, float maxY);
    // The vertical range from the objects' world boxes, the sea level for an empty leaf; true
    // when an end moved by more than EPSILON.
    bool RefreshHeight();
};

} // namespace map
