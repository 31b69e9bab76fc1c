/*
 * Provides the Direct3D 9 entry point and a single fake adapter. Direct3DCreate9 hands out a
 * FakeDirect3D9, which answers capability and format queries from the shared environment behind
 * GetFakeD3D. Its CreateDevice checks the arguments, makes a FakeDevice9 and records it in that
 * environment as the last device. Most calls first ask the environment's failure plan, so a
 * failure has to be planned before the call it should hit.
 */
#include "Platform/Direct3D9/CallText.h"
#include "Platform/Direct3D9/FakeD3D9.h"

namespace platform {
namespace {

constexpr const char* kDirect3D = "IDirect3D9";

// The adapter: answers from the environment's tables and makes fake devices.
class FakeDirect3D9 final : public FakeObject<IDirect3D9> {
public:
    // It belongs to no device, and the managed pool keeps it out of the default-pool count.
    FakeDirect3D9() : FakeObject<IDirect3D9>("Direct3D", nullptr, D3DPOOL_MANAGED) {}

    std::uint32_t GetAdapterCount() override { return 1; }

    // The plan is asked before the arguments are checked, so even a call with a null caps uses up
    // a planned failure.
    HRESULT GetDeviceCaps(std::uint32_t adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        const HRESULT planned = GetFakeD3D().Failures.Check(kDirect3D, "GetDeviceCaps");
        if (FAILED_(planned)) return planned;
        if (caps == nullptr || adapter != D3DADAPTER_DEFAULT_) return D3DERR_INVALIDCALL_;
        *caps = GetFakeD3D().Caps;
        if (type != D3DDEVTYPE_HAL) caps->DeviceType = type;
        return D3D_OK_;
    }

    HRESULT CheckDeviceFormat(std::uint32_t adapter, D3DDEVTYPE, D3DFORMAT, std::uint32_t usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override {
        const HRESULT planned = GetFakeD3D().Failures.Check(kDirect3D, "CheckDeviceFormat");
        if (FAILED_(planned)) return planned;
        if (adapter != D3DADAPTER_DEFAULT_) return D3DERR_INVALIDCALL_;
        return GetFakeD3D().IsFormatSupported(usage, resourceType, checkFormat)
                   ? D3D_OK_
                   : D3DERR_NOTAVAILABLE_;
    }

    HRESULT CheckDeviceMultiSampleType(std::uint32_t adapter, D3DDEVTYPE, D3DFORMAT surfaceFormat,
                                       std::int32_t windowed, D3DMULTISAMPLE_TYPE multiSample,
                                       std::uint32_t* qualityLevels) override {
        // Zeroed first so that a refusal leaves 0 behind; success raises it to 1.
        if (qualityLevels != nullptr) *qualityLevels = 0;
        if (adapter != D3DADAPTER_DEFAULT_) return D3DERR_INVALIDCALL_;
        if (!GetFakeD3D().IsMultiSampleSupported(surfaceFormat, windowed != 0, multiSample)) {
            return D3DERR_NOTAVAILABLE_;
        }
        if (qualityLevels != nullptr) *qualityLevels = 1;
        return D3D_OK_;
    }

    HRESULT CreateDevice(std::uint32_t adapter, D3DDEVTYPE type, HWND focusWindow,
                         std::uint32_t behaviour, D3DPRESENT_PARAMETERS* parameters,
                         IDirect3DDevice9** device) override {
        // Checked ahead of the plan, so a call without these pointers does not use up a planned
        // failure.
        if (device == nullptr || parameters == nullptr) return D3DERR_INVALIDCALL_;
        *device = nullptr;
        const HRESULT planned = GetFakeD3D().Failures.Check(kDirect3D, "CreateDevice");
        if (FAILED_(planned)) return planned;
        if (adapter != D3DADAPTER_DEFAULT_ || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE_;
        if (focusWindow == nullptr && parameters->hDeviceWindow == nullptr) {
            return D3DERR_INVALIDCALL_;
        }
        // Multisampling needs the discard swap effect as well as a sample type listed for this
        // format and window mode; a copy effect is refused even with a listed type.
        if (parameters->SwapEffect < D3DSWAPEFFECT_DISCARD ||
            parameters->SwapEffect > D3DSWAPEFFECT_COPY ||
            (parameters->MultiSampleType != D3DMULTISAMPLE_NONE &&
             (parameters->SwapEffect != D3DSWAPEFFECT_DISCARD ||
              !GetFakeD3D().IsMultiSampleSupported(parameters->BackBufferFormat,
                                                   parameters->Windowed != 0,
                                                   parameters->MultiSampleType)))) {
            return D3DERR_INVALIDCALL_;
        }
        FakeDevice9* made =
            MakeFake<FakeDevice9>(GetFakeD3D().Caps, focusWindow, behaviour, *parameters);
        GetFakeD3D().SetLastDevice(made);
        *device = made;
        return D3D_OK_;
    }
};

} // namespace

// Numbers of our own: nothing outside this layer asks for these interfaces.
const IID IID_IDirect3DTexture9_{0xD3D90001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
// The three ids differ in their last byte alone, and QueryInterface compares whole ids, so a
// further interface needs a number not used here.
const IID IID_IDirect3DVolumeTexture9_{0xD3D90001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
const IID IID_IDirect3DCubeTexture9_{0xD3D90001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};

// There is no HRESULT to return, so a wrong version and a planned failure both come back as null.
// The version is tested first and uses up no plan.
IDirect3D9* Direct3DCreate9(std::uint32_t sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION_) return nullptr;
    if (FAILED_(GetFakeD3D().Failures.Check("", "Direct3DCreate9"))) return nullptr;
    return MakeFake<FakeDirect3D9>();
}

} // namespace platform
