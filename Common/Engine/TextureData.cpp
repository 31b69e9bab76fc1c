/*
 * Keeps what is needed to make a texture again: a name, a description or the pixels themselves,
 * plus the archive code for them. The dynamic kind builds its levels from GetLevelShapes, and the
 * levels read from an archive are judged by the same function. Locking runs through FindSurface,
 * which turns a selector into a surface, TakeSurface, which takes the lock or throws, and
 * MakeRecord, whose record lets Unlock find the surface again. Each successful lock needs an
 * Unlock with its record to release it.
 */
#include "Common/Engine/TextureData.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/format.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/throw_exception.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/Engine/TextureError.h"
#include "Platform/Win32/DebugOutput.h"

namespace render {

// ---- TextureData ----

TextureData::~TextureData() = default;

const std::wstring& TextureData::GetName() const {
    static const std::wstring empty;
    return empty;
}

TextureDesc TextureData::GetDesc() const {
    return TextureDesc();
}

void TextureData::Dump() const {
    platform::OutputDebugStringW(L"Basic Texture Data\n");
}

template <class Archive>
void TextureData::serialize(Archive&, const unsigned int) {}

// Each call wraps the same function-local object. It has static storage, so it must not be deleted
// through its reference count; MakeStatic runs before the first intrusive pointer to it exists.
TextureDataPtr GetNullTextureData() {
    static TextureData* const data = [] {
        static TextureData instance;
        instance.MakeStatic();
        return &instance;
    }();
    return TextureDataPtr(data);
}

namespace {

void DumpName(const std::wstring& name) {
    platform::OutputDebugStringW((boost::wformat(L"Name=%s\n") % name).str());
}

// The base part of every kind, under "TextureData".
template <class Derived>
decltype(auto) TextureDataBase(Derived& data) {
    return boost::serialization::make_nvp("TextureData",
                                          boost::serialization::base_object<TextureData>(data));
}

// Bad levels are reported as an archive exception, so whoever loads handles them like a damaged
// stream.
[[noreturn]] void RefuseLevels(const char* detail) {
    boost::serialization::throw_exception(boost::archive::archive_exception(
        boost::archive::archive_exception::input_stream_error, detail));
}

} // namespace

// ---- _StaticTextureData ----

_StaticTextureData::_StaticTextureData(const std::wstring& name) : name_(name) {}

_StaticTextureData::_StaticTextureData(const TextureDesc& desc) : desc_(desc) {}

void _StaticTextureData::Dump() const {
    platform::OutputDebugStringW(L"Static Texture Data\n");
    DumpName(name_);
}

template <class Archive>
void _StaticTextureData::serialize(Archive& ar, const unsigned int) {
    ar& TextureDataBase(*this);
    ar& boost::serialization::make_nvp("Name", name_);
}

// ---- Level shapes ----

std::vector<TextureLevelShape> GetLevelShapes(const TextureDesc& desc) {
    std::vector<TextureLevelShape> shapes;
    // A size that has reached 1 stays there while the others go on shrinking. Odd sizes round
    // down: 5 gives 2, then 1.
    const auto halve = [](std::int32_t size) { return size > 1 ? size / 2 : size; };
    // A count of 0 sets no limit. The test runs after a level is added, so a count of 1 yields
    // just the first level.
    const auto reachedCount = [&] {
        return desc.MipLevels != 0 && shapes.size() == static_cast<std::size_t>(desc.MipLevels);
    };
    // A dimension below 1 never reaches the 1 x 1 level: such a texture has no levels.
    switch (desc.Type) {
        // An 8 x 2 texture with count 0 gives 8 x 2, 4 x 1, 2 x 1 and 1 x 1; with count 2 it stops
        // after 4 x 1.
        case TexturePlain: {
            std::int32_t width = desc.Width;
            std::int32_t height = desc.Height;
            if (width < 1 || height < 1) break;
            while (true) {
                shapes.push_back({width, height, 1});
                if (reachedCount() || (width == 1 && height == 1)) break;
                width = halve(width);
                height = halve(height);
            }
            break;
        }
        // Depth shrinks too and is the surface count of the level: 4 x 4 x 2 gives levels of 2, 1
        // and 1 surfaces.
        case TextureVolume: {
            std::int32_t width = desc.Width;
            std::int32_t height = desc.Height;
            std::int32_t depth = desc.Depth;
            if (width < 1 || height < 1 || depth < 1) break;
            while (true) {
                shapes.push_back({width, height, depth});
                if (reachedCount() || (width == 1 && height == 1 && depth == 1)) break;
                width = halve(width);
                height = halve(height);
                depth = halve(depth);
            }
            break;
        }
        // Height is not read here, and the six faces remain at every level.
        case TextureCube: {
            std::int32_t width = desc.Width;
            if (width < 1) break;
            while (true) {
                shapes.push_back({width, width, 6});
                if (reachedCount() || width == 1) break;
                width = halve(width);
            }
            break;
        }
        default:
            break;
    }
    return shapes;
}

// ---- _DynamicTextureData ----

_DynamicTextureData::_DynamicTextureData(const TextureDesc& desc) {
    SetDescription(desc);
}

// The stored description is adjusted to what was built, because CheckLevels compares the two after
// a load. A cube map takes its width as height, and an 8 x 2 plain texture requested with 0 levels
// ends up with MipLevels 4. Old levels are dropped even if the description is unchanged.
void _DynamicTextureData::SetDescription(const TextureDesc& desc) {
    levels_.clear();
    desc_ = desc;
    if (desc_.Type == TextureCube) desc_.Height = desc_.Width;
    for (const TextureLevelShape& shape : GetLevelShapes(desc_)) {
        levels_.emplace_back(shape.Width, shape.Height, desc_.Format, shape.Surfaces);
    }
    desc_.MipLevels = static_cast<std::int32_t>(levels_.size());
}

void _DynamicTextureData::Dump() const {
    platform::OutputDebugStringW(L"Dynamic Texture Data\n");
    DumpName(GetName());
    DumpTextureDesc(desc_);
}

// Returns null when the selector names no surface. The level is set as soon as the mip level is
// valid, even if the surface index then fails, so callers rely on it only after a non-null result.
TextureMipLevelData::SurfaceData* _DynamicTextureData::FindSurface(const SurfaceSelector& selector,
                                                                   TextureMipLevelData*& level) {
    if (selector.MipLevel < 0 || static_cast<std::size_t>(selector.MipLevel) >= levels_.size()) {
        return nullptr;
    }
    level = &levels_[static_cast<std::size_t>(selector.MipLevel)];
    // A plain texture ignores Slice and Face and uses surface 0. Slices run out sooner in smaller
    // levels: with depth 4, slice 3 exists in level 0 but not in level 1, which has two.
    std::int32_t index = 0;
    if (desc_.Type == TextureVolume) index = selector.Slice;
    if (desc_.Type == TextureCube) index = selector.Face;
    auto& surfaces = level->GetSurfaces();
    if (index < 0 || static_cast<std::size_t>(index) >= surfaces.size()) return nullptr;
    return &surfaces[static_cast<std::size_t>(index)];
}

namespace {

constexpr std::int32_t kMaxLockMode = 0x3F; // the lock word keeps six bits of mode

TextureMipLevelData::SurfaceData& TakeSurface(TextureMipLevelData::SurfaceData* surface,
                                              std::int32_t mode) {
    // The mode is checked first, so a bad one is reported even if the surface is missing too.
    // Valid modes are 1 to 63.
    if (mode < 1 || mode > kMaxLockMode) {
        throw TextureError{TextureError::E_FAIL_, TextureError::InvalidLockMode};
    }
    if (surface == nullptr) {
        throw TextureError{TextureError::E_FAIL_, TextureError::DeviceLockError};
    }
    if (!surface->TakeLock(mode)) {
        throw TextureError{TextureError::E_FAIL_, TextureError::MultiLockForWrite};
    }
    return *surface;
}

// The selector is copied because Unlock finds the surface by these three numbers, not by the pixel
// pointer. Pixels is left to the caller.
LockedSurface MakeRecord(const TextureMipLevelData& level, std::int32_t mode,
                         const SurfaceSelector& selector) {
    LockedSurface record;
    record.MipLevel = selector.MipLevel;
    record.Slice = selector.Slice;
    record.Face = selector.Face;
    record.Mode = mode;
    record.Width = level.GetWidth();
    record.Height = level.GetHeight();
    record.BytesPerTexel = level.GetBytesPerTexel();
    record.Pitch = level.GetPitch();
    record.Format = level.GetFormat();
    return record;
}

} // namespace

LockedSurface _DynamicTextureData::Lock(std::int32_t mode, const SurfaceSelector& selector) {
    TextureMipLevelData* level = nullptr;
    auto& surface = TakeSurface(FindSurface(selector, level), mode);
    LockedSurface record = MakeRecord(*level, mode, selector);
    record.Pixels = surface.GetPixels();
    return record;
}

LockedSurface _DynamicTextureData::LockRegion(std::int32_t mode, std::int32_t left,
                                              std::int32_t top, std::int32_t right,
                                              std::int32_t bottom,
                                              const SurfaceSelector& selector) {
    TextureMipLevelData* level = nullptr;
    TextureMipLevelData::SurfaceData* found = FindSurface(selector, level);
    // The rectangle is checked before the lock is taken, so a refused one holds nothing.
    if (found != nullptr && (left < 0 || top < 0 || right < left || bottom < top ||
                             right > level->GetWidth() || bottom > level->GetHeight())) {
        // TakeSurface turns this null into DeviceLockError, as for a selector outside the texture.
        // A rectangle of zero width or height is accepted.
        found = nullptr;
    }
    auto& surface = TakeSurface(found, mode);
    LockedSurface record = MakeRecord(*level, mode, selector);
    // Only the size shrinks to the rectangle; Pitch stays that of the whole level, so it still
    // steps from row to row.
    record.Width = right - left;
    record.Height = bottom - top;
    if (std::uint8_t* pixels = surface.GetPixels()) {
        const std::int32_t format = level->GetFormat();
        std::int64_t offset = 0;
        // With a pitch of 64 and 4 bytes per texel, left 3 and top 2 give 12 + 128 = 140. For DXT1
        // with the same pitch, left 8 and top 4 give 16 + 64 = 80.
        if (IsCompressedFormat(format)) {
            // Compressed surfaces are addressed by 4 x 4 blocks.
            offset = static_cast<std::int64_t>(left / 4) * GetBytesPerBlock(format) +
                     static_cast<std::int64_t>(top / 4) * level->GetPitch();
        } else {
            offset = static_cast<std::int64_t>(left) * level->GetBytesPerTexel() +
                     static_cast<std::int64_t>(top) * level->GetPitch();
        }
        record.Pixels = pixels + offset;
    }
    return record;
}

void _DynamicTextureData::Unlock(const LockedSurface& record) {
    SurfaceSelector selector{record.MipLevel, record.Slice, record.Face};
    TextureMipLevelData* level = nullptr;
    TextureMipLevelData::SurfaceData* surface = FindSurface(selector, level);
    // A record whose surface is gone or no longer locked is ignored, so a surplus Unlock releases
    // nothing.
    if (surface == nullptr || surface->GetLockCount() == 0) return;
    surface->SetModified(record.Modified != 0);
    surface->ReleaseLock();
}

template <class Archive>
void _DynamicTextureData::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    // The items must keep the names and order that load uses.
    ar << TextureDataBase(const_cast<_DynamicTextureData&>(*this));
    ar << make_nvp("Description", desc_);
    ar << make_nvp("Levels", levels_);
}

