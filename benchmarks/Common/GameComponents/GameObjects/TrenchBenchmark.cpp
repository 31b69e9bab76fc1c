// A front of linked trenches through saving and loading: each trench has four places (one
// held by the soldier-stand-in next to it, one reserved) and links to the trenches on either
// side. Steps: written and read in the binary form, then the links restored by id through the
// map's index (registration included). Prints microseconds per trench per step for 1,000,
// 5,000 and 20,000 trenches and how each step grows from 1,000 (1 for a step that stays
// linear).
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
#include "Common/GameComponents/GameObjects/Descs/TrenchDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TriggerDesc.h"
#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Trench.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Support/TempDir.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

namespace fs = std::filesystem;
using Objects = std::vector<objects::GameObjectPtr>;

const wchar_t* const kBenchTrenchDesc = L"Trenches/line.dsc";
const wchar_t* const kBenchHolderDesc = L"Triggers/mark.dsc";
// The growth columns printed in main ask for 1000, 5000 and 20000 by number, so a change here has
// to be carried over there. The largest count fills 40 rows of trenches.
const int kBenchCounts[] = {1000, 5000, 20000};
// Trenches stand 8 m apart in rows of 500 on a map of 4096 m.
constexpr int kBenchRow = 500;

// Sets up the process-wide managers that every step relies on, so one instance has to live in main
// until the benchmarks have run. The descs are written to a temporary folder and the map starts
// empty, with its trees built.
class TrenchBenchmarkWorld {
public:
    TrenchBenchmarkWorld() {
        fs::create_directories(dir_ / "Media/Descs/Trenches");
        fs::create_directories(dir_ / "Media/Descs/Triggers");
        objects::RegisterDescArchiveTypes();
        objects::RegisterDescClasses();
        objects::RegisterArchiveTypes();
        poly::InitFileSystem();
        // The mount table is rooted in the temporary folder, so this comes before the desc manager
        // starts and before the two desc files are saved.
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        common::FromUtf8(dir_.Path().string()) + L"/");
        DescManager::Instance().Init(true);
        descs::SaveDescXml(new objects::TrenchDesc, kBenchTrenchDesc,
                           DescManager::Instance().GetDescsFolder());
        descs::SaveDescXml(new objects::TriggerDesc, kBenchHolderDesc,
                           DescManager::Instance().GetDescsFolder());
        map::MapInfoData data;
        data.MapSize = 4096.0f;
        data.PatchSize = 64.0f;
        map::MapInfo::Instance().SetData(data);
        map::MapInfo::Instance().UpdateDerived();
        map::GameMap::Instance().BuildTrees();
    }
    ~TrenchBenchmarkWorld() {
        // Objects go before the descs they were made from. The temporary folder is a member, so it
        // is removed only after this body has run.
        map::GameMap::Instance().Clear();
        managers::ObjectManager::Instance().Reset();
        DescManager::Instance().ReleaseAll();
    }

private:
    testing_support::TempDir dir_;
};

// Column from the remainder, row from the integer division: i = 501 gives column 1, row 1, which
// is x = -1992, z = -1992. The last column stands at x = 1992.
math::vec3 BenchPlace(int i) {
    return {-2000.0f + 8.0f * static_cast<float>(i % kBenchRow), 0.0f,
            -2000.0f + 8.0f * static_cast<float>(i / kBenchRow)};
}

