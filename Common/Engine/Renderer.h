#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Common/BaseComponents/FileSystem/PolyContext.h"
#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Frustrum.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/BaseComponents/Math/Ray.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/AuxBatch.h"
#include "Common/Engine/CursorDesc.h"
#include "Common/Engine/EffectImpl.h"
#include "Common/Engine/FogParameters.h"
#include "Common/Engine/FontTable.h"
#include "Common/Engine/MeshSubset.h"
#include "Common/Engine/MoviePlayer.h"
#include "Common/Engine/RenderMesh.h"
#include "Common/Engine/RenderTypes.h"
#include "Common/Engine/ResourceRegistry.h"
#include "Common/Engine/ScreenLog.h"
#include "Common/Engine/Texture.h"
#include "Common/Engine/TextureImpl.h"

namespace render {

class ApplyLightEffect;
class Camera;
class ColoringEffect;
class DirLight;
class EffectInstance;
class InstanceStreamImpl;
class RenderQueue;
class Texture2DEffect;
class VertexColoringEffect;

// The six values of a text wrapping in one record (Renderer::WrapTextEx).
struct WrapTextParams {
    std::wstring Result;
    std::wstring Text;
    std::wstring Font;
    std::int32_t MaxWidth = 0;
    std::int32_t Height = 0;
    wchar_t BreakCharacter = L'\n';
};

// Whoever keeps device resources of its own registers here to rebuild them after the
// device was reset (the mission does).
class RestoreResourceHandler {
public:
    virtual ~RestoreResourceHandler() = default;
    virtual void RestoreResources() = 0;
};

// The renderer's shadow state: the shadow-map texture and the matrices of the shadow pass.
struct ShadowState {
    TexturePtr ShadowMap;
    math::mat4x4 LightViewProjection;
    // The light's view-projection times the texture scale-and-offset with depth bias 0.001
    // and 0.005.
    math::mat4x4 TextureProjection001;
    math::mat4x4 TextureProjection005;
    math::mat4x4 TextureScaleOffset;
    std::uint32_t Flags = 0;
    // Texels of a side of the shadow map.
    std::int32_t Size = 1024;
};

// The one renderer of the process, reached through GetRenderer (RendererFactory.h). The base
// holds what does not depend on a graphics interface and answers every operation: most do
// nothing or give a constant; those only a graphics interface can perform throw a NotRealized
// with the operation's text ("Realized in API Dependent" and its kin). Counted arguments are
// passed by value: the callee holds one reference and lets it go.
class Renderer {
public:
    using EffectMacro = std::pair<std::wstring, std::wstring>;
    using EffectMacros = std::vector<EffectMacro>;

    // Bits of the render mode flags.
    enum RenderModeFlags : std::uint32_t {
        DeferredLighting = 0x1,
        ShadowPass = 0x2, // between BeginShadowMap and EndShadowMap
    };

    // The detail macros; the base keeps the normal one.
    static const wchar_t* const DetailMacros[3];

    Renderer();
    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // ---- Device, display and views ----
    virtual void WaitForDeviceReset();
    virtual void InitWithFullScreenWindow(RenderWindow* window, const DisplaySettings& settings,
                                          RenderWindow* fullScreenWindow);
    virtual void Init(RenderWindow* window, const DisplaySettings& settings);
    virtual void SetDisplaySettings(const DisplaySettings& settings);
    virtual void GetDisplaySettings(DisplaySettings& settings) const;
    virtual bool ToggleFullScreen();
    // Gives the graphics device back (a full-screen display releases the screen).
    virtual void ReleaseDevice();
    virtual bool IsWindowed() const;
    virtual std::int32_t GetMainView() const;
    virtual std::int32_t CreateView(RenderWindow* window, const DisplaySettings& settings);
    virtual void DestroyView(std::int32_t view);
    virtual void ResizeView(std::int32_t view, std::int32_t width, std::int32_t height);
    virtual void ClearView(std::uint32_t flags, const math::color4& color, float depth,
                           std::uint32_t stencil) = 0;
    // Returns the view that was current.
    virtual std::int32_t SelectView(std::int32_t view, bool force);
    virtual void SaveViewImage(const std::wstring& fileName, ImageFileFormat format,
                               poly::PolyContext folder);
    virtual void SetViewport(const Viewport& viewport);
    // The current view's viewport, or none.
    virtual const Viewport* GetViewport() const = 0;
    virtual void Clear(std::uint32_t flags, const math::color4& color, float depth,
                       std::uint32_t stencil);
    virtual void Present();
    virtual void Reserved20();
    virtual void RenderFrame();
    virtual void Reserved22();
    virtual void RenderEmptyFrame();
    // False while the device is lost and cannot be reset.
    virtual bool TryResetDevice();
    virtual bool IsInitialized() const;

