#pragma once
#include <cstddef>
#include <deque>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Map/Cell.h"

namespace map {

// One point of a path: where it lies and the grid cell there (null off the grid).
class PathPoint {
public:
    PathPoint(const math::vec3& position, CellPtr cell)
        : position_(position), cell_(std::move(cell)) {}

    const math::vec3& GetPosition() const { return position_; }
    const CellPtr& GetCell() const { return cell_; }

private:
    math::vec3 position_;
    CellPtr cell_;
};

// A route over the map, first point first; a unit drives it point by point.
class Path : public common::basic_counted {
public:
    std::size_t GetPointCount() const { return points_.size(); }
    bool IsEmpty() const { return points_.empty(); }
    void AddPoint(const math::vec3& position, CellPtr cell) {
        points_.emplace_back(position, std::move(cell));
    }
    // Drops the first point; nothing on an empty path.
    void RemoveFirst() {
        if (!points_.empty()) points_.pop_front();
    }
    const std::deque<PathPoint>& GetPoints() const { return points_; }

private:
    std::deque<PathPoint> points_;
};

using PathPtr = boost::intrusive_ptr<Path>;

} // namespace map
