#include "Common/Engine/CompareTextures.h"

#include <algorithm>
#include <vector>

#include "Common/BaseComponents/Common/StringHelpers.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/TextureFormats.h"

namespace render {

namespace {

bool IsBlockCompressed(std::int32_t format) {
    return format >= FormatDXT1 && format <= FormatDXT5;
}

bool HasPixelData(const TextureDesc& desc) {
    return desc.Usage == UsageStatic || desc.Usage == UsageDynamic;
}

// One layer of both textures: read back (block-compressed) or locked for reading.
bool SameLayer(const TexturePtr& a, const TexturePtr& b, std::int32_t format,
               const SurfaceSelector& layer) {
    if (IsBlockCompressed(format)) {
        LockedSurface pixelsA = ReadTexturePixels(a, layer);
        LockedSurface pixelsB = ReadTexturePixels(b, layer);
        const bool same = ComparePixels(pixelsA, pixelsB).Equal;
        FreePixelData(pixelsA);
        FreePixelData(pixelsB);
        return same;
    }
    const TextureImplPtr implA = a->GetImpl();
    const TextureImplPtr implB = b->GetImpl();
    if (!implA || !implB) return implA == implB;
    const LockedSurface lockA = implA->Lock(LockRead, layer);
    LockedSurface lockB;
    try {
        lockB = implB->Lock(LockRead, layer);
    } catch (...) {
        implA->Unlock(lockA);
        throw;
    }
    const bool same = ComparePixels(lockA, lockB).Equal;
    implA->Unlock(lockA);
    implB->Unlock(lockB);
    return same;
}

template <class Layers>
std::int32_t CompareLayers(const TexturePtr& a, const TexturePtr& b, const TextureDesc& da,
                           const TextureDesc& db, Layers layers) {
    if (a->GetImpl() && a->GetImpl() == b->GetImpl()) return 0;
    if (da.MipLevels != db.MipLevels) return DifferentMipLevels;
    if (da.Width != db.Width || da.Height != db.Height) return DifferentSize;
    std::vector<SurfaceSelector> all;
    for (std::int32_t level = 0; level < da.MipLevels; ++level)
        layers(level, all);
    for (const SurfaceSelector& layer : all)
        if (!SameLayer(a, b, da.Format, layer)) return DifferentPixels;
    return 0;
}

} // namespace

std::int32_t ComparePlainTextures(const TexturePtr& a, const TexturePtr& b, const TextureDesc& da,
                                  const TextureDesc& db) {
    return CompareLayers(a, b, da, db, [](std::int32_t level, std::vector<SurfaceSelector>& out) {
        out.push_back(SurfaceSelector{level, 0, 0});
    });
}

std::int32_t CompareVolumeTextures(const TexturePtr& a, const TexturePtr& b, const TextureDesc& da,
                                   const TextureDesc& db) {
    return CompareLayers(a, b, da, db, [&](std::int32_t level, std::vector<SurfaceSelector>& out) {
        const std::int32_t slices = std::max(da.Depth >> level, 1);
        for (std::int32_t slice = 0; slice < slices; ++slice)
            out.push_back(SurfaceSelector{level, slice, 0});
    });
}

std::int32_t CompareCubeTextures(const TexturePtr& a, const TexturePtr& b, const TextureDesc& da,
                                 const TextureDesc& db) {
    return CompareLayers(a, b, da, db, [](std::int32_t level, std::vector<SurfaceSelector>& out) {
        for (std::int32_t face = 0; face < 6; ++face)
            out.push_back(SurfaceSelector{level, 0, face});
    });
}

LockedSurface ReadTexturePixels(const TexturePtr& texture, const SurfaceSelector& layer) {
    Renderer* renderer = GetRenderer();
    if (renderer == nullptr) return LockedSurface();
    return renderer->LockARGB(texture, nullptr, -1, -1, 2, layer);
}

std::int32_t CompareTextures(const TexturePtr& a, const TexturePtr& b, std::int32_t flags) {
    if (!a && !b) return 0;
    if (!a || !b) return OneTextureMissing;
    const TextureDesc da = a->GetDescription();
    const TextureDesc db = b->GetDescription();

    if ((flags & DifferentFileName) && !(flags & CompareSkipFileName)) {
        const bool staticA = da.Usage == UsageStatic;
        const bool staticB = db.Usage == UsageStatic;
        if (staticA != staticB) return DifferentUsage;
        if (staticA) {
            const TextureDataPtr dataA = a->GetData();
            const TextureDataPtr dataB = b->GetData();
            const std::wstring nameA = dataA ? dataA->GetName() : std::wstring();
            const std::wstring nameB = dataB ? dataB->GetName() : std::wstring();
            if (common::CompareNoCase(nameA, nameB) != 0) return DifferentFileName;
        }
    }
    if ((flags & DifferentType) && da.Type != db.Type) return DifferentType;
    if ((flags & DifferentUsage) && da.Usage != db.Usage) return DifferentUsage;
    if (flags & DifferentSize) {
        if (da.Width != db.Width || da.Height != db.Height) return DifferentSize;
        if (da.Type == TextureVolume) {
            if (db.Type != TextureVolume) return DifferentType;
            if (da.Depth != db.Depth) return DifferentSize;
        } else if (db.Type == TextureVolume) {
            return DifferentType;
        }
    }
    if (flags & DifferentFormat) {
        if (da.Format != db.Format) return DifferentFormat;
        if (da.Usage == UsageRenderTarget) {
            if (db.Usage != UsageRenderTarget) return DifferentUsage;
            if (da.Depth != db.Depth) return DifferentFormat;
        } else if (db.Usage == UsageRenderTarget) {
            return DifferentUsage;
        }
    }
    if ((flags & DifferentMipLevels) && da.MipLevels != db.MipLevels) return DifferentMipLevels;
    if (flags & DifferentPixels) {
        if (!HasPixelData(da) || !HasPixelData(db))
            return da.Usage != db.Usage ? DifferentUsage : 0;
        if (da.Type != db.Type) return DifferentType;
        switch (da.Type) {
            case TextureProxy:
                return 0;
            case TexturePlain:
                return ComparePlainTextures(a, b, da, db);
            case TextureVolume:
                return CompareVolumeTextures(a, b, da, db);
            case TextureCube:
                return CompareCubeTextures(a, b, da, db);
            default:
                return DifferentPixels;
        }
    }
    return 0;
}

} // namespace render