    // ---- Cameras and states ----
    virtual void SetCamera(Camera* camera);
    virtual void SetLightCamera(DirLight* light);
    virtual Camera* GetCamera() const;
    virtual DirLight* GetLightCamera() const;
    virtual std::int32_t ToApiBlend(std::int32_t blend) const;
    virtual std::int32_t ToApiCullMode(std::int32_t cullMode) const;
    virtual void SetFog(const FogParameters& fog);
    virtual void EnableFog(bool enable);
    virtual bool IsFogEnabled() const;

    // ---- Meshes and drawing ----
    virtual RenderMeshPtr CreateRenderMesh(MeshOwnerProxy& owner);
    // Queues the mesh's whole subset.
    virtual void DrawMesh(RenderMeshPtr mesh, EffectInstance& instance);
    // Hands a mesh with vertices and a subset with primitives to the render queue; anything
    // else is dropped.
    virtual void QueueDraw(RenderMeshPtr mesh, const MeshSubset& subset, EffectInstance& instance);
    virtual void SetMeshStreams(RenderMesh& mesh);
    virtual void SetInstanceStream(RenderMesh& mesh, std::int32_t stream);
    virtual void SetInstancedStreams(RenderMesh& mesh, std::int32_t instanceCount,
                                     InstanceStreamImpl* instances, std::int32_t stride,
                                     std::int32_t offset);
    virtual void DrawSubset(RenderMesh& mesh, const MeshSubset& subset);
    virtual void DrawMeshImmediate(const geometry::Mesh& mesh, const MeshSubset& subset);

    // ---- Textures ----
    virtual TextureImplPtr CreateTextureImpl(const TextureDesc& desc, TextureDataPtr data);
    virtual TextureImplPtr LoadTextureImpl(const std::wstring& fileName, TextureDataPtr data,
                                           poly::PolyContext folder);
    virtual bool Reserved45(std::int32_t format);
    virtual bool Reserved46(std::int32_t format);
    virtual bool Reserved47(std::int32_t format);
    virtual bool Reserved48(std::int32_t format);
    virtual bool IsTextureFormatSupported(std::int32_t format);
    virtual bool IsFormatSupportedForUsage(std::int32_t format);
    virtual void TraceTextureData(TexturePtr texture);
    virtual void ReloadTexture(TexturePtr texture);
    virtual void ReloadTextures();
    // The pixels of a rectangle (none: the whole surface) as 32-bit ARGB texels scaled to
    // width x height (-1: the rectangle's), fitted by fitMode. Free them with FreePixelData.
    virtual LockedSurface LockARGB(TexturePtr texture, const ClipRect* source, std::int32_t width,
                                   std::int32_t height, std::int32_t fitMode,
                                   const SurfaceSelector& layer);
    virtual TexturePtr CreateTextureFromData(const std::vector<TexturePtr>& textures,
                                             const TextureDesc& desc);
    virtual TexturePtr CopyTexture(TexturePtr texture);
    virtual void ResetTextureStages();
    // Releases the declaration and clears the caller's handle.
    virtual void ReleaseVertexDeclaration(VertexDeclaration*& declaration);
    virtual void BeginShadowMap(const SurfaceSelector& layer);
    virtual void EndShadowMap();
    virtual void SetRenderTarget(TexturePtr texture, const SurfaceSelector& layer);
    virtual void RestoreRenderTarget();
    // Returns the previous screen texture.
    virtual TexturePtr SetScreenTexture(TexturePtr texture);
    virtual bool BeginRenderToScreenTexture(bool enable);
    virtual bool EndRenderToScreenTexture(bool enable);
    virtual void SaveScreenTexture(bool useScreenTexture, const std::wstring& fileName,
                                   ImageFileFormat format, poly::PolyContext folder);
    virtual std::int32_t CreateScreenShotView(RenderWindow* window,
                                              const DisplaySettings& settings);

    // ---- Cursors, user data, detail ----
    virtual bool RegisterCursor(std::int32_t cursor, const CursorDesc& desc);
    virtual bool UnregisterCursor(std::int32_t cursor);
    // Returns the cursor that was current.
    virtual std::int32_t SetCursor(std::int32_t cursor);
    // Returns whether the cursor was shown.
    virtual bool ShowCursor(bool show);
    virtual void SetCursorPosition(std::int32_t x, std::int32_t y);
    virtual bool HasCursor() const;
    // Kept for the host; never read by the engine.
    virtual void SetUserData(void* object, const char* text);
    virtual std::int32_t GetDetailLevel() const;
    virtual void SetDetailLevel(std::int32_t level);
    virtual void Reserved77(std::int32_t first, std::int32_t second);

