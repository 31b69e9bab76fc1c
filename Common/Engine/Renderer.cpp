/*
 * Gives the base behaviour of the process's renderer, over which a graphics back end lays its own.
 * The virtual operations here do nothing, return a constant, work on stored state or throw
 * NotRealized. Work that needs no graphics interface is done in full: effect macros, text through
 * the font table, projection of points, shadow matrices and the screen log. These plain methods
 * reach the back end through virtual ones; SetEffectMacro ends in UpdateEffectMacros, for example,
 * and WorldToScreen asks GetCamera and GetViewport. Members such as camera_ and renderQueue_ are
 * read here but left for a derived class to fill.
 */
#include "Common/Engine/Renderer.h"

#include <algorithm>

#include "Common/Engine/ApplyLightEffect.h"
#include "Common/Engine/Camera.h"
#include "Common/Engine/ColoringEffect.h"
#include "Common/Engine/EffectInstance.h"
#include "Common/Engine/RenderErrors.h"
#include "Common/Engine/RenderQueue.h"
#include "Common/Engine/SharedEffect.h"
#include "Common/Engine/Texture2DEffect.h"
#include "Common/Engine/VertexColoringEffect.h"

namespace render {
namespace {

// The texts of the operations only a graphics back end performs. Two differ from the others
// in the case of one letter; callers that compare texts see them as they are.
const wchar_t* const kApiDependent = L"Realized in API Dependent";
const wchar_t* const kApiDependentLower = L"Realized in API dependent";

// Being noreturn, it lets operations that return a value end in this call without a return
// statement.
[[noreturn]] void NotRealizedHere(const wchar_t* text) {
    throw NotRealized(text);
}

// The texture scale-and-offset of the shadow pass: clip space to the shadow map's texels,
// shifted by half a texel, with the depth bias z.
math::mat4x4 ShadowScaleOffset(std::int32_t size, float z) {
    // For a map of 1024 the offset is 0.5 + 0.5 / 1024 = 0.50048828125. With w = 1, clip x from -1
    // to 1 then maps to 0 to 1 plus the half texel; y is negated because clip space points up
    // while texture rows run down. The offsets and z stand in the last row, as row vectors need.
    const float offset = 0.5f + 0.5f / static_cast<float>(size);
    return math::mat4x4(0.5f, 0.0f, 0.0f, 0.0f,  //
                        0.0f, -0.5f, 0.0f, 0.0f, //
                        0.0f, 0.0f, 1.0f, 0.0f,  //
                        offset, offset, z, 1.0f);
}

} // namespace

// The order matters: detailMacroIndex_ indexes this array, and its starting value 1 names the
// entry that the constructor puts in the macro list.
const wchar_t* const Renderer::DetailMacros[3] = {L"GRAPH_DETAIL_LOW", L"GRAPH_DETAIL_NORMAL",
                                                  L"GRAPH_DETAIL_HIGH"};

Renderer::Renderer() : moviePlayer_(std::make_unique<MoviePlayerDS>()) {
    // Appended directly, not through SetEffectMacro: a virtual call from this constructor would
    // reach the base's empty UpdateEffectMacros and not a back end's.
    effectMacros_.emplace_back(DetailMacros[1], std::wstring());
}

// Defined here because the header only forward-declares RenderQueue, and unique_ptr needs the
// complete type to delete it.
Renderer::~Renderer() = default;

// ---- Device, display and views ----

void Renderer::WaitForDeviceReset() {}

void Renderer::InitWithFullScreenWindow(RenderWindow*, const DisplaySettings&, RenderWindow*) {}

void Renderer::Init(RenderWindow*, const DisplaySettings&) {}

// Stores a copy and applies nothing to a device; GetDisplaySettings gives that copy back.
void Renderer::SetDisplaySettings(const DisplaySettings& settings) {
    displaySettings_ = settings;
}

void Renderer::GetDisplaySettings(DisplaySettings& settings) const {
    settings = displaySettings_;
}

bool Renderer::ToggleFullScreen() {
    return false;
}

void Renderer::ReleaseDevice() {}

// Reports a stored flag that starts as false. The base's Init, InitWithFullScreenWindow and
// ToggleFullScreen leave it alone, so an override of them has to keep windowed_ current.
bool Renderer::IsWindowed() const {
    return windowed_;
}

std::int32_t Renderer::GetMainView() const {
    return mainView_;
}

std::int32_t Renderer::CreateView(RenderWindow*, const DisplaySettings&) {
    return 0;
}

void Renderer::DestroyView(std::int32_t) {}

void Renderer::ResizeView(std::int32_t, std::int32_t, std::int32_t) {}

std::int32_t Renderer::SelectView(std::int32_t, bool) {
    return 0;
}

void Renderer::SaveViewImage(const std::wstring&, ImageFileFormat, poly::PolyContext) {}

void Renderer::SetViewport(const Viewport&) {}

void Renderer::Clear(std::uint32_t, const math::color4&, float, std::uint32_t) {}

void Renderer::Present() {}

void Renderer::Reserved20() {}

void Renderer::RenderFrame() {}

void Renderer::Reserved22() {}

void Renderer::RenderEmptyFrame() {}

// The base has no device to lose and answers true, so a caller such as the movie filter's
// DrawFrame goes on past this test.
bool Renderer::TryResetDevice() {
    return true;
}

bool Renderer::IsInitialized() const {
    return initialized_;
}

// ---- Cameras and states ----

void Renderer::SetCamera(Camera*) {}

void Renderer::SetLightCamera(DirLight*) {}

// The base's SetCamera stores nothing, so this gives null until a derived class sets camera_.
Camera* Renderer::GetCamera() const {
    return camera_;
}

DirLight* Renderer::GetLightCamera() const {
    return lightCamera_;
}

std::int32_t Renderer::ToApiBlend(std::int32_t) const {
    return 0;
}

std::int32_t Renderer::ToApiCullMode(std::int32_t) const {
    return 0;
}

void Renderer::SetFog(const FogParameters&) {}

void Renderer::EnableFog(bool) {}

bool Renderer::IsFogEnabled() const {
    return false;
}

// ---- Meshes and drawing ----

RenderMeshPtr Renderer::CreateRenderMesh(MeshOwnerProxy&) {
    NotRealizedHere(kApiDependentLower);
}

void Renderer::DrawMesh(RenderMeshPtr mesh, EffectInstance& instance) {
    if (!mesh) return;
    // Taken before the pointer is moved: mesh is empty after the move, and C++ does not fix the
    // order in which the arguments of one call are evaluated.
    const MeshSubset subset = mesh->GetWholeSubset();
    QueueDraw(std::move(mesh), subset, instance);
}

void Renderer::QueueDraw(RenderMeshPtr mesh, const MeshSubset& subset, EffectInstance& instance) {
    // A back end without a render queue has nowhere to put the draw.
    if (mesh && mesh->GetVertexCount() > 0 && subset.PrimitiveCount > 0 && renderQueue_) {
        renderQueue_->Add(std::move(mesh), subset, instance);
    }
}

void Renderer::SetMeshStreams(RenderMesh&) {}

void Renderer::SetInstanceStream(RenderMesh&, std::int32_t) {}

void Renderer::SetInstancedStreams(RenderMesh&, std::int32_t, InstanceStreamImpl*, std::int32_t,
                                   std::int32_t) {}

void Renderer::DrawSubset(RenderMesh&, const MeshSubset&) {}

void Renderer::DrawMeshImmediate(const geometry::Mesh&, const MeshSubset&) {}

// ---- Textures ----

TextureImplPtr Renderer::CreateTextureImpl(const TextureDesc&, TextureDataPtr data) {
    // The passed reference is let go by hand before the throw. The other throwing operations that
    // take a counted argument by value do the same.
    data.reset();
    NotRealizedHere(kApiDependent);
}

TextureImplPtr Renderer::LoadTextureImpl(const std::wstring&, TextureDataPtr data,
                                         poly::PolyContext folder) {
    data.reset();
    folder = poly::PolyContext();
    NotRealizedHere(kApiDependent);
}

bool Renderer::Reserved45(std::int32_t) {
    NotRealizedHere(kApiDependent);
}

bool Renderer::Reserved46(std::int32_t) {
    NotRealizedHere(kApiDependent);
}

bool Renderer::Reserved47(std::int32_t) {
    NotRealizedHere(kApiDependent);
}

bool Renderer::Reserved48(std::int32_t) {
    NotRealizedHere(kApiDependent);
}

// Throws instead of answering false, so a caller cannot mistake the base for a back end that lacks
// the format.
bool Renderer::IsTextureFormatSupported(std::int32_t) {
    NotRealizedHere(kApiDependent);
}

bool Renderer::IsFormatSupportedForUsage(std::int32_t) {
    NotRealizedHere(kApiDependent);
}

void Renderer::TraceTextureData(TexturePtr texture) {
    texture.reset();
    NotRealizedHere(kApiDependent);
}

void Renderer::ReloadTexture(TexturePtr) {}

void Renderer::ReloadTextures() {}

LockedSurface Renderer::LockARGB(TexturePtr texture, const ClipRect*, std::int32_t, std::int32_t,
                                 std::int32_t, const SurfaceSelector&) {
    texture.reset();
    NotRealizedHere(kApiDependentLower);
}

TexturePtr Renderer::CreateTextureFromData(const std::vector<TexturePtr>&, const TextureDesc&) {
    NotRealizedHere(kApiDependentLower);
}

TexturePtr Renderer::CopyTexture(TexturePtr texture) {
    texture.reset();
    NotRealizedHere(kApiDependentLower);
}

void Renderer::ResetTextureStages() {}

void Renderer::ReleaseVertexDeclaration(VertexDeclaration*&) {}

void Renderer::BeginShadowMap(const SurfaceSelector&) {
    NotRealizedHere(L"Begin ShadowMap : Realized in API Dependent");
}

void Renderer::EndShadowMap() {
    NotRealizedHere(L"End ShadowMap : Realized in API Dependent");
}

void Renderer::SetRenderTarget(TexturePtr texture, const SurfaceSelector&) {
    texture.reset();
    NotRealizedHere(L"SetRenderTarget : Realized in API Dependent");
}

void Renderer::RestoreRenderTarget() {
    NotRealizedHere(L"RestoreRenderTarget : Realized in API Dependent");
}

// The base keeps no screen texture, so there is no previous one to return, and the passed
// reference ends with the call.
TexturePtr Renderer::SetScreenTexture(TexturePtr) {
    return nullptr;
}

bool Renderer::BeginRenderToScreenTexture(bool) {
    return false;
}

bool Renderer::EndRenderToScreenTexture(bool) {
    return false;
}

void Renderer::SaveScreenTexture(bool, const std::wstring&, ImageFileFormat, poly::PolyContext) {}

std::int32_t Renderer::CreateScreenShotView(RenderWindow*, const DisplaySettings&) {
    NotRealizedHere(L"CreateScreenShotView : Realized in API Dependent");
}

// ---- Cursors, user data, detail ----

bool Renderer::RegisterCursor(std::int32_t, const CursorDesc&) {
    return false;
}

bool Renderer::UnregisterCursor(std::int32_t) {
    return false;
}

std::int32_t Renderer::SetCursor(std::int32_t) {
    return 0;
}

bool Renderer::ShowCursor(bool) {
    return false;
}

void Renderer::SetCursorPosition(std::int32_t, std::int32_t) {}

bool Renderer::HasCursor() const {
    return false;
}

// Keeps the bare pointers, not copies, so the object and the text must outlive whatever use is
// made of GetUserObject and GetUserText.
void Renderer::SetUserData(void* object, const char* text) {
    userObject_ = object;
    userText_ = text;
}

std::int32_t Renderer::GetDetailLevel() const {
    return detailLevel_;
}

// Stored without a range check. The detail macro does not follow: detailMacroIndex_ and the macro
// list keep their values.
void Renderer::SetDetailLevel(std::int32_t level) {
    detailLevel_ = level;
}

void Renderer::Reserved77(std::int32_t, std::int32_t) {}

// ---- Auxiliary drawing ----
// The shapes are built from the primitives in RendererAuxDrawing.cpp.

void Renderer::AuxDrawTexturedQuad(const math::vec3&, const math::vec2&, const math::vec3&,
                                   TexturePtr) {}

void Renderer::AuxDrawMeshColored(RenderMeshPtr, const math::color4&, float, const math::mat4x4&) {}

void Renderer::AuxDrawGeometry(const geometry::Mesh&, const MeshSubset&, const math::color4&,
                               const math::mat4x4&) {}

void Renderer::AuxDrawLineStrip(const math::vec3*, std::int32_t, const math::color4&,
                                const math::mat4x4&) {}

void Renderer::AuxDrawLines(const math::vec3*, std::int32_t, const math::color4&,
                            const math::mat4x4&) {}

void Renderer::AuxDrawPoints(const math::vec3*, std::int32_t, const math::color4&) {}

void Renderer::AuxDrawMesh(const geometry::Mesh&) {
    NotRealizedHere(L"AuxDrawMesh : Realized in API Dependent");
}

void Renderer::DrawGeometryMesh(const geometry::Mesh&, EffectInstance&) {}

void Renderer::DrawUserPrimitives(const geometry::Mesh&, const MeshSubset&) {}

// ---- Read-back, declarations, instancing, misc ----

LockedSurface Renderer::GetRenderTargetData(TexturePtr texture, const SurfaceSelector&) {
    texture.reset();
    NotRealizedHere(L"GetRenderTargetData : Realized in API dependent");
}

TLParams Renderer::GetTLParams() const {
    NotRealizedHere(L"GetTLParams: Realized in API Dependent");
}

// A caller gets null from the base, and the base's SetVertexDeclaration ignores what it is given.
// CreateInstanceStream and its companions follow the same pattern.
VertexDeclaration* Renderer::CreateVertexDeclaration(const std::vector<VertexElement>&) {
    return nullptr;
}

void Renderer::SetVertexDeclaration(VertexDeclaration*) {}

InstanceStreamImpl* Renderer::CreateInstanceStream(std::int32_t) {
    return nullptr;
}

void Renderer::ReleaseInstanceStream(InstanceStreamImpl*) {}

void Renderer::SetInstanceStreamSource(InstanceStreamImpl*, std::int32_t, std::int32_t) {}

void Renderer::ResetRenderStates() {}

void Renderer::UpdateCursor(std::int32_t, std::int32_t, std::int32_t, float) {}

// The movie filter's SetMediaType holds both width and height against this, so with the base's
// value a 4096 x 2160 movie passes and one 4097 wide is refused.
std::int32_t Renderer::GetMaxTextureWidth() const {
    return 4096;
}

TextDrawImpl* Renderer::GetTextDrawImpl() {
    return nullptr;
}

bool Renderer::GetGammaRamp(GammaRamp&) {
    return false;
}

bool Renderer::SetGammaRamp(const GammaRamp&, bool) {
    return false;
}

void Renderer::RestoreEffects() {}

void Renderer::ResetStateCache() {}

void Renderer::Reserved125(std::int32_t) {}

VideoMemoryInfo Renderer::GetVideoMemoryInfo() {
    return VideoMemoryInfo();
}

EffectImplPtr Renderer::LoadEffectImpl(const std::wstring&) {
    NotRealizedHere(L"LoadEffectImpl: Calling a function of Basic Renderer");
}

void Renderer::UpdateEffectMacros() {}

// ---- Effect macros ----

Renderer::EffectMacros::const_iterator Renderer::FindEffectMacro(const std::wstring& name) const {
    // Names are compared exactly, case included, from the front of the list. SetEffectMacro
    // searches here before it appends, so it does not add a name twice.
    return std::find_if(effectMacros_.begin(), effectMacros_.end(),
                        [&](const EffectMacro& macro) { return macro.first == name; });
}

void Renderer::SetEffectMacro(const std::wstring& name, const std::wstring& value) {
    if (name.empty()) return;
    const auto found = FindEffectMacro(name);
    if (found == effectMacros_.end()) {
        effectMacros_.emplace_back(name, value);
    } else {
        // The search gives a const iterator, which cannot be written through, so its distance from
        // the start serves as an index: the third macro has distance 2.
        effectMacros_[static_cast<std::size_t>(found - effectMacros_.begin())].second = value;
    }
    // Runs even when the new value equals the old one. RestoreEffects is not called here;
    // reloading the effects is a separate step.
    UpdateEffectMacros();
}

void Renderer::RemoveEffectMacro(const std::wstring& name) {
    // With index 1, GRAPH_DETAIL_NORMAL stays while the other two detail names can be removed. The
    // index must lie in 0 to 2, the bounds of DetailMacros.
    if (name.empty() || name == DetailMacros[detailMacroIndex_]) return;
    const auto found = FindEffectMacro(name);
    if (found == effectMacros_.end()) return;
    effectMacros_.erase(found);
    // Reached only after a macro was really removed, so an unknown name does not trouble the back
    // end.
    UpdateEffectMacros();
}

// ---- Text ----

void Renderer::DrawText(const std::wstring& text, std::int32_t x, std::int32_t y,
                        std::uint32_t color) {
    DrawTextDepth(text, x, y, 0.0f, color);
}

void Renderer::DrawTextDepth(const std::wstring& text, std::int32_t x, std::int32_t y, float z,
                             std::uint32_t color) {
    // The pixel position is handed over as floats with z unchanged; DrawText comes through here
    // with z = 0.
    fontTable_.DrawText(text, FontTable::kDefaultFont,
                        math::vec3(static_cast<float>(x), static_cast<float>(y), z), color);
}

void Renderer::DrawTextFont(const std::wstring& text, const std::wstring& font,
                            const math::vec3& position, const ClipRect& clip, std::uint32_t color) {
    fontTable_.DrawTextClipped(text, font, position, clip, color);
}

void Renderer::GetTextExtent(const std::wstring& text, std::int32_t& width, std::int32_t& height) {
    fontTable_.GetTextExtent(FontTable::kDefaultFont, text, width, height);
}

void Renderer::GetTextExtentF(const std::wstring& text, math::vec2& extent) {
    extent = fontTable_.GetTextExtentF(FontTable::kDefaultFont, text);
}

void Renderer::GetTextExtentFont(const std::wstring& text, const std::wstring& font,
                                 std::int32_t& width, std::int32_t& height) {
    fontTable_.GetTextExtent(font, text, width, height);
}

void Renderer::GetTextExtentFontF(const std::wstring& text, const std::wstring& font,
                                  math::vec2& extent) {
    extent = fontTable_.GetTextExtentF(font, text);
}

void Renderer::WrapText(std::wstring& wrapped, const std::wstring& text, const std::wstring& font,
                        std::int32_t maxWidth, std::int32_t& height, wchar_t breakCharacter) {
    // The result is assigned after the font table's call has returned, so wrapped and text may be
    // the same string.
    wrapped = fontTable_.WrapText(font, text, maxWidth, height, breakCharacter);
}

void Renderer::WrapTextEx(WrapTextParams& params) {
    // Result and Height go by reference and receive the output; the other four fields are input.
    WrapText(params.Result, params.Text, params.Font, params.MaxWidth, params.Height,
             params.BreakCharacter);
}

// ---- Cameras, shadows and the standard effects ----

void Renderer::WorldToScreen(math::vec3& point) const {
    const Camera* camera = GetCamera();
    const Viewport* viewport = GetViewport();
    if (camera == nullptr || viewport == nullptr) return;
    math::vec4 projected(point.x, point.y, point.z, 1.0f);
    projected.Transform(camera->GetViewProjection());
    // The divisions need a w other than zero, which under a perspective projection means a point
    // off the camera's plane.
    const float w = projected.w;
    // Normalised x and y run from -1 to 1, with y upwards, while pixels count down from the top.
    // In a 1280 x 720 view, 0.5 and 0.5 give x = 1280 * 1.5 * 0.5 = 960 and y = 0.5 * 720 * 0.5 =
    // 180.
    point.x = static_cast<float>(viewport->Width) * (projected.x / w + 1.0f) * 0.5f;
    point.y = (1.0f - projected.y / w) * static_cast<float>(viewport->Height) * 0.5f;
    point.z = projected.z / w;
}

void Renderer::UpdateShadowMatrices(const math::mat4x4& view, const math::mat4x4& projection) {
    // Must come first, because both texture projections below are built from this product.
    math::MultiplyTo(shadow_.LightViewProjection, view, projection);
    // The negative bias moves the compared depth a little towards the light, which keeps a lit
    // surface from shadowing itself through rounding. The two matrices differ in this bias alone.
    math::MultiplyTo(shadow_.TextureProjection005, shadow_.LightViewProjection,
                     ShadowScaleOffset(shadow_.Size, -0.005f));
    math::MultiplyTo(shadow_.TextureProjection001, shadow_.LightViewProjection,
                     ShadowScaleOffset(shadow_.Size, -0.001f));
}

void Renderer::CreateShadowMap() {
    TextureDesc desc;
    desc.Type = TexturePlain;
    desc.Usage = UsageShadowMap;
    desc.Width = shadow_.Size;
    desc.Height = shadow_.Size;
    desc.Depth = FormatUndefined;
    desc.MipLevels = 1;
    desc.Format = FormatUndefined; // the back end chooses the real formats
    // If making the texture throws, the assignment does not happen and the former shadow map and
    // scale-and-offset both stay.
    shadow_.ShadowMap = new Texture(desc);
    // The half-texel shift depends on Size. After a change of Size, both this method and
    // UpdateShadowMatrices have to run again, or the matrices no longer fit the map.
    shadow_.TextureScaleOffset = ShadowScaleOffset(shadow_.Size, 1.0f);
}

// The returned pointer holds a reference of its own, so the effect lives at least as long as the
// caller keeps it.
boost::intrusive_ptr<ColoringEffect> Renderer::GetColoringEffect() {
    return SharedEffect<ColoringEffect>(*this);
}

boost::intrusive_ptr<VertexColoringEffect> Renderer::GetVertexColoringEffect() {
    return SharedEffect<VertexColoringEffect>(*this);
}

boost::intrusive_ptr<ApplyLightEffect> Renderer::GetApplyLightEffect() {
    return SharedEffect<ApplyLightEffect>(*this);
}

boost::intrusive_ptr<Texture2DEffect> Renderer::GetTexture2DEffect() {
    return SharedEffect<Texture2DEffect>(*this);
}

// ---- Screen log ----

void Renderer::ScreenLogMessage(const std::wstring& text) {
    // The log starts disabled, and a message sent meanwhile is lost, not kept for later. The same
    // test drops warnings and errors.
    if (screenLogEnabled_) screenLog_.AddMessage(text);
}

void Renderer::ScreenLogWarning(const std::wstring& text) {
    if (screenLogEnabled_) screenLog_.AddWarning(text);
}

void Renderer::ScreenLogError(const std::wstring& text) {
    if (screenLogEnabled_) screenLog_.AddError(text);
}

void Renderer::ScreenLogColored(const std::wstring& text, std::int32_t colorIndex) {
    if (screenLogEnabled_) screenLog_.AddColored(text, colorIndex);
}

void Renderer::SetScreenLogPosition(std::int32_t x, std::int32_t y) {
    // Not tied to the enabled flag, unlike the messages, so position and time can be set before
    // the log is switched on.
    screenLog_.SetPosition(x, y);
}

void Renderer::SetScreenLogTime(float seconds) {
    screenLog_.SetTime(seconds);
}

} // namespace render
