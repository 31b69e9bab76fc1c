/*
 * Owns the Direct3D 9 objects behind the textures: makes them from a description or from file
 * bytes, counts their locks and copies pixels between them and a CPU copy. The base allocator
 * carries the shared steps and leaves to the plain, volume and cube allocators what differs: the
 * creation calls, a level's shape, and how one unit (the level, a slice or a face) is locked. A
 * new texture enters through SetTexture, which rebuilds the lock words to match its levels. Upload
 * and ReadBack go through the same counted locks as callers do. Failures leave as TextureError,
 * except in ReloadFromFile, which logs them and keeps the old texture. Depth-stencil surfaces have
 * a separate, simpler allocator without locks.
 */
#include "Common/Engine/d3dTextureAllocators.h"

#include <algorithm>
#include <cstring>

#include <boost/context/detail/exception.hpp>
#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/DDSFile.h"
#include "Common/Engine/DebugTrace.h"
#include "Common/Engine/TextureError.h"
#include "Common/Engine/TextureFormats.h"
#include "Common/Engine/d3dFormats.h"
#include "Common/Engine/d3dRenderer.h"
#include "Platform/D3DX9/D3DX9Tex.h"

namespace render {
namespace d3dRender {

using namespace platform;

namespace {

// Layout of a lock word: the low ten bits count the locks held, up to 1023, and the six bits above
// hold their mode. Mode 1 held twice is 1 << 10 | 2, or 1026. A word of 0 is a free unit.
constexpr std::uint32_t kCountMask = 0x3FF;
constexpr int kModeShift = 10;
constexpr std::uint32_t kModeMask = 0x3Fu << kModeShift;

[[noreturn]] void ThrowTextureError(HRESULT result, std::int32_t code) {
    throw TextureError{result, code};
}

RECT ToRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return RECT{left, top, right, bottom};
}

} // namespace

// ---- The allocator ----

d3dTextureAllocator::d3dTextureAllocator(d3dRenderer& renderer)
    : renderer_(renderer), device_(renderer.GetDevice()) {}

d3dTextureAllocator::~d3dTextureAllocator() {
    Release();
}

// Takes over the reference the creation call returned, without adding one. The lock words are
// rebuilt last because their number is read from the new texture's levels.
void d3dTextureAllocator::SetTexture(IDirect3DBaseTexture9* texture) {
    Release();
    texture_ = texture;
    ResetLockWords();
}

// Gives up this allocator's reference; Direct3D keeps the object alive while others hold one. With
// the words cleared, a late Unlock finds no word and does nothing. Calling it twice is harmless.
void d3dTextureAllocator::Release() {
    if (texture_ != nullptr) texture_->Release();
    texture_ = nullptr;
    lockWords_.clear();
}

std::uint32_t d3dTextureAllocator::GetLevelCount() const {
    return texture_ != nullptr ? texture_->GetLevelCount() : 0;
}

// Lays the words out level by level, one for each unit. With levels of 4, 2 and 1 units there are
// 7 words, and the second level starts at index 4. WordOf counts in the same order, so the two
// must change together.
void d3dTextureAllocator::ResetLockWords() {
    lockWords_.clear();
    for (std::uint32_t level = 0; level < GetLevelCount(); ++level)
        lockWords_.resize(lockWords_.size() + UnitsOf(GetLevel(level)), 0);
}

void d3dTextureAllocator::Create(const TextureDesc& desc) {
    std::uint32_t usage = 0;
    // Managed textures are restored by Direct3D after a device reset. Render targets and
    // depth-stencil textures cannot be managed, so they go to the default pool and must be
    // released before the reset.
    D3DPOOL pool = D3DPOOL_MANAGED;
    if (desc.Usage == UsageRenderTarget) {
        usage = D3DUSAGE_RENDERTARGET_;
        pool = D3DPOOL_DEFAULT;
    } else if (desc.Usage == UsageDepthStencil) {
        usage = D3DUSAGE_DEPTHSTENCIL_;
        pool = D3DPOOL_DEFAULT;
    }
    // Volumes are never targets: always managed (Direct3D may then refuse the usage).
    if (GetType() == TextureVolume) pool = D3DPOOL_MANAGED;
    const D3DFORMAT format = ToD3DFormat(desc.Format);
    // Asked before anything is made, so an unsupported format gets its own error code. The texture
    // already held stays in place if this check or the creation fails.
    const HRESULT check = renderer_.CheckDeviceFormat(usage, GetResourceType(), format);
    if (FAILED_(check)) ThrowTextureError(check, TextureError::NotSupported);
    const HRESULT result = CreateTexture(desc, usage, format, pool);
    if (FAILED_(result)) ThrowTextureError(result, TextureError::CreateFailed);
    ResetLockWords();
}

void d3dTextureAllocator::LoadFromFile(poly::PolyContext folder, const std::wstring& name) {
    try {
        // A TextureError keeps its own code, and any other failure, such as one while reading the
        // file, becomes GenericReadError. Boost's forced_unwind must pass through untouched: it
        // unwinds the stack of a context being destroyed, and swallowing it would break that.
        CreateFromBuffer(poly::ReadWholeFile(folder, poly::PolyPath(name)));
    } catch (const TextureError&) { throw; } catch (const boost::context::detail::forced_unwind&) {
        throw;
    } catch (...) { ThrowTextureError(TextureError::E_FAIL_, TextureError::GenericReadError); }
}

void d3dTextureAllocator::ReloadFromFile(poly::PolyContext folder, const std::wstring& name) {
    // The current texture is set aside and texture_ emptied, so that SetTexture has nothing to
    // release while the new one is loaded. Its lock words are copied because loading rebuilds
    // them.
    IDirect3DBaseTexture9* kept = texture_;
    std::vector<std::uint32_t> keptWords = lockWords_;
    texture_ = nullptr;
    try {
        const poly::PolyBuf file = poly::ReadWholeFile(folder, poly::PolyPath(name));
        // The new texture must be of the allocator's own kind, since the casts and unit numbering
        // depend on it. A cube file cannot replace a plain texture.
        if (GetDDSTextureType(file.GetData(), file.GetSize()) != GetType()) {
            ThrowTextureError(TextureError::E_FAIL_, TextureError::LoadingError);
        }
        CreateFromBuffer(file);
    } catch (const boost::context::detail::forced_unwind&) { throw; } catch (...) {
        debug::Log(boost::wformat(L"Error reloading texture %s") % name);
        // Drops a new texture that may already have been stored, then puts the old one back with
        // its lock counts. The caller gets no error, just the log entry.
        Release();
        texture_ = kept;
        lockWords_ = keptWords;
        return;
    }
    // The old reference is given up once the new texture is in place.
    if (kept != nullptr) kept->Release();
}

// Finds the lock word of a unit: the units of all lower levels plus the unit's own number. With 4
// units in level 0, unit 1 of level 1 is at index 5. Gives null without a texture or for a level
// or unit out of range; LockLayer turns that into an error and Unlock ignores it.
std::uint32_t* d3dTextureAllocator::WordOf(const SurfaceSelector& layer) {
    if (texture_ == nullptr || layer.MipLevel < 0 ||
        static_cast<std::uint32_t>(layer.MipLevel) >= GetLevelCount()) {
        return nullptr;
    }
    std::size_t index = 0;
    for (std::uint32_t level = 0; level < static_cast<std::uint32_t>(layer.MipLevel); ++level)
        index += UnitsOf(GetLevel(level));
    const std::uint32_t unit = UnitOf(layer);
    // UnitOf converts to unsigned, so a negative slice or face becomes a huge number and is
    // rejected here too.
    if (unit >= UnitsOf(GetLevel(static_cast<std::uint32_t>(layer.MipLevel)))) return nullptr;
    index += unit;
    return index < lockWords_.size() ? &lockWords_[index] : nullptr;
}

// Shared path of Lock and LockRect: checks the unit's word, counts the lock, locks on the device
// and describes the result. A null rect means the whole unit.
LockedSurface d3dTextureAllocator::LockLayer(std::int32_t mode, const SurfaceSelector& layer,
                                             const RECT* rect) {
    std::uint32_t* word = WordOf(layer);
    if (word == nullptr) ThrowTextureError(D3DERR_INVALIDCALL_, TextureError::DeviceLockError);
    const std::uint32_t held = (*word & kModeMask) >> kModeShift;
    // Reads may overlap, but a write needs the unit to itself. After two read locks a third read
    // succeeds, while a write throws MultiLockForWrite; after a write, both throw.
    if (!(held == 0 || (held == LockRead && mode == LockRead))) {
        ThrowTextureError(TextureError::E_FAIL_, TextureError::MultiLockForWrite);
    }
    const std::uint32_t count = *word & kCountMask;
    // One more lock would carry out of the ten count bits into the mode bits, so the 1024th is
    // refused.
    if (count == kCountMask)
        ThrowTextureError(TextureError::E_FAIL_, TextureError::MultiLockForWrite);
    *word = (*word & ~(kModeMask | kCountMask)) |
            (static_cast<std::uint32_t>(mode) << kModeShift & kModeMask) | (count + 1);
    const LevelShape level = GetLevel(static_cast<std::uint32_t>(layer.MipLevel));
    LockedBits locked;
    // The lock was counted before this call, which is why a device failure has to put the word
    // back before throwing.
    const HRESULT result = LockUnit(layer, mode, rect, locked);
    if (FAILED_(result)) {
        // Undone: the count goes back and, with it at zero, the mode.
        *word = (*word & ~(kModeMask | kCountMask)) | count | (count != 0 ? held << kModeShift : 0);
        ThrowTextureError(result, TextureError::DeviceLockError);
    }
    LockedSurface record;
    record.MipLevel = layer.MipLevel;
    record.Slice = layer.Slice;
    record.Face = layer.Face;
    record.Mode = mode;
    // For a rectangle the size is the rectangle's: left 8 and right 24 give a width of 16. Pitch
    // is still the device's row step, so rows must be walked by Pitch and not by Width times
    // BytesPerTexel.
    record.Width =
        rect != nullptr ? rect->right - rect->left : static_cast<std::int32_t>(level.Width);
    record.Height =
        rect != nullptr ? rect->bottom - rect->top : static_cast<std::int32_t>(level.Height);
    record.Format = FromD3DFormat(level.Format);
    record.BytesPerTexel = GetBytesPerTexel(record.Format);
    record.Pitch = locked.Pitch;
    record.Pixels = locked.Bits;
    return record;
}

LockedSurface d3dTextureAllocator::Lock(std::int32_t mode, const SurfaceSelector& layer) {
    return LockLayer(mode, layer, nullptr);
}

LockedSurface d3dTextureAllocator::LockRect(std::int32_t mode, std::int32_t left, std::int32_t top,
                                            std::int32_t right, std::int32_t bottom,
                                            const SurfaceSelector& layer) {
    const RECT rect = ToRect(left, top, right, bottom);
    return LockLayer(mode, layer, &rect);
}

void d3dTextureAllocator::Unlock(const SurfaceSelector& layer) {
    std::uint32_t* word = WordOf(layer);
    // Unlocking a unit that holds no lock does nothing, which keeps the count from going below
    // zero.
    if (word == nullptr || (*word & kCountMask) == 0) return;
    // Called for each Unlock and not just the last, because each successful LockLayer made its own
    // device lock.
    UnlockUnit(layer);
    const std::uint32_t count = (*word & kCountMask) - 1;
    *word = (*word & ~kCountMask) | count;
    // With the last lock gone the mode is cleared as well; otherwise a finished read would go on
    // refusing writes.
    if (count == 0) *word &= ~kModeMask;
}

// Describes the texture from its top level. The usage is whatever the caller passes, not something
// read from the device. Without a texture the result is a default description.
TextureDesc d3dTextureAllocator::GetDesc(std::int32_t usage) const {
    TextureDesc desc;
    if (texture_ == nullptr) return desc;
    const LevelShape top = GetLevel(0);
    desc.Type = GetType();
    desc.Usage = usage;
    desc.Width = static_cast<std::int32_t>(top.Width);
    desc.Height = static_cast<std::int32_t>(top.Height);
    desc.Depth = GetType() == TextureVolume ? static_cast<std::int32_t>(top.Depth) : 1;
    desc.MipLevels = static_cast<std::int32_t>(GetLevelCount());
    desc.Format = FromD3DFormat(top.Format);
    return desc;
}

namespace {

// The CPU copy's surface of a unit: slices count only for volume data, faces for cube data.
SurfaceSelector CpuLayer(const _DynamicTextureData& data, std::uint32_t level, std::uint32_t unit,
                         std::int32_t allocatorType) {
    SurfaceSelector layer;
    layer.MipLevel = static_cast<std::int32_t>(level);
    // Both types must agree before a unit number is used. When plain data feeds a cube allocator,
    // the selector keeps its default face for all units, so each face receives the same CPU
    // surface.
    const std::int32_t type = data.GetDesc().Type;
    if (type == TextureVolume && allocatorType == TextureVolume) {
        layer.Slice = static_cast<std::int32_t>(unit);
    }
    if (type == TextureCube && allocatorType == TextureCube)
        layer.Face = static_cast<std::int32_t>(unit);
    return layer;
}

SurfaceSelector DeviceLayer(std::uint32_t level, std::uint32_t unit, std::int32_t type) {
    SurfaceSelector layer;
    layer.MipLevel = static_cast<std::int32_t>(level);
    // The device side needs no comparison of types: the allocator's own type decides which field
    // carries the unit.
    if (type == TextureVolume) layer.Slice = static_cast<std::int32_t>(unit);
    if (type == TextureCube) layer.Face = static_cast<std::int32_t>(unit);
    return layer;
}

bool IsDirty(const _DynamicTextureData& data, const SurfaceSelector& layer) {
    const auto& levels = data.GetLevels();
    if (layer.MipLevel >= static_cast<std::int32_t>(levels.size())) return false;
    const auto& surfaces = levels[static_cast<std::size_t>(layer.MipLevel)].GetSurfaces();
    // CpuLayer sets at most one of the two fields, so the larger one is the surface's index: slice
    // 3 with face 0 gives 3. A level or index the CPU copy does not have counts as not dirty.
    const auto index = static_cast<std::size_t>(std::max(layer.Slice, layer.Face));
    return index < surfaces.size() && surfaces[index].IsModified();
}

} // namespace

// Copies surfaces from the CPU copy to the device, all of them when forced and otherwise the
// modified ones. Levels that one side lacks are skipped: 5 device levels and 3 CPU levels copy 3.
// With the texture released there are no levels and nothing happens.
void d3dTextureAllocator::Upload(_DynamicTextureData& data, bool force) {
    const auto cpuLevels = static_cast<std::uint32_t>(data.GetLevels().size());
    for (std::uint32_t level = 0; level < std::min(GetLevelCount(), cpuLevels); ++level) {
        for (std::uint32_t unit = 0; unit < UnitsOf(GetLevel(level)); ++unit) {
            const SurfaceSelector cpu = CpuLayer(data, level, unit, GetType());
            if (!force && !IsDirty(data, cpu)) continue;
            LockedSurface from = data.Lock(LockRead, cpu);
            try {
                const SurfaceSelector device = DeviceLayer(level, unit, GetType());
                // This can throw, for example when a caller still holds the unit. The handler then
                // gives back the CPU lock taken above, which would otherwise stay held, and passes
                // the error on.
                const LockedSurface to = Lock(LockWrite, device);
                CopyLockedPixels(to, from);
                Unlock(device);
            } catch (...) {
                data.Unlock(from);
                throw;
            }
            // The CPU pixels were just read, so the record goes back with no change reported.
            from.Modified = 0;
            data.Unlock(from);
        }
    }
}

// The reverse of Upload, without a dirty test: each unit of the levels both sides have is copied.
// It takes write locks on the CPU copy and read locks on the device.
void d3dTextureAllocator::ReadBack(_DynamicTextureData& data) {
    const auto cpuLevels = static_cast<std::uint32_t>(data.GetLevels().size());
    for (std::uint32_t level = 0; level < std::min(GetLevelCount(), cpuLevels); ++level) {
        for (std::uint32_t unit = 0; unit < UnitsOf(GetLevel(level)); ++unit) {
            LockedSurface to = data.Lock(LockWrite, CpuLayer(data, level, unit, GetType()));
            try {
                const SurfaceSelector device = DeviceLayer(level, unit, GetType());
                const LockedSurface from = Lock(LockRead, device);
                CopyLockedPixels(to, from);
                Unlock(device);
            } catch (...) {
                data.Unlock(to);
                throw;
            }
            // The CPU surface was written, but it now equals the device's, so no change is
            // reported that would call for an upload.
            to.Modified = 0;
            data.Unlock(to);
        }
    }
}

void d3dTextureAllocator::Trace() const {
    DebugTrace{GetTraceName()};
    // GetLevel uses the texture without testing it, so the null case must be decided here.
    const std::int32_t format =
        texture_ != nullptr ? FromD3DFormat(GetLevel(0).Format) : FormatUndefined;
    DebugTrace(L"(Format=%s)\n") % GetFormatName(format);
}

// ---- Plain ----

IDirect3DTexture9* _PlainAllocator::GetPlainTexture() const {
    // The cast is unchecked; it holds because the creation methods of this class store
    // IDirect3DTexture9 objects.
    return static_cast<IDirect3DTexture9*>(GetTexture());
}

HRESULT _PlainAllocator::CreateTexture(const TextureDesc& desc, std::uint32_t usage,
                                       D3DFORMAT format, D3DPOOL pool) {
    IDirect3DTexture9* made = nullptr;
    const HRESULT result = device_->CreateTexture(
        static_cast<std::uint32_t>(desc.Width), static_cast<std::uint32_t>(desc.Height),
        static_cast<std::uint32_t>(desc.MipLevels), usage, format, pool, &made, nullptr);
    // SetTexture runs on success alone, so a failed creation leaves the former texture in use.
    // Create turns the returned result into an error.
    if (SUCCEEDED_(result)) SetTexture(made);
    return result;
}

void _PlainAllocator::CreateFromBuffer(const poly::PolyBuf& buffer) {
    const auto bytes = static_cast<std::uint32_t>(buffer.GetSize());
    D3DXIMAGE_INFO info;
    // The header is read first to learn the size. Passing zero or the default size instead would
    // make D3DX round up to powers of two: a 300 by 200 image would become 512 by 256.
    HRESULT result = D3DXGetImageInfoFromFileInMemory(buffer.GetData(), bytes, &info);
    if (FAILED_(result)) ThrowTextureError(result, TextureError::LoadingError);
    // The image's exact size and its own levels.
    IDirect3DTexture9* made = nullptr;
    result = D3DXCreateTextureFromFileInMemoryEx(device_, buffer.GetData(), bytes, info.Width,
                                                 info.Height, info.MipLevels, 0, D3DFMT_UNKNOWN,
                                                 D3DPOOL_MANAGED, D3DX_DEFAULT_, D3DX_FILTER_NONE_,
                                                 0, nullptr, nullptr, &made);
    if (FAILED_(result)) ThrowTextureError(result, TextureError::LoadingError);
    SetTexture(made);
}

IDirect3DSurface9* _PlainAllocator::GetSurface(const SurfaceSelector& layer) const {
    IDirect3DSurface9* surface = nullptr;
    if (GetTexture() != nullptr) {
        // Direct3D adds a reference to the surface it returns, so the caller must release it.
        // Without a texture the result is null.
        GetPlainTexture()->GetSurfaceLevel(static_cast<std::uint32_t>(layer.MipLevel), &surface);
    }
    return surface;
}

// Needs a texture to be present. If Direct3D refuses the level, the shape keeps its default
// values.
d3dTextureAllocator::LevelShape _PlainAllocator::GetLevel(std::uint32_t level) const {
    D3DSURFACE_DESC desc;
    LevelShape shape;
    if (SUCCEEDED_(GetPlainTexture()->GetLevelDesc(level, &desc))) {
        shape.Width = desc.Width;
        shape.Height = desc.Height;
        shape.Format = desc.Format;
    }
    return shape;
}

std::uint32_t _PlainAllocator::UnitOf(const SurfaceSelector&) const {
    // A plain level has one unit, so any slice or face in the selector is ignored and leads to the
    // same lock word.
    return 0;
}

HRESULT _PlainAllocator::LockUnit(const SurfaceSelector& layer, std::int32_t mode, const RECT* rect,
                                  LockedBits& locked) {
    D3DLOCKED_RECT bits;
    const HRESULT result =
        GetPlainTexture()->LockRect(static_cast<std::uint32_t>(layer.MipLevel), &bits, rect,
                                    mode == LockRead ? D3DLOCK_READONLY_ : 0);
    locked.Pitch = bits.Pitch;
    locked.Bits = static_cast<std::uint8_t*>(bits.pBits);
    return result;
}

// UnlockRect must name the same level that LockUnit locked; LockLayer and Unlock pass the selector
// through unchanged.
void _PlainAllocator::UnlockUnit(const SurfaceSelector& layer) {
    GetPlainTexture()->UnlockRect(static_cast<std::uint32_t>(layer.MipLevel));
}

const wchar_t* _PlainAllocator::GetTraceName() const {
    return L"Direct3D Plain (Standard) Texture Allocator\n";
}

// ---- Volume ----

IDirect3DVolumeTexture9* _VolumeAllocator::GetVolumeTexture() const {
    return static_cast<IDirect3DVolumeTexture9*>(GetTexture());
}

HRESULT _VolumeAllocator::CreateTexture(const TextureDesc& desc, std::uint32_t usage,
                                        D3DFORMAT format, D3DPOOL pool) {
    IDirect3DVolumeTexture9* made = nullptr;
    const HRESULT result = device_->CreateVolumeTexture(
        static_cast<std::uint32_t>(desc.Width), static_cast<std::uint32_t>(desc.Height),
        static_cast<std::uint32_t>(desc.Depth), static_cast<std::uint32_t>(desc.MipLevels), usage,
        format, pool, &made, nullptr);
    if (SUCCEEDED_(result)) SetTexture(made);
    return result;
}

void _VolumeAllocator::CreateFromBuffer(const poly::PolyBuf& buffer) {
    IDirect3DVolumeTexture9* made = nullptr;
    // The three zero sizes let D3DX take the dimensions from the file. The level count is passed
    // explicitly, because a zero there would ask for a full mip chain.
    const HRESULT result = D3DXCreateVolumeTextureFromFileInMemoryEx(
        device_, buffer.GetData(), static_cast<std::uint32_t>(buffer.GetSize()), 0, 0, 0,
        static_cast<std::uint32_t>(GetDDSMipCount(buffer.GetData(), buffer.GetSize())), 0,
        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT_, D3DX_FILTER_NONE_, 0, nullptr, nullptr,
        &made);
    if (FAILED_(result)) ThrowTextureError(result, TextureError::LoadingError);
    SetTexture(made);
}

d3dTextureAllocator::LevelShape _VolumeAllocator::GetLevel(std::uint32_t level) const {
    D3DVOLUME_DESC desc;
    LevelShape shape;
    if (SUCCEEDED_(GetVolumeTexture()->GetLevelDesc(level, &desc))) {
        shape.Width = desc.Width;
        shape.Height = desc.Height;
        shape.Depth = desc.Depth;
        shape.Format = desc.Format;
    }
    return shape;
}

std::uint32_t _VolumeAllocator::UnitOf(const SurfaceSelector& layer) const {
    // The slice is the unit, so different slices of a level have separate lock words.
    return static_cast<std::uint32_t>(layer.Slice);
}

// Locks one slice as a box of depth 1. The mode is not used: reads and writes both lock with flags
// 0, and the difference between them lives in the lock word.
HRESULT _VolumeAllocator::LockUnit(const SurfaceSelector& layer, std::int32_t, const RECT* rect,
                                   LockedBits& locked) {
    const LevelShape level = GetLevel(static_cast<std::uint32_t>(layer.MipLevel));
    D3DBOX box;
    box.Right = level.Width;
    box.Bottom = level.Height;
    if (rect != nullptr) {
        box.Left = static_cast<std::uint32_t>(rect->left);
        box.Top = static_cast<std::uint32_t>(rect->top);
        box.Right = static_cast<std::uint32_t>(rect->right);
        box.Bottom = static_cast<std::uint32_t>(rect->bottom);
    }
    box.Front = static_cast<std::uint32_t>(layer.Slice);
    // Back is exclusive, so slice 3 is the box from 3 to 4. The returned pointer is then the start
    // of that slice's data, and RowPitch is enough to walk it.
    box.Back = box.Front + 1;
    D3DLOCKED_BOX bits;
    const HRESULT result =
        GetVolumeTexture()->LockBox(static_cast<std::uint32_t>(layer.MipLevel), &bits, &box, 0);
    locked.Pitch = bits.RowPitch;
    locked.Bits = static_cast<std::uint8_t*>(bits.pBits);
    return result;
}

void _VolumeAllocator::UnlockUnit(const SurfaceSelector& layer) {
    // Direct3D unlocks a volume by level alone, so the slice is not passed on.
    GetVolumeTexture()->UnlockBox(static_cast<std::uint32_t>(layer.MipLevel));
}

const wchar_t* _VolumeAllocator::GetTraceName() const {
    return L"Direct3D Volume Texture Allocator\n";
}

// ---- Cube ----

IDirect3DCubeTexture9* _CubeAllocator::GetCubeTexture() const {
    return static_cast<IDirect3DCubeTexture9*>(GetTexture());
}

HRESULT _CubeAllocator::CreateTexture(const TextureDesc& desc, std::uint32_t usage,
                                      D3DFORMAT format, D3DPOOL pool) {
    IDirect3DCubeTexture9* made = nullptr;
    // A cube has one edge length, taken from Width; Height and Depth of the description play no
    // part.
    const HRESULT result = device_->CreateCubeTexture(static_cast<std::uint32_t>(desc.Width),
                                                      static_cast<std::uint32_t>(desc.MipLevels),
                                                      usage, format, pool, &made, nullptr);
    if (SUCCEEDED_(result)) SetTexture(made);
    return result;
}

void _CubeAllocator::CreateFromBuffer(const poly::PolyBuf& buffer) {
    IDirect3DCubeTexture9* made = nullptr;
    // As for volumes, the zero size leaves the edge length to the file while the level count is
    // given explicitly.
    const HRESULT result = D3DXCreateCubeTextureFromFileInMemoryEx(
        device_, buffer.GetData(), static_cast<std::uint32_t>(buffer.GetSize()), 0,
        static_cast<std::uint32_t>(GetDDSMipCount(buffer.GetData(), buffer.GetSize())), 0,
        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT_, D3DX_FILTER_NONE_, 0, nullptr, nullptr,
        &made);
    if (FAILED_(result)) ThrowTextureError(result, TextureError::LoadingError);
    SetTexture(made);
}

IDirect3DSurface9* _CubeAllocator::GetSurface(const SurfaceSelector& layer) const {
    IDirect3DSurface9* surface = nullptr;
    if (GetTexture() != nullptr) {
        // Face is used directly as Direct3D's face number. The returned surface carries a
        // reference the caller must release.
        GetCubeTexture()->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(layer.Face),
                                            static_cast<std::uint32_t>(layer.MipLevel), &surface);
    }
    return surface;
}

