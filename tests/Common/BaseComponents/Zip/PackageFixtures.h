#pragma once
// The packages of tests/data/Zip (made by make-packages.py there) and what they hold.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace zip_fixtures {

inline std::string Lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "Line " + std::to_string(i) + " of the text\n";
    }
    return text;
}

inline std::string Pattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(((i * seed) + (i >> 5)) & 0xFF);
    }
    return bytes;
}

inline std::string DataPath(const std::string& name) {
    return std::string(HV3_TEST_DATA_DIR) + "/Zip/" + name;
}

struct Expected {
    std::wstring name; // as the table holds it
    std::string content;
    bool isDirectory;
    bool isCompressed;
};

// Python's zipfile, 100 bytes of other data in front; in table order.
inline std::vector<Expected> ZipfileWriterEntries() {
    return {
        {L"Models/Tank.MDL", Pattern(300, 7), false, false},
        {L"Docs/a.txt", Lines(40), false, true},
        {L"Docs/b", "", true, false},
        {L"Docs/b/c.txt", Lines(3), false, true},
        {L"Textures/Big.BIN", Pattern(100000, 13), false, true},
        {L"empty.txt", "", false, false},
        {L"EmptyDeflated.txt", "", false, true},
        {L".hidden", "hidden", false, false},
        {L"Docs", "", true, false},
        {L"Docs/.keep", "", false, true},
    };
}

// Debian's zip over a folder tree; in table order.
inline std::vector<Expected> ZipToolEntries() {
    return {
        {L"Maps", "", true, false},
        {L"Maps/Readme.TXT", "Read me first.\r\n", false, false},
        {L"Maps/Sub", "", true, false},
        {L"Maps/Sub/x.bin", Pattern(5000, 3), false, true},
        {L"Maps/Level1.map", Lines(500), false, true},
    };
}

inline unsigned Get16(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

inline std::uint32_t Get32(const std::string& bytes, std::size_t at) {
    return Get16(bytes, at) | (static_cast<std::uint32_t>(Get16(bytes, at + 2)) << 16);
}

inline void Put16(std::string& bytes, std::size_t at, unsigned value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

inline void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    Put16(bytes, at, value & 0xFFFF);
    Put16(bytes, at + 2, value >> 16);
}

// Where the structures of a well-formed package lie, read from its central directory.
struct Layout {
    struct Local {
        std::size_t header; // absolute position of the local header
        std::size_t nameLength;
        std::size_t extraLength;
        std::size_t dataSize;
        std::size_t Data() const { return header + 30 + nameLength + extraLength; }
        std::size_t End() const { return Data() + dataSize; }
    };
    std::size_t endRecord = 0;
    std::size_t directory = 0; // absolute position of the central directory
    std::size_t zipStart = 0;
    std::vector<Local> locals;
};

inline Layout ReadLayout(const std::string& bytes) {
    Layout layout;
    layout.endRecord = bytes.rfind(std::string("PK\x05\x06", 4));
    const std::uint32_t directorySize = Get32(bytes, layout.endRecord + 12);
    const std::uint32_t directoryOffset = Get32(bytes, layout.endRecord + 16);
    layout.directory = layout.endRecord - directorySize;
    layout.zipStart = layout.directory - directoryOffset;
    std::size_t at = layout.directory;
    for (unsigned i = 0, count = Get16(bytes, layout.endRecord + 10); i < count; ++i) {
        Layout::Local local;
        local.header = layout.zipStart + Get32(bytes, at + 42);
        local.nameLength = Get16(bytes, local.header + 26);
        local.extraLength = Get16(bytes, local.header + 28);
        local.dataSize = Get32(bytes, local.header + 18);
        layout.locals.push_back(local);
        at += 46 + Get16(bytes, at + 28) + Get16(bytes, at + 30) + Get16(bytes, at + 32);
    }
    return layout;
}

// The cuts a sweep over [first, last] tries: every position near a boundary of an entry (its
// header, name, data and end) or of the package's records, where the reader's decisions
// change, and a fixed stride through the runs of data between them.
inline std::vector<std::size_t> SampleCuts(const Layout& layout, std::size_t first,
                                           std::size_t last) {
    constexpr std::size_t kNear = 4;
    constexpr std::size_t kStride = 61;
    std::set<std::size_t> cuts;
    for (std::size_t at = first; at <= last; at += kStride)
        cuts.insert(at);
    const auto near = [&](std::size_t boundary) {
        for (std::size_t at = boundary > kNear ? boundary - kNear : 0; at <= boundary + kNear; ++at)
            if (at >= first && at <= last) cuts.insert(at);
    };
    for (const auto& local : layout.locals) {
        near(local.header);
        near(local.header + 30);
        near(local.Data());
        near(local.End());
    }
    for (std::size_t boundary : {first, last, layout.zipStart, layout.directory, layout.endRecord})
        near(boundary);
    return std::vector<std::size_t>(cuts.begin(), cuts.end());
}

} // namespace zip_fixtures
