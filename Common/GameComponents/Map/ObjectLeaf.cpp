/*
 * Keeps a leaf's vertical range in step with its objects. Insert can only widen the range, while
 * RefreshHeight works it out afresh and can narrow it. Both return whether the box changed, so the
 * caller knows when to pass the change on.
 */
#include "Common/GameComponents/Map/ObjectLeaf.h"

#include <algorithm>
#include <cmath>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/GameComponents/Map/MapInfo.h"

namespace map {

namespace {

// The box holds a centre and half sizes: a range of 2 to 10 becomes Origin.y 6 and Size.y 4.
void SetObjectLeafRange(math::box& box, float low, float high) {
    box.Origin.y = (low + high) / 2.0f;
    box.Size.y = (high - low) / 2.0f;
}

} // namespace

bool ObjectLeaf::Insert(const MapObjectPtr& object, float minY, float maxY) {
    Objects.Insert(object);
    const float low = Box.Origin.y - Box.Size.y;
    const float high = Box.Origin.y + Box.Size.y;
    if (minY >= low && maxY <= high) return false;
    SetObjectLeafRange(Box, std::min(low, minY), std::max(high, maxY));
    return true;
}

bool ObjectLeaf::RefreshHeight() {
    float low = math::MAX_FLOAT;
    float high = -math::MAX_FLOAT;
    Objects.ForEachInCategories(objects::ObjectSet::kAllCategories,
                                objects::ObjectSet::kAllCategories, [&](const MapObject& object) {
                                    const math::box world = math::box::Transform(
                                        object.GetBoundingBox(), object.GetCurrentMatrix());
                                    low = std::min(low, world.Origin.y - world.Size.y);
                                    high = std::max(high, world.Origin.y + world.Size.y);
                                });
    // Without objects the two ends still hold their inverted start values, which must not reach
    // the box.
    if (Objects.IsEmpty()) low = high = MapInfo::Instance().SeaLevel();
    const float oldLow = Box.Origin.y - Box.Size.y;
    const float oldHigh = Box.Origin.y + Box.Size.y;
    // The tolerance keeps rounding in the centre and half-size form from counting as a change.
    if (std::fabs(low - oldLow) <= math::EPSILON && std::fabs(high - oldHigh) <= math::EPSILON)
        return false;
    SetObjectLeafRange(Box, low, high);
    return true;
}

} // namespace map
