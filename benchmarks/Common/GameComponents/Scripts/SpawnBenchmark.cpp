// "Spawn" with a radius, as reinforcement scripts call it: a soldier placed at a free place
// within 150 m of a point among 250, 1,000 and 4,000 trees standing around it in rows 8 m
// apart (at one density: the rows reach past the radius from 1,000 on), against the same spawn
// without a radius. Prints microseconds per spawn, the cost of the search, and its growth per
// step.
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Scripts/ObjectFunctions.h"
#include "Common/GameComponents/Scripts/ScriptClasses.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/ObjectLists.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/UnitKinds.h"
#include "benchmarks/Support/RatioReporter.h"
#include "benchmarks/Support/Smoke.h"

namespace {

// Wide enough for the longest rows of trees.
constexpr float kSpawnMapSize = 4096.0f;
constexpr int kSpawnsPerRun = 200;
// The soldier of the benchmarks' unit kinds: a model with a box of 2 m.
const char* const kSpawnLoops = R"(
function spawnAround(n, radius)
  for i = 1, n do Spawn{desc = 'Units/kinds/soldier.dsc', position = {0, 0, 0}, radius = radius} end
end
)";

// Trees 8 m apart in rows of 25 around the origin.
math::vec3 SpawnTreePlace(int i) {
    return {static_cast<float>(i % 25) * 8.0f - 96.0f, 0.0f,
            static_cast<float>(i / 25) * 8.0f - 96.0f};
}

class SpawnScene {
public:
    explicit SpawnScene(int trees) {
        benchmarks::PrepareOpenMap(kSpawnMapSize);
        benchmarks::AddRivalPlayers();
        list_ = benchmarks::MakeTrees(trees, SpawnTreePlace);
        map::GameMap::Instance().RegisterObjects(list_.begin(), list_.end());
        RegisterObjectTypeClasses(lua_);
        RegisterObjectFunctions(lua_);
        const Lua::StackTopGuard guard(lua_);
        if (!lua_.DoString(common::FromUtf8(kSpawnLoops), L"setup"))
            throw std::runtime_error("the setup did not run");
    }
    ~SpawnScene() {
        lua_.Close();
        // The spawned soldiers wait in the map's queue: they go with the trees.
        for (const map::MapObjectPtr& added : map::GameMap::Instance().GetAddedObjects())
            list_.push_back(objects::AsGameObject(added));
        benchmarks::DropObjects(list_);
        benchmarks::ClearOpenMap();
    }
    SpawnScene(const SpawnScene&) = delete;
    SpawnScene& operator=(const SpawnScene&) = delete;

    void Spawn(float radius) {
        const Lua::StackTopGuard guard(lua_);
        lua_.GetGlobal("spawnAround");
        lua_.PushInteger(kSpawnsPerRun);
        lua_.PushNumber(radius);
        lua_.Call(2, 0);
    }

private:
    Lua lua_;
    benchmarks::ObjectList list_;
};

// The most trees a case stands among.
constexpr int kSpawnMostTrees = 4000;

// Every spawned soldier stays queued until its scene goes, so a case takes fresh memory as it
// runs. The first case of the process, and any case larger than those before it, would pay the
// system for each new page, several times what the spawn itself costs: a scene of the largest
// size, spawning as often as a case does, first leaves the heap at its working size for all.
void WarmSpawnHeap(benchmark::IterationCount spawns) {
    static bool warmed = false;
    if (warmed) return;
    warmed = true;
    SpawnScene scene(kSpawnMostTrees);
    for (benchmark::IterationCount i = 0; i < spawns; ++i)
        scene.Spawn(0.0f);
}

// Arguments: the trees around, the radius (0: where the table says).
void BM_Spawn(benchmark::State& state) {
    WarmSpawnHeap(state.max_iterations + 1);
    math::GetGameRandom().SetState(1);
    SpawnScene scene(static_cast<int>(state.range(0)));
    // The first spawn of a run reads the soldier's desc and model: not what is measured.
    scene.Spawn(static_cast<float>(state.range(1)));
    for (auto _ : state)
        scene.Spawn(static_cast<float>(state.range(1)));
    state.SetItemsProcessed(state.iterations() * kSpawnsPerRun);
}
BENCHMARK(BM_Spawn)
    ->Args({250, 0})
    ->Args({250, 150})
    ->Args({1000, 0})
    ->Args({1000, 150})
    ->Args({kSpawnMostTrees, 0})
    ->Args({kSpawnMostTrees, 150})
    ->Iterations(benchmarks::Iterations(20));

} // namespace

int main(int argc, char** argv) {
    const object_testing::ObjectWorld world;
    benchmarks::WriteUnitKindDescs();
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::printf("\nmicroseconds per spawn (processor time):\n");
        std::optional<double> previous;
        for (const char* trees : {"250", "1000", "4000"}) {
            const auto plain = times.Time(std::string("BM_Spawn/") + trees + "/0");
            const auto radius = times.Time(std::string("BM_Spawn/") + trees + "/150");
            if (!plain || !radius) continue;
            const double plainUs = *plain / kSpawnsPerRun / 1000.0;
            const double radiusUs = *radius / kSpawnsPerRun / 1000.0;
            const double search = radiusUs - plainUs;
            std::printf("  among %5s trees: %8.2f us with a radius, %8.2f us without; the search "
                        "%8.2f us",
                        trees, radiusUs, plainUs, search);
            if (previous && *previous > 0.0)
                std::printf(" (x %.2f the step before, objects x 4)", search / *previous);
            std::printf("\n");
            previous = search;
        }
    });
}
