/*
 * Turns a mapped zip package into a table of entries and hands out their names and bytes. The
 * constructor maps the file and then fills the table once; lookup, folder listing and extraction
 * afterwards only read the table and the mapping. Extraction adds an entry's data offset to the
 * mapping without checking it again, so the entry has to come from this same package. ReadEntry
 * tests the declared sizes, makes the buffer and leaves the copying, inflating and checksum test
 * to ExtractEntry.
 */
#include "Common/BaseComponents/Zip/ZipFile.h"

#include <algorithm>
#include <cstring>

#include <boost/format.hpp>
#include <zlib.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/StringHelpers.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Debug/LogFile.h"

namespace zip {

namespace {

constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kSearchLimit = 0xFFFF;
constexpr std::size_t kSearchStep = 0x400;
// One step plus the four signature bytes, so that a signature lying across the border of two steps
// is still whole in one window.
constexpr std::size_t kSearchWindow = 0x404;
// Flag bit 11: the stored name is UTF-8 rather than the ANSI code page.
constexpr unsigned kUtf8NameFlag = 0x800;
// Deflate cannot do better than 258 bytes in two bits.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// Zip numbers are little-endian and may start at odd addresses, so they are put together byte by
// byte: 0x22 0x01 gives 0x0122, or 290.
unsigned Read16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}

std::uint32_t Read32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool IsEndRecord(const unsigned char* p) {
    return p[0] == 'P' && p[1] == 'K' && p[2] == 5 && p[3] == 6;
}

// Searches backwards from the end in overlapping windows. Position 0 never counts: a
// record there would leave no room for the archive it describes.
bool FindEndRecord(const unsigned char* data, std::size_t size, std::size_t& position) {
    const std::size_t span = std::min(size, kSearchLimit);
    if (span <= 4) { return false; }
    std::size_t back = 4;
    while (back < span) {
        // In a large file the first window tests positions from size - 4 down to size - 1028, and
        // the next goes on down to size - 2052. Nothing further than 65535 bytes from the end is
        // looked at.
        back = std::min(back + kSearchStep, span);
        const std::size_t start = size - back;
        const std::size_t length = std::min(back, kSearchWindow);
        for (std::size_t candidate = start + length - 4 + 1; candidate-- > start;) {
            if (candidate + kEndRecordSize > size) {
                continue; // a signature too near the end to hold the record's fields
            }
            if (IsEndRecord(data + candidate) && candidate != 0) {
                position = candidate;
                return true;
            }
        }
    }
    return false;
}

// Counts the runs of characters between separators, so leading, trailing and doubled separators
// add nothing: "Docs/" gives 1 and "Docs//a.txt" gives 2.
std::size_t CountComponents(const std::wstring& path) {
    std::size_t count = 0;
    bool inComponent = false;
    for (wchar_t c : path) {
        if (c == L'/' || c == L'\\') {
            inComponent = false;
        } else if (!inComponent) {
            inComponent = true;
            ++count;
        }
    }
    return count;
}

// The stored CRC-32 guards what the sizes cannot: a stored entry cut short by a broken
// copy, or a deflate stream damaged in a way that still decodes.
bool MatchesCrc(const ZipEntry& entry, const void* bytes) {
    const uLong crc =
        crc32_z(crc32(0L, Z_NULL, 0), static_cast<const Bytef*>(bytes), entry.uncompressedSize);
    return crc == entry.crc32;
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
    return text.size() >= prefix.size() &&
           common::CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

} // namespace

ZipFile::ZipFile(const std::wstring& path) : MemMapFile(path) {
    ReadEntries();
}

void ZipFile::ReadEntries() {
    const unsigned char* data = GetData();
    const std::size_t size = GetSize();
    std::size_t record = 0;
    if (!FindEndRecord(data, size, record)) { return; }
    const unsigned char* end = data + record;
    const unsigned thisDisk = Read16(end + 4);
    const unsigned directoryDisk = Read16(end + 6);
    const unsigned count = Read16(end + 8);
    const unsigned total = Read16(end + 10);
    const std::uint64_t directorySize = Read32(end + 12);
    const std::uint64_t directoryOffset = Read32(end + 16);
    if (thisDisk != 0 || directoryDisk != 0 || count != total) { return; }
    if (record < directorySize + directoryOffset) { return; }
    // The directory ends where the end record begins, so what is left after taking off its size
    // and offset lies in front of the archive: record 1500, size 200 and offset 1000 leave 300,
    // where the first local header is expected. The check above keeps the subtraction from
    // wrapping.
    std::uint64_t cursor = record - directorySize - directoryOffset;

    entries_.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        ZipEntry& entry = entries_[i];
        if (cursor + kLocalHeaderSize > size) {
            debug::LogLine((boost::wformat(L"Package %s: the header of entry %d lies past the end "
                                           L"of the file; the entries from there on are dropped") %
                            GetPath() % i)
                               .str());
            entries_.resize(i);
            break;
        }
        const unsigned char* header = data + cursor;
        if (header[0] != 'P' || header[1] != 'K') {
            // Not a header: step on and leave the entry empty, as the packer's readers do.
            cursor += 2;
            // The skip uses up this slot. Its name stays empty, so FindEntry and the folder
            // listing pass over it, and the next slot tries two bytes further on.
            entry.index = static_cast<int>(i);
            continue;
        }
        const unsigned flags = Read16(header + 6);
        const unsigned method = Read16(header + 8);
        const std::uint32_t crc = Read32(header + 14);
        const std::uint32_t compressedSize = Read32(header + 18);
        const std::uint32_t uncompressedSize = Read32(header + 22);
        const std::uint64_t nameLength = Read16(header + 26);
        const std::uint64_t extraLength = Read16(header + 28);
        // Summed in 64 bits, so that sizes near the 32-bit limit cannot wrap round and slip
        // through the check below.
        const std::uint64_t dataStart = cursor + kLocalHeaderSize + nameLength + extraLength;
        if (dataStart + compressedSize > size) {
            debug::LogLine(
                (boost::wformat(L"Package %s: the name or data of entry %d lies past the "
                                L"end of the file; the entries from there on are dropped") %
                 GetPath() % i)
                    .str());
            entries_.resize(i);
            break;
        }
        const char* nameBytes = reinterpret_cast<const char*>(header + kLocalHeaderSize);
        std::wstring name;
        if (flags & kUtf8NameFlag) {
            name = common::FromUtf8(std::string(nameBytes, nameLength));
        } else {
            name = common::FromAnsi(nameBytes, nameLength);
        }
        // "Docs/" is kept as "Docs"; the flag remembers what the removed separator said.
        if (!name.empty() && (name.back() == L'/' || name.back() == L'\\')) {
            entry.isDirectory = true;
            name.pop_back();
        }
        common::ReplaceChar(name, L'\\', L'/');
        entry.name = std::move(name);
        entry.compressedSize = compressedSize;
        entry.uncompressedSize = uncompressedSize;
        entry.crc32 = crc;
        // Any method other than 0 is handled as deflate on extraction.
        entry.isCompressed = method != 0;
        entry.dataOffset = static_cast<std::size_t>(dataStart);
        entry.index = static_cast<int>(i);
        cursor = dataStart + compressedSize;
    }
}

