#pragma once
// The ground the battles are fought on: the hand-made map of 64 m, cells of 8 m. The two rows of
// cells along z = 0 are sea for the ships, the carrier and the harbor's way points; dense and
// sparse rails run along x across the land; the rest is open ground.
#include <cstdint>

#include "Common/BaseComponents/Math/Vector.h"

namespace battle_soak {

constexpr float kMapSize = 64.0f;
constexpr std::int32_t kCellSize = 8;
constexpr std::int32_t kCells = 8;
// Sea over the rows below this z, this deep.
constexpr float kShoreZ = 16.0f;
constexpr float kSeaDepth = 3.0f;
// The rails: the dense ones a point every 2 m, the sparse ones a point every 12 m.
constexpr long long kDenseRailsId = 7;
constexpr float kDenseRailsZ = 22.0f;
constexpr long long kSparseRailsId = 8;
constexpr float kSparseRailsZ = 30.0f;

// A point of the land, away from the rails' beds, or of the sea.
inline bool IsSea(const math::vec3& point) {
    return point.z < kShoreZ;
}

// The open ground under the whole map, the sea rows included (the hand-made map stores no cell
// grid): set after every load.
void LayBattleGround();

} // namespace battle_soak
