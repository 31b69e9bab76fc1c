/*
 * Drives the fake Direct3D 9 device through its interfaces and compares result codes, out pointers
 * and journal text with what is expected. A test first shapes the environment through Env(), such
 * as caps, supported formats or planned failures, and then makes the calls these settings affect.
 * DeviceHolder supplies a device for the length of a test body. Tests release the interfaces they
 * obtain, since open default-pool buffers and back-buffer references block Reset and the
 * environment counts live objects.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Platform/Direct3D9/FakeD3DTestSupport.h"

namespace {

using namespace platform;
using fake_d3d_test::DeviceHolder;
using fake_d3d_test::FakeD3DTest;

// The holder in a test body takes the window's address, so the window is a fixture member: it is
// named before the body runs and outlives the device made there.
class FakeDevice : public FakeD3DTest {
protected:
    FakeDevice() { window.Name = L"Main"; }
    WindowRecord window;
};

TEST_F(FakeDevice, AnswersCapsAndFormatsFromTheEnvironment) {
    Env().Caps.MaxTextureWidth = 1024;
    Env().SetFormatSupported(D3DUSAGE_RENDERTARGET_, D3DRTYPE_TEXTURE, D3DFMT_R32F, false);
    // The flag stands for windowed mode: 2 and 4 samples are offered in a window, while the table
    // below expects the same 2 to be refused in full screen.
    Env().SetMultiSampleTypes(D3DFMT_X8R8G8B8, true, {2, 4});

    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION_);
    ASSERT_NE(nullptr, direct3D);
    D3DCAPS9 caps;
    EXPECT_EQ(D3D_OK_, direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps));
    EXPECT_EQ(1024u, caps.MaxTextureWidth);
    // This check and the next differ in nothing but the format, so the refusal comes from the R32F
    // entry set above and not from the usage or resource type.
    EXPECT_TRUE(FAILED_(direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                                    D3DUSAGE_RENDERTARGET_, D3DRTYPE_TEXTURE,
                                                    D3DFMT_R32F)));
    EXPECT_EQ(D3D_OK_, direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                                   D3DUSAGE_RENDERTARGET_, D3DRTYPE_TEXTURE,
                                                   D3DFMT_A8R8G8B8));
    const struct {
        bool windowed;
        std::uint32_t type;
        bool offered;
    } cases[] = {{true, 2, true}, {true, 4, true}, {true, 8, false}, {false, 2, false}};
    for (const auto& one : cases) {
        EXPECT_EQ(one.offered, SUCCEEDED_(direct3D->CheckDeviceMultiSampleType(
                                   0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, one.windowed,
                                   static_cast<D3DMULTISAMPLE_TYPE>(one.type), nullptr)))
            << one.windowed << " " << one.type;
    }
    // A version number other than D3D_SDK_VERSION_ yields null, so this call leaves nothing to
    // release.
    EXPECT_EQ(nullptr, Direct3DCreate9(31));
    direct3D->Release();
}

TEST_F(FakeDevice, PlannedFailuresFireOnceOrAlwaysAndByInterface) {
    DeviceHolder device(&window);
    // Without a third argument the failure fires once: the first create fails, and the same call
    // repeated below succeeds.
    Env().Failures.Fail("CreateVertexBuffer", E_OUTOFMEMORY_);
    IDirect3DVertexBuffer9* buffer = nullptr;
    EXPECT_EQ(E_OUTOFMEMORY_,
              device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr));
    EXPECT_EQ(nullptr, buffer);
    ASSERT_EQ(D3D_OK_, device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr));

    // The interface prefix ties the failure to Lock on vertex buffers, and kAlways keeps it from
    // wearing out, which three failing locks in a row show.
    Env().Failures.Fail("IDirect3DVertexBuffer9::Lock", D3DERR_INVALIDCALL_, FailurePlan::kAlways);
    void* data = nullptr;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(D3DERR_INVALIDCALL_, buffer->Lock(0, 0, &data, 0));
    // Without this the permanent failure would also hit the next Lock.
    Env().Failures.Clear();
    EXPECT_EQ(D3D_OK_, buffer->Lock(0, 0, &data, 0));
    EXPECT_EQ(D3D_OK_, buffer->Unlock());
    buffer->Release();
}

TEST_F(FakeDevice, LocksOutsideTheBufferOrWithDynamicFlagsOnStaticBuffersFail) {
    DeviceHolder device(&window);
    IDirect3DVertexBuffer9* managed = nullptr;
    IDirect3DVertexBuffer9* dynamic = nullptr;
    ASSERT_EQ(D3D_OK_, device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY_, 0, D3DPOOL_MANAGED,
                                                  &managed, nullptr));
    // Direct3D 9 doesn't allow dynamic usage in the managed pool, so this buffer lives in the
    // default pool.
    ASSERT_EQ(D3D_OK_, device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY_ | D3DUSAGE_DYNAMIC_, 0,
                                                  D3DPOOL_DEFAULT, &dynamic, nullptr));
    // Both buffers hold 64 bytes. Size 0 means the rest, so 32 with size 0 locks bytes 32 to 63;
    // 60 + 8 = 68 runs past the end, and offset 65 is already outside even with size 0. Discard
    // needs a dynamic buffer.
    const struct {
        IDirect3DVertexBuffer9* buffer;
        std::uint32_t offset, size, flags;
        bool ok;
    } cases[] = {
        {managed, 0, 64, 0, true},
        {managed, 32, 0, 0, true}, // to the end
        {managed, 60, 8, 0, false},
        {managed, 65, 0, 0, false},
        {managed, 0, 0, D3DLOCK_DISCARD_, false},
        {dynamic, 0, 0, D3DLOCK_DISCARD_, true},
        {dynamic, 16, 16, D3DLOCK_NOOVERWRITE_, true},
    };
    for (const auto& one : cases) {
        // Starts as null in each round, so a pointer left from an earlier case can't pass for a
        // successful lock.
        void* data = nullptr;
        const HRESULT result = one.buffer->Lock(one.offset, one.size, &data, one.flags);
        EXPECT_EQ(one.ok, SUCCEEDED_(result)) << one.offset << "+" << one.size;
        EXPECT_EQ(one.ok, data != nullptr);
        // A refused lock leaves nothing to unlock; a successful one is closed before the next case
        // locks the same buffer.
        if (one.ok) one.buffer->Unlock();
    }
    managed->Release();
    dynamic->Release();
}

TEST_F(FakeDevice, LossAnswersLostThenNotResetAndResetWaitsForDefaultPoolObjects) {
    DeviceHolder device(&window);
    IDirect3DVertexBuffer9* dynamic = nullptr;
    ASSERT_EQ(D3D_OK_, device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC_, 0, D3DPOOL_DEFAULT,
                                                  &dynamic, nullptr));
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(D3D_OK_, device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));

    // The 2 counts lost answers from TestCooperativeLevel. Present in between also reports the
    // loss but uses none up: the first and second tests say lost, the third says not reset.
    device->LoseDevice(2);
    EXPECT_EQ(D3DERR_DEVICELOST_, device->TestCooperativeLevel());
    EXPECT_EQ(D3DERR_DEVICELOST_, device->Present(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(D3DERR_DEVICELOST_, device->TestCooperativeLevel());
    EXPECT_EQ(D3DERR_DEVICENOTRESET_, device->TestCooperativeLevel());

    D3DPRESENT_PARAMETERS parameters = fake_d3d_test::WindowedParameters(&window);
    // A default-pool buffer and a back-buffer reference keep the reset from succeeding.
    EXPECT_EQ(D3DERR_INVALIDCALL_, device->Reset(&parameters));
    dynamic->Release();
    // With the buffer gone, the back-buffer reference alone still blocks the reset.
    EXPECT_EQ(D3DERR_INVALIDCALL_, device->Reset(&parameters));
    backBuffer->Release();
    // Nothing blocks the reset any more, so the next failure comes from this one-shot plan. The
    // device then stays in the not-reset state, and a second Reset brings it back.
    Env().Failures.Fail("Reset", D3DERR_DEVICELOST_);
    EXPECT_EQ(D3DERR_DEVICELOST_, device->Reset(&parameters));
    EXPECT_EQ(D3DERR_DEVICENOTRESET_, device->TestCooperativeLevel());
    EXPECT_EQ(D3D_OK_, device->Reset(&parameters));
    EXPECT_EQ(D3D_OK_, device->TestCooperativeLevel());
    EXPECT_FALSE(device->IsLost());
}

TEST_F(FakeDevice, JournalWritesDrawsWithTheirBindingsAndUserData) {
    DeviceHolder device(&window);
    IDirect3DVertexBuffer9* buffer = nullptr;
    // 36 bytes are three XYZ vertices of 12 bytes each, just enough for the one triangle drawn
    // below.
    ASSERT_EQ(D3D_OK_,
              device->CreateVertexBuffer(36, 0, D3DFVF_XYZ_, D3DPOOL_MANAGED, &buffer, nullptr));
    device->ClearJournal();
    device->SetFVF(D3DFVF_XYZ_);
    device->SetStreamSource(0, buffer, 0, 12);
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    const float vertices[] = {1, 2, 3, 4, 5, 6};
    // One line needs two vertices, 2 * 12 = 24 bytes, which are the six floats above.
    device->DrawPrimitiveUP(D3DPT_LINELIST, 1, vertices, 12);
    device->EndScene();

    const std::vector<std::string> draws = device->Calls("DrawPrimitive");
    // The name is matched whole: the DrawPrimitiveUP call isn't counted here, or there would be
    // two.
    ASSERT_EQ(1u, draws.size());
    EXPECT_NE(std::string::npos, draws[0].find("fvf=0x2")) << draws[0];
    // The binding reads label+offset/stride, here offset 0 and stride 12 as passed to
    // SetStreamSource.
    EXPECT_NE(std::string::npos, draws[0].find("s0=" + LabelOf(buffer) + "+0/12")) << draws[0];
    const std::vector<std::string> user = device->Calls("DrawPrimitiveUP");
    ASSERT_EQ(1u, user.size());
    // The vertices as bytes: 1.0f, 2.0f ...
    EXPECT_NE(std::string::npos, user[0].find("vertices=0000803f00000040")) << user[0];
    // The device forgets stream 0 after a user-pointer draw.
    EXPECT_EQ(nullptr, device->State().Streams[0].Buffer);
    buffer->Release();
}

TEST_F(FakeDevice, CountsLiveObjectsAndReleasesTooMany) {
    // Taken before the device exists, so the later comparison covers what the device and the
    // buffer add.
    const int before = Env().Objects.Live();
    DeviceHolder device(&window);
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(D3D_OK_,
              device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr));
    EXPECT_EQ(1, Env().Objects.LiveOf("IB"));
    EXPECT_GT(Env().Objects.Live(), before);
    // Release returns the references left; 0 means the buffer is gone, and the IB count falls with
    // it.
    EXPECT_EQ(0u, indices->Release());
    EXPECT_EQ(0, Env().Objects.LiveOf("IB"));
    // One release more than there were references: the environment records it as an over-release.
    indices->Release();
    EXPECT_EQ(1, Env().Objects.OverReleases());
    Env().Objects.ResetCounts();
}

} // namespace
