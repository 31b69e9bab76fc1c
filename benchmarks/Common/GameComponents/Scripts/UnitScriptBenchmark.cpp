// The unit functions of the script classes as mission scripts call them over 5,000 mixed units:
// a read of "Ammo1Percent" and a "ChangeDislocation" order on each unit in turn, from a Lua loop,
// against a plain Lua function that reads a table field. Prints nanoseconds per call and the
// ratio to the plain function. Two more lines tell the memory apart from the work: the same
// read of one unit over and over, and the plain function over as many tables as there are
// units, each read once a loop.
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Scripts/ScriptClasses.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/ObjectLists.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/UnitKinds.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

constexpr int kUnitCount = 5000;
constexpr float kUsMapSize = 1024.0f;

// Each loop makes one call per unit of "units" (set by the program).
const char* const kUnitLoops = R"(
local units = units
local count = #units
local at = {100, 0, 100}
function ammo() for i = 1, count do local a = units[i].Ammo1Percent end end
function move() for i = 1, count do units[i]:ChangeDislocation(at) end end
local plain = {Ammo1Percent = 1}
local function field(t) return t.Ammo1Percent end
function plainField() for i = 1, count do field(plain) end end
local one = {units[1]}
function ammoOfOne() for i = 1, count do local a = one[1].Ammo1Percent end end
local spread = {}
for i = 1, count do spread[i] = {Ammo1Percent = i} end
function plainSpread() for i = 1, count do field(spread[i]) end end
)";

math::vec3 UnitScriptPlace(int i) {
    return {static_cast<float>(i % 100) * 10.0f, 0.0f, static_cast<float>(i / 100) * 10.0f};
}

// The units on the map and a Lua state with the script classes and the list of their script
// objects.
class UnitScriptScene {
public:
    UnitScriptScene() {
        benchmarks::PrepareOpenMap(kUsMapSize);
        benchmarks::AddRivalPlayers();
        list_ = benchmarks::MakeMixedUnits(kUnitCount, UnitScriptPlace);
        map::GameMap::Instance().RegisterObjects(list_.begin(), list_.end());
        RegisterScriptClasses(lua_);
        lua_.CreateTable(kUnitCount, 0);
        int listed = 0;
        for (const objects::GameObjectPtr& object : list_) {
            if (objects::AsUnit(object.get()) == nullptr || !object->PushToLua(lua_)) continue;
            lua_.RawSetI(++listed, -2);
        }
        lua_.SetGlobal("units");
        if (!lua_.DoString(common::FromUtf8(kUnitLoops), L"loops"))
            throw std::runtime_error("the benchmark's loops did not load");
        std::printf("%d objects listed, %d units in the script's list\n",
                    static_cast<int>(list_.size()), listed);
    }
    ~UnitScriptScene() {
        lua_.Close();
        benchmarks::DropObjects(list_);
        benchmarks::ClearOpenMap();
    }
    UnitScriptScene(const UnitScriptScene&) = delete;
    UnitScriptScene& operator=(const UnitScriptScene&) = delete;

    void Run(const char* loop) {
        const Lua::StackTopGuard guard(lua_);
        lua_.GetGlobal(loop);
        lua_.Call(0, 0);
    }
    // The orders a run queued go: every run starts from empty queues.
    void ClearQueues() {
        for (const objects::GameObjectPtr& object : list_)
            object->MicroAICommands.clear();
    }
    int GetCount() const { return static_cast<int>(list_.size()); }

private:
    Lua lua_;
    benchmarks::ObjectList list_;
};

UnitScriptScene* unitScene = nullptr;

// The plain function is the reference, the spread one the second reference.
const char* const kUnitLoopNames[] = {"ammo", "move", "plainField", "ammoOfOne", "plainSpread"};

void BM_UnitScriptCall(benchmark::State& state, const char* loop) {
    for (auto _ : state) {
        unitScene->Run(loop);
        state.PauseTiming();
        unitScene->ClearQueues();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * unitScene->GetCount());
}
BENCHMARK_CAPTURE(BM_UnitScriptCall, ammo, kUnitLoopNames[0]);
BENCHMARK_CAPTURE(BM_UnitScriptCall, move, kUnitLoopNames[1]);
BENCHMARK_CAPTURE(BM_UnitScriptCall, plainField, kUnitLoopNames[2]);
BENCHMARK_CAPTURE(BM_UnitScriptCall, ammoOfOne, kUnitLoopNames[3]);
BENCHMARK_CAPTURE(BM_UnitScriptCall, plainSpread, kUnitLoopNames[4]);

} // namespace

int main(int argc, char** argv) {
    // Made and taken down inside main, while the singletons it uses exist.
    const object_testing::ObjectWorld world;
    benchmarks::WriteUnitKindDescs();
    UnitScriptScene made;
    unitScene = &made;
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::printf("\nnanoseconds per call (processor time), against the plain function and "
                    "against it spread over as many tables:\n");
        const auto perCall = [&times](const char* loop) -> std::optional<double> {
            const auto time = times.Time(std::string("BM_UnitScriptCall/") + loop);
            if (!time) return std::nullopt;
            return *time / unitScene->GetCount();
        };
        const auto plain = perCall(kUnitLoopNames[2]);
        const auto spread = perCall(kUnitLoopNames[4]);
        for (const char* loop : kUnitLoopNames) {
            const auto time = perCall(loop);
            if (!time) continue;
            std::printf("  %-11s %12.1f ns", loop, *time);
            if (plain) std::printf("   x %.1f", *time / *plain);
            if (spread) std::printf("   x %.1f spread", *time / *spread);
            std::printf("\n");
        }
    });
}
