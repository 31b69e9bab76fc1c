#pragma once
// The ground the battles are fought on: the hand-made map of 64 m, cells of 8 m, centred on the
// origin as the game lays out every map (x and z from kMapMin to kMapMax). The battle is drawn
// in metres east and north of the map's south-west corner (MapPoint): the two rows of cells
// along the south edge are sea for the ships, the carrier and the harbor's way points; dense
// and sparse rails run along x across the land; the rest is open ground.
#include <cstdint>

#include "Common/BaseComponents/Math/Vector.h"

namespace battle_soak {

constexpr float kMapSize = 64.0f;
constexpr float kMapMin = -kMapSize / 2.0f;
constexpr float kMapMax = kMapSize / 2.0f;
constexpr std::int32_t kCellSize = 8;
constexpr std::int32_t kCells = 8;
static_assert(kCells * kCellSize == static_cast<std::int32_t>(kMapSize),
              "the ground's cells cover the map");

// The world x of a point that many metres east of the map's west edge, the world z of one that
// many metres north of its south edge.
constexpr float East(float metres) {
    return kMapMin + metres;
}
constexpr float North(float metres) {
    return kMapMin + metres;
}
inline math::vec3 MapPoint(float east, float north) {
    return {East(east), 0.0f, North(north)};
}

// Sea over the rows south of this z, this deep.
constexpr float kShoreNorth = 2.0f * kCellSize;
constexpr float kShoreZ = North(kShoreNorth);
constexpr float kSeaDepth = 3.0f;
// How far from the shore a naval unit's hull keeps: a bow over shallow water stops a ship.
constexpr float kShoreClearance = 3.0f;
// The rails: the dense ones a point every 2 m, the sparse ones a point every 12 m.
constexpr long long kDenseRailsId = 7;
constexpr float kDenseRailsZ = North(22.0f);
constexpr long long kSparseRailsId = 8;
constexpr float kSparseRailsZ = North(30.0f);

inline bool IsSea(const math::vec3& point) {
    return point.z < kShoreZ;
}

// The point moved into the map, that far inside its edges.
math::vec3 OnMap(const math::vec3& point, float margin);

// The open ground under the whole map, the sea rows included (the hand-made map stores no cell
// grid): set after every load. Throws when the loaded map is not the one the battle is drawn on.
void LayBattleGround();

} // namespace battle_soak
