// The tick of 100, 400 and 1,600 armed soldiers of two sides standing in a crowd where each side
// sees every soldier of the other (their rifles have no power, but most direct hits on a soldier
// still wound it by 50, so soldiers die and the ticks include their removal): microseconds
// per soldier and tick, the growth from 100 (1: flat) and the ratio to as many tanks of the
// same sides in the same run. Then a garrisoned soldier's target choice among 100, 1,000 and
// 10,000 visible enemies within its alarm range, and among 625, 2,500 and 10,000 at one density
// (the ground grows with them, about 100 within the alarm range at each step).
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/LandUnitWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/Crowd.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/OpenGround.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/SearchSeries.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

using object_testing::LandUnitWorld;

const std::vector<int> kSbCounts = {100, 400, 1600};
const std::vector<int> kSbEnemyCounts = {100, 1000, 10000};
const std::vector<int> kSbSpreadCounts = {625, 2500, 10000};
// The ground of one enemy at one density: about 100 lie within the alarm range of 100.
constexpr float kSbAreaPerEnemy = 314.0f;
constexpr float kSbAreaPerUnit = 400.0f;
constexpr int kSbCellSize = 8;
constexpr int kSbWarmTicks = 20;
constexpr int kSbTicks = 300;

struct SoldierCrowd : benchmarks::TwoSides {
    int count = 0;
    bool soldiers = false;
    float half = 0.0f;
    std::vector<objects::GameObjectPtr> units;
    std::mt19937 random{11};
};

SoldierCrowd gSbCrowd;

void ReleaseSoldierCrowd() {
    benchmarks::TakeOffMap(gSbCrowd.units, true);
    gSbCrowd.ClearSides();
    gSbCrowd.count = 0;
}

void SbBuildMap(int count, SoldierCrowd& crowd) {
    crowd.half = benchmarks::BuildOpenGround(count, kSbAreaPerUnit, kSbCellSize);
    crowd.random.seed(11);
}

SoldierCrowd& Crowd(int count, bool soldiers, testing_support::TickDriver& driver) {
    SoldierCrowd& crowd = gSbCrowd;
    if (crowd.count == count && crowd.soldiers == soldiers) return crowd;
    ReleaseSoldierCrowd();
    SbBuildMap(count, crowd);
    const std::wstring desc = soldiers ? LandUnitWorld::kLuRifleman : LandUnitWorld::kLuTank;
    for (int i = 0; i < count; ++i) {
        const int side = i % 2;
        const objects::GameObjectPtr unit = benchmarks::PlaceOnOpenGround(
            desc, benchmarks::RandomGroundPoint(crowd.random, crowd.half, 4.0f),
            crowd.players[side]);
        crowd.sides[side].push_back(unit);
        crowd.units.push_back(unit);
    }
    crowd.count = count;
    crowd.soldiers = soldiers;
    crowd.ShowEachOther(driver);
    testing_support::TickDriver::SetRandomState(1);
    driver.Run(kSbWarmTicks);
    return crowd;
}

void RunTicks(benchmark::State& state, bool soldiers) {
    testing_support::TickDriver driver;
    SoldierCrowd& crowd = Crowd(static_cast<int>(state.range(0)), soldiers, driver);
    for (auto _ : state)
        driver.Run(kSbTicks);
    driver.SetPlayerListsHook({});
    state.SetItemsProcessed(state.iterations() * crowd.count * kSbTicks);
}

void BM_SoldierTicks(benchmark::State& state) {
    RunTicks(state, true);
}

void BM_TankTicks(benchmark::State& state) {
    RunTicks(state, false);
}

