// What a relief patch answers about lines and places: ray and segment hits on its ground, its
// roads and its water, the ground under a footprint, and lines laid onto the ground.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "Common/BaseComponents/Math/Cube.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/BaseComponents/Math/Triangle.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/ReliefPatch.h"

namespace map {

namespace {

// Below this horizontal extent a segment is taken as vertical: one cell of the grid.
constexpr float kVerticalWalk = 0.0001f;
// How far above the ground DropOntoGround lays its points.
constexpr float kDropLift = 0.2f;
// A ray has no limit along itself.
constexpr float kWholeRay = std::numeric_limits<float>::infinity();

bool IsFinitePoint(const math::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsQueryMode(IntersectMode mode) {
    const auto value = static_cast<std::int32_t>(mode);
    return value >= 0 && value <= 3;
}

// A line to query: finite, and going somewhere.
bool IsQueryLine(const math::vec3& origin, const math::vec3& direction) {
    return IsFinitePoint(origin) && IsFinitePoint(direction) && direction.Length() > math::EPSILON;
}

// Whether the preferred hit is taken over the other: unless it lies farther from `from` by
// more than EPSILON (squared distances).
bool PreferHit(const math::vec3& preferred, const math::vec3& other, const math::vec3& from) {
    return math::DistanceSquared(from, preferred) <=
           math::DistanceSquared(from, other) + math::EPSILON;
}

// Where a hit lies along a line through origin, in units of direction.
float LineParameter(const math::vec3& hit, const math::vec3& origin, const math::vec3& direction) {
    return math::Dot(hit - origin, direction) / direction.LengthSquared();
}

math::plane SeaLevelPlane() {
    return math::plane(math::vec3(0.0f, MapInfo::Instance().SeaLevel(), 0.0f), math::vec3::UNIT_Y);
}

// The answer of a query from its ground and water hits: in the Nearest mode the water unless
// the ground lies nearer, otherwise whichever there is (the mode leaves at most one).
std::optional<math::vec3> ChooseQueryHit(const std::optional<math::vec3>& ground,
                                         const std::optional<math::vec3>& water,
                                         const math::vec3& from, IntersectMode mode) {
    if (mode == IntersectMode::Nearest && ground && water)
        return PreferHit(*water, *ground, from) ? water : ground;
    return ground ? ground : water;
}

// The 2-D part of a local segment (x, z) inside the square [0, side]^2, as parameters t0..t1
// of the segment; false when it misses the square.
bool ClipToSquare(const math::vec3& a, const math::vec3& b, float side, float& t0, float& t1) {
    t0 = 0.0f;
    t1 = 1.0f;
    const float starts[2] = {a.x, a.z};
    const float deltas[2] = {b.x - a.x, b.z - a.z};
    for (int axis = 0; axis < 2; ++axis) {
        const float p = starts[axis];
        const float d = deltas[axis];
        if (d == 0.0f) {
            if (p < 0.0f || p > side) return false;
            continue;
        }
        float enter = (0.0f - p) / d;
        float leave = (side - p) / d;
        if (enter > leave) std::swap(enter, leave);
        t0 = std::max(t0, enter);
        t1 = std::min(t1, leave);
        if (t0 > t1) return false;
    }
    return true;
}

// The cell of the precomputed grid a local coordinate lies in, 0 .. cells - 1.
std::int32_t GridWalkCell(float v, std::int32_t cells) {
    const float clamped = std::clamp(std::trunc(v), 0.0f, static_cast<float>(cells - 1));
    return static_cast<std::int32_t>(clamped);
}

// The nearest hit of a segment (local coordinates) on the two triangles of one cell of the
// precomputed grid: A (i, j), (i + 1, j), (i + 1, j + 1) and B (i, j), (i + 1, j + 1),
// (i, j + 1), each corner at its sample.
class PrecomputedCells {
public:
    PrecomputedCells(const float* heights, std::int32_t side) : heights_(heights), side_(side) {}

    bool Hit(std::int32_t i, std::int32_t j, const math::vec3& a, const math::vec3& b,
             math::vec3& hit) const {
        const math::vec3 p00 = Corner(i, j), p10 = Corner(i + 1, j);
        const math::vec3 p11 = Corner(i + 1, j + 1), p01 = Corner(i, j + 1);
        math::vec3 first, second;
        const bool onA = Cut(p00, p10, p11, a, b, first);
        const bool onB = Cut(p00, p11, p01, a, b, second);
        if (onA && (!onB || math::DistanceSquared(a, first) <= math::DistanceSquared(a, second))) {
            hit = first;
            return true;
        }
        if (onB) hit = second;
        return onB;
    }

private:
    math::vec3 Corner(std::int32_t i, std::int32_t j) const {
        return math::vec3(static_cast<float>(i), heights_[i + j * side_], static_cast<float>(j));
    }
    static bool Cut(const math::vec3& p, const math::vec3& q, const math::vec3& r,
                    const math::vec3& a, const math::vec3& b, math::vec3& hit) {
        math::vec3 point;
        if (!math::plane::FromPoints(p, q, r).IntersectSegment(point, a, b)) return false;
        if (!math::PointInTriangle(p, q, r, point)) return false;
        hit = point;
        return true;
    }

    const float* heights_;
    std::int32_t side_;
};

} // namespace

bool ReliefPatch::MeshGroundHit(const math::ray& r, IntersectMode mode, float maxParam,
                                math::vec3& hit) const {
    const auto within = [&](const math::vec3& point) {
        return LineParameter(point, r.Origin, r.Direction) <= maxParam;
    };
    math::vec3 ground;
    const bool onRelief = relief_.IntersectRay(ground, r) && within(ground);
    // Among the modifiers the hit nearest to the origin counts.
    bool onModifier = false;
    math::vec3 road;
    if (mode != IntersectMode::GroundOnly) {
        float best = math::MAX_FLOAT;
        for (const Modifier* modifier : modifiers_.GetModifiers()) {
            math::vec3 point;
            if (!modifier->IntersectRay(r, point)) continue;
            const float distance = math::DistanceSquared(r.Origin, point);
            if (distance < best) {
                best = distance;
                road = point;
                onModifier = true;
            }
        }
        onModifier = onModifier && within(road);
    }
    if (onModifier && (!onRelief || PreferHit(road, ground, r.Origin))) {
        hit = road;
        return true;
    }
    if (onRelief) hit = ground;
    return onRelief;
}

bool ReliefPatch::WaterHitOverPatch(const math::ray& r, math::vec3& hit) const {
    math::vec3 water;
    if (!hasOcean_ || !SeaLevelPlane().IntersectRay(water, r)) return false;
    const float size = MapInfo::Instance().PatchSize();
    const auto over = [size](float v, float low) {
        return v >= low - math::EPSILON && v <= low + size + math::EPSILON;
    };
    if (!over(water.x, origin_.x) || !over(water.z, origin_.z)) return false;
    hit = water;
    return true;
}

bool ReliefPatch::IntersectRay(const math::ray& r, math::vec3& point, IntersectMode mode) const {
    if (!IsQueryMode(mode) || !IsQueryLine(r.Origin, r.Direction)) return false;
    std::optional<math::vec3> ground;
    std::optional<math::vec3> water;
    math::vec3 hit;
    if (mode != IntersectMode::WaterOnly && MeshGroundHit(r, mode, kWholeRay, hit)) ground = hit;
    if ((mode == IntersectMode::Nearest || mode == IntersectMode::WaterOnly) &&
        WaterHitOverPatch(r, hit)) {
        water = hit;
    }
    const std::optional<math::vec3> chosen = ChooseQueryHit(ground, water, r.Origin, mode);
    if (!chosen) return false;
    point = *chosen;
    return true;
}

bool ReliefPatch::IntersectSegment(const math::vec3& start, const math::vec3& end,
                                   math::vec3& point, IntersectMode mode) const {
    const math::vec3 direction = end - start;
    math::vec3 hit;
    if (!IntersectRay(math::ray(start, direction), hit, mode)) return false;
    if (LineParameter(hit, start, direction) > 1.0f + math::EPSILON) return false;
    point = hit;
    return true;
}

bool ReliefPatch::IntersectRayInBox(const math::box& box, const math::ray& r, math::vec3& point,
                                    IntersectMode mode) const {
    if (!IsQueryLine(r.Origin, r.Direction)) return false;
    // The reach adds the squared half extents, not the length of the half diagonal: longer
    // than needed for boxes beyond a unit, never shorter.
    const float reach =
        std::fabs(math::Dot(box.Origin - r.Origin, r.Direction)) + box.Size.LengthSquared();
    return IntersectSegmentInBox(box, r.Origin, r.Origin + r.Direction * reach, point, mode);
}

bool ReliefPatch::IntersectSegmentInBox(const math::box& box, const math::vec3& start,
                                        const math::vec3& end, math::vec3& point,
                                        IntersectMode mode) const {
    if (!IsQueryMode(mode) || !IsQueryLine(start, end - start)) return false;
    std::optional<math::vec3> ground;
    math::vec3 hit;
    if (mode != IntersectMode::WaterOnly) {
        const bool onGround =
            !precomputed_.Empty() && mode != IntersectMode::GroundOnly
                ? WalkPrecomputedGrid(box, start, end, hit)
                : MeshGroundHit(math::ray(start, end - start), mode, 1.0f + math::EPSILON, hit);
        if (onGround) ground = hit;
    }
    std::optional<math::vec3> water;
    if ((mode == IntersectMode::Nearest || mode == IntersectMode::WaterOnly) && hasOcean_ &&
        SeaLevelPlane().IntersectSegment(hit, start, end) &&
        box.ContainsXZ(math::vec2(hit.x, hit.z))) {
        water = hit;
    }
    // Ground under the sea level with no water over it is no place to stand on.
    if (mode == IntersectMode::Nearest && ground && !water &&
        ground->y < MapInfo::Instance().SeaLevel()) {
        return false;
    }
    const std::optional<math::vec3> chosen = ChooseQueryHit(ground, water, start, mode);
    if (!chosen) return false;
    point = *chosen;
    return true;
}

bool ReliefPatch::WalkPrecomputedGrid(const math::box& box, math::vec3 start, math::vec3 end,
                                      math::vec3& hit) const {
    const std::int32_t side = MapInfo::Instance().CornerStride();
    if (side < 2 || precomputed_.Size() != std::uint32_t(side) * std::uint32_t(side)) {
        return false;
    }
    if (!math::cube(box.Origin, box.Size).ClipSegment(start, end)) return false;
    const math::vec3 a = start - origin_;
    const math::vec3 b = end - origin_;
    // Only the part over the grid's square can meet its cells.
    float t0 = 0.0f, t1 = 1.0f;
    if (!ClipToSquare(a, b, static_cast<float>(side - 1), t0, t1)) return false;
    const math::vec3 first = a + (b - a) * t0;
    const math::vec3 last = a + (b - a) * t1;
    const std::int32_t cells = side - 1;
    std::int32_t i = GridWalkCell(first.x, cells);
    std::int32_t j = GridWalkCell(first.z, cells);
    const std::int32_t endI = GridWalkCell(last.x, cells);
    const std::int32_t endJ = GridWalkCell(last.z, cells);

    const PrecomputedCells grid(precomputed_.Data(), side);
    math::vec3 local;
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    if (std::fabs(dx) < kVerticalWalk && std::fabs(dz) < kVerticalWalk) {
        if (!grid.Hit(i, j, a, b, local)) return false;
        hit = local + origin_;
        return true;
    }
    // Cell by cell along the segment's projection: each step crosses the cell border that the
    // segment reaches first, so every cell the projection passes is visited, in order.
    const std::int32_t stepI = endI > i ? 1 : -1;
    const std::int32_t stepJ = endJ > j ? 1 : -1;
    const auto border = [](float from, float delta, std::int32_t cell, std::int32_t step) {
        if (delta == 0.0f) return std::numeric_limits<float>::infinity();
        const float at = static_cast<float>(step > 0 ? cell + 1 : cell);
        return (at - from) / delta;
    };
    const std::int32_t steps = std::abs(endI - i) + std::abs(endJ - j);
    for (std::int32_t k = 0;; ++k) {
        if (grid.Hit(i, j, a, b, local)) {
            hit = local + origin_;
            return true;
        }
        if (k == steps) return false;
        const bool acrossX =
            j == endJ || (i != endI && border(a.x, dx, i, stepI) < border(a.z, dz, j, stepJ));
        if (acrossX) {
            i += stepI;
        } else {
            j += stepJ;
        }
    }
}

void ReliefPatch::SampleGround(float x, float z, float radius, float& minHeight, float& maxHeight,
                               math::vec3& normal, float& waterDepth, std::int32_t& terrain,
                               TerrainRequest request) const {
    // The corners and the centre: 0 (-r, -r), 1 (+r, -r), 2 the centre, 3 (-r, +r), 4 (+r, +r).
    math::vec3 points[5] = {{x - radius, 0.0f, z - radius},
                            {x + radius, 0.0f, z - radius},
                            {x, 0.0f, z},
                            {x - radius, 0.0f, z + radius},
                            {x + radius, 0.0f, z + radius}};
    minHeight = math::MAX_FLOAT;
    maxHeight = -math::MAX_FLOAT;
    for (math::vec3& p : points) {
        float height = 0.0f;
        if (!GetGroundHeight(p, height)) height = 0.0f;
        p.y = height;
        minHeight = std::min(minHeight, height);
        maxHeight = std::max(maxHeight, height);
    }
    // The four triangles around the centre, each corner pair in turn round the square.
    constexpr std::pair<int, int> kAround[4] = {{0, 1}, {1, 4}, {4, 3}, {3, 0}};
    math::vec3 sum(0.0f, 0.0f, 0.0f);
    for (const auto& [from, to] : kAround)
        sum += math::Cross(points[2] - points[from], points[to] - points[from]);
    const float length = sum.Length();
    normal = length <= math::EPSILON ? math::vec3(0.0f, 0.0f, 0.0f) : sum / length;
    waterDepth = std::max(0.0f, MapInfo::Instance().SeaLevel() - (minHeight + maxHeight) * 0.5f);
    if (request == TerrainRequest::Want) terrain = GetTerrainInfo(math::vec3(x, 0.0f, z));
}

void ReliefPatch::DropOntoGround(std::vector<std::vector<math::vec3>>& polylines) {
    for (std::vector<math::vec3>& line : polylines) {
        for (math::vec3& point : line) {
            float ground = 0.0f;
            point.y = (GetGroundHeight(point, ground) ? ground : point.y) + kDropLift;
        }
    }
}

} // namespace map
