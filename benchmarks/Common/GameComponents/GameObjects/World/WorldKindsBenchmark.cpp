// A mixed world of the scenery and effect kinds (stands, supply depots, trees, ruins,
// detonations, effects, flying shells) and of tanks firing a shot each along their rows, on a
// map: created, written and read in the binary form, and one game tick over all of them (Live,
// where the tanks resolve their shots and leave explosions, then ApplyChanges, which re-indexes
// the movers on the map, then the map's queues of objects made and gone in the tick). The last
// step traces the rays of the tanks' shots alone, two plain map ray tests a shot, the baseline
// of what resolving a shot costs. Prints microseconds per object per step for 5,000, 20,000 and
// 50,000 objects and how each step grows from 5,000 (20k/5k and 50k/5k: 1 for a step that stays
// linear).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/Descs/EffectDesc.h"
#include "Common/GameComponents/GameObjects/Descs/RuinDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ShellDesc.h"
#include "Common/GameComponents/GameObjects/Descs/StandDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SupplyDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TreeDesc.h"
#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/Units/ArmamentFixture.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/GameObjects/World/ShellObject.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/ObjectLists.h"
#include "benchmarks/Support/PerObjectTable.h"
#include "benchmarks/Support/Smoke.h"

namespace {

using benchmarks::ArchiveForm;
using Objects = benchmarks::ObjectList;

const std::vector<int> kCounts = {5000, 20000, 50000};
// The kinds in turn, one object of each per eight.
const wchar_t* const kKindDescs[] = {
    L"Stands/crate.dsc",      L"Supplies/fuel.dsc", L"Trees/oak.dsc",    L"Ruins/crate.dsc",
    L"Detonations/small.dsc", L"Effects/smoke.dsc", L"Shells/shell.dsc", L"Units/gunner.dsc"};
constexpr int kKindCount = 8;
constexpr int kDetonationKind = 4;
constexpr int kShellKind = 6;
constexpr int kGunnerKind = 7;
// A tank aims 60 m ahead along its row.
const math::vec3 kGunnerAim{60.0f, 0.0f, 0.0f};
// Objects stand in rows of this many, 2 m apart, on a map of 4096 m.
constexpr int kRowLength = 1000;

// The seven descs in the test world's "Descs/", and the map's trees over 4096 m.
class WorldKindsBenchmarkWorld : public object_testing::ObjectWorld {
public:
    WorldKindsBenchmarkWorld() {
        objects::RegisterArchiveTypes();
        boost::intrusive_ptr<objects::StandDesc> stand(new objects::StandDesc);
        stand->RuinDescs = {kKindDescs[3]};
        WriteDesc(kKindDescs[0], stand);
        WriteDesc(kKindDescs[1], new objects::SupplyDesc);
        WriteDesc(kKindDescs[2], new objects::TreeDesc);
        WriteDesc(kKindDescs[3], new objects::RuinDesc);
        boost::intrusive_ptr<objects::DetonationDesc> detonation(new objects::DetonationDesc);
        detonation->Radius = 4.0f;
        detonation->Damage = 10.0f;
        WriteDesc(kKindDescs[4], detonation);
        boost::intrusive_ptr<objects::EffectDesc> effect(new objects::EffectDesc);
        effect->TimeToLive = 1000;
        WriteDesc(kKindDescs[5], effect);
        WriteDesc(kKindDescs[6], new objects::ShellDesc);
        // A tank on the tests' gun model whose turret gun fires single direct shots.
        boost::intrusive_ptr<objects::TankDesc> gunner(new objects::TankDesc);
        gunner->Health = 100.0f;
        gunner->ModelFile = L"gun.xmdl";
        gunner->Armament = armament_testing::ArmamentTestDesc();
        for (objects::GunDescriptor& gun : gunner->Armament.GunDescs) {
            gun.DefaultFireType = 0;
            gun.MinShooting = 0;
            gun.AmmoAmount = 1;
            gun.BurstShots = 1;
            gun.Accuracy = 0.02f;
            gun.DetonationDesc = kKindDescs[4];
        }
        gunner->Armament.Ammo1 = gunner->Armament.Ammo2 = 100;
        WriteDesc(kKindDescs[kGunnerKind], gunner);
        poly::GetFileSystem()
            .OpenDirectory(L"Media", poly::PolyContext::CreateMissing)
            .OpenDirectory(L"Models", poly::PolyContext::CreateMissing);
        boost::intrusive_ptr<models::Model> model = armament_testing::ArmamentTestModel();
        model->Box = math::box(math::vec3::ZERO, {2.0f, 1.5f, 2.0f});
        models::SaveModelFile(model, L"gun.xmdl");
        benchmarks::PrepareOpenMap(4096.0f);
    }
};

math::vec3 PlaceOf(int i) {
    return {static_cast<float>(i % kRowLength) * 2.0f - 1000.0f, 0.0f,
            static_cast<float>(i / kRowLength) * 2.0f - 1000.0f};
}

// The shells fly along their rows, 40 m ahead; the others stand.
Objects CreateWorld(int count) {
    Objects list;
    list.reserve(count);
    const objects::GameObjectPtr gun = objects::GetNullGameObject();
    for (int i = 0; i < count; ++i) {
        const int kind = i % kKindCount;
        objects::Transformation place;
        place.SetPosition(PlaceOf(i));
        objects::GameObjectPtr object = objects::CreateGameObject(kKindDescs[kind], place);
        object->Activate();
        // Detonations go off in the tick: the blast's query over the map is part of it.
        if (kind == kDetonationKind) static_cast<objects::Detonation&>(*object).SetTimeToDamage(1);
        if (kind == kShellKind) {
            auto& shell = static_cast<objects::ShellObject&>(*object);
            shell.Launch(object, kKindDescs[4], {1.0f, 0.0f, 0.0f},
                         PlaceOf(i) + math::vec3(40, 0, 0), {});
            object->ApplyChanges();
        }
        // The tanks' turret guns are aimed at a place and fire in the tick.
        if (kind == kGunnerKind) {
            objects::Unit& unit = static_cast<objects::Unit&>(*object);
            unit.Armament.Guns[0].SetFireType(0, PlaceOf(i) + kGunnerAim,
                                              unit.CurrentState().Transformation.GetMatrix());
            unit.StartReload(0);
        }
        list.push_back(std::move(object));
    }
    return list;
}

void Tick(const Objects& list, std::int32_t tick) {
    GameTimer::Instance().SetTick(tick);
    for (const auto& object : list)
        object->Live(tick);
    for (const auto& object : list)
        object->ApplyChanges();
    map::GameMap::Instance().ApplyObjectQueues();
}

// The two legs of every tank's shot as plain map ray tests, without dispersion.
void TraceShotRays(const Objects& list) {
    map::GameMap& gameMap = map::GameMap::Instance();
    for (const auto& object : list) {
        if (dynamic_cast<objects::Unit*>(object.get()) == nullptr) continue;
        const math::vec3 origin = object->GetPosition() + math::vec3(2.0f, 1.0f, 2.0f);
        const math::vec3 end = object->GetPosition() + kGunnerAim;
        const math::vec3 middle = (origin + end) * 0.5f + math::vec3(0.0f, 4.0f, 0.0f);
        for (const auto& leg : {std::make_pair(origin, middle), std::make_pair(middle, end)}) {
            map::MapObjectPtr shooter(object.get());
            int part = -1;
            math::vec3 to = leg.second;
            if (gameMap.Raycast(leg.first, to, shooter, part, map::NearTrees::PassThrough)) break;
        }
    }
}

void TakeDown(Objects& list) {
    benchmarks::ClearOpenMap();
    benchmarks::DropObjects(list);
}

enum Step { Create, WriteBinary, ReadBinary, TickStep, ShotRays };
const char* const kStepNames[] = {"Create", "WriteBinary", "ReadBinary", "Tick", "ShotRays"};

void BM_Step(benchmark::State& state, Step step) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        GameTimer::Instance().SetTick(0);
        Objects list;
        std::string bytes;
        if (step != Create) list = CreateWorld(count);
        if (step == ReadBinary) {
            benchmarks::FillSaveStates(list);
            bytes = benchmarks::WriteObjects(ArchiveForm::Binary, list);
        }
        if (step == TickStep || step == ShotRays)
            map::GameMap::Instance().RegisterObjects(list.begin(), list.end());
        state.ResumeTiming();
        switch (step) {
            case Create:
                list = CreateWorld(count);
                break;
            case WriteBinary:
                benchmarks::FillSaveStates(list);
                benchmark::DoNotOptimize(benchmarks::WriteObjects(ArchiveForm::Binary, list));
                break;
            case ReadBinary: {
                Objects read = benchmarks::ReadObjects(ArchiveForm::Binary, bytes);
                state.PauseTiming();
                TakeDown(read);
                state.ResumeTiming();
                break;
            }
            case TickStep:
                Tick(list, 1);
                break;
            case ShotRays:
                TraceShotRays(list);
                break;
        }
        state.PauseTiming();
        TakeDown(list);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void RegisterSteps() {
    for (int step = Create; step <= ShotRays; ++step) {
        auto* bench = benchmark::RegisterBenchmark(("BM_" + std::string(kStepNames[step])).c_str(),
                                                   BM_Step, static_cast<Step>(step));
        for (int count : kCounts)
            bench->Arg(count);
        bench->Unit(benchmark::kMillisecond)->MinTime(benchmarks::MinTime(0.5));
    }
}

} // namespace

int main(int argc, char** argv) {
    // Made and taken down inside main, while the singletons it uses exist.
    const WorldKindsBenchmarkWorld world;
    RegisterSteps();
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::vector<std::string> names;
        for (const char* step : kStepNames)
            names.push_back(std::string("BM_") + step);
        benchmarks::PrintPerObjectTable(
            times, "microseconds per object per step, eight kinds mixed (processor time)",
            benchmarks::PlainRows(names), kCounts);
    });
}
