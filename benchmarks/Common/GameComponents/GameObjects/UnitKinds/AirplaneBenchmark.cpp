// Airplanes at war. The free fire of an airplane on an attack pass among 100, 1,000 and 10,000
// enemies its side sees, a tenth of them in reach: microseconds per search and the ratio to
// the search among 100, in the same run.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/UnitKinds/AirplaneFighter.h"
#include "Common/GameComponents/GameObjects/UnitKinds/SeaAirWorld.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

using sea_air_testing::SeaAirWorld;

const std::vector<int> kAbCandidateCounts = {100, 1000, 10000};
// Three alarm ranges of the fighter are 300: a tenth of a square this wide lies within it.
constexpr float kAbSpread = 840.0f;

struct AbSky {
    int count = -1;
    boost::intrusive_ptr<objects::Airplane> plane;
    boost::intrusive_ptr<objects::Player> ours;
    boost::intrusive_ptr<objects::Player> theirs;
};

AbSky gAbSky;

void AbReleaseSky() {
    if (gAbSky.ours) {
        for (const objects::GameObjectPtr& enemy : gAbSky.ours->VisibleEnemies)
            enemy->Deactivate();
        gAbSky.ours->VisibleEnemies.clear();
    }
    if (gAbSky.plane) gAbSky.plane->Deactivate();
    gAbSky.plane.reset();
    gAbSky.count = -1;
}

AbSky& AbSkyOf(int count) {
    if (gAbSky.count == count) return gAbSky;
    AbReleaseSky();
    std::mt19937 random(17);
    std::uniform_real_distribution<float> anywhere(-kAbSpread * 0.5f, kAbSpread * 0.5f);
    for (int i = 0; i < count; ++i) {
        const auto truck =
            unit_testing::UnitWorld::MakeTruck({anywhere(random), 0.0f, anywhere(random)});
        truck->SetPlayer(gAbSky.theirs);
        truck->TargetCost = 1 + i % 7;
        gAbSky.ours->VisibleEnemies.push_back(truck);
    }
    gAbSky.plane =
        SeaAirWorld::Make<objects::Airplane>(airplane_testing::kFighter, {0.0f, 100.0f, 0.0f});
    gAbSky.plane->SetPlayer(gAbSky.ours);
    static_cast<objects::AirplaneState&>(gAbSky.plane->NextStateRef()).ActionState =
        objects::AAS_Attack;
    gAbSky.count = count;
    return gAbSky;
}

void BM_FreeFire(benchmark::State& state) {
    AbSky& sky = AbSkyOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        sky.plane->CheckMicroAITimeout = 0;
        sky.plane->SearchAndAttack();
        benchmark::DoNotOptimize(sky.plane->MicroAITarget.get());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv) {
    const SeaAirWorld world;
    airplane_testing::WriteFighter(world);
    map_test::BuildGrid(map::GameMap::Instance().GetGridMap(), 8, 128);
    gAbSky.ours = object_testing::ObjectWorld::AddPlayer(1, 1);
    gAbSky.theirs = object_testing::ObjectWorld::AddPlayer(2, 2);
    for (const int count : kAbCandidateCounts)
        benchmark::RegisterBenchmark("BM_FreeFire", BM_FreeFire)->Arg(count);
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    const int result = benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::printf("free fire of an airplane among the enemies its side sees, "
                    "microseconds per search:\n");
        const auto smallest = times.Time("BM_FreeFire/100");
        for (const int count : kAbCandidateCounts) {
            const auto time = times.Time("BM_FreeFire/" + std::to_string(count));
            if (!time || !smallest) continue;
            std::printf("  %5d enemies: %.2f (ratio to 100 %.1f)\n", count, *time / 1000.0,
                        *time / *smallest);
        }
    });
    AbReleaseSky();
    map::GameMap::Instance().Clear();
    return result;
}
