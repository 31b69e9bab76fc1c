// The objects file of a mission at sizes a large campaign reaches: 5,000, 20,000 and 50,000
// triggers written and read in both forms, through the files the mission uses, against as many
// records of a trigger's shape written and read by the serialization library's own archives
// through standard file streams. Prints the cost per object, how it grows from 5,000 (1 for a
// step that stays linear; aim: within 1.2) and each against the library's.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/Descs/DescFile.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Descs/DescRegistration.h"
#include "Common/GameComponents/GameObjects/Descs/TriggerDesc.h"
#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/Scripts/ObjectContainer.h"
#include "Common/GameComponents/Scripts/ScriptArchiveTypes.h"
#include "Support/TempDir.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/ObjectLists.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/StockTriggers.h"
#include "benchmarks/Support/PerObjectTable.h"
#include "benchmarks/Support/Smoke.h"

namespace {

namespace fs = std::filesystem;

// The Triggers part of the path is the folder the tree's constructor creates under Media/Descs.
// The desc is saved under this name once, and every trigger is then created from it.
const wchar_t* const kTriggerDesc = L"Triggers/mark.dsc";
// Serves both as the run arguments and as the sizes handed to the result table, so the two can't
// drift apart.
const std::vector<int> kObjectCounts = {5000, 20000, 50000};

// A data tree in a fresh temporary folder: the trigger desc and an objects folder.
class BenchmarkTree {
public:
    // The order matters: folders and archive types first, then the file system with its mounts on
    // the temporary folder, then the desc manager, whose descs folder the last step writes into.
    BenchmarkTree() {
        fs::create_directories(dir_ / "Media/Descs/Triggers");
        // ObjectsFolder opens this folder with ExistingOnly, so it has to be there before the
        // first objects file is written.
        fs::create_directories(dir_ / "Media/Objects");
        objects::RegisterDescArchiveTypes();
        objects::RegisterDescClasses();
        objects::RegisterArchiveTypes();
        scripts::RegisterArchiveTypes();
        poly::InitFileSystem();
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        common::FromUtf8(dir_.Path().string()) + L"/");
        DescManager::Instance().Init(true);
        // Triggers are created by desc name, so the desc must be in the tree before MakeTriggers
        // runs.
        descs::SaveDescXml(new objects::TriggerDesc, kTriggerDesc,
                           DescManager::Instance().GetDescsFolder());
    }
    // Objects go before the descs they were created from. The temporary folder outlasts both,
    // because members are destroyed after this body.
    ~BenchmarkTree() {
        managers::ObjectManager::Instance().Reset();
        DescManager::Instance().ReleaseAll();
    }

    // Called for each read and write, so opening the folder is part of the time measured for our
    // files.
    poly::PolyContext ObjectsFolder() const {
        return poly::GetFileSystem().OpenDirectory(L"Media/Objects",
                                                   poly::PolyContext::ExistingOnly);
    }

    // The standard file streams don't go through the mounted file system and need the path on
    // disk.
    fs::path ObjectsPath() const { return dir_ / "Media/Objects"; }

private:
    testing_support::TempDir dir_;
};

// Not owned. Null until main sets it, and the runs use it without a check.
const BenchmarkTree* tree = nullptr;

// An empty manager with two players of two alliances, the first current.
void AddPlayers() {
    managers::ObjectManager::Instance().Reset();
    benchmarks::AddRivalPlayers();
}

// Call AddPlayers first: each trigger is given one of the manager's players.
mission_serial::ObjectContainer MakeTriggers(int count) {
    mission_serial::ObjectContainer container;
    container.Objects.reserve(count);
    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    for (int i = 0; i < count; ++i) {
        objects::Transformation place;
        // Rows of 1,000 along x, one unit apart: trigger 2345 stands at x 345, z 2, so no two
        // triggers share a place.
        place.SetPosition({static_cast<float>(i % 1000), 0.0f, static_cast<float>(i / 1000)});
        objects::GameObjectPtr trigger = objects::CreateGameObject(kTriggerDesc, place);
        // Alternates the players: even indices get player 1, odd ones player 2.
        trigger->SetPlayer(manager.GetPlayer(1 + i % 2));
        // Filled once here, outside any timed loop, so the write runs measure writing and not the
        // gathering of state.
        trigger->FillSaveState();
        container.Objects.push_back(std::move(trigger));
    }
    return container;
}

enum class Form { Binary, Xml };

// Used for the timed writes and for preparing the file of the read runs. The file name depends on
// the form alone, so every size writes to the same name.
void WriteObjects(const mission_serial::ObjectContainer& container, Form form) {
    if (form == Form::Binary) {
        mission_serial::WriteObjectsBinary(container, "Objects", L"objects.dat",
                                           tree->ObjectsFolder());
    } else {
        mission_serial::WriteObjectsXml(container, "Objects", L"objects.xml",
                                        tree->ObjectsFolder());
    }
}

void BM_WriteObjectsFile(benchmark::State& state, Form form) {
    const int count = static_cast<int>(state.range(0));
    AddPlayers();
    const mission_serial::ObjectContainer container = MakeTriggers(count);
    for (auto _ : state)
        WriteObjects(container, form);
    state.SetItemsProcessed(state.iterations() * count);
    managers::ObjectManager::Instance().Reset();
}

