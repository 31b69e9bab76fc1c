/*
 * Converts texels between their stored formats and 32-bit ARGB, and resizes ARGB pictures. A
 * constant table describes each supported format, and the public functions look a format up there
 * and branch on its kind. ReadARGB sends single texels through ReadTexel and compressed ones
 * through DecodeBlock a block at a time; WriteARGB goes through WriteTexel and has no path for
 * blocks. Since everything passes through 8 bits a channel, deeper formats lose precision on the
 * way. Nothing is kept between calls, and a format without a table entry gives false, zero or
 * blank results rather than an error.
 */
#include "Platform/D3DX9/ImagePixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/D3DX9/D3DX9Tex.h"

namespace platform {
namespace image {
namespace {

// Selects the branch in ReadTexel and WriteTexel. Masked and Luminance share the mask code, but
// Luminance keeps its one grey value in the red mask.
enum class Kind { Masked, Luminance, Wide16, Half, Float, Block };

// One format's layout: masks (red, green, blue, alpha) of a little-endian word of `bits`,
// or the channels (red first) of 16-bit, half or float words.
struct Layout {
    D3DFORMAT Format;
    Kind Type;
    // Bits of one texel, except for Block, where it is the size of a whole 4 x 4 block: 64 for
    // DXT1 means 8 bytes for 16 texels.
    std::uint32_t Bits;
    // A zero mask marks a channel the format lacks. It reads as 0 for a colour and 255 for alpha,
    // and is skipped when writing.
    std::uint32_t Masks[4];
    std::uint32_t Channels;
};

const Layout kLayouts[] = {
    {D3DFMT_A8R8G8B8, Kind::Masked, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0},
    {D3DFMT_X8R8G8B8, Kind::Masked, 32, {0xFF0000, 0xFF00, 0xFF, 0}, 0},
    {D3DFMT_A8B8G8R8, Kind::Masked, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 0},
    {D3DFMT_X8B8G8R8, Kind::Masked, 32, {0xFF, 0xFF00, 0xFF0000, 0}, 0},
    {D3DFMT_R8G8B8, Kind::Masked, 24, {0xFF0000, 0xFF00, 0xFF, 0}, 0},
    {D3DFMT_R5G6B5, Kind::Masked, 16, {0xF800, 0x7E0, 0x1F, 0}, 0},
    {D3DFMT_X1R5G5B5, Kind::Masked, 16, {0x7C00, 0x3E0, 0x1F, 0}, 0},
    {D3DFMT_A1R5G5B5, Kind::Masked, 16, {0x7C00, 0x3E0, 0x1F, 0x8000}, 0},
    {D3DFMT_A4R4G4B4, Kind::Masked, 16, {0xF00, 0xF0, 0xF, 0xF000}, 0},
    {D3DFMT_X4R4G4B4, Kind::Masked, 16, {0xF00, 0xF0, 0xF, 0}, 0},
    {D3DFMT_R3G3B2, Kind::Masked, 8, {0xE0, 0x1C, 0x3, 0}, 0},
    {D3DFMT_A8R3G3B2, Kind::Masked, 16, {0xE0, 0x1C, 0x3, 0xFF00}, 0},
    {D3DFMT_A2B10G10R10, Kind::Masked, 32, {0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000}, 0},
    {D3DFMT_A2R10G10B10, Kind::Masked, 32, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, 0},
    {D3DFMT_G16R16, Kind::Masked, 32, {0xFFFF, 0xFFFF0000, 0, 0}, 0},
    {D3DFMT_A8, Kind::Masked, 8, {0, 0, 0, 0xFF}, 0},
    {D3DFMT_V8U8, Kind::Masked, 16, {0xFF, 0xFF00, 0, 0}, 0},
    {D3DFMT_Q8W8V8U8, Kind::Masked, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 0},
    {D3DFMT_V16U16, Kind::Masked, 32, {0xFFFF, 0xFFFF0000, 0, 0}, 0},
    {D3DFMT_L6V5U5, Kind::Masked, 16, {0x1F, 0x3E0, 0xFC00, 0}, 0},
    {D3DFMT_X8L8V8U8, Kind::Masked, 32, {0xFF, 0xFF00, 0xFF0000, 0}, 0},
    {D3DFMT_A2W10V10U10, Kind::Masked, 32, {0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000}, 0},
    {D3DFMT_CxV8U8, Kind::Masked, 16, {0xFF, 0xFF00, 0, 0}, 0},
    {D3DFMT_L8, Kind::Luminance, 8, {0xFF, 0, 0, 0}, 0},
    {D3DFMT_A8L8, Kind::Luminance, 16, {0xFF, 0, 0, 0xFF00}, 0},
    {D3DFMT_A4L4, Kind::Luminance, 8, {0xF, 0, 0, 0xF0}, 0},
    {D3DFMT_L16, Kind::Luminance, 16, {0xFFFF, 0, 0, 0}, 0},
    {D3DFMT_A16B16G16R16, Kind::Wide16, 64, {}, 4},
    {D3DFMT_Q16W16V16U16, Kind::Wide16, 64, {}, 4},
    {D3DFMT_R16F, Kind::Half, 16, {}, 1},
    {D3DFMT_G16R16F, Kind::Half, 32, {}, 2},
    {D3DFMT_A16B16G16R16F, Kind::Half, 64, {}, 4},
    {D3DFMT_R32F, Kind::Float, 32, {}, 1},
    {D3DFMT_G32R32F, Kind::Float, 64, {}, 2},
    {D3DFMT_A32B32G32R32F, Kind::Float, 128, {}, 4},
    {D3DFMT_DXT1, Kind::Block, 64, {}, 0},
    {D3DFMT_DXT2, Kind::Block, 128, {}, 0},
    {D3DFMT_DXT3, Kind::Block, 128, {}, 0},
    {D3DFMT_DXT4, Kind::Block, 128, {}, 0},
    {D3DFMT_DXT5, Kind::Block, 128, {}, 0},
};

// Null means the format is unsupported; the callers test for it before using the layout.
const Layout* FindLayout(D3DFORMAT format) {
    for (const Layout& layout : kLayouts) {
        if (layout.Format == format) return &layout;
    }
    return nullptr;
}

// Assembles the value byte by byte, so neither alignment nor the host's byte order matters: bytes
// 34 12 give 0x1234. The cast comes before the shift because shifts here reach 56 bits. count must
// not exceed 8.
std::uint64_t LoadLE(const std::uint8_t* bytes, std::uint32_t count) {
    std::uint64_t value = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    return value;
}

void StoreLE(std::uint8_t* bytes, std::uint32_t count, std::uint64_t value) {
    for (std::uint32_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Position of the lowest set bit: 0x7E0 gives 5. The test for zero keeps an empty mask from
// looping forever.
std::uint32_t MaskShift(std::uint32_t mask) {
    std::uint32_t shift = 0;
    while (mask != 0 && !(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// A masked channel as 8 bits, and 8 bits as a masked channel.
std::uint32_t ExpandChannel(std::uint64_t word, std::uint32_t mask) {
    const std::uint32_t shift = MaskShift(mask);
    const std::uint64_t top = mask >> shift;
    const std::uint64_t value = (word & mask) >> shift;
    return static_cast<std::uint32_t>((value * 255 + top / 2) / top);
}

// The inverse with the same rounding: 132 in a five-bit mask gives (132 * 31 + 127) / 255 = 16,
// the value ExpandChannel started from.
std::uint64_t CompressChannel(std::uint32_t channel, std::uint32_t mask) {
    const std::uint32_t shift = MaskShift(mask);
    const std::uint64_t top = mask >> shift;
    return ((channel * top + 127) / 255) << shift;
}

// Each argument must be at most 255, or its upper bits run into the neighbouring channel.
std::uint32_t PackARGB(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

// The index order is that of Layout's masks and channels, so one loop can serve both.
std::uint32_t ChannelOf(std::uint32_t argb, int index) {
    // index 0 red, 1 green, 2 blue, 3 alpha
    static const int shifts[4] = {16, 8, 0, 24};
    return argb >> shifts[index] & 0xFFu;
}

// Splits the half into 1 sign, 5 exponent and 10 mantissa bits. Exponent 0 means zero or a
// subnormal without the implied leading bit, and 31 means infinity or NaN. Otherwise 0x400
// restores the leading bit: 0x3800 has exponent 14 and mantissa 0, so 1024 * 2^-11 = 0.5.
float HalfToFloat(std::uint16_t half) {
    const std::uint32_t sign = half >> 15;
    const std::uint32_t exponent = half >> 10 & 0x1F;
    const std::uint32_t mantissa = half & 0x3FF;
    float value;
    if (exponent == 0) {
        value = std::ldexp(static_cast<float>(mantissa), -24);
    } else if (exponent == 31) {
        value = mantissa == 0 ? INFINITY : NAN;
    } else {
        value = std::ldexp(static_cast<float>(mantissa | 0x400), static_cast<int>(exponent) - 25);
    }
    return sign ? -value : value;
}

std::uint16_t FloatToHalf(float value) {
    // Values here lie in [0, 1]: normal halves or zero.
    if (!(value > 0.0f)) return 0;
    int exponent = 0;
    const float fraction = std::frexp(value, &exponent); // value = fraction * 2^exponent
    // frexp returns a fraction in [0.5, 1), while a half wants one in [1, 2). Doubling the
    // fraction lowers the exponent by one, and the bias of 15 then makes + 14. For 0.5 the
    // exponent is 0, so biased is 14 and the result 0x3800.
    const int biased = exponent + 14;
    if (biased <= 0) return 0;
    const auto mantissa = static_cast<std::uint32_t>(std::lround((fraction * 2.0f - 1.0f) * 1024));
    // Rounding can yield 1024, which would spill into the exponent bits, so the mantissa stops at
    // 1023.
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(biased) << 10 |
                                      std::min(mantissa, 1023u));
}

// Clamps to [0, 1] before scaling, with NaN going to 0 and infinity to 255. Halfway values round
// up: 0.5 gives 127.5, then 128.
std::uint32_t FromUnit(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    return static_cast<std::uint32_t>(std::lround(value * 255.0f));
}

// The four colours of a DXT colour block.
void BlockColours(const std::uint8_t* block, bool fourAlways, std::uint32_t colours[4]) {
    const auto c0 = static_cast<std::uint16_t>(block[0] | block[1] << 8);
    const auto c1 = static_cast<std::uint16_t>(block[2] | block[3] << 8);
    auto rgb = [](std::uint16_t c, std::uint32_t out[3]) {
        out[0] = ((c >> 11) & 31) * 255 / 31;
        out[1] = ((c >> 5) & 63) * 255 / 63;
        out[2] = (c & 31) * 255 / 31;
    };
    std::uint32_t a[3];
    std::uint32_t b[3];
    rgb(c0, a);
    rgb(c1, b);
    colours[0] = PackARGB(255, a[0], a[1], a[2]);
    colours[1] = PackARGB(255, b[0], b[1], b[2]);
    if (c0 > c1 || fourAlways) {
        colours[2] =
            PackARGB(255, (2 * a[0] + b[0]) / 3, (2 * a[1] + b[1]) / 3, (2 * a[2] + b[2]) / 3);
        colours[3] =
            PackARGB(255, (a[0] + 2 * b[0]) / 3, (a[1] + 2 * b[1]) / 3, (a[2] + 2 * b[2]) / 3);
    } else {
        colours[2] = PackARGB(255, (a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2);
        colours[3] = 0; // transparent black
    }
}

// Decodes one 4 x 4 block into 16 ARGB texels.
void DecodeBlock(D3DFORMAT format, const std::uint8_t* block, std::uint32_t out[16]) {
    const bool dxt1 = format == D3DFMT_DXT1;
    // A DXT1 block is only the 8 colour bytes; the other formats put 8 bytes of alpha before them.
    const std::uint8_t* colour = dxt1 ? block : block + 8;
    std::uint32_t colours[4];
    BlockColours(colour, !dxt1, colours);
    const std::uint32_t indices = static_cast<std::uint32_t>(LoadLE(colour + 4, 4));
    for (int i = 0; i < 16; ++i)
        out[i] = colours[indices >> (2 * i) & 3];
    // DXT1 has its alpha already, from the colour table: 255, or 0 for the transparent entry.
    if (dxt1) return;
    std::uint32_t alpha[16];
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        const std::uint64_t bits = LoadLE(block, 8);
        for (int i = 0; i < 16; ++i)
            alpha[i] = static_cast<std::uint32_t>(bits >> (4 * i) & 15) * 17;
    } else {
        const std::uint32_t a0 = block[0];
        const std::uint32_t a1 = block[1];
        std::uint32_t table[8] = {a0, a1};
        for (int i = 2; i < 8; ++i) {
            // The order of the endpoints picks the table here too. With a0 > a1 there are six
            // blends in sevenths: 255 and 0 give 218 at index 2. Otherwise there are four blends
            // in fifths, and indices 6 and 7 are fixed at 0 and 255: endpoints 0 and 255 give 51
            // at index 2.
            if (a0 > a1) {
                table[i] = ((8 - i) * a0 + (i - 1) * a1) / 7;
            } else {
                table[i] = i < 6 ? ((6 - i) * a0 + (i - 1) * a1) / 5 : (i == 6 ? 0 : 255);
            }
        }
        // Sixteen 3-bit indices fill the 48 bits after the two endpoints.
        const std::uint64_t bits = LoadLE(block + 2, 6);
        for (int i = 0; i < 16; ++i)
            alpha[i] = table[bits >> (3 * i) & 7];
    }
    for (int i = 0; i < 16; ++i)
        out[i] = (out[i] & 0xFFFFFFu) | alpha[i] << 24;
}

// Turns one texel into ARGB. Block formats have no single texel to address, so they give 0 here
// and ReadARGB handles them before calling.
std::uint32_t ReadTexel(const Layout& layout, const std::uint8_t* texel) {
    switch (layout.Type) {
        case Kind::Masked:
        case Kind::Luminance: {
            const std::uint64_t word = LoadLE(texel, layout.Bits / 8);
            std::uint32_t c[4];
            for (int i = 0; i < 4; ++i)
                c[i] = layout.Masks[i] != 0 ? ExpandChannel(word, layout.Masks[i])
                                            : (i == 3 ? 255 : 0);
            if (layout.Type == Kind::Luminance) c[1] = c[2] = c[0];
            if (layout.Format == D3DFMT_A8) c[0] = c[1] = c[2] = 0;
            return PackARGB(c[3], c[0], c[1], c[2]);
        }
        case Kind::Wide16:
        case Kind::Half:
        case Kind::Float: {
            // Channels the format lacks stay 255, so a one-channel float texel reads as its red
            // with full green, blue and alpha.
            std::uint32_t c[4] = {255, 255, 255, 255};
            for (std::uint32_t i = 0; i < layout.Channels; ++i) {
                if (layout.Type == Kind::Wide16) {
                    // Keeps the high byte. WriteTexel stores c * 257, so a value written from 8
                    // bits reads back unchanged.
                    c[i] = static_cast<std::uint32_t>(LoadLE(texel + 2 * i, 2) >> 8);
                } else if (layout.Type == Kind::Half) {
                    c[i] =
                        FromUnit(HalfToFloat(static_cast<std::uint16_t>(LoadLE(texel + 2 * i, 2))));
                } else {
                    float value;
                    // memcpy because the texel may not be aligned for a float. Values outside [0,
                    // 1] are clamped by FromUnit.
                    std::memcpy(&value, texel + 4 * i, 4);
                    c[i] = FromUnit(value);
                }
            }
            return PackARGB(c[3], c[0], c[1], c[2]);
        }
        case Kind::Block:
            break;
    }
    return 0;
}

void WriteTexel(const Layout& layout, std::uint8_t* texel, std::uint32_t argb) {
    switch (layout.Type) {
        case Kind::Masked:
        case Kind::Luminance: {
            std::uint32_t c[4] = {ChannelOf(argb, 0), ChannelOf(argb, 1), ChannelOf(argb, 2),
                                  ChannelOf(argb, 3)};
            // Luminance of the usual weights.
            if (layout.Type == Kind::Luminance)
                c[0] = (c[0] * 299 + c[1] * 587 + c[2] * 114) / 1000;
            // Starting from zero leaves the unused bits of X formats at 0.
            std::uint64_t word = 0;
            for (int i = 0; i < 4; ++i) {
                if (layout.Masks[i] != 0) word |= CompressChannel(c[i], layout.Masks[i]);
            }
            StoreLE(texel, layout.Bits / 8, word);
            return;
        }
        case Kind::Wide16:
        case Kind::Half:
        case Kind::Float:
            for (std::uint32_t i = 0; i < layout.Channels; ++i) {
                const std::uint32_t c = ChannelOf(argb, static_cast<int>(i));
                if (layout.Type == Kind::Wide16) {
                    // 257 is 0x101, which repeats the byte: 0xFF becomes 0xFFFF, so full stays
                    // full.
                    StoreLE(texel + 2 * i, 2, c * 257);
                } else if (layout.Type == Kind::Half) {
                    StoreLE(texel + 2 * i, 2, FloatToHalf(static_cast<float>(c) / 255.0f));
                } else {
                    const float value = static_cast<float>(c) / 255.0f;
                    std::memcpy(texel + 4 * i, &value, 4);
                }
            }
            return;
        case Kind::Block:
            return;
    }
}

} // namespace

bool IsBlockCompressed(D3DFORMAT format) {
    const Layout* layout = FindLayout(format);
    return layout != nullptr && layout->Type == Kind::Block;
}

std::uint32_t RowCount(D3DFORMAT format, std::uint32_t height) {
    // Rounds up, since a partly filled block is still stored whole: height 5 takes two rows of
    // blocks.
    return IsBlockCompressed(format) ? (height + 3) / 4 : height;
}

std::uint64_t RowBytes(D3DFORMAT format, std::uint32_t width) {
    const Layout* layout = FindLayout(format);
    if (layout == nullptr) return 0;
    if (layout->Type == Kind::Block)
        return static_cast<std::uint64_t>((width + 3) / 4) * layout->Bits / 8;
    return static_cast<std::uint64_t>(width) * layout->Bits / 8;
}

bool CanRead(D3DFORMAT format) {
    return FindLayout(format) != nullptr;
}

bool CanWrite(D3DFORMAT format) {
    const Layout* layout = FindLayout(format);
    return layout != nullptr && layout->Type != Kind::Block;
}

bool HasAlpha(D3DFORMAT format) {
    const Layout* layout = FindLayout(format);
    if (layout == nullptr) return false;
    // True for DXT1 as well, since its blocks may hold the transparent entry.
    if (layout->Type == Kind::Block) return true;
    if (layout->Type == Kind::Masked || layout->Type == Kind::Luminance)
        return layout->Masks[3] != 0;
    return layout->Channels == 4;
}

// Right and Bottom are exclusive and must not be less than Left and Top, as the differences are
// unsigned. An unknown format gives a full-sized result of zeros, so callers that need to tell ask
// CanRead first.
std::vector<std::uint32_t> ReadARGB(D3DFORMAT format, const std::uint8_t* texels,
                                    std::uint32_t pitch, const Rect& rect) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(rect.Width()) * rect.Height());
    const Layout* layout = FindLayout(format);
    if (layout == nullptr) return out;
    if (layout->Type == Kind::Block) {
        const std::uint32_t blockBytes = layout->Bits / 8;
        std::uint32_t decoded[16];
        // Begins at the block holding the rectangle's corner and decodes whole blocks, dropping
        // texels outside. Left 5 and Right 7 visit only block 1, which covers 4 to 7, and keep
        // texels 5 and 6. The pitch here spans one row of blocks.
        for (std::uint32_t by = rect.Top / 4; by * 4 < rect.Bottom; ++by) {
            for (std::uint32_t bx = rect.Left / 4; bx * 4 < rect.Right; ++bx) {
                DecodeBlock(format, texels + static_cast<std::size_t>(by) * pitch + bx * blockBytes,
                            decoded);
                for (std::uint32_t i = 0; i < 16; ++i) {
                    const std::uint32_t x = bx * 4 + i % 4;
                    const std::uint32_t y = by * 4 + i / 4;
                    if (x < rect.Left || x >= rect.Right || y < rect.Top || y >= rect.Bottom)
                        continue;
                    out[static_cast<std::size_t>(y - rect.Top) * rect.Width() + (x - rect.Left)] =
                        decoded[i];
                }
            }
        }
        return out;
    }
    const std::uint32_t bytes = layout->Bits / 8;
    for (std::uint32_t y = 0; y < rect.Height(); ++y) {
        const std::uint8_t* row = texels + static_cast<std::size_t>(rect.Top + y) * pitch;
        for (std::uint32_t x = 0; x < rect.Width(); ++x)
            out[static_cast<std::size_t>(y) * rect.Width() + x] =
                ReadTexel(*layout, row + static_cast<std::size_t>(rect.Left + x) * bytes);
    }
    return out;
}

// argb is packed at width values a row, while texels advance by pitch, so bytes past the last
// texel of a row are left alone. Unknown and block formats write nothing and report nothing;
// CanWrite tells beforehand.
void WriteARGB(D3DFORMAT format, std::uint8_t* texels, std::uint32_t pitch, std::uint32_t width,
               std::uint32_t height, const std::uint32_t* argb) {
    const Layout* layout = FindLayout(format);
    if (layout == nullptr || layout->Type == Kind::Block) return;
    const std::uint32_t bytes = layout->Bits / 8;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = texels + static_cast<std::size_t>(y) * pitch;
        for (std::uint32_t x = 0; x < width; ++x)
            WriteTexel(*layout, row + static_cast<std::size_t>(x) * bytes,
                       argb[static_cast<std::size_t>(y) * width + x]);
    }
}

Filter FilterOf(std::uint32_t filter) {
    // Compared as a whole word before the low byte is taken. Below, flags above that byte are
    // ignored.
    if (filter == D3DX_DEFAULT_) return Filter::Box;
    switch (filter & 0xFFu) {
        case D3DX_FILTER_NONE_:
            return Filter::None;
        case D3DX_FILTER_POINT_:
            return Filter::Point;
        default:
            return Filter::Box; // linear and triangle average as a box does here
    }
}

// Walks the new picture and finds the source texels for each target. An equal size returns a copy
// whatever the filter, and an empty source gives transparent black. A zero new size never enters
// the loops, so it never becomes a divisor.
std::vector<std::uint32_t> Scale(const std::vector<std::uint32_t>& texels, std::uint32_t width,
                                 std::uint32_t height, std::uint32_t newWidth,
                                 std::uint32_t newHeight, Filter filter) {
    if (width == newWidth && height == newHeight) return texels;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(newWidth) * newHeight, 0);
    if (width == 0 || height == 0) return out;
    for (std::uint32_t y = 0; y < newHeight; ++y) {
        for (std::uint32_t x = 0; x < newWidth; ++x) {
            std::uint32_t& target = out[static_cast<std::size_t>(y) * newWidth + x];
            if (filter == Filter::None) {
                if (x < width && y < height)
                    target = texels[static_cast<std::size_t>(y) * width + x];
                continue;
            }
            // The source texels under this one: [x0, x1) x [y0, y1), at least one.
            const auto x0 =
                static_cast<std::uint32_t>(static_cast<std::uint64_t>(x) * width / newWidth);
            const auto y0 =
                static_cast<std::uint32_t>(static_cast<std::uint64_t>(y) * height / newHeight);
            if (filter == Filter::Point) {
                target = texels[static_cast<std::size_t>(y0) * width + x0];
                continue;
            }
            // When enlarging, the range can come out empty, and x0 + 1 then keeps one texel. Going
            // from 4 to 2, target 1 covers [2, 4); from 2 to 4, target 2 starts at 1 and would
            // also end at 1, so it becomes [1, 2).
            const auto x1 = std::max(
                x0 + 1,
                static_cast<std::uint32_t>((static_cast<std::uint64_t>(x + 1) * width) / newWidth));
            const auto y1 =
                std::max(y0 + 1, static_cast<std::uint32_t>(
                                     (static_cast<std::uint64_t>(y + 1) * height) / newHeight));
            std::uint64_t sum[4] = {};
            for (std::uint32_t sy = y0; sy < y1; ++sy) {
                for (std::uint32_t sx = x0; sx < x1; ++sx) {
                    const std::uint32_t texel = texels[static_cast<std::size_t>(sy) * width + sx];
                    for (int c = 0; c < 4; ++c)
                        sum[c] += ChannelOf(texel, c);
                }
            }
            const std::uint64_t count = static_cast<std::uint64_t>(x1 - x0) * (y1 - y0);
            auto mean = [&](int c) {
                // Adding half the count rounds to nearest: 10 and 13 give (23 + 1) / 2 = 12. count
                // is at least 1.
                return static_cast<std::uint32_t>((sum[c] + count / 2) / count);
            };
            target = PackARGB(mean(3), mean(0), mean(1), mean(2));
        }
    }
    return out;
}

} // namespace image
} // namespace platform
