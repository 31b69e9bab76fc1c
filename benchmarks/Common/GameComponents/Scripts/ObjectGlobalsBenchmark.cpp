// The object globals as mission scripts call them: "GetObject" over 20,000 objects on the map,
// and "GetEvent", "IsEventPresent" and "SetEvent" with 10 and with 10,000 events stored, each
// from a Lua loop against a plain Lua function that looks a key up in a table; then 5,000
// objects with die events completing their deaths in one go. Prints nanoseconds per call and
// the ratio to the table lookup, and microseconds per die event.
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"
#include "Common/GameComponents/Scripts/ObjectFunctions.h"
#include "Common/GameComponents/Scripts/ScriptClasses.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/ObjectLists.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/UnitKinds.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

constexpr int kObjectCount = 20000;
constexpr int kDyingCount = 5000;
constexpr int kCallsPerRun = 10000;
constexpr float kMapSize = 2048.0f;

// Each loop makes n calls; "ids" holds the ids of the objects, "names" event names.
const char* const kLoops = R"(
function getObject(n)
  local ids, count = ids, #ids
  for i = 1, n do GetObject(ids[i % count + 1]) end
end
function getEvent(n)
  local names, count = names, #names
  for i = 1, n do GetEvent(names[i % count + 1]) end
end
function isPresent(n)
  local names, count = names, #names
  for i = 1, n do IsEventPresent(names[i % count + 1]) end
end
function setEvent(n)
  local names, count = names, #names
  for i = 1, n do SetEvent(names[i % count + 1], i) end
end
local plain = {}
function fillPlain(count) for i = 1, count do plain['event' .. i] = i end end
local function lookup(t, key) return t[key] end
function plainLookup(n)
  local names, count = names, #names
  for i = 1, n do lookup(plain, names[i % count + 1]) end
end
)";

math::vec3 GlobalsPlace(int i) {
    return {static_cast<float>(i % 200) * 10.0f - 1000.0f, 0.0f,
            static_cast<float>(i / 200) * 10.0f - 1000.0f};
}

// The objects on the map and a Lua state with the classes, the globals and the loops.
class GlobalsScene {
public:
    GlobalsScene() {
        benchmarks::PrepareOpenMap(kMapSize);
        benchmarks::AddRivalPlayers();
        list_ = benchmarks::MakeTrees(kObjectCount, GlobalsPlace);
        map::GameMap::Instance().RegisterObjects(list_.begin(), list_.end());
        RegisterObjectTypeClasses(lua_);
        RegisterObjectFunctions(lua_);
        Run(common::FromUtf8(kLoops));
        std::wstring ids = L"ids = {";
        for (const objects::GameObjectPtr& object : list_)
            ids += std::to_wstring(object->Id) + L",";
        Run(ids + L"}");
    }
    ~GlobalsScene() {
        lua_.Close();
        ScriptEventStore::Instance().Clear();
        benchmarks::DropObjects(list_);
        benchmarks::ClearOpenMap();
    }
    GlobalsScene(const GlobalsScene&) = delete;
    GlobalsScene& operator=(const GlobalsScene&) = delete;

    // The store and the plain table hold events "event1" … "event<count>", the loops ask for
    // them in turn.
    void StoreEvents(int count) {
        ScriptEventStore::Instance().Clear();
        Run(L"names = {} for i = 1, " + std::to_wstring(count) +
            L" do names[i] = 'event' .. i SetEvent(names[i], i) end fillPlain(" +
            std::to_wstring(count) + L")");
    }

    void Call(const char* loop, int calls) {
        const Lua::StackTopGuard guard(lua_);
        lua_.GetGlobal(loop);
        lua_.PushInteger(calls);
        lua_.Call(1, 0);
    }

    benchmarks::ObjectList& Objects() { return list_; }

private:
    void Run(const std::wstring& chunk) {
        const Lua::StackTopGuard guard(lua_);
        if (!lua_.DoString(chunk, L"setup")) throw std::runtime_error("the setup did not run");
    }

    Lua lua_;
    benchmarks::ObjectList list_;
};

GlobalsScene* scene = nullptr;

void BM_GetObject(benchmark::State& state) {
    scene->StoreEvents(10);
    for (auto _ : state)
        scene->Call("getObject", kCallsPerRun);
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}
BENCHMARK(BM_GetObject);

// Argument: the events stored.
void BM_Events(benchmark::State& state, const char* loop) {
    scene->StoreEvents(static_cast<int>(state.range(0)));
    for (auto _ : state)
        scene->Call(loop, kCallsPerRun);
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}
BENCHMARK_CAPTURE(BM_Events, getEvent, "getEvent")->Arg(10)->Arg(10000);
BENCHMARK_CAPTURE(BM_Events, isPresent, "isPresent")->Arg(10)->Arg(10000);
BENCHMARK_CAPTURE(BM_Events, setEvent, "setEvent")->Arg(10)->Arg(10000);
BENCHMARK_CAPTURE(BM_Events, plainLookup, "plainLookup")->Arg(10)->Arg(10000);

// The last step of 5,000 deaths, each raising its object's die event.
void BM_DieEvents(benchmark::State& state) {
    benchmarks::ObjectList& objects = scene->Objects();
    for (auto _ : state) {
        state.PauseTiming();
        ScriptEventStore::Instance().Clear();
        for (int i = 0; i < kDyingCount; ++i) {
            objects[i]->ClearFlags(objects::object_flags::kDead);
            objects[i]->DieEventName = L"lost" + std::to_wstring(i);
        }
        state.ResumeTiming();
        for (int i = 0; i < kDyingCount; ++i)
            objects[i]->CompleteDeath();
    }
    state.SetItemsProcessed(state.iterations() * kDyingCount);
}
BENCHMARK(BM_DieEvents);

} // namespace

int main(int argc, char** argv) {
    const object_testing::ObjectWorld world;
    benchmarks::WriteUnitKindDescs();
    GlobalsScene made;
    scene = &made;
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::printf("\nnanoseconds per call (processor time), and against the table lookup:\n");
        const auto perCall = [&times](const std::string& name) -> std::optional<double> {
            const auto time = times.Time(name);
            if (!time) return std::nullopt;
            return *time / kCallsPerRun;
        };
        for (const char* stored : {"10", "10000"}) {
            const auto plain = perCall(std::string("BM_Events/plainLookup/") + stored);
            const std::string objects = "BM_GetObject";
            for (const std::string& name : {std::string("BM_Events/getEvent/") + stored,
                                            std::string("BM_Events/isPresent/") + stored,
                                            std::string("BM_Events/setEvent/") + stored, objects,
                                            std::string("BM_Events/plainLookup/") + stored}) {
                const auto time = perCall(name);
                if (!time) continue;
                std::printf("  %-28s %10.1f ns", name.c_str(), *time);
                if (plain) std::printf("   x %.1f (lookup in %s)", *time / *plain, stored);
                std::printf("\n");
            }
        }
        if (const auto time = times.Time("BM_DieEvents"))
            std::printf("\ndie events: %.3f us per event over %d deaths\n",
                        *time / kDyingCount / 1000.0, kDyingCount);
    });
}
