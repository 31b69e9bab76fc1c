#pragma once
#include <cstdint>
#include <vector>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/Units/PointBuckets.h"
#include "Common/GameComponents/Map/Cell.h"
#include "Common/GameComponents/Map/Path.h"

namespace objects {

class Unit;

// One of the units around a unit as a path search reads them, again and again for every step:
// what the step costs and tests ask of it, read once. Nothing moves while a search runs.
struct PathNeighbour {
    // Null for a listed object that is no unit.
    const Unit* Other = nullptr;
    math::vec3 LastPosition;
    float ObstacleRadius = 0.0f;
    // The rest is read when first asked for (PathNeighbours::At, Get).
    bool Infantry = false;
    bool Cannon = false;
    // It blocks the later steps of a path too (Unit::BlocksLaterPathSteps).
    bool Standing = false;
    // Naval or amphibian: in the way of a ship.
    bool Afloat = false;
    // The box in the unit's frame and the frame's inverse placement.
    math::box Box;
    math::mat4x4 Inverse;
    // When the placement is a turn and a shift: the box's centre in the world, the box's half
    // diagonal, and the rounding of the centre, for a test that skips the boxes far away.
    bool Rigid = false;
    math::vec3 WorldCentre;
    double Reach = 0.0;
    double Slack = 0.0;
    // The cells of the unit's path points span these columns and rows; the first of them. When
    // read for a range, the span ends where the walk of the path gives up for every cell.
    bool HasPathCells = false;
    bool SpanCut = false;
    std::int32_t SpanRange = 0;
    std::int32_t MinX = 0;
    std::int32_t MinY = 0;
    std::int32_t MaxX = 0;
    std::int32_t MaxY = 0;
    std::int32_t FirstX = 0;
    std::int32_t FirstY = 0;

    // Whether a point of the unit's path may lie within range cells of the cell, along both
    // axes: false when none does.
    bool PathMayReach(const map::Cell& cell, std::int32_t range) const;
    // Whether the unit's box meets the sphere (centre in the world).
    bool BoxMeets(const math::vec3& centre, float radius) const;
};

// The units around (Unit::NearbyUnits) in their order, read for a path search, with their boxes
// and path cells sorted by place, so that a step looks only at the units near its cell.
//
// Only the units' places are read at once. The rest of a unit is read at the first question
// that needs it: its kind when a step asks about it, its box when a step asks about that, the paths
// of all when a step first asks about paths, the boxes of all when a step first asks about boxes.
// Nothing moves while a search runs, so a late read finds what an early one would have found; a
// search that never looks beyond the units standing near its steps reads no path at all.
class PathNeighbours {
public:
    // Spans of whole paths.
    void Read(const std::vector<GameObjectPtr>& nearby);
    // For a search whose steps ask about paths within the range or less: long paths are read no
    // farther than the walk of a path (Unit::FindPathNodeWithin) can go.
    void Read(const std::vector<GameObjectPtr>& nearby, std::int32_t range);
    // Every unit read whole.
    const std::vector<PathNeighbour>& Get() const;
    // The unit of the index read but for its box and the span of its path: ask about those
    // below.
    const PathNeighbour& At(std::uint32_t index) const;
    // PathNeighbour::PathMayReach and BoxMeets of the unit of the index.
    bool PathMayReach(std::uint32_t index, const map::Cell& cell, std::int32_t range) const;
    bool BoxMeets(std::uint32_t index, const math::vec3& centre, float radius) const;

    // The indices, in order, of the units whose box may meet the sphere (BoxMeets) or whose path
    // may have a point within range of the cell (Unit::FindPathNodeWithin), and perhaps a few
    // more: every unit left out meets neither. Valid until the next call.
    const std::vector<std::uint32_t>& Around(const math::vec3& centre, float radius,
                                             const map::Cell& cell, std::int32_t range) const;
    // The indices, in order, of the units whose last position may lie within their obstacle
    // radius and the reach of the ground place (x, z), and perhaps a few more: every unit left
    // out stands farther. Given a cell, also those whose path may have a point within range of
    // it (PathMayReach). Valid until the next call.
    const std::vector<std::uint32_t>& Near(const math::vec2& place, float reach,
                                           const map::Cell* cell = nullptr,
                                           std::int32_t range = 0) const;

