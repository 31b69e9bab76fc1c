// A movie on the Direct3D back end: frames from the graph's streaming thread are copied into a
// device texture and drawn as whole frames; while the device is lost they are copied only.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/Engine/D3DTestSupport.h"
#include "Common/Engine/RenderVideoFilter.h"
#include "Common/Engine/RendererFactory.h"
#include "Platform/DirectShow/FakeGraph.h"

namespace {

using namespace platform;

class D3DMovie : public d3d_test::D3DRendererTest {
protected:
    void SetUp() override {
        D3DRendererTest::SetUp();
        WriteEffect("guisimple.fx", "texture tTexture;\nfloat4 TLParameters;\n"
                                    "technique T { pass P { } }\n");
        auto made = std::make_unique<render::d3dRender::d3dRenderer>();
        renderer = made.get();
        InstallRenderer(std::move(made));
        renderer->Init(&window_, settings_);
    }
    void TearDown() override {
        renderer->GetMoviePlayer().Release();
        if (graph != nullptr) graph->Release();
        DeleteRenderer();
        D3DRendererTest::TearDown();
    }
    FakeDevice9& MovieDevice() { return *static_cast<FakeDevice9*>(renderer->GetDevice()); }
    // A 2 x 2 frame, every pixel's bytes (value, value, value).
    void Deliver(std::uint8_t value) {
        const int before = graph->FramesDelivered();
        graph->QueueFrame(std::vector<std::uint8_t>(16, value));
        ASSERT_TRUE(graph->WaitForFrames(before + 1));
    }
    std::uint8_t FirstTexelByte() {
        render::TextureImpl& impl = *filter->GetTexture()->GetImpl();
        render::LockedSurface locked = impl.Lock(render::LockRead, render::SurfaceSelector());
        const std::uint8_t value = locked.Pixels != nullptr ? locked.Pixels[0] : 0;
        impl.Unlock(locked);
        return value;
    }

    render::d3dRender::d3dRenderer* renderer = nullptr;
    FakeFilterGraph* graph = nullptr;
    render::RenderVideoFilter* filter = nullptr;
};

TEST_F(D3DMovie, FramesWhileTheDeviceIsLostAreCopiedNotDrawnAndDrawingResumesAfterTheReset) {
    testing_support::LogCapture log;
    render::MoviePlayerDS& player = renderer->GetMoviePlayer();
    graph = FakeFilterGraph::Create();
    ASSERT_EQ(S_OK_, player.CreateVideoFilter(&filter));
    graph->AddFilter(filter, L"Video");
    filter->Release();
    graph->SetVideoType(MakeRGB24VideoType(2, 2));
    ASSERT_EQ(S_OK_, graph->RenderFile(L"intro.avi", nullptr));
    graph->Run();
    player.AttachGraph(graph, filter, render::MoviePlayerDS::Running);

    Deliver(10);
    EXPECT_EQ(10, FirstTexelByte());
    EXPECT_EQ(1, MovieDevice().PresentCount());

    // Lost, and the reset refused: the streaming thread's attempt releases everything, the
    // movie stops drawing, and the frame is only copied.
    MovieDevice().LoseDevice(1);
    Env().Failures.Fail("Reset", D3DERR_DEVICELOST_, FailurePlan::kAlways);
    Deliver(20);
    EXPECT_EQ(1, MovieDevice().PresentCount());
    EXPECT_FALSE(filter->IsDrawing());
    Deliver(30);
    EXPECT_EQ(1, MovieDevice().PresentCount());
    EXPECT_EQ(30, FirstTexelByte()) << "copied while lost";

    // The host's own attempt succeeds once the device takes a reset again.
    Env().Failures.Clear();
    EXPECT_TRUE(renderer->TryResetDevice());
    EXPECT_TRUE(filter->IsDrawing());
    Deliver(40);
    EXPECT_EQ(2, MovieDevice().PresentCount());
    EXPECT_EQ(40, FirstTexelByte());
}

} // namespace