template <class Archive>
void _DynamicTextureData::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar >> TextureDataBase(*this);
    levels_.clear();
    try {
        ar >> make_nvp("Description", desc_);
        ar >> make_nvp("Levels", levels_);
        // Runs last because it compares the description with the levels, so both must have been
        // read.
        CheckLevels();
    } catch (...) {
        // Nothing half-read stays behind.
        levels_.clear();
        desc_ = TextureDesc();
        throw;
    }
}

void _DynamicTextureData::CheckLevels() const {
    // Everything that locks and uploads trusts the levels: they are checked once, here.
    if (desc_.Type == TextureCube && desc_.Height != desc_.Width) {
        RefuseLevels("cube texture whose height differs from its width");
    }
    // A stored count of 0 with no levels passes here, but a plain 4 x 4 texture is then refused
    // below, where its full chain of three shapes is expected. A count of 5 fails there as well.
    if (desc_.MipLevels != static_cast<std::int32_t>(levels_.size())) {
        RefuseLevels("texture level count differs from its description");
    }
    const std::vector<TextureLevelShape> shapes = GetLevelShapes(desc_);
    if (shapes.size() != levels_.size()) {
        RefuseLevels("texture levels are not those of its description");
    }
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        const TextureMipLevelData& level = levels_[i];
        if (level.GetWidth() != shapes[i].Width || level.GetHeight() != shapes[i].Height ||
            level.GetSurfaces().size() != static_cast<std::size_t>(shapes[i].Surfaces)) {
            RefuseLevels("texture level dimensions are not those of its description");
        }
        if (level.GetFormat() != desc_.Format || !level.IsConsistent()) {
            RefuseLevels("texture level sizes disagree with its format");
        }
    }
}

// ---- _RenderTargetData ----

_RenderTargetData::_RenderTargetData(const TextureDesc& desc)
    : desc_(desc), viewport_(Viewport::FromSize(desc.Width, desc.Height)) {}

void _RenderTargetData::Dump() const {
    platform::OutputDebugStringW(L"RenderTarget Data\n");
    DumpTextureDesc(desc_);
}

} // namespace render

// The serialize, save and load templates are defined in this file, so they are instantiated here
// for the archives used elsewhere.
HV3_INSTANTIATE_SERIALIZE(render::TextureData)
HV3_INSTANTIATE_SERIALIZE(render::_StaticTextureData)
HV3_INSTANTIATE_SAVE_LOAD(render::_DynamicTextureData)
