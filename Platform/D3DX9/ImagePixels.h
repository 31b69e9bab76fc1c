#pragma once
// Texels of every format the image functions convert: read as 32-bit ARGB (8 bits a channel),
// written back, scaled; block-compressed formats are decoded but never encoded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Direct3D9/D3D9Types.h"

namespace platform {
namespace image {

// Rows of texels, or of 4 x 4 blocks for a compressed format.
std::uint32_t RowCount(D3DFORMAT format, std::uint32_t height);
// Bytes of a row as defined above; 0 for a format without a layout here.
std::uint64_t RowBytes(D3DFORMAT format, std::uint32_t width);
bool IsBlockCompressed(D3DFORMAT format);
// Whether the format's texels can be read (CanRead) and written (CanWrite) as ARGB.
bool CanRead(D3DFORMAT format);
bool CanWrite(D3DFORMAT format);
bool HasAlpha(D3DFORMAT format);

// A rectangle of texels as ARGB, row after row: width x height values. The rectangle lies
// within the texels the pitch and rows hold (the caller checked it).
struct Rect {
    std::uint32_t Left = 0;
    std::uint32_t Top = 0;
    std::uint32_t Right = 0;
    std::uint32_t Bottom = 0;
    std::uint32_t Width() const { return Right - Left; }
    std::uint32_t Height() const { return Bottom - Top; }
};
std::vector<std::uint32_t> ReadARGB(D3DFORMAT format, const std::uint8_t* texels,
                                    std::uint32_t pitch, const Rect& rect);
// Writes width x height ARGB values at texels (the rectangle's first texel).
void WriteARGB(D3DFORMAT format, std::uint8_t* texels, std::uint32_t pitch, std::uint32_t width,
               std::uint32_t height, const std::uint32_t* argb);

enum class Filter { None, Point, Box };
// The filter of a D3DX filter word (its low byte; D3DX_DEFAULT_ is a box).
Filter FilterOf(std::uint32_t filter);
// Scales width x height texels to the new size. None copies what overlaps and leaves the rest
// transparent black.
std::vector<std::uint32_t> Scale(const std::vector<std::uint32_t>& texels, std::uint32_t width,
                                 std::uint32_t height, std::uint32_t newWidth,
                                 std::uint32_t newHeight, Filter filter);

} // namespace image
} // namespace platform
