// Rail cars. Activating 100 cars on maps whose splines hold 1,000, 10,000 and 100,000 points in
// all: finding the rails reads every point, so the microseconds per car grow with the points
// (growth against the smallest map). A chain of 50 cars behind its locomotive running 300 ticks
// along its rails under the tests' tick driver, against one locomotive alone: microseconds per
// car and tick, and the ratio to the lone car.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"
#include "Common/GameComponents/GameObjects/UnitKinds/TrainCars.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GameSpline.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

constexpr const wchar_t* kTbEngine = L"Units/tb_engine.dsc";
constexpr const wchar_t* kTbWagon = L"Units/tb_wagon.dsc";
// The first entry is the base of the printed growth, so the smallest count has to stay in front.
const std::vector<int> kTbSplinePoints = {1000, 10000, 100000};
// The report looks up "BM_ChainRun/1" by name as its base; without the 1 in this list no chain row
// is printed.
const std::vector<int> kTbChainCars = {1, 50};
constexpr int kTbActivatedCars = 100;
constexpr int kTbSplines = 10;
constexpr int kTbRunTicks = 300;

using TrainPtr = boost::intrusive_ptr<objects::Train>;
// Every car made by TbCar is held here until TbReleaseCars, and BM_ActivateCars times exactly what
// this list holds, so a car left over from an earlier run would be timed too.
std::vector<TrainPtr> gTbCars;

// Each car is uncoupled, deactivated and taken off the map before the list lets go of it. On an
// empty list this does nothing, so callers may repeat it.
void TbReleaseCars() {
    for (const TrainPtr& car : gTbCars) {
        car->DetachFromParent();
        car->Deactivate();
        map::GameMap::Instance().UnregisterObject(*car);
    }
    gTbCars.clear();
}

void TbMap(float size) {
    // The old cars unregister while the map still holds them, before it is cleared below.
    TbReleaseCars();
    map::MapInfoData data;
    data.MapSize = size;
    data.PatchSize = 64.0f;
    map::MapInfo::Instance().SetData(data);
    map::MapInfo::Instance().UpdateDerived();
    map::GameMap& gameMap = map::GameMap::Instance();
    gameMap.Clear();
    gameMap.BuildTrees();
}

// Parallel rails along x, 100 apart, one spline each; the points shared out evenly.
void TbLayRails(int points, int splines, float from, float to) {
    map::GameSplineContainer& container = map::GameMap::Instance().GetSplines();
    container.Clear();
    // Whole division drops any remainder: 1,000 points over 10 splines give 100 each. Each spline
    // needs at least two points, since the spacing below divides by each - 1.
    const int each = points / splines;
    for (int s = 0; s < splines; ++s) {
        map::GameSpline spline;
        spline.Id = s + 1;
        for (int i = 0; i < each; ++i) {
            // Both ends are included: 201 points from -1000 to 1000 have 200 gaps of 10, and point
            // 100 lies at x = 0.
            const float x = from + (to - from) * float(i) / float(each - 1);
            // Ten splines lie at z from -450 to 450, evenly about the middle of the map.
            spline.Points.push_back({x, 0.0f, 100.0f * float(s) - 450.0f});
        }
        container.Insert(spline);
    }
}

TrainPtr TbCar(const wchar_t* desc, const math::vec3& point) {
    objects::Transformation place;
    place.Set(point, math::vec3::UNIT_Y, 0.0f);
    const std::int32_t id = ++managers::ObjectManager::Instance().ObjectIds;
    // The cast is unchecked, so desc must name a description that creates a Train. The new pointer
    // takes its own reference before the temporary returned by Create is gone.
    TrainPtr car(static_cast<objects::Train*>(objects::Train::Create(desc, id, place).get()));
    map::GameMap::Instance().RegisterObject(car);
    car->Activate();
    gTbCars.push_back(car);
    return car;
}

void BM_ActivateCars(benchmark::State& state) {
    TbMap(1200.0f);
    TbLayRails(static_cast<int>(state.range(0)), kTbSplines, -500.0f, 500.0f);
    // The fixed seed puts the cars at the same places for every point count, so the runs differ
    // only in their rails.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> anywhere(-500.0f, 500.0f);
    for (int i = 0; i < kTbActivatedCars; ++i)
        TbCar(kTbWagon, {anywhere(random), 0.0f, anywhere(random)});
    // The cars were already activated once in TbCar, outside the timing; each iteration activates
    // the same 100 again.
    for (auto _ : state) {
        for (const TrainPtr& car : gTbCars)
            car->Activate();
    }
    state.SetItemsProcessed(state.iterations() * kTbActivatedCars);
    TbReleaseCars();
}

