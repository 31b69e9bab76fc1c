#pragma once
#include <cstdint>
#include <memory>

namespace render {

// Which surface of a texture: mip level, slice (volume textures) and face (cube maps).
struct SurfaceSelector {
    std::int32_t MipLevel = 0;
    std::int32_t Slice = 0;
    std::int32_t Face = 0;
};

// Lock modes: 1 shares the surface with other readers; every other mode is exclusive.
enum LockMode : std::int32_t {
    LockRead = 1,
    LockWrite = 2,
};

// A locked surface (or a read-back copy of one): where its pixels are and how they lie.
struct LockedSurface {
    std::int32_t MipLevel = 0;
    std::int32_t Slice = 0;
    std::int32_t Face = 0;
    // Set by the caller before Unlock when it changed the pixels.
    std::uint32_t Modified = 0;
    std::int32_t Mode = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t BytesPerTexel = 0;
    std::int32_t Pitch = 0;
    std::int32_t Format = 0;
    std::uint8_t* Pixels = nullptr;
    // A read-back copy owns its pixels here; a lock points into the texture's own memory.
    std::shared_ptr<std::uint8_t[]> OwnedPixels;
};

// Frees the pixels of a read-back record and clears its pointer.
void FreePixelData(LockedSurface& surface);

struct PixelComparison {
    std::int32_t RowsCompared = 0;
    bool Equal = false;
};

// Compares two records row by row (width x bytes per texel bytes a row, or the whole pitch
// when that is smaller or the format has no texel size), stopping at the first row that
// differs. Records of different width, height or pitch differ at once.
PixelComparison ComparePixels(const LockedSurface& a, const LockedSurface& b);

} // namespace render