d3dTextureAllocator::LevelShape _CubeAllocator::GetLevel(std::uint32_t level) const {
    D3DSURFACE_DESC desc;
    LevelShape shape;
    // One description serves all six faces of a level, because they share size and format.
    if (SUCCEEDED_(GetCubeTexture()->GetLevelDesc(level, &desc))) {
        shape.Width = desc.Width;
        shape.Height = desc.Height;
        shape.Format = desc.Format;
    }
    return shape;
}

std::uint32_t _CubeAllocator::UnitOf(const SurfaceSelector& layer) const {
    // The face is the unit, so one face can be written while another face of the same level is
    // being read.
    return static_cast<std::uint32_t>(layer.Face);
}

HRESULT _CubeAllocator::LockUnit(const SurfaceSelector& layer, std::int32_t, const RECT* rect,
                                 LockedBits& locked) {
    D3DLOCKED_RECT bits;
    const HRESULT result =
        GetCubeTexture()->LockRect(static_cast<D3DCUBEMAP_FACES>(layer.Face),
                                   static_cast<std::uint32_t>(layer.MipLevel), &bits, rect, 0);
    locked.Pitch = bits.Pitch;
    locked.Bits = static_cast<std::uint8_t*>(bits.pBits);
    return result;
}

void _CubeAllocator::UnlockUnit(const SurfaceSelector& layer) {
    GetCubeTexture()->UnlockRect(static_cast<D3DCUBEMAP_FACES>(layer.Face),
                                 static_cast<std::uint32_t>(layer.MipLevel));
}

