// Airplanes at war. The free fire of an airplane on an attack pass among 100, 1,000 and 10,000
// enemies its side sees, a tenth of them in reach: microseconds per search and the ratio to
// the search among 100; the same among 625, 2,500 and 10,000 at one density (the sky grows with
// them, about 100 in reach at each step). And 200 airplanes flying sorties (a bombing run of two
// attack passes on a random place, then the next) through the tests' tick driver: microseconds per
// airplane-tick and the ratio to as many tanks driving to random places over the same open
// ground, in the same run.
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/UnitKinds/AirplaneFighter.h"
#include "Common/GameComponents/GameObjects/UnitKinds/SeaAirWorld.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/OpenGround.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/SearchSeries.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

using sea_air_testing::SeaAirWorld;

const std::vector<int> kAbCandidateCounts = {100, 1000, 10000};
// Three alarm ranges of the fighter are 300: a tenth of a square this wide lies within it.
constexpr float kAbSpread = 840.0f;
const std::vector<int> kAbSpreadCounts = {625, 2500, 10000};
// The ground of one enemy at one density: about 100 lie within the reach of 300.
constexpr float kAbAreaPerEnemy = 2827.0f;

struct AbSky {
    int count = -1;
    float spread = 0.0f;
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

// The enemies over a square of the width around the airplane.
AbSky& AbSkyOf(int count, float spread) {
    if (gAbSky.count == count && gAbSky.spread == spread) return gAbSky;
    AbReleaseSky();
    std::mt19937 random(17);
    std::uniform_real_distribution<float> anywhere(-spread * 0.5f, spread * 0.5f);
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
    gAbSky.spread = spread;
    return gAbSky;
}

void SearchFreeFire(benchmark::State& state, float spread) {
    AbSky& sky = AbSkyOf(static_cast<int>(state.range(0)), spread);
    for (auto _ : state) {
        sky.plane->CheckMicroAITimeout = 0;
        sky.plane->SearchAndAttack();
        benchmark::DoNotOptimize(sky.plane->MicroAITarget.get());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FreeFire(benchmark::State& state) {
    SearchFreeFire(state, kAbSpread);
}

void BM_FreeFireOneDensity(benchmark::State& state) {
    SearchFreeFire(state, std::sqrt(kAbAreaPerEnemy * static_cast<float>(state.range(0))));
}

// --- sorties against tanks driving ---

constexpr int kAbSortieCount = 200;
// Open ground of about 4,000 on a side: a pass runs in from 430 out and leaves 640 beyond.
constexpr float kAbAreaPerUnit = 80000.0f;
constexpr int kAbCellSize = 64;
constexpr int kAbWarmTicks = 50;

struct AbFleet {
    bool airplanes = false;
    float half = 0.0f;
    std::vector<boost::intrusive_ptr<objects::Unit>> units;
    std::mt19937 random{23};
};

AbFleet gAbFleet;

void AbReleaseFleet() {
    for (const auto& unit : gAbFleet.units)
        map::GameMap::Instance().UnregisterObject(*unit);
    gAbFleet.units.clear();
}

math::vec3 AbRandomPlace(AbFleet& fleet) {
    std::uniform_real_distribution<float> anywhere(-fleet.half * 0.5f, fleet.half * 0.5f);
    return {anywhere(fleet.random), 0.0f, anywhere(fleet.random)};
}

// Idle units get their next errand: a bombing run, or a drive.
void AbSendOut(AbFleet& fleet) {
    for (const auto& unit : fleet.units) {
        if (fleet.airplanes) {
            if (unit->MicroAICommands.empty()) unit->OrderBombingRun(AbRandomPlace(fleet), nullptr);
        } else if (!(unit->MovingFlags & objects::moving_flags::kMoving)) {
            unit->StartMoving(AbRandomPlace(fleet), 0.0f, false);
        }
    }
}

AbFleet& AbFleetOf(bool airplanes, testing_support::TickDriver& driver) {
    AbFleet& fleet = gAbFleet;
    if (!fleet.units.empty() && fleet.airplanes == airplanes) return fleet;
    AbReleaseFleet();
    fleet.half = benchmarks::BuildOpenGround(kAbSortieCount, kAbAreaPerUnit, kAbCellSize);
    fleet.random.seed(23);
    fleet.airplanes = airplanes;
    for (int i = 0; i < kAbSortieCount; ++i) {
        math::vec3 place = AbRandomPlace(fleet);
        if (airplanes) place.y = airplane_testing::FighterDesc().FlyingHeight;
        const objects::GameObjectPtr made = benchmarks::PlaceOnOpenGround(
            airplanes ? airplane_testing::kFighter : object_testing::ObjectWorld::kTank, place,
            i % 2 == 0 ? gAbSky.ours : gAbSky.theirs);
        fleet.units.emplace_back(static_cast<objects::Unit*>(made.get()));
    }
    testing_support::TickDriver::SetRandomState(1);
    for (int tick = 0; tick < kAbWarmTicks; ++tick) {
        AbSendOut(fleet);
        driver.Step();
    }
    return fleet;
}

void AbRunFleet(benchmark::State& state, bool airplanes) {
    testing_support::TickDriver driver;
    AbFleet& fleet = AbFleetOf(airplanes, driver);
    for (auto _ : state) {
        AbSendOut(fleet);
        driver.Step();
    }
    state.SetItemsProcessed(state.iterations() * kAbSortieCount);
}

void BM_Sorties(benchmark::State& state) {
    AbRunFleet(state, true);
}

void BM_TanksDriving(benchmark::State& state) {
    AbRunFleet(state, false);
}

} // namespace

int main(int argc, char** argv) {
    const SeaAirWorld world;
    airplane_testing::WriteFighter(world);
    map_test::BuildGrid(map::GameMap::Instance().GetGridMap(), 8, 128);
    gAbSky.ours = object_testing::ObjectWorld::AddPlayer(1, 1);
    gAbSky.theirs = object_testing::ObjectWorld::AddPlayer(2, 2);
    auto& tank = static_cast<objects::UnitDesc&>(
        object_testing::ObjectWorld::Desc(object_testing::ObjectWorld::kTank));
    tank.Crew = 0; // no crew, so that the tanks can drive without one
    tank.CrewDescriptors.clear();
    tank.Fuel = 0;
    tank.BoundingRadius = 3.0f;
    tank.TerrainDescriptors[0].MaxSpeed = 0.5f;
    tank.TerrainDescriptors[0].MaxAcceleration = 0.1f;
    for (const int count : kAbCandidateCounts)
        benchmark::RegisterBenchmark("BM_FreeFire", BM_FreeFire)->Arg(count);
    for (const int count : kAbSpreadCounts)
        benchmark::RegisterBenchmark("BM_FreeFireOneDensity", BM_FreeFireOneDensity)->Arg(count);
    benchmark::RegisterBenchmark("BM_Sorties", BM_Sorties);
    benchmark::RegisterBenchmark("BM_TanksDriving", BM_TanksDriving);
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    const int result = benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        benchmarks::PrintSearchSeries(times,
                                      "free fire of an airplane among the enemies its side sees",
                                      "BM_FreeFire", kAbCandidateCounts);
        benchmarks::PrintSearchSeries(times, "the same at one density (about 100 in reach)",
                                      "BM_FreeFireOneDensity", kAbSpreadCounts);
        const auto sorties = times.Time("BM_Sorties");
        const auto tanks = times.Time("BM_TanksDriving");
        if (!sorties || !tanks) return;
        std::printf("%d airplanes on sorties: %.3f microseconds per airplane-tick; %d tanks "
                    "driving: %.3f per tank-tick; ratio %.2f\n",
                    kAbSortieCount, *sorties / 1000.0 / kAbSortieCount, kAbSortieCount,
                    *tanks / 1000.0 / kAbSortieCount, *sorties / *tanks);
    });
    AbReleaseFleet();
    AbReleaseSky();
    map::GameMap::Instance().Clear();
    return result;
}
