// The tick of 500, 2,000 and 8,000 armed trucks of two alliances driving to random points and
// fighting (each side sees every unit of the other; the guns do no harm, so the crowd stays),
// driven by the tests' tick driver: microseconds per unit and tick, the growth from 500 (1:
// flat), the median and the worst tick, and the ratio to as many units only driving in the same
// run. Then the same with trips of one length: each unit drives to a random point within 100 of
// where it stands, so that a path search expands about as many cells on every size of map. Then
// the target search alone of one unit with 10, 100 and 500 visible enemies around it.
#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/Units/ArmamentFixture.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/VisibilityMap.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/Crowd.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/OpenGround.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/TickSeries.h"
#include "benchmarks/Support/RatioReporter.h"
#include "benchmarks/Support/Smoke.h"
#include "benchmarks/Support/TickTimes.h"

namespace {

const std::vector<int> kFbUnitCounts = {500, 2000, 8000};
const std::vector<int> kFbEnemyCounts = {10, 100, 500};
constexpr float kFbAreaPerUnit = 400.0f;
constexpr int kFbCellSize = 8;
constexpr int kFbWarmTicks = 20;
// Every count runs as many ticks, so that each measures the same stretch of the game.
constexpr int kFbMeasuredTicks = 30;
// The length of a trip of the series of one trip length, at most.
constexpr float kFbTrip = 100.0f;

using Truck = boost::intrusive_ptr<unit_testing::TestVehicle>;

struct FightingCrowd : benchmarks::TwoSides {
    int count = 0;
    bool fighting = false;
    // Trips end within this of where they start; 0: anywhere on the map.
    float trip = 0.0f;
    float half = 0.0f;
    std::vector<Truck> units;
    std::mt19937 random{11};
};

FightingCrowd gFbCrowd;
benchmarks::TickTimes gFbTicks;

void ReleaseFightingCrowd() {
    benchmarks::TakeOffMap(gFbCrowd.units, false);
    gFbCrowd.ClearSides();
    gFbCrowd.count = 0;
}

math::vec3 FbRandomPoint(FightingCrowd& crowd) {
    return benchmarks::RandomGroundPoint(crowd.random, crowd.half, 4.0f);
}

void FbSendOnTheirWay(FightingCrowd& crowd) {
    for (const auto& unit : crowd.units) {
        if (!(unit->MovingFlags & objects::moving_flags::kMoving))
            unit->StartMoving(benchmarks::RandomTripEnd(crowd.random, unit->GetPosition(),
                                                        crowd.trip, crowd.half, 4.0f),
                              0.0f, false);
    }
}

Truck FbArmedTruck(const math::vec3& point, const boost::intrusive_ptr<objects::Player>& owner,
                   bool armed) {
    Truck unit = unit_testing::UnitWorld::MakeTruck(point);
    map::GameMap::Instance().RegisterObject(unit);
    unit->Activate();
    unit->AbilityFlags |= objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
    unit->SetPlayer(owner);
    // The sides see each other through the driver's hook, so the unit keeps no sight of its own
    // on the map: the map's sight pass is not what is timed here.
    map::GameMap::Instance().GetVisibilityMap().RemoveObject(*unit, map::VisibilityMark::Unmarked);
    if (armed) {
        unit->GetModel().SetModel(armament_testing::ArmamentTestModelWithHull());
        const objects::ArmamentBones bones =
            objects::BuildArmament(unit->Armament, unit_testing::UnitWorld::TruckDesc().Armament,
                                   unit->GetModel(), unit->DescName);
        unit->AbilityFlags |= bones.AbilityFlags;
        unit->FireFlags |= bones.FireFlags;
        unit->Armament.ResetWithAmmo(unit_testing::UnitWorld::TruckDesc().Armament);
        unit->TargetCost = 10;
    }
    return unit;
}

// The visibility grid sized for the map and holding a flat, clear cell for each of its places,
// as a loaded map of open ground has it: the lines of fire are traced over it. Left unsized (two
// cells), the grid clamps each trace's end into its corner, so that the trace runs from the unit
// to the map's middle however near its target.
void FbSizeVisibilityGrid() {
    map::GameMap& gameMap = map::GameMap::Instance();
    map::VisibilityMap& visibility = gameMap.GetVisibilityMap();
    visibility.Resize();
    const int row = visibility.GetRowLength();
    map::GridMap::VMData& cells = gameMap.GetGridMap().GetVMData();
    cells.Data.assign(std::size_t(row) * std::size_t(row), map::GridMap::VMCell{});
    cells.Size = row * row;
}

void FbBuildMap(int count, FightingCrowd& crowd) {
    crowd.half = benchmarks::BuildOpenGround(count, kFbAreaPerUnit, kFbCellSize);
    FbSizeVisibilityGrid();
    crowd.random.seed(11);
}

FightingCrowd& Crowd(int count, bool fighting, float trip, testing_support::TickDriver& driver) {
    FightingCrowd& crowd = gFbCrowd;
    if (crowd.count == count && crowd.fighting == fighting && crowd.trip == trip) return crowd;
    ReleaseFightingCrowd();
    FbBuildMap(count, crowd);
    for (int i = 0; i < count; ++i) {
        const int side = i % 2;
        Truck unit = FbArmedTruck(FbRandomPoint(crowd), crowd.players[side], fighting);
        crowd.sides[side].push_back(unit);
        crowd.units.push_back(std::move(unit));
    }
    crowd.count = count;
    crowd.fighting = fighting;
    crowd.trip = trip;
    crowd.ShowEachOther(driver);
    testing_support::TickDriver::SetRandomState(1);
    for (int tick = 0; tick < kFbWarmTicks; ++tick) {
        FbSendOnTheirWay(crowd);
        driver.Step();
    }
    return crowd;
}

void RunTicks(benchmark::State& state, const char* run, bool fighting, float trip = 0.0f) {
    testing_support::TickDriver driver;
    FightingCrowd& crowd = Crowd(static_cast<int>(state.range(0)), fighting, trip, driver);
    const std::string name = std::string(run) + "/" + std::to_string(crowd.count);
    for (auto _ : state) {
        FbSendOnTheirWay(crowd);
        gFbTicks.Time(name, [&driver] { driver.Step(); });
    }
    driver.SetPlayerListsHook({});
    state.SetItemsProcessed(state.iterations() * crowd.count);
}

void BM_FightingTick(benchmark::State& state) {
    RunTicks(state, "BM_FightingTick", true);
}

void BM_DrivingTick(benchmark::State& state) {
    RunTicks(state, "BM_DrivingTick", false);
}

void BM_FightingShortTripTick(benchmark::State& state) {
    RunTicks(state, "BM_FightingShortTripTick", true, kFbTrip);
}

void BM_DrivingShortTripTick(benchmark::State& state) {
    RunTicks(state, "BM_DrivingShortTripTick", false, kFbTrip);
}

// One unit's target search among the enemies spread within its alarm range.
void BM_Search(benchmark::State& state) {
    ReleaseFightingCrowd();
    FightingCrowd& crowd = gFbCrowd;
    FbBuildMap(2000, crowd);
    const Truck searcher = FbArmedTruck({0, 0, 0}, crowd.players[0], true);
    crowd.units.push_back(searcher);
    std::uniform_real_distribution<float> around(-80.0f, 80.0f);
    for (int i = 0; i < state.range(0); ++i) {
        Truck enemy = FbArmedTruck({around(crowd.random), 0.0f, around(crowd.random)},
                                   crowd.players[1], true);
        crowd.sides[1].push_back(enemy);
        crowd.units.push_back(enemy);
    }
    crowd.players[0]->VisibleEnemies = crowd.sides[1];
    for (auto _ : state) {
        searcher->CheckMicroAITimeout = 0;
        searcher->SearchAndAttack();
        benchmark::DoNotOptimize(searcher->MicroAITarget.get());
    }
    crowd.players[0]->VisibleEnemies.clear();
    ReleaseFightingCrowd();
}

} // namespace

