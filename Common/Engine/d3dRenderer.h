#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Common/Engine/ColoringEffect.h"
#include "Common/Engine/CursorSet.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/ResourceRegistry.h"
#include "Common/Engine/ViewsContainer.h"
#include "Common/Engine/d3dInstStream.h"
#include "Common/Engine/d3dStateManager.h"
#include "Common/Engine/d3dTextDrawImpl.h"
#include "Common/Engine/d3dView.h"
#include "Platform/D3DX9/D3DX9Effect.h"
#include "Platform/Direct3D9/D3D9.h"

namespace render {

namespace d3dRender {

class d3dEffect;

// The Direct3D 9 back end of the renderer: the device, its views, the registries of textures,
// effects and meshes, the effect compiler's macros and the state manager every state goes
// through. It survives device loss (releasing and restoring the default-pool resources) and
// switches between windowed and full-screen presentation.
class d3dRenderer : public Renderer {
public:
    d3dRenderer();
    ~d3dRenderer() override;

    // ---- Device, display and views ----
    void Init(RenderWindow* window, const DisplaySettings& settings) override;
    void InitWithFullScreenWindow(RenderWindow* window, const DisplaySettings& settings,
                                  RenderWindow* fullScreenWindow) override;
    void WaitForDeviceReset() override;
    bool TryResetDevice() override;
    bool ToggleFullScreen() override;
    void ReleaseDevice() override;
    std::int32_t CreateView(RenderWindow* window, const DisplaySettings& settings) override;
    std::int32_t CreateScreenShotView(RenderWindow* window,
                                      const DisplaySettings& settings) override;
    void DestroyView(std::int32_t view) override;
    void ResizeView(std::int32_t view, std::int32_t width, std::int32_t height) override;
    std::int32_t SelectView(std::int32_t view, bool force) override;
    void ClearView(std::uint32_t flags, const math::color4& color, float depth,
                   std::uint32_t stencil) override;
    void SetViewport(const Viewport& viewport) override;
    const Viewport* GetViewport() const override;
    TLParams GetTLParams() const override;
    void Present() override;
    void Clear(std::uint32_t flags, const math::color4& color, float depth,
               std::uint32_t stencil) override;
    void RenderFrame() override;
    void RenderEmptyFrame() override;

    void SaveViewImage(const std::wstring& fileName, ImageFileFormat format,
                       poly::PolyContext folder) override;

    // ---- Textures, render targets and read-back ----
    TextureImplPtr CreateTextureImpl(const TextureDesc& desc, TextureDataPtr data) override;
    TextureImplPtr LoadTextureImpl(const std::wstring& fileName, TextureDataPtr data,
                                   poly::PolyContext folder) override;
    bool IsTextureFormatSupported(std::int32_t format) override;
    bool IsFormatSupportedForUsage(std::int32_t format) override;
    void TraceTextureData(TexturePtr texture) override;
    void ReloadTexture(TexturePtr texture) override;
    void ReloadTextures() override;
    LockedSurface LockARGB(TexturePtr texture, const ClipRect* source, std::int32_t width,
                           std::int32_t height, std::int32_t fitMode,
                           const SurfaceSelector& layer) override;
    TexturePtr CreateTextureFromData(const std::vector<TexturePtr>& textures,
                                     const TextureDesc& desc) override;
    TexturePtr CopyTexture(TexturePtr texture) override;
    void BeginShadowMap(const SurfaceSelector& layer) override;
    void EndShadowMap() override;
    void SetRenderTarget(TexturePtr texture, const SurfaceSelector& layer) override;
    void RestoreRenderTarget() override;
    TexturePtr SetScreenTexture(TexturePtr texture) override;
    bool BeginRenderToScreenTexture(bool enable) override;
    bool EndRenderToScreenTexture(bool enable) override;
    void SaveScreenTexture(bool useScreenTexture, const std::wstring& fileName,
                           ImageFileFormat format, poly::PolyContext folder) override;
    LockedSurface GetRenderTargetData(TexturePtr texture, const SurfaceSelector& layer) override;

    // ---- Cameras and states ----
    void SetCamera(Camera* camera) override;
    void SetLightCamera(DirLight* light) override;
    std::int32_t ToApiBlend(std::int32_t blend) const override;
    std::int32_t ToApiCullMode(std::int32_t cullMode) const override;
    void SetFog(const FogParameters& fog) override;
    void EnableFog(bool enable) override;
    bool IsFogEnabled() const override;
    void ResetTextureStages() override;
    void ResetRenderStates() override;
    void ResetStateCache() override;

