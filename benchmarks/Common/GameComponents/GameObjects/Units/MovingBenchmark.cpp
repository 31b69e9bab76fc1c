// The moving tick of 500, 2,000 and 8,000 trucks driving to random points at one density
// (one unit per 20 x 20 on a flat grid of 8-unit cells), driven by the tests' tick driver:
// microseconds per unit and tick, the growth from 500 (1: flat), the median and the worst tick,
// and the ratio to as many standing units in the same run. Then the same with trips of one
// length: each unit drives to a random point within 100 of where it stands, so that a path
// search expands about as many cells on every size of map. Then the standing units alone, and
// standing units on ground whose blocks each keep one cell for all their places (as a mission
// stores flat ground), against the same units on ground of a cell per place.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridMap.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/Crowd.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/OpenGround.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/TickSeries.h"
#include "benchmarks/Support/RatioReporter.h"
#include "benchmarks/Support/Smoke.h"
#include "benchmarks/Support/TickTimes.h"

namespace {

const std::vector<int> kMbUnitCounts = {500, 2000, 8000};
constexpr float kMbAreaPerUnit = 400.0f;
constexpr int kMbCellSize = 8;
// Ticks run before measuring, so that the drivers are under way.
constexpr int kMbWarmTicks = 20;
// Every count runs as many ticks, so that each measures the same stretch of the game.
constexpr int kMbMeasuredTicks = 30;
// The length of a trip of the series of one trip length, at most.
constexpr float kMbTrip = 100.0f;
// Cells per block side of the ground of shared cells.
constexpr std::int32_t kMbSharedBlockSide = 8;

struct MovingCrowd {
    int count = 0;
    bool driving = false;
    // Trips end within this of where they start; 0: anywhere on the map.
    float trip = 0.0f;
    // The ground's blocks keep one cell each.
    bool sharedCells = false;
    float half = 0.0f;
    std::vector<boost::intrusive_ptr<unit_testing::TestVehicle>> units;
    std::mt19937 random{11};
};

MovingCrowd gMbCrowd;
benchmarks::TickTimes gMbTicks;

void ReleaseMovingCrowd() {
    benchmarks::TakeOffMap(gMbCrowd.units, false);
    gMbCrowd.count = 0;
}

math::vec3 RandomPoint(MovingCrowd& crowd) {
    return benchmarks::RandomGroundPoint(crowd.random, crowd.half, 4.0f);
}

// Units that stand keep driving to new random points.
void SendOnTheirWay(MovingCrowd& crowd) {
    if (!crowd.driving) return;
    for (const auto& unit : crowd.units) {
        if (!(unit->MovingFlags & objects::moving_flags::kMoving))
            unit->StartMoving(benchmarks::RandomTripEnd(crowd.random, unit->GetPosition(),
                                                        crowd.trip, crowd.half, 4.0f),
                              0.0f, false);
    }
}

// The open ground's one block of cells made into blocks of kMbSharedBlockSide cells a side,
// each keeping the one cell that stands for all its places.
void ShareGroundCells() {
    map::GridMap::Grid& grid = map::GameMap::Instance().GetGridMap().GetGrid();
    const map::Cell shared = grid.Cells.front().front();
    grid.PatchSize = kMbSharedBlockSide;
    grid.PatchCount = (grid.Dimension + kMbSharedBlockSide - 1) / kMbSharedBlockSide;
    grid.Cells.assign(std::size_t(grid.PatchCount) * std::size_t(grid.PatchCount),
                      std::vector<map::Cell>(1, shared));
}

MovingCrowd& Crowd(int count, bool driving, float trip, bool sharedCells,
                   testing_support::TickDriver& driver) {
    MovingCrowd& crowd = gMbCrowd;
    if (crowd.count == count && crowd.driving == driving && crowd.trip == trip &&
        crowd.sharedCells == sharedCells)
        return crowd;
    ReleaseMovingCrowd();
    crowd.half = benchmarks::BuildOpenGround(count, kMbAreaPerUnit, kMbCellSize);
    if (sharedCells) ShareGroundCells();
    crowd.random.seed(11);
    for (int i = 0; i < count; ++i) {
        auto unit = unit_testing::UnitWorld::MakeTruck(RandomPoint(crowd));
        map::GameMap::Instance().RegisterObject(unit);
        unit->Activate();
        unit->AbilityFlags |= objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
        crowd.units.push_back(std::move(unit));
    }
    crowd.count = count;
    crowd.driving = driving;
    crowd.trip = trip;
    crowd.sharedCells = sharedCells;
    testing_support::TickDriver::SetRandomState(1);
    for (int tick = 0; tick < kMbWarmTicks; ++tick) {
        SendOnTheirWay(crowd);
        driver.Step();
    }
    return crowd;
}

void RunTicks(benchmark::State& state, const char* run, bool driving, float trip = 0.0f,
              bool sharedCells = false) {
    testing_support::TickDriver driver;
    MovingCrowd& crowd =
        Crowd(static_cast<int>(state.range(0)), driving, trip, sharedCells, driver);
    const std::string name = std::string(run) + "/" + std::to_string(crowd.count);
    for (auto _ : state) {
        SendOnTheirWay(crowd);
        gMbTicks.Time(name, [&driver] { driver.Step(); });
    }
    state.SetItemsProcessed(state.iterations() * crowd.count);
}

void BM_DrivingTick(benchmark::State& state) {
    RunTicks(state, "BM_DrivingTick", true);
}

void BM_StandingTick(benchmark::State& state) {
    RunTicks(state, "BM_StandingTick", false);
}

void BM_ShortTripTick(benchmark::State& state) {
    RunTicks(state, "BM_ShortTripTick", true, kMbTrip);
}

void BM_StandingOnSharedCellsTick(benchmark::State& state) {
    RunTicks(state, "BM_StandingOnSharedCellsTick", false, 0.0f, true);
}

} // namespace

