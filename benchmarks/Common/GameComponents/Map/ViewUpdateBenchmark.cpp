// Full view updates of a camera panning one leaf per update over a map of 1024 m (leaves of
// 32 m, flat patches resident everywhere) with 1,000 and 10,000 standing objects of one rigid
// model, the camera seeing about 64 or 256 leaves: each update counts the leaves in view,
// lists the object leaves, rebuilds the static list and draws it into the view's instancing
// batch (on the console back end with instance streams in memory). Printed: microseconds per
// object in view and per visible leaf, how each grows with the objects and with the leaves,
// and a full update against one without change.
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/Engine/EngineTestSupport.h"
#include "Common/GameComponents/Map/FlatTestPatch.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapCamera.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/ShownMapObject.h"
#include "Common/GameComponents/Models/InstancingTestSupport.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

constexpr float kMapSize = 1024.0f;
constexpr float kLeafSize = 32.0f;
constexpr float kHeight = 300.0f;

struct ViewWorld {
    map::GameMap map;
    std::vector<map_test::ShownMapObjectPtr> objects;
    map::MapCamera camera;
    map::ViewCache* view = nullptr;
    float x = 0.0f;
    float step = kLeafSize;
};

// The camera over (x, 0), seeing a square of side leaves on the ground (its frustum touches
// side + 2 leaves along each axis).
void Place(map::MapCamera& camera, float x, int side) {
    const float half = 0.5f * kLeafSize * static_cast<float>(side);
    camera.SetPerspective(2.0f * std::atan(half / kHeight), 1.0f, 2.0f * kHeight);
    camera.SetView(math::vec3(x, kHeight, 0.0f), math::vec3(0, -1, 0), math::vec3(0, 0, 1));
    camera.Update();
}

ViewWorld& World(int objects, int side) {
    static engine_test::ProcessRenderer renderer(new instancing_test::StreamingConsoleRenderer);
    static std::map<std::pair<int, int>, std::unique_ptr<ViewWorld>> worlds;
    map::MapInfoData data;
    data.MapSize = kMapSize;
    data.PatchSize = kLeafSize;
    map::MapInfo::Instance().SetData(data);
    map::MapInfo::Instance().UpdateDerived();
    std::unique_ptr<ViewWorld>& world = worlds[{objects, side}];
    if (world) return *world;

    world = std::make_unique<ViewWorld>();
    map::GameMap& map = world->map;
    map.BuildTrees();
    map::GameMap::PatchTree& tree = map.GetPatchTree();
    for (std::int32_t i = 0; i < tree.GetLeafCount(); ++i) {
        map::MapLeaf& leaf = tree.GetLeaf(i);
        leaf.Patch = std::make_unique<map_test::FlatTestPatch>(0.0f);
        leaf.State = map::StateResident;
        map.GetResidentLeaves().push_back(&leaf);
    }
    static const auto model = instancing_test::RigidModel({{}}, L"standing");
    std::mt19937 random(17);
    const float half = kMapSize / 2.0f - 1.0f;
    std::uniform_real_distribution<float> anywhere(-half, half);
    std::uniform_int_distribution<int> kind(3, 6);
    for (int id = 1; id <= objects; ++id) {
        world->objects.emplace_back(new map_test::ShownMapObject(
            kind(random), id, model, {anywhere(random), 0.0f, anywhere(random)}));
        map.RegisterObject(world->objects.back());
    }
    world->view = &map.GetCache(map.AddCache(world->camera));
    Place(world->camera, 0.0f, side);
    map.UpdateView(*world->view);
    return *world;
}

// Objects in view and visible leaves, on average over the run.
void Report(benchmark::State& state, double objectsSeen, double leavesSeen) {
    const auto n = static_cast<double>(state.iterations());
    state.counters["objects"] = objectsSeen / n;
    state.counters["leaves"] = leavesSeen / n;
}

void BM_PanningUpdate(benchmark::State& state) {
    const int side = static_cast<int>(state.range(1));
    ViewWorld& world = World(static_cast<int>(state.range(0)), side);
    double objectsSeen = 0.0, leavesSeen = 0.0;
    for (auto _ : state) {
        // Back and forth across the middle of the map, one leaf per update.
        if (std::fabs(world.x + world.step) > 0.25f * kMapSize) world.step = -world.step;
        world.x += world.step;
        Place(world.camera, world.x, side);
        world.map.UpdateView(*world.view);
        objectsSeen += static_cast<double>(world.view->StaticObjects.size());
        leavesSeen += static_cast<double>(world.view->VisibleLeaves.size());
    }
    Report(state, objectsSeen, leavesSeen);
}

void BM_UnchangedUpdate(benchmark::State& state) {
    const int side = static_cast<int>(state.range(1));
    ViewWorld& world = World(static_cast<int>(state.range(0)), side);
    double objectsSeen = 0.0, leavesSeen = 0.0;
    for (auto _ : state) {
        world.map.UpdateView(*world.view);
        objectsSeen += static_cast<double>(world.view->StaticObjects.size());
        leavesSeen += static_cast<double>(world.view->VisibleLeaves.size());
    }
    Report(state, objectsSeen, leavesSeen);
}

BENCHMARK(BM_PanningUpdate)->Args({1000, 6})->Args({10000, 6})->Args({1000, 14})->Args({10000, 14});
BENCHMARK(BM_UnchangedUpdate)->Args({1000, 6})->Args({10000, 14});

} // namespace

int main(int argc, char** argv) {
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        const auto per = [&](const std::string& run, const char* counter) -> std::optional<double> {
            const auto ns = times.TimePer("BM_PanningUpdate/" + run, counter);
            if (!ns) return std::nullopt;
            return *ns / 1000.0;
        };
        std::cout << "\nfull update, microseconds per object in view and per visible leaf:\n";
        for (const char* run : {"1000/6", "10000/6", "1000/14", "10000/14"}) {
            const auto object = per(run, "objects");
            const auto leaf = per(run, "leaves");
            if (object && leaf)
                std::cout << "  " << run << ": " << *object << " per object, " << *leaf
                          << " per leaf\n";
        }
        const auto growth = [&](const char* label, const char* large, const char* small,
                                const char* counter) {
            const auto a = per(large, counter);
            const auto b = per(small, counter);
            if (a && b) std::cout << "  " << label << ": " << *a / *b << "\n";
        };
        std::cout << "growth per unit (1: linear):\n";
        growth("per object in view, 1,000 to 10,000 objects (64 leaves)", "10000/6", "1000/6",
               "objects");
        growth("per object in view, 1,000 to 10,000 objects (256 leaves)", "10000/14", "1000/14",
               "objects");
        growth("per visible leaf, 64 to 256 leaves (1,000 objects)", "1000/14", "1000/6", "leaves");
        growth("per visible leaf, 64 to 256 leaves (10,000 objects)", "10000/14", "10000/6",
               "leaves");
        std::cout << "full update against one without change:\n";
        times.PrintRatio("1,000 objects, 64 leaves", "BM_PanningUpdate/1000/6",
                         "BM_UnchangedUpdate/1000/6");
        times.PrintRatio("10,000 objects, 256 leaves", "BM_PanningUpdate/10000/14",
                         "BM_UnchangedUpdate/10000/14");
    });
}
