/*
 * Runs the Direct3D 9 device from start-up to release: it checks the adapter, creates the device
 * through the main view, draws frames and brings resources back after the device is lost or its
 * mode changes. Shared flags tie these parts together. initialized_ shuts out resizing and
 * toggling while a change is in progress, resourcesReleased_ pairs ReleaseResources with
 * RestoreResources, resetPending_ marks a reset still to be done, and windowed_ picks the settings
 * for it. The order is release, reset, restore, because Direct3D 9 refuses a reset while
 * default-pool resources exist.
 */
#include "Common/Engine/d3dRenderer.h"

#include <algorithm>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/MessageBox.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/DebugTrace.h"
#include "Common/Engine/RenderErrors.h"
#include "Common/Engine/RenderQueue.h"
#include "Common/Engine/RenderWindow.h"
#include "Common/Engine/d3dEffect.h"
#include "Common/Engine/d3dFormats.h"
#include "Common/Engine/d3dMesh.h"
#include "Common/Engine/d3dTexture.h"
#include "Platform/D3DX9/D3DX9Effect.h"
#include "Platform/D3DX9/D3DX9Tex.h"
#include "Platform/DirectDraw/DirectDraw.h"
#include "Platform/Win32/Clock.h"
#include "Platform/Win32/MessageBox.h"