    // ---- Meshes and drawing ----
    RenderMeshPtr CreateRenderMesh(MeshOwnerProxy& owner) override;
    void SetMeshStreams(RenderMesh& mesh) override;
    void SetInstanceStream(RenderMesh& mesh, std::int32_t stream) override;
    void SetInstancedStreams(RenderMesh& mesh, std::int32_t instanceCount,
                             InstanceStreamImpl* instances, std::int32_t stride,
                             std::int32_t offset) override;
    void DrawSubset(RenderMesh& mesh, const MeshSubset& subset) override;
    void DrawMeshImmediate(const geometry::Mesh& mesh, const MeshSubset& subset) override;
    void DrawUserPrimitives(const geometry::Mesh& mesh, const MeshSubset& subset) override;
    void DrawGeometryMesh(const geometry::Mesh& mesh, EffectInstance& instance) override;
    void AuxDrawMesh(const geometry::Mesh& mesh) override;
    bool ShowCursor(bool show) override;

    // ---- Cursors (the cursor set's) ----
    bool RegisterCursor(std::int32_t cursor, const CursorDesc& desc) override;
    bool UnregisterCursor(std::int32_t cursor) override;
    std::int32_t SetCursor(std::int32_t cursor) override;
    void SetCursorPosition(std::int32_t x, std::int32_t y) override;
    bool HasCursor() const override;
    // Queues the cursor's quad at (x, y) in software.
    void UpdateCursor(std::int32_t cursor, std::int32_t x, std::int32_t y, float time) override;

    // ---- Auxiliary drawing (collected in the frame's batch) ----
    void AuxDrawLine(const math::vec3& from, const math::vec3& to, const math::color4& color,
                     const math::mat4x4& world) override;
    void AuxDrawLines(const math::vec3* points, std::int32_t count, const math::color4& color,
                      const math::mat4x4& world) override;
    void AuxDrawLineStrip(const math::vec3* points, std::int32_t count, const math::color4& color,
                          const math::mat4x4& world) override;
    // With the identity matrix.
    void AuxDrawPoints(const math::vec3* points, std::int32_t count,
                       const math::color4& color) override;
    // Alpha blending when the colour's alpha is below 0.99, mode word 3.
    void AuxDrawFilledTriangle(const math::vec3& a, const math::vec3& b, const math::vec3& c,
                               const math::color4& color, const math::mat4x4& world) override;
    // As the filled triangle, with the mode word in force.
    void AuxDrawGeometry(const geometry::Mesh& mesh, const MeshSubset& subset,
                         const math::color4& color, const math::mat4x4& world) override;
    // Through the render queue with the built-in coloring instance.
    void AuxDrawMeshColored(RenderMeshPtr mesh, const math::color4& color, float width,
                            const math::mat4x4& world) override;
    // Drawn at once, facing the direction (half sizes along the two axes across it); its four
    // edges go into the batch in white.
    void AuxDrawTexturedQuad(const math::vec3& centre, const math::vec2& halfSizes,
                             const math::vec3& direction, TexturePtr texture) override;
    VertexDeclaration* CreateVertexDeclaration(const std::vector<VertexElement>& elements) override;
    void SetVertexDeclaration(VertexDeclaration* declaration) override;
    void ReleaseVertexDeclaration(VertexDeclaration*& declaration) override;
    InstanceStreamImpl* CreateInstanceStream(std::int32_t bytes) override;
    void ReleaseInstanceStream(InstanceStreamImpl* stream) override;
    void SetInstanceStreamSource(InstanceStreamImpl* stream, std::int32_t streamIndex,
                                 std::int32_t offset) override;

    // ---- Effects ----
    EffectImplPtr LoadEffectImpl(const std::wstring& name) override;
    void RestoreEffects() override;
    void UpdateEffectMacros() override;

    // ---- Other ----
    bool GetGammaRamp(GammaRamp& ramp) override;
    bool SetGammaRamp(const GammaRamp& ramp, bool calibrate) override;
    VideoMemoryInfo GetVideoMemoryInfo() override;
    std::int32_t GetMaxTextureWidth() const override;
    // The text drawer, none before Init.
    TextDrawImpl* GetTextDrawImpl() override;

    // ---- The operations this back end adds ----
    virtual void SetCommitEffect(platform::ID3DXEffect* effect);
    virtual void CommitStates();
    virtual std::int32_t LoadSurfaceFromFile(const std::wstring& fileName,
                                             poly::PolyContext folder);
    virtual void DrawFixedFunction(const geometry::Mesh& mesh,
                                   const platform::D3DMATERIAL9& material, TexturePtr texture,
                                   const math::mat4x4& world);
    virtual std::wstring GetEmptyName() const;
    virtual bool CanCreateDepthStencilSurface(std::int32_t format);
    virtual bool CanCreateDepthTexture(std::int32_t format);
    virtual bool CanCreateRenderTargetSurface(std::int32_t format);
    virtual bool CanCreateRenderTargetTexture(std::int32_t format);
    virtual void ChooseMultiSample(const DisplaySettings& settings);