void BM_ReadObjectsFile(benchmark::State& state, Form form) {
    const int count = static_cast<int>(state.range(0));
    AddPlayers();
    // The container is a temporary and ends with this statement, so the loop starts from the file
    // alone.
    WriteObjects(MakeTriggers(count), form);
    for (auto _ : state) {
        state.PauseTiming();
        // The previous iteration ended by resetting the manager, so the players have to be made
        // again before each read.
        AddPlayers();
        state.ResumeTiming();
        mission_serial::ObjectContainer container;
        if (form == Form::Binary) {
            mission_serial::ReadObjectsBinary(container, "Objects", L"objects.dat",
                                              tree->ObjectsFolder());
        } else {
            mission_serial::ReadObjectsXml(container, "Objects", L"objects.xml",
                                           tree->ObjectsFolder());
        }
        // A read that loses objects or reports errors could look fast, so it fails the run instead
        // of giving a time.
        if (container.Objects.size() != static_cast<std::size_t>(count) || container.Errors != 0)
            state.SkipWithError("the objects file did not read back whole");
        state.PauseTiming();
        // Emptied while the clock stands still. The container's own destructor runs after timing
        // resumes and would otherwise add the release of all the objects to the read time.
        container.Objects.clear();
        managers::ObjectManager::Instance().Reset();
        // The clock must run again at the end of the body, since the next iteration begins by
        // pausing it.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Names differ from objects.dat and objects.xml, so both sets of files can lie in one folder.
const char* StockFileName(Form form) {
    return form == Form::Binary ? "stock.dat" : "stock.xml";
}

benchmarks::ArchiveForm StockForm(Form form) {
    return form == Form::Binary ? benchmarks::ArchiveForm::Binary : benchmarks::ArchiveForm::Xml;
}

// The library's own archives on records of a trigger's shape, through a standard file stream.
void BM_StockWriteObjectsFile(benchmark::State& state, Form form) {
    const int count = static_cast<int>(state.range(0));
    const benchmarks::StockTriggers triggers = benchmarks::MakeStockTriggers(count);
    for (auto _ : state) {
        // Opened anew in each iteration and closed by its destructor there, so creating, flushing
        // and closing the file are all timed.
        std::ofstream out(tree->ObjectsPath() / StockFileName(form), std::ios::binary);
        benchmarks::WriteStockTriggers(StockForm(form), triggers, out);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_StockReadObjectsFile(benchmark::State& state, Form form) {
    const int count = static_cast<int>(state.range(0));
    {
        // The enclosing block closes the stream before the first read; without it, the buffered
        // tail might not be in the file yet.
        std::ofstream out(tree->ObjectsPath() / StockFileName(form), std::ios::binary);
        benchmarks::WriteStockTriggers(StockForm(form), benchmarks::MakeStockTriggers(count), out);
    }
    for (auto _ : state) {
        std::ifstream in(tree->ObjectsPath() / StockFileName(form), std::ios::binary);
        benchmarks::StockTriggers read = benchmarks::ReadStockTriggers(StockForm(form), in);
        if (read.Size() != static_cast<std::size_t>(count))
            state.SkipWithError("the objects file did not read back whole");
        state.PauseTiming();
        // Untimed for the same reason as in BM_ReadObjectsFile, which keeps the two reads
        // comparable.
        read.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Two forms, four steps and three sizes give 24 runs.
void RegisterBenchmarks() {
    for (const auto& [name, form] : {std::pair{"Binary", Form::Binary}, {"Xml", Form::Xml}}) {
        for (const auto& [step, run] :
             {std::pair{"BM_WriteObjectsFile", &BM_WriteObjectsFile},
              std::pair{"BM_ReadObjectsFile", &BM_ReadObjectsFile},
              std::pair{"BM_StockWriteObjectsFile", &BM_StockWriteObjectsFile},
              std::pair{"BM_StockReadObjectsFile", &BM_StockReadObjectsFile}}) {
            // Step and form joined, such as "BM_ReadObjectsFileXml". The table in main builds the
            // same names by hand, so a change here needs one there.
            auto* bench =
                benchmark::RegisterBenchmark((step + std::string(name)).c_str(), run, form);
            for (int count : kObjectCounts)
                bench->Arg(count);
            bench->Unit(benchmark::kMillisecond)->MinTime(benchmarks::MinTime(0.5));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Made and taken down inside main, while the singletons it uses exist.
    const BenchmarkTree benchmarkTree;
    // Has to be set before RunBenchmarks, as the runs reach the folders through it.
    tree = &benchmarkTree;
    RegisterBenchmarks();
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::vector<benchmarks::PerObjectRow> rows;
        for (const char* form : {"Binary", "Xml"}) {
            for (const char* step : {"Write", "Read"}) {
                const std::string ours = std::string("BM_") + step + "ObjectsFile" + form;
                const std::string stock = std::string("BM_Stock") + step + "ObjectsFile" + form;
                // Ours is set against the library's run of the same step and form; the library's
                // own row has no baseline.
                rows.push_back({ours, stock});
                rows.push_back({stock, {}});
            }
        }
        benchmarks::PrintPerObjectTable(times, "microseconds per object (processor time)", rows,
                                        kObjectCounts);
    });
}
