// Path requests of a ship on open water among 0, 10 and 40 other ships around it, whose hulls
// and paths its step costs weigh: microseconds per request and the ratio to the request among
// none, in one run.
#include <cstdio>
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

constexpr int kSbGridDimension = 32;
constexpr int kSbCellSize = 8; // a map of 256
constexpr int kSbRequests = 32;
const std::vector<int> kSbShipCounts = {0, 10, 40};

// The searching ship, the ships around it and the requests, for one count of ships.
struct SbWaterWorld {
    int count = -1;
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

SbWaterWorld& SbWorldOf(int count) {
    if (gSbWorld.count == count) return gSbWorld;
    SbRelease();
    map::GameMap& gameMap = map::GameMap::Instance();
    gameMap.BuildTrees();
    map_test::BuildGrid(gameMap.GetGridMap(), kSbGridDimension, kSbCellSize, 0.0f,
                        [](map::Cell& cell, std::int32_t, std::int32_t) { cell.WaterDepth = 500; });
    std::mt19937 random(11);
    std::uniform_real_distribution<float> anywhere(-110.0f, 110.0f);
    gSbWorld.searcher = SbShipAt({0.0f, 0.0f, 0.0f});
    for (int i = 0; i < count; ++i) {
        auto ship = SbShipAt({anywhere(random), 0.0f, anywhere(random)});
        // Half of them under way along a path of their own.
        if (i % 2 == 0) {
            ship->NextUnitStateRef().MovingState = objects::UMS_Moving;
            ship->SetPath(ship->FindPath(ship->GetPosition(),
                                         {anywhere(random), 0.0f, anywhere(random)}, false));
        }
        gSbWorld.others.push_back(ship);
    }
    gSbWorld.searcher->NearbyUnits = gSbWorld.others;
    for (int i = 0; i < kSbRequests; ++i)
        gSbWorld.requests.push_back({{anywhere(random), 0.0f, anywhere(random)},
                                     {anywhere(random), 0.0f, anywhere(random)}});
    gSbWorld.count = count;
    return gSbWorld;
}

void BM_ShipPathRequests(benchmark::State& state) {
    SbWaterWorld& world = SbWorldOf(static_cast<int>(state.range(0)));
    std::size_t next = 0;
    for (auto _ : state) {
        const auto& request = world.requests[next++ % world.requests.size()];
        world.searcher->NextStateRef().Epoch = 0;
        world.searcher->NextObstacleTick = 1; // the ships around stay as they are
        benchmark::DoNotOptimize(world.searcher->FindPath(request.first, request.second, false));
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv) {
    map::MapInfoData data;
    data.MapSize = kSbGridDimension * kSbCellSize;
    data.PatchSize = 64.0f;
    map::MapInfo::Instance().SetData(data);
    map::MapInfo::Instance().UpdateDerived();
    const SeaAirWorld world;
    auto& ship = dynamic_cast<objects::ShipDesc&>(SeaAirWorld::Desc(SeaAirWorld::kShip));
    ship.WaterDepth = 2.0f;
    ship.BoundingRadius = 10.0f;
    ship.GetModel()->Box = math::box({}, {25.0f, 3.0f, 4.0f});
    for (const int count : kSbShipCounts)
        benchmark::RegisterBenchmark("BM_ShipPathRequests", BM_ShipPathRequests)->Arg(count);
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    const int result = benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::printf("ship path requests among other ships, microseconds per request:\n");
        const auto alone = times.Time("BM_ShipPathRequests/0");
        for (const int count : kSbShipCounts) {
            const auto time = times.Time("BM_ShipPathRequests/" + std::to_string(count));
            if (!time || !alone) continue;
            std::printf("  %2d ships: %.1f (ratio to none %.2f)\n", count, *time / 1000.0,
                        *time / *alone);
        }
    });
    SbRelease();
    return result;
}
