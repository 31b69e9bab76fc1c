/*
 * Answers questions about texture formats from one table indexed by format code, and computes row
 * and surface sizes from it. The class tests are plain code ranges, so they depend on the order of
 * the table. The size functions build on each other: surface size uses the row pitch, which uses
 * either the block size or the texel size.
 */
#include "Common/Engine/TextureFormats.h"

namespace render {
namespace {

// A size of -1 marks formats without a whole number of bytes per texel or without a known layout;
// callers that multiply must exclude it first.
struct FormatEntry {
    const wchar_t* name;
    std::int32_t bytesPerTexel;
};

// Indexed by format code.
const FormatEntry kFormats[kFormatCount] = {
    {L"A16B16G16R16 (64 bits)", 8},
    {L"A8R8G8B8 (32 bits)", 4},
    {L"A8B8G8R8 (32 bits)", 4},
    {L"X8R8G8B8 (32 bits)", 4},
    {L"X8B8G8R8 (32 bits)", 4},
    {L"A2R10G10B10 (32 bits)", 4},
    {L"A2B10G10R10 (32 bits)", 4},
    {L"G16R16 (32 bits)", 4},
    {L"R8G8B8 (24 bits)", 3},
    {L"A4R4G4B4 (16 bits)", 2},
    {L"X4R4G4B4 (16 bits)", 2},
    {L"R5G6B5 (16 bits)", 2},
    {L"X1R5G5B5 (16 bits)", 2},
    {L"A1R5G5B5 (16 bits)", 2},
    {L"A8R3G3B2 (16 bits)", 2},
    {L"R3G3B2 (8 bits)", 1},
    {L"A8P8 (Indexed 16 bits)", 2},
    {L"A8L8 (16 bits)", 2},
    {L"L16", 2},
    {L"P8 (Indexed 8 bits)", 1},
    {L"", 0},
    {L"X8", 1},
    {L"A4L4 (8 bits)", 1},
    {L"Q16W16V16U16 (Bump 64 bits)", 8},
    {L"Q8W8V8U8 (Bump 32 bits)", 4},
    {L"V16U16 (Bump 32 bits)", 4},
    {L"X8L8V8U8 (Bump 32 bits)", 4},
    {L"A2W10V10U10 (Bump 32 bits)", 4},
    {L"V8U8 (Bump 16 bits)", 2},
    {L"L6V5U5 (Bump 16 bits)", 2},
    {L"CxV8U8 (Bump 16 bits)", 2},
    {L"R16 (Floating)", 2},
    {L"G16R16 (Floating 32 bits)", 4},
    {L"A16B16G16R16 (Floating 32 bits)", 8},
    {L"R32 (Floating)", 4},
    {L"G32R32 (Floating 64 bits)", 8},
    {L"A32B32G32R32 (Floating 128 bits)", 16},
    {L"D16(S0)", 2},
    {L"D24(X8)", 4},
    {L"D32(S0)", 4},
    {L"D32(S0) Floating", 4},
    {L"D15(S1)", 2},
    {L"D24(S8)", 4},
    {L"D24(S4)", 4},
    {L"D32(S8)", 5},
    {L"D24(S8) Floating", 4},
    {L"DXT1 (Compressed)", -1},
    {L"DXT2 (Compressed)", -1},
    {L"DXT3 (Compressed)", -1},
    {L"DXT4 (Compressed)", -1},
    {L"DXT5 (Compressed)", -1},
    {L"Undefined Format", -1},
};

bool InTable(std::int32_t format) {
    return format >= 0 && format < kFormatCount;
}

bool InRange(std::int32_t format, std::int32_t first, std::int32_t last) {
    return format >= first && format <= last;
}

} // namespace

const std::wstring& GetFormatName(std::int32_t format) {
    static const std::wstring empty;
    // The strings are built once, on the first call, and live in static storage, so the returned
    // references stay valid.
    static const std::wstring* const names = [] {
        static std::wstring table[kFormatCount];
        for (std::int32_t code = 0; code < kFormatCount; ++code) {
            table[code] = kFormats[code].name;
        }
        return table;
    }();
    return InTable(format) ? names[format] : empty;
}

std::int32_t GetBytesPerTexel(std::int32_t format) {
    return InTable(format) ? kFormats[format].bytesPerTexel : 0;
}

bool IsDepthFormat(std::int32_t format) {
    return InRange(format, 37, 45);
}

bool IsStencilFormat(std::int32_t format) {
    return InRange(format, 41, 45);
}

bool IsCompressedFormat(std::int32_t format) {
    return InRange(format, FormatDXT1, FormatDXT5);
}

bool IsColorFormat(std::int32_t format) {
    // Leaves out the nameless entry 20 and the depth formats. The undefined format, 51, counts as
    // a color here and also passes IsDepthOrUndefinedFormat.
    return InRange(format, 0, 19) || InRange(format, 21, 36) || InRange(format, 46, 51);
}

bool IsDepthOrUndefinedFormat(std::int32_t format) {
    return IsDepthFormat(format) || format == FormatUndefined;
}

std::int32_t GetBytesPerBlock(std::int32_t format) {
    if (!IsCompressedFormat(format)) return 0;
    return format == FormatDXT1 ? 8 : 16;
}

// Partial blocks count as whole ones: a DXT1 row of width 10 has (10 + 3) / 4 = 3 blocks, so 24
// bytes. Widening before the addition keeps large widths from overflowing.
std::int64_t GetRowPitch(std::int32_t format, std::int32_t width) {
    if (width <= 0) return 0;
    if (IsCompressedFormat(format)) {
        return (static_cast<std::int64_t>(width) + 3) / 4 * GetBytesPerBlock(format);
    }
    const std::int32_t bytes = GetBytesPerTexel(format);
    // The undefined format has texel size -1, which would otherwise make the pitch negative.
    return bytes > 0 ? static_cast<std::int64_t>(width) * bytes : 0;
}

std::int64_t GetSurfaceSize(std::int32_t format, std::int32_t width, std::int32_t height) {
    if (height <= 0) return 0;
    // For compressed formats these are rows of blocks: DXT1 at 10 x 5 has 2 rows of 24 bytes, so
    // 48.
    const std::int64_t rows =
        IsCompressedFormat(format) ? (static_cast<std::int64_t>(height) + 3) / 4 : height;
    return GetRowPitch(format, width) * rows;
}

} // namespace render
