/*
 * Puts rendered frames on screen through Direct3D 9, using either the device's own back buffer or
 * an additional swap chain. Display settings become present parameters, which create or reset the
 * device or chain; the back buffer and depth surface are then fetched and both viewports set to
 * full size. Activate binds those surfaces for drawing, and Present shows the result. Activate,
 * Clear and Present do nothing while valid_ is false, as it is after the surfaces are released.
 * Views on one device share its render target and viewport state, so a view must be activated
 * before it is drawn to.
 */
#include "Common/Engine/d3dView.h"

#include "Common/Engine/RenderErrors.h"
#include "Common/Engine/RenderWindow.h"
#include "Common/Engine/TextureFormats.h"
#include "Common/Engine/d3dFormats.h"
#include "Common/Engine/d3dImageTransfer.h"
#include "Platform/Win32/Clock.h"

namespace render {
namespace d3dRender {

using namespace platform;

namespace {

D3DFORMAT BackBufferFormat(std::int32_t format) {
    switch (format) {
        case FormatA8R8G8B8:
            return D3DFMT_A8R8G8B8;
        case FormatX8R8G8B8:
            return D3DFMT_X8R8G8B8;
        case FormatR5G6B5:
            return D3DFMT_R5G6B5;
        case FormatX1R5G5B5:
            return D3DFMT_X1R5G5B5;
        case FormatA1R5G5B5:
            return D3DFMT_A1R5G5B5;
        // For a windowed device, D3DFMT_UNKNOWN makes Direct3D take the current display format.
        default:
            return D3DFMT_UNKNOWN;
    }
}

// Sets the automatic depth buffer switch and its format together. AcquireSurfaces later reads the
// switch back from a swap chain to decide whether that chain needs a depth surface.
void DepthFormat(std::int32_t format, D3DPRESENT_PARAMETERS& parameters) {
    parameters.EnableAutoDepthStencil = 1;
    switch (format) {
        case FormatD16:
            parameters.AutoDepthStencilFormat = D3DFMT_D16;
            return;
        case FormatD32:
            parameters.AutoDepthStencilFormat = D3DFMT_D32;
            return;
        case FormatD24S8:
            parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
            return;
        // With the switch off Direct3D ignores the format, so D16 here creates no depth buffer.
        case FormatUndefined:
            parameters.EnableAutoDepthStencil = 0;
            parameters.AutoDepthStencilFormat = D3DFMT_D16;
            return;
        default:
            parameters.EnableAutoDepthStencil = 0;
            parameters.AutoDepthStencilFormat = D3DFMT_UNKNOWN;
            return;
    }
}

// Nulling the pointer makes a second release harmless, which matters because Reset and the
// destructor can both reach the same members.
template <class T>
void ReleaseAndClear(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

} // namespace

D3DPRESENT_PARAMETERS MakePresentParameters(const DisplaySettings& settings,
                                            const MultiSampleChoice& multiSample, HWND window) {
    D3DPRESENT_PARAMETERS parameters;
    // A zero size would make Direct3D take the window's client size when windowed, and is refused
    // in full screen. Each side is therefore raised to 1 on its own: 0 by 600 becomes 1 by 600.
    parameters.BackBufferWidth =
        static_cast<std::uint32_t>(settings.Width != 0 ? settings.Width : 1);
    parameters.BackBufferHeight =
        static_cast<std::uint32_t>(settings.Height != 0 ? settings.Height : 1);
    parameters.BackBufferCount = static_cast<std::uint32_t>(settings.BackBufferCount);
    parameters.BackBufferFormat = BackBufferFormat(settings.BackBufferFormat);
    DepthFormat(settings.DepthStencilFormat, parameters);
    switch (settings.SwapEffect) {
        case 0:
            parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
            break;
        case 1:
            parameters.SwapEffect = D3DSWAPEFFECT_FLIP;
            break;
        case 2:
            parameters.SwapEffect = D3DSWAPEFFECT_COPY;
            break;
        default:
            break;
    }
    // Windowed selects three values here: the flag, the refresh rate and the multisample type.
    // Direct3D requires a refresh rate of 0 for a windowed device, so the configured rate counts
    // only in full screen.
    parameters.Windowed = settings.Windowed != 0 ? 1 : 0;
    parameters.FullScreen_RefreshRateInHz =
        settings.Windowed != 0 ? 0u : static_cast<std::uint32_t>(settings.RefreshRate);
    parameters.PresentationInterval =
        settings.VerticalSync != 0 ? D3DPRESENT_INTERVAL_ONE_ : D3DPRESENT_INTERVAL_IMMEDIATE_;
    parameters.MultiSampleType =
        settings.Windowed != 0 ? multiSample.Windowed : multiSample.FullScreen;
    parameters.MultiSampleQuality = 0;
    // Direct3D accepts multisampling only with the discard swap effect, so this has to come after
    // the switch above. Setting 2 (copy) with a multisample type other than none ends up as
    // discard.
    if (parameters.MultiSampleType != D3DMULTISAMPLE_NONE) {
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    }
    parameters.Flags = 0;
    parameters.hDeviceWindow = window;
    return parameters;
}

d3dView::d3dView(Kind kind, IDirect3DDevice9* device, RenderWindow* window,
                 const DisplaySettings& settings, const MultiSampleChoice& multiSample)
    : kind_(kind), ownsDevice_(kind == Kind::Main), device_(device), window_(window),
      ownSettings_(settings), settingsInForce_(settings), multiSample_(multiSample) {}

// Releases the surfaces and swap chain but not the device, whose reference CreateMain handed to
// its caller.
d3dView::~d3dView() {
    ReleaseSurfaces();
}

std::unique_ptr<d3dView> d3dView::CreateMain(IDirect3D9* direct3D, RenderWindow* window,
                                             const DisplaySettings& settings,
                                             const MultiSampleChoice& multiSample,
                                             IDirect3DDevice9** device,
                                             RenderWindow* fullScreenWindow) {
    *device = nullptr;
    HWND handle = window != nullptr ? window->GetHandle() : nullptr;
    D3DPRESENT_PARAMETERS parameters = MakePresentParameters(settings, multiSample, handle);
    IDirect3DDevice9* made = nullptr;
    // Without the FPU preserve flag, Direct3D would switch the calling thread's floating-point
    // unit to single precision and change the results of double arithmetic elsewhere.
    const HRESULT result = direct3D->CreateDevice(
        D3DADAPTER_DEFAULT_, D3DDEVTYPE_HAL, handle,
        D3DCREATE_HARDWARE_VERTEXPROCESSING_ | D3DCREATE_FPU_PRESERVE_, &parameters, &made);
    if (FAILED_(result) || made == nullptr) {
        ThrowFormatted(
            InitRendererError(HV3_WFILE, __LINE__, L"Create D3DDevice Failed (ErrorCode=%X)"),
            static_cast<std::uint32_t>(result));
    }
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<d3dView> view(new d3dView(Kind::Main, made, window, settings, multiSample));
    view->fullScreenWindow_ = fullScreenWindow;
    view->AcquireSurfaces();
    view->ViewportsFromSettings(settings);
    view->valid_ = true;
    *device = made;
    return view;
}

std::unique_ptr<d3dView> d3dView::CreateSwapChainView(IDirect3DDevice9* device,
                                                      RenderWindow* window,
                                                      const DisplaySettings& settings,
                                                      const MultiSampleChoice& multiSample) {
    std::unique_ptr<d3dView> view(
        new d3dView(Kind::SwapChain, device, window, settings, multiSample));
    view->CreateSwapChain(settings);
    return view;
}

std::unique_ptr<d3dView> d3dView::CreateScreenShotView(IDirect3DDevice9* device,
                                                       RenderWindow* window,
                                                       const DisplaySettings& settings,
                                                       const MultiSampleChoice& multiSample) {
    std::unique_ptr<d3dView> view(
        new d3dView(Kind::ScreenShot, device, window, settings, multiSample));
    view->CreateSwapChain(settings);
    return view;
}

// Expects the old surfaces and chain to be gone already, because the pointers are overwritten
// without a release. Reset calls ReleaseSurfaces first, and Restore comes here only when
// swapChain_ is null.
void d3dView::CreateSwapChain(const DisplaySettings& settings) {
    // With a null device window, Direct3D falls back to the device's focus window.
    HWND handle = kind_ == Kind::ScreenShot || window_ == nullptr ? nullptr : window_->GetHandle();
    D3DPRESENT_PARAMETERS parameters = MakePresentParameters(settings, multiSample_, handle);
    const HRESULT result = device_->CreateAdditionalSwapChain(&parameters, &swapChain_);
    if (FAILED_(result) || swapChain_ == nullptr) {
        swapChain_ = nullptr;
        ThrowFormatted(
            CreateViewError(HV3_WFILE, __LINE__, L"Create Swap Chain Failed (ErrorCode=%X)"),
            static_cast<std::uint32_t>(result));
    }
    AcquireSurfaces();
    ViewportsFromSettings(settings);
    valid_ = true;
}

// Each surface fetched or created here carries a reference that ReleaseSurfacesOnly gives back. A
// null swapChain_ marks the main view, whose surfaces come from the device itself.
void d3dView::AcquireSurfaces() {
    if (swapChain_ == nullptr) {
        device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer_);
        device_->GetDepthStencilSurface(&depthStencil_);
    } else {
        swapChain_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer_);
        D3DPRESENT_PARAMETERS parameters;
        // An additional swap chain gets no depth buffer of its own from Direct3D. One is made from
        // the chain's actual parameters, since its size must cover the back buffer and its
        // multisample type must match.
        swapChain_->GetPresentParameters(&parameters);
        if (parameters.EnableAutoDepthStencil != 0) {
            device_->CreateDepthStencilSurface(
                parameters.BackBufferWidth, parameters.BackBufferHeight,
                parameters.AutoDepthStencilFormat, parameters.MultiSampleType,
                parameters.MultiSampleQuality, 0, &depthStencil_, nullptr);
        }
    }
    valid_ = true;
}

void d3dView::ViewportsFromSettings(const DisplaySettings& settings) {
    fullViewport_ = Viewport::FromSize(settings.Width, settings.Height);
    viewport_ = fullViewport_;
}

// Keeps the swap chain, unlike ReleaseSurfaces; the main view has none and needs only its two
// surface references dropped before a device reset.
void d3dView::ReleaseSurfacesOnly() {
    ReleaseAndClear(backBuffer_);
    ReleaseAndClear(depthStencil_);
}

void d3dView::ReleaseSurfaces() {
    ReleaseSurfacesOnly();
    ReleaseAndClear(swapChain_);
    valid_ = false;
}

// A swap-chain view is rebuilt from nothing, while the main view resets the device in place. If
// either fails the view stays invalid, so drawing calls on it are ignored.
void d3dView::Reset(const DisplaySettings& settings, bool useMainWindow) {
    if (kind_ != Kind::Main) {
        ReleaseSurfaces();
        try {
            CreateSwapChain(settings);
        } catch (const CreateViewError&) {
            // Translated so that callers see ResetFailed for every kind of view.
            throw ResetFailed(HV3_WFILE, __LINE__, L"Reset View Failed");
        }
        return;
    }
    // Direct3D refuses to reset a device while references to its back buffer or other default-pool
    // surfaces remain, so these go first.
    ReleaseSurfacesOnly();
    valid_ = false;
    RenderWindow* target =
        useMainWindow || fullScreenWindow_ == nullptr ? window_ : fullScreenWindow_;
    D3DPRESENT_PARAMETERS parameters = MakePresentParameters(
        settings, multiSample_, target != nullptr ? target->GetHandle() : nullptr);
    // A lost device cannot be reset yet; the pause of 100 ms keeps repeated attempts from
    // spinning. The reset is then tried whatever the state, and a failure is reported by the throw
    // below.
    if (device_->TestCooperativeLevel() == D3DERR_DEVICELOST_) platform::Sleep(100);
    const HRESULT result = device_->Reset(&parameters);
    if (FAILED_(result)) {
        ThrowFormatted(ResetFailed(HV3_WFILE, __LINE__, L"Reset View Failed (D3DErrorCode=%X)"),
                       static_cast<std::uint32_t>(result));
    }
    AcquireSurfaces();
    ViewportsFromSettings(settings);
    // Updated only after success, because Clear uses these settings to decide which buffers exist.
    // ownSettings_ stays untouched, which lets ReturnToWindowed find the earlier settings again.
    settingsInForce_ = settings;
    valid_ = true;
}

void d3dView::ResetWithOwnSettings() {
    Reset(ownSettings_, true);
}

// Stores the new size in ownSettings_ before resetting, so later resets with the view's own
// settings keep it.
void d3dView::Resize(std::int32_t width, std::int32_t height) {
    ownSettings_.Width = width;
    ownSettings_.Height = height;
    fullViewport_.Width = width;
    fullViewport_.Height = height;
    fullViewport_.Factors = MakeTLParams(width, height);
    viewport_ = fullViewport_;
    Reset(ownSettings_, true);
}

// The window takes its full-screen style before the device is reset onto it. Passing false lets
// Reset pick the separate full-screen window if there is one, the same choice as made here.
void d3dView::EnterFullScreen(const DisplaySettings& settings) {
    if (kind_ != Kind::Main) return;
    RenderWindow* target = fullScreenWindow_ != nullptr ? fullScreenWindow_ : window_;
    if (target != nullptr) target->EnterFullScreenStyle();
    Reset(settings, false);
}

// A separate full-screen window is hidden once restored, while a window that serves both modes
// stays visible.
void d3dView::RestoreWindow() {
    if (kind_ != Kind::Main) return;
    if (fullScreenWindow_ != nullptr) {
        fullScreenWindow_->RestoreWindowedStyle();
        fullScreenWindow_->Place();
        fullScreenWindow_->Hide();
    } else if (window_ != nullptr) {
        window_->RestoreWindowedStyle();
        window_->Place();
    }
}

void d3dView::ReturnToWindowed() {
    if (kind_ != Kind::Main) return;
    RestoreWindow();
    Reset(ownSettings_, true);
}

// Creates a swap chain only for a view that is not the main one and has lost its chain; otherwise
// it just marks the view valid.
void d3dView::Restore() {
    if (kind_ != Kind::Main && swapChain_ == nullptr) {
        try {
            CreateSwapChain(ownSettings_);
        } catch (const CreateViewError&) {
            throw ResetFailed(HV3_WFILE, __LINE__, L"Restore View Failed");
        }
    }
    valid_ = true;
}

void d3dView::Activate() {
    if (!valid_) return;
    if (backBuffer_ != nullptr) device_->SetRenderTarget(0, backBuffer_);
    // A null depth surface is passed on deliberately, as it unbinds the previous view's depth
    // buffer. Render target 0 may not be null, hence the check above.
    device_->SetDepthStencilSurface(depthStencil_);
    // Must follow SetRenderTarget, which resets the device viewport to the whole target; this also
    // discards any partial viewport set earlier.
    SetViewport(fullViewport_);
}

// Leaves fullViewport_ alone, so ResetViewport can go back to the full area.
void d3dView::SetViewport(const Viewport& viewport) {
    viewport_ = viewport;
    D3DVIEWPORT9 record;
    record.X = static_cast<std::uint32_t>(viewport.X);
    record.Y = static_cast<std::uint32_t>(viewport.Y);
    record.Width = static_cast<std::uint32_t>(viewport.Width);
    record.Height = static_cast<std::uint32_t>(viewport.Height);
    record.MinZ = viewport.MinZ;
    record.MaxZ = viewport.MaxZ;
    device_->SetViewport(&record);
}

void d3dView::ResetViewport() {
    SetViewport(fullViewport_);
}

void d3dView::Clear(std::uint32_t flags, const math::color4& color, float z,
                    std::uint32_t stencil) {
    if (!valid_) return;
    std::uint32_t deviceFlags = 0;
    if (flags & ClearTarget) deviceFlags |= D3DCLEAR_TARGET_;
    // Direct3D fails the whole clear if asked for a depth or stencil buffer that is not there, so
    // those flags are dropped and the colour is still cleared.
    if ((flags & ClearDepth) && IsDepthFormat(settingsInForce_.DepthStencilFormat)) {
        deviceFlags |= D3DCLEAR_ZBUFFER_;
    }
    if ((flags & ClearStencil) && IsStencilFormat(settingsInForce_.DepthStencilFormat)) {
        deviceFlags |= D3DCLEAR_STENCIL_;
    }
    // No rectangles are given, so the clear covers the current viewport, not necessarily the whole
    // back buffer.
    device_->Clear(0, nullptr, deviceFlags, color.ToARGB(), z, stencil);
}

void d3dView::Present() {
    if (!valid_) return;
    if (swapChain_ == nullptr) {
        device_->Present(nullptr, nullptr, nullptr, nullptr);
    } else {
        // With this flag the call returns at once when the hardware is busy, and that frame is not
        // shown; a secondary view thus does not stall the thread.
        swapChain_->Present(nullptr, nullptr, nullptr, nullptr, D3DPRESENT_DONOTWAIT_);
    }
}

// Only the main view can report focus; the others answer false even if their window has it.
bool d3dView::HasFocus() const {
    if (kind_ != Kind::Main) return false;
    const RenderWindow* window = fullScreenWindow_ != nullptr ? fullScreenWindow_ : window_;
    return window != nullptr && window->HasFocus();
}

void d3dView::SaveImage(const std::wstring& fileName, ImageFileFormat format,
                        poly::PolyContext folder) {
    SaveSurfaceToFile(backBuffer_, fileName, format, std::move(folder));
}

} // namespace d3dRender
} // namespace render
