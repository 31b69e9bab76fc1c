// A steady scene batched frame after frame allocates nothing after the first frame: the
// manager's proxies, placeholders and meshes are pooled, and the instance streams come back
// from the back end's pool. On the console back end with a render queue and instance streams
// in memory, so that only the engine's allocations are counted.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Archives/AllocationProbe.h"
#include "Common/Engine/EngineTestSupport.h"
#include "Common/Engine/RenderQueue.h"
#include "Common/GameComponents/Models/InstancingManager.h"
#include "InstancingTestSupport.h"

namespace {

TEST(InstancingSteadyFrame, FiveHundredObjectsAllocateNothingAfterTheFirstFrame) {
    engine_test::ProcessRenderer renderer(new instancing_test::StreamingConsoleRenderer);
    auto& streaming = static_cast<instancing_test::StreamingConsoleRenderer&>(*renderer);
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
