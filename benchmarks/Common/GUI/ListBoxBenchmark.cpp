// Costs of a list box as it grows: lists of 10,000 and 100,000 one-line items, 25 shown.
// - Frame: the whole GUI drawn and the batches queued;
// - EndHome: the keys End then Home (the list scrolls to its end and back);
// - Wheel: one wheel step down and one up;
// - InsertRemove: one item added and removed again; every insertion and removal measures the
//   whole list again, so this grows with the list;
// - Fill: a list filled item by item from empty, which makes filling quadratic; run for 1,000
//   and 10,000 items only (100,000 would take about 100 times the 10,000 fill).
// The ratios printed at the end compare the 100,000-item list with the 10,000-item one.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/Engine/FontResource.h"
#include "Common/Engine/FontTable.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GUI/ListBox.h"
#include "Common/GUI/WindowManager.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

constexpr std::int32_t kKeyHome = 199;
constexpr std::int32_t kKeyEnd = 207;

void EnsureRenderer() {
    if (::GetRenderer() != nullptr) return;
    CreateRenderer(render::ConsoleRendererKind);
    // Every character 8 x 16 pixels.
    render::FontResource font = render::FontResource::MakeEmpty();
    font.Glyphs = {math::vec4(0, 0, 8, 16)};
    font.Tables.resize(1);
    font.SizeFactor = 1.0f;
    ::GetRenderer()->GetFontTable().GetEntries().emplace(L"Default", render::FontEntry(font));
}

std::vector<std::wstring> Texts(std::int32_t count) {
    std::vector<std::wstring> texts;
    texts.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        texts.push_back(L"item number " + std::to_wstring(i));
    return texts;
}

// A list box 300 x 500 (25 items of 20 pixels), its bars left out.
class BenchList {
public:
    explicit BenchList(std::int32_t count) {
        EnsureRenderer();
        list_.Create(gui::StyleVisible, gui::Rect(0, 0, 300, 500), nullptr, 1);
        list_.AddItems(Texts(count));
    }
    ~BenchList() {
        list_.Close();
        gui::WindowManager::Instance().Reset();
        gui::WindowManager::Instance().GetBatches().Clear();
    }
    gui::ListBox& List() { return list_; }

private:
    gui::ListBox list_;
};

gui::Message Key(std::int32_t key) {
    return gui::Message{gui::MsgKeyDown, 0, 0, new gui::DefKeyData(0, 0, key, 0)};
}

void BM_Frame(benchmark::State& state) {
    BenchList bench(static_cast<std::int32_t>(state.range(0)));
    gui::WindowManager& manager = gui::WindowManager::Instance();
    for (auto _ : state)
        manager.Render();
}

void BM_EndHome(benchmark::State& state) {
    BenchList bench(static_cast<std::int32_t>(state.range(0)));
    gui::ListBox& list = bench.List();
    const gui::Message end = Key(kKeyEnd);
    const gui::Message home = Key(kKeyHome);
    for (auto _ : state) {
        list.KeyNavigate(end, false);
        list.KeyNavigate(home, false);
    }
    benchmark::DoNotOptimize(list.GetFirst());
}

void BM_Wheel(benchmark::State& state) {
    BenchList bench(static_cast<std::int32_t>(state.range(0)));
    gui::ListBox& list = bench.List();
    for (auto _ : state) {
        list.Wheel(-1);
        list.Wheel(1);
    }
    benchmark::DoNotOptimize(list.GetFirst());
}

void BM_InsertRemove(benchmark::State& state) {
    BenchList bench(static_cast<std::int32_t>(state.range(0)));
    gui::ListBox& list = bench.List();
    for (auto _ : state) {
        list.AddItem(L"one more", -1);
        list.RemoveItem(L"one more");
    }
}

void BM_Fill(benchmark::State& state) {
    EnsureRenderer();
    const std::vector<std::wstring> texts = Texts(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        gui::ListBox list;
        list.Create(gui::StyleVisible, gui::Rect(0, 0, 300, 500), nullptr, 1);
        for (const std::wstring& text : texts)
            list.AddItem(text, -1);
        list.Close();
    }
    gui::WindowManager::Instance().Reset();
}

BENCHMARK(BM_Frame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EndHome)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Wheel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertRemove)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Processor time: the machine may be busy with other work.
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& r) {
        std::printf("Growth from 10,000 to 100,000 items:\n");
        r.PrintRatio("frame", "BM_Frame/100000", "BM_Frame/10000");
        r.PrintRatio("End then Home", "BM_EndHome/100000", "BM_EndHome/10000");
        r.PrintRatio("wheel step", "BM_Wheel/100000", "BM_Wheel/10000");
        r.PrintRatio("insert and remove", "BM_InsertRemove/100000", "BM_InsertRemove/10000");
        std::printf("Growth of filling from 1,000 to 10,000 items:\n");
        r.PrintRatio("fill", "BM_Fill/10000", "BM_Fill/1000");
    });
}