    // ---- Auxiliary drawing ----
    // Shapes over the back end's primitives (AuxDrawLine, AuxDrawFilledTriangle,
    // AuxDrawLineStrip, AuxDrawLines); each takes a colour and the world matrix of its batch
    // record.
    virtual void AuxDrawBox(const math::box& box, const math::color4& color,
                            const math::mat4x4& world);
    virtual void AuxDrawSolidBox(const math::box& box, const math::color4& color,
                                 const math::mat4x4& world);
    virtual void AuxDrawBoxFilled(const math::box& box, const math::color4& fillColor,
                                  const math::color4& lineColor, const math::mat4x4& world);
    virtual void AuxDrawLine(const math::vec3& from, const math::vec3& to,
                             const math::color4& color, const math::mat4x4& world);
    virtual void AuxDrawInfiniteLine(const math::vec3& a, const math::vec3& b,
                                     const math::color4& color, const math::mat4x4& world);
    virtual void AuxDrawSegment(const math::vec3& a, const math::vec3& b, const math::color4& color,
                                const math::mat4x4& world);
    virtual void AuxDrawRay(const math::ray& ray, const math::color4& color,
                            const math::mat4x4& world);
    virtual void AuxDrawFrustum(const math::frustrum& frustum, const math::color4& color,
                                const math::mat4x4& world);
    virtual void AuxDrawSolidFrustum(const math::frustrum& frustum, const math::color4& color,
                                     const math::mat4x4& world);
    virtual void AuxDrawFrustumFilled(const math::frustrum& frustum, const math::color4& fillColor,
                                      const math::color4& lineColor, const math::mat4x4& world);
    virtual void AuxDrawAxes(const math::vec3& position, float length, const math::mat4x4& world);
    virtual void AuxDrawWorldAxes(const math::mat4x4& world);
    virtual void AuxDrawCone(const math::vec3& baseCentre, const math::vec3& apexOffset,
                             float radius, std::int32_t segments, const math::color4& fillColor,
                             const math::mat4x4& world, const math::color4& lineColor);
    virtual void AuxDrawFilledTriangle(const math::vec3& a, const math::vec3& b,
                                       const math::vec3& c, const math::color4& color,
                                       const math::mat4x4& world);
    virtual void AuxDrawTriangle(const math::vec3& a, const math::vec3& b, const math::vec3& c,
                                 const math::color4& fillColor, const math::mat4x4& world,
                                 const math::color4& lineColor);
    virtual void AuxDrawQuad(const math::plane& plane, const math::color4& color,
                             const math::mat4x4& world, float halfSize);
    virtual void AuxDrawArcAtOrigin(const math::vec3& axis, float radius, float startAngle,
                                    float endAngle, std::int32_t segments,
                                    const math::color4& color, const math::mat4x4& world);
    virtual void AuxDrawArc(const math::vec3& centre, const math::vec3& axis, float radius,
                            float startAngle, float endAngle, std::int32_t segments,
                            const math::color4& color, const math::mat4x4& world);
    virtual void AuxDrawArcBasis(const math::vec3& centre, const math::vec3& u, const math::vec3& v,
                                 float radius, float startAngle, float endAngle,
                                 std::int32_t segments, const math::color4& color,
                                 const math::mat4x4& world);
    virtual void AuxDrawCircleAtOrigin(const math::vec3& axis, float radius, std::int32_t segments,
                                       const math::color4& color, const math::mat4x4& world);
    virtual void AuxDrawCircle(const math::vec3& centre, const math::vec3& axis, float radius,
                               std::int32_t segments, const math::color4& color,
                               const math::mat4x4& world);
    virtual void AuxDrawArcXY(float radius, float startAngle, float endAngle, std::int32_t segments,
                              const math::color4& color, const math::mat4x4& world);
    virtual void AuxDrawArcXZ(float radius, float startAngle, float endAngle, std::int32_t segments,
                              const math::color4& color, const math::mat4x4& world);
    virtual void AuxDrawTexturedQuad(const math::vec3& centre, const math::vec2& halfSizes,
                                     const math::vec3& direction, TexturePtr texture);
    virtual void AuxDrawMeshColored(RenderMeshPtr mesh, const math::color4& color, float width,
                                    const math::mat4x4& world);
    virtual void AuxDrawGeometry(const geometry::Mesh& mesh, const MeshSubset& subset,
                                 const math::color4& color, const math::mat4x4& world);
    virtual void AuxDrawLineStrip(const math::vec3* points, std::int32_t count,
                                  const math::color4& color, const math::mat4x4& world);
    virtual void AuxDrawLines(const math::vec3* points, std::int32_t count,
                              const math::color4& color, const math::mat4x4& world);
    virtual void AuxDrawPoints(const math::vec3* points, std::int32_t count,
                               const math::color4& color);
    virtual void AuxDrawMesh(const geometry::Mesh& mesh);
    virtual void DrawGeometryMesh(const geometry::Mesh& mesh, EffectInstance& instance);
    virtual void DrawUserPrimitives(const geometry::Mesh& mesh, const MeshSubset& subset);

