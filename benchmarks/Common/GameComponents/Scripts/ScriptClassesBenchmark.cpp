// The script classes as mission scripts call them over 5,000 mixed units (half of them, with
// half of the crews, the first player's, all of those in one group): an object's "Health", a
// group's "GetCount" and a player's "GetUnitCount" in a sphere, each from a Lua loop against a
// plain Lua function that reads a table field. Prints nanoseconds per call and the ratio to the
// plain function.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/ScriptClasses.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/ObjectLists.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/UnitKinds.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

constexpr int kObjectCount = 5000;
// Calls per run of a loop: the player's count walks its whole object list.
constexpr int kCallsPerRun = 10000;
constexpr int kUnitCountCallsPerRun = 100;
constexpr float kMapSize = 1024.0f;

// Each loop makes n calls; "object", "group" and "player" are set by the program.
const char* const kLoops = R"(
local object, group, player = object, group, player
local at = {100, 0, 100}
function health(n) for i = 1, n do local h = object.Health end end
function count(n) for i = 1, n do group:GetCount() end end
function unitCount(n) for i = 1, n do player:GetUnitCount(at, 200) end end
local plain = {Health = 1}
local function field(t) return t.Health end
function plainField(n) for i = 1, n do field(plain) end end
)";

math::vec3 ScriptPlace(int i) {
    return {static_cast<float>(i % 100) * 10.0f, 0.0f, static_cast<float>(i / 100) * 10.0f};
}

// The units on the map, the first player's in the group, and a Lua state with the classes and
// the globals the loops use.
class ScriptScene {
public:
    ScriptScene() {
        benchmarks::PrepareOpenMap(kMapSize);
        benchmarks::AddRivalPlayers();
        list_ = benchmarks::MakeMixedUnits(kObjectCount, ScriptPlace);
        map::GameMap::Instance().RegisterObjects(list_.begin(), list_.end());
        const boost::intrusive_ptr<objects::Player> first =
            managers::ObjectManager::Instance().GetPlayer(1);
        CheckSides(*first, *managers::ObjectManager::Instance().GetPlayer(2));
        group_->Name = L"Alpha";
        group_->Owner = first;
        for (const objects::GameObjectPtr& object : list_) {
            objects::Unit* unit = objects::AsUnit(object.get());
            if (unit != nullptr && object->GetPlayer() == first) unit->JoinGroup(group_);
        }

        RegisterScriptClasses(lua_);
        Bind("object", [&] { return list_.front()->PushToLua(lua_); });
        Bind("group", [&] { return group_->PushToLua(lua_); });
        Bind("player", [&] { return first->PushToLua(lua_); });
        if (!lua_.DoString(common::FromUtf8(kLoops), L"loops"))
            throw std::runtime_error("the benchmark's loops did not load");
        std::printf("%d objects listed, %d in the player's list (%d units in the sphere), %d in "
                    "the group\n",
                    static_cast<int>(list_.size()), static_cast<int>(first->GetObjects().size()),
                    Count("return player:GetUnitCount({100, 0, 100}, 200)"),
                    static_cast<int>(group_->GetUnits().size()));
    }
    ~ScriptScene() {
        lua_.Close();
        group_->Release();
        benchmarks::DropObjects(list_);
        benchmarks::ClearOpenMap();
    }
    ScriptScene(const ScriptScene&) = delete;
    ScriptScene& operator=(const ScriptScene&) = delete;

    void Run(const char* loop, int calls) {
        const Lua::StackTopGuard guard(lua_);
        lua_.GetGlobal(loop);
        lua_.PushInteger(calls);
        lua_.Call(1, 0);
    }

private:
    // The scene the figures are for: every member owned as its unit is, and the first player's
    // objects (units, crews, parked airplanes, turrets) about half of all.
    void CheckSides(const objects::Player& first, const objects::Player& second) const {
        for (const objects::GameObjectPtr& object : list_) {
            const objects::Unit* unit = objects::AsUnit(object.get());
            if (unit == nullptr) continue;
            for (const objects::Cargo* cargo : {&unit->Crew, &unit->Passengers})
                for (const objects::GameObjectPtr& member : cargo->Members)
                    if (member && member->GetPlayer() != object->GetPlayer())
                        throw std::runtime_error("a member owned apart from its unit");
        }
        const int ours = static_cast<int>(first.GetObjects().size());
        const int theirs = static_cast<int>(second.GetObjects().size());
        std::printf("the first player holds %d objects, the second %d\n", ours, theirs);
        if (std::abs(ours - theirs) * 100 > ours + theirs)
            throw std::runtime_error("the sides do not hold half of the objects each");
    }

    template <class Push>
    void Bind(const char* name, Push push) {
        if (push() != 1) throw std::runtime_error(std::string("no script object for ") + name);
        lua_.SetGlobal(name);
    }
    int Count(const char* chunk) {
        const Lua::StackTopGuard guard(lua_);
        if (!lua_.DoString(common::FromUtf8(chunk), L"count"))
            throw std::runtime_error("the count did not run");
        return lua_.ToInteger(-1);
    }

    Lua lua_;
    benchmarks::ObjectList list_;
    boost::intrusive_ptr<scripts::Group> group_{new scripts::Group};
};

ScriptScene* scene = nullptr;

struct ScriptLoop {
    const char* name;
    int calls;
};
const ScriptLoop kScriptLoops[] = {
    {"health", kCallsPerRun},
    {"count", kCallsPerRun},
    {"unitCount", kUnitCountCallsPerRun},
    {"plainField", kCallsPerRun},
};

void BM_ScriptCall(benchmark::State& state, ScriptLoop loop) {
    for (auto _ : state)
        scene->Run(loop.name, loop.calls);
    state.SetItemsProcessed(state.iterations() * loop.calls);
}
BENCHMARK_CAPTURE(BM_ScriptCall, health, kScriptLoops[0]);
BENCHMARK_CAPTURE(BM_ScriptCall, count, kScriptLoops[1]);
BENCHMARK_CAPTURE(BM_ScriptCall, unitCount, kScriptLoops[2]);
BENCHMARK_CAPTURE(BM_ScriptCall, plainField, kScriptLoops[3]);

} // namespace

int main(int argc, char** argv) {
    // Made and taken down inside main, while the singletons it uses exist.
    const object_testing::ObjectWorld world;
    benchmarks::WriteUnitKindDescs();
    ScriptScene made;
    scene = &made;
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::printf("\nnanoseconds per call (processor time), and against the plain function:\n");
        const auto perCall = [&times](const ScriptLoop& loop) -> std::optional<double> {
            const auto time = times.Time(std::string("BM_ScriptCall/") + loop.name);
            if (!time) return std::nullopt;
            return *time / loop.calls;
        };
        const auto plain = perCall(kScriptLoops[3]);
        for (const ScriptLoop& loop : kScriptLoops) {
            const auto time = perCall(loop);
            if (!time) continue;
            std::printf("  %-10s %12.1f ns", loop.name, *time);
            if (plain) std::printf("   x %.1f", *time / *plain);
            std::printf("\n");
        }
    });
}
