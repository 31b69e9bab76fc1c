#pragma once
// Image files in memory, decoded into surfaces of one format and encoded back. Each decoder
// checks every size, pitch and count of its header against the bytes it was given before it
// allocates anything, and never reads past their end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/D3DX9/D3DX9Tex.h"

namespace platform {
namespace image {

// Sides and depths beyond these are refused as lies.
constexpr std::uint32_t kLargestSide = 16384;
constexpr std::uint32_t kLargestDepth = 2048;

// One level of one face: `Depth` slices of rows of RowBytes(Format, Width) bytes.
struct Surface {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t Depth = 1;
    std::uint32_t RowPitch = 0;
    std::uint32_t SlicePitch = 0;
    std::vector<std::uint8_t> Bytes;
};

struct Image {
    // What the file holds (a 24-bit file gives R8G8B8, an 8-bit one P8).
    D3DXIMAGE_INFO Info;
    // The format of the surfaces (24-bit and palette images are widened to 32 bits).
    D3DFORMAT Texels = D3DFMT_UNKNOWN;
    // Face after face (six for a cube map), each its levels from the largest.
    std::vector<Surface> Surfaces;
    std::uint32_t Faces = 1;

    const Surface& At(std::uint32_t face, std::uint32_t level) const {
        return Surfaces[face * Info.MipLevels + level];
    }
};

// A surface of that shape, zero-filled; false when the format has no layout here.
bool MakeSurface(D3DFORMAT format, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                 Surface& surface);

// An image of one 32-bit surface of that size, zero-filled.
void MakeImage(D3DXIMAGE_FILEFORMAT fileFormat, D3DFORMAT infoFormat, D3DFORMAT texels,
               std::uint32_t width, std::uint32_t height, bool infoOnly, Image& image);
// An image file may not claim more texels than its bytes can hold at this ratio (what the
// best compression of the formats reaches): a lie caught before anything is allocated.
constexpr std::uint64_t kLargestCompression = 4096;

// Reads the header only (infoOnly) or the whole file. D3DXERR_INVALIDDATA_ for a file no
// decoder accepts.
HRESULT Decode(const std::uint8_t* data, std::size_t size, bool infoOnly, Image& image);

HRESULT DecodeDds(const std::uint8_t* data, std::size_t size, bool infoOnly, Image& image);
HRESULT DecodeBmp(const std::uint8_t* data, std::size_t size, bool infoOnly, Image& image);
HRESULT DecodeTga(const std::uint8_t* data, std::size_t size, bool infoOnly, Image& image);
HRESULT DecodePng(const std::uint8_t* data, std::size_t size, bool infoOnly, Image& image);
HRESULT DecodeJpeg(const std::uint8_t* data, std::size_t size, bool infoOnly, Image& image);

// DDS keeps the image's format and every surface; the others take level 0 of face 0 as ARGB.
HRESULT EncodeDds(const Image& image, std::vector<std::uint8_t>& file);
HRESULT EncodeBmp(const Image& image, std::vector<std::uint8_t>& file);
HRESULT EncodePng(const Image& image, std::vector<std::uint8_t>& file);
HRESULT EncodeJpeg(const Image& image, std::vector<std::uint8_t>& file);

// Little-endian words of a file.
inline std::uint32_t ReadU32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}
inline std::uint16_t ReadU16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}
inline void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
inline void AppendU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

} // namespace image
} // namespace platform
