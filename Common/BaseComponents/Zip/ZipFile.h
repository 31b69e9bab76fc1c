#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Common/BaseComponents/Zip/MemMapFile.h"

namespace zip {

// One file or folder of a package.
struct ZipEntry {
    // '/' separators; a folder's name has no trailing separator.
    std::wstring name;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    int index = 0;
    std::uint32_t crc32 = 0;
    // Position of the entry's data in the mapped file.
    std::size_t dataOffset = 0;
    bool isDirectory = false;
    bool isCompressed = false;
};

// A zip package mapped into memory, with its entry table built at open from the local
// headers (the central directory is only used to find the start of the archive, so data
// in front of the zip, such as a self-extractor, is allowed).
//
// Every header, name, extra field and data range is checked against the end of the file
// once, here: a header that does not fit ends the table (the entries before it stay), so
// nothing past this point reads outside the mapping.
class ZipFile : public MemMapFile {
public:
    // Throws common::file_open_error when the file cannot be opened. A file without an
    // end-of-central-directory record, or one spanning several disks, is an empty package.
    explicit ZipFile(const std::wstring& path);

    const std::vector<ZipEntry>& GetEntries() const { return entries_; }

    // First entry whose whole name equals the name ignoring case; '\' counts as '/'.
    bool FindEntry(const std::wstring& name, ZipEntry& entry) const;

    // Copies or inflates the entry into the destination. True only when exactly the
    // entry's uncompressed size came out with the stored CRC-32: a deflate stream that
    // does not end where it should, gives more or fewer bytes, or other bytes, is damaged.
    bool ExtractEntry(const ZipEntry& entry, void* destination, std::size_t capacity) const;

    // The entry's bytes; throws common::read_write_error naming the entry when it is damaged.
    std::string ReadEntry(const ZipEntry& entry) const;

    // Direct children of a folder ("Docs/" or "" for the root) in table order: the index of
    // the first after the given one, or -1.
    int FirstInFolder(const std::wstring& prefix) const;
    int NextInFolder(const std::wstring& prefix, int index) const;

    // Extra bytes every extraction buffer gets beyond the entry's size.
    static constexpr std::size_t ExtractSlack = 256;

private:
    void ReadEntries();
    bool IsInFolder(const ZipEntry& entry, const std::wstring& prefix,
                    std::size_t prefixDepth) const;

    std::vector<ZipEntry> entries_;
};

} // namespace zip
