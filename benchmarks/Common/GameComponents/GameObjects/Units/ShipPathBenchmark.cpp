// Path requests of a ship on open water among other ships around it, whose hulls and paths its
// step costs weigh: microseconds per request, the ratio to the request among none and the growth
// per step, in one run. Two series: 0, 10 and 40 ships in one square of 220 m (denser at each
// step), and 40, 160 and 640 ships at one density, the water growing with them while the
// requests and the ships' trips stay as long. At one density the requests keep to the middle
// quarter of the smallest water, so that ships stand all round them at every size.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "Common/GameComponents/GameObjects/UnitKinds/SeaAirWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

using sea_air_testing::SeaAirWorld;

constexpr int kSbCellSize = 8;
// The square of the requests and of the first world, and a grid of 32 cells (256 m) over it.
constexpr float kSbSquare = 220.0f;
constexpr int kSbGridDimension = 32;
constexpr int kSbRequests = 32;
const std::vector<int> kSbDenseCounts = {0, 10, 40};
// At one density: 10 ships to the square, the water's side doubling with every 4x ships.
const std::vector<int> kSbSpreadCounts = {40, 160, 640};
constexpr int kSbSpreadPerSquare = 10;

// The searching ship, the ships around it and the requests, for one count of ships.
struct SbWaterWorld {
    int count = -1;
    bool spread = false;
    boost::intrusive_ptr<objects::Ship> searcher;
    std::vector<objects::GameObjectPtr> others;
    std::vector<std::pair<math::vec3, math::vec3>> requests;
};

SbWaterWorld gSbWorld;

void SbRelease() {
    for (const objects::GameObjectPtr& ship : gSbWorld.others)
        ship->Deactivate();
    if (gSbWorld.searcher) gSbWorld.searcher->Deactivate();
    gSbWorld = SbWaterWorld();
    map::GameMap::Instance().Clear();
}

boost::intrusive_ptr<objects::Ship> SbShipAt(const math::vec3& position) {
    auto ship = SeaAirWorld::Make<objects::Ship>(SeaAirWorld::kShip, position);
    map::GameMap::Instance().RegisterObject(ship);
    ship->Activate();
    return ship;
}

void SbSetMapSize(int dimension) {
    map::MapInfoData data;
    data.MapSize = float(dimension * kSbCellSize);
    data.PatchSize = 64.0f;
    map::MapInfo::Instance().SetData(data);
    map::MapInfo::Instance().UpdateDerived();
}

// Water of the grid's dimension, every cell 5 m deep.
void SbBuildWater(int dimension) {
    SbSetMapSize(dimension);
    map::GameMap& gameMap = map::GameMap::Instance();
    gameMap.BuildTrees();
    map_test::BuildGrid(gameMap.GetGridMap(), dimension, kSbCellSize, 0.0f,
                        [](map::Cell& cell, std::int32_t, std::int32_t) { cell.WaterDepth = 500; });
}

SbWaterWorld& SbWorldOf(int count, bool spread) {
    if (gSbWorld.count == count && gSbWorld.spread == spread) return gSbWorld;
    SbRelease();
    // The side of the water the ships take: the square, or at one density as many squares as
    // there are tens of ships.
    const int sides = spread ? int(std::lround(std::sqrt(count / kSbSpreadPerSquare))) : 1;
    SbBuildWater(kSbGridDimension * sides);
    const float half = kSbSquare * 0.5f * float(sides);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> anywhere(-half, half);
    std::uniform_real_distribution<float> inSquare(-kSbSquare * 0.5f, kSbSquare * 0.5f);
    gSbWorld.searcher = SbShipAt({0.0f, 0.0f, 0.0f});
    for (int i = 0; i < count; ++i) {
        const math::vec3 at{anywhere(random), 0.0f, anywhere(random)};
        auto ship = SbShipAt(at);
        // Half of them under way along a path of their own: anywhere on the water, or at one
        // density within a square's reach.
        if (i % 2 == 0) {
            math::vec3 to{anywhere(random), 0.0f, anywhere(random)};
            if (spread) {
                to = math::vec3{std::clamp(at.x + inSquare(random), -half, half), 0.0f,
                                std::clamp(at.z + inSquare(random), -half, half)};
            }
            ship->NextUnitStateRef().MovingState = objects::UMS_Moving;
            ship->SetPath(ship->FindPath(ship->GetPosition(), to, false));
        }
        gSbWorld.others.push_back(ship);
    }
    gSbWorld.searcher->NearbyUnits = gSbWorld.others;
    for (int i = 0; i < kSbRequests; ++i)
        gSbWorld.requests.push_back({{inSquare(random), 0.0f, inSquare(random)},
                                     {inSquare(random), 0.0f, inSquare(random)}});
    gSbWorld.count = count;
    gSbWorld.spread = spread;
    return gSbWorld;
}

void SbRequestPaths(benchmark::State& state, bool spread) {
    SbWaterWorld& world = SbWorldOf(static_cast<int>(state.range(0)), spread);
    // Every iteration makes all the requests, so that every run (and an instruction count of
    // any length) takes the same mix.
    for (auto _ : state) {
        for (const auto& request : world.requests) {
            world.searcher->NextStateRef().Epoch = 0;
            world.searcher->NextObstacleTick = 1; // the ships around stay as they are
            benchmark::DoNotOptimize(
                world.searcher->FindPath(request.first, request.second, false));
        }
    }
    state.SetItemsProcessed(state.iterations() * kSbRequests);
}

void BM_ShipPathRequests(benchmark::State& state) {
    SbRequestPaths(state, false);
}

void BM_ShipPathRequestsAtOneDensity(benchmark::State& state) {
    SbRequestPaths(state, true);
}

// Microseconds per request, the ratio to the request among none and the growth per step.
void SbPrintSeries(const benchmarks::RatioReporter& times, const char* title, const char* name,
                   const std::vector<int>& counts) {
    std::printf("%s, microseconds per request:\n", title);
    const auto alone = times.Time("BM_ShipPathRequests/0");
    std::optional<double> previous;
    for (const int count : counts) {
        const auto time = times.Time(std::string(name) + "/" + std::to_string(count));
        if (!time || !alone) continue;
        std::printf("  %3d ships: %.1f (ratio to none %.2f", count, *time / 1000.0 / kSbRequests,
                    *time / *alone);
        if (previous) std::printf(", x%.2f the step before", *time / *previous);
        std::printf(")\n");
        previous = time;
    }
}

} // namespace

int main(int argc, char** argv) {
    SbSetMapSize(kSbGridDimension);
    const SeaAirWorld world;
    auto& ship = dynamic_cast<objects::ShipDesc&>(SeaAirWorld::Desc(SeaAirWorld::kShip));
    ship.WaterDepth = 2.0f;
    ship.BoundingRadius = 10.0f;
    ship.GetModel()->Box = math::box({}, {25.0f, 3.0f, 4.0f});
    for (const int count : kSbDenseCounts)
        benchmark::RegisterBenchmark("BM_ShipPathRequests", BM_ShipPathRequests)->Arg(count);
    for (const int count : kSbSpreadCounts)
        benchmark::RegisterBenchmark("BM_ShipPathRequestsAtOneDensity",
                                     BM_ShipPathRequestsAtOneDensity)
            ->Arg(count);
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    const int result = benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        SbPrintSeries(times, "ship path requests among other ships in one square",
                      "BM_ShipPathRequests", kSbDenseCounts);
        SbPrintSeries(times, "ship path requests among other ships at one density",
                      "BM_ShipPathRequestsAtOneDensity", kSbSpreadCounts);
    });
    SbRelease();
    return result;
}