// The output entry is written only on success. Folders are found as well, but only by a name
// without the trailing separator, since that is how they are stored.
bool ZipFile::FindEntry(const std::wstring& name, ZipEntry& entry) const {
    std::wstring wanted = name;
    common::ReplaceChar(wanted, L'\\', L'/');
    for (const auto& candidate : entries_) {
        // Slots left empty by a broken header are no files.
        if (!candidate.name.empty() && common::CompareNoCase(candidate.name, wanted) == 0) {
            entry = candidate;
            return true;
        }
    }
    return false;
}

bool ZipFile::ExtractEntry(const ZipEntry& entry, void* destination, std::size_t capacity) const {
    const unsigned char* source = GetData() + entry.dataOffset;
    if (!entry.isCompressed) {
        // A stored entry is its data: sizes that disagree mean a damaged header, and
        // copying the larger one would hand out bytes of other entries.
        if (entry.uncompressedSize != entry.compressedSize || entry.uncompressedSize > capacity) {
            return false;
        }
        if (entry.uncompressedSize != 0) {
            std::memcpy(destination, source, entry.uncompressedSize);
        }
        return MatchesCrc(entry, destination);
    }
    z_stream stream{};
    // Negative window bits select raw deflate, because zip entries carry no zlib header or
    // trailer.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) { return false; }
    stream.next_in = const_cast<Bytef*>(source);
    stream.avail_in = entry.compressedSize;
    stream.next_out = static_cast<Bytef*>(destination);
    stream.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity, 0xFFFFFFFFu));
    int result = Z_OK;
    while (result == Z_OK) {
        const uLong consumed = stream.total_in;
        const uLong produced = stream.total_out;
        result = inflate(&stream, Z_SYNC_FLUSH);
        if (result == Z_OK && stream.total_in == consumed && stream.total_out == produced) {
            break; // no progress: the input ended inside the stream
        }
    }
    // Tested before the checksum, so that the CRC runs only over bytes inflate has really written.
    // inflateEnd is reached on success and failure alike and frees zlib's state.
    const bool complete = result == Z_STREAM_END && stream.total_out == entry.uncompressedSize;
    inflateEnd(&stream);
    return complete && MatchesCrc(entry, destination);
}

