/*
 * Implements the textures the renderer binds, each a thin layer over an allocator that owns the
 * Direct3D object. A static texture locks the device texture itself and keeps the file name or
 * description needed to make it again after a device loss. A dynamic texture sends locks to a CPU
 * copy, notes that something was written, and uploads the changed surfaces when its Direct3D
 * texture is next asked for. The null texture builds on the dynamic one and keeps the renderer's
 * fallback pointer in step with its own device texture.
 */
#include "Common/Engine/d3dTexture.h"

#include <cstring>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyPath.h"
#include "Common/Engine/DebugTrace.h"
#include "Common/Engine/d3dImageTransfer.h"
#include "Common/Engine/d3dRenderer.h"

namespace render {
namespace d3dRender {

// ---- d3dBaseTextureImpl ----

d3dBaseTextureImpl::d3dBaseTextureImpl(d3dRenderer& renderer) : renderer_(renderer) {}

void d3dBaseTextureImpl::Save(const std::wstring& fileName, ImageFileFormat format,
                              poly::PolyContext folder) {
    // GetD3DTexture is virtual: a dynamic texture commits its written surfaces there, so the saved
    // file holds the latest pixels.
    SaveTextureToFile(GetD3DTexture(), fileName, format, std::move(folder));
}

void d3dBaseTextureImpl::ReloadFromFile() {}

void d3dBaseTextureImpl::Trace() const {
    DebugTrace{L"Direct3D Basic Texture Impl without allocators\n"};
}

const Viewport& d3dBaseTextureImpl::GetTargetViewport() const {
    throw common::failure(HV3_WFILE, __LINE__, L"Viewport not supported");
}

// ---- d3dStaticTextureImpl ----

template <class Allocator>
d3dStaticTextureImpl<Allocator>::d3dStaticTextureImpl(d3dRenderer& renderer, TextureDataPtr data,
                                                      poly::PolyContext folder)
    : d3dBaseTextureImpl(renderer), allocator_(renderer), data_(std::move(data)),
      folder_(std::move(folder)) {
    // GetFileName reads data_, which is initialised before this body runs. Without a name or a
    // folder fullName_ stays empty and HasName answers false.
    const std::wstring name = GetFileName();
    if (!name.empty() && folder_) fullName_ = folder_.GetFullPath(poly::PolyPath(name));
}

template <class Allocator>
d3dStaticTextureImpl<Allocator>::~d3dStaticTextureImpl() {
    // Must run in this destructor, while fullName_ still exists; from a base destructor GetName
    // would give an empty string.
    LeaveRegistry();
}

template <class Allocator>
LockedSurface d3dStaticTextureImpl<Allocator>::Lock(std::int32_t mode,
                                                    const SurfaceSelector& layer) {
    return allocator_.Lock(mode, layer);
}

template <class Allocator>
LockedSurface d3dStaticTextureImpl<Allocator>::LockRegion(std::int32_t mode, std::int32_t left,
                                                          std::int32_t top, std::int32_t right,
                                                          std::int32_t bottom,
                                                          const SurfaceSelector& layer) {
    return allocator_.LockRect(mode, left, top, right, bottom, layer);
}

template <class Allocator>
void d3dStaticTextureImpl<Allocator>::Unlock(const LockedSurface& surface) {
    allocator_.Unlock(SurfaceSelector{surface.MipLevel, surface.Slice, surface.Face});
}

template <class Allocator>
void d3dStaticTextureImpl<Allocator>::Create(const TextureDesc& desc) {
    allocator_.Create(desc);
    // Read back from the device texture rather than copied from the argument, so it holds the real
    // level count. The copy outlives ReleaseDeviceTexture, and RecreateDeviceTexture relies on it.
    desc_ = allocator_.GetDesc(UsageStatic);
}

template <class Allocator>
void d3dStaticTextureImpl<Allocator>::LoadFromBuffer(const poly::PolyBuf& buffer) {
    allocator_.CreateFromBuffer(buffer);
    desc_ = allocator_.GetDesc(UsageStatic);
}

template <class Allocator>
void d3dStaticTextureImpl<Allocator>::RecreateDeviceTexture() {
    allocator_.SetDevice(GetRenderer().GetDevice());
    if (!data_ || data_->GetDesc().Type == TextureProxy) return;
    // A texture without a file gets its storage back from desc_, but not its former pixels; one
    // with a file gets both by loading it again.
    if (GetFileName().empty()) {
        allocator_.Create(desc_);
    } else {
        allocator_.LoadFromFile(folder_, GetFileName());
    }
}

template <class Allocator>
void d3dStaticTextureImpl<Allocator>::ReloadFromFile() {
    if (desc_.Type == TextureProxy || GetFileName().empty()) return;
    // A failed reload leaves the old texture in the allocator, so the description read next is
    // right in both cases.
    allocator_.ReloadFromFile(folder_, GetFileName());
    desc_ = allocator_.GetDesc(UsageStatic);
}

template <class Allocator>
void d3dStaticTextureImpl<Allocator>::Trace() const {
    DebugTrace{L"Direct3D Static Texture Impl with\n"};
    allocator_.Trace();
    DumpTextureDesc(desc_);
}

template <class Allocator>
std::wstring d3dStaticTextureImpl<Allocator>::GetFileName() const {
    return data_ ? data_->GetName() : std::wstring();
}

// ---- d3dDynamicTextureImpl ----

template <class Allocator>
d3dDynamicTextureImpl<Allocator>::d3dDynamicTextureImpl(
    d3dRenderer& renderer, boost::intrusive_ptr<_DynamicTextureData> data)
    : d3dBaseTextureImpl(renderer), allocator_(renderer), data_(std::move(data)) {}

template <class Allocator>
d3dDynamicTextureImpl<Allocator>::~d3dDynamicTextureImpl() {
    LeaveRegistry();
}

template <class Allocator>
LockedSurface d3dDynamicTextureImpl<Allocator>::Lock(std::int32_t mode,
                                                     const SurfaceSelector& layer) {
    return data_->Lock(mode, layer);
}

template <class Allocator>
LockedSurface d3dDynamicTextureImpl<Allocator>::LockRegion(std::int32_t mode, std::int32_t left,
                                                           std::int32_t top, std::int32_t right,
                                                           std::int32_t bottom,
                                                           const SurfaceSelector& layer) {
    return data_->LockRegion(mode, left, top, right, bottom, layer);
}

template <class Allocator>
void d3dDynamicTextureImpl<Allocator>::Unlock(const LockedSurface& surface) {
    data_->Unlock(surface);
    // A later unlock without changes must not hide an earlier write from Commit.
    if (surface.Modified != 0) written_ = true;
}

template <class Allocator>
void d3dDynamicTextureImpl<Allocator>::Create(const TextureDesc&) {
    // The upload is forced because a new device texture has no contents, whatever the CPU copy's
    // surfaces say about being modified.
    allocator_.Create(data_->GetDesc());
    allocator_.Upload(*data_, true);
    written_ = false;
}

template <class Allocator>
void d3dDynamicTextureImpl<Allocator>::LoadFromBuffer(const poly::PolyBuf& buffer) {
    allocator_.CreateFromBuffer(buffer);
    // The CPU copy takes the loaded texture's description before ReadBack, which walks the levels
    // both sides have.
    data_->SetDescription(allocator_.GetDesc(UsageDynamic));
    allocator_.ReadBack(*data_);
}

template <class Allocator>
void d3dDynamicTextureImpl<Allocator>::Commit(bool force) {
    // written_ is the quick test; Upload then picks the modified surfaces. It is cleared after the
    // upload, so if that throws, the next Commit tries again.
    if (!written_ && !force) return;
    allocator_.Upload(*data_, force);
    written_ = false;
}

template <class Allocator>
platform::IDirect3DBaseTexture9* d3dDynamicTextureImpl<Allocator>::GetD3DTexture() {
    Commit(false);
    return allocator_.GetTexture();
}

template <class Allocator>
void d3dDynamicTextureImpl<Allocator>::RecreateDeviceTexture() {
    allocator_.SetDevice(GetRenderer().GetDevice());
    // The CPU copy survives the loss, so Create can restore every pixel. The call is virtual and
    // reaches an override such as the null texture's.
    Create(data_->GetDesc());
}

template <class Allocator>
void d3dDynamicTextureImpl<Allocator>::Trace() const {
    DebugTrace{L"Direct3D Dynamic Texture Impl with\n"};
    allocator_.Trace();
}

// The template bodies are in this source file, so other sources link against these instantiations.
// A new allocator type needs its own lines here.
template class d3dStaticTextureImpl<_PlainAllocator>;
template class d3dStaticTextureImpl<_VolumeAllocator>;
template class d3dStaticTextureImpl<_CubeAllocator>;
template class d3dDynamicTextureImpl<_PlainAllocator>;
template class d3dDynamicTextureImpl<_VolumeAllocator>;
template class d3dDynamicTextureImpl<_CubeAllocator>;

// ---- d3dNullTexture ----

TextureDesc d3dNullTexture::Description() {
    TextureDesc desc;
    desc.Type = TexturePlain;
    desc.Usage = UsageDynamic;
    desc.Width = 1;
    desc.Height = 1;
    desc.Depth = 1;
    desc.MipLevels = 1;
    desc.Format = FormatA8R8G8B8;
    return desc;
}

d3dNullTexture::d3dNullTexture(d3dRenderer& renderer)
    : d3dDynamicTextureImpl<_PlainAllocator>(renderer, new _DynamicTextureData(Description())) {}

d3dNullTexture::~d3dNullTexture() {
    // Cleared before the base destructor lets the allocator release the texture the renderer was
    // given.
    GetRenderer().SetFallbackTexture(nullptr);
}

void d3dNullTexture::Create(const TextureDesc& desc) {
    // This locks the CPU copy, so it works before a device texture exists. The base Create below
    // then uploads the texel.
    LockedSurface texel = Lock(LockWrite, SurfaceSelector());
    const std::uint32_t white = 0xFFFFFFFFu;
    std::memcpy(texel.Pixels, &white, sizeof white);
    texel.Modified = 1;
    Unlock(texel);
    d3dDynamicTextureImpl<_PlainAllocator>::Create(desc);
    GetRenderer().SetFallbackTexture(GetAllocator().GetTexture());
}

void d3dNullTexture::ReleaseDeviceTexture() {
    // The fallback is withdrawn first, so the renderer is not left with the pointer while the
    // texture is released.
    GetRenderer().SetFallbackTexture(nullptr);
    d3dDynamicTextureImpl<_PlainAllocator>::ReleaseDeviceTexture();
}

void d3dNullTexture::RecreateDeviceTexture() {
    // The base version calls the virtual Create, so the white texel is written again before the
    // upload.
    d3dDynamicTextureImpl<_PlainAllocator>::RecreateDeviceTexture();
    GetRenderer().SetFallbackTexture(GetAllocator().GetTexture());
}

} // namespace d3dRender
} // namespace render
