#pragma once
#include <cstdint>
#include <set>

#include "Common/Engine/Renderer.h"
#include "Common/Engine/ResourceRegistry.h"
#include "Common/Engine/ViewsContainer.h"

namespace render {

// A console view: its viewport record.
using ConsoleView = Viewport;

// The back end that draws nothing: the one the console tool creates, so that every part of
// the engine that needs a renderer (meshes, effects by name, textures from files) works
// without a display. It keeps just enough to answer consistently: views with their viewports,
// the registered cursors, and registries of the textures, effects and meshes it made, whose
// memory holds what they were given.
class ConsoleRenderer : public Renderer {
public:
    ConsoleRenderer();
    ~ConsoleRenderer() override;

    // Makes the main view and selects it.
    void Init(RenderWindow* window, const DisplaySettings& settings) override;
    // Init; the full-screen window is not used.
    void InitWithFullScreenWindow(RenderWindow* window, const DisplaySettings& settings,
                                  RenderWindow* fullScreenWindow) override;
    bool IsWindowed() const override { return true; }
    // A view record of the settings' size; the window is not used.
    std::int32_t CreateView(RenderWindow* window, const DisplaySettings& settings) override;
    void DestroyView(std::int32_t view) override;
    // An id without a view is ignored.
    void ResizeView(std::int32_t view, std::int32_t width, std::int32_t height) override;
    void ClearView(std::uint32_t flags, const math::color4& color, float depth,
                   std::uint32_t stencil) override;
    // An id without a view changes nothing.
    std::int32_t SelectView(std::int32_t view, bool force) override;
    const Viewport* GetViewport() const override { return currentViewRecord_; }
    // The current view's factors (zeros without a view).
    TLParams GetTLParams() const override;

    void SetCamera(Camera* camera) override;
    void SetLightCamera(DirLight* light) override;
    std::int32_t ToApiBlend(std::int32_t blend) const override { return blend; }

    // A console mesh of the owner.
    RenderMeshPtr CreateRenderMesh(MeshOwnerProxy& owner) override;
    void DrawMesh(RenderMeshPtr mesh, EffectInstance& instance) override;
    void QueueDraw(RenderMeshPtr mesh, const MeshSubset& subset, EffectInstance& instance) override;

    TextureImplPtr CreateTextureImpl(const TextureDesc& desc, TextureDataPtr data) override;
    TextureImplPtr LoadTextureImpl(const std::wstring& fileName, TextureDataPtr data,
                                   poly::PolyContext folder) override;
    bool Reserved45(std::int32_t format) override;
    bool Reserved46(std::int32_t format) override;
    bool Reserved47(std::int32_t format) override;
    bool Reserved48(std::int32_t format) override;
    bool IsTextureFormatSupported(std::int32_t format) override;
    bool IsFormatSupportedForUsage(std::int32_t format) override;
    void TraceTextureData(TexturePtr texture) override;
    // One zeroed A8R8G8B8 pixel.
    LockedSurface LockARGB(TexturePtr texture, const ClipRect* source, std::int32_t width,
                           std::int32_t height, std::int32_t fitMode,
                           const SurfaceSelector& layer) override;
    // The shadow pass flag, and the light's camera as the current camera.
    void BeginShadowMap(const SurfaceSelector& layer) override;
    void EndShadowMap() override;
    void SetRenderTarget(TexturePtr texture, const SurfaceSelector& layer) override;
    void RestoreRenderTarget() override;
    std::int32_t CreateScreenShotView(RenderWindow* window,
                                      const DisplaySettings& settings) override;

    bool RegisterCursor(std::int32_t cursor, const CursorDesc& desc) override;
    bool UnregisterCursor(std::int32_t cursor) override;
    // A registered id (or -1, none) becomes current; another id changes nothing.
    std::int32_t SetCursor(std::int32_t cursor) override;
    bool ShowCursor(bool show) override;
    bool HasCursor() const override { return currentCursor_ != kNoCursor; }
    void SetUserData(void* object, const char* text) override;
    std::int32_t GetDetailLevel() const override { return 2; }
    void SetDetailLevel(std::int32_t level) override;

