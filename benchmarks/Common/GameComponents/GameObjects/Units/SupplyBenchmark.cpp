// The tick of 500, 2,000 and 8,000 trucks of two players driving to random points, one in
// twenty a repair truck whose supply micro-AI looks among its player's units for damaged ones
// (a third of them are) and serves them, driven by the tests' tick driver: microseconds per
// unit and tick, the growth from 500 (1: flat), the median and the worst tick, and the ratio
// to the same units without supply trucks in the same run. Then the same with trips of one
// length: each customer drives to a random point within 100 of where it stands, so that a path
// search expands about as many cells on every size of map.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/Crowd.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/OpenGround.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/TickSeries.h"
#include "benchmarks/Support/RatioReporter.h"
#include "benchmarks/Support/Smoke.h"
#include "benchmarks/Support/TickTimes.h"

namespace {

const std::vector<int> kSbUnitCounts = {500, 2000, 8000};
constexpr const wchar_t* kSbRepairTruck = L"Units/repairtruck.dsc";
constexpr float kSbAreaPerUnit = 400.0f;
constexpr int kSbCellSize = 8;
constexpr int kSbWarmTicks = 20;
// Every count runs as many ticks, so that each measures the same stretch of the game.
constexpr int kSbMeasuredTicks = 30;
constexpr int kSbSupplierEvery = 20;
// The length of a trip of the series of one trip length, at most.
constexpr float kSbTrip = 100.0f;

using Unit = boost::intrusive_ptr<objects::Unit>;

struct SupplyCrowd {
    int count = 0;
    bool suppliers = false;
    // Trips end within this of where they start; 0: anywhere on the map.
    float trip = 0.0f;
    float half = 0.0f;
    std::vector<Unit> units;
    boost::intrusive_ptr<objects::Player> players[2];
    std::mt19937 random{11};
};

SupplyCrowd gSbCrowd;
benchmarks::TickTimes gSbTicks;

void ReleaseSupplyCrowd() {
    for (const auto& unit : gSbCrowd.units)
        unit->StopSupplying();
    benchmarks::TakeOffMap(gSbCrowd.units, false);
    gSbCrowd.count = 0;
}

math::vec3 SbRandomPoint(SupplyCrowd& crowd) {
    return benchmarks::RandomGroundPoint(crowd.random, crowd.half, 4.0f);
}

// Customers drive about; the supply trucks are left to their micro-AI.
void SbSendOnTheirWay(SupplyCrowd& crowd) {
    for (const auto& unit : crowd.units) {
        if (unit->GetDesc().SupplyType == 0 &&
            !(unit->MovingFlags & objects::moving_flags::kMoving))
            unit->StartMoving(benchmarks::RandomTripEnd(crowd.random, unit->GetPosition(),
                                                        crowd.trip, crowd.half, 4.0f),
                              0.0f, false);
    }
}

Unit SbUnit(const wchar_t* desc, const math::vec3& point,
            const boost::intrusive_ptr<objects::Player>& owner) {
    objects::Transformation place;
    place.SetPosition(point);
    Unit unit = objects::AsUnitPtr(objects::CreateGameObject(desc, place));
    map::GameMap::Instance().RegisterObject(unit);
    unit->Activate();
    unit->AbilityFlags |= objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
    unit->SetPlayer(owner);
    return unit;
}

void SbBuildMap(int count, SupplyCrowd& crowd) {
    crowd.half = benchmarks::BuildOpenGround(count, kSbAreaPerUnit, kSbCellSize);
    crowd.random.seed(11);
}

SupplyCrowd& Crowd(int count, bool suppliers, float trip, testing_support::TickDriver& driver) {
    SupplyCrowd& crowd = gSbCrowd;
    if (crowd.count == count && crowd.suppliers == suppliers && crowd.trip == trip) return crowd;
    ReleaseSupplyCrowd();
    SbBuildMap(count, crowd);
    for (int i = 0; i < count; ++i) {
        const bool supplier = suppliers && i % kSbSupplierEvery == 0;
        Unit unit = SbUnit(supplier ? kSbRepairTruck : unit_testing::UnitWorld::kTruck,
                           SbRandomPoint(crowd), crowd.players[i % 2]);
        if (!supplier && i % 3 == 0) unit->Health = 0.5f * unit->GetMaxHealth();
        crowd.units.push_back(std::move(unit));
    }
    crowd.count = count;
    crowd.suppliers = suppliers;
    crowd.trip = trip;
    testing_support::TickDriver::SetRandomState(1);
    for (int tick = 0; tick < kSbWarmTicks; ++tick) {
        SbSendOnTheirWay(crowd);
        driver.Step();
    }
    return crowd;
}

void RunTicks(benchmark::State& state, const char* run, bool suppliers, float trip = 0.0f) {
    testing_support::TickDriver driver;
    SupplyCrowd& crowd = Crowd(static_cast<int>(state.range(0)), suppliers, trip, driver);
    const std::string name = std::string(run) + "/" + std::to_string(crowd.count);
    for (auto _ : state) {
        SbSendOnTheirWay(crowd);
        gSbTicks.Time(name, [&driver] { driver.Step(); });
    }
    state.SetItemsProcessed(state.iterations() * crowd.count);
}

void BM_SupplyTick(benchmark::State& state) {
    RunTicks(state, "BM_SupplyTick", true);
}

void BM_PlainTick(benchmark::State& state) {
    RunTicks(state, "BM_PlainTick", false);
}

void BM_SupplyShortTripTick(benchmark::State& state) {
    RunTicks(state, "BM_SupplyShortTripTick", true, kSbTrip);
}

void BM_PlainShortTripTick(benchmark::State& state) {
    RunTicks(state, "BM_PlainShortTripTick", false, kSbTrip);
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
    truck.SupplyRepairCost = 1;
    // The repair truck: the truck's kind with a crew member to carry the tools.
    boost::intrusive_ptr<objects::VehicleDesc> repair(new objects::VehicleDesc);
    repair->Health = 80.0f;
    repair->Ammo = 1000000;
    repair->BoundingRadius = 3.0f;
    repair->TerrainDescriptors[0].MaxSpeed = 0.5f;
    repair->TerrainDescriptors[0].MaxAcceleration = 0.1f;
    repair->AlarmRange = 100.0f;
    repair->Crew = 1;
    repair->CrewDescName = unit_testing::UnitWorld::kRifleman;
    repair->CrewDescriptors.resize(1);
    repair->SupplyType = 2;
    repair->SupplyingRate = 1.0f;
    repair->Armament.Ammo2 = 1;
    world.WriteDesc(kSbRepairTruck, repair);
    gSbCrowd.players[0] = object_testing::ObjectWorld::AddPlayer(3, 1);
    gSbCrowd.players[1] = object_testing::ObjectWorld::AddPlayer(4, 2);
    for (const int count : kSbUnitCounts) {
        benchmark::RegisterBenchmark("BM_SupplyTick", BM_SupplyTick)
            ->Arg(count)
            ->Iterations(benchmarks::Iterations(kSbMeasuredTicks));
        benchmark::RegisterBenchmark("BM_PlainTick", BM_PlainTick)
            ->Arg(count)
            ->Iterations(benchmarks::Iterations(kSbMeasuredTicks));
    }
    // After the series above, so that theirs run as they always did.
    for (const int count : kSbUnitCounts) {
        benchmark::RegisterBenchmark("BM_SupplyShortTripTick", BM_SupplyShortTripTick)
            ->Arg(count)
            ->Iterations(benchmarks::Iterations(kSbMeasuredTicks));
        benchmark::RegisterBenchmark("BM_PlainShortTripTick", BM_PlainShortTripTick)
            ->Arg(count)
            ->Iterations(benchmarks::Iterations(kSbMeasuredTicks));
    }
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    const int result = benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::printf("one tick of units of two players, one in %d a repair truck:\n",
                    kSbSupplierEvery);
        const auto first = times.Time("BM_SupplyTick/500");
        for (const int count : kSbUnitCounts) {
            const std::string arg = "/" + std::to_string(count);
            const auto supplied = times.Time("BM_SupplyTick" + arg);
            const auto plain = times.Time("BM_PlainTick" + arg);
            if (!supplied || !plain || !first) continue;
            const double perUnit = *supplied / 1000.0 / count;
            std::printf("  %5d units: %.3f us per unit-tick (growth %.2f), %s, "
                        "with supply trucks / without %.2f\n",
                        count, perUnit, perUnit / (*first / 1000.0 / 500),
                        gSbTicks.Describe("BM_SupplyTick" + arg).c_str(), *supplied / *plain);
        }
        benchmarks::PrintTickSeries(times, gSbTicks,
                                    "the same, the customers driving to points within 100 of them",
                                    "BM_SupplyShortTripTick", "BM_PlainShortTripTick",
                                    "with supply trucks / without", kSbUnitCounts);
    });
    ReleaseSupplyCrowd();
    gSbCrowd.players[0].reset();
    gSbCrowd.players[1].reset();
    map::GameMap::Instance().Clear();
    return result;
}
