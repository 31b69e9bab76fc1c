/*
 * Runs the renderer on a fake Direct3D device through loss, reset and restore, and checks which
 * resources are gone and back at each point. The tests share a pattern: plan a loss or a failing
 * call, clear the journals, call the renderer, then read its flags and the recorded calls.
 * Recovery releases resources, resets the device, restores them and then calls the restore
 * handler; a failed reset leaves them released for the next attempt. Further tests cover dynamic
 * meshes, switching to full screen and back, and additional views with their creation errors.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/Engine/D3DTestSupport.h"
#include "Common/Engine/Mesh.h"
#include "Common/Engine/RenderErrors.h"
#include "Common/Engine/d3dEffect.h"
#include "Common/Engine/d3dMesh.h"

namespace {

using namespace platform;
using d3d_test::D3DRendererTest;

class CountingHandler : public render::RestoreResourceHandler {
public:
    void RestoreResources() override { ++Calls; }
    int Calls = 0;
};

// The effect's OnLostDevice comes before the device's Reset, which comes before OnResetDevice.
TEST_F(D3DRendererTest, ALostDeviceIsResetOnceEverythingWasReleasedAndTheHandlerRunsOnce) {
    auto& renderer = Init();
    CountingHandler handler;
    renderer.SetRestoreHandler(&handler);
    // The effect is a fake with a journal of its own, apart from the device's, so both are cleared
    // before the recovery is counted.
    auto* effect = static_cast<FakeEffect*>(
        static_cast<render::d3dRender::d3dEffect*>(renderer.GetAuxEffect().get())->GetD3DEffect());
    render::InstanceStreamImpl* stream = renderer.CreateInstanceStream(4096);
    renderer.ReleaseInstanceStream(stream);

    Device().LoseDevice(1);
    Device().ClearJournal();
    effect->ClearJournal();
    EXPECT_TRUE(renderer.TryResetDevice());
    EXPECT_TRUE(renderer.IsInitialized());
    EXPECT_EQ(1, handler.Calls);
    EXPECT_EQ(1, effect->CountCalls("OnLostDevice"));
    EXPECT_EQ(1, effect->CountCalls("OnResetDevice"));
    EXPECT_EQ(1, Device().CountCalls("Reset")) << "the reset succeeded at once";
    EXPECT_FALSE(Device().IsLost());
    // Finding the loss costs one wait of 100 ms, even when the first reset succeeds.
    EXPECT_EQ(std::vector<std::uint32_t>{100}, clock_.Sleeps);
    // The cache was bound again, before and after the resources came back.
    EXPECT_EQ(206u, d3d_test::Starting(Device().Journal(), "SetRenderState(").size());

    // A device that is fine needs nothing.
    Device().ClearJournal();
    EXPECT_TRUE(renderer.TryResetDevice());
    EXPECT_EQ(0, Device().CountCalls("Reset"));
    EXPECT_EQ(1, handler.Calls);
    // The handler is a local of the test, so the renderer must not keep its address.
    renderer.SetRestoreHandler(nullptr);
}

TEST_F(D3DRendererTest, AFailedResetIsLoggedAndRetriedUntilOneSucceeds) {
    d3d_test::LogCapture log;
    auto& renderer = Init();
    CountingHandler handler;
    renderer.SetRestoreHandler(&handler);
    Device().LoseDevice(1);
    // Two planned failures make the first two attempts fail and the third succeed, with no change
    // by the test in between.
    Env().Failures.Fail("Reset", D3DERR_DEVICELOST_, 2);

    EXPECT_FALSE(renderer.TryResetDevice());
    EXPECT_FALSE(renderer.IsInitialized());
    // Released resources stay released between attempts, and the handler is not called for a
    // failed one; its count is 1 only after the third.
    EXPECT_TRUE(renderer.AreResourcesReleased());
    EXPECT_FALSE(renderer.TryResetDevice()) << "still failing: still false";
    EXPECT_TRUE(renderer.TryResetDevice());
    EXPECT_TRUE(renderer.IsInitialized());
    EXPECT_FALSE(renderer.AreResourcesReleased());
    EXPECT_EQ(1, handler.Calls);
    const std::vector<std::string> lines = log.Lines();
    int failed = 0;
    for (const std::string& line : lines) {
        if (line.find("Reset failed, device still lost") != std::string::npos) ++failed;
    }
    EXPECT_EQ(2, failed);
    renderer.SetRestoreHandler(nullptr);
}

TEST_F(D3DRendererTest, WithoutTheFocusNothingIsTriedAndWaitingGivesUpAfterAHundredAttempts) {
    d3d_test::LogCapture log;
    auto& renderer = Init();
    platform::SetFocus(nullptr);
    Device().LoseDevice(1);
    Device().ClearJournal();
    // Without the focus the result is true although the device is still lost, so true does not
    // mean the device can draw. The device is not even asked for its state.
    EXPECT_TRUE(renderer.TryResetDevice());
    EXPECT_EQ(0, Device().CountCalls("TestCooperativeLevel"));

    platform::SetFocus(&windowRecord_);
    Env().Failures.Fail("Reset", D3DERR_DEVICELOST_, FailurePlan::kAlways);
    // Drops waits recorded so far, so that the count below belongs to WaitForDeviceReset alone.
    clock_.Sleeps.clear();
    renderer.WaitForDeviceReset();
    EXPECT_FALSE(renderer.IsInitialized());
    EXPECT_TRUE(renderer.AreResourcesReleased()) << "kept released for the next attempt";
    // 100 waits of 100 ms between the attempts, and the one when the loss was found.
    EXPECT_EQ(101u, clock_.Sleeps.size());
    EXPECT_EQ(100, Device().CountCalls("Reset"));

    Env().Failures.Clear();
    // Giving up is not final: once resets work again, the next wait starts from the released state
    // and completes the restore.
    renderer.WaitForDeviceReset();
    EXPECT_TRUE(renderer.IsInitialized());
    EXPECT_FALSE(renderer.AreResourcesReleased());
}

// Uses a mesh with data that can be recognized, to show that a new buffer is also filled again and
// not just created.
TEST_F(D3DRendererTest, DynamicMeshesGoWithTheDeviceAndComeBackFilled) {
    auto& renderer = Init();
    geometry::Mesh cpu(0x002, geometry::TriangleList, 3);
    cpu.GetVertexBuffer().Grow(3);
    cpu.GetVertexBuffer().SetPosition(1, math::vec3(1, 2, 3));
    cpu.UpdateSubset();
    render::Mesh owner(cpu, render::LocationDynamic);
    render::RenderMeshPtr made = renderer.CreateRenderMesh(owner);
    made->Prepare();
    owner.FillMesh(*made);
    auto* mesh = static_cast<render::d3dRender::d3dMesh*>(made.get());
    ASSERT_NE(nullptr, mesh->GetVertexBuffer());
    auto* buffer = static_cast<FakeVertexBuffer9*>(mesh->GetVertexBuffer());
    // Direct3D 9 refuses Reset while a default-pool resource exists, so this pool is what makes
    // the release before the reset necessary.
    EXPECT_EQ(D3DPOOL_DEFAULT, buffer->Pool());
    EXPECT_EQ(D3DLOCK_DISCARD_, buffer->LastLockFlags());

    Device().LoseDevice(1);
    EXPECT_TRUE(renderer.TryResetDevice()) << "the mesh's buffer was released before the reset";
    ASSERT_NE(nullptr, mesh->GetVertexBuffer());
    // The old pointer is only compared, since its buffer was released with the loss.
    EXPECT_NE(buffer, mesh->GetVertexBuffer());
    auto* again = static_cast<FakeVertexBuffer9*>(mesh->GetVertexBuffer());
    // The vertices are three packed floats each, so float 4 is 1 * 3 + 1, the y of vertex 1, which
    // is 2. The test does not call FillMesh after the reset, so the recovery did the refill.
    EXPECT_EQ(cpu.GetVertexBuffer().GetPosition(1).y,
              reinterpret_cast<const float*>(again->Data().data())[4]);
}

TEST_F(D3DRendererTest, TogglingSwitchesBothWaysAndAFailedEntryStaysWindowed) {
    auto& renderer = Init();
    render::DisplaySettings fullScreen = d3d_test::WindowedSettings();
    fullScreen.Windowed = 0;
    // Storing full-screen settings does not switch by itself; the mode changes at
    // ToggleFullScreen.
    renderer.SetDisplaySettings(fullScreen);
    EXPECT_TRUE(renderer.IsWindowed());
    renderer.ToggleFullScreen();
    EXPECT_FALSE(renderer.IsWindowed());
    EXPECT_TRUE(renderer.IsInitialized());
    EXPECT_EQ(WS_POPUP_ | WS_VISIBLE_ | WS_SYSMENU_, windowRecord_.Style);
    renderer.ToggleFullScreen();
    EXPECT_TRUE(renderer.IsWindowed());
    EXPECT_EQ(WS_OVERLAPPEDWINDOW_ | WS_VISIBLE_, windowRecord_.Style);

    // Only the reset on entering full screen is planned to fail. The renderer then has to come
    // back windowed and initialized, with its resources restored.
    Env().Failures.Fail("Reset", D3DERR_INVALIDCALL_);
    renderer.ToggleFullScreen();
    EXPECT_TRUE(renderer.IsWindowed()) << "the entry failed";
    EXPECT_TRUE(renderer.IsInitialized());
    EXPECT_FALSE(renderer.AreResourcesReleased());
}

TEST_F(D3DRendererTest, ViewsOfTheirOwnAndTheirErrors) {
    auto& renderer = Init();
    WindowRecord secondRecord;
    secondRecord.Name = L"Second";
    render::RenderWindow second(&secondRecord);
    const std::int32_t id = renderer.CreateView(&second, d3d_test::WindowedSettings());
    EXPECT_NE(renderer.GetMainView(), id);
    // SelectView returns the view that was current before the call, here the main one. For an
    // unknown id it returns the current view and leaves it selected.
    EXPECT_EQ(renderer.GetMainView(), renderer.SelectView(id, false));
    EXPECT_EQ(id, renderer.SelectView(99, true)) << "unknown: nothing changes";
    EXPECT_EQ(id, renderer.GetCurrentView());
    renderer.SelectView(renderer.GetMainView(), true);

    Env().Failures.Fail("CreateAdditionalSwapChain", E_OUTOFMEMORY_);
    EXPECT_THROW(renderer.CreateView(&second, d3d_test::WindowedSettings()),
                 render::CreateViewError);
    renderer.DestroyView(id);
    // The id is already gone at this second call, which must pass without an exception.
    renderer.DestroyView(id);

    // The old renderer is destroyed before the fake is reset, so it does not release objects into
    // the new state. The CreateDevice failure is planned after that, for the next Init.
    renderer_.reset();
    ResetFakeD3D();
    Env().Failures.Fail("CreateDevice", D3DERR_NOTAVAILABLE_);
    renderer_ = std::make_unique<render::d3dRender::d3dRenderer>();
    EXPECT_THROW(renderer_->Init(&window_, settings_), render::InitRendererError);
}

} // namespace
