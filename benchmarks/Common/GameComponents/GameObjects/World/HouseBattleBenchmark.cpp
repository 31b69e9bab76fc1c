// The tick of 100, 400 and 1,600 houses, each held by two riflemen of one of two sides, among
// 500, 2,000 and 8,000 armed soldiers of both sides that see every enemy (their rifles have no
// power, but most direct hits on a soldier still wound it by 50, so soldiers die and the ticks
// include their removal): the houses decide, call soldiers in or have them storm, and their
// garrisons fire from the windows. Prints microseconds per tick, the growth from the smallest
// battle (4 per step: linear in the objects) and the ratio to the soldiers alone in the same
// run; then per object and tick with its growth per step (1: linear), and the median and worst
// tick. Every run builds its battle afresh, so that each size times the same ticks of its
// battle, and every tick is timed on its own (processor time).
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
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
#include "benchmarks/Support/Smoke.h"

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
constexpr int kHbRepetitions = 3;

struct HouseBattle : benchmarks::TwoSides {
    int soldiers = 0;
    int houses = -1;
    std::vector<objects::GameObjectPtr> objects;
    std::mt19937 random{11};
};

HouseBattle gHbBattle;

// The median and the worst tick of a run, in microseconds of processor time.
struct HbTickSpread {
    double total = 0.0;
    double median = 0.0;
    double worst = 0.0;
};
// Of each run's repetitions the fastest, as the reporter keeps it.
std::map<std::string, HbTickSpread> gHbSpreads;

double HbProcessorMicros() {
    return 1e6 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

void RecordHbTicks(const std::string& run, std::vector<double> ticks) {
    if (ticks.empty()) return;
    HbTickSpread spread;
    for (const double tick : ticks)
        spread.total += tick;
    spread.worst = *std::max_element(ticks.begin(), ticks.end());
    const auto middle = ticks.begin() + static_cast<std::ptrdiff_t>(ticks.size() / 2);
    std::nth_element(ticks.begin(), middle, ticks.end());
    spread.median = *middle;
    const auto known = gHbSpreads.find(run);
    if (known == gHbSpreads.end() || spread.total < known->second.total) gHbSpreads[run] = spread;
}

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
    ReleaseHouseBattle();
    Battle(scale.soldiers, withHouses ? scale.houses : 0, driver);
    std::vector<double> ticks;
    for (auto _ : state) {
        for (int tick = 0; tick < kHbTicks; ++tick) {
            const double start = HbProcessorMicros();
            driver.Step();
            ticks.push_back(HbProcessorMicros() - start);
        }
    }
    RecordHbTicks((withHouses ? "BM_HousesAmongSoldiers/" : "BM_SoldiersAlone/") +
                      std::to_string(state.range(0)),
                  std::move(ticks));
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
    benchmarks::ArmCrowdRifleman(rifleman);
    objects::HouseDesc& barn = HouseWorld::HouseDescOf(HouseWorld::kBarn);
    barn.MicroAIMinTimeout = 5;
    barn.MicroAIMaxTimeout = 20;
    barn.AlarmRange = 100.0f;
    gHbBattle.players[0] = object_testing::ObjectWorld::AddPlayer(3, 1);
    gHbBattle.players[1] = object_testing::ObjectWorld::AddPlayer(4, 2);
    for (std::size_t i = 0; i < kHbScales.size(); ++i) {
        for (auto* run :
             {benchmark::RegisterBenchmark("BM_HousesAmongSoldiers", BM_HousesAmongSoldiers),
              benchmark::RegisterBenchmark("BM_SoldiersAlone", BM_SoldiersAlone)})
            run->Arg(static_cast<std::int64_t>(i))
                ->Iterations(1)
                ->Repetitions(benchmarks::Repetitions(kHbRepetitions));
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
        std::printf("per object and tick (growth per step, 1: linear), median and worst tick:\n");
        for (const char* run : {"BM_HousesAmongSoldiers", "BM_SoldiersAlone"}) {
            std::printf("  %s:\n", run);
            for (std::size_t i = 0; i < kHbScales.size(); ++i) {
                const std::string name = run + ("/" + std::to_string(i));
                const auto spread = gHbSpreads.find(name);
                if (spread == gHbSpreads.end()) continue;
                const bool alone = std::string(run) == "BM_SoldiersAlone";
                const int objects = kHbScales[i].soldiers + (alone ? 0 : kHbScales[i].houses);
                const double perObject = spread->second.total / kHbTicks / objects;
                std::printf("    %5d objects: %.3f us", objects, perObject);
                const auto before =
                    i > 0 ? gHbSpreads.find(run + ("/" + std::to_string(i - 1))) : gHbSpreads.end();
                if (before != gHbSpreads.end()) {
                    const int fewer =
                        kHbScales[i - 1].soldiers + (alone ? 0 : kHbScales[i - 1].houses);
                    std::printf(" (growth %.2f)",
                                perObject / (before->second.total / kHbTicks / fewer));
                }
                std::printf("; median tick %.0f us, worst %.0f us (%.2f x the median)\n",
                            spread->second.median, spread->second.worst,
                            spread->second.worst / spread->second.median);
            }
        }
    });
    ReleaseHouseBattle();
    gHbBattle.players[0].reset();
    gHbBattle.players[1].reset();
    map::GameMap::Instance().Clear();
    return result;
}
