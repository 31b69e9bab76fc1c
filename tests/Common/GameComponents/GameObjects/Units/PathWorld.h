#pragma once
// Units on a hand-made 6 x 6 cell grid for the tests of path costs, step tests and the units
// around a moving unit: cells of 40 on a map of 240 (cell (c, r) centred at c x 40 - 100,
// r x 40 - 100), flat, terrain 0 and passability 10 unless a test changes them, and unit
// kinds of any leaf id that record who ran into them and where they were sent aside.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "UnitWorld.h"

namespace path_testing {

// A path of the points, each with its cell of the map's grid.
inline map::PathPtr PathThrough(const std::vector<math::vec3>& points) {
    map::PathPtr path(new map::Path);
    auto& grid = map::GameMap::Instance().GetGridMap();
    for (const math::vec3& point : points)
        path->PushBack(point, grid.GetCellAtPoint(point));
    return path;
}

// A unit kind of the leaf id and flags; it counts collisions and keeps the escape points.
template <int LeafId, std::uint32_t Flags, class Desc>
class ProbeUnit : public objects::GameObjectLeaf<ProbeUnit<LeafId, Flags, Desc>, objects::Unit,
                                                 unit_testing::TestUnitState,
                                                 unit_testing::TestUnitSave, Desc, LeafId> {
public:
    using Leaf = objects::GameObjectLeaf<ProbeUnit, objects::Unit, unit_testing::TestUnitState,
                                         unit_testing::TestUnitSave, Desc, LeafId>;
    ProbeUnit(const std::wstring& descName, std::int32_t id,
              const objects::Transformation& transform)
        : Leaf(descName, id, transform, 0, Flags, 0) {}

    void OnCollision(objects::GameObject& unit) override { HitBy.push_back(&unit); }
    void EscapeFrom(const math::vec3& point) override { Escapes.push_back(point); }

    std::vector<objects::GameObject*> HitBy;
    std::vector<math::vec3> Escapes;
};

using PwVehicle = ProbeUnit<24, 0, objects::VehicleDesc>;
using PwSoldier = ProbeUnit<14, objects::object_flags::kSoldier, objects::SoldierDesc>;
using PwCannon = ProbeUnit<4, 0, objects::VehicleDesc>;
using PwAirfield = ProbeUnit<1, 0, objects::VehicleDesc>;
using PwTrain = ProbeUnit<20, objects::object_flags::kRail, objects::VehicleDesc>;
using PwShip = ProbeUnit<13, objects::object_flags::kNaval, objects::VehicleDesc>;

// A world object of the category, leaf id and flags that counts who ran into it.
template <int LeafId, std::int32_t Category, std::uint32_t Flags = 0>
class ProbeThing
    : public objects::GameObjectLeaf<ProbeThing<LeafId, Category, Flags>, objects::GameObject,
                                     objects::GameObjectState, objects::GameObjectSaveState,
                                     objects::TankDesc, LeafId> {
public:
    using Leaf = objects::GameObjectLeaf<ProbeThing, objects::GameObject, objects::GameObjectState,
                                         objects::GameObjectSaveState, objects::TankDesc, LeafId>;
    ProbeThing(const std::wstring& descName, std::int32_t id,
               const objects::Transformation& transform)
        : Leaf(descName, id, transform, Category, Flags, 0) {}

    void OnCollision(objects::GameObject& unit) override { HitBy.push_back(&unit); }

    std::vector<objects::GameObject*> HitBy;
};

// Mines are fogged: the map keeps them outside its leaves.
using PwMine = ProbeThing<9, 2, objects::object_flags::kFogged>;
using PwSupply = ProbeThing<17, 2>;
using PwBridge = ProbeThing<3, 3>;
using PwTree = ProbeThing<21, 6>;

// The map of the 6 x 6 grid: 240 across in patches of 60.
inline map::MapInfoData GridMapParameters() {
    map::MapInfoData data;
    data.MapSize = 240.0f;
    data.PatchSize = 60.0f;
    return data;
}

class PathWorld : public ::testing::Test {
protected:
    static constexpr int kDimension = 6;
    static constexpr int kCellSize = 40;

