// Applying the visibility queue once a tick on the map of 1024 m, rolling ground with patches
// of cover, units seeing 60 m: 500 and 5,000 units, a tenth of them stepping into the next cell
// each tick. Against it the same ticks restamping every contour, which is what a step without
// a queue would do. Prints microseconds per unit and tick, the growth from 500 to 5,000 units
// (1: linear) and the share of the full restamping that the queue costs.
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/TestMapObject.h"
#include "Common/GameComponents/Map/VisibilityMap.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

constexpr float kMapSize = 1024.0f;
constexpr float kViewRange = 60.0f;
constexpr int kMovingShare = 10; // one unit in ten moves each tick

struct SightWorld {
    map::GridMap grid;
    map::VisibilityMap visibility{grid};
    std::vector<std::unique_ptr<map_test::TestMapObject>> units;
    std::vector<math::vec3> places;
    std::size_t tick = 0;
};

SightWorld& World(int count) {
    static std::map<int, std::unique_ptr<SightWorld>> worlds;
    std::unique_ptr<SightWorld>& world = worlds[count];
    if (world) return *world;
    map::MapInfoData data;
    data.MapSize = kMapSize;
    data.PatchSize = 128.0f;
    map::MapInfo::Instance().SetData(data);
    map::MapInfo::Instance().UpdateDerived();

    world = std::make_unique<SightWorld>();
    world->visibility.Resize();
    const int row = world->visibility.GetRowLength();
    std::mt19937 random(17);
    std::uniform_real_distribution<float> share(0.0f, 1.0f);
    std::vector<map::GridMap::VMCell>& cells = world->grid.GetVMData().Data;
    cells.resize(std::size_t(row) * std::size_t(row));
    for (int z = 0; z < row; ++z) {
        for (int x = 0; x < row; ++x) {
            map::GridMap::VMCell& cell = cells[std::size_t(z) * std::size_t(row) + std::size_t(x)];
            cell.Height = 6.0f * std::sin(float(x) * 0.11f) * std::cos(float(z) * 0.07f);
            cell.Opacity = share(random) < 0.08f ? 0.15f : 0.0f;
        }
    }
    world->grid.GetVMData().Size = row * row;

    const float half = kMapSize / 2.0f - 8.0f;
    std::uniform_real_distribution<float> anywhere(-half, half);
    for (int id = 1; id <= count; ++id) {
        world->units.push_back(std::make_unique<map_test::TestMapObject>(id, 1 + id % 2));
        const math::vec3 place(anywhere(random), 0.0f, anywhere(random));
        world->places.push_back(place);
        world->visibility.AddContour(*world->units.back(), 2, kViewRange, 0.0f, place, 1.5f);
    }
    world->visibility.ApplyChanges();
    return *world;
}

// One tick: every tenth unit (a different tenth each tick) steps 4 m east or back; with
// `everyone`, every other contour is marked changed too, so that all are restamped.
void Tick(SightWorld& world, bool everyone) {
    const std::size_t count = world.units.size();
    const std::size_t phase = world.tick % kMovingShare;
    const float step = (world.tick / kMovingShare) % 2 == 0 ? 4.0f : 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        map_test::TestMapObject& unit = *world.units[i];
        if (i % kMovingShare == phase) {
            world.visibility.UpdatePosition(unit, world.places[i] + math::vec3(step, 0, 0), 1.5f);
        } else if (everyone) {
            // Mode 2 ignores the interval: the restamp lays the same stamp again.
            world.visibility.SetViewInterval(unit, float(world.tick % 2), 0.5f);
        }
    }
    world.visibility.ApplyChanges();
    world.visibility.UpdateTexture(1);
    ++world.tick;
}

void BM_ApplyChanges(benchmark::State& state, bool everyone) {
    SightWorld& world = World(static_cast<int>(state.range(0)));
    for (auto _ : state)
        Tick(world, everyone);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK_CAPTURE(BM_ApplyChanges, Queue, false)
    ->Arg(500)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ApplyChanges, Everyone, true)
    ->Arg(500)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::cout << "\nmicroseconds per unit and tick:\n";
        for (const char* way : {"Queue", "Everyone"}) {
            for (int count : {500, 5000}) {
                const std::string name =
                    std::string("BM_ApplyChanges/") + way + "/" + std::to_string(count);
                if (const auto ns = times.Time(name))
                    std::cout << "  " << way << ", " << count << " units: " << *ns / 1000.0 / count
                              << "\n";
            }
        }
        std::cout << "per unit and tick, 5,000 units against 500 (1: linear):\n";
        for (const char* way : {"Queue", "Everyone"}) {
            const std::string name = std::string("BM_ApplyChanges/") + way;
            const auto small = times.Time(name + "/500");
            const auto large = times.Time(name + "/5000");
            if (small && large)
                std::cout << "  " << way << ": " << (*large / 5000.0) / (*small / 500.0) << "\n";
        }
        std::cout << "the queue against restamping every contour:\n";
        times.PrintRatio("500 units", "BM_ApplyChanges/Queue/500", "BM_ApplyChanges/Everyone/500");
        times.PrintRatio("5,000 units", "BM_ApplyChanges/Queue/5000",
                         "BM_ApplyChanges/Everyone/5000");
    });
}
