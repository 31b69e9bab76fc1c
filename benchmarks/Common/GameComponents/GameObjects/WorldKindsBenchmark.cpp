// A mixed world of the scenery and effect kinds (stands, supply depots, trees, ruins,
// detonations, effects, flying shells) on a map: created, written and read in the binary form,
// and one game tick over all of them (Live, then ApplyChanges, which re-indexes the movers on
// the map). Prints microseconds per object per step for 5,000, 20,000 and 50,000 objects and
// how each step grows from 5,000 (20k/5k and 50k/5k: 1 for a step that stays linear).
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/Descs/DescFile.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Descs/DescRegistration.h"
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/Descs/EffectDesc.h"
#include "Common/GameComponents/GameObjects/Descs/RuinDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ShellDesc.h"
#include "Common/GameComponents/GameObjects/Descs/StandDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SupplyDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TreeDesc.h"
#include "Common/GameComponents/GameObjects/Detonation.h"
#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/ShellObject.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Support/TempDir.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

namespace fs = std::filesystem;
using Objects = std::vector<objects::GameObjectPtr>;

// Times one step of a mixed object world per benchmark iteration. main builds a single
// BenchmarkWorld, which fills the process-wide file system, desc manager, map info and game map,
// and then registers BM_Step once for each step. Each iteration prepares the world its step needs
// with the clock paused, runs that step timed, and lets TakeDown empty the shared map and object
// manager again, so no iteration inherits objects from the one before. The printed table is
// computed afterwards from the recorded run times, looked up by benchmark name.
const int kCounts[] = {5000, 20000, 50000};
// The kinds in turn, one object of each per seven.
const wchar_t* const kKindDescs[] = {
    L"Stands/crate.dsc",      L"Supplies/fuel.dsc", L"Trees/oak.dsc",   L"Ruins/crate.dsc",
    L"Detonations/small.dsc", L"Effects/smoke.dsc", L"Shells/shell.dsc"};
// These two are positions in kKindDescs and have to follow its order: CreateWorld uses them to
// choose a static_cast, which checks nothing, so a moved entry would cast an object to the wrong
// class.
constexpr int kDetonationKind = 4;
constexpr int kShellKind = 6;
// Objects stand in rows of this many, 2 m apart, on a map of 4096 m.
constexpr int kRowLength = 1000;

// A data tree in a fresh temporary folder with the seven descs under "Descs/", and the map's
// trees over 4096 m.
class BenchmarkWorld {
public:
    BenchmarkWorld() {
        for (const char* folder :
             {"Stands", "Supplies", "Trees", "Ruins", "Detonations", "Effects", "Shells"})
            fs::create_directories(dir_ / "Media/Descs" / folder);
        objects::RegisterDescArchiveTypes();
        objects::RegisterDescClasses();
        objects::RegisterArchiveTypes();
        poly::InitFileSystem();
        // The default mounts are resolved below the temporary folder. The slash is added by hand
        // because the folder's path is used as a text prefix. This comes before the desc manager's
        // Init, which then works on that tree.
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        common::FromUtf8(dir_.Path().string()) + L"/");
        DescManager::Instance().Init(true);
        const poly::PolyContext& folder = DescManager::Instance().GetDescsFolder();
        boost::intrusive_ptr<objects::StandDesc> stand(new objects::StandDesc);
        // The stand names the ruin desc that is saved under the same path a few lines below, so
        // the reference has a file behind it.
        stand->RuinDescs = {kKindDescs[3]};
        descs::SaveDescXml(stand, kKindDescs[0], folder);
        descs::SaveDescXml(new objects::SupplyDesc, kKindDescs[1], folder);
        descs::SaveDescXml(new objects::TreeDesc, kKindDescs[2], folder);
        descs::SaveDescXml(new objects::RuinDesc, kKindDescs[3], folder);
        boost::intrusive_ptr<objects::DetonationDesc> detonation(new objects::DetonationDesc);
        // Twice the 2 m spacing of the objects, so a blast has neighbours within its radius in its
        // own row and, where there are any, in the rows beside it.
        detonation->Radius = 4.0f;
        detonation->Damage = 10.0f;
        descs::SaveDescXml(detonation, kKindDescs[4], folder);
        boost::intrusive_ptr<objects::EffectDesc> effect(new objects::EffectDesc);
        effect->TimeToLive = 1000;
        descs::SaveDescXml(effect, kKindDescs[5], folder);
        descs::SaveDescXml(new objects::ShellDesc, kKindDescs[6], folder);

        map::MapInfoData data;
        data.MapSize = 4096.0f;
        data.PatchSize = 64.0f;
        map::MapInfo::Instance().SetData(data);
        map::MapInfo::Instance().UpdateDerived();
        map::GameMap::Instance().BuildTrees();
    }
    // The map is emptied before the object manager is reset and the descs are released. The
    // temporary folder is a member, so it is removed only after this body has finished.
    ~BenchmarkWorld() {
        map::GameMap::Instance().Clear();
        managers::ObjectManager::Instance().Reset();
        DescManager::Instance().ReleaseAll();
    }

private:
    testing_support::TempDir dir_;
};

