// A steady scene batched frame after frame allocates nothing after the first frame: the
// manager's proxies, placeholders and meshes are pooled, and the instance streams come back
// from the back end's pool. On the console back end with a render queue and instance streams
// in memory, so that only the engine's allocations are counted.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Archives/AllocationProbe.h"
#include "Common/Engine/ConsoleRenderer.h"
#include "Common/Engine/EngineTestSupport.h"
#include "Common/Engine/InstanceStream.h"
#include "Common/Engine/RenderQueue.h"
#include "Common/GameComponents/Models/InstancingManager.h"
#include "InstancingTestSupport.h"

namespace {

// An instance stream in memory.
class MemoryInstanceStream : public render::InstanceStreamImpl {
public:
    explicit MemoryInstanceStream(std::int32_t bytes) : bytes_(static_cast<std::size_t>(bytes)) {}
    void* Lock() override { return bytes_.data(); }
    void Unlock() override {}
    std::size_t GetSize() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
};

// The console back end with a render queue and a pool of instance streams by size, as a
// drawing back end keeps them.
class StreamingConsoleRenderer : public render::ConsoleRenderer {
public:
    StreamingConsoleRenderer() {
        renderQueue_ = std::make_unique<render::RenderQueue>();
        // Room for the streams of the scene: the pool itself does not allocate per frame.
        free_.reserve(64);
    }

    void QueueDraw(render::RenderMeshPtr mesh, const render::MeshSubset& subset,
                   render::EffectInstance& instance) override {
        Renderer::QueueDraw(std::move(mesh), subset, instance);
    }
    render::InstanceStreamImpl* CreateInstanceStream(std::int32_t bytes) override {
        for (std::size_t i = 0; i < free_.size(); ++i) {
            if (free_[i]->GetSize() == static_cast<std::size_t>(bytes)) {
                MemoryInstanceStream* stream = free_[i];
                free_[i] = free_.back();
                free_.pop_back();
                return stream;
            }
        }
        streams_.push_back(std::make_unique<MemoryInstanceStream>(bytes));
        return streams_.back().get();
    }
    void ReleaseInstanceStream(render::InstanceStreamImpl* stream) override {
        if (stream != nullptr) free_.push_back(static_cast<MemoryInstanceStream*>(stream));
    }

    std::size_t GetStreamCount() const { return streams_.size(); }

private:
    std::vector<std::unique_ptr<MemoryInstanceStream>> streams_;
    std::vector<MemoryInstanceStream*> free_;
};

TEST(InstancingSteadyFrame, FiveHundredObjectsAllocateNothingAfterTheFirstFrame) {
    engine_test::ProcessRenderer renderer(new StreamingConsoleRenderer);
    auto& streaming = static_cast<StreamingConsoleRenderer&>(*renderer);
    instancing_test::ShownObjects objects;
    {
        // Five models of mesh subsets of one to 32 frames, a billboard, and a subset on two
        // bones that is never batched.
        std::vector<boost::intrusive_ptr<models::Model>> models;
        for (int m = 0; m < 5; ++m) {
            const float red = 0.2f * static_cast<float>(m);
            models.push_back(instancing_test::RigidModel(
                {{1, red}, {4, red}, {12, red}, {20}, {32}, {1, red, true}}));
        }
        models.push_back(instancing_test::RigidModel({{1}}));
        models.back()->Subsets[0].BonePalette = {0, 0};
        models.back()->PrepareModel();
        for (int i = 0; i < 500; ++i) {
            objects.Show(models[static_cast<std::size_t>(i) % models.size()],
                         math::vec3(static_cast<float>(i), 0.0f, 0.0f));
        }
    }
    managers::InstancingManager manager;
    render::RenderQueue& queue = *streaming.GetRenderQueue();
    auto frame = [&] {
        objects.BatchFrame(manager);
        manager.QueueBatches();
        objects.QueueUnbatched();
        queue.Clear();
    };
    frame();
    const std::size_t streams = streaming.GetStreamCount();
    const std::size_t meshes = manager.GetActiveMeshCount();
    EXPECT_EQ(5u * 6u, meshes) << "each model's instanced subsets in batches of their own";
    {
        archive_test::AllocationProbe probe;
        for (int i = 0; i < 10; ++i)
            frame();
        EXPECT_EQ(0u, probe.Count());
    }
    EXPECT_EQ(streams, streaming.GetStreamCount());
    EXPECT_EQ(meshes, manager.GetActiveMeshCount());
    EXPECT_EQ(meshes, manager.GetPooledMeshCount());
}

} // namespace