// The locomotive at x = 0 facing up the rails, the wagons coupled behind it, on its way.
void TbChain(int cars) {
    TbReleaseCars();
    TrainPtr car = TbCar(kTbEngine, {0.0f, 0.0f, 0.0f});
    // Keeps hold of the head, because car moves down the chain to the latest wagon in the loop.
    const TrainPtr engine = car;
    // Each wagon couples to the one made just before it, 10 further back: wagon 49 stands at x =
    // -490. With one car the loop is skipped and the locomotive runs alone.
    for (int i = 1; i < cars; ++i) {
        const TrainPtr wagon = TbCar(kTbWagon, {-10.0f * float(i), 0.0f, 0.0f});
        wagon->CoupleTo(*car);
        car = wagon;
    }
    engine->StartMoving({900.0f, 0.0f, 0.0f}, 0.0f, false);
}

void BM_ChainRun(benchmark::State& state) {
    const int cars = static_cast<int>(state.range(0));
    TbMap(2400.0f);
    // One line of rails, a point every 10.
    TbLayRails(201, 1, -1000.0f, 1000.0f);
    for (auto _ : state) {
        // A run moves the chain, so each iteration builds a new one with the clock stopped.
        state.PauseTiming();
        TbChain(cars);
        // Every iteration starts from the same random state, so all replay the same run.
        testing_support::TickDriver::SetRandomState(1);
        {
            // The inner scope keeps the driver's construction and destruction out of the timing
            // and ends the driver before the cars are released.
            testing_support::TickDriver driver;
            state.ResumeTiming();
            driver.Run(kTbRunTicks);
            state.PauseTiming();
        }
        TbReleaseCars();
        // The clock must be running again when the loop comes round, as the next iteration starts
        // by pausing it.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * cars * kTbRunTicks);
}

void TbWriteCarDesc(const unit_testing::UnitWorld& world, const wchar_t* file, float speed) {
    world.WriteDesc(file, train_testing::CarDesc(file, speed, L"tb_car.xmdl"));
    object_testing::ObjectWorld::Desc(file).TakeModel(train_testing::CarModel(L"tb_car.xmdl"));
}

} // namespace

int main(int argc, char** argv) {
    // Lives until main returns, so the descriptions written into it last through all the runs.
    const unit_testing::UnitWorld world;
    TbWriteCarDesc(world, kTbEngine, 0.5f);
    TbWriteCarDesc(world, kTbWagon, 0.0f);
    for (const int points : kTbSplinePoints)
        benchmark::RegisterBenchmark("BM_ActivateCars", BM_ActivateCars)->Arg(points);
    for (const int cars : kTbChainCars)
        benchmark::RegisterBenchmark("BM_ChainRun", BM_ChainRun)->Arg(cars);
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    const int result = benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::printf("activating %d cars, microseconds per car:\n", kTbActivatedCars);
        const auto smallest = times.Time("BM_ActivateCars/" + std::to_string(kTbSplinePoints[0]));
        for (const int points : kTbSplinePoints) {
            const auto time = times.Time("BM_ActivateCars/" + std::to_string(points));
            // A run left out by a filter has no time and its row is skipped; without the smallest
            // run no row has a base.
            if (!time || !smallest) continue;
            std::printf("  %6d spline points: %.3f per car (ratio to %d points %.2f)\n", points,
                        *time / 1000.0 / kTbActivatedCars, kTbSplinePoints[0], *time / *smallest);
        }
        std::printf("a chain running %d ticks, microseconds per car and tick:\n", kTbRunTicks);
        const auto lone = times.Time("BM_ChainRun/1");
        for (const int cars : kTbChainCars) {
            const auto time = times.Time("BM_ChainRun/" + std::to_string(cars));
            if (!time || !lone) continue;
            // Nanoseconds to microseconds, then shared out: 30,000,000 ns for 50 cars over 300
            // ticks is 2 per car and tick.
            const double perCarTick = *time / 1000.0 / cars / kTbRunTicks;
            std::printf("  %2d cars: %.3f per car-tick (ratio to one car %.2f)\n", cars, perCarTick,
                        perCarTick / (*lone / 1000.0 / kTbRunTicks));
        }
    });
    TbReleaseCars();
    map::GameMap::Instance().Clear();
    return result;
}
