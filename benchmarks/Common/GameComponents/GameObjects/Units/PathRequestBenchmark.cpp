// Path requests of a unit, whose callbacks weigh terrain, slopes and the units around, against
// the same searches over the same grid at a plain distance cost, in one run: requests per
// second and the ratio. Then the units around a unit (CollectObstacles) among 500, 2,000 and
// 8,000 units at one density: microseconds per call and the growth from 500 (1: flat), against
// a plain scan of every unit kept here for comparison (which grows with the count).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "benchmarks/Common/GameComponents/Map/OctileAgent.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

constexpr int kGridDimension = 64;
constexpr int kGridCellSize = 4; // a map of 256
constexpr int kRequests = 64;
const std::vector<int> kUnitCounts = {500, 2000, 8000};
constexpr float kAreaPerUnit = 400.0f; // one unit per 20 x 20

void PrbSetMapSize(float size) {
    map::MapInfoData data;
    data.MapSize = size;
    data.PatchSize = 64.0f;
    map::MapInfo::Instance().SetData(data);
    map::MapInfo::Instance().UpdateDerived();
}

// A hilly grid with blocked cells, one truck on it, and the requests both searches make.
struct SearchWorld {
    boost::intrusive_ptr<unit_testing::TestVehicle> truck;
    std::vector<std::pair<math::vec3, math::vec3>> requests;
};

// Made on first use, let go at the end of main while the world of descs still stands.
SearchWorld gSearches;

SearchWorld& Searches() {
    if (gSearches.truck) return gSearches;
    map::GameMap& gameMap = map::GameMap::Instance();
    PrbSetMapSize(kGridDimension * kGridCellSize);
    gameMap.Clear();
    gameMap.BuildTrees();
    std::mt19937 random(5);
    std::uniform_int_distribution<int> percent(0, 99);
    map_test::BuildGrid(gameMap.GetGridMap(), kGridDimension, kGridCellSize, 0.0f,
                        [&](map::Cell& cell, std::int32_t, std::int32_t) {
                            const int roll = percent(random);
                            cell.VehiclePassability = roll < 12 ? 100 : roll % 40;
                            cell.Normal.y = roll < 20 ? 0.95f : 1.0f;
                        });
    gSearches.truck = unit_testing::UnitWorld::MakeTruck({-100.0f, 0.0f, -100.0f});
    gameMap.RegisterObject(gSearches.truck);
    gSearches.truck->Activate();
    std::uniform_real_distribution<float> anywhere(-120.0f, 120.0f);
    for (int i = 0; i < kRequests; ++i)
        gSearches.requests.push_back({{anywhere(random), 0.0f, anywhere(random)},
                                      {anywhere(random), 0.0f, anywhere(random)}});
    return gSearches;
}

