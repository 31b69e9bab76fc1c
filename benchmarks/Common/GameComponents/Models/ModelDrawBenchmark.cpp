// One frame of model drawing for 1,000 and 10,000 objects of 20 models: every object's frames
// changed (its effect instances take them again, UpdateEffectInstances) and its subsets queued
// (QueueSubsets) into a render queue, which is emptied after the frame as a back end does. Each
// model has six bones, eight frames and four subsets: two rigid meshes, a skinned mesh of four
// frames on four bones and a billboard of two frames. Also the queue alone (the same draws
// queued with instances prepared once) as the baseline; and building the objects' states again
// with new instances, against doing so without a renderer (no instances). Prints
// microseconds per object, the growth from 1,000 objects, and the heap allocations of a frame
// after the warm-up.
#include <cstdio>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/Engine/ConsoleRenderer.h"
#include "Common/Engine/RenderQueue.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelEffectInstance.h"
#include "Common/GameComponents/Models/ModelState.h"
#include "benchmarks/Support/HeapCounter.h"
#include "benchmarks/Support/PerObjectTable.h"
#include "benchmarks/Support/Smoke.h"

namespace {

constexpr int kModels = 20;
constexpr int kBones = 6;
constexpr int kFrames = 8;
const std::vector<int> kCounts = {1000, 10000};

// The console back end with the render queue a drawing back end keeps.
class QueueingConsoleRenderer : public render::ConsoleRenderer {
public:
    QueueingConsoleRenderer() { renderQueue_ = std::make_unique<render::RenderQueue>(); }
    void QueueDraw(render::RenderMeshPtr mesh, const render::MeshSubset& subset,
                   render::EffectInstance& instance) override {
        Renderer::QueueDraw(std::move(mesh), subset, instance);
    }
};

math::mat4x4 Offset(float x, float y, float z) {
    math::mat4x4 m;
    m.SetTranslation(math::vec3(x, y, z));
    return m;
}

models::Subset MakeSubset(int model, int index, std::vector<std::int32_t> palette,
                          std::int32_t startFrame, std::int32_t frames, std::int32_t effectClass) {
    models::Subset subset;
    subset.GeometryMeshSubset = {geometry::TriangleList, 3 * index, 1, 0, 12};
    subset.BonePalette = std::move(palette);
    subset.StartFrame = startFrame;
    subset.FrameCount = frames;
    subset.EffectClass = effectClass;
    // A material per model and subset.
    subset.Material.Diffuse = math::color4(model / float(kModels), index / 4.0f, 0.5f, 1.0f);
    subset.Material.PackColors();
    return subset;
}

boost::intrusive_ptr<models::Model> MakeDrawnModel(int index) {
    boost::intrusive_ptr<models::Model> model(new models::Model(L"drawn"));
    model->RootBone = std::make_unique<models::Bone>();
    models::Bone* parent = model->RootBone.get();
    for (int id = 1; id < kBones; ++id) {
        auto bone = std::make_unique<models::Bone>();
        bone->Id = id;
        bone->DefTransform = Offset(0.0f, 1.0f, 0.0f);
        bone->Animated = id >= 2;
        models::Bone* next = bone.get();
        parent->Childs.push_back(std::move(bone));
        parent = next;
    }
    model->BoneCount = kBones;
    model->Frames.resize(kFrames);
    for (int f = 0; f < kFrames; ++f) {
        model->Frames[f].BoneId = f % kBones;
        model->Frames[f].BonePaletteId = f % 4;
    }
    geometry::Mesh triangles;
    triangles.GetVertexBuffer().Create(geometry::fvf::Xyz, 12);
    std::vector<float> positions(36);
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = static_cast<float>(i % 5);
    triangles.GetVertexBuffer().AppendVertices(positions.data(), 0, 12);
    for (std::uint16_t t = 0; t < 4; ++t)
        triangles.GetIndexBuffer().AddTriangle(3 * t, 3 * t + 1, 3 * t + 2);
    triangles.UpdateSubset();
    model->Meshes.push_back(std::make_unique<render::Mesh>(triangles));
    model->Meshes[0]->CreateRenderMesh(0);
    model->Subsets = {MakeSubset(index, 0, {0}, 0, 1, 0), MakeSubset(index, 1, {1}, 1, 1, 0),
                      MakeSubset(index, 2, {2, 3, 4, 5}, 2, 4, 0),
                      MakeSubset(index, 3, {5}, 6, 2, models::Subset::Billboard)};
    model->PrepareModel();
    return model;
}

// The models and the objects' states, made once per count with the process renderer.
class DrawnObjects {
public:
    explicit DrawnObjects(int count) {
        for (int m = 0; m < kModels; ++m)
            models_.push_back(MakeDrawnModel(m));
        for (int i = 0; i < count; ++i) {
            states_.push_back(std::make_unique<models::ModelState>());
            models_[i % kModels]->InitState(*states_.back());
        }
    }

