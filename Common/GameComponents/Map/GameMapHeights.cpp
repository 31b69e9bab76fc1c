// The map's height and terrain queries: each answers from the cheapest source at hand, the
// resident patch of the point's leaf first, then the cell grid, last the sea level.
#include <algorithm>

#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapInfo.h"

namespace map {

namespace {

// A height query starts below every height and succeeds only when a source wrote one.
constexpr float kNoHeight = -math::MAX_FLOAT;

bool HeightWritten(float height) {
    return height > 1.0f - math::MAX_FLOAT;
}

} // namespace

bool GameMap::IsInside(const math::vec3& point) const {
    if (patchTree_.GetLeafCount() == 0) return false;
    const math::box& root = patchTree_.GetNodeBox(0);
    return point.x >= root.Origin.x - root.Size.x - math::EPSILON &&
           point.x <= root.Origin.x + root.Size.x + math::EPSILON &&
           point.z >= root.Origin.z - root.Size.z - math::EPSILON &&
           point.z <= root.Origin.z + root.Size.z + math::EPSILON;
}

MapLeaf* GameMap::FindResidentLeaf(const math::vec3& point) {
    if (!IsInside(point)) return nullptr;
    MapLeaf* leaf = patchTree_.FindLeaf(point.x, point.z);
    return leaf != nullptr && leaf->HasResidentPatch() ? leaf : nullptr;
}

bool GameMap::GetHeight(const math::vec3& point, float& height, std::int32_t flags) {
    MapLeaf* leaf = FindResidentLeaf(point);
    if (leaf == nullptr) return false;
    const BasePatch& patch = *leaf->Patch;
    height = kNoHeight;
    if (flags & HeightBase) {
        float base = kNoHeight;
        if (!patch.GetBaseHeight(point, base)) {
            debug::LogLine(
                (boost::wformat(L"Base Height not found for (%g, %g)") % point.x % point.z).str());
            return false;
        }
        height = base;
    }
    if (flags & HeightSpline) {
        float spline = kNoHeight;
        const bool found = patch.GetSplineHeight(point, spline);
        if (!found && !(flags & (HeightBase | HeightSea | HeightBridge))) return false;
        if (spline > height) height = spline;
    }
    if (flags & HeightSea) {
        const float sea = MapInfo::Instance().SeaLevel();
        if (sea > height) height = sea;
    }
    return HeightWritten(height);
}

bool GameMap::GetPatchGroundHeight(const MapLeaf& leaf, const math::vec3& point, float& height) {
    if (leaf.Patch->GetPrecomputedHeight(point, height)) return true;
    return leaf.Patch->GetGroundHeight(point, height);
}

bool GameMap::GetGroundHeight(const math::vec3& point, float& height) {
    if (MapLeaf* leaf = FindResidentLeaf(point)) {
        if (GetPatchGroundHeight(*leaf, point, height)) return true;
    }
    if (IsInside(point) && grid_.HasCells()) {
        height = grid_.GetCellHeight(point);
        return false;
    }
    height = MapInfo::Instance().SeaLevel();
    return false;
}

bool GameMap::GetSurfaceHeight(const math::vec3& point, float& height) {
    const float sea = MapInfo::Instance().SeaLevel();
    if (!IsInside(point)) {
        height = sea;
        return true;
    }
    if (MapLeaf* leaf = FindResidentLeaf(point)) {
        if (GetPatchGroundHeight(*leaf, point, height)) {
            height = std::max(height, sea);
            return true;
        }
    }
    if (grid_.HasCells()) {
        const float cell = grid_.GetCellHeight(point);
        height = std::max(cell, sea);
        return sea > cell;
    }
    height = sea;
    return true;
}

float GameMap::GetCellHeight(const math::vec3& point) {
    float height = 0.0f;
    GetCellHeightNormal(point, height);
    return height;
}

math::vec3 GameMap::GetCellHeightNormal(const math::vec3& point, float& height) {
    GridMap::Grid& grid = grid_.GetGrid();
    const std::int32_t last = std::max(grid.Dimension - 1, 0);
    const std::int32_t column = std::clamp(grid_.CellIndex(point.x), 0, last);
    const std::int32_t row = std::clamp(grid_.CellIndex(point.z), 0, last);
    const CellPtr cell = grid.GetCell(column, row);
    height = cell->GetHeight();
    return cell->Normal;
}

bool GameMap::TryGetCellHeight(const math::vec3& point, float& height) {
    GridMap::Grid& grid = grid_.GetGrid();
    const std::int32_t column = grid_.CellIndex(point.x);
    const std::int32_t row = grid_.CellIndex(point.z);
    if (column < 0 || row < 0 || column >= grid.Dimension || row >= grid.Dimension) return false;
    height = grid.GetCell(column, row)->GetHeight();
    return true;
}

std::int32_t GameMap::GetTerrainType(const math::vec3& point) {
    if (!IsInside(point) || !grid_.HasCells()) return 0;
    return grid_.GetTerrainType(point);
}

bool GameMap::IntersectRay(const math::ray& r, math::vec3& point, IntersectMode mode) {
    point = math::vec3(0.0f, 0.0f, 0.0f);
    float best = math::MAX_FLOAT;
    bool found = false;
    PatchTree::LeafList leaves;
    patchTree_.QueryRay(r, leaves);
    for (MapLeaf* leaf : leaves) {
        if (!leaf->HasResidentPatch()) continue;
        math::vec3 hit;
        if (!leaf->Patch->IntersectRayInBox(leaf->Box, r, hit, mode)) continue;
        found = true;
        const float distance = (hit - r.Origin).LengthSquared();
        if (distance < best) {
            point = hit;
            best = distance;
        }
    }
    return found && IsInside(point);
}

bool GameMap::IntersectSeaLevel(const math::ray& r, math::vec3& point) const {
    const math::plane sea(math::vec3(0.0f, MapInfo::Instance().SeaLevel(), 0.0f),
                          math::vec3(0.0f, 1.0f, 0.0f));
    return sea.IntersectRay(point, r);
}

} // namespace map