const wchar_t* _CubeAllocator::GetTraceName() const {
    return L"Direct3D CubeMap Texture Allocator\n";
}

// ---- Depth-stencil surface ----

_DepthStencilSurfaceAllocator::_DepthStencilSurfaceAllocator(d3dRenderer& renderer)
    : renderer_(renderer), device_(renderer.GetDevice()) {}

_DepthStencilSurfaceAllocator::~_DepthStencilSurfaceAllocator() {
    Release();
}

void _DepthStencilSurfaceAllocator::Create(const TextureDesc& desc) {
    const D3DFORMAT format = ToD3DFormat(desc.Format);
    const HRESULT check =
        renderer_.CheckDeviceFormat(D3DUSAGE_DEPTHSTENCIL_, D3DRTYPE_SURFACE, format);
    if (FAILED_(check)) ThrowTextureError(check, TextureError::NotSupported);
    // The old surface must go before surface_ is overwritten below, or its reference would be
    // lost. So a failed format check keeps the old surface, while a failed creation leaves none.
    Release();
    const HRESULT result = device_->CreateDepthStencilSurface(
        static_cast<std::uint32_t>(desc.Width), static_cast<std::uint32_t>(desc.Height), format,
        D3DMULTISAMPLE_NONE, 0, 0, &surface_, nullptr);
    if (FAILED_(result)) ThrowTextureError(result, TextureError::CreateFailed);
}

