/*
 * Checks the Direct3D 9 renderer against a fake device that journals its calls, and then the debug
 * trace helper. The renderer tests prepare the fake and the settings, create the renderer with
 * Init, act on it and compare the outcome with the journal, the present parameters or the log.
 * Device capabilities have to be in place before Init. The trace test needs no renderer and reads
 * captured debug output.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/Engine/D3DTestSupport.h"
#include "Common/Engine/DebugTrace.h"
#include "Common/Engine/EngineTestSupport.h"

namespace {

using namespace platform;
using d3d_test::D3DRendererTest;

TEST_F(D3DRendererTest, GammaRampsNeedFullScreenAndTheCaps) {
    const struct {
        std::uint32_t caps;
        bool calibrate;
        bool done;
        std::uint32_t flags;
    } cases[] = {
        {0, true, false, 0},
        {D3DCAPS2_FULLSCREENGAMMA_, true, true, D3DSGR_NO_CALIBRATION_},
        {D3DCAPS2_FULLSCREENGAMMA_ | D3DCAPS2_CANCALIBRATEGAMMA_, true, true, D3DSGR_CALIBRATE_},
        {D3DCAPS2_FULLSCREENGAMMA_ | D3DCAPS2_CANCALIBRATEGAMMA_, false, true,
         D3DSGR_NO_CALIBRATION_},
    };
    settings_.Windowed = 0;
    for (const auto& one : cases) {
        // The old renderer goes first, then the fake is reset, and the caps are set between that
        // reset and Init so that the new renderer starts with them.
        renderer_.reset();
        ResetFakeD3D();
        Env().Caps.Caps2 = one.caps;
        auto& renderer = Init();
        render::GammaRamp ramp;
        ramp.Red[1] = 7;
        ramp.Blue[255] = 0xFFFF;
        EXPECT_EQ(one.done, renderer.SetGammaRamp(ramp, one.calibrate)) << one.caps;
        const std::vector<std::string> sets = Device().Calls("SetGammaRamp");
        // A refused ramp must not reach the device at all; the assertion also guards sets[0]
        // below.
        ASSERT_EQ(one.done ? 1u : 0u, sets.size());
        if (!one.done) continue;
        EXPECT_EQ("SetGammaRamp(0, " + std::to_string(one.flags) + ")", sets[0]);
        render::GammaRamp back;
        EXPECT_TRUE(renderer.GetGammaRamp(back));
        EXPECT_EQ(7, back.Red[1]);
        EXPECT_EQ(0xFFFF, back.Blue[255]);
    }
}

TEST_F(D3DRendererTest, ResizingAViewResetsItWithTheNewSize) {
    auto& renderer = Init();
    Device().ClearJournal();
    renderer.ResizeView(77, 800, 600);
    EXPECT_EQ(0, Device().CountCalls("Reset")) << "no such view";
    renderer.ResizeView(renderer.GetMainView(), 800, 600);
    EXPECT_EQ(1, Device().CountCalls("Reset"));
    EXPECT_EQ(800u, Device().PresentParameters().BackBufferWidth);
    EXPECT_EQ(600u, Device().PresentParameters().BackBufferHeight);
    EXPECT_EQ(800, renderer.GetViewport()->Width);
    // The y parameter is one over the height, so a resize has to recompute it.
    EXPECT_FLOAT_EQ(1.0f / 600.0f, renderer.GetTLParams().y);
    EXPECT_TRUE(renderer.IsInitialized());
    EXPECT_FALSE(renderer.AreResourcesReleased());
}

TEST_F(D3DRendererTest, SurfacesLoadedFromFilesReportFileErrorsInTheLog) {
    d3d_test::LogCapture log;
    auto& renderer = Init();
    // Both loads return 0, so the load counter shows that the existing file got as far as D3DX,
    // and the log has to name the missing one.
    testing_support::WriteFileBytes(dir_ / "Effects/picture.bmp", "BM....");
    EXPECT_EQ(0, renderer.LoadSurfaceFromFile(L"Effects/picture.bmp", poly::GetFileSystem()));
    EXPECT_EQ(1, GetFakeD3DX().SurfaceLoads);
    EXPECT_EQ(0, renderer.LoadSurfaceFromFile(L"Effects/none.bmp", poly::GetFileSystem()));
    bool logged = false;
    for (const std::string& line : log.Lines()) {
        if (line.find("none.bmp") != std::string::npos) logged = true;
    }
    EXPECT_TRUE(logged);
}

TEST(DebugTrace, WritesOnceEveryArgumentWasFed) {
    engine_test::DebugOutputCapture debug;
    render::DebugTrace(L"at once\n");
    EXPECT_EQ(L"at once\n", debug.Text());
    {
        render::DebugTrace trace(L"%d of %s\n");
        trace % 1;
        EXPECT_EQ(L"at once\n", debug.Text()) << "an argument is missing";
        trace % L"two";
    }
    // Read after the scope closes, so a write on the last argument passes as well as one in the
    // destructor.
    EXPECT_EQ(L"at once\n1 of two\n", debug.Text());
    render::DebugTrace(L"%d and %d") % 5;
    EXPECT_EQ(L"at once\n1 of two\n", debug.Text()) << "never complete: nothing";
}

} // namespace
