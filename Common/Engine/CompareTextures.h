#pragma once
#include <cstdint>

#include "Common/Engine/Texture.h"
#include "Common/Engine/TextureLock.h"

namespace render {

// What CompareTextures reports (one bit, the first difference found) and what the caller asks
// it to compare (the same bits, and CompareSkipFileName).
enum TextureDifference : std::int32_t {
    DifferentType = 0x1,
    DifferentUsage = 0x2,
    DifferentSize = 0x4,
    DifferentFormat = 0x8,
    DifferentMipLevels = 0x10,
    DifferentPixels = 0x20,
    OneTextureMissing = 0x40,
    DifferentFileName = 0x80,
    // A check flag only: the file-name check is skipped even when DifferentFileName is asked.
    CompareSkipFileName = 0x100,
};

// Whether two textures differ in what the check flags ask, as the bit of the first difference
// found; 0 when none is. Pixel data are compared layer by layer through the implementations'
// locks (block-compressed formats through the renderer's ARGB read-back).
std::int32_t CompareTextures(const TexturePtr& a, const TexturePtr& b, std::int32_t flags);

// The pixel data of two textures of one type, by their descriptions: 0, DifferentSize,
// DifferentMipLevels or DifferentPixels.
std::int32_t ComparePlainTextures(const TexturePtr& a, const TexturePtr& b, const TextureDesc& da,
                                  const TextureDesc& db);
std::int32_t CompareVolumeTextures(const TexturePtr& a, const TexturePtr& b, const TextureDesc& da,
                                   const TextureDesc& db);
std::int32_t CompareCubeTextures(const TexturePtr& a, const TexturePtr& b, const TextureDesc& da,
                                 const TextureDesc& db);

// A layer's pixels as 32-bit ARGB texels at its own size, through the process-wide renderer
// (an empty record without one). Free them with FreePixelData.
LockedSurface ReadTexturePixels(const TexturePtr& texture, const SurfaceSelector& layer);

} // namespace render