namespace render {
namespace d3dRender {

using namespace platform;

namespace {

constexpr int kResetAttempts = 100;
// With 100 attempts, the waits in WaitForDeviceReset add up to about 10 seconds before it gives
// up.
constexpr std::uint32_t kResetWaitMs = 100;

// One missing feature: the line of the message and whether the caps lack it.
struct CapsCheck {
    const wchar_t* Line;
    bool (*Missing)(const D3DCAPS9& caps);
};

// A new requirement is one more row, and the message lists the lines in this order. The lambdas
// must not capture anything, because Missing is a plain function pointer.
const CapsCheck kCapsChecks[] = {
    {L"- HAL D3D Device\n", [](const D3DCAPS9& c) { return c.DeviceType != D3DDEVTYPE_HAL; }},
    {L"- VSync\n",
     [](const D3DCAPS9& c) { return (c.PresentationIntervals & D3DPRESENT_INTERVAL_ONE_) == 0; }},
    {L"- Immediate present interval\n",
     [](const D3DCAPS9& c) {
         return (c.PresentationIntervals & D3DPRESENT_INTERVAL_IMMEDIATE_) == 0;
     }},
    {L"- Volume texture\n",
     [](const D3DCAPS9& c) { return (c.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP_) == 0; }},
    {L"- Alpha on textures\n",
     [](const D3DCAPS9& c) { return (c.TextureCaps & D3DPTEXTURECAPS_ALPHA_) == 0; }},
    {L"- Texture Width 2048\n", [](const D3DCAPS9& c) { return c.MaxTextureWidth < 2048; }},
    {L"- Texture Height 2048\n", [](const D3DCAPS9& c) { return c.MaxTextureHeight < 2048; }},
    {L"- Volume Depth 4\n", [](const D3DCAPS9& c) { return c.MaxVolumeExtent < 4; }},
    {L"- 8 Simultaneous textures\n",
     [](const D3DCAPS9& c) { return c.MaxSimultaneousTextures < 8; }},
    {L"- 2 Streams\n", [](const D3DCAPS9& c) { return c.MaxStreams < 2; }},
    {L"- Vertex shader 2.0\n",
     [](const D3DCAPS9& c) { return D3DSHADER_VERSION_MAJOR_(c.VertexShaderVersion) < 2; }},
    {L"- Pixel shader 2.0\n",
     [](const D3DCAPS9& c) { return D3DSHADER_VERSION_MAJOR_(c.PixelShaderVersion) < 2; }},
};

} // namespace

d3dRenderer::d3dRenderer() : cursors_(std::make_unique<CursorSet>(*this)) {
    UpdateEffectMacros();
}

// Works from the users of the device down to the device: resources, saved targets and views go
// first, then the state manager's pointer, then the device, and last the Direct3D object that made
// it.
d3dRenderer::~d3dRenderer() {
    moviePlayer_->Release();
    cursors_->Clear();
    renderQueue_.reset();
    shadow_.Flags &= ~1u;
    shadow_.ShadowMap.reset();
    auxEffect_.reset();
    for (SavedTarget& saved : targetStack_) {
        // Each entry on the stack owns a reference to its surfaces; one left over would keep the
        // device alive.
        if (saved.Colour != nullptr) saved.Colour->Release();
        if (saved.Depth != nullptr) saved.Depth->Release();
    }
    targetStack_.clear();
    screenTexture_.reset();
    textDrawer_.reset();
    fontTable_.Clear();
    auxInstance_.reset();
    nullTexture_.reset();
    streams_.Clear();
    for (const auto& view : views_.GetViews())
        view.second->ReleaseSurfaces();
    // Remove changes the map, so the loop takes the first entry afresh each time instead of
    // iterating.
    while (!views_.GetViews().empty())
        views_.Remove(views_.GetViews().begin()->first);
    view_ = nullptr;
    stateManager_.SetDevice(nullptr);
    // Null when ReleaseDevice has already run or when initialisation failed before a device
    // existed.
    if (device_ != nullptr) device_->Release();
    if (direct3D_ != nullptr) direct3D_->Release();
}

// ---- Initialisation ----

void d3dRenderer::CheckCaps() {
    D3DCAPS9 caps;
    direct3D_->GetDeviceCaps(D3DADAPTER_DEFAULT_, D3DDEVTYPE_HAL, &caps);
    std::wstring missing;
    // Missing features are collected before anything is thrown, so the user sees the whole list at
    // once.
    for (const CapsCheck& check : kCapsChecks) {
        if (check.Missing(caps)) missing += check.Line;
    }
    const std::uint32_t pixel = D3DSHADER_VERSION_MAJOR_(caps.PixelShaderVersion);
    // Both shader versions must be exactly 3. An adapter with pixel shader 3 but vertex shader 2
    // passes the checks above, yet runs without the SHADERS_3_0 macro.
    shaderModel3_ = pixel == 3 && D3DSHADER_VERSION_MAJOR_(caps.VertexShaderVersion) == pixel;
    if (shaderModel3_) {
        SetEffectMacro(L"SHADERS_3_0", L"");
    } else {
        RemoveEffectMacro(L"SHADERS_3_0");
    }
    // The array of D3DX macros is a separate copy of the macro set, so it is rebuilt after the
    // change above.
    UpdateEffectMacros();
    if (FAILED_(direct3D_->CheckDeviceFormat(D3DADAPTER_DEFAULT_, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                             D3DUSAGE_RENDERTARGET_, D3DRTYPE_TEXTURE,
                                             D3DFMT_R32F))) {
        missing += L"- Render to format R32F";
    }
    if (!missing.empty()) {
        throw common::failure(HV3_WFILE, __LINE__, L"Direct3D doesn't support:\n%s") % missing;
    }
}

// Picks a multisample type for full screen and for windowed mode separately, since the adapter may
// offer different ones. Mode 2 takes the highest type offered, mode 1 a middle one, and other
// modes keep the default of MultiSampleChoice. The adapter is asked about the back buffer format,
// so CheckCaps must have found a usable adapter first.
void d3dRenderer::ChooseMultiSample(const DisplaySettings& settings) {
    multiSample_ = MultiSampleChoice();
    const D3DFORMAT format = ToD3DFormat(settings.BackBufferFormat);
    auto offered = [&](bool windowed, std::uint32_t type) {
        return SUCCEEDED_(direct3D_->CheckDeviceMultiSampleType(
            D3DADAPTER_DEFAULT_, D3DDEVTYPE_HAL, format, windowed ? 1 : 0,
            static_cast<D3DMULTISAMPLE_TYPE>(type), nullptr));
    };
    for (const bool windowed : {false, true}) {
        D3DMULTISAMPLE_TYPE& choice = windowed ? multiSample_.Windowed : multiSample_.FullScreen;
        if (settings.MultisampleMode == 2) {
            // Type 1 is left out of both searches: in Direct3D 9 it is the non-maskable type, not
            // a sample count. If no type is offered, the default stays.
            for (std::uint32_t type = 16; type >= 2; --type) {
                if (offered(windowed, type)) {
                    choice = static_cast<D3DMULTISAMPLE_TYPE>(type);
                    break;
                }
            }
        } else if (settings.MultisampleMode == 1) {
            std::vector<std::uint32_t> list{0};
            for (std::uint32_t type = 2; type <= 16; ++type) {
                if (offered(windowed, type)) list.push_back(type);
            }
            // The list starts with 0 for no multisampling, so it is never empty. With 2, 4 and 8
            // offered it is 0, 2, 4, 8, and index (4 - 1) / 2 = 1 picks 2; with none offered,
            // index 0 picks 0.
            choice = static_cast<D3DMULTISAMPLE_TYPE>(list[(list.size() - 1) / 2]);
        }
    }
}

void d3dRenderer::Init(RenderWindow* window, const DisplaySettings& settings) {
    InitDevice(window, settings, nullptr);
}

void d3dRenderer::InitWithFullScreenWindow(RenderWindow* window, const DisplaySettings& settings,
                                           RenderWindow* fullScreenWindow) {
    InitDevice(window, settings, fullScreenWindow);
}

// The order matters: the capability check and the multisample choice need only direct3D_, the main
// view then creates the device from that choice, and the default resources need both the device
// and a selected view. A failed step throws and leaves initialized_ unset.
void d3dRenderer::InitDevice(RenderWindow* window, const DisplaySettings& settings,
                             RenderWindow* fullScreenWindow) {
    direct3D_ = Direct3DCreate9(D3D_SDK_VERSION_);
    if (direct3D_ == nullptr) throw InitRendererError(HV3_WFILE, __LINE__, L"Create D3D Failed");
    CheckCaps();
    ChooseMultiSample(settings);
    // The main view creates the device and hands it back through device_; the other views are
    // later built on that same device.
    std::unique_ptr<d3dView> view =
        d3dView::CreateMain(direct3D_, window, settings, multiSample_, &device_, fullScreenWindow);
    windowed_ = settings.Windowed != 0;
    const std::int32_t id = views_.Add(std::move(view));
    currentView_ = id;
    mainView_ = id;
    if (fullScreenWindow != nullptr && !windowed_) {
        // Kept because ToggleFullScreen and TryResetDevice pass these settings to the main view
        // for full screen.
        displaySettings_ = settings;
        SelectView(id, true);
        // Not initialised yet: this does nothing (see the host's expectations).
        ToggleFullScreen();
    }
    SelectView(id, true);
    CreateDefaultResources();
    // Set last: until now ResizeView and ToggleFullScreen return at once, and TryResetDevice does
    // not start a reset.
    initialized_ = true;
}

void d3dRenderer::CreateDefaultResources() {
    streams_.SetDevice(device_);
    renderQueue_ = std::make_unique<RenderQueue>();
    stateManager_.SetDevice(device_);
    nullTexture_ = new d3dNullTexture(*this);
    nullTexture_->Create(d3dNullTexture::Description());
    // Registered so that the walks over textures_ at device loss and restore reach it too.
    textures_.Register(*nullTexture_);
    // Must be set before CreateShadowMap: 1024 for the first detail level, 2048 for the others.
    shadow_.Size = detailMacroIndex_ == 0 ? 1024 : 2048;
    CreateShadowMap();
    fontTable_.Reset();
    if (!textDrawer_) textDrawer_ = std::make_unique<d3dTextDrawImpl>(*this);
    // An exception clears auxEffect_, so that a failed load and a null effect both end in the one
    // error path below.
    try {
        auxEffect_ = GetColoringEffect();
        auxInstance_ = std::make_unique<ColoringEffectInstance>(auxEffect_);
    } catch (const common::exception&) { auxEffect_.reset(); }
    if (!auxEffect_) {
        auxInstance_.reset();
        DebugTrace(L"can't load coloring effect");
        common::MessageBox(L"Coloring effect not found", L"", MB_ICONINFORMATION_);
        throw common::failure(HV3_WFILE, __LINE__, L"Error Initialization Default Effects");
    }
}

// ---- Views ----

std::int32_t d3dRenderer::CreateView(RenderWindow* window, const DisplaySettings& settings) {
    return views_.Add(d3dView::CreateSwapChainView(device_, window, settings, multiSample_));
}

std::int32_t d3dRenderer::CreateScreenShotView(RenderWindow* window,
                                               const DisplaySettings& settings) {
    return views_.Add(d3dView::CreateScreenShotView(device_, window, settings, multiSample_));
}

void d3dRenderer::DestroyView(std::int32_t id) {
    d3dView* view = views_.Find(id);
    if (view == nullptr) return;
    // view_ points at an object that views_ owns, so it is cleared before Remove can leave it
    // dangling. With no view selected, calls such as ClearView and Present do nothing.
    if (view == view_) view_ = nullptr;
    view->ReleaseSurfaces();
    views_.Remove(id);
}

void d3dRenderer::ResizeView(std::int32_t id, std::int32_t width, std::int32_t height) {
    if (!initialized_) return;
    // Lowered for the duration, so that TryResetDevice does not start a reset of its own while the
    // resources are released.
    initialized_ = false;
    if (d3dView* view = views_.Find(id)) {
        ReleaseResources();
        view->Resize(width, height);
        RestoreResources();
    }
    initialized_ = true;
}

// Returns the id selected before the call, so a caller can switch back afterwards. An unknown id
// changes nothing. With force, the view is activated even if it is already current, which is
// needed after its surfaces were made again.
std::int32_t d3dRenderer::SelectView(std::int32_t id, bool force) {
    const std::int32_t previous = currentView_;
    if (!force && id == currentView_ && view_ != nullptr) {
        // The view is already active, so only its viewport is applied again, in case something
        // else changed it on the device.
        view_->SetViewport(view_->GetViewport());
        return previous;
    }
    d3dView* view = views_.Find(id);
    if (view == nullptr) return previous;
    currentView_ = id;
    view_ = view;
    view_->Activate();
    return previous;
}

void d3dRenderer::ClearView(std::uint32_t flags, const math::color4& color, float depth,
                            std::uint32_t stencil) {
    if (view_ != nullptr) view_->Clear(flags, color, depth, stencil);
}

void d3dRenderer::SetViewport(const Viewport& viewport) {
    if (view_ != nullptr) view_->SetViewport(viewport);
}

const Viewport* d3dRenderer::GetViewport() const {
    return view_ != nullptr ? &view_->GetViewport() : nullptr;
}

TLParams d3dRenderer::GetTLParams() const {
    return view_ != nullptr ? view_->GetViewport().Factors : TLParams();
}

void d3dRenderer::Present() {
    if (view_ != nullptr) view_->Present();
}

// Clears whatever target is bound on the device, whereas ClearView goes through the selected view.
// Channels must lie between 0 and 1, as the mask keeps the low byte and does not clamp. Alpha 1
// and red 0.5 with no green or blue give 255 and 127, packed as 0xFF7F0000.
void d3dRenderer::Clear(std::uint32_t flags, const math::color4& color, float depth,
                        std::uint32_t stencil) {
    auto channel = [](float value) { return static_cast<std::uint32_t>(value * 255.0f) & 0xFFu; };
    const D3DCOLOR packed =
        channel(color.a) << 24 | channel(color.r) << 16 | channel(color.g) << 8 | channel(color.b);
    // The mask keeps the three Direct3D 9 clear flags: 1 for the target, 2 for depth and 4 for
    // stencil.
    device_->Clear(0, nullptr, flags & 7u, packed, depth, stencil);
}

// ---- Frames ----

void d3dRenderer::RenderFrame() {
    // The order of drawing decides what covers what: queued geometry first, then the coloured
    // batch, the text and the screen log. Showing the result is left to Present.
    device_->BeginScene();
    if (renderQueue_) renderQueue_->Draw();
    if (auxEffect_) auxBatch_.Draw(*this, *auxEffect_);
    fontTable_.Flush(GetTextDrawImpl());
    screenLog_.Draw(*this);
    device_->EndScene();
    // The queue and the batch are good for one frame; what should appear again must be submitted
    // again.
    if (renderQueue_) renderQueue_->Clear();
    auxBatch_.Clear();
}

// Draws only the queue. The coloured batch is neither drawn nor cleared, so it waits for the next
// RenderFrame.
void d3dRenderer::RenderEmptyFrame() {
    device_->BeginScene();
    if (renderQueue_) renderQueue_->Draw();
    device_->EndScene();
    if (renderQueue_) renderQueue_->Clear();
}

// ---- Device loss ----

template <class Action>
void d3dRenderer::ForEachResource(ResourceRegistry& registry, Action action) {
    // Copied first: an action may not change the registry, but a copy keeps the walk safe.
    std::vector<BasicManagedResource*> all;
    // Named and unnamed resources sit in separate containers, and the named ones are visited
    // first. The copy holds raw pointers without references, so an action must not destroy a
    // resource that is still to be visited.
    for (const auto& named : registry.GetNamed())
        all.push_back(named.second);
    all.insert(all.end(), registry.GetUnnamed().begin(), registry.GetUnnamed().end());
    for (BasicManagedResource* resource : all)
        action(resource);
}

// Frees what a reset cannot survive: default-pool textures, dynamic meshes and the device-bound
// state of effects, text, cursors and streams. Other textures and meshes are left alone. The flag
// makes a second call return at once, so callers such as WaitForDeviceReset and TryResetDevice can
// both ask for it.
void d3dRenderer::ReleaseResources() {
    if (resourcesReleased_) return;
    moviePlayer_->OnDeviceLost();
    resourcesReleased_ = true;
    ForEachResource(textures_, [](BasicManagedResource* resource) {
        auto* texture = dynamic_cast<d3dBaseTextureImpl*>(resource);
        if (texture != nullptr && texture->IsDefaultPool()) texture->ReleaseDeviceTexture();
    });
    ForEachResource(effects_, [](BasicManagedResource* resource) {
        if (auto* effect = dynamic_cast<d3dEffect*>(resource)) effect->OnLostDevice();
    });
    ForEachResource(meshes_, [](BasicManagedResource* resource) {
        auto* mesh = dynamic_cast<d3dMesh*>(resource);
        if (mesh != nullptr && mesh->IsDynamic()) mesh->ReleaseBuffers();
    });
    if (textDrawer_) textDrawer_->OnLostDevice();
    cursors_->OnLostDevice();
    streams_.OnLostDevice();
}

// The counterpart of ReleaseResources, and a no-op unless that ran before. The flag is cleared
// only near the end, so if making a resource throws, the next call starts the whole walk again.
void d3dRenderer::RestoreResources() {
    if (!resourcesReleased_) return;
    stateManager_.SetDevice(device_);
    ForEachResource(textures_, [](BasicManagedResource* resource) {
        auto* texture = dynamic_cast<d3dBaseTextureImpl*>(resource);
        if (texture != nullptr && texture->IsDefaultPool()) texture->RecreateDeviceTexture();
    });
    ForEachResource(effects_, [](BasicManagedResource* resource) {
        if (auto* effect = dynamic_cast<d3dEffect*>(resource)) effect->OnResetDevice();
    });
    ForEachResource(meshes_, [](BasicManagedResource* resource) {
        auto* mesh = dynamic_cast<d3dMesh*>(resource);
        if (mesh != nullptr && mesh->IsDynamic()) mesh->Recreate();
    });
    stateManager_.SetDevice(device_);
    if (textDrawer_) textDrawer_->OnResetDevice();
    cursors_->OnResetDevice();
    streams_.OnResetDevice(device_);
    // Runs once the renderer's own textures, effects and meshes exist again, so the handler can
    // use them, for example to refill targets that came back empty.
    if (restoreHandler_ != nullptr) restoreHandler_->RestoreResources();
    resourcesReleased_ = false;
    moviePlayer_->OnDeviceReset();
}

// Swap-chain surfaces also live in the default pool and must go before a reset. The view that owns
// the device is skipped, because it deals with its own surfaces when it resets.
void d3dRenderer::ReleaseSwapChains() {
    for (const auto& view : views_.GetViews()) {
        if (!view.second->OwnsDevice()) view.second->ReleaseSurfaces();
    }
}

void d3dRenderer::RestoreSwapChains() {
    for (const auto& view : views_.GetViews()) {
        if (!view.second->OwnsDevice()) view.second->Restore();
    }
}

// Returns true when no reset is outstanding and false when the caller should try again later. The
// first call that finds the device lost releases the resources and sets resetPending_; later calls
// skip the test and go straight to the reset until one succeeds.
bool d3dRenderer::TryResetDevice() {
    std::lock_guard<std::recursive_mutex> lock(deviceLock_);
    d3dView* main = GetMainViewObject();
    // Without focus nothing is attempted, and the answer only tells whether a reset is still owed.
    if (main == nullptr || !main->HasFocus()) return !resetPending_;
    if (!resetPending_) {
        if (!initialized_) return true;
        const HRESULT state = device_->TestCooperativeLevel();
        if (state != D3DERR_DEVICENOTRESET_ && state != D3DERR_DEVICELOST_) return true;
        initialized_ = false;
        resetPending_ = true;
        // Gives the system a moment before the first reset attempt.
        platform::Sleep(kResetWaitMs);
        ReleaseResources();
    }
    try {
        // Windowed mode may have swap chains for further views, which must be released around the
        // reset. In full screen the main view is reset with the stored display settings instead.
        if (windowed_) {
            ReleaseSwapChains();
            main->ResetWithOwnSettings();
            RestoreSwapChains();
        } else {
            main->Reset(displaySettings_, false);
        }
    } catch (const ResetFailed&) {
        debug::LogLine(L"Reset failed, device still lost");
        // resetPending_ stays set and the resources stay released, so the next call repeats only
        // the reset.
        return false;
    }
    RestoreResources();
    resetPending_ = false;
    initialized_ = true;
    return true;
}

// Resources are released up front, even if TryResetDevice then finds the device in order and
// returns true without a reset. The RestoreResources at the end is for that case; after a real
// reset they are already back and it returns at once.
void d3dRenderer::WaitForDeviceReset() {
    ReleaseResources();
    for (int attempt = 0; attempt < kResetAttempts; ++attempt) {
        platform::Sleep(kResetWaitMs);
        if (TryResetDevice()) break;
    }
    // After a reset that never came, the resources stay released: made again on a device not
    // yet reset they would keep every later reset from succeeding.
    if (!resetPending_) RestoreResources();
}

bool d3dRenderer::ToggleFullScreen() {
    if (!initialized_) return false;
    d3dView* main = GetMainViewObject();
    initialized_ = false;
    // Remembered while still windowed, so the way back can show this window again and give it the
    // focus.
    if (windowed_) foreground_ = GetForegroundWindow();
    // Flipped before the switch, so from here on windowed_ names the mode being entered.
    windowed_ = !windowed_;
    ReleaseResources();
    if (!windowed_) {
        ReleaseSwapChains();
        if (main->GetFullScreenWindow() != nullptr) ShowWindow(foreground_, SW_HIDE_);
        try {
            main->EnterFullScreen(displaySettings_);
        } catch (const ResetFailed& error) {
            // Entering full screen failed: the flag is turned back, the main view returns to its
            // window and the swap chains are made again before the user is told. The code below
            // then restores the resources as after a successful switch.
            windowed_ = true;
            main->ReturnToWindowed();
            SetForegroundWindow(foreground_);
            RestoreSwapChains();
            common::MessageBox box(L"%s", L"", MB_ICONINFORMATION_, nullptr, false);
            (box % error.GetText()).Show();
        }
    } else {
        main->ReturnToWindowed();
        if (main->GetFullScreenWindow() != nullptr) {
            ShowWindow(foreground_, SW_SHOW_);
            SetFocus(foreground_);
        }
        SetForegroundWindow(foreground_);
        RestoreSwapChains();
    }
    RestoreResources();
    // Forced, because mainView_ may already be the current id while its surfaces have just been
    // made again.
    const std::int32_t selected = SelectView(mainView_, true);
    initialized_ = true;
    return selected != 0;
}

// Lets go of the device but keeps direct3D_ and the views. The main view drops its surfaces and
// the state manager its pointer first, and device_ is set to null so that the destructor does not
// release it twice.
void d3dRenderer::ReleaseDevice() {
    initialized_ = false;
    d3dView* main = GetMainViewObject();
    if (main != nullptr) {
        main->ReleaseSurfaces();
        main->RestoreWindow();
    }
    stateManager_.SetDevice(nullptr);
    if (device_ != nullptr) device_->Release();
    device_ = nullptr;
}

// ---- Effects ----

EffectImplPtr d3dRenderer::LoadEffectImpl(const std::wstring& name) {
    // The file name with its extension is the key, so two requests for the same name share one
    // effect object.
    const std::wstring key = name + L".fx";
    if (BasicManagedResource* found = effects_.Find(key)) {
        return EffectImplPtr(dynamic_cast<EffectImpl*>(found));
    }
    boost::intrusive_ptr<d3dEffect> effect(new d3dEffect(*this));
    effect->Load(key);
    // Comes after Load, so an effect whose load throws is never found in the registry; the smart
    // pointer then deletes it.
    effects_.Register(*effect);
    effect->SetStateManager(&stateManager_);
    return effect;
}

// Loads each effect again into the same object, so pointers held elsewhere stay valid. The state
// manager is set after the load, as in LoadEffectImpl.
void d3dRenderer::RestoreEffects() {
    ForEachResource(effects_, [this](BasicManagedResource* resource) {
        if (auto* effect = dynamic_cast<d3dEffect*>(resource)) {
            effect->Load(effect->GetName());
            effect->SetStateManager(&stateManager_);
        }
    });
}

void d3dRenderer::UpdateEffectMacros() {
    macroStrings_.clear();
    macroArray_.clear();
    const EffectMacros& macros = GetEffectMacros();
    // Two strings a macro, made first: the array points into them.
    macroStrings_.reserve(macros.size() * 2);
    for (const EffectMacro& macro : macros) {
        macroStrings_.push_back(common::ToUtf8(macro.first));
        macroStrings_.push_back(common::ToUtf8(macro.second));
    }
    for (std::size_t i = 0; i < macros.size(); ++i) {
        D3DXMACRO entry;
        // Macro i has its name at 2 * i and its value one further on, so macro 1 uses strings 2
        // and 3.
        entry.Name = macroStrings_[2 * i].c_str();
        entry.Definition = macros[i].second.empty() ? nullptr : macroStrings_[2 * i + 1].c_str();
        macroArray_.push_back(entry);
    }
    // D3DX gets no count and reads until an entry with a null name.
    macroArray_.push_back(D3DXMACRO());
}

void d3dRenderer::SetCommitEffect(ID3DXEffect* effect) {
    stateManager_.SetCommitEffect(effect);
}

void d3dRenderer::CommitStates() {
    stateManager_.CommitEffectChanges();
}

// ---- Other ----

bool d3dRenderer::GetGammaRamp(GammaRamp& ramp) {
    D3DCAPS9 caps;
    // Gamma ramps work only in full screen on an adapter that supports them. Otherwise the result
    // is false and the caller's ramp is left untouched.
    if (windowed_ || device_ == nullptr || FAILED_(device_->GetDeviceCaps(&caps)) ||
        (caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA_) == 0) {
        return false;
    }
    // The copies below take their length from the Direct3D arrays, so a smaller GammaRamp would be
    // written past its end.
    static_assert(sizeof(GammaRamp) == sizeof(D3DGAMMARAMP), "ramps share their layout");
    D3DGAMMARAMP device;
    device_->GetGammaRamp(0, &device);
    std::copy(std::begin(device.red), std::end(device.red), ramp.Red);
    std::copy(std::begin(device.green), std::end(device.green), ramp.Green);
    std::copy(std::begin(device.blue), std::end(device.blue), ramp.Blue);
    return true;
}

bool d3dRenderer::SetGammaRamp(const GammaRamp& ramp, bool calibrate) {
    D3DCAPS9 caps;
    if (windowed_ || device_ == nullptr || FAILED_(device_->GetDeviceCaps(&caps)) ||
        (caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA_) == 0) {
        return false;
    }
    D3DGAMMARAMP device;
    std::copy(std::begin(ramp.Red), std::end(ramp.Red), device.red);
    std::copy(std::begin(ramp.Green), std::end(ramp.Green), device.green);
    std::copy(std::begin(ramp.Blue), std::end(ramp.Blue), device.blue);
    const bool canCalibrate = (caps.Caps2 & D3DCAPS2_CANCALIBRATEGAMMA_) != 0;
    // Calibration needs both the caller's wish and the adapter's support; without support the ramp
    // is still set, uncalibrated, and the result is true.
    device_->SetGammaRamp(0, canCalibrate && calibrate ? D3DSGR_CALIBRATE_ : D3DSGR_NO_CALIBRATION_,
                          &device);
    return true;
}

// Direct3D 9 has no query that separates local from other video memory, so DirectDraw is asked
// instead. COM must be initialised on the calling thread; if the object cannot be created, the
// default info is returned.
VideoMemoryInfo d3dRenderer::GetVideoMemoryInfo() {
    VideoMemoryInfo info;
    IDirectDraw7* draw = nullptr;
    if (FAILED_(CoCreateInstance(CLSID_DirectDraw7_, nullptr, CLSCTX_ALL_, IID_IDirectDraw7_,
                                 reinterpret_cast<void**>(&draw))) ||
        draw == nullptr) {
        return info;
    }
    // A DirectDraw object made through CoCreateInstance must be initialised before its other
    // methods work.
    if (SUCCEEDED_(draw->Initialize(nullptr))) {
        std::uint32_t total = 0;
        std::uint32_t free = 0;
        DDSCAPS2 caps;
        caps.dwCaps = DDSCAPS_LOCALVIDMEM_;
        if (SUCCEEDED_(draw->GetAvailableVidMem(&caps, &total, &free))) {
            info.LocalTotal = static_cast<std::int32_t>(total);
            info.LocalFree = static_cast<std::int32_t>(free);
        }
        caps.dwCaps = DDSCAPS_TEXTURE_;
        // Zeroed again so that the figures of the first query cannot leak into the second.
        total = free = 0;
        if (SUCCEEDED_(draw->GetAvailableVidMem(&caps, &total, &free))) {
            info.TextureTotal = static_cast<std::int32_t>(total);
            info.TextureFree = static_cast<std::int32_t>(free);
        }
        // The texture figure is taken to cover local and non-local memory together: 768 MB for
        // textures and 512 MB local leave 256 MB non-local.
        info.NonLocalTotal = info.TextureTotal - info.LocalTotal;
        info.NonLocalFree = info.TextureFree - info.LocalFree;
    }
    draw->Release();
    return info;
}

TextDrawImpl* d3dRenderer::GetTextDrawImpl() {
    return textDrawer_.get();
}

// Gives 0 when there is no device, so callers must not take the result as a usable size unchecked.
std::int32_t d3dRenderer::GetMaxTextureWidth() const {
    D3DCAPS9 caps;
    if (device_ == nullptr || FAILED_(device_->GetDeviceCaps(&caps))) return 0;
    return static_cast<std::int32_t>(caps.MaxTextureWidth);
}

std::int32_t d3dRenderer::LoadSurfaceFromFile(const std::wstring& fileName,
                                              poly::PolyContext folder) {
    try {
        poly::PolyBuf file = poly::ReadWholeFile(folder, poly::PolyPath(fileName));
        D3DXLoadSurfaceFromFileInMemory(nullptr, nullptr, nullptr, file.GetData(),
                                        static_cast<std::uint32_t>(file.GetSize()), nullptr,
                                        D3DX_FILTER_NONE_, 0, nullptr);
    } catch (const common::io_error& error) { debug::LogLine(error.GetText()); } catch (...) {
        debug::Log(boost::wformat(L"Error loading surface from %s") % fileName);
    }
    return 0;
}

std::wstring d3dRenderer::GetEmptyName() const {
    return std::wstring();
}

// Takes the engine's format number and answers yes or no, always for a display mode of X8R8G8B8 on
// the default adapter. Before Direct3D exists the answer is no.
bool d3dRenderer::CheckFormat(std::uint32_t usage, D3DRESOURCETYPE type, std::int32_t format) {
    return direct3D_ != nullptr && SUCCEEDED_(direct3D_->CheckDeviceFormat(
                                       D3DADAPTER_DEFAULT_, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, usage,
                                       type, ToD3DFormat(format)));
}

// Like CheckFormat, but for callers that have a Direct3D format already and want the exact result
// code.
HRESULT d3dRenderer::CheckDeviceFormat(std::uint32_t usage, D3DRESOURCETYPE type,
                                       D3DFORMAT format) const {
    if (direct3D_ == nullptr) return D3DERR_INVALIDCALL_;
    return direct3D_->CheckDeviceFormat(D3DADAPTER_DEFAULT_, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, usage,
                                        type, format);
}

bool d3dRenderer::CanCreateDepthStencilSurface(std::int32_t format) {
    return CheckFormat(D3DUSAGE_DEPTHSTENCIL_, D3DRTYPE_SURFACE, format);
}

// Render targets ask this first and fall back to CanCreateDepthStencilSurface, since a depth
// texture can also be sampled and a plain surface cannot.
bool d3dRenderer::CanCreateDepthTexture(std::int32_t format) {
    return CheckFormat(D3DUSAGE_DEPTHSTENCIL_, D3DRTYPE_TEXTURE, format);
}

bool d3dRenderer::CanCreateRenderTargetSurface(std::int32_t format) {
    return CheckFormat(D3DUSAGE_RENDERTARGET_, D3DRTYPE_SURFACE, format);
}

bool d3dRenderer::CanCreateRenderTargetTexture(std::int32_t format) {
    return CheckFormat(D3DUSAGE_RENDERTARGET_, D3DRTYPE_TEXTURE, format);
}

// Falls back in three cases: the pointer is null, its implementation is not a Direct3D one, or it
// has no device texture at the moment.
IDirect3DBaseTexture9* d3dRenderer::ResolveTexture(const TexturePtr& texture) const {
    if (texture) {
        if (auto* source = dynamic_cast<d3dBaseTextureImpl*>(texture->GetImpl().get())) {
            // A texture released at device loss binds the fallback too.
            if (IDirect3DBaseTexture9* bound = source->GetD3DTexture()) return bound;
        }
    }
    return fallbackTexture_;
}

} // namespace d3dRender
} // namespace render
