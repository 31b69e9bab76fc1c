// Creates and saves descs into one folder, each under a new name, as a script converting a
// folder of descs does; prints the cost per desc with 500 and with 6,000 files in the folder
// and their ratio. A save that reads its whole folder makes the ratio grow with the folder.
// Target: the ratio at most 1.2.
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/DiskNames.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/Descs/DescFile.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Descs/DescRegistration.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder mounted as "Descs/", removed afterwards.
class DescsFolder {
public:
    DescsFolder() {
        std::string pattern = (fs::temp_directory_path() / "hv3bench-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        poly::CreateFileSystem();
        poly::GetFileSystem().Mount(
            L"Descs/", poly::CreateDiskContext(common::FromUtf8(path_.string()) + L"/"));
        folder_ = poly::GetFileSystem().OpenDirectory(L"Descs/", false);
    }
    ~DescsFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    void Clear() {
        for (const fs::directory_entry& entry : fs::directory_iterator(path_))
            fs::remove(entry.path());
    }
    const poly::PolyContext& Get() const { return folder_; }

private:
    fs::path path_;
    poly::PolyContext folder_;
};

// One iteration fills an empty folder with `files` new descs; the time is per desc.
void BM_CreateAndSave(benchmark::State& state) {
    static const bool registered =
        (objects::RegisterDescArchiveTypes(), objects::RegisterDescClasses(), true);
    (void)registered;
    const int files = static_cast<int>(state.range(0));
    DescsFolder folder;
    const std::size_t readsBefore = poly::GetDiskFolderReadCount();
    for (auto _ : state) {
        state.PauseTiming();
        folder.Clear();
        state.ResumeTiming();
        for (int i = 0; i < files; ++i) {
            const descs::DescPtr desc = DescManager::Instance().CreateDesc(L"Tank");
            descs::SaveDescXml(desc, L"Tank_" + std::to_wstring(i) + L".dsc", folder.Get());
        }
    }
    state.SetItemsProcessed(state.iterations() * files);
    // Readings of the folder for case-insensitive lookups: a few per run, never one per file.
    state.counters["folder_reads"] =
        benchmark::Counter(static_cast<double>(poly::GetDiskFolderReadCount() - readsBefore),
                           benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_CreateAndSave)->Arg(500)->Arg(6000)->MinTime(3.0)->Unit(benchmark::kMillisecond);

// The console report, keeping each run's processor time per desc for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Processor time, the kernel's work on the folder included: the machine may be
            // busy with other work, which the wall clock would count too.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const int files = std::stoi(run.run_name.args);
                perDesc_[files] = run.GetAdjustedCPUTime() / files;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio() const {
        const auto small = perDesc_.find(500);
        const auto large = perDesc_.find(6000);
        if (small == perDesc_.end() || large == perDesc_.end() || small->second <= 0) return;
        const double ratio = large->second / small->second;
        std::cout << "\nprocessor time per desc: " << small->second << " ms with 500 files, "
                  << large->second << " ms with 6,000 files; ratio " << ratio << " (<= 1.2)"
                  << (ratio <= 1.2 ? "" : "  OVER TARGET") << "\n";
    }

private:
    std::map<int, double> perDesc_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    return 0;
}
