/*
 * Builds a whole zip archive in memory as a string. One pass over the files grows two buffers side
 * by side, the local headers with their data and the central directory that points back at them;
 * the end record then closes the archive with the count, size and offset of that directory.
 * Numbers go through the little-endian helpers, so the result doesn't depend on the host's byte
 * order.
 */
#pragma once
// Zip packages made by the tests: every file stored uncompressed, in the order given.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

inline std::string Le16(std::uint16_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

inline std::string Le32(std::uint32_t value) {
    return Le16(static_cast<std::uint16_t>(value & 0xFFFF)) +
           Le16(static_cast<std::uint16_t>(value >> 16));
}

// Each pair is an entry name ("Single/m1/edit/objects.xml") and its bytes.
inline std::string StoredPackage(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string local;
    std::string central;
    for (const auto& [name, data] : files) {
        const auto crc = static_cast<std::uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        const auto size = static_cast<std::uint32_t>(data.size());
        const auto nameSize = static_cast<std::uint16_t>(name.size());
        // The 26 bytes both headers share, from the version needed to the extra field's length.
        // Method 0 means stored, hence the same size twice.
        const std::string common = Le16(20) + Le16(0) + Le16(0) + Le16(0) + Le16(0) + Le32(crc) +
                                   Le32(size) + Le32(size) + Le16(nameSize) + Le16(0);
        // Must run before local grows, because local.size() is still the offset of this file's own
        // header. A first file "a" with 3 bytes takes 30 + 1 + 3, so the second entry's offset is
        // 34.
        central += Le32(0x02014b50) + Le16(20) + common + Le16(0) + Le16(0) + Le16(0) + Le32(0) +
                   Le32(static_cast<std::uint32_t>(local.size())) + name;
        local += Le32(0x04034b50) + common + name + data;
    }
    const auto count = static_cast<std::uint16_t>(files.size());
    return local + central + Le32(0x06054b50) + Le16(0) + Le16(0) + Le16(count) + Le16(count) +
           Le32(static_cast<std::uint32_t>(central.size())) +
           Le32(static_cast<std::uint32_t>(local.size())) + Le16(0);
}

} // namespace testing_support