// A garrisoned soldier's choice at the origin among the enemies spread over the square of the
// half-width, on a map built for the units.
void ChooseHouseTarget(benchmark::State& state, int mapUnits, float areaPerUnit, float spread) {
    ReleaseSoldierCrowd();
    SoldierCrowd& crowd = gSbCrowd;
    const float half = benchmarks::BuildOpenGround(mapUnits, areaPerUnit, kSbCellSize);
    crowd.random.seed(11);
    const auto chooser = boost::static_pointer_cast<objects::Soldier>(
        benchmarks::PlaceOnOpenGround(LandUnitWorld::kLuRifleman, {0, 0, 0}, crowd.players[0]));
    crowd.units.push_back(chooser);
    for (int i = 0; i < state.range(0); ++i) {
        const objects::GameObjectPtr enemy = benchmarks::PlaceOnOpenGround(
            LandUnitWorld::kLuRifleman,
            benchmarks::RandomGroundPoint(crowd.random, spread > 0.0f ? spread : half, 4.0f),
            crowd.players[1]);
        enemy->TargetCost = 1 + i % 7;
        crowd.sides[1].push_back(enemy);
        crowd.units.push_back(enemy);
    }
    crowd.players[0]->VisibleEnemies = crowd.sides[1];
    for (auto _ : state)
        benchmark::DoNotOptimize(chooser->SelectHouseTarget().get());
    crowd.players[0]->VisibleEnemies.clear();
    ReleaseSoldierCrowd();
}

// Every enemy within the alarm range.
void BM_HouseTarget(benchmark::State& state) {
    ChooseHouseTarget(state, 4000, kSbAreaPerUnit, 70.0f);
}

// The enemies over the whole ground, which grows with them.
void BM_HouseTargetOneDensity(benchmark::State& state) {
    ChooseHouseTarget(state, static_cast<int>(state.range(0)), kSbAreaPerEnemy, 0.0f);
}

} // namespace

int main(int argc, char** argv) {
    const LandUnitWorld world;
    auto& rifleman =
        static_cast<objects::SoldierDesc&>(LandUnitWorld::Desc(LandUnitWorld::kLuRifleman));
    benchmarks::ArmCrowdRifleman(rifleman);
    gSbCrowd.players[0] = object_testing::ObjectWorld::AddPlayer(3, 1);
    gSbCrowd.players[1] = object_testing::ObjectWorld::AddPlayer(4, 2);
    for (const int count : kSbCounts) {
        benchmark::RegisterBenchmark("BM_SoldierTicks", BM_SoldierTicks)->Arg(count);
        benchmark::RegisterBenchmark("BM_TankTicks", BM_TankTicks)->Arg(count);
    }
    for (const int count : kSbEnemyCounts)
        benchmark::RegisterBenchmark("BM_HouseTarget", BM_HouseTarget)->Arg(count);
    for (const int count : kSbSpreadCounts)
        benchmark::RegisterBenchmark("BM_HouseTargetOneDensity", BM_HouseTargetOneDensity)
            ->Arg(count);
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    const int result = benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::printf("%d ticks of soldiers of two sides fighting:\n", kSbTicks);
        const auto first = times.Time("BM_SoldierTicks/100");
        for (const int count : kSbCounts) {
            const std::string arg = "/" + std::to_string(count);
            const auto soldiers = times.Time("BM_SoldierTicks" + arg);
            const auto tanks = times.Time("BM_TankTicks" + arg);
            if (!soldiers || !tanks || !first) continue;
            const double perTick = *soldiers / 1000.0 / count / kSbTicks;
            std::printf("  %5d soldiers: %.3f us per soldier-tick (growth %.2f), "
                        "soldiers / as many tanks %.2f\n",
                        count, perTick, perTick / (*first / 1000.0 / 100 / kSbTicks),
                        *soldiers / *tanks);
        }
        benchmarks::PrintSearchSeries(times, "a garrisoned soldier's target choice",
                                      "BM_HouseTarget", kSbEnemyCounts);
        benchmarks::PrintSearchSeries(times,
                                      "the same at one density (about 100 within the alarm range)",
                                      "BM_HouseTargetOneDensity", kSbSpreadCounts);
    });
    ReleaseSoldierCrowd();
    gSbCrowd.players[0].reset();
    gSbCrowd.players[1].reset();
    map::GameMap::Instance().Clear();
    return result;
}
