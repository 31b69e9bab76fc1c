// TGA files: an 18-byte header, an identification field, then true-colour texels of 24 or 32
// bits (BGR, BGRA), plain or run-length encoded, bottom-up unless the descriptor says top-down.
#include "Platform/D3DX9/ImageFile.h"

namespace platform {
namespace image {
namespace {

constexpr std::size_t kTgaHeader = 18;
constexpr std::uint8_t kTrueColour = 2;
constexpr std::uint8_t kTrueColourRle = 10;
constexpr std::uint8_t kTopDown = 0x20;

} // namespace

// TGA has no signature at its start, so a mismatch shows only as header fields outside what is
// handled here, reported as D3DXERR_INVALIDDATA_.
HRESULT DecodeTga(const std::uint8_t* data, std::size_t size, bool infoOnly, Image& image) {
    if (size < kTgaHeader) return D3DXERR_INVALIDDATA_;
    const std::uint8_t idLength = data[0];
    const std::uint8_t colourMap = data[1];
    const std::uint8_t type = data[2];
    const std::uint16_t width = ReadU16(data + 12);
    const std::uint16_t height = ReadU16(data + 14);
    const std::uint8_t bits = data[16];
    const bool topDown = (data[17] & kTopDown) != 0;
    if (colourMap != 0 || (type != kTrueColour && type != kTrueColourRle) ||
        (bits != 24 && bits != 32) || width == 0 || height == 0 || width > kLargestSide ||
        height > kLargestSide || kTgaHeader + idLength > size) {
        return D3DXERR_INVALIDDATA_;
    }
    const std::size_t bytes = bits / 8;
    const std::uint64_t texels = static_cast<std::uint64_t>(width) * height;
    const std::uint64_t available = size - kTgaHeader - idLength;
    // A run packet covers at most 128 texels.
    if (type == kTrueColour ? texels * bytes > available : texels > available * 128) {
        return D3DXERR_INVALIDDATA_;
    }
    MakeImage(D3DXIFF_TGA, bits == 24 ? D3DFMT_R8G8B8 : D3DFMT_A8R8G8B8,
              bits == 24 ? D3DFMT_X8R8G8B8 : D3DFMT_A8R8G8B8, width, height, infoOnly, image);
    if (infoOnly) return D3D_OK_;
    Surface& surface = image.Surfaces[0];
    const std::uint8_t* next = data + kTgaHeader + idLength;
    const std::uint8_t* end = data + size;
    // index counts texels in file order. For a bottom-up file of height 4, row 0 lands in row 3.
    // Texels without alpha get 0xFF as their fourth byte.
    auto put = [&](std::uint64_t index, const std::uint8_t* pixel) {
        const std::uint64_t row = index / width;
        const std::uint64_t column = index % width;
        std::uint8_t* target = surface.Bytes.data() +
                               (topDown ? row : height - 1 - row) * surface.RowPitch + 4 * column;
        target[0] = pixel[0];
        target[1] = pixel[1];
        target[2] = pixel[2];
        target[3] = bytes == 4 ? pixel[3] : 0xFF;
    };
    std::uint64_t index = 0;
    while (index < texels) {
        // A plain file takes this path as packets of one texel with no header byte.
        std::uint64_t count = 1;
        bool run = false;
        if (type == kTrueColourRle) {
            if (next == end) return D3DXERR_INVALIDDATA_;
            run = (*next & 0x80) != 0;
            // The high bit marks a run and the low seven bits hold the count less one: 0x83 is a
            // run of 4.
            count = (*next & 0x7F) + 1u;
            ++next;
            // A packet may cross the end of a row, since put works from a running index, but not
            // the end of the picture.
            if (count > texels - index) return D3DXERR_INVALIDDATA_;
        }
        // A run stores one texel to repeat; a raw packet stores all of its texels.
        const std::size_t needed = run ? bytes : bytes * count;
        // Compares with the bytes left rather than moving next first, so the pointer never goes
        // past end.
        if (static_cast<std::size_t>(end - next) < needed) return D3DXERR_INVALIDDATA_;
        for (std::uint64_t i = 0; i < count; ++i)
            put(index + i, run ? next : next + i * bytes);
        next += needed;
        index += count;
    }
    return D3D_OK_;
}

} // namespace image
} // namespace platform
