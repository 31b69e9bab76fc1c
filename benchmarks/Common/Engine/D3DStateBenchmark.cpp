// Device calls per frame of draws that repeat most of their states, set through the effect
// state manager and straight on the device. Run by hand; the ratio is the counter of
// BM_CallRatio.
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "Common/Engine/d3dStateManager.h"
#include "Platform/Direct3D9/FakeD3D9.h"

namespace {

using namespace platform;

// Each benchmark builds its own Setup, a fake device with a state manager bound to it, and draws
// the same frame repeatedly. Frame sends identical state calls either to the manager or to the
// device, while its draws go to the device both ways. The difference in the device's call counter
// therefore comes from the state calls alone.
constexpr int kDraws = 200;

// What an effect pass and a mesh set before each draw: most of it the same every time.
template <class Target>
void Frame(Target& target, IDirect3DDevice9* device, IDirect3DVertexBuffer9* buffer) {
    // One pass makes 11 state calls and one draw, so a direct frame issues 200 * 12 = 2,400 calls.
    for (int draw = 0; draw < kDraws; ++draw) {
        target.SetRenderState(D3DRS_ZENABLE, 1);
        target.SetRenderState(D3DRS_ZWRITEENABLE, 1);
        target.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        // The one state that varies: on for draws 0, 10, ..., 190, off for the rest. It changes at
        // draws 0, 1, 10, 11 and so on, 40 times a frame once an earlier frame has left it off at
        // draw 199.
        target.SetRenderState(D3DRS_ALPHABLENDENABLE, draw % 10 == 0 ? 1 : 0);
        target.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        target.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        target.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        target.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        target.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        target.SetFVF(D3DFVF_XYZ_ | D3DFVF_TEX1_);
        target.SetStreamSource(0, buffer, 0, 20);
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    }
}

struct Setup {
    Setup() {
        ResetFakeD3D();
        GetFakeD3D().Journal = false;
        direct3D = Direct3DCreate9(D3D_SDK_VERSION_);
        D3DPRESENT_PARAMETERS parameters;
        parameters.BackBufferWidth = 640;
        parameters.BackBufferHeight = 480;
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        parameters.BackBufferCount = 1;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.hDeviceWindow = &window;
        parameters.Windowed = 1;
        IDirect3DDevice9* made = nullptr;
        direct3D->CreateDevice(0, D3DDEVTYPE_HAL, &window, 0x42, &parameters, &made);
        // The concrete type is needed for CallCount; the cast holds only while the created device
        // is the fake one.
        device = static_cast<FakeDevice9*>(made);
        // Room for one triangle: three vertices of 20 bytes, the stride Frame passes (12 for the
        // position, 8 for one pair of texture coordinates).
        device->CreateVertexBuffer(60, 0, 0x102, D3DPOOL_MANAGED, &buffer, nullptr);
        manager.SetDevice(device);
        device->BeginScene();
    }
    ~Setup() {
        device->EndScene();
        // The manager is a member and outlives this body, so it lets go of the device before the
        // release.
        manager.SetDevice(nullptr);
        buffer->Release();
        device->Release();
        direct3D->Release();
    }
    // Device calls of one frame.
    std::uint64_t Calls(bool managed) {
        // The counter runs on from setup and earlier frames, so only the difference belongs to
        // this frame.
        const std::uint64_t before = device->CallCount();
        if (managed) {
            Frame(manager, device, buffer);
        } else {
            Frame(*device, device, buffer);
        }
        return device->CallCount() - before;
    }

    WindowRecord window;
    IDirect3D9* direct3D = nullptr;
    FakeDevice9* device = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
    render::d3dRender::d3dStateManager manager;
};

void BM_FrameDirect(benchmark::State& state) {
    Setup setup;
    std::uint64_t calls = 0;
    for (auto _ : state)
        calls = setup.Calls(false);
    // A plain counter is not divided by the iterations: it shows the last frame's count.
    state.counters["DeviceCallsPerFrame"] = static_cast<double>(calls);
}
BENCHMARK(BM_FrameDirect);

void BM_FrameThroughStateManager(benchmark::State& state) {
    Setup setup;
    std::uint64_t calls = 0;
    for (auto _ : state)
        calls = setup.Calls(true);
    state.counters["DeviceCallsPerFrame"] = static_cast<double>(calls);
}
BENCHMARK(BM_FrameThroughStateManager);

void BM_CallRatio(benchmark::State& state) {
    Setup setup;
    double ratio = 0;
    for (auto _ : state) {
        const double direct = static_cast<double>(setup.Calls(false));
        const double managed = static_cast<double>(setup.Calls(true));
        ratio = direct / managed;
    }
    state.counters["DirectOverManaged"] = ratio;
}
BENCHMARK(BM_CallRatio);

} // namespace
