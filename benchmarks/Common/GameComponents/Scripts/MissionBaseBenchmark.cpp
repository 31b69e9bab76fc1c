// The mission base as console.UpdateBase rebuilds it: "missions.xml" of a mission root over
// 2,000, 8,000 and 32,000 mission folders, every second one described, against the same
// rebuild with the serialization library's own XML archives (the folders listed with the
// standard library, each description looked for and read into a record of its shape, the list
// written as a record of the shape of ours). Prints microseconds per mission folder (processor
// time: the kernel's work counts), the ratio to the library's rebuild and the growth from
// 2,000 folders (1: linear). Aim: within 1.3 times the library's.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/Scripts/Mission.h"
#include "Common/GameComponents/Scripts/MissionBase.h"
#include "Common/GameComponents/Scripts/ScriptArchiveTypes.h"
#include "Support/TempDir.h"
#include "benchmarks/Support/PerObjectTable.h"
#include "benchmarks/Support/Smoke.h"
#include "benchmarks/Support/StockShape.h"

namespace {

namespace fs = std::filesystem;
using benchmarks::StockShape;

const std::vector<int> kFolderCounts = benchmarks::Sizes({2000, 8000, 32000});
const char* const kRoots[] = {"Single", "Multi", "Campaign"};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A data tree in a fresh temporary folder: a mission root per folder count ("Missions/" holds
// them as kinds 1, 2 and 3), folders "m0" … with an "edit/" folder each and the tests'
// hand-made description (two player slots, a localised title) in every second one.
class BenchmarkTree {
public:
    BenchmarkTree() {
        scripts::RegisterArchiveTypes();
        poly::InitFileSystem();
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        common::FromUtf8(dir_.Path().string()) + L"/");
        description_ = ReadText(fs::path(HV3_TEST_DATA_DIR) / "mission/description.xml");
        if (description_.empty()) throw std::runtime_error("missing mission/description.xml");
        for (std::size_t i = 0; i < kFolderCounts.size(); ++i) {
            const fs::path root = Root(kFolderCounts[i]);
            for (int folder = 0; folder < kFolderCounts[i]; ++folder) {
                const fs::path path = root / ("m" + std::to_string(folder));
                fs::create_directories(path / "edit");
                if (folder % 2 == 0)
                    testing_support::WriteFileBytes(path / "description.xml", description_);
            }
            // The shape of the list the library writes: ours, written once.
            mission::MissionBase::Update(KindOf(kFolderCounts[i]));
            lists_.push_back(StockShape::FromXml(ReadText(root / "missions.xml")));
        }
        descriptionShape_ = StockShape::FromXml(description_);
    }

    static int KindOf(int folders) {
        for (std::size_t i = 0; i < kFolderCounts.size(); ++i)
            if (kFolderCounts[i] == folders) return static_cast<int>(i) + 1;
        return 0;
    }
    fs::path Root(int folders) const {
        return dir_ / ("Media/Missions/" + std::string(kRoots[KindOf(folders) - 1]));
    }
    const StockShape& List(int folders) const { return lists_[KindOf(folders) - 1]; }
    const StockShape& DescriptionShape() const { return descriptionShape_; }

private:
    testing_support::TempDir dir_;
    std::string description_;
    std::vector<StockShape> lists_;
    StockShape descriptionShape_;
};

const BenchmarkTree* tree = nullptr;

void BM_UpdateBase(benchmark::State& state) {
    const int folders = static_cast<int>(state.range(0));
    for (auto _ : state)
        mission::MissionBase::Update(BenchmarkTree::KindOf(folders));
    state.SetItemsProcessed(state.iterations() * folders);
}

// The library's rebuild: every folder of the root listed, its description looked for and read
// when there, the list written.
void BM_StockRebuild(benchmark::State& state) {
    const int folders = static_cast<int>(state.range(0));
    const fs::path root = tree->Root(folders);
    StockShape description = tree->DescriptionShape();
    for (auto _ : state) {
        int described = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
            if (!entry.is_directory()) continue;
            const fs::path file = entry.path() / "description.xml";
            if (!fs::is_regular_file(file)) continue;
            std::ifstream in(file, std::ios::binary);
            description.Read(StockShape::Form::Xml, in);
            ++described;
        }
        if (described != (folders + 1) / 2) state.SkipWithError("descriptions missing");
        std::ofstream out(root / "stock-missions.xml", std::ios::binary);
        tree->List(folders).Write(StockShape::Form::Xml, out);
    }
    state.SetItemsProcessed(state.iterations() * folders);
}

void RegisterRuns() {
    for (const auto& [name, run] : {std::pair{"BM_UpdateBase", &BM_UpdateBase},
                                    std::pair{"BM_StockRebuild", &BM_StockRebuild}}) {
        auto* bench = benchmark::RegisterBenchmark(name, run);
        for (int folders : kFolderCounts)
            bench->Arg(folders);
        bench->Unit(benchmark::kMillisecond)->MinTime(benchmarks::MinTime(0.5));
    }
}

} // namespace

int main(int argc, char** argv) {
    // Made and taken down inside main, while the singletons it uses exist.
    const BenchmarkTree benchmarkTree;
    tree = &benchmarkTree;
    RegisterRuns();
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        benchmarks::PrintPerObjectTable(
            times, "microseconds per mission folder (processor time)",
            {{"BM_UpdateBase", "BM_StockRebuild"}, {"BM_StockRebuild", {}}}, kFolderCounts);
    });
}
