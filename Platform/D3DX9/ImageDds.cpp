// DDS files: a 128-byte header (the magic "DDS " and 124 bytes), then every surface: face
// after face, each its levels from the largest, a volume level its slices.
#include <algorithm>

#include "Platform/D3DX9/ImageFile.h"
#include "Platform/D3DX9/ImagePixels.h"

namespace platform {
namespace image {
namespace {

// Converts between DDS bytes and an Image whose surfaces keep the file's own texel format, so
// texels are copied and never converted. Two tables serve both directions: DdsFormatOf searches
// them to turn a pixel-format block into a D3DFORMAT, and EncodeDds searches them by format to
// write that block. DecodeDds settles format, shape and level count, adds up the bytes of all
// surfaces and compares the sum with the file before it allocates one. Both directions depend on
// the same order of surfaces, face by face and level by level.
constexpr std::uint32_t kDdsMagic = 0x20534444;
constexpr std::size_t kDdsHeaderBytes = 128;

// EncodeDds sets these in its headers; DecodeDds does not insist on them.
constexpr std::uint32_t kFlagsRequired = 0x1 | 0x2 | 0x4 | 0x1000; // caps, height, width, format
constexpr std::uint32_t kFlagPitch = 0x8;
constexpr std::uint32_t kFlagMipCount = 0x20000;
constexpr std::uint32_t kFlagLinearSize = 0x80000;
constexpr std::uint32_t kFlagDepth = 0x800000;

constexpr std::uint32_t kPixelAlphaPixels = 0x1;
constexpr std::uint32_t kPixelAlpha = 0x2;
constexpr std::uint32_t kPixelFourCC = 0x4;
constexpr std::uint32_t kPixelRgb = 0x40;
constexpr std::uint32_t kPixelLuminance = 0x20000;
constexpr std::uint32_t kPixelBump = 0x80000;

constexpr std::uint32_t kCapsTexture = 0x1000;
constexpr std::uint32_t kCapsComplex = 0x8;
constexpr std::uint32_t kCapsMipMap = 0x400000;
constexpr std::uint32_t kCaps2Cube = 0x200;
constexpr std::uint32_t kCaps2AllFaces = 0xFC00;
constexpr std::uint32_t kCaps2Volume = 0x200000;

// Formats described by masks: the pixel-format flags, bits and masks (red, green, blue,
// alpha) a file gives them.
struct MaskedFormat {
    D3DFORMAT Format;
    // The encoder writes these whole; the reader compares only the kind bits and the alpha-pixels
    // bit.
    std::uint32_t Flags;
    std::uint32_t Bits;
    std::uint32_t Masks[4];
};

// The flags matter as much as the masks: A8R8G8B8 and X8R8G8B8 have the same colour masks and
// differ in the alpha flag. Q8W8V8U8 lists an alpha mask without an alpha flag, so that mask is
// written but not compared on reading.
const MaskedFormat kMasked[] = {
    {D3DFMT_A8R8G8B8, kPixelRgb | kPixelAlphaPixels, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
    {D3DFMT_X8R8G8B8, kPixelRgb, 32, {0xFF0000, 0xFF00, 0xFF, 0}},
    {D3DFMT_A8B8G8R8, kPixelRgb | kPixelAlphaPixels, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
    {D3DFMT_X8B8G8R8, kPixelRgb, 32, {0xFF, 0xFF00, 0xFF0000, 0}},
    {D3DFMT_R8G8B8, kPixelRgb, 24, {0xFF0000, 0xFF00, 0xFF, 0}},
    {D3DFMT_R5G6B5, kPixelRgb, 16, {0xF800, 0x7E0, 0x1F, 0}},
    {D3DFMT_X1R5G5B5, kPixelRgb, 16, {0x7C00, 0x3E0, 0x1F, 0}},
    {D3DFMT_A1R5G5B5, kPixelRgb | kPixelAlphaPixels, 16, {0x7C00, 0x3E0, 0x1F, 0x8000}},
    {D3DFMT_A4R4G4B4, kPixelRgb | kPixelAlphaPixels, 16, {0xF00, 0xF0, 0xF, 0xF000}},
    {D3DFMT_X4R4G4B4, kPixelRgb, 16, {0xF00, 0xF0, 0xF, 0}},
    {D3DFMT_R3G3B2, kPixelRgb, 8, {0xE0, 0x1C, 0x3, 0}},
    {D3DFMT_A8R3G3B2, kPixelRgb | kPixelAlphaPixels, 16, {0xE0, 0x1C, 0x3, 0xFF00}},
    {D3DFMT_A2B10G10R10,
     kPixelRgb | kPixelAlphaPixels,
     32,
     {0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000}},
    {D3DFMT_A2R10G10B10,
     kPixelRgb | kPixelAlphaPixels,
     32,
     {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}},
    {D3DFMT_G16R16, kPixelRgb, 32, {0xFFFF, 0xFFFF0000, 0, 0}},
    {D3DFMT_L8, kPixelLuminance, 8, {0xFF, 0, 0, 0}},
    {D3DFMT_A8L8, kPixelLuminance | kPixelAlphaPixels, 16, {0xFF, 0, 0, 0xFF00}},
    {D3DFMT_A4L4, kPixelLuminance | kPixelAlphaPixels, 8, {0xF, 0, 0, 0xF0}},
    {D3DFMT_L16, kPixelLuminance, 16, {0xFFFF, 0, 0, 0}},
    {D3DFMT_A8, kPixelAlpha, 8, {0, 0, 0, 0xFF}},
    {D3DFMT_V8U8, kPixelBump, 16, {0xFF, 0xFF00, 0, 0}},
    {D3DFMT_Q8W8V8U8, kPixelBump, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
    {D3DFMT_V16U16, kPixelBump, 32, {0xFFFF, 0xFFFF0000, 0, 0}},
};

// Formats a file names by a code in the four-character field.
const D3DFORMAT kCoded[] = {
    D3DFMT_DXT1,          D3DFMT_DXT2,          D3DFMT_DXT3,         D3DFMT_DXT4,
    D3DFMT_DXT5,          D3DFMT_A16B16G16R16,  D3DFMT_Q16W16V16U16, D3DFMT_R16F,
    D3DFMT_G16R16F,       D3DFMT_A16B16G16R16F, D3DFMT_R32F,         D3DFMT_G32R32F,
    D3DFMT_A32B32G32R32F, D3DFMT_CxV8U8,        D3DFMT_L6V5U5,       D3DFMT_X8L8V8U8,
    D3DFMT_A2W10V10U10,
};

// What sort of channels a format has. The alpha-pixels flag stays out because it adds to a kind
// and is not one itself.
constexpr std::uint32_t kKindFlags = kPixelRgb | kPixelLuminance | kPixelAlpha | kPixelBump;

// Takes the 32-byte block at byte 76 of the file, which the caller must have checked is there. A
// four-character code takes precedence over masks, and a code not in kCoded gives D3DFMT_UNKNOWN
// without trying them.
D3DFORMAT DdsFormatOf(const std::uint8_t* pixelFormat) {
    const std::uint32_t flags = ReadU32(pixelFormat + 4);
    if (flags & kPixelFourCC) {
        const std::uint32_t code = ReadU32(pixelFormat + 8);
        for (D3DFORMAT format : kCoded) {
            // The format's number is itself the code in the file, so no translation is needed here
            // or in EncodeDds.
            if (format == code) return format;
        }
        return D3DFMT_UNKNOWN;
    }
    const std::uint32_t bits = ReadU32(pixelFormat + 12);
    for (const MaskedFormat& masked : kMasked) {
        const std::uint32_t compared = kKindFlags | kPixelAlphaPixels;
        // Kind and alpha must match exactly; flag bits outside those compared are ignored.
        if ((masked.Flags & compared) != (flags & compared) || masked.Bits != bits) continue;
        bool same = true;
        for (int i = 0; i < 4; ++i) {
            // A mask the flags say is absent is not compared.
            const std::uint32_t mask = ReadU32(pixelFormat + 16 + 4 * i);
            const bool alpha = i == 3;
            // An X8R8G8B8 file that fills in 0xFF000000 here without the alpha flag therefore
            // still matches.
            if (alpha && !(flags & (kPixelAlphaPixels | kPixelAlpha))) continue;
            // Applies to files of alpha alone, such as A8, whose colour masks carry no meaning.
            if (!alpha && (flags & kPixelAlpha) && !(flags & kKindFlags & ~kPixelAlpha)) continue;
            if (mask != masked.Masks[i]) same = false;
        }
        if (same) return masked.Format;
    }
    return D3DFMT_UNKNOWN;
}

// Halves the side once a level but never below 1: a side of 5 gives 5, 2, 1, 1. The level must be
// under 32 for the shift to be defined; the chain check in DecodeDds keeps it under 15.
std::uint32_t DdsLevelSide(std::uint32_t side, std::uint32_t level) {
    return std::max(1u, side >> level);
}

} // namespace

HRESULT DecodeDds(const std::uint8_t* data, std::size_t size, bool infoOnly, Image& image) {
    if (size < 4 || ReadU32(data) != kDdsMagic) return E_NOINTERFACE_;
    // The size test comes first, so the fixed offsets read from here on lie inside the data. 124
    // and 32 are the sizes the header and its pixel-format block state for themselves.
    if (size < kDdsHeaderBytes || ReadU32(data + 4) != 124 || ReadU32(data + 76) != 32) {
        return D3DXERR_INVALIDDATA_;
    }
    const std::uint32_t flags = ReadU32(data + 8);
    const std::uint32_t height = ReadU32(data + 12);
    const std::uint32_t width = ReadU32(data + 16);
    const std::uint32_t pitch = ReadU32(data + 20);
    const std::uint32_t caps2 = ReadU32(data + 112);
    const D3DFORMAT format = DdsFormatOf(data + 76);
    if (format == D3DFMT_UNKNOWN || width == 0 || height == 0 || width > kLargestSide ||
        height > kLargestSide) {
        return D3DXERR_INVALIDDATA_;
    }
    // A file marked both cube map and volume is read as a cube map.
    const bool cube = (caps2 & kCaps2Cube) != 0;
    const bool volume = !cube && (caps2 & kCaps2Volume) != 0;
    // The total and the copy loop count on six faces, so a cube map with some left out is refused.
    if (cube && ((caps2 & kCaps2AllFaces) != kCaps2AllFaces || width != height)) {
        return D3DXERR_INVALIDDATA_;
    }
    std::uint32_t depth = 1;
    if (volume) {
        // A volume whose flags do not announce a depth gets 0, which the next test refuses.
        depth = (flags & kFlagDepth) ? ReadU32(data + 24) : 0;
        if (depth == 0 || depth > kLargestDepth) return D3DXERR_INVALIDDATA_;
    }
    // A file without the flag, or with a count of zero, has one level.
    std::uint32_t levels = (flags & kFlagMipCount) ? std::max(1u, ReadU32(data + 28)) : 1;
    // Counts the levels from the longest side down to 1: 256 gives 9, and 5 gives 3 (5, 2, 1).
    std::uint32_t chain = 1;
    for (std::uint32_t side = std::max({width, height, depth}); side > 1; side /= 2)
        ++chain;
    if (levels > chain) return D3DXERR_INVALIDDATA_;
    // A pitch or linear size, where the file gives one, must be the layout's.
    const bool blocks = IsBlockCompressed(format);
    // Zero counts as not given, even with a flag set. Each flag is checked only for the formats it
    // suits: pitch for plain rows, linear size for blocks.
    if (pitch != 0) {
        if ((flags & kFlagPitch) && !blocks && pitch != RowBytes(format, width)) {
            return D3DXERR_INVALIDDATA_;
        }
        if ((flags & kFlagLinearSize) && blocks &&
            pitch != RowBytes(format, width) * RowCount(format, height)) {
            return D3DXERR_INVALIDDATA_;
        }
    }
    const std::uint32_t faces = cube ? 6 : 1;
    // Summed in 64 bits: one 16384 by 16384 level at 16 bytes a texel is already 2^32 bytes.
    std::uint64_t total = 0;
    for (std::uint32_t level = 0; level < levels; ++level) {
        total += RowBytes(format, DdsLevelSide(width, level)) *
                 RowCount(format, DdsLevelSide(height, level)) * DdsLevelSide(depth, level);
    }
    total *= faces;
    // Bytes left over after the last surface are accepted; only a shortage is refused.
    if (total > size - kDdsHeaderBytes) return D3DXERR_INVALIDDATA_;

    image.Info.Width = width;
    image.Info.Height = height;
    image.Info.Depth = depth;
    image.Info.MipLevels = levels;
    image.Info.Format = format;
    image.Info.ResourceType =
        cube ? D3DRTYPE_CUBETEXTURE : (volume ? D3DRTYPE_VOLUMETEXTURE : D3DRTYPE_TEXTURE);
    image.Info.ImageFileFormat = D3DXIFF_DDS;
    image.Texels = format;
    image.Faces = faces;
    // Returns after the size check, so a truncated file is refused for infoOnly too.
    if (infoOnly) return D3D_OK_;
    const std::uint8_t* next = data + kDdsHeaderBytes;
    for (std::uint32_t face = 0; face < faces; ++face) {
        for (std::uint32_t level = 0; level < levels; ++level) {
            Surface surface;
            MakeSurface(format, DdsLevelSide(width, level), DdsLevelSide(height, level),
                        DdsLevelSide(depth, level), surface);
            // Stays inside the data because MakeSurface sizes Bytes from the same row, row count
            // and depth that went into the total.
            std::copy(next, next + surface.Bytes.size(), surface.Bytes.begin());
            next += surface.Bytes.size();
            // This order is what Image::At indexes: with 4 levels, face 2 level 1 is surface 2 * 4
            // + 1 = 9.
            image.Surfaces.push_back(std::move(surface));
        }
    }
    return D3D_OK_;
}

HRESULT EncodeDds(const Image& image, std::vector<std::uint8_t>& file) {
    D3DXIMAGE_INFO info = image.Info;
    // The header must describe the stored texels, not the source file: an image from a 24-bit BMP
    // has R8G8B8 in Info but X8R8G8B8 surfaces.
    info.Format = image.Texels;
    const bool blocks = IsBlockCompressed(info.Format);
    const bool cube = info.ResourceType == D3DRTYPE_CUBETEXTURE;
    const bool volume = info.ResourceType == D3DRTYPE_VOLUMETEXTURE;
    const MaskedFormat* masked = nullptr;
    for (const MaskedFormat& candidate : kMasked) {
        if (candidate.Format == info.Format) masked = &candidate;
    }
    const bool coded =
        std::find(std::begin(kCoded), std::end(kCoded), info.Format) != std::end(kCoded);
    if (masked == nullptr && !coded) return D3DERR_INVALIDCALL_;

    std::uint32_t flags = kFlagsRequired | (blocks ? kFlagLinearSize : kFlagPitch);
    if (info.MipLevels > 1) flags |= kFlagMipCount;
    if (volume) flags |= kFlagDepth;
    file.clear();
    AppendU32(file, kDdsMagic);
    AppendU32(file, 124);
    AppendU32(file, flags);
    AppendU32(file, info.Height);
    AppendU32(file, info.Width);
    const std::uint64_t row = RowBytes(info.Format, info.Width);
    // Writes the value that DecodeDds checks: the bytes of one row, or for block formats those of
    // the whole first level.
    AppendU32(file,
              static_cast<std::uint32_t>(blocks ? row * RowCount(info.Format, info.Height) : row));
    AppendU32(file, volume ? info.Depth : 0);
    AppendU32(file, info.MipLevels);
    // Reserved words: 4 bytes of magic, 7 words and these 11 put the pixel-format block at byte
    // 76.
    for (int i = 0; i < 11; ++i)
        AppendU32(file, 0);
    AppendU32(file, 32);
    // Both branches write seven words after the block's size, so the caps land at byte 108 either
    // way.
    if (masked != nullptr) {
        AppendU32(file, masked->Flags);
        AppendU32(file, 0);
        AppendU32(file, masked->Bits);
        for (std::uint32_t mask : masked->Masks)
            AppendU32(file, mask);
    } else {
        AppendU32(file, kPixelFourCC);
        AppendU32(file, info.Format);
        for (int i = 0; i < 5; ++i)
            AppendU32(file, 0);
    }
    std::uint32_t caps = kCapsTexture;
    if (info.MipLevels > 1) caps |= kCapsComplex | kCapsMipMap;
    if (cube || volume) caps |= kCapsComplex;
    AppendU32(file, caps);
    AppendU32(file, cube ? kCaps2Cube | kCaps2AllFaces : (volume ? kCaps2Volume : 0));
    // Fills the header up to byte 128, where the first surface starts.
    for (int i = 0; i < 3; ++i)
        AppendU32(file, 0);
    for (const Surface& surface : image.Surfaces)
        file.insert(file.end(), surface.Bytes.begin(), surface.Bytes.end());
    return D3D_OK_;
}

} // namespace image
} // namespace platform