    PathWorld() {
        map_.BuildTrees();
        map_test::BuildGrid(map_.GetGridMap(), kDimension, kCellSize, 0.0f,
                            [](map::Cell& cell, std::int32_t, std::int32_t) {
                                cell.VehiclePassability = 10;
                                cell.HumanPassability = 10;
                            });
        math::GetGameRandom().SetState(1);
        objects::VehicleDesc& truck = unit_testing::UnitWorld::TruckDesc();
        truck.BoundingRadius = 3.0f;
        truck.BoundingBox = math::box(math::vec3::ZERO, {2.0f, 1.0f, 1.5f});
        truck.TerrainDescriptors[0].MaxSpeed = 0.5f;
        truck.TerrainDescriptors[0].MaxAcceleration = 0.1f;
        objects::SoldierDesc& rifleman = unit_testing::UnitWorld::RiflemanDesc();
        rifleman.BoundingRadius = 1.0f;
        rifleman.BoundingBox = math::box(math::vec3::ZERO, {0.5f, 1.0f, 0.5f});
        rifleman.TerrainDescriptors[0].MaxSpeed = 0.5f;
        objects::GameObjectDesc& thing = object_testing::ObjectWorld::Desc(kThingDesc);
        thing.BoundingBox = math::box(math::vec3::ZERO, {1.0f, 1.0f, 1.0f});
    }
    ~PathWorld() override {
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

    // A unit of the kind made from the desc at the point, facing the heading, in the game.
    template <class Kind>
    boost::intrusive_ptr<Kind> Place(const math::vec3& point, float heading = 0.0f,
                                     const std::wstring& descName = kTruck) {
        objects::Transformation place;
        place.Set(point, math::vec3::UNIT_Y, heading);
        const std::int32_t id = ++managers::ObjectManager::Instance().ObjectIds;
        boost::intrusive_ptr<Kind> object(
            static_cast<Kind*>(Kind::Create(descName, id, place).get()));
        map_.RegisterObject(object);
        object->Activate();
        placed_.push_back(object);
        return object;
    }
    boost::intrusive_ptr<PwSoldier> PlaceSoldier(const math::vec3& point, float heading = 0.0f) {
        return Place<PwSoldier>(point, heading, kRifleman);
    }
    template <class Kind>
    boost::intrusive_ptr<Kind> PlaceThing(const math::vec3& point) {
        return Place<Kind>(point, 0.0f, kThingDesc);
    }

    // Out of the map and the game before the fixture ends.
    void Remove(const objects::GameObjectPtr& object) {
        map_.UnregisterObject(*object);
        placed_.erase(std::remove(placed_.begin(), placed_.end(), object), placed_.end());
    }

    // The unit's next and current states at the tick.
    static void SetTick(objects::Unit& unit, std::int32_t tick) {
        unit.NextStateRef().Epoch = tick;
        unit.CurrentStateRef().Epoch = tick;
    }
    static map::PathPtr PathThrough(const std::vector<math::vec3>& points) {
        return path_testing::PathThrough(points);
    }
    // A unit driving along a path of the points in the moving state.
    static void Drive(objects::Unit& unit, std::int32_t movingState,
                      const std::vector<math::vec3>& points) {
        unit.NextUnitStateRef().MovingState = movingState;
        unit.SetPath(PathThrough(points));
        if (!points.empty()) unit.NextUnitStateRef().Waypoint = points.front();
    }

    static constexpr const wchar_t* kTruck = unit_testing::UnitWorld::kTruck;
    static constexpr const wchar_t* kRifleman = unit_testing::UnitWorld::kRifleman;
    static constexpr const wchar_t* kThingDesc = object_testing::ObjectWorld::kTank;

    map_test::ScopedMapParameters parameters_{GridMapParameters()};
    unit_testing::UnitWorld world_;
    map::GameMap& map_ = map::GameMap::Instance();
    std::vector<objects::GameObjectPtr> placed_;
};

// Marks the cell as the start of a search (its own parent) while it lives.
class SearchStart {
public:
    explicit SearchStart(map::Cell& cell) : cell_(cell) { cell_.Parent = map::CellPtr(&cell_); }
    ~SearchStart() { cell_.Parent.reset(); }
    SearchStart(const SearchStart&) = delete;
    SearchStart& operator=(const SearchStart&) = delete;

private:
    map::Cell& cell_;
};

} // namespace path_testing