    // Every object's frames changed and taken again, and its subsets queued; or only queued.
    void Frame(bool updateFrames) {
        for (std::size_t i = 0; i < states_.size(); ++i) {
            models::ModelState& state = *states_[i];
            if (updateFrames) {
                state.Flags |= models::ModelState::InstancesChanged;
                state.UpdateEffectInstances();
            }
            models_[i % kModels]->QueueSubsets(state);
        }
        ::GetRenderer()->GetRenderQueue()->Clear();
    }

    void InitStates() {
        for (std::size_t i = 0; i < states_.size(); ++i)
            models_[i % kModels]->InitState(*states_[i]);
    }

private:
    std::vector<boost::intrusive_ptr<models::Model>> models_;
    std::vector<std::unique_ptr<models::ModelState>> states_;
};

void RunFrames(benchmark::State& state, bool updateFrames) {
    InstallRenderer(std::make_unique<QueueingConsoleRenderer>());
    {
        DrawnObjects objects(static_cast<int>(state.range(0)));
        // Warm-up: the queue's pools reach their size.
        for (int i = 0; i < 3; ++i)
            objects.Frame(updateFrames);
        const std::uint64_t before = benchmarks::GetHeapCounts().Allocations;
        std::int64_t frames = 0;
        for (auto _ : state) {
            objects.Frame(updateFrames);
            ++frames;
        }
        const std::uint64_t allocations = benchmarks::GetHeapCounts().Allocations - before;
        state.counters["allocs_per_frame"] =
            frames > 0 ? static_cast<double>(allocations) / frames : 0.0;
    }
    DeleteRenderer();
}

void BM_UpdateAndQueue(benchmark::State& state) {
    RunFrames(state, true);
}

void BM_QueueOnly(benchmark::State& state) {
    RunFrames(state, false);
}

// The objects' states built again for their model (already sized: the pose is kept): with the
// renderer every subset's effect instance is deleted and made anew; without one, the slots
// stay empty.
void RunInitStates(benchmark::State& state, bool withRenderer) {
    if (withRenderer) InstallRenderer(std::make_unique<QueueingConsoleRenderer>());
    {
        DrawnObjects objects(static_cast<int>(state.range(0)));
        for (auto _ : state)
            objects.InitStates();
    }
    DeleteRenderer();
}

void BM_InitStates(benchmark::State& state) {
    RunInitStates(state, true);
}

void BM_InitStatesWithoutRenderer(benchmark::State& state) {
    RunInitStates(state, false);
}

void Counts(benchmark::internal::Benchmark* benchmark) {
    for (int count : kCounts)
        benchmark->Arg(count);
    benchmark->Unit(benchmark::kMicrosecond)->Repetitions(benchmarks::Repetitions(3));
}

BENCHMARK(BM_UpdateAndQueue)->Apply(Counts);
BENCHMARK(BM_QueueOnly)->Apply(Counts);
BENCHMARK(BM_InitStates)->Apply(Counts);
BENCHMARK(BM_InitStatesWithoutRenderer)->Apply(Counts);

void PrintModelDrawRatios(const benchmarks::RatioReporter& reporter) {
    benchmarks::PrintPerObjectTable(reporter, "microseconds per object and frame (processor time)",
                                    {{"BM_UpdateAndQueue", "BM_QueueOnly"},
                                     {"BM_QueueOnly", {}},
                                     {"BM_InitStates", "BM_InitStatesWithoutRenderer"},
                                     {"BM_InitStatesWithoutRenderer", {}}},
                                    kCounts);
    std::printf("\nheap allocations per frame after the warm-up\n");
    for (const char* name : {"BM_UpdateAndQueue", "BM_QueueOnly"}) {
        for (int count : kCounts) {
            const auto allocations = reporter.Counter(
                std::string(name) + "/" + std::to_string(count), "allocs_per_frame");
            std::printf("%-20s%8d%12.1f\n", name, count, allocations.value_or(-1.0));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Processor time: the shared machine's other work should not count.
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, PrintModelDrawRatios);
}
