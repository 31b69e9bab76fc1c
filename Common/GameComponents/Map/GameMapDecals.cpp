// Marks left on the ground: decals placed while running, and rails broken by explosions.
#include <cmath>
#include <exception>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace map {

namespace {

// For a normal of unit length this is a slope of about 37 degrees.
constexpr float kDecalsSteepestNormalY = 0.8f;
constexpr std::uint8_t kDecalsMaxPerCell = 4;
// Decals larger than this flatten the grass around them.
constexpr float kDecalsGrassSize = 1.0f;
constexpr std::uint8_t kDecalsRailCell = 0x1;
constexpr std::int32_t kDecalsGroundCategory = 2;
constexpr const wchar_t* kDecalsBrokenRailsDesc = L"Effects/ruins/broken_rails.dsc";

// The broken rails lie across the segment's direction; a segment along x gives no cross
// product, and the obstacle then stands upright.
math::vec3 DecalsRailUp(const math::vec3& along) {
    // For a segment (0, 0, 4) the product is (0, -4, 0). It is normalized to (0, -1, 0) and then
    // flipped, so the obstacle does not end up upside down.
    math::vec3 up = math::Cross(math::vec3(1.0f, 0.0f, 0.0f), along);
    if (up.Length() <= math::EPSILON) return math::vec3::UNIT_Y;
    up.Normalize();
    return up.y < 0.0f ? -up : up;
}

// Angle of the segment in the ground plane, measured from the x axis and negated: (0, 0, 5) gives
// minus a quarter turn, (0, 0, -5) plus a quarter turn. A segment with no horizontal length gives
// 0, which also avoids the division. The clamp keeps rounding from pushing the cosine outside the
// range of acos.
float DecalsRailHeading(const math::vec3& along) {
    const float length = math::vec2(along.x, along.z).Length();
    if (std::fabs(length) <= math::EPSILON) return 0.0f;
    float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, along.x / length)));
    if (along.z < 0.0f) angle = -angle;
    return -angle;
}

} // namespace

// Places a decal if the ground is flat enough and the cell still has room, then clears the grass
// under larger ones. A refused decal is dropped without a message.
void GameMap::AddDecal(const std::wstring& name, const math::vec3& point, float size,
                       float rotation) {
    const CellPtr cell = grid_.GetCellAtPoint(point);
    if (!cell || cell->Normal.y <= kDecalsSteepestNormalY) return;
    // The count sits in the high four bits of the byte, above the terrain type, which the update
    // below has to preserve.
    const std::uint8_t count = cell->TerrainTypeDecalCount >> 4;
    if (count >= kDecalsMaxPerCell) return;
    // Counted before anything is placed, so a cell never takes more than its share.
    cell->TerrainTypeDecalCount =
        static_cast<std::uint8_t>(((count + 1) << 4) | (cell->TerrainTypeDecalCount & 0x0F));
    if (patchTree_.FindLeaf(point.x, point.z) == nullptr) return;
    QueueDecal(decals_.CreateDecal(name, point, size, rotation));
    if (size <= kDecalsGrassSize) return;
    const float radius = size * 0.5f;
    PatchTree::LeafList leaves;
    patchTree_.Query(point, radius, leaves);
    bool seen = false;
    for (MapLeaf* touched : leaves) {
        const auto grass = grass_.GetLeaves().find(GetLeafIndex(*touched));
        if (grass == grass_.GetLeaves().end()) continue;
        // The removal stands first in the condition so that it also happens in leaves out of view;
        // the second half decides merely whether the grass cache has to be rebuilt.
        if (grass->second.RemoveInRadius(math::vec2(point.x, point.z), radius) &&
            touched->ViewCount != 0)
            seen = true;
    }
    if (seen) SetFlags(MapGrassCacheStale);
}

// Handles the first spline segment whose start lies within the radius and then stops. True means
// such a segment was found, whether an obstacle was added, was already there or could not be
// created. The cell's rail bit is tested first and spares the walk over the splines elsewhere.
bool GameMap::BreakRails(const math::vec3& point, float radius) {
    if (radius < 1.0f) return false;
    const CellPtr cell = grid_.GetCellAtPoint(point);
    if (!cell || !(cell->Flags & kDecalsRailCell)) return false;
    for (const GameSpline& spline : splines_.GetSplines()) {
        for (std::size_t i = 0; i + 1 < spline.Points.size(); ++i) {
            const math::vec3& from = spline.Points[i];
            const math::vec3& to = spline.Points[i + 1];
            // Only the segment's first point counts.
            if (math::vec2(from.x - point.x, from.z - point.z).Length() >= radius) continue;
            const math::vec3 middle = (from + to) * 0.5f;
            ObjectList near;
            FindObjects(middle, radius * 0.5f, near, kDecalsGroundCategory, kDecalsGroundCategory);
            // An obstacle already near the middle of the segment means the rails are broken there,
            // so repeated explosions do not pile up obstacles.
            for (const MapObjectPtr& object : near)
                if (object->GetLeafId() == descs::kObstacleLeaf) return true;
            const math::vec3 along = to - from;
            try {
                const MapObjectPtr rails = MakeObject(
                    kDecalsBrokenRailsDesc, math::vec3(middle.x, GetCellHeight(middle), middle.z),
                    DecalsRailUp(along), DecalsRailHeading(along));
                if (rails) AddObject(rails);
            } catch (const std::exception&) {
                debug::LogLine(L"Can't create broken rails obstacle");
            }
            return true;
        }
    }
    return false;
}

} // namespace map
