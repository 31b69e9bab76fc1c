#pragma once
// A ship on a small water grid for the ship's tests: its desc's draught, radius and hull set,
// the game generator at state 1.
#include <cstdint>
#include <vector>

#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/PathWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "Common/GameComponents/Models/Model.h"
#include "SeaAirWorld.h"

#include <gtest/gtest.h>

namespace ship_testing {

using objects::Ship;
using sea_air_testing::SeaAirWorld;

// 6 x 6 cells of 40 on a map of 240 (cell (c, r) centred at c x 40 - 100, r x 40 - 100), all
// 5 deep; the ship draws 2, has a radius of 10 and a box 50 long.
class ShipWaterWorld : public ::testing::Test {
protected:
    static constexpr int kCellSize = 40;

    ShipWaterWorld() {
        map_.BuildTrees();
        map_test::BuildGrid(
            map_.GetGridMap(), 6, kCellSize, 0.0f,
            [](map::Cell& cell, std::int32_t, std::int32_t) { cell.WaterDepth = 500; });
        math::GetGameRandom().SetState(1);
        auto& desc = dynamic_cast<objects::ShipDesc&>(SeaAirWorld::Desc(SeaAirWorld::kShip));
        desc.WaterDepth = 2.0f;
        desc.BoundingRadius = 10.0f;
        desc.GetModel()->Box = math::box({}, {25.0f, 3.0f, 4.0f});
        desc.BackMovingSpeedCoef = 0.8f;
    }
    ~ShipWaterWorld() override {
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
    // A ship at the cell's centre heading along +x, in the game.
    boost::intrusive_ptr<Ship> PlaceShip(int column, int row) {
        auto ship = SeaAirWorld::Make<Ship>(SeaAirWorld::kShip, CellPoint(column, row));
        map_.RegisterObject(ship);
        ship->Activate();
        placed_.push_back(ship);
        return ship;
    }
    std::int32_t Step(Ship& ship, int c0, int r0, int c1, int r1) {
        return ship.GetPathStepCost(CellAt(c0, r0), CellAt(c1, r1), map_.GetGridMap());
    }
    std::int32_t FirstStep(Ship& ship, int c0, int r0, int c1, int r1) {
        const path_testing::SearchStart start(CellAt(c0, r0));
        return Step(ship, c0, r0, c1, r1);
    }
    std::int32_t Estimate(Ship& ship, int c0, int r0, int c1, int r1) {
        return ship.EstimatePathCost(CellAt(c0, r0), CellAt(c1, r1), map_.GetGridMap());
    }
    bool Passes(Ship& ship, int c0, int r0, int c1, int r1, bool first = false) {
        if (first) {
            const path_testing::SearchStart start(CellAt(c0, r0));
            return ship.CheckPathStep(CellAt(c0, r0), CellAt(c1, r1), map_, map_.GetGridMap());
        }
        return ship.CheckPathStep(CellAt(c0, r0), CellAt(c1, r1), map_, map_.GetGridMap());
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

} // namespace ship_testing
