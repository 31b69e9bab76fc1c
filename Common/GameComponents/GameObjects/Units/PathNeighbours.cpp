#include "Common/GameComponents/GameObjects/Units/PathNeighbours.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"

namespace objects {

namespace {

// How far the rows of a turn may stray from unit length and from square to one another.
constexpr double kPathNeighbourTurnTolerance = 1.0e-5;
// The share of the distances the box test's rounding and a turn's straying can take, and its
// least.
constexpr double kPathNeighbourSlack = 1.0e-4;
constexpr double kPathNeighbourLeastSlack = 0.01;

double PathNeighbourRowDot(const math::mat4x4& m, int a, int b) {
    return double(m.data[a][0]) * m.data[b][0] + double(m.data[a][1]) * m.data[b][1] +
           double(m.data[a][2]) * m.data[b][2];
}

// Whether the turn part of the placement keeps distances; every entry finite.
bool PathNeighbourIsTurn(const math::mat4x4& m) {
    for (const auto& row : m.data)
        for (const float entry : row)
            if (!std::isfinite(entry)) return false;
    for (int a = 0; a < 3; ++a)
        for (int b = a; b < 3; ++b)
            if (std::fabs(PathNeighbourRowDot(m, a, b) - (a == b ? 1.0 : 0.0)) >
                kPathNeighbourTurnTolerance)
                return false;
    return true;
}

double PathNeighbourLength(double x, double y, double z) {
    return std::sqrt(x * x + y * y + z * z);
}

} // namespace

bool PathNeighbour::PathMayReach(const map::Cell& cell, std::int32_t range) const {
    if (!HasPathCells) return false;
    // A span cut for a smaller range may leave out what this one reaches.
    if (SpanCut && range > SpanRange) return true;
    // The point in the very cell counts whatever the range.
    const std::int64_t reach = std::max<std::int64_t>(range, 0);
    return cell.X >= MinX - reach && cell.X <= MaxX + reach && cell.Y >= MinY - reach &&
           cell.Y <= MaxY + reach;
}

bool PathNeighbour::BoxMeets(const math::vec3& centre, float radius) const {
    if (Rigid) {
        // The box test passes only within the box's half extents and the radius on every axis
        // of the unit's frame, that is within the box's half diagonal and 1.74 radii of its
        // centre; a turn keeps that distance in the world.
        const double dx = double(centre.x) - WorldCentre.x;
        const double dy = double(centre.y) - WorldCentre.y;
        const double dz = double(centre.z) - WorldCentre.z;
        // The rounding of the test grows with the distances and the sizes; the sum of the
        // coordinates' sizes is no less than the distance.
        const double r = std::fabs(double(radius));
        const double slack =
            Slack + kPathNeighbourLeastSlack +
            kPathNeighbourSlack * (std::fabs(dx) + std::fabs(dy) + std::fabs(dz) + r + Reach);
        const double reach = Reach + 1.74 * (r + math::EPSILON) + slack;
        if (dx * dx + dy * dy + dz * dz > reach * reach) return false;
    }
    return Box.OverlapsSphere(centre.Transformed(Inverse), radius);
}

void PathNeighbours::ReadWorldBox(PathNeighbour& near) {
    const math::mat4x4& m = near.Inverse;
    if (!PathNeighbourIsTurn(m)) return;
    // A local point is p = w M + t; the world point of the box's centre c is (c - t) M^T.
    const double v[3] = {double(near.Box.Origin.x) - m.data[3][0],
                         double(near.Box.Origin.y) - m.data[3][1],
                         double(near.Box.Origin.z) - m.data[3][2]};
    double world[3];
    for (int j = 0; j < 3; ++j)
        world[j] = v[0] * m.data[j][0] + v[1] * m.data[j][1] + v[2] * m.data[j][2];
    const double size = PathNeighbourLength(near.Box.Size.x, near.Box.Size.y, near.Box.Size.z);
    const double shift = PathNeighbourLength(v[0], v[1], v[2]);
    if (!std::isfinite(size) || !std::isfinite(shift)) return;
    near.WorldCentre = math::vec3(float(world[0]), float(world[1]), float(world[2]));
    near.Reach = size;
    // The centre's rounding to floats and a turn's straying over the shift.
    near.Slack = kPathNeighbourSlack * (shift + PathNeighbourLength(world[0], world[1], world[2]));
    near.Rigid = true;
}

void PathNeighbours::ReadPathSpan(PathNeighbour& near, const map::Path& path, std::int64_t cut,
                                  std::uint32_t index, std::vector<PointBuckets::Point>& cells) {
    for (const map::PathPoint& point : path.GetPoints()) {
        if (!point.Cell) continue;
        const map::Cell& cell = *point.Cell;
        if (!near.HasPathCells) {
            near.MinX = near.MaxX = near.FirstX = cell.X;
            near.MinY = near.MaxY = near.FirstY = cell.Y;
            near.HasPathCells = true;
            cells.push_back({double(cell.X), double(cell.Y), index});
            continue;
        }
        if (cut >= 0 && (std::llabs(std::int64_t(cell.X) - near.FirstX) > cut ||
                         std::llabs(std::int64_t(cell.Y) - near.FirstY) > cut))
            return;
        near.MinX = std::min<std::int32_t>(near.MinX, cell.X);
        near.MaxX = std::max<std::int32_t>(near.MaxX, cell.X);
        near.MinY = std::min<std::int32_t>(near.MinY, cell.Y);
        near.MaxY = std::max<std::int32_t>(near.MaxY, cell.Y);
        cells.push_back({double(cell.X), double(cell.Y), index});
    }
}

void PathNeighbours::Read(const std::vector<GameObjectPtr>& nearby) {
    cutRange_ = -1;
    spanRange_ = 0;
    ReadPlaces(nearby, -1, 0.0);
}

void PathNeighbours::Read(const std::vector<GameObjectPtr>& nearby, std::int32_t range) {
    // The walk for a cell goes on only while the points stay within its give-up reach of the
    // cell, which must then lie within that reach of the first point: a point twice as far from
    // the first ends every walk.
    const std::int64_t walk = std::max<std::int64_t>(
        {std::int64_t(range), Unit::PathNodeWalkReach(range), std::int64_t(0)});
    cutRange_ = std::max<std::int32_t>(range, 0);
    spanRange_ = range;
    ReadPlaces(nearby, 2 * walk, double(cutRange_));
}

void PathNeighbours::ReadPlaces(const std::vector<GameObjectPtr>& nearby, std::int64_t cut,
                                double pathRange) {
    bounded_ = false;
    pathsBounded_ = false;
    pathsRead_ = false;
    boxesSorted_ = false;
    wholeRead_ = false;
    cut_ = cut;
    pathRange_ = pathRange;
    neighbours_.clear();
    neighbours_.reserve(nearby.size());
    kindRead_.assign(nearby.size(), false);
    boxRead_.assign(nearby.size(), false);
    std::vector<PointBuckets::Point> positions;
    positionReach_ = 0.0;
    for (const GameObjectPtr& listed : nearby) {
        PathNeighbour& near = neighbours_.emplace_back();
        const Unit* other = AsUnit(listed.get());
        near.Other = other;
        if (other == nullptr) continue;
        near.LastPosition = other->LastPosition;
        near.ObstacleRadius = other->ObstacleRadius;
        positions.push_back({near.LastPosition.x, near.LastPosition.z,
                             static_cast<std::uint32_t>(neighbours_.size() - 1)});
        // A radius that is not a number makes every lookup's rectangle none.
        const double radius = std::fabs(double(near.ObstacleRadius));
        positionReach_ = std::isnan(radius) ? radius : std::max(positionReach_, radius);
    }
    positions_.Sort(positions);
    around_.clear();
    aroundCall_.assign(neighbours_.size(), 0);
    calls_ = 0;
}

void PathNeighbours::ReadKind(std::uint32_t index) const {
    if (kindRead_[index]) return;
    kindRead_[index] = true;
    PathNeighbour& near = neighbours_[index];
    const Unit* other = near.Other;
    if (other == nullptr) return;
    near.Infantry = other->IsInfantry();
    near.Cannon = other->IsCannon();
    near.Standing = other->BlocksLaterPathSteps();
    near.Afloat =
        (other->GameObjectFlags & object_flags::kNaval) || other->GetUnitDesc().IsAmphibian;
}

void PathNeighbours::ReadBox(std::uint32_t index) const {
    if (boxRead_[index]) return;
    boxRead_[index] = true;
    PathNeighbour& near = neighbours_[index];
    const Unit* other = near.Other;
    if (other == nullptr) return;
    near.Box = other->GetBoundingBox();
    near.Inverse = other->GetCurrentInverse();
    ReadWorldBox(near);
}

void PathNeighbours::ReadPaths() const {
    if (pathsRead_) return;
    pathsRead_ = true;
    std::vector<PointBuckets::Point> cells;
    for (std::size_t i = 0; i < neighbours_.size(); ++i) {
        PathNeighbour& near = neighbours_[i];
        if (cutRange_ >= 0) {
            near.SpanCut = true;
            near.SpanRange = spanRange_;
        }
        if (near.Other != nullptr && near.Other->GetPathRef())
            ReadPathSpan(near, *near.Other->GetPathRef(), cut_, static_cast<std::uint32_t>(i),
                         cells);
    }
    pathCells_.Sort(cells, pathRange_);
}

void PathNeighbours::SortBoxes() const {
    if (boxesSorted_) return;
    boxesSorted_ = true;
    std::vector<PointBuckets::Point> boxes;
    boxReach_ = 0.0;
    for (std::size_t i = 0; i < neighbours_.size(); ++i) {
        const auto index = static_cast<std::uint32_t>(i);
        ReadBox(index);
        const PathNeighbour& near = neighbours_[i];
        if (near.Other == nullptr) continue;
        if (near.Rigid) {
            boxes.push_back({near.WorldCentre.x, near.WorldCentre.z, index});
            boxReach_ = std::max(boxReach_, near.Reach * (1.0 + kPathNeighbourSlack) + near.Slack);
        } else {
            // Placed otherwise, the box may lie anywhere: every lookup meets it.
            boxes.push_back({std::nan(""), 0.0, index});
        }
    }
    boxes_.Sort(boxes);
}

const std::vector<PathNeighbour>& PathNeighbours::Get() const {
    if (wholeRead_) return neighbours_;
    wholeRead_ = true;
    for (std::size_t i = 0; i < neighbours_.size(); ++i) {
        ReadKind(static_cast<std::uint32_t>(i));
        ReadBox(static_cast<std::uint32_t>(i));
    }
    ReadPaths();
    return neighbours_;
}

const PathNeighbour& PathNeighbours::At(std::uint32_t index) const {
    ReadKind(index);
    return neighbours_[index];
}

bool PathNeighbours::PathMayReach(std::uint32_t index, const map::Cell& cell,
                                  std::int32_t range) const {
    ReadPaths();
    return neighbours_[index].PathMayReach(cell, range);
}

bool PathNeighbours::BoxMeets(std::uint32_t index, const math::vec3& centre, float radius) const {
    ReadBox(index);
    return neighbours_[index].BoxMeets(centre, radius);
}

void PathNeighbours::BeginAnswer() const {
    around_.clear();
    if (++calls_ == 0) {
        std::fill(aroundCall_.begin(), aroundCall_.end(), 0);
        calls_ = 1;
    }
}

void PathNeighbours::Take(std::uint32_t index) const {
    if (aroundCall_[index] == calls_) return;
    aroundCall_[index] = calls_;
    around_.push_back(index);
}

void PathNeighbours::TakePathsNear(const map::Cell& cell, std::int32_t range) const {
    ReadPaths();
    if (cutRange_ >= 0 && range > cutRange_) {
        // The paths were read only as far as a walk within the smaller range goes.
        for (std::size_t i = 0; i < neighbours_.size(); ++i)
            if (neighbours_[i].HasPathCells) Take(static_cast<std::uint32_t>(i));
        return;
    }
    // A point in the very cell counts whatever the range.
    const double cells = double(std::max<std::int32_t>(range, 0));
    pathCells_.ForEachWithin(cell.X - cells, cell.Y - cells, cell.X + cells, cell.Y + cells,
                             [this](std::uint32_t index) { Take(index); });
}

const std::vector<std::uint32_t>& PathNeighbours::EndAnswer() const {
    // Mostly none or one, or already in order.
    if (!std::is_sorted(around_.begin(), around_.end())) std::sort(around_.begin(), around_.end());
    return around_;
}

const std::vector<std::uint32_t>& PathNeighbours::Around(const math::vec3& centre, float radius,
                                                         const map::Cell& cell,
                                                         std::int32_t range) const {
    SortBoxes();
    BeginAnswer();
    // BoxMeets passes within its reach of a box's centre, which grows with the distance by at
    // most a share of 1.74 times the slack; the bound widens that for the rounding here.
    const double r = std::fabs(double(radius));
    const double reach = (boxReach_ + kPathNeighbourLeastSlack + (1.74 + kPathNeighbourSlack) * r +
                          1.74 * math::EPSILON) /
                             (1.0 - 2.0 * kPathNeighbourSlack) * (1.0 + 1.0e-6) +
                         1.0e-3;
    boxes_.ForEachWithin(double(centre.x) - reach, double(centre.z) - reach,
                         double(centre.x) + reach, double(centre.z) + reach,
                         [this](std::uint32_t index) { Take(index); });
    TakePathsNear(cell, range);
    return EndAnswer();
}

const std::vector<std::uint32_t>& PathNeighbours::Near(const math::vec2& place, float reach,
                                                       const map::Cell* cell,
                                                       std::int32_t range) const {
    BeginAnswer();
    // A step weighs a unit while the ground distance, in floats, is below the sum of the radii
    // and the reach; room for the rounding of that sum and of the distance. A rectangle that is
    // not finite takes every unit.
    const double within = positionReach_ + std::fabs(double(reach));
    const double slack = kPathNeighbourLeastSlack +
                         kPathNeighbourSlack * (std::fabs(place.x) + std::fabs(place.y) + within);
    positions_.ForEachWithin(place.x - within - slack, place.y - within - slack,
                             place.x + within + slack, place.y + within + slack,
                             [this](std::uint32_t index) { Take(index); });
    if (cell != nullptr) TakePathsNear(*cell, range);
    return EndAnswer();
}

void PathNeighbours::Bound(float ownReach, std::int32_t range) {
    bounded_ = true;
    pathsBounded_ = false;
    boundRange_ = range;
    placeMinX_ = placeMinZ_ = std::numeric_limits<double>::infinity();
    placeMaxX_ = placeMaxZ_ = -std::numeric_limits<double>::infinity();
    for (const PathNeighbour& near : neighbours_) {
        if (near.Other == nullptr) continue;
        // A step is weighed within the other's radius and the own reach; a distance that is not
        // finite never comes within it.
        const double reach = std::fabs(double(near.ObstacleRadius)) + std::fabs(double(ownReach));
        if (!std::isfinite(reach)) {
            bounded_ = false;
            return;
        }
        const double x = near.LastPosition.x;
        const double z = near.LastPosition.z;
        if (std::isfinite(x) && std::isfinite(z)) {
            // Room for the rounding of the distances in floats.
            const double slack = kPathNeighbourLeastSlack +
                                 kPathNeighbourSlack * (std::fabs(x) + std::fabs(z) + reach);
            placeMinX_ = std::min(placeMinX_, x - reach - slack);
            placeMaxX_ = std::max(placeMaxX_, x + reach + slack);
            placeMinZ_ = std::min(placeMinZ_, z - reach - slack);
            placeMaxZ_ = std::max(placeMaxZ_, z + reach + slack);
        }
    }
}

void PathNeighbours::BoundPaths() const {
    if (pathsBounded_) return;
    pathsBounded_ = true;
    ReadPaths();
    cellMinX_ = cellMinY_ = std::numeric_limits<std::int64_t>::max();
    cellMaxX_ = cellMaxY_ = std::numeric_limits<std::int64_t>::min();
    // A cell within range of a path point on both axes; the walk of a path ends at the first
    // point beyond 8 x range, so only cells that near the first point count.
    const std::int64_t pathReach = std::max<std::int64_t>(boundRange_, 0);
    const std::int64_t walkReach =
        std::max<std::int64_t>(pathReach, Unit::PathNodeWalkReach(boundRange_));
    for (const PathNeighbour& near : neighbours_) {
        if (near.Other == nullptr || !near.HasPathCells) continue;
        const std::int64_t minX = std::max<std::int64_t>(std::int64_t(near.MinX) - pathReach,
                                                         std::int64_t(near.FirstX) - walkReach);
        const std::int64_t maxX = std::min<std::int64_t>(std::int64_t(near.MaxX) + pathReach,
                                                         std::int64_t(near.FirstX) + walkReach);
        const std::int64_t minY = std::max<std::int64_t>(std::int64_t(near.MinY) - pathReach,
                                                         std::int64_t(near.FirstY) - walkReach);
        const std::int64_t maxY = std::min<std::int64_t>(std::int64_t(near.MaxY) + pathReach,
                                                         std::int64_t(near.FirstY) + walkReach);
        if (minX > maxX || minY > maxY) continue;
        cellMinX_ = std::min(cellMinX_, minX);
        cellMaxX_ = std::max(cellMaxX_, maxX);
        cellMinY_ = std::min(cellMinY_, minY);
        cellMaxY_ = std::max(cellMaxY_, maxY);
    }
}

bool PathNeighbours::MayWeighOn(const map::Cell& cell, const math::vec2& place,
                                std::int32_t range) const {
    if (!bounded_ || range != boundRange_) return true;
    // A place that is not a number may be anywhere.
    const bool nearPositions = !(place.x < placeMinX_ || place.x > placeMaxX_ ||
                                 place.y < placeMinZ_ || place.y > placeMaxZ_);
    if (nearPositions) return true;
    // Only now are the paths needed.
    BoundPaths();
    return cell.X >= cellMinX_ && cell.X <= cellMaxX_ && cell.Y >= cellMinY_ && cell.Y <= cellMaxY_;
}

} // namespace objects
