/*
 * Answers the renderer interface without a device: draw, clear and render-target calls do nothing,
 * and format questions get a yes. Init makes a view record and selects it; SelectView then keeps a
 * pointer to that record, from which the viewport and GetTLParams are answered. Textures loaded
 * from files and effects are looked up by name first and otherwise built, loaded and registered in
 * that order, so a failed load leaves no entry behind. Callers keep the resources alive through
 * the returned pointers, while the registries only serve to find them. Cursors are plain ids with
 * one of them current.
 */
#include "Common/Engine/ConsoleRenderer.h"

#include <boost/context/fiber.hpp>

#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/ConsoleEffect.h"
#include "Common/Engine/ConsoleMesh.h"
#include "Common/Engine/ConsoleTexture.h"
#include "Common/Engine/Light.h"
#include "Common/Engine/TextureError.h"

namespace render {

ConsoleRenderer::ConsoleRenderer() {
    // Keeps the inherited flag in agreement with IsWindowed, which is fixed to true here.
    windowed_ = true;
}

// Textures call LeaveRegistry when they are destroyed, so one that outlives the renderer must be
// detached first, or it would reach into a registry that is gone.
ConsoleRenderer::~ConsoleRenderer() {
    // The resources still alive stay alive, detached from the registries.
    meshRegistry_.Clear();
    textureRegistry_.Clear();
    effectRegistry_.Clear();
}

// ---- Views ----

void ConsoleRenderer::Init(RenderWindow* window, const DisplaySettings& settings) {
    // The view has to exist before SelectView runs, because selection looks the id up.
    const std::int32_t view = CreateView(window, settings);
    mainView_ = view;
    secondView_ = view;
    // Forced, since currentView_ may already equal the new id; an unforced call would then return
    // early and leave currentViewRecord_ unset.
    SelectView(view, true);
    initialized_ = true;
}

void ConsoleRenderer::InitWithFullScreenWindow(RenderWindow* window,
                                               const DisplaySettings& settings, RenderWindow*) {
    Init(window, settings);
}

std::int32_t ConsoleRenderer::CreateView(RenderWindow*, const DisplaySettings& settings) {
    // The 10 x 10 size is only a starting value: the assignment that follows replaces the whole
    // record with one of the settings' size.
    auto view = std::make_unique<ConsoleView>(Viewport::FromSize(10, 10));
    *view = Viewport::FromSize(settings.Width, settings.Height);
    return views_.Add(std::move(view));
}

// An unknown id is ignored. The current record pointer is dropped before the removal, because
// GetViewport and GetTLParams would otherwise go on using a destroyed record.
void ConsoleRenderer::DestroyView(std::int32_t view) {
    const ConsoleView* record = views_.Find(view);
    if (record == nullptr) return;
    // The current view's record goes with it: no view is current afterwards.
    if (record == currentViewRecord_) currentViewRecord_ = nullptr;
    views_.Remove(view);
}

void ConsoleRenderer::ResizeView(std::int32_t view, std::int32_t width, std::int32_t height) {
    ConsoleView* record = views_.Find(view);
    if (record == nullptr) return;
    record->Width = width;
    record->Height = height;
    // The factors are derived from the size, so they must be recomputed with it, or GetTLParams
    // would go on answering for the old size.
    record->Factors = MakeTLParams(width, height);
}

void ConsoleRenderer::ClearView(std::uint32_t, const math::color4&, float, std::uint32_t) {}

// Returns the id that was current before the call, also when nothing changes, so a caller can
// later pass it back to restore the view. With view 1 current, selecting an existing view 2
// returns 1; selecting a missing view 9 also returns 1 and keeps view 1.
std::int32_t ConsoleRenderer::SelectView(std::int32_t view, bool force) {
    const std::int32_t previous = currentView_;
    if (!force && view == currentView_) return previous;
    const ConsoleView* record = views_.Find(view);
    // Checked before either field is written, so the id and the record pointer change together or
    // not at all.
    if (record == nullptr) return previous;
    currentViewRecord_ = record;
    currentView_ = view;
    return previous;
}

// Works without a selected view too, for example before Init or after the current view was
// destroyed, and then gives default factors.
TLParams ConsoleRenderer::GetTLParams() const {
    return currentViewRecord_ != nullptr ? currentViewRecord_->Factors : TLParams();
}

// ---- Cameras ----

void ConsoleRenderer::SetCamera(Camera* camera) {
    camera_ = camera;
}

// Only remembers the light; it becomes the camera when BeginShadowMap runs, so this call has to
// come first.
void ConsoleRenderer::SetLightCamera(DirLight* light) {
    lightCamera_ = light;
}

// ---- Meshes ----

RenderMeshPtr ConsoleRenderer::CreateRenderMesh(MeshOwnerProxy& owner) {
    // The pointer takes the mesh before it is registered, so a failure in Register still frees it.
    RenderMeshPtr mesh(new ConsoleMesh(*this, owner));
    meshRegistry_.Register(*mesh);
    return mesh;
}

// Nothing is queued or kept here or in QueueDraw, so neither the mesh nor the effect instance has
// to outlive the call.
void ConsoleRenderer::DrawMesh(RenderMeshPtr, EffectInstance&) {}

void ConsoleRenderer::QueueDraw(RenderMeshPtr, const MeshSubset&, EffectInstance&) {}

// ---- Textures ----

TextureImplPtr ConsoleRenderer::CreateTextureImpl(const TextureDesc& desc, TextureDataPtr data) {
    // Null is the answer for a proxy, an unlisted usage, or a dynamic texture without dynamic
    // data; callers have to check for it. A static texture that is too large throws a TextureError
    // from Create instead.
    if (desc.Type == TextureProxy) return nullptr;
    TextureImplPtr impl;
    switch (desc.Usage) {
        case UsageStatic:
            // No folder comes with a description, so the texture gets the general file system in
            // its place.
            impl = new StaticConsoleTextureImpl(*this, data, poly::GetFileSystem());
            impl->Create(desc);
            break;
        case UsageDynamic: {
            boost::intrusive_ptr<_DynamicTextureData> dynamic(
                dynamic_cast<_DynamicTextureData*>(data.get()));
            // The cast gives null both for missing data and for data of another kind. A dynamic
            // texture has no storage of its own, so it cannot exist without this object.
            if (!dynamic) return nullptr;
            impl = new DynamicConsoleTextureImpl(*this, std::move(dynamic));
            // Reaches the empty base Create: size and format of a dynamic texture come from its
            // data, not from desc.
            impl->Create(desc);
            break;
        }
        case UsageRenderTarget:
        case UsageShadowMap:
            // The constructor already keeps the description, and there are no pixels to allocate,
            // so Create is not called.
            impl = new RTSMConsoleTextureImpl(*this, data, desc);
            break;
        default:
            return nullptr;
    }
    // Reached only when construction and Create succeeded, so the registry gets no half-made
    // texture.
    textureRegistry_.Register(*impl);
    return impl;
}

// Shares a texture already registered under the full path, or reads the file's bytes whole without
// decoding them. A TextureError passes through unchanged, and other failures apart from a
// coroutine's unwinding come out as GenericReadError, so callers need to handle just one error
// type.
TextureImplPtr ConsoleRenderer::LoadTextureImpl(const std::wstring& fileName, TextureDataPtr data,
                                                poly::PolyContext folder) {
    try {
        const std::wstring fullName = folder.GetFullPath(poly::PolyPath(fileName));
        // A missing entry and an entry that is not a texture both give null here and lead on to
        // loading.
        if (auto* known = dynamic_cast<TextureImpl*>(textureRegistry_.Find(fullName))) {
            return TextureImplPtr(known);
        }
        // When there is creation data, its name picks the file to read and the name the texture
        // keeps; fileName stands in when there is none.
        const std::wstring dataName = data ? data->GetName() : fileName;
        boost::intrusive_ptr<StaticConsoleTextureImpl> impl(
            new StaticConsoleTextureImpl(*this, data, folder));
        // Set before Register, so the texture already answers GetName with its full path when it
        // enters the registry.
        impl->SetFullName(folder.GetFullPath(poly::PolyPath(dataName)));
        impl->LoadFromBuffer(poly::ReadWholeFile(folder, poly::PolyPath(dataName)));
        textureRegistry_.Register(*impl);
        return impl;
    } catch (const TextureError&) { throw; } catch (const boost::context::detail::forced_unwind&) {
        // Boost.Context throws this to unwind the stack of a fiber that is being destroyed, and it
        // has to travel on. Without this handler the catch-all below would replace it with a
        // TextureError and break the unwinding.
        throw; // a coroutine being unwound
    } catch (...) { throw TextureError{TextureError::E_FAIL_, TextureError::GenericReadError}; }
}

// The format queries ignore their argument and accept it, because no device is there to refuse a
// format.
bool ConsoleRenderer::Reserved45(std::int32_t) {
    return true;
}

bool ConsoleRenderer::Reserved46(std::int32_t) {
    return true;
}

bool ConsoleRenderer::Reserved47(std::int32_t) {
    return true;
}

bool ConsoleRenderer::Reserved48(std::int32_t) {
    return true;
}

bool ConsoleRenderer::IsTextureFormatSupported(std::int32_t) {
    return true;
}

bool ConsoleRenderer::IsFormatSupportedForUsage(std::int32_t) {
    return true;
}

void ConsoleRenderer::TraceTextureData(TexturePtr) {}

// The texture, the source rectangle and the requested size are ignored. Callers must take the size
// from the returned record: asking for 64 x 64 still gives 1 x 1 with a pitch of 4 bytes.
LockedSurface ConsoleRenderer::LockARGB(TexturePtr, const ClipRect*, std::int32_t, std::int32_t,
                                        std::int32_t, const SurfaceSelector&) {
    LockedSurface pixel;
    pixel.Mode = LockRead;
    pixel.Width = 1;
    pixel.Height = 1;
    pixel.BytesPerTexel = 4;
    pixel.Pitch = 4;
    pixel.Format = FormatA8R8G8B8;
    // Zeroed: a reader of the read-back never sees stale memory.
    pixel.OwnedPixels.reset(new std::uint8_t[4]());
    // Points into the buffer the record itself owns, so the pixel can be read only as long as that
    // buffer lives.
    pixel.Pixels = pixel.OwnedPixels.get();
    return pixel;
}

void ConsoleRenderer::BeginShadowMap(const SurfaceSelector&) {
    renderModeFlags_ |= ShadowPass;
    SetCamera(lightCamera_);
}

// Clears the pass flag alone; the light's camera set by BeginShadowMap stays current until the
// next SetCamera.
void ConsoleRenderer::EndShadowMap() {
    renderModeFlags_ &= ~static_cast<std::uint32_t>(ShadowPass);
}

void ConsoleRenderer::SetRenderTarget(TexturePtr, const SurfaceSelector&) {}

void ConsoleRenderer::RestoreRenderTarget() {}

// Gives an ordinary view record that is not selected; the current view stays as it was.
std::int32_t ConsoleRenderer::CreateScreenShotView(RenderWindow* window,
                                                   const DisplaySettings& settings) {
    return CreateView(window, settings);
}

// ---- Cursors, user data, detail ----

bool ConsoleRenderer::RegisterCursor(std::int32_t cursor, const CursorDesc&) {
    // The set's insert reports false for an id that is already present, which makes a second
    // registration fail without changing anything.
    return cursors_.insert(cursor).second;
}

bool ConsoleRenderer::UnregisterCursor(std::int32_t cursor) {
    if (cursors_.count(cursor) == 0) return false;
    // Unregistering the current cursor leaves none current, so HasCursor does not answer for an id
    // that is gone.
    if (cursor == currentCursor_) currentCursor_ = kNoCursor;
    cursors_.erase(cursor);
    return true;
}

// Returns the id current before the call, whether or not it changes. With only cursor 3 registered
// and none current, SetCursor(3) returns -1, and SetCursor(7) then returns 3 and keeps 3.
std::int32_t ConsoleRenderer::SetCursor(std::int32_t cursor) {
    const std::int32_t previous = currentCursor_;
    if (cursor != currentCursor_ && (cursor == kNoCursor || cursors_.count(cursor) != 0)) {
        currentCursor_ = cursor;
    }
    return previous;
}

// Returns the earlier state so that callers can restore it; the first call returns false.
bool ConsoleRenderer::ShowCursor(bool show) {
    const bool previous = showCursor_;
    showCursor_ = show;
    return previous;
}

void ConsoleRenderer::SetUserData(void*, const char*) {}

// The level is dropped, and GetDetailLevel goes on answering 2.
void ConsoleRenderer::SetDetailLevel(std::int32_t) {}

// ---- Auxiliary drawing: nothing reaches a batch ----

void ConsoleRenderer::AuxDrawBox(const math::box&, const math::color4&, const math::mat4x4&) {}

void ConsoleRenderer::AuxDrawSolidBox(const math::box&, const math::color4&, const math::mat4x4&) {}

void ConsoleRenderer::AuxDrawBoxFilled(const math::box&, const math::color4&, const math::color4&,
                                       const math::mat4x4&) {}

void ConsoleRenderer::AuxDrawLine(const math::vec3&, const math::vec3&, const math::color4&,
                                  const math::mat4x4&) {}

void ConsoleRenderer::AuxDrawInfiniteLine(const math::vec3&, const math::vec3&, const math::color4&,
                                          const math::mat4x4&) {}

void ConsoleRenderer::AuxDrawSegment(const math::vec3&, const math::vec3&, const math::color4&,
                                     const math::mat4x4&) {}

void ConsoleRenderer::AuxDrawRay(const math::ray&, const math::color4&, const math::mat4x4&) {}

void ConsoleRenderer::AuxDrawFrustum(const math::frustrum&, const math::color4&,
                                     const math::mat4x4&) {}

void ConsoleRenderer::AuxDrawSolidFrustum(const math::frustrum&, const math::color4&,
                                          const math::mat4x4&) {}

void ConsoleRenderer::AuxDrawFrustumFilled(const math::frustrum&, const math::color4&,
                                           const math::color4&, const math::mat4x4&) {}

void ConsoleRenderer::AuxDrawAxes(const math::vec3&, float, const math::mat4x4&) {}

void ConsoleRenderer::AuxDrawWorldAxes(const math::mat4x4&) {}

void ConsoleRenderer::AuxDrawCone(const math::vec3&, const math::vec3&, float, std::int32_t,
                                  const math::color4&, const math::mat4x4&, const math::color4&) {}

void ConsoleRenderer::AuxDrawFilledTriangle(const math::vec3&, const math::vec3&, const math::vec3&,
                                            const math::color4&, const math::mat4x4&) {}

void ConsoleRenderer::AuxDrawTriangle(const math::vec3&, const math::vec3&, const math::vec3&,
                                      const math::color4&, const math::mat4x4&,
                                      const math::color4&) {}

void ConsoleRenderer::AuxDrawQuad(const math::plane&, const math::color4&, const math::mat4x4&,
                                  float) {}

void ConsoleRenderer::AuxDrawArcAtOrigin(const math::vec3&, float, float, float, std::int32_t,
                                         const math::color4&, const math::mat4x4&) {}

void ConsoleRenderer::AuxDrawArc(const math::vec3&, const math::vec3&, float, float, float,
                                 std::int32_t, const math::color4&, const math::mat4x4&) {}

void ConsoleRenderer::AuxDrawCircleAtOrigin(const math::vec3&, float, std::int32_t,
                                            const math::color4&, const math::mat4x4&) {}

void ConsoleRenderer::AuxDrawCircle(const math::vec3&, const math::vec3&, float, std::int32_t,
                                    const math::color4&, const math::mat4x4&) {}

void ConsoleRenderer::AuxDrawArcXY(float, float, float, std::int32_t, const math::color4&,
                                   const math::mat4x4&) {}

void ConsoleRenderer::AuxDrawArcXZ(float, float, float, std::int32_t, const math::color4&,
                                   const math::mat4x4&) {}

void ConsoleRenderer::AuxDrawMeshColored(RenderMeshPtr, const math::color4&, float,
                                         const math::mat4x4&) {}

void ConsoleRenderer::AuxDrawMesh(const geometry::Mesh&) {}

// ---- Effects ----

EffectImplPtr ConsoleRenderer::LoadEffectImpl(const std::wstring& name) {
    // Names are compared as given, without a folder. An entry that is not an effect counts as not
    // found.
    if (auto* known = dynamic_cast<EffectImpl*>(effectRegistry_.Find(name))) {
        return EffectImplPtr(known);
    }
    EffectImplPtr impl(new ConsoleEffectImpl(*this));
    impl->Load(name);
    // Comes after Load, so an effect whose loading throws is freed and the next request for the
    // name tries again.
    effectRegistry_.Register(*impl);
    return impl;
}

} // namespace render
