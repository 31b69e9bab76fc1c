/*
 * Gives each test a freshly reset set of fakes and compares the number of live objects before and
 * after it. A derived fixture has to call the base SetUp before making objects and the base
 * TearDown after releasing them, or the comparison is wrong. WindowedParameters supplies the
 * settings for DeviceHolder and for fixtures that create a device themselves. The state manager
 * and the include handler are handed to the code under test and then inspected through their
 * public members; the test owns both, as neither frees itself.
 */
#pragma once
// What the tests of the graphics layers and of the Direct3D back end share: a clean fake
// adapter per test, a device on a window, a recording state manager and includes from memory.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/D3DX9/D3DX9Effect.h"
#include "Platform/D3DX9/FakeD3DX9.h"
#include "Platform/Direct3D9/CallText.h"
#include "Platform/Direct3D9/FakeD3D9.h"
#include "Platform/DirectDraw/DirectDraw.h"
#include "Platform/Win32/Window.h"

namespace fake_d3d_test {

// Every test starts on a capable adapter without planned failures, no window focused, and
// ends with nothing of its own left alive or released twice.
class FakeD3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetFakeD3D();
        platform::ResetFakeD3DX();
        platform::ResetVideoMemorySettings();
        platform::ResetWindows();
        // Taken after the resets, so that it is the baseline for what this test alone creates.
        liveBefore_ = platform::GetFakeD3D().Objects.Live();
    }
    void TearDown() override {
        // Compared with the baseline and not with zero, so objects that were already alive at the
        // start are not blamed on this test.
        EXPECT_EQ(liveBefore_, platform::GetFakeD3D().Objects.Live())
            << "objects left alive by the test";
        EXPECT_EQ(0, platform::GetFakeD3D().Objects.OverReleases());
    }

    // Returns the shared environment itself, not a copy, so a change made through it affects the
    // fakes at once.
    platform::FakeD3DEnvironment& Env() { return platform::GetFakeD3D(); }

    int liveBefore_ = 0;
};

// The window is only referred to, so it must outlive a device created with these parameters. The
// automatic depth buffer means a test has one without creating it, and the immediate interval
// presents without waiting for the vertical blank.
inline platform::D3DPRESENT_PARAMETERS
WindowedParameters(platform::HWND window, std::uint32_t width = 640, std::uint32_t height = 480) {
    platform::D3DPRESENT_PARAMETERS parameters;
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = platform::D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = platform::D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = 1;
    parameters.EnableAutoDepthStencil = 1;
    parameters.AutoDepthStencilFormat = platform::D3DFMT_D24S8;
    parameters.PresentationInterval = platform::D3DPRESENT_INTERVAL_IMMEDIATE_;
    return parameters;
}

// A device made through the adapter, released with the object.
class DeviceHolder {
public:
    // A failed creation is recorded but does not stop the constructor, so the device may remain
    // null; the destructor allows for that.
    explicit DeviceHolder(platform::HWND window) {
        direct3D_ = platform::Direct3DCreate9(platform::D3D_SDK_VERSION_);
        platform::D3DPRESENT_PARAMETERS parameters = WindowedParameters(window);
        platform::IDirect3DDevice9* device = nullptr;
        EXPECT_EQ(platform::D3D_OK_, direct3D_->CreateDevice(0, platform::D3DDEVTYPE_HAL, window,
                                                             0x42, &parameters, &device));
        // The downcast is unchecked and holds only while Direct3DCreate9 hands out the fake
        // adapter, whose devices are FakeDevice9 objects.
        device_ = static_cast<platform::FakeDevice9*>(device);
    }
    // The device goes before the adapter that made it. A holder should be a local of the test
    // body: as a fixture member it would be destroyed after TearDown, when the live count has
    // already been compared.
    ~DeviceHolder() {
        if (device_ != nullptr) device_->Release();
        direct3D_->Release();
    }
    // A copy would release the same device and adapter a second time, which the fixture counts as
    // an over-release.
    DeviceHolder(const DeviceHolder&) = delete;
    DeviceHolder& operator=(const DeviceHolder&) = delete;

    // Neither operator checks for null, so they need a device that was created successfully.
    platform::FakeDevice9& operator*() const { return *device_; }
    platform::FakeDevice9* operator->() const { return device_; }
    platform::FakeDevice9* Get() const { return device_; }

private:
    platform::IDirect3D9* direct3D_ = nullptr;
    platform::FakeDevice9* device_ = nullptr;
};

// A state manager that writes what it receives.
class RecordingStateManager : public platform::ID3DXEffectStateManager {
public:
    // One text per call, in the order received, so a test can compare the whole sequence. It grows
    // until the test clears it.
    std::vector<std::string> Calls;

