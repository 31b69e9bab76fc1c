// One frame of instanced drawing for 1,000 and 10,000 objects of 20 models on the Direct3D
// fakes (journals off): the batches begun, every object's model added to them, flushed into
// the instance streams, the batches and the subsets no batch draws queued, and the render
// queue drawn and emptied. Against it, the same objects drawn singly: every subset queued with
// the object's own instance, the queue drawn and emptied. Each model has three rigid subsets:
// a mesh of one frame, a mesh of four frames and a billboard. Prints microseconds per object,
// the growth from 1,000 objects and the ratio to drawing singly.
#include <memory>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/Engine/D3DTextureTestSupport.h"
#include "Common/Engine/RenderQueue.h"
#include "Common/GameComponents/Models/InstancingManager.h"
#include "Common/GameComponents/Models/InstancingTestSupport.h"
#include "benchmarks/Support/PerObjectTable.h"
#include "benchmarks/Support/Smoke.h"

namespace {

constexpr int kModels = 20;
const std::vector<int> kCounts = {1000, 10000};

// The tests' Direct3D renderer over the fakes, with the skinned effect files, as the process
// renderer; the objects shown on it.
class FakeScene : public d3d_test::InstalledRendererTest {
public:
    explicit FakeScene(int count) {
        SetUp();
        WriteEffect("mskin.fx", instancing_test::SkinEffectFileText());
        WriteEffect("bbskin.fx", instancing_test::SkinEffectFileText());
        Install();
        platform::GetFakeD3D().Journal = false;
        for (int m = 0; m < kModels; ++m) {
            const float red = static_cast<float>(m) / kModels;
            models_.push_back(instancing_test::RigidModel({{1, red}, {4, red}, {1, red, true}}));
        }
        for (int i = 0; i < count; ++i) {
            objects_.Show(
                models_[static_cast<std::size_t>(i % kModels)],
                math::vec3(static_cast<float>(i % 100), 0.0f, static_cast<float>(i / 100)));
        }
        manager_.emplace();
    }
    ~FakeScene() override {
        manager_.reset();
        objects_.Clear();
        models_.clear();
        TearDown();
    }
    void TestBody() override {}

    void InstancedFrame() {
        objects_.BatchFrame(*manager_);
        manager_->QueueBatches();
        objects_.QueueUnbatched();
        DrawQueue();
    }
    void SingleFrame() {
        for (std::size_t i = 0; i < objects_.Count(); ++i)
            models_[i % kModels]->QueueSubsets(objects_.State(i));
        DrawQueue();
    }

private:
    void DrawQueue() {
        render::RenderQueue& queue = *installed_->GetRenderQueue();
        queue.Draw();
        queue.Clear();
    }

    std::vector<boost::intrusive_ptr<models::Model>> models_;
    instancing_test::ShownObjects objects_;
    std::optional<managers::InstancingManager> manager_;
};

void BM_InstancedFrame(benchmark::State& state) {
    FakeScene scene(static_cast<int>(state.range(0)));
    scene.InstancedFrame();
    for (auto _ : state)
        scene.InstancedFrame();
}

void BM_SingleFrame(benchmark::State& state) {
    FakeScene scene(static_cast<int>(state.range(0)));
    scene.SingleFrame();
    for (auto _ : state)
        scene.SingleFrame();
}

void Counts(benchmark::internal::Benchmark* benchmark) {
    for (int count : kCounts)
        benchmark->Arg(count);
    benchmark->Unit(benchmark::kMicrosecond)->Repetitions(benchmarks::Repetitions(3));
}

BENCHMARK(BM_InstancedFrame)->Apply(Counts);
BENCHMARK(BM_SingleFrame)->Apply(Counts);

void PrintInstancingRatios(const benchmarks::RatioReporter& reporter) {
    benchmarks::PrintPerObjectTable(
        reporter, "microseconds per object and frame (processor time)",
        {{"BM_InstancedFrame", "BM_SingleFrame"}, {"BM_SingleFrame", {}}}, kCounts);
}

} // namespace

int main(int argc, char** argv) {
    // Processor time: the shared machine's other work should not count.
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, PrintInstancingRatios);
}
