/*
 * Lays out a flat square map for a crowd of units and puts single owned objects on it.
 * BuildOpenGround comes first: it clears the map, and PlaceOnOpenGround then registers its objects
 * in the map left behind.
 */
#include "OpenGround.h"

#include <cmath>
#include <cstdint>

#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/MapInfo.h"

namespace benchmarks {

float BuildOpenGround(int units, float areaPerUnit, int cellSize, std::int32_t waterDepth) {
    map::GameMap& gameMap = map::GameMap::Instance();
    // Rounded down, then one cell added, so the side does not fall short of the area asked for:
    // 100 units of 400 each on cells of 8 give 200 / 8 = 25, then 26 cells, a map 208 wide and 104
    // returned.
    const int cells = static_cast<int>(std::sqrt(units * areaPerUnit) / cellSize) + 1;
    map::MapInfoData data;
    data.MapSize = static_cast<float>(cells * cellSize);
    data.PatchSize = 64.0f;
    map::MapInfo::Instance().SetData(data);
    map::MapInfo::Instance().UpdateDerived();
    gameMap.Clear();
    gameMap.BuildTrees();
    map_test::BuildGrid(gameMap.GetGridMap(), cells, cellSize, 0.0f,
                        [waterDepth](map::Cell& cell, std::int32_t, std::int32_t) {
                            cell.VehiclePassability = 10;
                            cell.HumanPassability = 10;
                            cell.WaterDepth = waterDepth;
                        });
    return data.MapSize / 2.0f;
}

objects::GameObjectPtr PlaceOnOpenGround(const std::wstring& desc, const math::vec3& point,
                                         const boost::intrusive_ptr<objects::Player>& owner) {
    objects::Transformation place;
    place.SetPosition(point);
    const objects::GameObjectPtr object = objects::CreateGameObject(desc, place);
    map::GameMap::Instance().RegisterObject(object);
    object->Activate();
    object->SetPlayer(owner);
    return object;
}

} // namespace benchmarks
