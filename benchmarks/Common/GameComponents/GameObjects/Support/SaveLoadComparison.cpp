/*
 * Times the saving and loading of object populations and prints one population against another.
 * RegisterSaveLoad adds a run for each form and step, with the counts as arguments; the benchmark
 * library later calls BM_SaveLoad for each. PrintSaveLoadComparison rebuilds the run names through
 * SaveLoadRunName to find the times, so the names given to it have to be the populations' own.
 */
#include "SaveLoadComparison.h"

#include <benchmark/benchmark.h>

#include "benchmarks/Support/PerObjectTable.h"
#include "benchmarks/Support/Smoke.h"

namespace benchmarks {

namespace {

enum class SaveLoadStep { Save, Load };

std::string SaveLoadRunName(const std::string& population, SaveLoadStep step, ArchiveForm form) {
    return "BM_" + population + (step == SaveLoadStep::Save ? "Save" : "Load") + FormName(form);
}

// Each pass makes its own objects with the clock stopped, so only the step itself is timed. A load
// pass first writes its list to bytes and drops it, then reads those bytes back under the clock.
void BM_SaveLoad(benchmark::State& state, const ObjectPopulation& population, ArchiveForm form,
                 SaveLoadStep step) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ObjectList list = population.make(count);
        std::string bytes;
        if (step == SaveLoadStep::Load) {
            FillSaveStates(list);
            bytes = WriteObjects(form, list);
            // The records hold what the objects' orders aim at: kept, they would keep the
            // objects alive.
            ReleaseSaveStates(list);
            DropObjects(list);
        }
        state.ResumeTiming();
        if (step == SaveLoadStep::Save) {
            FillSaveStates(list);
            benchmark::DoNotOptimize(WriteAndCountObjects(form, list));
            ReleaseSaveStates(list);
        } else {
            list = ReadObjects(form, bytes);
            RestoreObjects(list);
            // Only the number of objects is compared, not their contents.
            if (static_cast<int>(list.size()) != count) state.SkipWithError("objects lost");
        }
        state.PauseTiming();
        // Teardown stays off the clock, which runs again before the loop decides on another pass.
        DropObjects(list);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

void RegisterSaveLoad(const ObjectPopulation& population, const std::vector<int>& counts) {
    for (ArchiveForm form : {ArchiveForm::Binary, ArchiveForm::Xml}) {
        for (SaveLoadStep step : {SaveLoadStep::Save, SaveLoadStep::Load}) {
            // The population is captured by value, since the runs start after this call has
            // returned.
            auto* bench =
                benchmark::RegisterBenchmark(SaveLoadRunName(population.name, step, form).c_str(),
                                             [population, form, step](benchmark::State& state) {
                                                 BM_SaveLoad(state, population, form, step);
                                             });
            for (int count : counts)
                bench->Arg(count);
            bench->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(Repetitions(3));
        }
    }
}

void PrintSaveLoadComparison(const RatioReporter& reporter, const std::string& title,
                             const std::string& measured, const std::string& baseline,
                             const std::vector<int>& counts) {
    std::vector<PerObjectRow> rows;
    for (ArchiveForm form : {ArchiveForm::Binary, ArchiveForm::Xml}) {
        for (SaveLoadStep step : {SaveLoadStep::Save, SaveLoadStep::Load}) {
            const std::string base = SaveLoadRunName(baseline, step, form);
            rows.push_back({SaveLoadRunName(measured, step, form), base});
            // The baseline's own row, with no run to be divided by.
            rows.push_back({base, {}});
        }
    }
    PrintPerObjectTable(reporter, title, rows, counts);
}

} // namespace benchmarks
