// The grid's two ray walks over the cell heights: the camera's ground point and the terrain
// test of shots and sight lines.
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Common/BaseComponents/Math/Cube.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/MapInfo.h"

namespace map {

namespace {

// Cells of the longest walk over any map (and far beyond the grid on either side).
constexpr std::int64_t kLongestWalk = std::int64_t(1) << 20;

// A world coordinate's cell index: the floor of its place in map units over the cell edge.
std::int32_t WalkCellIndex(float v, std::int32_t halfMapSize, std::int32_t cellSize) {
    const float sum = static_cast<float>(halfMapSize) + v;
    const double q = std::trunc(static_cast<double>(sum) / cellSize);
    constexpr double kLow = std::numeric_limits<std::int32_t>::min() + 1.0;
    constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
    if (!(q > kLow)) return std::numeric_limits<std::int32_t>::min() + 1;
    if (q >= kHigh) return std::numeric_limits<std::int32_t>::max() - 1;
    const auto index = static_cast<std::int32_t>(q);
    return sum < 0.0f ? index - 1 : index;
}

float WalkFraction(float v) {
    const float f = v - std::trunc(v);
    return v < 0.0f ? f + 1.0f : f;
}

math::plane SeaPlane(float level) {
    return math::plane(math::vec3(0.0f, level, 0.0f), math::vec3(0.0f, 1.0f, 0.0f));
}

} // namespace

// The walk's cells. Their type is the walk's own rather than the file's: a member of a type of an
// anonymous namespace makes gcc warn (-Wsubobject-linkage) where the file is compiled in a
// unity batch.
struct GridMap::WalkCells {
    struct Cell {
        std::int32_t Column = 0;
        std::int32_t Row = 0;
        bool operator==(const Cell& o) const { return Column == o.Column && Row == o.Row; }
    };
    bool HasSea = true; // the ray meets the sea plane at Sea, in SeaCell
    math::vec3 Sea;
    Cell SeaCell;
    Cell Last;
    Cell Current;
};

bool GridMap::IntersectRay(const math::ray& r, math::vec3& point) {
    if (mapSize_ < 1 || grid_.CellSize < 1 || grid_.Dimension < 1) return false;
    const float seaLevel = MapInfo::Instance().SeaLevel();
    WalkCells cells;
    if (!SeaPlane(seaLevel).IntersectRay(cells.Sea, r)) return false;
    point = math::vec3(0.0f, 0.0f, 0.0f);
    // The walk ends below the sea; a ray that never gets that deep has no end to walk to.
    math::vec3 bottom;
    if (!SeaPlane(seaLevel - 10.0f).IntersectRay(bottom, r)) return false;
    const std::int32_t size = grid_.CellSize;
    cells.SeaCell = {WalkCellIndex(cells.Sea.x, halfMapSize_, size),
                     WalkCellIndex(cells.Sea.z, halfMapSize_, size)};
    cells.Last = {WalkCellIndex(bottom.x, halfMapSize_, size),
                  WalkCellIndex(bottom.z, halfMapSize_, size)};
    cells.Current = {WalkCellIndex(r.Origin.x, halfMapSize_, size),
                     WalkCellIndex(r.Origin.z, halfMapSize_, size)};
    return WalkRay(r, cells, WalkLookup::Clamped, point);
}

bool GridMap::RaycastTerrain(const math::vec3& from, const math::vec3& to, math::vec3& point) {
    if (mapSize_ < 1 || grid_.CellSize < 1) return false;
    const MapInfo& info = MapInfo::Instance();
    math::vec3 start = from;
    math::vec3 end = to;
    if (!math::cube(info.Bounds().Origin, info.Bounds().Size).ClipSegment(start, end)) return false;
    point = math::vec3(0.0f, 0.0f, 0.0f);
    const math::ray r = math::ray::FromDirection(start, end - start);
    WalkCells cells;
    const std::int32_t size = grid_.CellSize;
    if (SeaPlane(info.SeaLevel()).IntersectRay(cells.Sea, r)) {
        cells.SeaCell = {WalkCellIndex(cells.Sea.x, halfMapSize_, size),
                         WalkCellIndex(cells.Sea.z, halfMapSize_, size)};
    } else if (start.y < info.SeaLevel()) {
        return false; // under the sea and never rising to it
    } else {
        // A level or rising shot above the sea still meets the hills on its way.
        cells.HasSea = false;
    }
    cells.Last = {WalkCellIndex(end.x, halfMapSize_, size),
                  WalkCellIndex(end.z, halfMapSize_, size)};
    cells.Current = {WalkCellIndex(start.x, halfMapSize_, size),
                     WalkCellIndex(start.z, halfMapSize_, size)};
    return WalkRay(r, cells, WalkLookup::Unclamped, point);
}

// Visits the 4-connected chain of cells from the current one to the last one along the ray
// (a Bresenham walk on the axis where the ray moves most) and stops at the first cell whose
// ground plane the ray goes below before leaving it, or at the sea cell when it is water.
bool GridMap::WalkRay(const math::ray& r, const WalkCells& cells, WalkLookup lookup,
                      math::vec3& point) {
    const std::int32_t size = grid_.CellSize;
    const auto centre = [&](const WalkCells::Cell& c) {
        return math::vec3(static_cast<float>(size * c.Column + size / 2 - halfMapSize_), 0.0f,
                          static_cast<float>(size * c.Row + size / 2 - halfMapSize_));
    };
    const auto lookUp = [&](const WalkCells::Cell& c) {
        if (lookup == WalkLookup::Unclamped) return grid_.GetCell(c.Column, c.Row);
        const auto clamp = [&](std::int32_t v) {
            return v < 0 ? 0 : (v >= grid_.Dimension ? grid_.Dimension - 1 : v);
        };
        return grid_.GetCell(clamp(c.Column), clamp(c.Row));
    };

    const float dx = r.Direction.x;
    const float dz = r.Direction.z;
    const bool steps = std::fabs(dx) > 0.0001f || std::fabs(dz) > 0.0001f;
    const bool majorX = std::fabs(dz) < std::fabs(dx);
    std::int32_t stepX = 1;
    std::int32_t stepZ = 1;
    float slope = 0.0f;
    float accumulator = 0.0f;
    if (steps) {
        const float fx = WalkFraction(r.Origin.x / static_cast<float>(size));
        const float fz = WalkFraction(r.Origin.z / static_cast<float>(size));
        const float major = majorX ? dx : dz;
        const float minor = majorX ? dz : dx;
        const float majorFraction = majorX ? fx : fz;
        const float minorFraction = majorX ? fz : fx;
        const std::int32_t majorStep = major + 0.0001f < 0.0f ? -1 : 1;
        slope = minor / std::fabs(major);
        const float g = majorStep < 0 ? majorFraction : 1.0f - majorFraction;
        accumulator = minorFraction + g * slope;
        std::int32_t minorStep = 1;
        if (minor + 0.0001f < 0.0f) {
            minorStep = -1;
            accumulator = 1.0f - accumulator;
        }
        slope = std::fabs(slope);
        stepX = majorX ? majorStep : minorStep;
        stepZ = majorX ? minorStep : majorStep;
    }

    WalkCells::Cell cell = cells.Current;
    math::vec3 previous = centre(cell);
    bool minorBefore = false;
    // A chain toward the last cell has one cell per step; anything longer walks away from it.
    // A chain longer than any map comes from a ray far outside it and finds nothing.
    const std::int64_t chain = std::llabs(std::int64_t(cells.Last.Column) - cell.Column) +
                               std::llabs(std::int64_t(cells.Last.Row) - cell.Row) + 1;
    if (chain > kLongestWalk) return false;
    for (std::int64_t visited = 0; visited < chain; ++visited) {
        const CellPtr ground = lookUp(cell);
        if (cells.HasSea && ground->WaterDepth * 0.01f > 0.0f && cell == cells.SeaCell) {
            point = cells.Sea;
            return true;
        }
        bool moveX = cell.Column != cells.Last.Column;
        bool moveZ = cell.Row != cells.Last.Row;
        const bool last = !moveX && !moveZ;
        if (last) moveX = moveZ = true;

        WalkCells::Cell next = cell;
        if (steps) {
            bool minorStep = false;
            if (!minorBefore && accumulator >= 1.0f) {
                accumulator -= 1.0f;
                minorStep = true;
            }
            if (!minorBefore) accumulator += slope;
            minorBefore = minorStep;
            // A step on an axis that has reached the last cell goes on the other axis.
            bool stepOnX = majorX != minorStep;
            if (stepOnX && !moveX)
                stepOnX = false;
            else if (!stepOnX && !moveZ)
                stepOnX = true;
            if (stepOnX)
                next.Column += stepX;
            else
                next.Row += stepZ;
        }

        const math::vec3 nextCentre = centre(next);
        const math::vec3 groundPoint(previous.x, ground->GetHeight(), previous.z);
        const math::plane groundPlane(groundPoint, ground->Normal);
        math::vec3 hit;
        if (groundPlane.IntersectRay(hit, r)) {
            // Where the ray leaves the cell. A vertical ray has no way out: the ground hit
            // itself, which the cell then reports. A ray that never crosses the border ahead
            // leaves nothing to compare.
            bool leaves = true;
            math::vec3 exit = hit;
            if (steps) {
                math::vec3 middle = (previous + nextCentre) * 0.5f;
                middle.y = 100.0f;
                const math::vec3 across(nextCentre.x - previous.x, 0.0f, nextCentre.z - previous.z);
                leaves = math::plane(middle, across).IntersectRay(exit, r);
            }
            if (leaves && math::Dot(ground->Normal, exit - groundPoint) <= 0.0f) {
                point = hit;
                return true;
            }
        }
        if (last || !steps) return false;
        previous = nextCentre;
        cell = next;
    }
    return false;
}

} // namespace map