TextureDesc _DepthStencilSurfaceAllocator::GetDesc(std::int32_t usage) const {
    TextureDesc desc;
    D3DSURFACE_DESC surface;
    // No surface, or one that cannot be described, gives a default description.
    if (surface_ == nullptr || FAILED_(surface_->GetDesc(&surface))) return desc;
    desc.Type = TexturePlain;
    desc.Usage = usage;
    desc.Width = static_cast<std::int32_t>(surface.Width);
    desc.Height = static_cast<std::int32_t>(surface.Height);
    desc.Depth = 1;
    desc.MipLevels = 1;
    desc.Format = FromD3DFormat(surface.Format);
    return desc;
}

void _DepthStencilSurfaceAllocator::Release() {
    if (surface_ != nullptr) surface_->Release();
    surface_ = nullptr;
}

void _DepthStencilSurfaceAllocator::Trace() const {
    DebugTrace{L"Direct3D Plain (Standard) Surface Allocator\n"};
    // The usage argument has no effect here, as the format alone is read from the result.
    DebugTrace(L"(Format=%s)\n") % GetFormatName(GetDesc(0).Format);
}

// Copies raw bytes between two locked surfaces without converting formats. The destination sets
// the size, so the source must cover at least as many texels. A null pointer on either side means
// nothing is copied.
void CopyLockedPixels(const LockedSurface& destination, const LockedSurface& source) {
    if (destination.Pixels == nullptr || source.Pixels == nullptr) return;
    std::int64_t rowBytes = 0;
    std::int32_t rows = destination.Height;
    if (IsCompressedFormat(destination.Format) && destination.Format == source.Format) {
        // Block-compressed levels copy as rows of blocks.
        rowBytes = GetRowPitch(destination.Format, destination.Width);
        // Blocks are four texels high and a partial block still counts: height 10 gives 3 rows and
        // height 1 gives 1.
        rows = (destination.Height + 3) / 4;
    } else {
        const std::int32_t texel = std::min(destination.BytesPerTexel, source.BytesPerTexel);
        // A format without a whole number of bytes per texel cannot be copied this way, so the
        // destination is left as it is.
        if (texel <= 0) return;
        rowBytes = static_cast<std::int64_t>(destination.Width) * texel;
        // With different texel sizes each texel is placed separately and the smaller size is
        // copied. From 3 to 4 bytes, texel 5 goes from offset 15 to offset 20 in its row, and the
        // fourth destination byte keeps its value.
        if (destination.BytesPerTexel != source.BytesPerTexel) {
            for (std::int32_t y = 0; y < rows; ++y) {
                for (std::int32_t x = 0; x < destination.Width; ++x) {
                    std::memcpy(destination.Pixels +
                                    static_cast<std::int64_t>(y) * destination.Pitch +
                                    static_cast<std::int64_t>(x) * destination.BytesPerTexel,
                                source.Pixels + static_cast<std::int64_t>(y) * source.Pitch +
                                    static_cast<std::int64_t>(x) * source.BytesPerTexel,
                                static_cast<std::size_t>(texel));
                }
            }
            return;
        }
    }
    // Row by row, because the two pitches may differ and either may include padding: 100 texels of
    // 4 bytes copy 400 bytes even when the pitch is 512. The offsets are computed in 64 bits so
    // that large surfaces do not overflow.
    for (std::int32_t y = 0; y < rows; ++y) {
        std::memcpy(destination.Pixels + static_cast<std::int64_t>(y) * destination.Pitch,
                    source.Pixels + static_cast<std::int64_t>(y) * source.Pitch,
                    static_cast<std::size_t>(rowBytes));
    }
}

} // namespace d3dRender
} // namespace render