void BM_UnitPathRequests(benchmark::State& state) {
    SearchWorld& world = Searches();
    std::size_t next = 0;
    for (auto _ : state) {
        const auto& request = world.requests[next++ % world.requests.size()];
        world.truck->NextStateRef().Epoch = 0;
        world.truck->NextObstacleTick = 1; // the units around stay as they are
        benchmark::DoNotOptimize(world.truck->FindPath(request.first, request.second, false));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainPathRequests(benchmark::State& state) {
    SearchWorld& world = Searches();
    benchmarks::OctileAgent agent(kGridCellSize);
    std::size_t next = 0;
    for (auto _ : state) {
        const auto& request = world.requests[next++ % world.requests.size()];
        benchmark::DoNotOptimize(map::GameMap::Instance().GetGridMap().FindPath(
            request.first, request.second, agent, map::PathRequest::Budgeted));
    }
    state.SetItemsProcessed(state.iterations());
}

// Count units spread evenly at random over a square map of their area, without a grid.
struct CrowdWorld {
    int count = 0;
    std::vector<boost::intrusive_ptr<unit_testing::TestVehicle>> units;
};

CrowdWorld gCrowd;

void ReleaseCrowd() {
    for (const auto& unit : gCrowd.units)
        map::GameMap::Instance().UnregisterObject(*unit);
    gCrowd.units.clear();
    gCrowd.count = 0;
}

CrowdWorld& Crowd(int count) {
    CrowdWorld& world = gCrowd;
    if (world.count == count) return world;
    map::GameMap& gameMap = map::GameMap::Instance();
    ReleaseCrowd();
    const float size = std::sqrt(static_cast<float>(count) * kAreaPerUnit);
    PrbSetMapSize(size);
    gameMap.Clear();
    gameMap.BuildTrees();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> anywhere(-size / 2.0f + 1.0f, size / 2.0f - 1.0f);
    for (int i = 0; i < count; ++i) {
        auto unit = unit_testing::UnitWorld::MakeTruck({anywhere(random), 0.0f, anywhere(random)});
        gameMap.RegisterObject(unit);
        unit->Activate();
        world.units.push_back(std::move(unit));
    }
    world.count = count;
    return world;
}

void BM_CollectObstacles(benchmark::State& state) {
    CrowdWorld& world = Crowd(static_cast<int>(state.range(0)));
    std::size_t next = 0;
    for (auto _ : state) {
        objects::Unit& unit = *world.units[next++ % world.units.size()];
        unit.NextObstacleTick = 0;
        benchmark::DoNotOptimize(unit.CollectObstacles());
    }
}

// What the collection would cost by testing every unit of the mission.
void BM_PlainScanObstacles(benchmark::State& state) {
    CrowdWorld& world = Crowd(static_cast<int>(state.range(0)));
    std::vector<objects::GameObjectPtr> found;
    std::size_t next = 0;
    for (auto _ : state) {
        objects::Unit& unit = *world.units[next++ % world.units.size()];
        const float radius = 8.0f * unit.ObstacleRadius;
        found.clear();
        for (const auto& other : world.units) {
            const float reach = radius + other->ObstacleRadius;
            if (other.get() != &unit &&
                (other->LastPosition - unit.LastPosition).LengthSquared() <= reach * reach)
                found.push_back(other);
        }
        benchmark::DoNotOptimize(found.data());
    }
}

void RegisterCrowds() {
    for (const int count : kUnitCounts) {
        benchmark::RegisterBenchmark("BM_CollectObstacles", BM_CollectObstacles)->Arg(count);
        benchmark::RegisterBenchmark("BM_PlainScanObstacles", BM_PlainScanObstacles)->Arg(count);
    }
}

} // namespace

BENCHMARK(BM_UnitPathRequests);
BENCHMARK(BM_PlainPathRequests);

int main(int argc, char** argv) {
    const unit_testing::UnitWorld world;
    objects::VehicleDesc& truck = unit_testing::UnitWorld::TruckDesc();
    truck.Crew = 0; // crews would only slow the set-up
    truck.CrewDescriptors.clear();
    truck.BoundingRadius = 3.0f;
    truck.TerrainDescriptors[0].MaxSpeed = 0.5f;
    RegisterCrowds();
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    const int result = benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::printf("path requests, the unit's callbacks against a plain distance cost:\n");
        times.PrintRatio("time per request, unit / plain", "BM_UnitPathRequests",
                         "BM_PlainPathRequests");
        std::printf("CollectObstacles at one density, microseconds per call:\n");
        const auto first = times.Time("BM_CollectObstacles/500");
        const auto firstScan = times.Time("BM_PlainScanObstacles/500");
        for (const int count : kUnitCounts) {
            const std::string arg = "/" + std::to_string(count);
            const auto collect = times.Time("BM_CollectObstacles" + arg);
            const auto scan = times.Time("BM_PlainScanObstacles" + arg);
            if (!collect || !scan || !first || !firstScan) continue;
            std::printf("  %5d units: collect %.2f (growth %.2f), plain scan %.2f (growth %.2f)\n",
                        count, *collect / 1000.0, *collect / *first, *scan / 1000.0,
                        *scan / *firstScan);
        }
    });
    ReleaseCrowd();
    gSearches = SearchWorld();
    map::GameMap::Instance().Clear();
    return result;
}
