// Desc conversion as a script does it, per desc, in a fresh "Descs/" folder mounted as the
// tool mounts it: tank descs created and saved under new names (XML and binary files), and
// files of either form read and saved again in place ("ResaveDesc"), each against the same
// work done with the serialization library's own archives on records of the tank desc's shape
// (files written and read the plain way through standard streams). Creating is measured in an
// empty folder and in one that already holds 20,000 files, for ours and the library's.
// Creating is also measured as a run of the tool meets the full folder: not looked into before
// by the process (its names are read once, to find names ignoring case).
// Prints microseconds per desc (processor time: the kernel's work on the folder counts, other
// work of a busy machine does not), each against the library's, and the growth with the folder.
// Aims: within 1.3 times the library's; the same cost in the full folder as in the empty one.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/Descs/DescFile.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Descs/DescRegistration.h"
#include "benchmarks/Support/RatioReporter.h"
#include "benchmarks/Support/Smoke.h"
#include "benchmarks/Support/StockShape.h"

namespace {

namespace fs = std::filesystem;
using benchmarks::StockShape;

constexpr int kDescs = 500;
const std::vector<int> kFolderSizes = benchmarks::Sizes({0, 20000});
const wchar_t* const kKind = L"Tank";

// A fresh folder mounted as "Descs/" of the process file system, removed afterwards; the
// files already there are in a sub-folder of their own per size, so each run sees only its.
class DescsTree {
public:
    DescsTree() {
        std::string pattern = (fs::temp_directory_path() / "hv3bench-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        fs::create_directories(Folder());
        objects::RegisterDescArchiveTypes();
        objects::RegisterDescClasses();
        poly::InitFileSystem();
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        common::FromUtf8(root_.string()) + L"/");
        DescManager::Instance().Init(true);
        // The shape of the library's records: the tank desc as we write it.
        const poly::PolyContext descs = DescManager::Instance().GetDescsFolder();
        descs::SaveDescXml(DescManager::Instance().CreateDesc(kKind), L"shape.dsc", descs);
        std::ifstream in(Folder() / "shape.dsc");
        std::stringstream xml;
        xml << in.rdbuf();
        shape_ = StockShape::FromXml(xml.str());
        fs::remove(Folder() / "shape.dsc");
        for (int size : kFolderSizes)
            Fill(size);
    }
    ~DescsTree() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path Folder() const { return root_ / "Media/Descs"; }
    // The sub-folder holding `size` files already, by its name below "Descs/".
    static std::wstring SubFolder(int size) { return L"full" + std::to_wstring(size); }
    fs::path SubPath(int size) const { return Folder() / common::ToUtf8(SubFolder(size)); }
    const StockShape& Shape() const { return shape_; }

    // The folder's new descs of a run gone again, the files it held before kept.
    void RemoveNew(int size) const {
        for (int i = 0; i < kDescs; ++i) {
            std::error_code ignored;
            fs::remove(SubPath(size) / NewName(i), ignored);
        }
    }
    static std::string NewName(int i) { return "New_" + std::to_string(i) + ".dsc"; }

    // The folder as a new run of the tool meets it: moved away and back, which the names a
    // process keeps of a folder follow by forgetting them, at the next look into it (made
    // here, so that the run pays for no names a new run would not have had).
    void Forget(int size) const {
        fs::path away = SubPath(size);
        away += ".away";
        fs::rename(SubPath(size), away);
        fs::rename(away, SubPath(size));
        DescManager::Instance().GetDescsFolder().IsFile(SubFolder(size) + L"/none.dsc");
    }

private:
    void Fill(int size) const {
        fs::create_directories(SubPath(size));
        for (int i = 0; i < size; ++i)
            std::ofstream(SubPath(size) / ("Old_" + std::to_string(i) + ".dsc")) << "x";
    }

