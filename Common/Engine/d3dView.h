#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Common/BaseComponents/FileSystem/PolyContext.h"
#include "Common/BaseComponents/Math/Color.h"
#include "Common/Engine/RenderTypes.h"
#include "Platform/Direct3D9/D3D9.h"

namespace render {

class RenderWindow;

namespace d3dRender {

// The multisample types the renderer chose at initialisation, for each presentation.
struct MultiSampleChoice {
    platform::D3DMULTISAMPLE_TYPE Windowed = platform::D3DMULTISAMPLE_NONE;
    platform::D3DMULTISAMPLE_TYPE FullScreen = platform::D3DMULTISAMPLE_NONE;
};

// The presentation parameters of display settings, for the given device window.
platform::D3DPRESENT_PARAMETERS MakePresentParameters(const DisplaySettings& settings,
                                                      const MultiSampleChoice& multiSample,
                                                      platform::HWND window);

// One presentation target. The main view made the device and presents through it; every other
// view presents through a swap chain of its own. Views are made and deleted by the renderer,
// which keeps the multisample choice they read alive longer than them.
class d3dView {
public:
    // The main view and the device it made (a new reference for the caller). Throws
    // InitRendererError.
    static std::unique_ptr<d3dView> CreateMain(platform::IDirect3D9* direct3D, RenderWindow* window,
                                               const DisplaySettings& settings,
                                               const MultiSampleChoice& multiSample,
                                               platform::IDirect3DDevice9** device,
                                               RenderWindow* fullScreenWindow = nullptr);
    // A view with a swap chain of its own. Throws CreateViewError.
    static std::unique_ptr<d3dView> CreateSwapChainView(platform::IDirect3DDevice9* device,
                                                        RenderWindow* window,
                                                        const DisplaySettings& settings,
                                                        const MultiSampleChoice& multiSample);
    // The same without a device window.
    static std::unique_ptr<d3dView> CreateScreenShotView(platform::IDirect3DDevice9* device,
                                                         RenderWindow* window,
                                                         const DisplaySettings& settings,
                                                         const MultiSampleChoice& multiSample);
    ~d3dView();
    d3dView(const d3dView&) = delete;
    d3dView& operator=(const d3dView&) = delete;

    // Throws ResetFailed.
    void Reset(const DisplaySettings& settings, bool useMainWindow);
    void ResetWithOwnSettings();
    void Resize(std::int32_t width, std::int32_t height);
    void EnterFullScreen(const DisplaySettings& settings);
    void ReturnToWindowed();
    // The window steps of ReturnToWindowed without the reset.
    void RestoreWindow();
    // Back buffer, depth-stencil surface and swap chain go; the view is not valid.
    void ReleaseSurfaces();
    // A swap-chain view makes its swap chain again. Throws ResetFailed.
    void Restore();

    void Activate();
    void SetViewport(const Viewport& viewport);
    void ResetViewport();
    void Clear(std::uint32_t flags, const math::color4& color, float z, std::uint32_t stencil);
    void Present();
    bool HasFocus() const;
    // The back buffer written to an image file (failures are logged).
    void SaveImage(const std::wstring& fileName, ImageFileFormat format, poly::PolyContext folder);

    const Viewport& GetViewport() const { return viewport_; }
    bool IsValid() const { return valid_; }
    bool OwnsDevice() const { return ownsDevice_; }
    RenderWindow* GetWindow() const { return window_; }
    RenderWindow* GetFullScreenWindow() const { return fullScreenWindow_; }
    const DisplaySettings& GetOwnSettings() const { return ownSettings_; }
    const DisplaySettings& GetSettingsInForce() const { return settingsInForce_; }

private:
    enum class Kind { Main, SwapChain, ScreenShot };
    d3dView(Kind kind, platform::IDirect3DDevice9* device, RenderWindow* window,
            const DisplaySettings& settings, const MultiSampleChoice& multiSample);

    void CreateSwapChain(const DisplaySettings& settings);
    void AcquireSurfaces();
    void ViewportsFromSettings(const DisplaySettings& settings);
    void ReleaseSurfacesOnly();

    Kind kind_;
    bool ownsDevice_;
    bool valid_ = false;
    platform::IDirect3DDevice9* device_;
    platform::IDirect3DSwapChain9* swapChain_ = nullptr;
    platform::IDirect3DSurface9* backBuffer_ = nullptr;
    platform::IDirect3DSurface9* depthStencil_ = nullptr;
    Viewport fullViewport_;
    Viewport viewport_;
    RenderWindow* window_;
    RenderWindow* fullScreenWindow_ = nullptr;
    DisplaySettings ownSettings_;
    DisplaySettings settingsInForce_;
    const MultiSampleChoice& multiSample_;
};

} // namespace d3dRender
} // namespace render
