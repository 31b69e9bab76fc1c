/*
 * Keeps the console renderer's textures in memory, with a base class that refuses locks and
 * ignores the rest. The static kind overrides this with one byte buffer, filled with zeros by
 * Create or with a file's bytes by LoadFromBuffer, and Lock describes that buffer. The dynamic
 * kind passes locks on to its creation data, and the render-target kind holds no pixels and so
 * keeps the refusal. Each destructor takes the texture out of its registry.
 */
#include "Common/Engine/ConsoleTexture.h"

#include <cstring>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/Engine/TextureError.h"
#include "Common/Engine/TextureFormats.h"

namespace render {

// ---- ConsoleTextureImpl ----

ConsoleTextureImpl::ConsoleTextureImpl(ConsoleRenderer& renderer) : renderer_(renderer) {}

ConsoleTextureImpl::~ConsoleTextureImpl() {
    LeaveRegistry();
}

// Render targets and shadow maps inherit this refusal, as they have no pixels to show.
LockedSurface ConsoleTextureImpl::Lock(std::int32_t, const SurfaceSelector&) {
    throw COMMON_FAILURE(L"Can't lock Texture");
}

// No class here overrides this, so locking a region throws even for the static and dynamic
// textures that allow a full Lock.
LockedSurface ConsoleTextureImpl::LockRegion(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                             std::int32_t, const SurfaceSelector&) {
    throw COMMON_FAILURE(L"Can't lock Texture");
}

void ConsoleTextureImpl::Unlock(const LockedSurface&) {}

void ConsoleTextureImpl::Create(const TextureDesc&) {}

void ConsoleTextureImpl::LoadFromBuffer(const poly::PolyBuf&) {}

// Returns normally without writing a file, so success here does not mean that one exists.
void ConsoleTextureImpl::Save(const std::wstring&, ImageFileFormat, poly::PolyContext) {}

void ConsoleTextureImpl::Commit(bool) {}

TextureDesc ConsoleTextureImpl::GetDesc() const {
    return TextureDesc();
}

std::wstring ConsoleTextureImpl::GetName() const {
    return std::wstring();
}

// ---- StaticConsoleTextureImpl ----

StaticConsoleTextureImpl::StaticConsoleTextureImpl(ConsoleRenderer& renderer, TextureDataPtr data,
                                                   poly::PolyContext folder)
    : ConsoleTextureImpl(renderer), data_(std::move(data)), folder_(std::move(folder)) {}

// Leaves the registry while the derived part still exists; in the base destructor a virtual
// GetName would already reach the base version, which is empty. The base calls LeaveRegistry
// again, so that has to accept a texture that has already left.
StaticConsoleTextureImpl::~StaticConsoleTextureImpl() {
    LeaveRegistry();
}

// The record points straight into pixels_, so a later Create or LoadFromBuffer can invalidate it.
// The mode is only recorded, and Unlock has nothing to give back.
LockedSurface StaticConsoleTextureImpl::Lock(std::int32_t mode, const SurfaceSelector&) {
    LockedSurface record;
    record.Mode = mode;
    record.Width = desc_.Width;
    record.Height = desc_.Height;
    record.Format = desc_.Format;
    if (desc_.Format == FormatRawFile) {
        // A 300-byte file gives a 1 x 1 record whose single texel and row are both 300 bytes. The
        // cast fits because LoadFromBuffer refuses larger sizes.
        record.BytesPerTexel = static_cast<std::int32_t>(pixels_.size());
        record.Pitch = record.BytesPerTexel;
    } else {
        record.BytesPerTexel = GetBytesPerTexel(desc_.Format);
        record.Pitch = static_cast<std::int32_t>(GetRowPitch(desc_.Format, desc_.Width));
    }
    record.Pixels = pixels_.empty() ? nullptr : pixels_.data();
    return record;
}

void StaticConsoleTextureImpl::Create(const TextureDesc& desc) {
    const std::int64_t size = GetSurfaceSize(desc.Format, desc.Width, desc.Height);
    // Sizes are 32-bit in lock records.
    if (size > INT32_MAX) throw TextureError{TextureError::E_FAIL_, TextureError::CreateFailed};
    // The size check and this allocation come before desc_ is written, so if either fails the old
    // description remains.
    pixels_.assign(static_cast<std::size_t>(size), 0);
    desc_ = desc;
    // The buffer is sized for one surface, so further levels in the description must not be
    // promised.
    desc_.MipLevels = 1;
}

void StaticConsoleTextureImpl::LoadFromBuffer(const poly::PolyBuf& buffer) {
    desc_ = TextureDesc{TexturePlain, UsageStatic, 1, 1, 1, 1, FormatRawFile};
    // A null buffer counts as an empty file: no pixels remain, and Lock then gives a null pointer
    // with a pitch of 0.
    const std::size_t size = buffer ? buffer.GetSize() : 0;
    if (size > INT32_MAX) throw TextureError{TextureError::E_FAIL_, TextureError::LoadingError};
    pixels_.resize(size);
    // Skipped for size 0, because memcpy needs valid pointers even when it copies nothing.
    if (size != 0) std::memcpy(pixels_.data(), buffer.GetData(), size);
}

// The full path set by LoadTextureImpl wins; a texture made from a description falls back to its
// data's name, or to an empty one.
std::wstring StaticConsoleTextureImpl::GetName() const {
    if (!fullName_.empty()) return fullName_;
    return data_ ? data_->GetName() : std::wstring();
}

// ---- DynamicConsoleTextureImpl ----

DynamicConsoleTextureImpl::DynamicConsoleTextureImpl(ConsoleRenderer& renderer,
                                                     boost::intrusive_ptr<_DynamicTextureData> data)
    : ConsoleTextureImpl(renderer), data_(std::move(data)) {}

DynamicConsoleTextureImpl::~DynamicConsoleTextureImpl() {
    LeaveRegistry();
}

// data_ is used unchecked; CreateTextureImpl turns missing data away before constructing this
// class.
LockedSurface DynamicConsoleTextureImpl::Lock(std::int32_t mode, const SurfaceSelector& selector) {
    return data_->Lock(mode, selector);
}

void DynamicConsoleTextureImpl::Unlock(const LockedSurface& surface) {
    // Every lock is given back, or the surface would stay locked for good.
    data_->Unlock(surface);
}

// ---- RTSMConsoleTextureImpl ----

RTSMConsoleTextureImpl::RTSMConsoleTextureImpl(ConsoleRenderer& renderer, TextureDataPtr data,
                                               const TextureDesc& desc)
    : ConsoleTextureImpl(renderer), data_(std::move(data)), desc_(desc) {}

RTSMConsoleTextureImpl::~RTSMConsoleTextureImpl() {
    LeaveRegistry();
}

} // namespace render
