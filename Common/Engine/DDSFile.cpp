/*
 * Reads two facts from a texture file held in memory, its type and its mip level count, using
 * nothing beyond the fixed header. Both functions check the signature first, and a buffer that
 * fails the check gets the plain defaults, not an error.
 */
#include "Common/Engine/DDSFile.h"

#include "Common/Engine/TextureDesc.h"

namespace render {
namespace {

// The magic "DDS " and the 124-byte header after it.
constexpr std::uint32_t kMagic = 0x20534444;
constexpr std::uint32_t kHeaderSize = 124;
constexpr std::size_t kFileHeaderBytes = 4 + kHeaderSize;
// Offsets count from the start of the file, magic included: the mip count is at 24 within the
// header and so at 28 here.
constexpr std::size_t kFlagsOffset = 8;
constexpr std::size_t kMipCountOffset = 28;
constexpr std::size_t kCaps2Offset = 112;
constexpr std::uint32_t kFlagMipCount = 0x20000;
constexpr std::uint32_t kCaps2CubeMap = 0x200;
constexpr std::uint32_t kCaps2Volume = 0x200000;

// Assembles the word from single bytes, low byte first, so neither the buffer's alignment nor the
// host's byte order matters: 44 44 53 20 gives 0x20534444.
std::uint32_t ReadWord(const void* data, std::size_t offset) {
    const auto* bytes = static_cast<const unsigned char*>(data) + offset;
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The size test has to pass before a word is read; the furthest read made by the callers ends at
// byte 116 of the required 128.
bool IsDDSFile(const void* data, std::size_t size) {
    return data != nullptr && size >= kFileHeaderBytes && ReadWord(data, 0) == kMagic &&
           ReadWord(data, 4) == kHeaderSize;
}

} // namespace

std::int32_t GetDDSTextureType(const void* data, std::size_t size) {
    if (!IsDDSFile(data, size)) return TexturePlain;
    const std::uint32_t caps2 = ReadWord(data, kCaps2Offset);
    if (caps2 & kCaps2CubeMap) return TextureCube;
    if (caps2 & kCaps2Volume) return TextureVolume;
    return TexturePlain;
}

std::int32_t GetDDSMipCount(const void* data, std::size_t size) {
    if (!IsDDSFile(data, size) || !(ReadWord(data, kFlagsOffset) & kFlagMipCount)) return 1;
    return static_cast<std::int32_t>(ReadWord(data, kMipCountOffset));
}

} // namespace render