int main(int argc, char** argv) {
    const unit_testing::UnitWorld world;
    objects::VehicleDesc& truck = unit_testing::UnitWorld::TruckDesc();
    truck.Crew = 0; // no crew, so that the trucks can move without one
    truck.CrewDescriptors.clear();
    truck.Fuel = 0;
    truck.BoundingRadius = 3.0f;
    truck.TerrainDescriptors[0].MaxSpeed = 0.5f;
    truck.TerrainDescriptors[0].MaxAcceleration = 0.1f;
    for (const int count : kMbUnitCounts) {
        benchmark::RegisterBenchmark("BM_DrivingTick", BM_DrivingTick)
            ->Arg(count)
            ->Iterations(benchmarks::Iterations(kMbMeasuredTicks));
        benchmark::RegisterBenchmark("BM_StandingTick", BM_StandingTick)
            ->Arg(count)
            ->Iterations(benchmarks::Iterations(kMbMeasuredTicks));
    }
    // After the series above, so that theirs run as they always did.
    for (const int count : kMbUnitCounts)
        benchmark::RegisterBenchmark("BM_ShortTripTick", BM_ShortTripTick)
            ->Arg(count)
            ->Iterations(benchmarks::Iterations(kMbMeasuredTicks));
    for (const int count : kMbUnitCounts)
        benchmark::RegisterBenchmark("BM_StandingOnSharedCellsTick", BM_StandingOnSharedCellsTick)
            ->Arg(count)
            ->Iterations(benchmarks::Iterations(kMbMeasuredTicks));
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    const int result = benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::printf("one tick of units driving to random points, microseconds per unit:\n");
        const auto first = times.Time("BM_DrivingTick/500");
        for (const int count : kMbUnitCounts) {
            const std::string arg = "/" + std::to_string(count);
            const auto driving = times.Time("BM_DrivingTick" + arg);
            const auto standing = times.Time("BM_StandingTick" + arg);
            if (!driving || !standing || !first) continue;
            const double perUnit = *driving / 1000.0 / count;
            std::printf("  %5d units: %.3f per unit-tick (growth %.2f), %s, driving / standing "
                        "%.2f\n",
                        count, perUnit, perUnit / (*first / 1000.0 / 500),
                        gMbTicks.Describe("BM_DrivingTick" + arg).c_str(), *driving / *standing);
        }
        benchmarks::PrintTickSeries(
            times, gMbTicks, "one tick of units driving to random points within 100 of them",
            "BM_ShortTripTick", "BM_StandingTick", "driving / standing", kMbUnitCounts);
        benchmarks::PrintTickSeries(times, gMbTicks, "one tick of standing units",
                                    "BM_StandingTick", "BM_DrivingTick", "standing / driving",
                                    kMbUnitCounts);
        benchmarks::PrintTickSeries(times, gMbTicks,
                                    "one tick of units standing on blocks of one shared cell",
                                    "BM_StandingOnSharedCellsTick", "BM_StandingTick",
                                    "shared cells / a cell per place", kMbUnitCounts);
    });
    ReleaseMovingCrowd();
    map::GameMap::Instance().Clear();
    return result;
}