    // No other interface is offered; the output is set to null so that the caller does not keep a
    // stale pointer.
    platform::HRESULT QueryInterface(const platform::IID&, void** object) override {
        *object = nullptr;
        return platform::E_NOINTERFACE_;
    }
    // The counts are constant and Release deletes nothing. The object may therefore live on the
    // stack, but must outlast whatever it was handed to.
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    platform::HRESULT SetTransform(platform::D3DTRANSFORMSTATETYPE state,
                                   const platform::D3DMATRIX*) override {
        return Note(platform::CallText("SetTransform", state));
    }
    platform::HRESULT SetMaterial(const platform::D3DMATERIAL9*) override {
        // The material's contents are not recorded, so two different materials leave the same
        // text. Matrices and lights are likewise left out, with just the state or index kept.
        return Note("SetMaterial()");
    }
    platform::HRESULT SetLight(std::uint32_t index, const platform::D3DLIGHT9*) override {
        return Note(platform::CallText("SetLight", index));
    }
    platform::HRESULT LightEnable(std::uint32_t index, std::int32_t enable) override {
        return Note(platform::CallText("LightEnable", index, enable));
    }
    platform::HRESULT SetRenderState(platform::D3DRENDERSTATETYPE state,
                                     std::uint32_t value) override {
        return Note(platform::CallText("SetRenderState", state, value));
    }
    platform::HRESULT SetTexture(std::uint32_t sampler,
                                 platform::IDirect3DBaseTexture9* texture) override {
        return Note(platform::CallText("SetTexture", sampler, texture));
    }
    platform::HRESULT SetTextureStageState(std::uint32_t stage,
                                           platform::D3DTEXTURESTAGESTATETYPE type,
                                           std::uint32_t value) override {
        return Note(platform::CallText("SetTextureStageState", stage, type, value));
    }
    platform::HRESULT SetSamplerState(std::uint32_t sampler, platform::D3DSAMPLERSTATETYPE type,
                                      std::uint32_t value) override {
        return Note(platform::CallText("SetSamplerState", sampler, type, value));
    }
    platform::HRESULT SetNPatchMode(float segments) override {
        return Note(platform::CallText("SetNPatchMode", segments));
    }
    platform::HRESULT SetFVF(std::uint32_t fvf) override {
        // Written in hexadecimal, as the value is a set of flag bits.
        return Note(platform::CallText("SetFVF", platform::Hex{fvf}));
    }
    platform::HRESULT SetVertexShader(platform::IDirect3DVertexShader9* shader) override {
        return Note(platform::CallText("SetVertexShader", shader));
    }
    platform::HRESULT SetVertexShaderConstantF(std::uint32_t start, const float*,
                                               std::uint32_t count) override {
        // Records the first register and the count but not the values. The five other constant
        // setters do the same, so these texts show which registers were written, not what with.
        return Note(platform::CallText("SetVertexShaderConstantF", start, count));
    }
    platform::HRESULT SetVertexShaderConstantI(std::uint32_t start, const std::int32_t*,
                                               std::uint32_t count) override {
        return Note(platform::CallText("SetVertexShaderConstantI", start, count));
    }
    platform::HRESULT SetVertexShaderConstantB(std::uint32_t start, const std::int32_t*,
                                               std::uint32_t count) override {
        return Note(platform::CallText("SetVertexShaderConstantB", start, count));
    }
    platform::HRESULT SetPixelShader(platform::IDirect3DPixelShader9* shader) override {
        return Note(platform::CallText("SetPixelShader", shader));
    }
    platform::HRESULT SetPixelShaderConstantF(std::uint32_t start, const float*,
                                              std::uint32_t count) override {
        return Note(platform::CallText("SetPixelShaderConstantF", start, count));
    }
    platform::HRESULT SetPixelShaderConstantI(std::uint32_t start, const std::int32_t*,
                                              std::uint32_t count) override {
        return Note(platform::CallText("SetPixelShaderConstantI", start, count));
    }
    platform::HRESULT SetPixelShaderConstantB(std::uint32_t start, const std::int32_t*,
                                              std::uint32_t count) override {
        return Note(platform::CallText("SetPixelShaderConstantB", start, count));
    }

private:
    // All setters end here. Success is returned every time, so the caller carries on as if the
    // state had been applied.
    platform::HRESULT Note(const std::string& call) {
        Calls.push_back(call);
        return platform::S_OK_;
    }
};

// Included files served from memory; opens and closes are counted.
class MemoryInclude : public platform::ID3DXInclude {
public:
    // Keyed by the exact name requested, without any handling of paths. Open hands out pointers
    // into these strings, so an entry must not be changed or removed while it is open.
    std::map<std::string, std::string> Files;
    std::vector<std::string> Opened;
    // Successful opens less closes: zero once each opened file has been closed, negative if there
    // were more closes than opens.
    int Open_ = 0;

    platform::HRESULT Open(platform::D3DXINCLUDE_TYPE, const char* fileName, const void*,
                           const void** data, std::uint32_t* bytes) override {
        // Noted before the lookup, so a name that is not found appears in the list too.
        Opened.push_back(fileName);
        const auto found = Files.find(fileName);
        if (found == Files.end()) return platform::E_FAIL_;
        // Counted only on success, because a failed open has nothing to close and would leave the
        // balance above zero.
        ++Open_;
        *data = found->second.data();
        *bytes = static_cast<std::uint32_t>(found->second.size());
        return platform::S_OK_;
    }
    platform::HRESULT Close(const void*) override {
        // Nothing is freed, since the text still belongs to Files; only the balance changes.
        --Open_;
        return platform::S_OK_;
    }
};

} // namespace fake_d3d_test