// Column and row come from the remainder and the quotient by kRowLength. Object 12345 stands in
// column 345 of row 12, at x = 690 - 1000 = -310 and z = 24 - 1000 = -976. Even 50,000 objects
// fill just 50 rows, z from -1000 to -902, well inside the map's 2048 m to each side.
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
        // A row of 1000 is not a multiple of seven, so the kinds shift from row to row instead of
        // forming columns: object 0 is a stand, while object 1000, first in the next row, is a
        // shell (1000 % 7 = 6). For 5,000 objects this gives 715 stands and 715 depots, and 714 of
        // each other kind.
        const int kind = i % 7;
        objects::Transformation place;
        place.SetPosition(PlaceOf(i));
        objects::GameObjectPtr object = objects::CreateGameObject(kKindDescs[kind], place);
        object->Activate();
        // Detonations go off in the tick: the blast's query over the map is part of it.
        if (kind == kDetonationKind) static_cast<objects::Detonation&>(*object).SetTimeToDamage(1);
        if (kind == kShellKind) {
            auto& shell = static_cast<objects::ShellObject&>(*object);
            // The shell carries the small detonation's desc and heads along +x. Its target lies 20
            // places further on; for the last column that is x = 998 + 40 = 1038, still on the
            // map.
            shell.Launch(object, kKindDescs[4], {1.0f, 0.0f, 0.0f},
                         PlaceOf(i) + math::vec3(40, 0, 0), {});
            object->ApplyChanges();
        }
        list.push_back(std::move(object));
    }
    return list;
}

// All objects fill their save state before the first one is archived, and both passes count
// towards the WriteBinary time.
std::string Write(const Objects& list) {
    for (const auto& object : list)
        object->FillSaveState();
    std::ostringstream out;
    {
        // The inner block ends the archive's life before the string is taken, so anything its
        // destructor still writes is included.
        poly::BinaryOArchive archive(out);
        archive << boost::serialization::make_nvp("Objects", list);
    }
    return out.str();
}

Objects Read(const std::string& bytes) {
    Objects list;
    poly::BinaryIArchive archive(bytes.data(), bytes.size());
    archive >> boost::serialization::make_nvp("Objects", list);
    return list;
}

// The timer is set first, so code that asks it during Live sees the same tick as the argument. Two
// separate passes mean that no object applies its changes while another has yet to live the tick.
void Tick(const Objects& list, std::int32_t tick) {
    GameTimer::Instance().SetTick(tick);
    for (const auto& object : list)
        object->Live(tick);
    for (const auto& object : list)
        object->ApplyChanges();
}

// The map is emptied and given fresh trees first, so Deactivate runs against a map that holds no
// objects. The list is dropped before the manager is reset.
void TakeDown(Objects& list) {
    map::GameMap::Instance().Clear();
    map::GameMap::Instance().BuildTrees();
    for (const auto& object : list)
        object->Deactivate();
    list.clear();
    managers::ObjectManager::Instance().Reset();
}

// The values index kStepNames, and RegisterSteps walks from Create to TickStep, so a new step
// belongs between those two, with its name at the same place in the array.
enum Step { Create, WriteBinary, ReadBinary, TickStep };
const char* const kStepNames[] = {"Create", "WriteBinary", "ReadBinary", "Tick"};

void BM_Step(benchmark::State& state, Step step) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Worlds are created at tick 0, which makes the measured Tick(list, 1) the first tick
        // after creation.
        GameTimer::Instance().SetTick(0);
        Objects list;
        std::string bytes;
        if (step != Create) list = CreateWorld(count);
        if (step == ReadBinary) bytes = Write(list);
        // Only the tick needs the objects on the map, for the blast queries and for re-indexing
        // the movers; the registration itself stays untimed.
        if (step == TickStep) map::GameMap::Instance().RegisterObjects(list.begin(), list.end());
        state.ResumeTiming();
        switch (step) {
            case Create:
                list = CreateWorld(count);
                break;
            case WriteBinary:
                benchmark::DoNotOptimize(Write(list));
                break;
            case ReadBinary: {
                Objects read = Read(bytes);
                // The objects just read are taken down off the clock, or their release would count
                // as reading. This empties the shared map and manager while list still holds the
                // originals, which go through TakeDown a second time below.
                state.PauseTiming();
                TakeDown(read);
                state.ResumeTiming();
                break;
            }
            case TickStep:
                Tick(list, 1);
                break;
        }
        state.PauseTiming();
        TakeDown(list);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void RegisterSteps() {
    for (int step = Create; step <= TickStep; ++step) {
        auto* bench = benchmark::RegisterBenchmark(("BM_" + std::string(kStepNames[step])).c_str(),
                                                   BM_Step, static_cast<Step>(step));
        for (int count : kCounts)
            bench->Arg(count);
        bench->Unit(benchmark::kMillisecond)->MinTime(0.5);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Made and taken down inside main, while the singletons it uses exist.
    const BenchmarkWorld world;
    RegisterSteps();
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::cout << "\nmicroseconds per object per step, seven kinds mixed (processor time)\n"
                  << std::setw(12) << "step";
        for (int count : kCounts)
            std::cout << std::setw(10) << count;
        std::cout << std::setw(10) << "20k/5k" << std::setw(10) << "50k/5k\n";
        // Times are divided by the count and by 1000 to get from nanoseconds to microseconds: 10
        // ms for 5,000 objects is 10,000,000 / 5000 / 1000 = 2.000. A run without a recorded time
        // yields -1.
        auto perObject = [&](const std::string& name, int count) -> double {
            const auto time = times.Time(name + "/" + std::to_string(count));
            return time ? *time / count / 1e3 : -1.0;
        };
        for (const char* step : kStepNames) {
            const std::string name = std::string("BM_") + step;
            std::cout << std::setw(12) << step << std::fixed << std::setprecision(3);
            for (int count : kCounts)
                std::cout << std::setw(10) << perObject(name, count);
            // The ratios compare costs per object, not whole runs: 2.0 us at 5,000 and 3.0 us at
            // 20,000 print as 1.5.
            const double base = perObject(name, 5000);
            std::cout << std::setw(10) << perObject(name, 20000) / base << std::setw(10)
                      << perObject(name, 50000) / base << "\n";
        }
    });
}
