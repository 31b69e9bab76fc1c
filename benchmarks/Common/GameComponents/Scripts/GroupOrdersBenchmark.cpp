// The group orders as mission scripts give them, on groups of 50 and 500 soldiers standing far
// from where they are sent: "ChangeDislocation" with a radius (a drawn place and a ground height
// per unit) and "MoveToZone" (a drawn leaf per unit). Prints microseconds per unit and how that
// grows from 50 to 500 units (1: linear). The orders queued by one call are let go, untimed,
// before the next.
#include <cstdio>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/Zone.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/ScriptClasses.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/ObjectLists.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/UnitKinds.h"
#include "benchmarks/Support/PerObjectTable.h"
#include "benchmarks/Support/Smoke.h"

namespace {

constexpr float kMapSize = 1024.0f;
constexpr int kCellSize = 8;
const int kCounts[] = {50, 500};
const wchar_t* const kSoldierDesc = L"Units/kinds/soldier.dsc";

const char* const kOrders = R"(
function scatter() return group:ChangeDislocation({300, 0, 300}, false, 40) end
function zone() return group:MoveToZone("Target") end
)";

// Soldiers in rows of 25, two metres apart, near the map's south-west corner; a zone of four
// object leaves near the opposite one; flat open ground everywhere.
class OrderScene {
public:
    explicit OrderScene(int count) {
        benchmarks::PrepareOpenMap(kMapSize);
        benchmarks::AddRivalPlayers();
        map::GameMap& gameMap = map::GameMap::Instance();
        map_test::BuildGrid(gameMap.GetGridMap(), static_cast<int>(kMapSize) / kCellSize,
                            kCellSize);
        map::Zone zone(1);
        zone.Name = L"Target";
        for (const float x : {300.0f, 340.0f})
            for (const float z : {300.0f, 340.0f})
                zone.Leaves.push_back(gameMap.FindObjectLeafIndex(x, z));
        gameMap.GetZones().Insert(zone, map::GameMap::GetObjectLeafCount());

        group_->Name = L"Alpha";
        group_->Owner = managers::ObjectManager::Instance().GetPlayer(1);
        for (int i = 0; i < count; ++i) {
            objects::Transformation place;
            place.SetPosition({-400.0f + static_cast<float>(i % 25) * 2.0f, 0.0f,
                               -400.0f + static_cast<float>(i / 25) * 2.0f});
            const objects::GameObjectPtr object = objects::CreateGameObject(kSoldierDesc, place);
            objects::Unit* unit = objects::AsUnit(object.get());
            if (unit == nullptr || !unit->CanMove())
                throw std::runtime_error("the benchmark's soldier cannot move");
            unit->SetPlayer(group_->Owner);
            unit->JoinGroup(group_);
            list_.push_back(object);
        }
        gameMap.RegisterObjects(list_.begin(), list_.end());

        RegisterScriptClasses(lua_);
        group_->PushToLua(lua_);
        lua_.SetGlobal("group");
        if (!lua_.DoString(common::FromUtf8(kOrders), L"orders"))
            throw std::runtime_error("the benchmark's orders did not load");
    }
    ~OrderScene() {
        lua_.Close();
        group_->Release();
        benchmarks::DropObjects(list_);
        map::GameMap::Instance().GetZones().Clear();
        benchmarks::ClearOpenMap();
    }
    OrderScene(const OrderScene&) = delete;
    OrderScene& operator=(const OrderScene&) = delete;

    // One call of the script function; true when it answered true (orders went out).
    bool Run(const char* function) {
        const Lua::StackTopGuard guard(lua_);
        lua_.GetGlobal(function);
        lua_.Call(0, 1);
        return lua_.ToBoolean(-1);
    }
    std::size_t QueuedOrders() const {
        std::size_t queued = 0;
        for (const objects::GameObjectPtr& object : list_)
            queued += object->MicroAICommands.size();
        return queued;
    }
    void DropOrders() {
        for (const objects::GameObjectPtr& object : list_)
            object->MicroAICommands.clear();
    }

private:
    Lua lua_;
    benchmarks::ObjectList list_;
    boost::intrusive_ptr<scripts::Group> group_{new scripts::Group};
};

void RunOrder(benchmark::State& state, const char* function) {
    OrderScene scene(static_cast<int>(state.range(0)));
    math::GetGameRandom().SetState(1);
    if (!scene.Run(function) || scene.QueuedOrders() != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("not every unit got its order");
    scene.DropOrders();
    for (auto _ : state) {
        scene.Run(function);
        state.PauseTiming();
        scene.DropOrders();
        state.ResumeTiming();
    }
}

void BM_ChangeDislocationRadius(benchmark::State& state) {
    RunOrder(state, "scatter");
}
void BM_MoveToZone(benchmark::State& state) {
    RunOrder(state, "zone");
}

void Counts(benchmark::internal::Benchmark* benchmark) {
    for (int count : kCounts)
        benchmark->Arg(count);
    benchmark->Unit(benchmark::kMicrosecond)->Repetitions(benchmarks::Repetitions(3));
}
BENCHMARK(BM_ChangeDislocationRadius)->Apply(Counts);
BENCHMARK(BM_MoveToZone)->Apply(Counts);

void PrintGroupOrderTable(const benchmarks::RatioReporter& reporter) {
    benchmarks::PrintPerObjectTable(
        reporter, "microseconds per unit and call (processor time)",
        benchmarks::PlainRows({"BM_ChangeDislocationRadius", "BM_MoveToZone"}),
        std::vector<int>(std::begin(kCounts), std::end(kCounts)));
}

} // namespace

int main(int argc, char** argv) {
    // Made and taken down inside main, while the singletons it uses exist.
    const object_testing::ObjectWorld world;
    benchmarks::WriteUnitKindDescs();
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, PrintGroupOrderTable);
}
