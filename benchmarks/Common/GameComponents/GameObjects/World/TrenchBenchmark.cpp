// A front of linked trenches through saving and loading: each trench has four places (one
// held by the soldier-stand-in next to it, one reserved) and links to the trenches on either
// side. Steps: written and read in the binary form, then the links restored by id through the
// map's index (registration included). Prints microseconds per trench per step for 1,000,
// 5,000 and 20,000 trenches and how each step grows from 1,000 (1 for a step that stays
// linear).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/GameComponents/GameObjects/Descs/TrenchDesc.h"
#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/ObjectLists.h"
#include "benchmarks/Support/PerObjectTable.h"
#include "benchmarks/Support/Smoke.h"

namespace {

using benchmarks::ArchiveForm;
using Objects = benchmarks::ObjectList;

// Builds a linked front, serialises it and times one of three steps on it, with the setup and
// teardown of a pass kept off the clock. Every pass starts from a fresh front whose ids are
// predictable, because links are stored as plain ids and may name a trench that is created later.
// The bytes written during setup feed the read step, and the objects read from them feed the
// restore step. The table printed at the end finds its rows by the names under which the steps
// were registered.
const wchar_t* const kBenchTrenchDesc = L"Trenches/line.dsc";
const wchar_t* const kBenchHolderDesc = object_testing::ObjectWorld::kTrigger;
const std::vector<int> kBenchCounts = {1000, 5000, 20000};
// Trenches stand 8 m apart in rows of 500 on a map of 4096 m.
constexpr int kBenchRow = 500;

// The base world is built first, so the desc is written into a world that already exists. The
// trench desc keeps its default values, since CreateFront sets the geometry on the trenches
// themselves.
class TrenchBenchmarkWorld : public object_testing::ObjectWorld {
public:
    TrenchBenchmarkWorld() {
        objects::RegisterArchiveTypes();
        WriteDesc(kBenchTrenchDesc, new objects::TrenchDesc);
        benchmarks::PrepareOpenMap(4096.0f);
    }
};

// Places stay within 2048 m of the origin: x runs from -2000 to 1992, and the largest count,
// 20000, fills 40 rows, up to z = -1688. Trench 501 stands at x = -1992, z = -1992.
math::vec3 BenchPlace(int i) {
    return {-2000.0f + 8.0f * static_cast<float>(i % kBenchRow), 0.0f,
            -2000.0f + 8.0f * static_cast<float>(i / kBenchRow)};
}

// Trench i has id 2i + 1 and its holder id 2i + 2; links go to the trenches before and after.
Objects CreateFront(int count) {
    // Ids must start afresh here, because the links below are computed from the index and not read
    // from the neighbour.
    managers::ObjectManager::Instance().Reset();
    Objects list;
    list.reserve(2 * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        objects::Transformation place;
        place.SetPosition(BenchPlace(i));
        // The unchecked cast relies on the world having written a TrenchDesc under this name.
        auto trench = boost::static_pointer_cast<objects::Trench>(
            objects::CreateGameObject(kBenchTrenchDesc, place));
        // Creating the holder right after its trench keeps trench ids odd and holder ids even;
        // another object created in this loop would break the link formula.
        const objects::GameObjectPtr holder = objects::CreateGameObject(kBenchHolderDesc, place);
        trench->Segments = {{BenchPlace(i), {6, 0, 0}, {0, 1, 0}, 6.0f}};
        trench->Width = 1.0f;
        trench->Depth = 1.5f;
        trench->Length = 6.0f;
        trench->Box = math::box({3, 0, 0}, {3.5f, 2, 1.5f});
        for (int p = 0; p < 4; ++p) {
            objects::TrenchPosition position;
            position.Position = BenchPlace(i) + math::vec3(1.5f * static_cast<float>(p), 0, 0);
            trench->Positions.push_back(position);
        }
        trench->Positions[0].ObjectId = holder->Id;
        // The negated id marks a reserved place, the plain id a held one: trench 0 has holder 2,
        // so its first two places store 2 and -2.
        trench->Positions[1].ObjectId = -holder->Id;
        // The front is one chain by index, so trenches 499 and 500 are linked although they stand
        // in different rows. Trench 1 stores ids 1 and 5, the latter before that trench exists;
        // the two end trenches get one link.
        for (int neighbour : {i - 1, i + 1}) {
            if (neighbour < 0 || neighbour >= count) continue;
            objects::TrenchConnection link;
            link.TrenchId = 2 * neighbour + 1;
            link.Point = BenchPlace(i);
            trench->Connections.push_back(link);
        }
        list.push_back(trench);
        list.push_back(holder);
    }
    return list;
}

// Registration of the whole list comes before the first RestoreLinks, since a trench also refers
// to objects later in the list, which must already be in the index when their ids are looked up.
void BenchRestore(const Objects& list) {
    map::GameMap& map = map::GameMap::Instance();
    map.RegisterObjects(list.begin(), list.end());
    for (const auto& object : list)
        object->RestoreLinks();
}

// The values index kBenchStepNames and bound the loop in main, so both lists must keep the same
// order, with Write first and Restore last.
enum BenchStep { Write, Read, Restore };
const char* const kBenchStepNames[] = {"WriteBinary", "ReadBinary", "RestoreLinks"};

void BM_TrenchStep(benchmark::State& state, BenchStep step) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Objects list = CreateFront(count);
        const std::string bytes = benchmarks::WriteObjects(ArchiveForm::Binary, list);
        // Reading starts without the originals in the list and with the manager reset. The empty
        // list also keeps the release of old objects out of the timed assignment in the Read case.
        // Write still needs its objects, so it skips this.
        if (step != Write) {
            list.clear();
            managers::ObjectManager::Instance().Reset();
        }
        if (step == Restore) list = benchmarks::ReadObjects(ArchiveForm::Binary, bytes);
        state.ResumeTiming();
        switch (step) {
            case Write:
                // The result is otherwise unused; this keeps the compiler from dropping the work
                // being timed.
                benchmark::DoNotOptimize(
                    benchmarks::WriteObjects(ArchiveForm::Binary, list).data());
                break;
            case Read:
                list = benchmarks::ReadObjects(ArchiveForm::Binary, bytes);
                break;
            case Restore:
                BenchRestore(list);
                break;
        }
        state.PauseTiming();
        benchmarks::DropObjects(list);
        benchmarks::ClearOpenMap();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

int main(int argc, char** argv) {
    const TrenchBenchmarkWorld world;
    for (int step = Write; step <= Restore; ++step) {
        auto* bench =
            benchmark::RegisterBenchmark(("BM_" + std::string(kBenchStepNames[step])).c_str(),
                                         BM_TrenchStep, static_cast<BenchStep>(step));
        for (int count : kBenchCounts)
            bench->Arg(count);
        bench->Unit(benchmark::kMillisecond)->MinTime(benchmarks::MinTime(0.5));
    }
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::vector<std::string> names;
        for (const char* step : kBenchStepNames)
            names.push_back(std::string("BM_") + step);
        benchmarks::PrintPerObjectTable(times, "microseconds per trench per step (processor time)",
                                        benchmarks::PlainRows(names), kBenchCounts);
    });
}
