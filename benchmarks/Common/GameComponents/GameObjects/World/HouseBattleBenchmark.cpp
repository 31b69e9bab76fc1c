// The tick of 100, 400 and 1,600 houses, each held by two riflemen of one of two sides, among
// 500, 2,000 and 8,000 armed soldiers of both sides that see every enemy (their rifles do no
// harm, so the battle stays): the houses decide, call soldiers in or have them storm, and their
// garrisons fire from the windows. Prints microseconds per tick, the growth from the smallest
// battle (4 per step: linear in the objects) and the ratio to the soldiers alone in the same
// run.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/World/HouseWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/Crowd.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/OpenGround.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

using house_testing::HouseWorld;

struct HbScale {
    int houses;
    int soldiers;
};
const std::vector<HbScale> kHbScales = {{100, 500}, {400, 2000}, {1600, 8000}};
constexpr float kHbAreaPerObject = 400.0f;
constexpr int kHbCellSize = 8;
constexpr int kHbWarmTicks = 10;
constexpr int kHbTicks = 50;

struct HouseBattle : benchmarks::TwoSides {
    int soldiers = 0;
    int houses = -1;
    std::vector<objects::GameObjectPtr> objects;
    std::mt19937 random{11};
};

HouseBattle gHbBattle;

void ReleaseHouseBattle() {
    benchmarks::TakeOffMap(gHbBattle.objects, true);
    gHbBattle.ClearSides();
    gHbBattle.soldiers = 0;
    gHbBattle.houses = -1;
}

HouseBattle& Battle(int soldiers, int houses, testing_support::TickDriver& driver) {
    HouseBattle& battle = gHbBattle;
    if (battle.soldiers == soldiers && battle.houses == houses) return battle;
    ReleaseHouseBattle();
    const float half =
        benchmarks::BuildOpenGround(soldiers + houses, kHbAreaPerObject, kHbCellSize);
    battle.random.seed(11);
    for (int i = 0; i < soldiers; ++i) {
        const int side = i % 2;
        const objects::GameObjectPtr soldier = benchmarks::PlaceOnOpenGround(
            HouseWorld::kRifleman, benchmarks::RandomGroundPoint(battle.random, half, 8.0f),
            battle.players[side]);
        battle.sides[side].push_back(soldier);
        battle.objects.push_back(soldier);
    }
    for (int i = 0; i < houses; ++i) {
        const auto& owner = battle.players[i % 2];
        const objects::GameObjectPtr house = benchmarks::PlaceOnOpenGround(
            HouseWorld::kBarn, benchmarks::RandomGroundPoint(battle.random, half, 8.0f), owner);
        house->AssignCrew({HouseWorld::kRifleman, HouseWorld::kRifleman}, owner);
        battle.objects.push_back(house);
    }
    battle.soldiers = soldiers;
    battle.houses = houses;
    battle.ShowEachOther(driver);
    testing_support::TickDriver::SetRandomState(1);
    driver.Run(kHbWarmTicks);
    return battle;
}

void RunBattle(benchmark::State& state, bool withHouses) {
    testing_support::TickDriver driver;
    const HbScale& scale = kHbScales[static_cast<std::size_t>(state.range(0))];
    Battle(scale.soldiers, withHouses ? scale.houses : 0, driver);
    for (auto _ : state)
        driver.Run(kHbTicks);
    driver.SetPlayerListsHook({});
}

void BM_HousesAmongSoldiers(benchmark::State& state) {
    RunBattle(state, true);
}

void BM_SoldiersAlone(benchmark::State& state) {
    RunBattle(state, false);
}

} // namespace

int main(int argc, char** argv) {
    const HouseWorld world;
    auto& rifleman = static_cast<objects::SoldierDesc&>(HouseWorld::Desc(HouseWorld::kRifleman));
    benchmarks::ArmHarmlessRifleman(rifleman);
    objects::HouseDesc& barn = HouseWorld::HouseDescOf(HouseWorld::kBarn);
    barn.MicroAIMinTimeout = 5;
    barn.MicroAIMaxTimeout = 20;
    barn.AlarmRange = 100.0f;
    gHbBattle.players[0] = object_testing::ObjectWorld::AddPlayer(3, 1);
    gHbBattle.players[1] = object_testing::ObjectWorld::AddPlayer(4, 2);
    for (std::size_t i = 0; i < kHbScales.size(); ++i) {
        benchmark::RegisterBenchmark("BM_HousesAmongSoldiers", BM_HousesAmongSoldiers)
            ->Arg(static_cast<std::int64_t>(i));
        benchmark::RegisterBenchmark("BM_SoldiersAlone", BM_SoldiersAlone)
            ->Arg(static_cast<std::int64_t>(i));
    }
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    const int result = benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::printf("%d ticks of garrisoned houses among soldiers of two sides:\n", kHbTicks);
        const auto first = times.Time("BM_HousesAmongSoldiers/0");
        const auto firstAlone = times.Time("BM_SoldiersAlone/0");
        for (std::size_t i = 0; i < kHbScales.size(); ++i) {
            const std::string arg = "/" + std::to_string(i);
            const auto battle = times.Time("BM_HousesAmongSoldiers" + arg);
            const auto alone = times.Time("BM_SoldiersAlone" + arg);
            if (!battle || !alone || !first || !firstAlone) continue;
            std::printf("  %4d houses, %4d soldiers: %9.1f us per tick (growth %.2f); "
                        "soldiers alone %9.1f us (growth %.2f); with houses / alone %.2f\n",
                        kHbScales[i].houses, kHbScales[i].soldiers, *battle / 1000.0 / kHbTicks,
                        *battle / *first, *alone / 1000.0 / kHbTicks, *alone / *firstAlone,
                        *battle / *alone);
        }
    });
    ReleaseHouseBattle();
    gHbBattle.players[0].reset();
    gHbBattle.players[1].reset();
    map::GameMap::Instance().Clear();
    return result;
}
