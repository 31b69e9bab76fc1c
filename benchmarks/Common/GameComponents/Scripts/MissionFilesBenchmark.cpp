// The mission files of a data tree at sizes a large campaign reaches. The objects file of
// 5,000, 20,000 and 50,000 triggers written and read in both forms, through the files the
// mission uses; "missions.xml" rebuilt (console.UpdateBase) over 500, 2,000 and 8,000 mission
// folders, half of them described, against reading those descriptions alone. Prints the cost
// per object or per folder, and how it grows from the smallest size (1 for a step that stays
// linear).
#include <filesystem>
#include <iostream>
#include <stdexcept>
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
#include "Common/GameComponents/Scripts/Mission.h"
#include "Common/GameComponents/Scripts/MissionBase.h"
#include "Common/GameComponents/Scripts/ObjectContainer.h"
#include "Common/GameComponents/Scripts/ScriptArchiveTypes.h"
#include "Support/TempDir.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/ObjectLists.h"
#include "benchmarks/Support/PerObjectTable.h"

namespace {

namespace fs = std::filesystem;

const wchar_t* const kTriggerDesc = L"Triggers/mark.dsc";
const std::vector<int> kObjectCounts = {5000, 20000, 50000};
const std::vector<int> kFolderCounts = {500, 2000, 8000};

// A data tree in a fresh temporary folder: the trigger desc, an objects folder and a mission
// root per folder count ("Missions/" holds them as kinds 1, 2 and 3).
class BenchmarkTree {
public:
    BenchmarkTree() {
        fs::create_directories(dir_ / "Media/Descs/Triggers");
        fs::create_directories(dir_ / "Media/Objects");
        objects::RegisterDescArchiveTypes();
        objects::RegisterDescClasses();
        objects::RegisterArchiveTypes();
        scripts::RegisterArchiveTypes();
        poly::InitFileSystem();
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        common::FromUtf8(dir_.Path().string()) + L"/");
        DescManager::Instance().Init(true);
        descs::SaveDescXml(new objects::TriggerDesc, kTriggerDesc,
                           DescManager::Instance().GetDescsFolder());
        // The tests' hand-made description: two player slots, a localised title.
        const std::string description =
            testing_support::ReadFileBytes(fs::path(HV3_TEST_DATA_DIR) / "mission/description.xml");
        if (description.empty()) throw std::runtime_error("missing mission/description.xml");
        const char* const roots[] = {"Single", "Multi", "Campaign"};
        for (int i = 0; i < 3; ++i)
            MakeMissionRoot(dir_ / "Media/Missions" / roots[i], kFolderCounts[i], description);
    }
    ~BenchmarkTree() {
        managers::ObjectManager::Instance().Reset();
        DescManager::Instance().ReleaseAll();
    }

    poly::PolyContext ObjectsFolder() const {
        return poly::GetFileSystem().OpenDirectory(L"Media/Objects",
                                                   poly::PolyContext::ExistingOnly);
    }

private:
    // Folders "m0" … with a description in every second one.
    static void MakeMissionRoot(const fs::path& root, int folders, const std::string& description) {
        for (int i = 0; i < folders; ++i) {
            const fs::path folder = root / ("m" + std::to_string(i));
            fs::create_directories(folder / "edit");
            if (i % 2 == 0)
                testing_support::WriteFileBytes(folder / "description.xml", description);
        }
    }

    testing_support::TempDir dir_;
};

const BenchmarkTree* tree = nullptr;

// An empty manager with two players of two alliances, the first current.
void AddPlayers() {
    managers::ObjectManager::Instance().Reset();
    benchmarks::AddRivalPlayers();
}

mission_serial::ObjectContainer MakeTriggers(int count) {
    mission_serial::ObjectContainer container;
    container.Objects.reserve(count);
    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    for (int i = 0; i < count; ++i) {
        objects::Transformation place;
        place.SetPosition({static_cast<float>(i % 1000), 0.0f, static_cast<float>(i / 1000)});
        objects::GameObjectPtr trigger = objects::CreateGameObject(kTriggerDesc, place);
        trigger->SetPlayer(manager.GetPlayer(1 + i % 2));
        trigger->FillSaveState();
        container.Objects.push_back(std::move(trigger));
    }
    return container;
}

