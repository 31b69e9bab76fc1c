// BMP files: the 14-byte file header, an information header of 40 bytes or more, a palette
// for 8-bit images, rows padded to four bytes, bottom-up unless the height is negative.
#include <cstdlib>

#include "Platform/D3DX9/ImageFile.h"
#include "Platform/D3DX9/ImagePixels.h"

namespace platform {
namespace image {
namespace {

// Converts between BMP bytes in memory and an Image of one 32-bit surface. DecodeBmp checks the
// header's sizes and offsets against the byte count first, so the loops that fetch the palette and
// rows afterwards carry no bounds tests of their own. Between file and surface a texel is one
// number with blue in its lowest byte and alpha in its highest. EncodeBmp goes the other way for
// the first surface, with no palette and the last row first.
constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;

} // namespace

HRESULT DecodeBmp(const std::uint8_t* data, std::size_t size, bool infoOnly, Image& image) {
    // This result makes Decode try the next decoder. Once the signature matches, failures return
    // D3DXERR_INVALIDDATA_ instead, which ends the search.
    if (size < 2 || data[0] != 'B' || data[1] != 'M') return E_NOINTERFACE_;
    if (size < kFileHeader + kInfoHeader) return D3DXERR_INVALIDDATA_;
    const std::uint32_t offset = ReadU32(data + 10);
    const std::uint32_t headerSize = ReadU32(data + 14);
    const auto width = static_cast<std::int32_t>(ReadU32(data + 18));
    const auto height = static_cast<std::int32_t>(ReadU32(data + 22));
    const std::uint16_t bits = ReadU16(data + 28);
    const std::uint32_t compression = ReadU32(data + 30);
    const std::uint32_t colours = ReadU32(data + 46);
    const bool topDown = height < 0;
    // Widened before the sign is turned, because -2147483648 has no positive counterpart in 32
    // bits.
    const std::uint64_t rows = topDown ? -static_cast<std::int64_t>(height) : height;
    if (headerSize < kInfoHeader || headerSize > size - kFileHeader || width <= 0 || rows == 0 ||
        static_cast<std::uint32_t>(width) > kLargestSide || rows > kLargestSide ||
        compression != 0 || (bits != 8 && bits != 24 && bits != 32)) {
        return D3DXERR_INVALIDDATA_;
    }
    const std::uint64_t paletteStart = kFileHeader + headerSize;
    // A count of zero means the full 256 colours. At 24 and 32 bits the count is ignored.
    const std::uint64_t paletteEntries = bits == 8 ? (colours == 0 ? 256 : colours) : 0;
    // The palette must end before the pixels start: with a 40-byte header and 256 entries the
    // smallest offset is 14 + 40 + 1024 = 1078.
    if (paletteEntries > 256 || paletteStart + paletteEntries * 4 > offset)
        return D3DXERR_INVALIDDATA_;
    // Rounds a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes with one of padding.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    // The offset is tested first so that the subtraction cannot wrap.
    if (offset > size || stride * rows > size - offset) return D3DXERR_INVALIDDATA_;

    const D3DFORMAT infoFormat =
        bits == 8 ? D3DFMT_P8 : (bits == 24 ? D3DFMT_R8G8B8 : D3DFMT_X8R8G8B8);
    const D3DFORMAT texels = bits == 8 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    MakeImage(D3DXIFF_BMP, infoFormat, texels, static_cast<std::uint32_t>(width),
              static_cast<std::uint32_t>(rows), infoOnly, image);
    // MakeImage adds no surface for infoOnly, so Surfaces[0] must not be touched before this
    // return.
    if (infoOnly) return D3D_OK_;
    // Zero-filled, so an index beyond the stated colours gives transparent black.
    std::uint32_t palette[256] = {};
    for (std::uint64_t i = 0; i < paletteEntries; ++i)
        palette[i] = 0xFF000000u | (ReadU32(data + paletteStart + 4 * i) & 0xFFFFFFu);
    Surface& surface = image.Surfaces[0];
    for (std::uint64_t y = 0; y < rows; ++y) {
        const std::uint8_t* source = data + offset + stride * (topDown ? y : rows - 1 - y);
        std::uint8_t* target = surface.Bytes.data() + y * surface.RowPitch;
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint32_t texel;
            if (bits == 8) {
                texel = palette[source[x]];
            } else {
                const std::uint8_t* pixel = source + static_cast<std::size_t>(x) * (bits / 8);
                // The fourth byte of a 32-bit pixel is not read; alpha is set to opaque.
                texel = 0xFF000000u | pixel[2] << 16 | pixel[1] << 8 | pixel[0];
            }
            for (int i = 0; i < 4; ++i)
                target[4 * x + i] = static_cast<std::uint8_t>(texel >> (8 * i));
        }
    }
    return D3D_OK_;
}

HRESULT EncodeBmp(const Image& image, std::vector<std::uint8_t>& file) {
    if (image.Surfaces.empty() || !CanRead(image.Texels)) return D3DERR_INVALIDCALL_;
    const Surface& surface = image.Surfaces[0];
    Rect whole;
    whole.Right = surface.Width;
    whole.Bottom = surface.Height;
    const std::vector<std::uint32_t> argb =
        ReadARGB(image.Texels, surface.Bytes.data(), surface.RowPitch, whole);
    // Alpha is kept in 32-bit rows; without it, 24 bits do.
    const std::uint32_t bits = HasAlpha(image.Texels) ? 32 : 24;
    const std::uint32_t stride = (surface.Width * bits + 31) / 32 * 4;
    const std::uint32_t pixels = stride * surface.Height;
    // Cleared only after the checks, so a refused image leaves the caller's bytes as they were.
    file.clear();
    file.push_back('B');
    file.push_back('M');
    AppendU32(file, static_cast<std::uint32_t>(kFileHeader + kInfoHeader) + pixels);
    AppendU32(file, 0);
    AppendU32(file, static_cast<std::uint32_t>(kFileHeader + kInfoHeader));
    AppendU32(file, static_cast<std::uint32_t>(kInfoHeader));
    AppendU32(file, surface.Width);
    AppendU32(file, surface.Height);
    AppendU16(file, 1);
    AppendU16(file, static_cast<std::uint16_t>(bits));
    AppendU32(file, 0);
    AppendU32(file, pixels);
    AppendU32(file, 2835); // 72 dots an inch
    AppendU32(file, 2835);
    AppendU32(file, 0);
    AppendU32(file, 0);
    // The test comes before the decrement, so the unsigned counter runs from Height - 1 to 0 and a
    // zero height writes nothing. The positive height in the header promises this bottom-up order.
    for (std::uint32_t y = surface.Height; y-- > 0;) {
        const std::size_t start = file.size();
        for (std::uint32_t x = 0; x < surface.Width; ++x) {
            const std::uint32_t texel = argb[static_cast<std::size_t>(y) * surface.Width + x];
            for (std::uint32_t i = 0; i < bits / 8; ++i)
                file.push_back(static_cast<std::uint8_t>(texel >> (8 * i)));
        }
        // Pads the row with zeros to the stride.
        file.resize(start + stride, 0);
    }
    return D3D_OK_;
}

} // namespace image
} // namespace platform
