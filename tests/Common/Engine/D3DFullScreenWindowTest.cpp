#include <gtest/gtest.h>

#include "Common/Engine/D3DTestSupport.h"

namespace {

using namespace platform;
using d3d_test::D3DRendererTest;

// A host with a window of its own for full-screen mode: the device follows that window, and
// the main window is hidden while it is in use.
TEST_F(D3DRendererTest, AFullScreenWindowTakesOverTheDeviceAndTheFocusQuestion) {
    WindowRecord fullRecord;
    fullRecord.Name = L"Full";
    render::RenderWindow full(&fullRecord);
    renderer_ = std::make_unique<render::d3dRender::d3dRenderer>();
    auto& renderer = *renderer_;
    renderer.InitWithFullScreenWindow(&window_, settings_, &full);
    EXPECT_TRUE(renderer.IsWindowed());

    // The main view answers for the full-screen window's focus.
    Device().LoseDevice(1);
    Device().ClearJournal();
    EXPECT_TRUE(renderer.TryResetDevice());
    EXPECT_EQ(0, Device().CountCalls("TestCooperativeLevel"));
    SetFocus(&fullRecord);
    EXPECT_TRUE(renderer.TryResetDevice());
    EXPECT_EQ(1, Device().CountCalls("Reset"));
    EXPECT_EQ(&windowRecord_, Device().PresentParameters().hDeviceWindow) << "windowed: main";

    render::DisplaySettings fullScreen = d3d_test::WindowedSettings();
    fullScreen.Windowed = 0;
    renderer.SetDisplaySettings(fullScreen);
    SetForegroundWindow(&windowRecord_);
    renderer.ToggleFullScreen();
    EXPECT_FALSE(renderer.IsWindowed());
    EXPECT_EQ(&fullRecord, Device().PresentParameters().hDeviceWindow);
    EXPECT_EQ(0, Device().PresentParameters().Windowed);
    EXPECT_FALSE(windowRecord_.Visible) << "the window in the foreground is hidden";
    EXPECT_EQ(WS_POPUP_ | WS_VISIBLE_ | WS_SYSMENU_, fullRecord.Style);

    // Lost while full-screen: reset with the renderer's display settings on the same window.
    SetFocus(&fullRecord);
    Device().LoseDevice(1);
    EXPECT_TRUE(renderer.TryResetDevice());
    EXPECT_EQ(0, Device().PresentParameters().Windowed);
    EXPECT_EQ(&fullRecord, Device().PresentParameters().hDeviceWindow);

    renderer.ToggleFullScreen();
    EXPECT_TRUE(renderer.IsWindowed());
    EXPECT_TRUE(windowRecord_.Visible);
    EXPECT_EQ(&windowRecord_, GetFocus());
    EXPECT_EQ(&windowRecord_, GetForegroundWindow());
    EXPECT_FALSE(fullRecord.Visible) << "the full-screen window is hidden again";
    EXPECT_EQ(1, Device().PresentParameters().Windowed);
}

} // namespace