// Trench i has id 2i + 1 and its holder id 2i + 2; links go to the trenches before and after.
Objects CreateFront(int count) {
    // Starts the ids over, because the links below are computed from the index and not read from
    // the neighbours. Making any further object inside the loop would shift the ids and break the
    // links.
    managers::ObjectManager::Instance().Reset();
    Objects list;
    list.reserve(2 * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        objects::Transformation place;
        place.SetPosition(BenchPlace(i));
        auto trench = boost::static_pointer_cast<objects::Trench>(
            objects::CreateGameObject(kBenchTrenchDesc, place));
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
        // A positive id marks the place as held and the negated id marks it as reserved. The other
        // two places keep their default.
        trench->Positions[0].ObjectId = holder->Id;
        trench->Positions[1].ObjectId = -holder->Id;
        // The ends of the front get one link, the rest two. Trench 5, with id 11, links to ids 9
        // and 13; the later neighbour does not exist yet at this point, which is why its id is
        // worked out.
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

std::string BenchWrite(const Objects& list) {
    std::ostringstream out;
    {
        // The inner scope ends the archive before the stream's text is taken, so whatever it still
        // writes on destruction is included.
        poly::BinaryOArchive archive(out);
        archive << boost::serialization::make_nvp("Objects", list);
    }
    return out.str();
}

Objects BenchRead(const std::string& bytes) {
    Objects list;
    poly::BinaryIArchive archive(bytes.data(), bytes.size());
    archive >> boost::serialization::make_nvp("Objects", list);
    return list;
}

// All objects are registered before the first link is restored, since links also point forward:
// trench 0 looks for id 3, which comes later in the list. A single loop would search for trenches
// not yet in the index.
void BenchRestore(const Objects& list) {
    map::GameMap& map = map::GameMap::Instance();
    map.RegisterObjects(list.begin(), list.end());
    for (const auto& object : list)
        object->RestoreLinks();
}

// The values index kBenchStepNames and main loops from Write to Restore, so order and names must
// stay in step.
enum BenchStep { Write, Read, Restore };
const char* const kBenchStepNames[] = {"WriteBinary", "ReadBinary", "RestoreLinks"};

void BM_TrenchStep(benchmark::State& state, BenchStep step) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Objects list = CreateFront(count);
        const std::string bytes = BenchWrite(list);
        // The originals are dropped and the object manager reset before their saved copies are
        // read. This also leaves the list empty, so the timed read does not include releasing old
        // objects.
        if (step != Write) {
            list.clear();
            managers::ObjectManager::Instance().Reset();
        }
        if (step == Restore) list = BenchRead(bytes);
        state.ResumeTiming();
        switch (step) {
            case Write:
                benchmark::DoNotOptimize(BenchWrite(list).data());
                break;
            case Read:
                list = BenchRead(bytes);
                break;
            case Restore:
                BenchRestore(list);
                break;
        }
        state.PauseTiming();
        // Deactivating lets trenches and their occupants go of each other.
        for (const auto& object : list)
            object->Deactivate();
        list.clear();
        // Clearing the map drops what the restore step registered; the trees are then built again
        // as the constructor left them, for the next iteration.
        map::GameMap::Instance().Clear();
        map::GameMap::Instance().BuildTrees();
        managers::ObjectManager::Instance().Reset();
        // The library stops the timer itself when the loop ends and expects it to be running, so
        // each iteration has to leave it on.
        state.ResumeTiming();
    }
    // Counts trenches only, although the list also carries one holder for each.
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
        bench->Unit(benchmark::kMillisecond)->MinTime(0.5);
    }
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::cout << "\nmicroseconds per trench per step (processor time)\n"
                  << std::setw(14) << "step";
        for (int count : kBenchCounts)
            std::cout << std::setw(10) << count;
        std::cout << std::setw(10) << "5k/1k" << std::setw(10) << "20k/1k\n";
        for (const char* step : kBenchStepNames) {
            const std::string name = std::string("BM_") + step;
            // Divides a step's time by the trenches and then from nanoseconds to microseconds:
            // 5,000,000 ns for 1,000 trenches is 5. A step without a measured time shows as -1.
            auto perTrench = [&](int count) -> double {
                const auto time = times.Time(name + "/" + std::to_string(count));
                return time ? *time / count / 1e3 : -1.0;
            };
            std::cout << std::setw(14) << step << std::fixed << std::setprecision(3);
            for (int count : kBenchCounts)
                std::cout << std::setw(10) << perTrench(count);
            // The growth compares costs per trench, not whole times: a linear step stays near 1,
            // while a quadratic one would come to about 5 and 20.
            const double base = perTrench(1000);
            std::cout << std::setw(10) << perTrench(5000) / base << std::setw(10)
                      << perTrench(20000) / base << "\n";
        }
    });
}
