// The map's height and terrain queries: each answers from the cheapest source at hand, the
// resident patch of the point's leaf first, then the cell grid, last the sea level.
#include <algorithm>
#include <cstdint>

#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/ObjectCategories.h"

namespace map {

namespace {

// A height query starts below every height and succeeds only when a source wrote one.
constexpr float kNoHeight = -math::MAX_FLOAT;

// The strict comparison rejects kNoHeight itself, even where adding one to so large a magnitude is
// lost in rounding.
bool HeightWritten(float height) {
    return height > 1.0f - math::MAX_FLOAT;
}

} // namespace

// Tests the ground rectangle only: y is ignored. Origin is the centre and Size the half extent, so
// a root at x 100 with Size.x 50 accepts x from 50 to 150, widened by EPSILON so that points on
// the border count. The leaf count is checked first because an empty tree has no root box to read.
bool GameMap::IsInside(const math::vec3& point) const {
    if (patchTree_.GetLeafCount() == 0) return false;
    const math::box& root = patchTree_.GetNodeBox(0);
    return point.x >= root.Origin.x - root.Size.x - math::EPSILON &&
           point.x <= root.Origin.x + root.Size.x + math::EPSILON &&
           point.z >= root.Origin.z - root.Size.z - math::EPSILON &&
           point.z <= root.Origin.z + root.Size.z + math::EPSILON;
}

// A non-null result promises a resident patch, which is why callers dereference leaf->Patch
// without a check of their own.
MapLeaf* GameMap::FindResidentLeaf(const math::vec3& point) {
    if (!IsInside(point)) return nullptr;
    MapLeaf* leaf = patchTree_.FindLeaf(point.x, point.z);
    return leaf != nullptr && leaf->HasResidentPatch() ? leaf : nullptr;
}

// The highest of the requested sources wins: base 10, spline 12 and sea 11 give 12. Without a
// resident leaf height is left untouched; after that point a false return may leave kNoHeight in
// it.
bool GameMap::GetHeight(const math::vec3& point, float& height, std::int32_t flags) {
    MapLeaf* leaf = FindResidentLeaf(point);
    if (leaf == nullptr) return false;
    const BasePatch& patch = *leaf->Patch;
    height = kNoHeight;
    if (flags & HeightBase) {
        float base = kNoHeight;
        // Base is the one source whose absence fails the whole query, even when other flags are
        // set.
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
        // A miss ends the query only when the spline was the sole source asked for; otherwise the
        // other sources may still supply a height.
        if (!found && !(flags & (HeightBase | HeightSea | HeightBridge))) return false;
        if (spline > height) height = spline;
    }
    if (flags & HeightBridge) {
        float bridge = kNoHeight;
        const bool found = GetBridgeHeight(point, bridge);
        // With only spline and bridge requested, neither early return fires when both miss, so the
        // final HeightWritten test has to catch that case.
        if (!found && !(flags & (HeightBase | HeightSpline | HeightSea))) return false;
        if (bridge > height) height = bridge;
    }
    if (flags & HeightSea) {
        const float sea = MapInfo::Instance().SeaLevel();
        if (sea > height) height = sea;
    }
    return HeightWritten(height);
}

// A precomputed height is returned as it stands, with no bridge search. Only the computed ground
// is raised to a bridge deck, and a deck below the ground changes nothing.
bool GameMap::GetPatchGroundHeight(const MapLeaf& leaf, const math::vec3& point, float& height) {
    if (leaf.Patch->GetPrecomputedHeight(point, height)) return true;
    if (!leaf.Patch->GetGroundHeight(point, height)) return false;
    float bridge = kNoHeight;
    if (GetBridgeHeight(point, bridge) && bridge > height) height = bridge;
    return true;
}

// The result tells whether a patch answered, not whether height is usable: on false it still holds
// the cell height or the sea level.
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

// Never lower than the sea. False means the height came from the cell grid with the cell at or
// above sea level: cell 5 and sea 3 give 5 and false, cell 2 and sea 3 give 3 and true.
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
    // Keeps the upper bound from falling below zero, since std::clamp needs ordered bounds. Points
    // off the grid take the nearest border cell: with Dimension 8, index 12 becomes 7 and index -3
    // becomes 0.
    const std::int32_t column = std::clamp(grid_.CellIndex(point.x), 0, last);
    const std::int32_t row = std::clamp(grid_.CellIndex(point.z), 0, last);
    const Cell& cell = grid.PeekCell(column, row);
    height = cell.GetHeight();
    return cell.Normal;
}