int main(int argc, char** argv) {
    const unit_testing::UnitWorld world;
    objects::VehicleDesc& truck = unit_testing::UnitWorld::TruckDesc();
    truck.Crew = 0;
    truck.CrewDescriptors.clear();
    truck.Fuel = 0;
    truck.BoundingRadius = 3.0f;
    truck.TerrainDescriptors[0].MaxSpeed = 0.5f;
    truck.TerrainDescriptors[0].MaxAcceleration = 0.1f;
    truck.AlarmRange = 100.0f;
    truck.MicroAIMinTimeout = 5;
    truck.MicroAIMaxTimeout = 20;
    objects::ArmamentDesc& armament = truck.Armament;
    armament = armament_testing::ArmamentTestDesc();
    for (objects::GunDescriptor& gun : armament.GunDescs) {
        gun.DefaultFireType = 0;
        gun.MinShooting = 0;
        gun.Damage = 0.0f;
    }
    armament.PriorityTable.assign(objects::ArmamentDesc::PriorityRows, {2.0f, 1.5f});
    armament.Ammo1 = armament.Ammo2 = 1000000;
    gFbCrowd.players[0] = object_testing::ObjectWorld::AddPlayer(3, 1);
    gFbCrowd.players[1] = object_testing::ObjectWorld::AddPlayer(4, 2);
    for (const int count : kFbUnitCounts) {
        benchmark::RegisterBenchmark("BM_FightingTick", BM_FightingTick)
            ->Arg(count)
            ->Iterations(benchmarks::Iterations(kFbMeasuredTicks));
        benchmark::RegisterBenchmark("BM_DrivingTick", BM_DrivingTick)
            ->Arg(count)
            ->Iterations(benchmarks::Iterations(kFbMeasuredTicks));
    }
    for (const int count : kFbEnemyCounts)
        benchmark::RegisterBenchmark("BM_Search", BM_Search)->Arg(count);
    // After the runs above, so that theirs run as they always did.
    for (const int count : kFbUnitCounts) {
        benchmark::RegisterBenchmark("BM_FightingShortTripTick", BM_FightingShortTripTick)
            ->Arg(count)
            ->Iterations(benchmarks::Iterations(kFbMeasuredTicks));
        benchmark::RegisterBenchmark("BM_DrivingShortTripTick", BM_DrivingShortTripTick)
            ->Arg(count)
            ->Iterations(benchmarks::Iterations(kFbMeasuredTicks));
    }
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    const int result = benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::printf("one tick of armed units of two sides driving and fighting:\n");
        const auto first = times.Time("BM_FightingTick/500");
        for (const int count : kFbUnitCounts) {
            const std::string arg = "/" + std::to_string(count);
            const auto fighting = times.Time("BM_FightingTick" + arg);
            const auto driving = times.Time("BM_DrivingTick" + arg);
            if (!fighting || !driving || !first) continue;
            const double perUnit = *fighting / 1000.0 / count;
            std::printf("  %5d units: %.3f us per unit-tick (growth %.2f), %s, "
                        "fighting / only driving %.2f\n",
                        count, perUnit, perUnit / (*first / 1000.0 / 500),
                        gFbTicks.Describe("BM_FightingTick" + arg).c_str(), *fighting / *driving);
        }
        benchmarks::PrintTickSeries(times, gFbTicks,
                                    "the same, each unit driving to points within 100 of it",
                                    "BM_FightingShortTripTick", "BM_DrivingShortTripTick",
                                    "fighting / only driving", kFbUnitCounts);
        std::printf("the target search of one unit:\n");
        const auto fewest = times.Time("BM_Search/10");
        for (const int count : kFbEnemyCounts) {
            const auto search = times.Time("BM_Search/" + std::to_string(count));
            if (!search || !fewest) continue;
            std::printf("  %4d visible enemies: %.2f us (%.2f x the search among 10)\n", count,
                        *search / 1000.0, *search / *fewest);
        }
    });
    ReleaseFightingCrowd();
    gFbCrowd.players[0].reset();
    gFbCrowd.players[1].reset();
    map::GameMap::Instance().Clear();
    return result;
}