    fs::path root_;
    StockShape shape_;
};

const DescsTree* tree = nullptr;

enum class Form { Xml, Binary };

void SaveOurs(const descs::DescPtr& desc, const std::wstring& name, Form form) {
    const poly::PolyContext folder = DescManager::Instance().GetDescsFolder();
    if (form == Form::Xml) {
        descs::SaveDescXml(desc, name, folder);
    } else {
        descs::SaveDescBinary(desc, name, folder);
    }
}

StockShape::Form StockForm(Form form) {
    return form == Form::Xml ? StockShape::Form::Xml : StockShape::Form::Binary;
}

// Creating: kDescs new descs saved in a folder that holds `size` files; met as a new run
// meets it when `first` (the second argument) is 1.
void BM_Create(benchmark::State& state, Form form) {
    const int size = static_cast<int>(state.range(0));
    const bool first = state.range(1) != 0;
    const std::wstring folder = DescsTree::SubFolder(size) + L"/";
    for (auto _ : state) {
        for (int i = 0; i < kDescs; ++i) {
            SaveOurs(DescManager::Instance().CreateDesc(kKind),
                     folder + common::FromUtf8(DescsTree::NewName(i)), form);
        }
        state.PauseTiming();
        tree->RemoveNew(size);
        if (first) tree->Forget(size);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDescs);
}

void BM_StockCreate(benchmark::State& state, Form form) {
    const int size = static_cast<int>(state.range(0));
    const bool first = state.range(1) != 0;
    for (auto _ : state) {
        // The records are there already: only the writing is counted.
        for (int i = 0; i < kDescs; ++i) {
            std::ofstream out(tree->SubPath(size) / DescsTree::NewName(i), std::ios::binary);
            tree->Shape().Write(StockForm(form), out);
        }
        state.PauseTiming();
        tree->RemoveNew(size);
        if (first) tree->Forget(size);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDescs);
}

// Resaving: kDescs files of the form read and saved again in place.
void BM_Resave(benchmark::State& state, Form form) {
    const poly::PolyContext folder = DescManager::Instance().GetDescsFolder();
    const std::wstring prefix = DescsTree::SubFolder(0) + L"/";
    for (int i = 0; i < kDescs; ++i)
        SaveOurs(DescManager::Instance().CreateDesc(kKind),
                 prefix + common::FromUtf8(DescsTree::NewName(i)), form);
    for (auto _ : state) {
        for (int i = 0; i < kDescs; ++i) {
            const std::wstring name = prefix + common::FromUtf8(DescsTree::NewName(i));
            SaveOurs(form == Form::Xml ? descs::LoadDescXml(name, folder)
                                       : descs::LoadDescBinary(name, folder),
                     name, form);
        }
    }
    tree->RemoveNew(0);
    state.SetItemsProcessed(state.iterations() * kDescs);
}

void BM_StockResave(benchmark::State& state, Form form) {
    for (int i = 0; i < kDescs; ++i) {
        std::ofstream out(tree->SubPath(0) / DescsTree::NewName(i), std::ios::binary);
        tree->Shape().Write(StockForm(form), out);
    }
    StockShape read = tree->Shape();
    for (auto _ : state) {
        for (int i = 0; i < kDescs; ++i) {
            const fs::path path = tree->SubPath(0) / DescsTree::NewName(i);
            {
                std::ifstream in(path, std::ios::binary);
                read.Read(StockForm(form), in);
            }
            std::ofstream out(path, std::ios::binary);
            read.Write(StockForm(form), out);
        }
    }
    tree->RemoveNew(0);
    state.SetItemsProcessed(state.iterations() * kDescs);
}

const char* FormName(Form form) {
    return form == Form::Xml ? "Xml" : "Binary";
}

void RegisterRuns() {
    for (Form form : {Form::Xml, Form::Binary}) {
        const std::string name = FormName(form);
        for (const auto& [step, run] :
             {std::pair{"BM_Create", &BM_Create}, std::pair{"BM_StockCreate", &BM_StockCreate}}) {
            auto* bench = benchmark::RegisterBenchmark((step + name).c_str(), run, form);
            for (int size : kFolderSizes)
                bench->Args({size, 0});
            bench->Args({kFolderSizes.back(), 1});
            bench->Unit(benchmark::kMillisecond)->MinTime(benchmarks::MinTime(1.0));
        }
        benchmark::RegisterBenchmark(("BM_Resave" + name).c_str(), BM_Resave, form)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(benchmarks::MinTime(1.0));
        benchmark::RegisterBenchmark(("BM_StockResave" + name).c_str(), BM_StockResave, form)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(benchmarks::MinTime(1.0));
    }
}

void PrintResults(const benchmarks::RatioReporter& times) {
    const auto perDesc = [&](const std::string& run) {
        const auto time = times.Time(run);
        return time ? *time / 1e3 / kDescs : 0.0;
    };
    std::printf("\nmicroseconds per desc (processor time)   ours  library's  ours/library's\n");
    for (Form form : {Form::Xml, Form::Binary}) {
        const std::string name = FormName(form);
        for (int size : kFolderSizes) {
            const std::string suffix = name + "/" + std::to_string(size) + "/0";
            const double ours = perDesc("BM_Create" + suffix);
            const double stock = perDesc("BM_StockCreate" + suffix);
            std::printf("  create %-6s, %5d files in the folder %8.1f %8.1f %8.2f\n", name.c_str(),
                        size, ours, stock, stock > 0 ? ours / stock : 0.0);
        }
        const std::string first = name + "/" + std::to_string(kFolderSizes.back()) + "/1";
        const double oursFirst = perDesc("BM_Create" + first);
        const double stockFirst = perDesc("BM_StockCreate" + first);
        std::printf("  create %-6s, %5d, a run's first %3d  %8.1f %8.1f %8.2f\n", name.c_str(),
                    kFolderSizes.back(), kDescs, oursFirst, stockFirst,
                    stockFirst > 0 ? oursFirst / stockFirst : 0.0);
        const double ours = perDesc("BM_Resave" + name);
        const double stock = perDesc("BM_StockResave" + name);
        std::printf("  resave %-6s                         %8.1f %8.1f %8.2f\n", name.c_str(), ours,
                    stock, stock > 0 ? ours / stock : 0.0);
    }
    std::printf("growth with the folder, 20,000 files against none (aim: 1); kept, and met "
                "by a run's first descs:\n");
    for (Form form : {Form::Xml, Form::Binary}) {
        const std::string name = FormName(form);
        for (const char* step : {"BM_Create", "BM_StockCreate"}) {
            const double empty = perDesc(step + name + "/0/0");
            const double full = perDesc(step + name + "/20000/0");
            const double first = perDesc(step + name + "/20000/1");
            std::printf("  %-22s %8.2f %8.2f\n", (step + name).c_str(),
                        empty > 0 ? full / empty : 0.0, empty > 0 ? first / empty : 0.0);
        }
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const DescsTree descsTree;
    tree = &descsTree;
    RegisterRuns();
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, PrintResults);
}
