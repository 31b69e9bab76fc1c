#pragma once
// Ships on a small sea for their tests: 6 x 6 cells of 40 on a map of 240 (cell (c, r)
// centred at c x 40 - 100, r x 40 - 100), all 5 deep, in the world of the sea and air kinds,
// the game generator at state 1.
#include <cstdint>
#include <vector>

#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "SeaAirWorld.h"

#include <gtest/gtest.h>

namespace sea_air_testing {

class ShipSea : public ::testing::Test {
protected:
    static constexpr int kCellSize = 40;

    ShipSea() {
        map_.BuildTrees();
        map_test::BuildGrid(
            map_.GetGridMap(), 6, kCellSize, 0.0f,
            [](map::Cell& cell, std::int32_t, std::int32_t) { cell.WaterDepth = 500; });
        math::GetGameRandom().SetState(1);
    }
    ~ShipSea() override {
        for (const objects::GameObjectPtr& object : placed_)
            object->Deactivate();
        map_.Clear();
    }

    static math::vec3 CellPoint(int column, int row) {
        return {float(column * kCellSize - 100), 0.0f, float(row * kCellSize - 100)};
    }
    map::Cell& CellAt(int column, int row) {
        return map_test::GridCell(map_.GetGridMap(), column, row);
    }
    // An object of the desc at the cell's centre heading along +x, in the game.
    template <class Kind = objects::Ship>
    boost::intrusive_ptr<Kind> PlaceAt(int column, int row,
                                       const wchar_t* descName = SeaAirWorld::kShip) {
        auto object = SeaAirWorld::Make<Kind>(descName, CellPoint(column, row));
        map_.RegisterObject(object);
        object->Activate();
        placed_.push_back(object);
        return object;
    }
    boost::intrusive_ptr<objects::Ship> PlaceShip(int column, int row) {
        return PlaceAt<objects::Ship>(column, row);
    }

    map_test::ScopedMapParameters parameters_{Parameters()};
    SeaAirWorld world_;
    map::GameMap& map_ = map::GameMap::Instance();
    std::vector<objects::GameObjectPtr> placed_;

private:
    static map::MapInfoData Parameters() {
        map::MapInfoData data;
        data.MapSize = 240.0f;
        data.PatchSize = 60.0f;
        return data;
    }
};

} // namespace sea_air_testing