    // ---- For the Direct3D classes ----
    platform::IDirect3DDevice9* GetDevice() const { return device_; }
    d3dStateManager& GetStateManager() { return stateManager_; }
    // The null-terminated macro array the effects compile with.
    const platform::D3DXMACRO* GetEffectMacroArray() const { return macroArray_.data(); }
    // The Direct3D texture of a texture; the fallback texture for none or one without a
    // Direct3D implementation.
    platform::IDirect3DBaseTexture9* ResolveTexture(const TexturePtr& texture) const;
    void SetFallbackTexture(platform::IDirect3DBaseTexture9* texture) {
        fallbackTexture_ = texture;
    }
    platform::IDirect3DBaseTexture9* GetFallbackTexture() const { return fallbackTexture_; }
    // IDirect3D9::CheckDeviceFormat on the default adapter for an X8R8G8B8 display.
    platform::HRESULT CheckDeviceFormat(std::uint32_t usage, platform::D3DRESOURCETYPE type,
                                        platform::D3DFORMAT format) const;
    // Saved targets of SetRenderTarget, the last on top.
    std::size_t GetRenderTargetDepth() const { return targetStack_.size(); }
    const TexturePtr& GetScreenTexture() const { return screenTexture_; }
    ResourceRegistry& GetTextureRegistry() { return textures_; }
    ResourceRegistry& GetEffectRegistry() { return effects_; }
    ResourceRegistry& GetMeshRegistry() { return meshes_; }
    const MultiSampleChoice& GetMultiSampleChoice() const { return multiSample_; }
    bool IsShaderModel3() const { return shaderModel3_; }
    d3dView* GetCurrentViewObject() const { return view_; }
    d3dView* GetMainViewObject() const { return views_.Find(mainView_); }
    CursorSet& GetCursorSet() { return *cursors_; }
    // The effect drawing the auxiliary batch, none until the default resources are made.
    EffectImplPtr GetAuxEffect() const { return auxEffect_ ? auxEffect_->GetImpl() : nullptr; }

private:
    void CheckCaps();
    void CreateDefaultResources();
    void InitDevice(RenderWindow* window, const DisplaySettings& settings,
                    RenderWindow* fullScreenWindow);
    // Device loss: the default-pool resources go before a reset and come back after it.
    void ReleaseResources();
    void RestoreResources();
    void ReleaseSwapChains();
    void RestoreSwapChains();
    template <class Action>
    void ForEachResource(ResourceRegistry& registry, Action action);
    // The primitive type of an engine code.
    static platform::D3DPRIMITIVETYPE ToD3DPrimitive(std::int32_t type);
    void DrawUP(platform::D3DPRIMITIVETYPE type, std::uint32_t count, const void* vertices,
                std::uint32_t stride);
    void DrawIndexedUP(platform::D3DPRIMITIVETYPE type, std::uint32_t minIndex,
                       std::uint32_t vertexCount, std::uint32_t count, const void* indices,
                       const void* vertices, std::uint32_t stride);
    bool CheckFormat(std::uint32_t usage, platform::D3DRESOURCETYPE type, std::int32_t format);
    // The batch key of a primitive: its matrix and colour with the draw state in force.
    AuxGroupKey AuxKey(const math::color4& color, const math::mat4x4& world) const;
    // Usage 4: the shadow technique of what the adapter offers, announced by a macro.
    TextureImplPtr CreateShadowMapImpl(const TextureDesc& desc, TextureDataPtr data);
    TextureImplPtr CreateRenderTargetImpl(const TextureDesc& desc, TextureDataPtr data);
    void ReadSurfaceARGB(platform::IDirect3DSurface9* surface, LockedSurface& result,
                         const ClipRect* source, std::int32_t& width, std::int32_t& height,
                         std::int32_t fitMode);

    // What SetRenderTarget replaced, put back by RestoreRenderTarget.
    struct SavedTarget {
        platform::IDirect3DSurface9* Colour = nullptr;
        platform::IDirect3DSurface9* Depth = nullptr;
        TexturePtr Texture;
        Viewport SavedViewport;
    };

    platform::IDirect3D9* direct3D_ = nullptr;
    platform::IDirect3DDevice9* device_ = nullptr;
    ViewsContainer<d3dView> views_;
    ResourceRegistry textures_;
    ResourceRegistry effects_;
    ResourceRegistry meshes_;
    d3dView* view_ = nullptr;
    ColoringEffectPtr auxEffect_;
    std::unique_ptr<ColoringEffectInstance> auxInstance_;
    std::unique_ptr<d3dTextDrawImpl> textDrawer_;
    std::unique_ptr<CursorSet> cursors_;
    std::vector<std::string> macroStrings_;
    std::vector<platform::D3DXMACRO> macroArray_;
    MultiSampleChoice multiSample_;
    d3dStateManager stateManager_;
    InstanceStreamPool streams_;
    platform::IDirect3DBaseTexture9* fallbackTexture_ = nullptr;
    TextureImplPtr nullTexture_;
    std::vector<SavedTarget> targetStack_;
    TexturePtr screenTexture_;
    bool renderToScreenTexture_ = false;
    platform::HWND foreground_ = nullptr;
    bool shaderModel3_ = false;
    // Set while a reset is needed: the device was found lost and not yet reset.
    bool resetPending_ = false;
    std::recursive_mutex deviceLock_;
};

} // namespace d3dRender
} // namespace render
