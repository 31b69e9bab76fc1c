// Costs of the window tree as it grows: trees of 1,000, 10,000 and 100,000 pictures (ten
// children a node) over three textures taken in turn, so that consecutive quads change
// texture and the batch lists hold many batches per texture.
// - Render: every window drawn into the batches and the batches queued;
// - UpdateHover: the window under each point of a 16 x 16 grid over the screen;
// - Notify: a notification bubbling from the deepest window up to the top, unhandled.
// The counter "per_window" is the time per window: about constant while a cost grows
// linearly.
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/TextureDesc.h"
#include "Common/GUI/Picture.h"
#include "Common/GUI/WindowManager.h"

namespace {

constexpr std::int32_t kFanOut = 10;
constexpr float kScreen = 1024.0f;

render::TexturePtr SizedTexture(std::int32_t side) {
    render::TextureDesc desc;
    desc.Type = render::TexturePlain;
    desc.Usage = render::UsageRenderTarget;
    desc.Width = side;
    desc.Height = side;
    desc.MipLevels = 1;
    desc.Format = render::FormatA8R8G8B8;
    return new render::Texture(desc);
}

// A tree of pictures filled breadth first; each child lies inside its parent.
class Tree {
public:
    explicit Tree(std::int32_t count) {
        if (::GetRenderer() == nullptr) CreateRenderer(render::ConsoleRendererKind);
        const render::TexturePtr textures[3] = {SizedTexture(16), SizedTexture(32),
                                                SizedTexture(64)};
        windows_.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            auto window = std::make_unique<gui::Picture>();
            window->SetTexture(textures[i % 3]);
            window->SetTextureCoords(gui::Rect(0, 0, 16, 16));
            gui::Window* parent = nullptr;
            gui::Rect rect(0, 0, kScreen, kScreen);
            std::uint32_t style = gui::StyleVisible;
            if (i > 0) {
                parent = windows_[static_cast<std::size_t>((i - 1) / kFanOut)].get();
                const float slot = static_cast<float>((i - 1) % kFanOut);
                const float width = parent->GetRect().Width() / kFanOut;
                rect = gui::Rect(slot * width, 0, (slot + 1) * width,
                                 parent->GetRect().Height() * 0.9f);
                style |= gui::StyleChild;
            }
            window->Create(style, rect, parent, i);
            windows_.push_back(std::move(window));
        }
    }
    ~Tree() {
        windows_.front()->Close();
        windows_.clear();
        gui::WindowManager::Instance().Reset();
        gui::WindowManager::Instance().GetBatches().Clear();
    }
    gui::Window& Deepest() { return *windows_.back(); }

private:
    std::vector<std::unique_ptr<gui::Picture>> windows_;
};

void PerWindow(benchmark::State& state) {
    state.counters["per_window"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Render(benchmark::State& state) {
    Tree tree(static_cast<std::int32_t>(state.range(0)));
    gui::WindowManager& manager = gui::WindowManager::Instance();
    for (auto _ : state)
        manager.Render();
    state.counters["batches"] =
        static_cast<double>(manager.GetBatches().GetSecondList().GetBatches().size());
    PerWindow(state);
}

void BM_UpdateHover(benchmark::State& state) {
    Tree tree(static_cast<std::int32_t>(state.range(0)));
    gui::WindowManager& manager = gui::WindowManager::Instance();
    for (auto _ : state) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                manager.UpdateHover(math::vec2(x * kScreen / 16 + 1, y * kScreen / 16 + 1));
            }
        }
        benchmark::DoNotOptimize(manager.GetHover());
    }
    PerWindow(state);
}

void BM_Notify(benchmark::State& state) {
    Tree tree(static_cast<std::int32_t>(state.range(0)));
    gui::Window& deepest = tree.Deepest();
    for (auto _ : state)
        deepest.NotifyParent(1, nullptr);
}

BENCHMARK(BM_Render)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateHover)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Notify)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kNanosecond);

} // namespace
