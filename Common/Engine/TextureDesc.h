#pragma once
#include <cstdint>

#include <boost/serialization/access.hpp>

#include "Common/Engine/TextureFormats.h"

namespace render {

enum TextureType : std::int32_t {
    TextureProxy = 0,
    TexturePlain = 1, // two-dimensional
    TextureVolume = 2,
    TextureCube = 3,
};

enum TextureUsage : std::int32_t {
    UsageStatic = 0,
    UsageDynamic = 1,
    UsageRenderTarget = 2,
    UsageDepthStencil = 3,
    UsageShadowMap = 4,
};

// What a texture is: kind, use, size, levels and format.
struct TextureDesc {
    std::int32_t Type = TextureProxy;
    std::int32_t Usage = UsageStatic;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // Slices of a volume texture; for render targets and shadow maps, the format code of the
    // depth-stencil buffer.
    std::int32_t Depth = 0;
    // 0: a full chain down to 1 x 1.
    std::int32_t MipLevels = 0;
    std::int32_t Format = FormatUndefined;

    bool operator==(const TextureDesc& other) const;
    bool operator!=(const TextureDesc& other) const { return !(*this == other); }

private:
    friend class boost::serialization::access;
    // "Type", "Usage", "Width", "Height", "MipLevels", "Depth", "Format": the levels come
    // before the depth in files.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Writes the description to the debugger output.
void DumpTextureDesc(const TextureDesc& desc);

} // namespace render
