/*
 * Builds and edits a path's point list, moving each cell handed in into its point.
 */
#include "Common/GameComponents/Map/Path.h"

#include <utility>

namespace map {

Path::Path(const math::vec3& position, CellPtr cell) {
    PushBack(position, std::move(cell));
}

void Path::PushBack(const math::vec3& position, CellPtr cell) {
    points_.push_back(PathPoint{position, std::move(cell)});
}

void Path::SetLastPoint(const math::vec3& position, CellPtr cell) {
    // The last element of an empty list must not be accessed, so this comes first.
    if (points_.empty()) return;
    points_.back().Position = position;
    points_.back().Cell = std::move(cell);
}

void Path::PopFront() {
    if (!points_.empty()) points_.pop_front();
}

} // namespace map