// Unlike GetCellHeightNormal, does not clamp: a point off the grid returns false and leaves height
// untouched.
bool GameMap::TryGetCellHeight(const math::vec3& point, float& height) {
    GridMap::Grid& grid = grid_.GetGrid();
    const std::int32_t column = grid_.CellIndex(point.x);
    const std::int32_t row = grid_.CellIndex(point.z);
    if (column < 0 || row < 0 || column >= grid.Dimension || row >= grid.Dimension) return false;
    height = grid.PeekCell(column, row).GetHeight();
    return true;
}

std::int32_t GameMap::GetTerrainType(const math::vec3& point) {
    if (!IsInside(point) || !grid_.HasCells()) return 0;
    return grid_.GetTerrainType(point);
}

// Every resident leaf the ray meets is tested and the nearest hit kept, so the order of the leaves
// does not matter. A miss leaves point at zero, but a hit outside the map returns false with point
// already set.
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

// The plane has no edges, so a hit beyond the map's border counts too.
bool GameMap::IntersectSeaLevel(const math::ray& r, math::vec3& point) const {
    const math::plane sea(math::vec3(0.0f, MapInfo::Instance().SeaLevel(), 0.0f),
                          math::vec3(0.0f, 1.0f, 0.0f));
    return sea.IntersectRay(point, r);
}

// Bridges ---------------------------------------------------------------------------------

namespace {

// Rays for deck heights start this high above the map.
constexpr float kBridgeRayHeight = 1000.0f;

// Every object of the object leaves is in the all-objects set: a set without a bridge means
// leaves without one, and most maps have none.
bool HoldsBridges(const objects::ObjectSet& all) {
    // A category's run ends where the next one starts, so equal starts mean an empty run.
    return all.GetRunStart(kBridgeCategory + 1) != all.GetRunStart(kBridgeCategory);
}

math::ray BridgeRayDown(float x, float z) {
    return math::ray(math::vec3(x, kBridgeRayHeight, z), math::vec3(0.0f, -1.0f, 0.0f));
}

} // namespace

// The ray is taken into the bridge's own space and the hit brought back, so height is a world y.
// Surface 0 is tried before surface 1 and the first hit wins, even if the other is higher. On a
// miss height is unchanged.
bool GameMap::BridgeDeckHeight(const MapObject& bridge, const math::ray& r, float& height) {
    math::ray local;
    math::ray::Transformed(local, r, bridge.GetCurrentInverse());
    for (int surface = 0; surface < 2; ++surface) {
        const geometry::Mesh* deck = FindPathSurface(bridge.GetPathModel(), surface);
        math::vec3 hit;
        if (deck == nullptr || !deck->IntersectRay(hit, local)) continue;
        height = hit.Transformed(bridge.GetCurrentMatrix()).y;
        return true;
    }
    return false;
}

// The returned pointer holds no reference. A bridge met in several leaves is harmless, as an equal
// distance does not replace the nearest.
const MapObject* GameMap::FindBridge(const math::ray& r) {
    if (!HoldsBridges(allObjects_)) return nullptr;
    ObjectTree::LeafList leaves;
    objectTree_.QueryRay(r, leaves);
    const MapObject* nearest = nullptr;
    float best = math::MAX_FLOAT;
    for (const ObjectLeaf* leaf : leaves) {
        leaf->Objects.ForEachInCategories(3, 3, [&](const MapObject& bridge) {
            math::vec3 hit;
            if (!bridge.IntersectRay(r, hit)) return;
            const float distance = (hit - r.Origin).LengthSquared();
            if (distance < best) {
                best = distance;
                nearest = &bridge;
            }
        });
    }
    return nearest;
}

// Only the bridge nearest along the ray is asked for its deck; if that misses, no other bridge is
// tried.
bool GameMap::GetBridgeHeight(const math::vec3& point, float& height) {
    const math::ray r = BridgeRayDown(point.x, point.z);
    const MapObject* bridge = FindBridge(r);
    return bridge != nullptr && BridgeDeckHeight(*bridge, r, height);
}

GameMap::BridgeHeights::BridgeHeights(GameMap& map, const math::box& box) {
    // One search serves many GetHeight calls, so bridges outside the box or added later are not
    // seen.
    map.FindObjectsInBox(box, bridges_, 3, 3);
}

// Takes the highest deck of all the bridges held: decks at 4 and 9 give 9. With no bridges height
// is untouched, but when every deck misses it is left at kNoHeight.
bool GameMap::BridgeHeights::GetHeight(float& height, float x, float z) {
    if (bridges_.empty()) return false;
    height = kNoHeight;
    bool hit = false;
    const math::ray r = BridgeRayDown(x, z);
    for (const MapObjectPtr& bridge : bridges_) {
        float deck = kNoHeight;
        if (!BridgeDeckHeight(*bridge, r, deck)) continue;
        height = std::max(height, deck);
        hit = true;
    }
    return hit;
}

} // namespace map
