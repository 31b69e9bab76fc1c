// What an interface and a drawn frame ask of units. First the click: one armed truck's
// GetContextCommandDesc over 1,000 targets (enemies hit along the pick segment, friends and
// neutral objects in turn): nanoseconds per call. Then one frame of 500, 2,000 and 8,000
// objects in view: DoUpdateAnimation of armed trucks that moved and turn their turrets, and
// RenderToBatch of trucks wearing an instanced model into the frame's instancing batch;
// microseconds per object and the growth from 500 (1: linear). The animated trucks wear a
// model each, as the tests make them, and in a second row one model for all, as a game's trucks
// of one kind do: the difference is what the private models add to the memory a frame walks.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/Engine/EngineTestSupport.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/Orders/CommandDescs.h"
#include "Common/GameComponents/GameObjects/Units/ArmamentFixture.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/Models/InstancingManager.h"
#include "Common/GameComponents/Models/InstancingTestSupport.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/ObjectLists.h"
#include "benchmarks/Support/PerObjectTable.h"
#include "benchmarks/Support/Smoke.h"

namespace {

using Truck = boost::intrusive_ptr<unit_testing::TestVehicle>;

const std::vector<int> kDrawCounts = {500, 2000, 8000};
constexpr int kTargets = 1000;

math::vec3 DrawPlace(int i) {
    return {static_cast<float>(i % 100) * 8.0f - 400.0f, 0.0f,
            static_cast<float>(i / 100) * 8.0f - 400.0f};
}

// A truck of the player armed with the tests' turret and hull guns on the given model.
Truck ArmedTruck(const math::vec3& place, const boost::intrusive_ptr<objects::Player>& owner,
                 const boost::intrusive_ptr<models::Model>& model) {
    Truck truck = unit_testing::UnitWorld::MakeTruck(place);
    truck->GetModel().SetModel(model);
    const objects::ArmamentDesc& guns = unit_testing::UnitWorld::TruckDesc().Armament;
    const objects::ArmamentBones bones =
        objects::BuildArmament(truck->Armament, guns, truck->GetModel(), truck->DescName);
    truck->AbilityFlags |= bones.AbilityFlags;
    truck->Armament.ResetWithAmmo(guns);
    truck->SetPlayer(owner);
    truck->EnabledOrders |= 0x2;
    return truck;
}

struct DrawWorld {
    boost::intrusive_ptr<objects::Player> players[3];
    Truck clicker;
    std::vector<Truck> targets;
};

DrawWorld* gDrawWorld = nullptr;

void BM_ContextDesc(benchmark::State& state) {
    DrawWorld& world = *gDrawWorld;
    std::size_t next = 0;
    for (auto _ : state) {
        const Truck& target = world.targets[next];
        const math::vec3 point = target->GetPosition();
        benchmark::DoNotOptimize(world.clicker->GetContextCommandDesc(
            target, point + math::vec3(0.0f, 50.0f, 0.0f), point));
        next = (next + 1) % world.targets.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// Trucks that moved since the last frame, their turrets half way through a turn.
void AnimateTrucks(benchmark::State& state, bool oneModel) {
    const int count = static_cast<int>(state.range(0));
    const boost::intrusive_ptr<models::Model> shared =
        armament_testing::ArmamentTestModelWithHull();
    std::vector<Truck> trucks;
    for (int i = 0; i < count; ++i) {
        trucks.push_back(
            ArmedTruck(DrawPlace(i), gDrawWorld->players[0],
                       oneModel ? shared : armament_testing::ArmamentTestModelWithHull()));
    }
    for (auto _ : state) {
        for (const Truck& truck : trucks) {
            truck->RenderFlags |= objects::render_flags::kApplied;
            truck->Armament.Turrets[0].NextTurnAngle += 0.01f;
            truck->DoUpdateAnimation(0.5f);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    for (const Truck& truck : trucks)
        truck->Deactivate();
}

void BM_Animate(benchmark::State& state) {
    AnimateTrucks(state, false);
}

void BM_AnimateOneModel(benchmark::State& state) {
    AnimateTrucks(state, true);
}

// Trucks shown with a model whose two subsets are rigid: both join the batch.
void BM_RenderToBatch(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const boost::intrusive_ptr<models::Model> model = instancing_test::RigidModel({{1}, {4}});
    std::vector<Truck> trucks;
    for (int i = 0; i < count; ++i) {
        Truck truck = unit_testing::UnitWorld::MakeTruck(DrawPlace(i));
        truck->GetModel().SetModel(model);
        truck->RenderFlags |= objects::render_flags::kShown;
        trucks.push_back(truck);
    }
    managers::InstancingManager manager;
    for (auto _ : state) {
        manager.BeginFrame();
        for (const Truck& truck : trucks)
            truck->RenderToBatch(manager);
        state.PauseTiming();
        manager.Flush();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    for (const Truck& truck : trucks)
        truck->Deactivate();
}

void PrintDrawing(const benchmarks::RatioReporter& reporter) {
    if (const auto time = reporter.Time("BM_ContextDesc"))
        std::printf("GetContextCommandDesc over %d targets: %.0f ns per call\n", kTargets, *time);
    benchmarks::PrintPerObjectTable(
        reporter, "microseconds per object and frame (processor time)",
        benchmarks::PlainRows({"BM_Animate", "BM_AnimateOneModel", "BM_RenderToBatch"}),
        kDrawCounts);
}

} // namespace

int main(int argc, char** argv) {
    // Made and taken down inside main, while the singletons it uses exist.
    const engine_test::ProcessRenderer renderer;
    int result = 0;
    {
        const unit_testing::UnitWorld unitWorld;
        objects::VehicleDesc& truckDesc = unit_testing::UnitWorld::TruckDesc();
        truckDesc.Crew = 0;
        truckDesc.CrewDescriptors.clear();
        truckDesc.Armament = armament_testing::ArmamentTestDesc();
        benchmarks::PrepareOpenMap(1024.0f);
        DrawWorld world;
        world.players[0] = object_testing::ObjectWorld::AddPlayer(1, 1);
        world.players[1] = object_testing::ObjectWorld::AddPlayer(2, 2);
        world.players[2] = object_testing::ObjectWorld::AddPlayer(3, 0);
        const auto armed = [](const math::vec3& place,
                              const boost::intrusive_ptr<objects::Player>& owner) {
            return ArmedTruck(place, owner, armament_testing::ArmamentTestModelWithHull());
        };
        world.clicker = armed({}, world.players[0]);
        for (int i = 0; i < kTargets; ++i)
            world.targets.push_back(armed(DrawPlace(i), world.players[i % 3]));
        gDrawWorld = &world;

        benchmark::RegisterBenchmark("BM_ContextDesc", BM_ContextDesc)
            ->MinTime(benchmarks::MinTime(0.5));
        for (auto* bench : {benchmark::RegisterBenchmark("BM_Animate", BM_Animate),
                            benchmark::RegisterBenchmark("BM_AnimateOneModel", BM_AnimateOneModel),
                            benchmark::RegisterBenchmark("BM_RenderToBatch", BM_RenderToBatch)}) {
            for (int count : kDrawCounts)
                bench->Arg(count);
            bench->Unit(benchmark::kMicrosecond)->MinTime(benchmarks::MinTime(0.5));
        }
        benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
        result = benchmarks::RunBenchmarks(argc, argv, reporter, PrintDrawing);
        gDrawWorld = nullptr;
        for (const Truck& target : world.targets)
            target->Deactivate();
        world.clicker->Deactivate();
        benchmarks::ClearOpenMap();
    }
    return result;
}
