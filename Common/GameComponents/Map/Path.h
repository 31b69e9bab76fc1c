#pragma once
#include <cstdint>
#include <limits>
#include <list>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Map/Cell.h"

namespace map {

class GameMap;
class GridMap;

// One point of a path: where to go, and the grid cell it lies in.
struct PathPoint {
    math::vec3 Position;
    CellPtr Cell;

    const CellPtr& GetCell() const { return Cell; }
};

// The result of a path request: the points to go through, in order.
class Path : public common::basic_counted {
public:
    using Points = std::list<PathPoint>;

    Path() = default;
    Path(const math::vec3& position, CellPtr cell);

    void PushBack(const math::vec3& position, CellPtr cell);
    // Replaces the position and cell of the last point; nothing on an empty path.
    void SetLastPoint(const math::vec3& position, CellPtr cell);
    // Drops the first point (the one reached); nothing on an empty path.
    void PopFront();

    const Points& GetPoints() const { return points_; }
    // The points to move or straighten in place; their count stays the path's.
    Points& GetPointsRef() { return points_; }
    std::int32_t GetCount() const { return static_cast<std::int32_t>(points_.size()); }
    bool IsEmpty() const { return points_.empty(); }

private:
    Points points_;
};

using PathPtr = boost::intrusive_ptr<Path>;

// What a moving unit tells the path search: the search itself knows no terrain rules. The
// unit kinds implement it.
class PathAgent {
public:
    // A cost or estimate of this value: the cell cannot be reached at all.
    static constexpr std::int32_t kUnreachable = std::numeric_limits<std::int32_t>::max();

    virtual ~PathAgent() = default;
    // A lower bound of the cost from one cell to another.
    virtual std::int32_t EstimatePathCost(const Cell& from, const Cell& to,
                                          const GridMap& grid) = 0;
    // The cost of the step between two neighbouring cells.
    virtual std::int32_t GetPathStepCost(const Cell& from, const Cell& to, const GridMap& grid) = 0;
    // Whether the unit may step from one cell to its neighbour. The grid is the searched one:
    // the test may look up other cells of it (those beside a diagonal step).
    virtual bool CheckPathStep(const Cell& from, const Cell& to, const GameMap& map,
                               GridMap& grid) = 0;
};

} // namespace map
