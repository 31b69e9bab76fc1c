#include "BattleMap.h"

#include <algorithm>
#include <stdexcept>

#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/MapInfo.h"

namespace battle_soak {

math::vec3 OnMap(const math::vec3& point, float margin) {
    return {std::clamp(point.x, kMapMin + margin, kMapMax - margin), point.y,
            std::clamp(point.z, kMapMin + margin, kMapMax - margin)};
}

void LayBattleGround() {
    // The layout, the grid below and the zones' leaves all assume the map's bounds.
    const math::box& bounds = map::MapInfo::Instance().Bounds();
    if (bounds.Origin.x - bounds.Size.x != kMapMin || bounds.Origin.x + bounds.Size.x != kMapMax ||
        bounds.Origin.z - bounds.Size.z != kMapMin || bounds.Origin.z + bounds.Size.z != kMapMax)
        throw std::logic_error("the battle map's bounds are not those the battles are drawn on");
    map_test::BuildGrid(map::GameMap::Instance().GetGridMap(), kCells, kCellSize, 0.0f,
                        [](map::Cell& cell, std::int32_t, std::int32_t row) {
                            cell.VehiclePassability = 10;
                            cell.HumanPassability = 10;
                            if (North(float(row * kCellSize)) >= kShoreZ) return;
                            // The sea floor lies as deep below the sea level (0) as the water
                            // stands above it.
                            const auto depth = static_cast<std::int16_t>(kSeaDepth * 100.0f);
                            cell.MinHeight = cell.MaxHeight = static_cast<std::int16_t>(-depth);
                            cell.WaterDepth = depth;
                            cell.TerrainTypeDecalCount = 9;
                        });
}

} // namespace battle_soak