enum class Form { Binary, Xml };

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
    WriteObjects(MakeTriggers(count), form);
    for (auto _ : state) {
        state.PauseTiming();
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
        if (container.Objects.size() != static_cast<std::size_t>(count) || container.Errors != 0)
            state.SkipWithError("the objects file did not read back whole");
        state.PauseTiming();
        container.Objects.clear();
        managers::ObjectManager::Instance().Reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The mission kind whose root holds that many folders.
int KindOfFolderCount(int folders) {
    for (int i = 0; i < 3; ++i)
        if (kFolderCounts[i] == folders) return i + 1;
    return 0;
}

void BM_UpdateBase(benchmark::State& state) {
    const int folders = static_cast<int>(state.range(0));
    const int kind = KindOfFolderCount(folders);
    for (auto _ : state)
        mission::MissionBase::Update(kind);
    state.SetItemsProcessed(state.iterations() * folders);
}

// What the rebuild cannot do without: every folder's description read.
void BM_ReadDescriptions(benchmark::State& state) {
    const int folders = static_cast<int>(state.range(0));
    const poly::PolyContext root =
        Mission::GetMissionRoot(KindOfFolderCount(folders), poly::PolyContext::ExistingOnly);
    for (auto _ : state) {
        int described = 0;
        for (int i = 0; i < folders; ++i) {
            MissionDescription description;
            described += description.Load(
                root.OpenDirectory(L"m" + std::to_wstring(i), poly::PolyContext::ExistingOnly),
                MissionDescription::Picture::Skip);
        }
        if (described != (folders + 1) / 2) state.SkipWithError("descriptions missing");
    }
    state.SetItemsProcessed(state.iterations() * folders);
}

void RegisterBenchmarks() {
    for (const auto& [name, form] : {std::pair{"Binary", Form::Binary}, {"Xml", Form::Xml}}) {
        auto* write = benchmark::RegisterBenchmark(
            (std::string("BM_WriteObjectsFile") + name).c_str(), BM_WriteObjectsFile, form);
        auto* read = benchmark::RegisterBenchmark(
            (std::string("BM_ReadObjectsFile") + name).c_str(), BM_ReadObjectsFile, form);
        for (int count : kObjectCounts) {
            write->Arg(count);
            read->Arg(count);
        }
        write->Unit(benchmark::kMillisecond)->MinTime(0.5);
        read->Unit(benchmark::kMillisecond)->MinTime(0.5);
    }
    auto* update = benchmark::RegisterBenchmark("BM_UpdateBase", BM_UpdateBase);
    auto* descriptions = benchmark::RegisterBenchmark("BM_ReadDescriptions", BM_ReadDescriptions);
    for (int folders : kFolderCounts) {
        update->Arg(folders);
        descriptions->Arg(folders);
    }
    update->Unit(benchmark::kMillisecond)->MinTime(0.5);
    descriptions->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

} // namespace

int main(int argc, char** argv) {
    // Made and taken down inside main, while the singletons it uses exist.
    const BenchmarkTree benchmarkTree;
    tree = &benchmarkTree;
    RegisterBenchmarks();
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        benchmarks::PrintPerObjectTable(
            times, "microseconds per object (processor time)",
            benchmarks::PlainRows({"BM_WriteObjectsFileBinary", "BM_ReadObjectsFileBinary",
                                   "BM_WriteObjectsFileXml", "BM_ReadObjectsFileXml"}),
            kObjectCounts);
        benchmarks::PrintPerObjectTable(
            times, "microseconds per mission folder (processor time)",
            benchmarks::PlainRows({"BM_UpdateBase", "BM_ReadDescriptions"}), kFolderCounts);
        for (int folders : kFolderCounts)
            times.PrintRatio("UpdateBase against reading the descriptions alone, " +
                                 std::to_string(folders) + " folders",
                             "BM_UpdateBase/" + std::to_string(folders),
                             "BM_ReadDescriptions/" + std::to_string(folders));
    });
}