    // ---- Read-back, declarations, instancing, misc ----
    virtual LockedSurface GetRenderTargetData(TexturePtr texture, const SurfaceSelector& layer);
    // The current view's screen factors.
    virtual TLParams GetTLParams() const;
    virtual VertexDeclaration* CreateVertexDeclaration(const std::vector<VertexElement>& elements);
    virtual void SetVertexDeclaration(VertexDeclaration* declaration);
    virtual InstanceStreamImpl* CreateInstanceStream(std::int32_t bytes);
    virtual void ReleaseInstanceStream(InstanceStreamImpl* stream);
    virtual void SetInstanceStreamSource(InstanceStreamImpl* stream, std::int32_t streamIndex,
                                         std::int32_t offset);
    virtual void ResetRenderStates();
    virtual void UpdateCursor(std::int32_t cursor, std::int32_t x, std::int32_t y, float time);
    virtual std::int32_t GetMaxTextureWidth() const;
    virtual TextDrawImpl* GetTextDrawImpl();
    virtual bool GetGammaRamp(GammaRamp& ramp);
    virtual bool SetGammaRamp(const GammaRamp& ramp, bool calibrate);
    // Reloads every effect (after the macros changed).
    virtual void RestoreEffects();
    virtual void ResetStateCache();
    virtual void Reserved125(std::int32_t argument);
    virtual VideoMemoryInfo GetVideoMemoryInfo();
    // The back end's implementation of the effect of that name, shared by name.
    virtual EffectImplPtr LoadEffectImpl(const std::wstring& name);
    // Hands the macro list to the effect compiler.
    virtual void UpdateEffectMacros();

    // ---- Effect macros (what the effect compiler is given) ----
    // The first macro of that name, or the end of the list.
    EffectMacros::const_iterator FindEffectMacro(const std::wstring& name) const;
    // Adds the macro or replaces its value; an empty name does nothing.
    void SetEffectMacro(const std::wstring& name, const std::wstring& value);
    // Removes the macro unless it is the detail macro; an empty or unknown name does nothing.
    void RemoveEffectMacro(const std::wstring& name);
    const EffectMacros& GetEffectMacros() const { return effectMacros_; }

    // ---- Text (the font table; the default font is "Default") ----
    // The default font at (x, y, 0).
    void DrawText(const std::wstring& text, std::int32_t x, std::int32_t y, std::uint32_t color);
    void DrawTextDepth(const std::wstring& text, std::int32_t x, std::int32_t y, float z,
                       std::uint32_t color);
    // The named font, clipped.
    void DrawTextFont(const std::wstring& text, const std::wstring& font,
                      const math::vec3& position, const ClipRect& clip, std::uint32_t color);
    void GetTextExtent(const std::wstring& text, std::int32_t& width, std::int32_t& height);
    void GetTextExtentF(const std::wstring& text, math::vec2& extent);
    void GetTextExtentFont(const std::wstring& text, const std::wstring& font, std::int32_t& width,
                           std::int32_t& height);
    void GetTextExtentFontF(const std::wstring& text, const std::wstring& font, math::vec2& extent);
    void WrapText(std::wstring& wrapped, const std::wstring& text, const std::wstring& font,
                  std::int32_t maxWidth, std::int32_t& height, wchar_t breakCharacter);
    void WrapTextEx(WrapTextParams& params);

