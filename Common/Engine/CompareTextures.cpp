/*
 * Finds the first difference between two textures, going from cheap description checks to pixel
 * data. CompareTextures handles the flags and picks a comparison by texture type; that function
 * lists the layers (mip levels, slices or faces) and gives the list to CompareLayers, which stops
 * at the first layer that differs. SameLayer either locks both surfaces directly or has the
 * renderer decode them to ARGB. Small guard objects hold the locks and read-backs, so each is
 * released on every way out of the comparison.
 */
#include "Common/Engine/CompareTextures.h"

#include <algorithm>
#include <vector>

#include "Common/BaseComponents/Common/StringHelpers.h"
#include "Common/Engine/ConsoleTexture.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/StandardEffectSupport.h"
#include "Common/Engine/TextureFormats.h"

namespace render {
namespace {

constexpr std::int32_t kCubeFaces = 6;
// LockARGB's fit mode for a read-back at the surface's own size.
constexpr std::int32_t kFitWhole = 2;

bool HasPixelData(const TextureDesc& desc) {
    return desc.Usage == UsageStatic || desc.Usage == UsageDynamic;
}

const std::wstring& FileName(const Texture& texture) {
    static const std::wstring none;
    const TextureDataPtr data = texture.GetData();
    return data ? data->GetName() : none;
}

// A surface locked for reading, unlocked when it goes.
class ReadLock {
public:
    // The guard keeps a reference to the implementation, which must outlive it. SameLayer declares
    // its implementation pointers before the locks, so the locks are destroyed first.
    ReadLock(TextureImpl& impl, const SurfaceSelector& layer)
        : impl_(impl), surface_(impl.Lock(LockRead, layer)) {}
    ~ReadLock() { impl_.Unlock(surface_); }
    // A copy would unlock the same surface a second time.
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;

    const LockedSurface& Surface() const { return surface_; }

private:
    TextureImpl& impl_;
    LockedSurface surface_;
};

// A read-back, freed when it goes.
class ReadBack {
public:
    ReadBack(const TexturePtr& texture, const SurfaceSelector& layer)
        : surface_(ReadTexturePixels(texture, layer)) {}
    ~ReadBack() { FreePixelData(surface_); }
    // A copy would free the same pixels a second time.
    ReadBack(const ReadBack&) = delete;
    ReadBack& operator=(const ReadBack&) = delete;