    void AuxDrawBox(const math::box& box, const math::color4& color,
                    const math::mat4x4& world) override;
    void AuxDrawSolidBox(const math::box& box, const math::color4& color,
                         const math::mat4x4& world) override;
    void AuxDrawBoxFilled(const math::box& box, const math::color4& fillColor,
                          const math::color4& lineColor, const math::mat4x4& world) override;
    void AuxDrawLine(const math::vec3& from, const math::vec3& to, const math::color4& color,
                     const math::mat4x4& world) override;
    void AuxDrawInfiniteLine(const math::vec3& a, const math::vec3& b, const math::color4& color,
                             const math::mat4x4& world) override;
    void AuxDrawSegment(const math::vec3& a, const math::vec3& b, const math::color4& color,
                        const math::mat4x4& world) override;
    void AuxDrawRay(const math::ray& ray, const math::color4& color,
                    const math::mat4x4& world) override;
    void AuxDrawFrustum(const math::frustrum& frustum, const math::color4& color,
                        const math::mat4x4& world) override;
    void AuxDrawSolidFrustum(const math::frustrum& frustum, const math::color4& color,
                             const math::mat4x4& world) override;
    void AuxDrawFrustumFilled(const math::frustrum& frustum, const math::color4& fillColor,
                              const math::color4& lineColor, const math::mat4x4& world) override;
    void AuxDrawAxes(const math::vec3& position, float length, const math::mat4x4& world) override;
    void AuxDrawWorldAxes(const math::mat4x4& world) override;
    void AuxDrawCone(const math::vec3& baseCentre, const math::vec3& apexOffset, float radius,
                     std::int32_t segments, const math::color4& fillColor,
                     const math::mat4x4& world, const math::color4& lineColor) override;
    void AuxDrawFilledTriangle(const math::vec3& a, const math::vec3& b, const math::vec3& c,
                               const math::color4& color, const math::mat4x4& world) override;
    void AuxDrawTriangle(const math::vec3& a, const math::vec3& b, const math::vec3& c,
                         const math::color4& fillColor, const math::mat4x4& world,
                         const math::color4& lineColor) override;
    void AuxDrawQuad(const math::plane& plane, const math::color4& color, const math::mat4x4& world,
                     float halfSize) override;
    void AuxDrawArcAtOrigin(const math::vec3& axis, float radius, float startAngle, float endAngle,
                            std::int32_t segments, const math::color4& color,
                            const math::mat4x4& world) override;
    void AuxDrawArc(const math::vec3& centre, const math::vec3& axis, float radius,
                    float startAngle, float endAngle, std::int32_t segments,
                    const math::color4& color, const math::mat4x4& world) override;
    void AuxDrawCircleAtOrigin(const math::vec3& axis, float radius, std::int32_t segments,
                               const math::color4& color, const math::mat4x4& world) override;
    void AuxDrawCircle(const math::vec3& centre, const math::vec3& axis, float radius,
                       std::int32_t segments, const math::color4& color,
                       const math::mat4x4& world) override;
    void AuxDrawArcXY(float radius, float startAngle, float endAngle, std::int32_t segments,
                      const math::color4& color, const math::mat4x4& world) override;
    void AuxDrawArcXZ(float radius, float startAngle, float endAngle, std::int32_t segments,
                      const math::color4& color, const math::mat4x4& world) override;
    void AuxDrawMeshColored(RenderMeshPtr mesh, const math::color4& color, float width,
                            const math::mat4x4& world) override;
    void AuxDrawMesh(const geometry::Mesh& mesh) override;

    // The effect of that name, made on first use and shared afterwards.
    EffectImplPtr LoadEffectImpl(const std::wstring& name) override;

    ResourceRegistry& GetMeshRegistry() { return meshRegistry_; }
    ResourceRegistry& GetTextureRegistry() { return textureRegistry_; }
    ResourceRegistry& GetEffectRegistry() { return effectRegistry_; }
    const std::set<std::int32_t>& GetCursors() const { return cursors_; }
    std::int32_t GetCurrentCursor() const { return currentCursor_; }

private:
    static constexpr std::int32_t kNoCursor = -1;

    ViewsContainer<ConsoleView> views_;
    std::set<std::int32_t> cursors_;
    std::int32_t currentCursor_ = kNoCursor;
    bool showCursor_ = false;
    ResourceRegistry meshRegistry_;
    ResourceRegistry textureRegistry_;
    ResourceRegistry effectRegistry_;
    const ConsoleView* currentViewRecord_ = nullptr;
};

} // namespace render