    // ---- Cameras, shadows and the standard effects ----
    // The point projected through the current camera to the current view: pixels and depth.
    // Without a camera or a view the point stays as it is.
    void WorldToScreen(math::vec3& point) const;
    // The matrices of the shadow pass from the light camera's view and projection.
    void UpdateShadowMatrices(const math::mat4x4& view, const math::mat4x4& projection);
    // Makes the shadow-map texture of the shadow state's size.
    void CreateShadowMap();
    // The engine's shared effects, made on first use and found again in the registry.
    boost::intrusive_ptr<ColoringEffect> GetColoringEffect();
    boost::intrusive_ptr<VertexColoringEffect> GetVertexColoringEffect();
    boost::intrusive_ptr<ApplyLightEffect> GetApplyLightEffect();
    boost::intrusive_ptr<Texture2DEffect> GetTexture2DEffect();

    // ---- Screen log ----
    // Dropped unless the screen log is enabled.
    void ScreenLogMessage(const std::wstring& text);
    void ScreenLogWarning(const std::wstring& text);
    void ScreenLogError(const std::wstring& text);
    void ScreenLogColored(const std::wstring& text, std::int32_t colorIndex);
    void SetScreenLogPosition(std::int32_t x, std::int32_t y);
    void SetScreenLogTime(float seconds);
    void EnableScreenLog(bool enable) { screenLogEnabled_ = enable; }
    bool IsScreenLogEnabled() const { return screenLogEnabled_; }
    ScreenLog& GetScreenLog() { return screenLog_; }

    // ---- State of the base ----
    // One handler at a time; null removes it. Not owned.
    void SetRestoreHandler(RestoreResourceHandler* handler) { restoreHandler_ = handler; }
    RestoreResourceHandler* GetRestoreHandler() const { return restoreHandler_; }
    bool AreResourcesReleased() const { return resourcesReleased_; }
    MoviePlayerDS& GetMoviePlayer() { return *moviePlayer_; }
    ShadowState& GetShadowState() { return shadow_; }
    // None unless the back end made one.
    RenderQueue* GetRenderQueue() const { return renderQueue_.get(); }
    FontTable& GetFontTable() { return fontTable_; }
    AuxBatch& GetAuxBatch() { return auxBatch_; }
    // The engine's shared effects by name.
    ResourceRegistry& GetResourceRegistry() { return resourceRegistry_; }
    std::uint32_t GetRenderModeFlags() const { return renderModeFlags_; }
    void SetRenderModeFlags(std::uint32_t flags) { renderModeFlags_ = flags; }
    // Set when a batched model state changes what it shows; the instancing batches are built
    // again, and clear it, when they flush.
    bool GetInstancingMark() const { return instancingMark_; }
    void SetInstancingMark(bool mark) { instancingMark_ = mark; }
    // Off: no model is batched for instancing, every object draws its own subsets.
    bool IsInstancingEnabled() const { return instancingEnabled_; }
    void EnableInstancing(bool enable) { instancingEnabled_ = enable; }
    // On: a batch is one draw of all its instances; off: one draw per instance, each reading
    // its own record of the instance stream.
    bool HasHardwareInstancing() const { return hardwareInstancing_; }
    void SetHardwareInstancing(bool supported) { hardwareInstancing_ = supported; }
    std::int32_t GetCurrentView() const { return currentView_; }
    std::int32_t GetSecondView() const { return secondView_; }
    // The index of the detail macro among DetailMacros.
    std::int32_t GetDetailMacroIndex() const { return detailMacroIndex_; }
    void* GetUserObject() const { return userObject_; }
    const char* GetUserText() const { return userText_; }

protected:
    std::unique_ptr<MoviePlayerDS> moviePlayer_;
    EffectMacros effectMacros_;
    RestoreResourceHandler* restoreHandler_ = nullptr;
    bool resourcesReleased_ = false;
    std::int32_t currentView_ = 0;
    std::int32_t mainView_ = 0;
    std::int32_t secondView_ = 0;
    DisplaySettings displaySettings_;
    Camera* camera_ = nullptr;
    DirLight* lightCamera_ = nullptr;
    ShadowState shadow_;
    std::unique_ptr<RenderQueue> renderQueue_;
    FontTable fontTable_;
    void* userObject_ = nullptr;
    const char* userText_ = nullptr;
    std::int32_t detailLevel_ = 2;
    std::int32_t detailMacroIndex_ = 1;
    bool initialized_ = false;
    bool windowed_ = false;
    AuxBatch auxBatch_;
    std::int32_t auxCounter_ = 0;
    std::uint32_t renderModeFlags_ = 0;
    bool instancingMark_ = false;
    bool instancingEnabled_ = true;
    bool hardwareInstancing_ = false;
    bool screenLogEnabled_ = false;
    ResourceRegistry resourceRegistry_;
    ScreenLog screenLog_;
};

} // namespace render