    // Bounds where the units read may weigh on a step over cells of the range (their size) of a
    // unit whose own reach (its radius and the largest gap it keeps) is given: near their
    // positions, and along their paths near the first point, as far as the walk of a path goes
    // before it gives up (Unit::GetNearbyUnitsCost). A long search steps mostly beyond them.
    void Bound(float ownReach, std::int32_t range);
    // False only when no unit read adds to the cost of a step to the cell at the ground place;
    // true whenever nothing was bounded for the range.
    bool MayWeighOn(const map::Cell& cell, const math::vec2& place, std::int32_t range) const;

private:
    static void ReadWorldBox(PathNeighbour& near);
    // The span of the path's cells, up to the first point farther than cut from the first on
    // either axis; the whole path when cut is negative. The cells read go to cells, numbered.
    static void ReadPathSpan(PathNeighbour& near, const map::Path& path, std::int64_t cut,
                             std::uint32_t index, std::vector<PointBuckets::Point>& cells);
    void ReadPlaces(const std::vector<GameObjectPtr>& nearby, std::int64_t cut, double pathRange);
    // What is read when first asked for: a unit's kind, its box, every unit's path, every
    // unit's box sorted by place, the bound of the cells near the paths.
    void ReadKind(std::uint32_t index) const;
    void ReadBox(std::uint32_t index) const;
    void ReadPaths() const;
    void SortBoxes() const;
    void BoundPaths() const;
    // An answer of Around or Near: begun empty, each unit taken once, and sorted into order.
    void BeginAnswer() const;
    void Take(std::uint32_t index) const;
    void TakePathsNear(const map::Cell& cell, std::int32_t range) const;
    const std::vector<std::uint32_t>& EndAnswer() const;

    mutable std::vector<PathNeighbour> neighbours_;
    // For each unit, whether its kind and its box are read.
    mutable std::vector<bool> kindRead_;
    mutable std::vector<bool> boxRead_;
    mutable bool pathsRead_ = false;
    mutable bool boxesSorted_ = false;
    mutable bool wholeRead_ = false;
    // The range the paths were cut for; negative when they were read whole. The path points are
    // read as far as cut_ cells from the first (all for a negative cut), and for the range asked.
    std::int32_t cutRange_ = -1;
    std::int32_t spanRange_ = 0;
    std::int64_t cut_ = -1;
    double pathRange_ = 0.0;
    // The rigid boxes by their centres on the ground (x, z), and the largest distance from a
    // centre at which BoxMeets may pass for a sphere of no size; the other boxes everywhere.
    mutable PointBuckets boxes_;
    mutable double boxReach_ = 0.0;
    // The cells (X, Y) of the points of the units' paths as read, each numbered by its unit.
    mutable PointBuckets pathCells_;
    // The units' last positions on the ground (x, z), and their largest obstacle radius.
    PointBuckets positions_;
    double positionReach_ = 0.0;
    // The answer of Around, and for each unit the call that last put it there.
    mutable std::vector<std::uint32_t> around_;
    mutable std::vector<std::uint32_t> aroundCall_;
    mutable std::uint32_t calls_ = 0;
    bool bounded_ = false;
    std::int32_t boundRange_ = 0;
    // The cells near the paths are bounded at the first step the places leave out.
    mutable bool pathsBounded_ = false;
    // The ground places near the positions, and the cells near the paths; empty when min > max.
    double placeMinX_ = 0.0;
    double placeMaxX_ = -1.0;
    double placeMinZ_ = 0.0;
    double placeMaxZ_ = -1.0;
    mutable std::int64_t cellMinX_ = 0;
    mutable std::int64_t cellMaxX_ = -1;
    mutable std::int64_t cellMinY_ = 0;
    mutable std::int64_t cellMaxY_ = -1;
};

} // namespace objects
