/*
 * Compares the surface records that texture locks and read-backs produce, and releases the pixels
 * of read-backs; it works on the records alone and calls no texture.
 */
#include "Common/Engine/TextureLock.h"

#include <cstring>

namespace render {

void FreePixelData(LockedSurface& surface) {
    surface.OwnedPixels.reset();
    surface.Pixels = nullptr;
}

PixelComparison ComparePixels(const LockedSurface& a, const LockedSurface& b) {
    PixelComparison result;
    if (a.Height != b.Height || a.Width != b.Width || a.Pitch != b.Pitch) return result;
    std::int64_t rowBytes = static_cast<std::int64_t>(a.Width) * a.BytesPerTexel;
    // Bytes after a row's texels are padding and are left out: 3 texels of 2 bytes in a pitch of 8
    // compare 6 bytes.
    if (a.BytesPerTexel <= 0 || rowBytes > a.Pitch) rowBytes = a.Pitch;
    result.Equal = true;
    for (std::int32_t row = 0; row < a.Height; ++row) {
        ++result.RowsCompared;
        const std::int64_t offset = static_cast<std::int64_t>(row) * a.Pitch;
        if (rowBytes > 0 && std::memcmp(a.Pixels + offset, b.Pixels + offset,
                                        static_cast<std::size_t>(rowBytes)) != 0) {
            result.Equal = false;
            break;
        }
    }
    return result;
}

} // namespace render