    const LockedSurface& Surface() const { return surface_; }

private:
    LockedSurface surface_;
};

// A locked block-compressed surface seen as rows of 4 x 4 blocks, so that rows are compared
// within the surface's bytes.
LockedSurface AsBlockRows(LockedSurface surface) {
    // Sizes round up, since a partly covered block is still stored whole: 10 x 6 texels become 3 x
    // 2 blocks. Each block then counts as one wide texel.
    surface.Width = (surface.Width + 3) / 4;
    surface.Height = (surface.Height + 3) / 4;
    surface.BytesPerTexel = GetBytesPerBlock(surface.Format);
    return surface;
}

bool IsConsoleTexture(const TextureImpl& impl) {
    return dynamic_cast<const ConsoleTextureImpl*>(&impl) != nullptr;
}

// Whether one layer of the two textures holds the same pixels. Block-compressed layers are
// decoded by the back end and compared texel by texel, so that two encodings of one image are
// equal; the console back end decodes nothing, so its textures compare their bytes.
bool SameLayer(const TexturePtr& a, const TexturePtr& b, std::int32_t format,
               const SurfaceSelector& layer) {
    const TextureImplPtr implA = a->GetImpl();
    const TextureImplPtr implB = b->GetImpl();
    // A texture made without a back end has nothing to lock.
    if (!implA || !implB) return implA == implB;
    const bool compressed = IsCompressedFormat(format);
    if (compressed && !(IsConsoleTexture(*implA) && IsConsoleTexture(*implB))) {
        const ReadBack pixelsA(a, layer);
        const ReadBack pixelsB(b, layer);
        return ComparePixels(pixelsA.Surface(), pixelsB.Surface()).Equal;
    }
    // The callers have already returned for textures that share an implementation, so these two
    // locks are on different objects.
    const ReadLock lockA(*implA, layer);
    const ReadLock lockB(*implB, layer);
    if (compressed) {
        return ComparePixels(AsBlockRows(lockA.Surface()), AsBlockRows(lockB.Surface())).Equal;
    }
    return ComparePixels(lockA.Surface(), lockB.Surface()).Equal;
}

// The checks every pixel comparison starts with, then each layer the list names.
std::int32_t CompareLayers(const TexturePtr& a, const TexturePtr& b, const TextureDesc& descA,
                           const TextureDesc& descB, const std::vector<SurfaceSelector>& layers) {
    // The layer list was built from the first texture's description, so mip count and size must
    // match before the second texture is locked with it.
    if (descA.MipLevels != descB.MipLevels) return DifferentMipLevels;
    if (descA.Width != descB.Width || descA.Height != descB.Height) return DifferentSize;
    for (const SurfaceSelector& layer : layers) {
        if (!SameLayer(a, b, descA.Format, layer)) return DifferentPixels;
    }
    return 0;
}

// Textures sharing an implementation are equal without any lock. Two missing implementations don't
// count as shared here; SameLayer deals with them.
bool SameImpl(const TexturePtr& a, const TexturePtr& b) {
    return a->GetImpl() && a->GetImpl() == b->GetImpl();
}

} // namespace

std::int32_t ComparePlainTextures(const TexturePtr& a, const TexturePtr& b, const TextureDesc& da,
                                  const TextureDesc& db) {
    if (SameImpl(a, b)) return 0;
    std::vector<SurfaceSelector> layers;
    for (std::int32_t level = 0; level < da.MipLevels; ++level)
        layers.push_back({level, 0, 0});
    return CompareLayers(a, b, da, db, layers);
}

std::int32_t CompareVolumeTextures(const TexturePtr& a, const TexturePtr& b, const TextureDesc& da,
                                   const TextureDesc& db) {
    if (SameImpl(a, b)) return 0;
    std::vector<SurfaceSelector> layers;
    for (std::int32_t level = 0; level < da.MipLevels; ++level) {
        // Depth halves with each mip level but stays at least 1: a depth of 4 with 4 levels gives
        // 4, 2, 1 and 1 slices, 8 layers in all.
        const std::int32_t slices = std::max(da.Depth >> level, 1);
        for (std::int32_t slice = 0; slice < slices; ++slice)
            layers.push_back({level, slice, 0});
    }
    return CompareLayers(a, b, da, db, layers);
}

std::int32_t CompareCubeTextures(const TexturePtr& a, const TexturePtr& b, const TextureDesc& da,
                                 const TextureDesc& db) {
    if (SameImpl(a, b)) return 0;
    std::vector<SurfaceSelector> layers;
    // Each mip level has its six faces, so 3 levels make 18 layers.
    for (std::int32_t level = 0; level < da.MipLevels; ++level) {
        for (std::int32_t face = 0; face < kCubeFaces; ++face)
            layers.push_back({level, 0, face});
    }
    return CompareLayers(a, b, da, db, layers);
}

LockedSurface ReadTexturePixels(const TexturePtr& texture, const SurfaceSelector& layer) {
    return RequireRenderer().LockARGB(texture, nullptr, -1, -1, kFitWhole, layer);
}

// The order of the checks decides which bit is reported when several things differ. The result can
// also be a bit the caller did not ask for, such as DifferentUsage from the file-name check, so
// any non-zero value has to be taken as a difference.
std::int32_t CompareTextures(const TexturePtr& a, const TexturePtr& b, std::int32_t flags) {
    if (!a && !b) return 0;
    if (!a || !b) return OneTextureMissing;
    const TextureDesc da = a->GetDescription();
    const TextureDesc db = b->GetDescription();

    // File names are compared, ignoring case, when both textures are static. If just one is static
    // the usage is reported instead, and if neither is, the check passes.
    if ((flags & DifferentFileName) && !(flags & CompareSkipFileName)) {
        const bool staticA = da.Usage == UsageStatic;
        const bool staticB = db.Usage == UsageStatic;
        if (staticA != staticB) return DifferentUsage;
        if (staticA && common::CompareNoCase(FileName(*a), FileName(*b)) != 0) {
            return DifferentFileName;
        }
    }
    if ((flags & DifferentType) && da.Type != db.Type) return DifferentType;
    if ((flags & DifferentUsage) && da.Usage != db.Usage) return DifferentUsage;
    if (flags & DifferentSize) {
        if (da.Width != db.Width || da.Height != db.Height) return DifferentSize;
        // Depth is a size for volumes alone, so a volume set against another type is reported as a
        // type difference even if only the size was asked for.
        const bool volumeA = da.Type == TextureVolume;
        const bool volumeB = db.Type == TextureVolume;
        if (volumeA != volumeB) return DifferentType;
        if (volumeA && da.Depth != db.Depth) return DifferentSize;
    }
    if (flags & DifferentFormat) {
        if (da.Format != db.Format) return DifferentFormat;
        // The usages must agree before the depth fields are compared as formats, because the field
        // means something else outside render targets.
        const bool targetA = da.Usage == UsageRenderTarget;
        const bool targetB = db.Usage == UsageRenderTarget;
        if (targetA != targetB) return DifferentUsage;
        // The depth field of a render target is its depth-stencil format.
        if (targetA && da.Depth != db.Depth) return DifferentFormat;
    }
    if ((flags & DifferentMipLevels) && da.MipLevels != db.MipLevels) return DifferentMipLevels;
    if (!(flags & DifferentPixels)) return 0;
    // When either texture is neither static nor dynamic, no pixels are read and the usage decides:
    // two render targets count as equal, a render target and a static texture do not.
    if (!HasPixelData(da) || !HasPixelData(db)) return da.Usage != db.Usage ? DifferentUsage : 0;
    // The switch looks at the first texture's type alone, so the types have to match even when
    // DifferentType was not asked for.
    if (da.Type != db.Type) return DifferentType;
    switch (da.Type) {
        // Proxies count as equal here without a lock.
        case TextureProxy:
            return 0;
        case TexturePlain:
            return ComparePlainTextures(a, b, da, db);
        case TextureVolume:
            return CompareVolumeTextures(a, b, da, db);
        case TextureCube:
            return CompareCubeTextures(a, b, da, db);
        // An unknown type can't be compared, so it is reported as different and not passed off as
        // equal.
        default:
            return DifferentPixels;
    }
}

} // namespace render