std::string ZipFile::ReadEntry(const ZipEntry& entry) const {
    // The sizes are tested before memory is taken: ten deflated bytes can give at most 10320, so a
    // damaged header that claims gigabytes is turned down without allocating them.
    const bool plausible =
        entry.isCompressed ? entry.uncompressedSize <=
                                 static_cast<std::uint64_t>(entry.compressedSize) * kMaxDeflateRatio
                           : entry.uncompressedSize == entry.compressedSize;
    if (plausible) {
        std::string bytes(static_cast<std::size_t>(entry.uncompressedSize) + ExtractSlack, '\0');
        if (ExtractEntry(entry, bytes.data(), bytes.size())) {
            // Cuts off the slack: an entry of 100 bytes was extracted into a buffer of 356.
            bytes.resize(entry.uncompressedSize);
            return bytes;
        }
    }
    throw common::read_write_error(entry.name, 0);
}

// With "Docs/" (one component), "docs/a.txt" has two and is a child, "Docs/Sub/b.txt" has three
// and is not, and the folder "Docs" itself is shorter than the prefix. The prefix has to end in
// '/', or "Docs" would also take in "Docs2"; it is compared as given, without converting '\'.
bool ZipFile::IsInFolder(const ZipEntry& entry, const std::wstring& prefix,
                         std::size_t prefixDepth) const {
    return entry.name.size() > prefix.size() && CountComponents(entry.name) <= prefixDepth + 1 &&
           StartsWithNoCase(entry.name, prefix);
}

int ZipFile::FirstInFolder(const std::wstring& prefix) const {
    return NextInFolder(prefix, -1);
}

// Passing each result back in walks the folder. An index of -1 starts from the top, so a caller
// has to stop on -1 rather than pass it on.
int ZipFile::NextInFolder(const std::wstring& prefix, int index) const {
    const std::size_t depth = CountComponents(prefix);
    for (std::size_t i = static_cast<std::size_t>(index + 1); i < entries_.size(); ++i) {
        if (IsInFolder(entries_[i], prefix, depth)) { return static_cast<int>(i); }
    }
    return -1;
}

} // namespace zip
