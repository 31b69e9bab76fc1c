#include "BattleMap.h"

#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"

namespace battle_soak {

void LayBattleGround() {
    map_test::BuildGrid(map::GameMap::Instance().GetGridMap(), kCells, kCellSize, 0.0f,
                        [](map::Cell& cell, std::int32_t, std::int32_t row) {
                            cell.VehiclePassability = 10;
                            cell.HumanPassability = 10;
                            if (float(row * kCellSize) >= kShoreZ) return;
                            // The sea floor lies as deep below the sea level (0) as the water
                            // stands above it.
                            const auto depth = static_cast<std::int16_t>(kSeaDepth * 100.0f);
                            cell.MinHeight = cell.MaxHeight = static_cast<std::int16_t>(-depth);
                            cell.WaterDepth = depth;
                            cell.TerrainTypeDecalCount = 9;
                        });
}

} // namespace battle_soak
