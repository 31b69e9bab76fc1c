#pragma once
#include <cstdint>
#include <string>

namespace render {

// Engine texture format codes 0..51. Code 52 marks a console texture that holds a file's raw
// bytes; it has no texel size.
enum TextureFormat : std::int32_t {
    FormatA16B16G16R16 = 0,
    FormatA8R8G8B8 = 1,
    FormatX8R8G8B8 = 3,
    FormatR5G6B5 = 11,
    FormatX1R5G5B5 = 12,
    FormatA1R5G5B5 = 13,
    FormatX8 = 21,
    FormatV8U8 = 28,
    FormatA16B16G16R16F = 33,
    FormatR32F = 34,
    FormatD16 = 37,
    FormatD24X8 = 38,
    FormatD32 = 39,
    FormatD24S8 = 42,
    FormatDXT1 = 46,
    FormatDXT2 = 47,
    FormatDXT3 = 48,
    FormatDXT4 = 49,
    FormatDXT5 = 50,
    FormatUndefined = 51,
    FormatRawFile = 52,
};

inline constexpr std::int32_t kFormatCount = 52;

// The format's name as texture dumps write it; empty for codes outside the table.
const std::wstring& GetFormatName(std::int32_t format);
// Bytes per texel: -1 for the compressed formats and the undefined one, 0 outside the table.
std::int32_t GetBytesPerTexel(std::int32_t format);

bool IsDepthFormat(std::int32_t format);            // 37..45
bool IsStencilFormat(std::int32_t format);          // 41..45
bool IsCompressedFormat(std::int32_t format);       // 46..50
bool IsColorFormat(std::int32_t format);            // 0..19, 21..36, 46..51
bool IsDepthOrUndefinedFormat(std::int32_t format); // 37..45, 51

// Bytes of one 4 x 4 block of a compressed format (8 for DXT1, 16 for the others); 0 for the
// rest.
std::int32_t GetBytesPerBlock(std::int32_t format);

// The bytes of one row of a level and of a whole surface of width x height texels. A
// compressed format is laid out in 4 x 4 blocks (a row is a row of blocks); a format without a
// texel size has no bytes. Negative dimensions give 0.
std::int64_t GetRowPitch(std::int32_t format, std::int32_t width);
std::int64_t GetSurfaceSize(std::int32_t format, std::int32_t width, std::int32_t height);

} // namespace render
