/*
 * Tests the zip reader on two intact packages and on many damaged ones. The intact ones are
 * checked for names, order, sizes, CRCs and bytes, for lookup and for folder walks. The damaged
 * ones are made at run time: a good package is read, ReadLayout finds its structures, some bytes
 * are cut or patched, and the result is written to a temporary folder and opened again. Damage may
 * shorten the table, leave slots empty or make an entry fail with read_write_error, but it must
 * not make opening throw or change the bytes of an entry that still reads.
 */
#include "Common/BaseComponents/Zip/ZipFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include <boost/intrusive_ptr.hpp>
#include <zlib.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Zip/PackageFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace zip_fixtures;
using testing_support::LogCapture;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

using ZipPtr = boost::intrusive_ptr<zip::ZipFile>;

// The constructor throws when the file cannot be opened, so a returned pointer is not null. Going
// through filesystem::path converts the narrow test path to the wide one the reader takes.
ZipPtr Open(const std::string& path) {
    return ZipPtr(new zip::ZipFile(std::filesystem::path(path).wstring()));
}

// The CRC of empty content is 0, which is also what folder entries are expected to hold.
std::uint32_t Crc(const std::string& bytes) {
    return crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
}

// The position in the expected list is the position in the table. Folders are covered by the same
// checks, since their expected content is empty: size 0, CRC 0 and an empty read.
void ExpectPackageHolds(const zip::ZipFile& package, const std::vector<Expected>& expected) {
    const auto& entries = package.GetEntries();
    // Stops here on a mismatch, because the loop indexes both lists with the same counter.
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Copies the name character by character, which is enough for the plain ASCII names of the
        // fixtures.
        SCOPED_TRACE(std::string(expected[i].name.begin(), expected[i].name.end()));
        const zip::ZipEntry& entry = entries[i];
        EXPECT_EQ(entry.name, expected[i].name);
        EXPECT_EQ(entry.index, static_cast<int>(i));
        EXPECT_EQ(entry.isDirectory, expected[i].isDirectory);
        EXPECT_EQ(entry.isCompressed, expected[i].isCompressed);
        EXPECT_EQ(entry.uncompressedSize, expected[i].content.size());
        EXPECT_EQ(entry.crc32, Crc(expected[i].content));
        EXPECT_EQ(package.ReadEntry(entry), expected[i].content);
    }
}

TEST(ZipFile, ReadsPackagesOfBothWritersByteExact) {
    ExpectPackageHolds(*Open(DataPath("zipfile-writer.pack")), ZipfileWriterEntries());
    ExpectPackageHolds(*Open(DataPath("zip-tool.pack")), ZipToolEntries());
}

TEST(ZipFile, FindsEntriesIgnoringCaseWithEitherSeparator) {
    const ZipPtr package = Open(DataPath("zipfile-writer.pack"));
    zip::ZipEntry entry;
    ASSERT_TRUE(package->FindEntry(L"models/tank.mdl", entry));
    EXPECT_EQ(entry.name, L"Models/Tank.MDL");
    ASSERT_TRUE(package->FindEntry(L"DOCS\\B\\C.TXT", entry));
    EXPECT_EQ(entry.index, 3);
    ASSERT_TRUE(package->FindEntry(L"docs/b", entry));
    EXPECT_TRUE(entry.isDirectory);
    // Folder names stand in the table without their final slash, and the lookup does not strip one
    // from the argument.
    EXPECT_FALSE(package->FindEntry(L"Docs/b/", entry));
    EXPECT_FALSE(package->FindEntry(L"Models", entry)); // no folder entry stored for it
    EXPECT_FALSE(package->FindEntry(L"", entry));
}

TEST(ZipFile, WalksTheDirectChildrenOfAFolder) {
    const ZipPtr package = Open(DataPath("zipfile-writer.pack"));
    // The folder is given with its final slash, and the walk returns table indices, not entries.
    // Passing the last index to NextInFolder continues the walk until -1.
    int index = package->FirstInFolder(L"Docs/");
    EXPECT_EQ(index, 1); // Docs/a.txt
    index = package->NextInFolder(L"Docs/", index);
    EXPECT_EQ(index, 2); // the folder Docs/b
    // Skips index 3, Docs/b/c.txt, because it lies one level deeper.
    index = package->NextInFolder(L"Docs/", index);
    EXPECT_EQ(index, 9); // Docs/.keep, stored after the folder entry Docs/
    EXPECT_EQ(package->NextInFolder(L"Docs/", index), -1);
    EXPECT_EQ(package->FirstInFolder(L"docs/B/"), 3);
    EXPECT_EQ(package->NextInFolder(L"Docs/b/", 3), -1);

    std::vector<int> root;
    // The empty string stands for the root. Names containing a slash are skipped, so of the ten
    // entries only 5 to 8 remain. The name .hidden is included here, while the listing of a
    // PolyContext root leaves it out.
    for (int i = package->FirstInFolder(L""); i != -1; i = package->NextInFolder(L"", i)) {
        root.push_back(i);
    }
    EXPECT_EQ(root, (std::vector<int>{5, 6, 7, 8}));
}

TEST(ZipFile, ExtractionNeverWritesPastTheDestination) {
    const ZipPtr package = Open(DataPath("zipfile-writer.pack"));
    for (const auto& entry : package->GetEntries()) {
        // An empty entry has no destination that is one byte too small: 0 - 1 is not a usable
        // length.
        if (entry.uncompressedSize == 0) continue;
        SCOPED_TRACE(std::string(entry.name.begin(), entry.name.end()));
        std::vector<char> exact(entry.uncompressedSize);
        // Exactly the uncompressed size must be enough; extra room is not a condition for success.
        EXPECT_TRUE(package->ExtractEntry(entry, exact.data(), exact.size()));
        // Held in a vector of its own size, so the sanitizer build sees any overrun.
        std::vector<char> small(entry.uncompressedSize - 1);
        EXPECT_FALSE(package->ExtractEntry(entry, small.data(), small.size()));
    }
}

TEST(ZipFile, AMissingPackageFailsToOpenWithTheSystemCode) {
    TempDir dir;
    const std::wstring path = (dir / "absent.pack").wstring();
    try {
        zip::ZipFile package(path);
        // FAIL leaves the test at once, so the directory case below runs only when the expected
        // error came.
        FAIL() << "no error";
    } catch (const common::file_open_error& error) {
        EXPECT_EQ(error.GetPath(), path);
        EXPECT_EQ(error.GetCode(), ENOENT);
    }
    // A directory exists but cannot be opened as a package. Only the error type is checked here,
    // not its code.
    EXPECT_THROW(zip::ZipFile package(dir.Path().wstring()), common::file_open_error);
}

// Reads every entry of a damaged package: each gives its original bytes or a
// read_write_error naming it; nothing else may happen (the sanitizer build watches
// for reads outside the mapping).
std::size_t ReadableEntries(const zip::ZipFile& package, const std::vector<Expected>& expected) {
    std::size_t readable = 0;
    for (const auto& entry : package.GetEntries()) {
        if (entry.name.empty()) {
            continue; // a slot left empty by a broken header
        }
        // Stays null when the name is not among the original entries, as can happen when the
        // reader takes other bytes for a header.
        const Expected* original = nullptr;
        for (const auto& candidate : expected) {
            if (candidate.name == entry.name) original = &candidate;
        }
        try {
            const std::string bytes = package.ReadEntry(entry);
            // An invented entry may read as empty or fail, but it must not deliver bytes as if
            // they were valid content.
            EXPECT_TRUE(original != nullptr || bytes.empty())
                << "a made-up entry read without error";
            if (original != nullptr) {
                // An entry under an original name has to match completely; altered or shortened
                // bytes without an error are a failure.
                EXPECT_EQ(bytes, original->content);
                ++readable;
            }
        } catch (const common::read_write_error& error) { EXPECT_EQ(error.GetPath(), entry.name); }
    }
    return readable;
}

// Cut at the positions where the reader's decisions change, and at a stride between them.
TEST(ZipFile, ATruncatedPackageOpensEmpty) {
    const std::string good = ReadFileBytes(DataPath("zip-tool.pack"));
    TempDir dir;
    // The last length tried is one byte short of the file, so at least the final byte is missing
    // in each round.
    for (std::size_t length : SampleCuts(ReadLayout(good), 0, good.size() - 1)) {
        // The same file is rewritten in each round. This works because the package opened below is
        // a temporary and is closed before the next write.
        WriteFileBytes(dir / "cut.pack", good.substr(0, length));
        // Without the whole end record there is no table.
        EXPECT_TRUE(Open((dir / "cut.pack").string())->GetEntries().empty()) << length;
    }
}

TEST(ZipFile, ATruncatedBodyBehindAnIntactEndRecordKeepsTheEntriesBeforeTheCut) {
    const std::string good = ReadFileBytes(DataPath("zipfile-writer.pack"));
    const Layout layout = ReadLayout(good);
    const auto expected = ZipfileWriterEntries();
    TempDir dir;
    for (std::size_t cut : SampleCuts(layout, layout.zipStart, layout.directory)) {
        // The body up to the cut, then an end record without a central directory that
        // still puts the archive's start where it was.
        std::string bytes = good.substr(0, cut) + good.substr(layout.endRecord);
        // The end record now follows the cut directly, so its fields are addressed from there.
        const std::size_t record = cut;
        // The reader finds the archive's start as record - directory size - directory offset. With
        // size 0 and offset cut - zipStart this gives zipStart again: for a start of 100 and a cut
        // at 5000 the offset is 4900, and 5000 - 0 - 4900 = 100. The entry counts in the record
        // stay as they were, so the table still promises the entries that were cut off.
        Put32(bytes, record + 12, 0);
        Put32(bytes, record + 16, static_cast<std::uint32_t>(cut - layout.zipStart));
        WriteFileBytes(dir / "cut.pack", bytes);
        const ZipPtr package = Open((dir / "cut.pack").string());
        SCOPED_TRACE(cut);
        std::size_t complete = 0;
        // Counts the entries that lie wholly before the cut, relying on the locals being in file
        // order. A cut exactly at the end of entry 1 gives 2, one byte earlier gives 1.
        while (complete < layout.locals.size() && layout.locals[complete].End() <= cut)
            ++complete;
        // Only a lower bound: an entry that was cut in the middle may still take a slot, and
        // ReadableEntries then requires it to fail or to give its true bytes.
        ASSERT_GE(package->GetEntries().size(), complete);
        EXPECT_GE(ReadableEntries(*package, expected), complete);
    }
}

// One row of the damage table: how to break the good package and what must be left of it. An entry
// that is in neither list is still visited by ReadableEntries, which accepts its true bytes or a
// read_write_error.
struct Corruption {
    // Also used as the suffix of the test name, so it must be unique and consist of letters,
    // digits or underscores.
    const char* name;
    // The layout describes the package before the damage. A function that changes the length has
    // to correct the later positions itself.
    std::function<void(std::string& bytes, const Layout& layout)> apply;
    std::size_t tableSize;              // entries in the damaged table (kAny: not checked)
    std::vector<std::wstring> readable; // entries still read byte-exact
    std::vector<std::wstring> damaged;  // entries that give read_write_error
    bool logged;                        // one line names the package and the entry
};

// The largest size_t, which no real table size can equal.
constexpr std::size_t kAny = static_cast<std::size_t>(-1);

// GoogleTest finds this by argument-dependent lookup and prints the name; otherwise it would fall
// back to dumping the bytes of the struct.
void PrintTo(const Corruption& corruption, std::ostream* out) {
    *out << corruption.name;
}

class ZipCorruption : public ::testing::TestWithParam<Corruption> {};

// Breaks the fixture package as the row says, opens it and checks in turn the table size, the
// entries that must survive, those that must fail, the remaining ones and the log.
TEST_P(ZipCorruption, GivesTheErrorOrAnEmptyResultAndKeepsGoodEntries) {
    const Corruption& corruption = GetParam();
    std::string bytes = ReadFileBytes(DataPath("zipfile-writer.pack"));
    // The layout is read before the damage is applied; afterwards the fields it is computed from
    // may no longer be right.
    corruption.apply(bytes, ReadLayout(bytes));
    TempDir dir;
    WriteFileBytes(dir / "damaged.pack", bytes);
    // Must exist before the package is opened, because the constructor already walks the headers
    // and may log.
    LogCapture log;
    const ZipPtr package = Open((dir / "damaged.pack").string());

    if (corruption.tableSize != kAny) {
        EXPECT_EQ(package->GetEntries().size(), corruption.tableSize);
    }
    const auto expected = ZipfileWriterEntries();
    for (const auto& name : corruption.readable) {
        zip::ZipEntry entry;
        ASSERT_TRUE(package->FindEntry(name, entry));
        for (const auto& original : expected) {
            if (original.name == name) { EXPECT_EQ(package->ReadEntry(entry), original.content); }
        }
    }
    for (const auto& name : corruption.damaged) {
        zip::ZipEntry entry;
        ASSERT_TRUE(package->FindEntry(name, entry));
        // The lookup above still succeeds: damage of this kind is found when the entry is read,
        // not when the table is built.
        EXPECT_THROW(package->ReadEntry(entry), common::read_write_error);
        // Keeps the test from allocating a buffer for the row that claims nearly 4 GiB. For that
        // row the failing ReadEntry is the whole check.
        if (entry.uncompressedSize < 0x1000000) {
            // The destination has room to spare beyond the claimed size, so a false result comes
            // from the damage and not from a short buffer.
            std::vector<char> destination(entry.uncompressedSize + zip::ZipFile::ExtractSlack);
            EXPECT_FALSE(package->ExtractEntry(entry, destination.data(), destination.size()));
        }
    }
    // The count is ignored. The call is made for its checks on all entries, including those the
    // row does not name.
    ReadableEntries(*package, expected);
    // Taken after all the reads, so a line logged by a read would be seen as well.
    const std::string text = log.Text();
    if (corruption.logged) {
        EXPECT_NE(text.find("damaged.pack"), std::string::npos) << text;
        // The reader gives up at the first entry that does not fit, whose index equals the number
        // of entries kept. If 0 to 3 are kept, the table has 4 entries and the line must say
        // "entry 4".
        EXPECT_NE(text.find("entry " + std::to_string(package->GetEntries().size())),
                  std::string::npos)
            << text;
        // Exactly one line: the walk ends at the bad entry and does not report those after it.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    } else if (corruption.tableSize != kAny) {
        // Damage that leaves empty slots or an empty table, or that shows only on reading, must
        // stay silent.
        EXPECT_EQ(text, "");
    }
}

// The names of zipfile-writer.pack in table order. FirstOf depends on this order, and the names
// must match ZipfileWriterEntries exactly.
const std::vector<std::wstring> kAll = {
    L"Models/Tank.MDL", L"Docs/a.txt",        L"Docs/b",  L"Docs/b/c.txt", L"Textures/Big.BIN",
    L"empty.txt",       L"EmptyDeflated.txt", L".hidden", L"Docs",         L"Docs/.keep"};

// Keeps the table order. The comparison is case-sensitive, so a misspelt name would exclude
// nothing and the damaged entry would be expected to read well.
std::vector<std::wstring> AllBut(std::initializer_list<const wchar_t*> names) {
    std::vector<std::wstring> rest;
    for (const auto& name : kAll) {
        bool excluded = false;
        for (const wchar_t* other : names)
            excluded = excluded || name == other;
        if (!excluded) rest.push_back(name);
    }
    return rest;
}

// The entries that remain when the table ends at index count. The count must not exceed the ten
// names in kAll.
std::vector<std::wstring> FirstOf(std::size_t count) {
    return std::vector<std::wstring>(kAll.begin(),
                                     kAll.begin() + static_cast<std::ptrdiff_t>(count));
}

// Entry 4 is Textures/Big.BIN (deflated, 100000 bytes), entry 0 Models/Tank.MDL (stored).
INSTANTIATE_TEST_SUITE_P(Table, ZipCorruption,
                         ::testing::Values(Corruption{"CompressedSizePastTheEnd",
                                                      [](std::string& b, const Layout& l) {
                                                          // Offset 18 of a local header is the compressed
                                                          // size, which the reader also needs to find the next
                                                          // header. A value this large leaves no next header,
                                                          // so the table ends with entries 0 to 3.
                                                          Put32(b, l.locals[4].header + 18,
                                                                0x7FFFFFF0);
                                                      },
                                                      4,
                                                      FirstOf(4),
                                                      {},
                                                      true},
                                           Corruption{"NameLengthPastTheEnd",
                                                      [](std::string& b, const Layout& l) {
                                                          // Offset 26 is the name length. It is checked before
                                                          // the name can be used, so entry 3 gets no slot and
                                                          // 0 to 2 stay.
                                                          Put16(b, l.locals[3].header + 26, 0xFFFF);
                                                      },
                                                      3,
                                                      FirstOf(3),
                                                      {},
                                                      true},
                                           Corruption{"ExtraLengthPastTheEnd",
                                                      [](std::string& b, const Layout& l) {
                                                          // Offset 28 is the length of the extra field, which
                                                          // lies between the name and the data, so a false
                                                          // value moves the data out of the file.
                                                          Put16(b, l.locals[6].header + 28, 0xFFFF);
                                                      },
                                                      6,
                                                      FirstOf(6),
                                                      {},
                                                      true},
                                           Corruption{"HeaderPastTheEnd",
                                                      // The archive seems to start 4 bytes before
                                                      // the end record: the first header would run
                                                      // 4 bytes past the end of the file.
                                                      [](std::string& b, const Layout& l) {
                                                          // The start becomes record - 0 - 4. From there a
                                                          // header needs 30 bytes, but only 4 + 22 are left.
                                                          Put32(b, l.endRecord + 12, 0);
                                                          Put32(b, l.endRecord + 16, 4);
                                                      },
                                                      0,
                                                      {},
                                                      {},
                                                      true},
                                           Corruption{"LyingUncompressedSize",
                                                      [](std::string& b, const Layout& l) {
                                                          // Offset 22 is the uncompressed size, one more than
                                                          // the 100000 bytes the stream yields. The walk steps
                                                          // by the compressed size, so the table stays
                                                          // complete and only this entry fails.
                                                          Put32(b, l.locals[4].header + 22, 100001);
                                                      },
                                                      10,
                                                      AllBut({L"Textures/Big.BIN"}),
                                                      {L"Textures/Big.BIN"},
                                                      false},
                                           Corruption{"HugeUncompressedSize",
                                                      [](std::string& b, const Layout& l) {
                                                          // Close to the 32-bit limit. The read has to end in
                                                          // read_write_error like the other damage, not in an
                                                          // allocation failure.
                                                          Put32(b, l.locals[4].header + 22,
                                                                0xFFFFFFF0);
                                                      },
                                                      10,
                                                      AllBut({L"Textures/Big.BIN"}),
                                                      {L"Textures/Big.BIN"},
                                                      false},
                                           Corruption{"StoredSizesDisagree",
                                                      [](std::string& b, const Layout& l) {
                                                          // A stored entry has the same size on both sides.
                                                          // The data still takes 300 bytes, so a claim of 400
                                                          // contradicts it, and reading on would run into the
                                                          // next header.
                                                          Put32(b, l.locals[0].header + 22, 400);
                                                      },
                                                      10,
                                                      AllBut({L"Models/Tank.MDL"}),
                                                      {L"Models/Tank.MDL"},
                                                      false},
                                           Corruption{"StoredBytesChanged",
                                                      [](std::string& b, const Layout& l) {
                                                          // Flips one bit in the middle of the 300 stored
                                                          // bytes. All the sizes still agree, so only the CRC
                                                          // can reveal it.
                                                          b[l.locals[0].Data() + 150] ^= 0x20;
                                                      },
                                                      10,
                                                      AllBut({L"Models/Tank.MDL"}),
                                                      {L"Models/Tank.MDL"},
                                                      false},
                                           Corruption{"DamagedDeflateStream",
                                                      [](std::string& b, const Layout& l) {
                                                          // Starts 500 bytes into the stream, so decompression
                                                          // begins normally and breaks on the way.
                                                          for (std::size_t i = 0; i < 64; ++i)
                                                              b[l.locals[4].Data() + 500 + i] =
                                                                  '\xFF';
                                                      },
                                                      10,
                                                      AllBut({L"Textures/Big.BIN"}),
                                                      {L"Textures/Big.BIN"},
                                                      false},
                                           Corruption{"DeflateStreamCutShort",
                                                      // The last bytes, holding the end of the
                                                      // final block, are zeroed.
                                                      [](std::string& b, const Layout& l) {
                                                          // Clears the eight bytes just before End(), which is
                                                          // the position after the last data byte; hence the
                                                          // count from 1.
                                                          for (std::size_t i = 1; i <= 8; ++i)
                                                              b[l.locals[1].End() - i] = 0;
                                                      },
                                                      10,
                                                      AllBut({L"Docs/a.txt"}),
                                                      {L"Docs/a.txt"},
                                                      false},
                                           Corruption{
                                               "EmptyDeflatedEntryWithoutData",
                                               // An empty deflated entry with no stream at all is
                                               // damaged, not empty.
                                               [](std::string& b, const Layout& l) {
                                                   // An empty deflate stream still takes two bytes.
                                                   // Removing them moves everything behind by two, so
                                                   // the positions after this point in the layout are
                                                   // two too high.
                                                   b.erase(l.locals[6].Data(), 2);
                                                   // The walk steps by this size. If it stayed at 2,
                                                   // the reader would miss the next header by two
                                                   // bytes.
                                                   Put32(b, l.locals[6].header + 18, 0);
                                                   const std::size_t record = l.endRecord - 2;
                                                   // The record moved back by two, so the directory
                                                   // offset must shrink by two as well: (r - 2) - size
                                                   // - (offset - 2) gives the same archive start as
                                                   // before.
                                                   Put32(b, record + 16, Get32(b, record + 16) - 2);
                                                   // Visits the central directory records up to the end
                                                   // record. Each takes 46 bytes plus its name, extra
                                                   // field and comment, whose lengths stand at 28, 30
                                                   // and 32.
                                                   for (std::size_t at = l.directory - 2;
                                                        at < record;) {
                                                       const std::uint32_t offset =
                                                           Get32(b, at + 42);
                                                       // Offsets in the directory count from the archive's
                                                       // start, so zipStart is added before comparing with
                                                       // the absolute header position. Entry 6 itself and
                                                       // those before it have not moved; only later ones
                                                       // are corrected.
                                                       if (l.zipStart + offset > l.locals[6].header)
                                                           Put32(b, at + 42, offset - 2);
                                                       at += 46 + Get16(b, at + 28) +
                                                             Get16(b, at + 30) + Get16(b, at + 32);
                                                   }
                                               },
                                               10,
                                               AllBut({L"EmptyDeflated.txt"}),
                                               {L"EmptyDeflated.txt"},
                                               false},
                                           Corruption{"LocalSignatureBroken",
                                                      // Past a broken signature the reader steps on
                                                      // two bytes per entry and finds no further
                                                      // header: the rest of the table stays empty.
                                                      [](std::string& b, const Layout& l) {
                                                          // Slots 2 to 9 are left, and eight steps of two
                                                          // bytes cover at most 16 bytes. That is less than
                                                          // one 30-byte header, so the walk cannot reach entry
                                                          // 3. The table keeps its ten slots.
                                                          b[l.locals[2].header] = 'X';
                                                      },
                                                      10,
                                                      FirstOf(2),
                                                      {},
                                                      false},
                                           Corruption{"ArchiveStartShiftedByEightBytes",
                                                      // Four two-byte steps through the prefix
                                                      // reach the real first header.
                                                      [](std::string& b, const Layout& l) {
                                                          // A larger offset puts the start earlier. Four of
                                                          // the ten slots are used up by the steps, at most
                                                          // six remain for real entries, and the row checks
                                                          // the first five.
                                                          Put32(b, l.endRecord + 16,
                                                                Get32(b, l.endRecord + 16) + 8);
                                                      },
                                                      10,
                                                      FirstOf(5),
                                                      {},
                                                      false},
                                           Corruption{"ArchiveStartShiftedByAnOddOffset",
                                                      [](std::string& b, const Layout& l) {
                                                          // From 7 bytes before the header the steps go to -5,
                                                          // -3, -1 and then 1, so they pass over it. Ten steps
                                                          // end long before they could meet another header by
                                                          // chance, and no entry becomes readable.
                                                          Put32(b, l.endRecord + 16,
                                                                Get32(b, l.endRecord + 16) + 7);
                                                      },
                                                      10,
                                                      {},
                                                      {},
                                                      false},
                                           Corruption{"SeveralDisks",
                                                      [](std::string& b, const Layout& l) {
                                                          // Offset 4 of the end record is the number of this
                                                          // disk. A package that is part of a set gives an
                                                          // empty table without a log line.
                                                          Put16(b, l.endRecord + 4, 1);
                                                      },
                                                      0,
                                                      {},
                                                      {},
                                                      false},
                                           Corruption{
                                               "DirectoryOnAnotherDisk",
                                               [](std::string& b, const Layout& l) {
                                                   // Offset 6 is the disk on which the central
                                                   // directory starts.
                                                   Put16(b, l.endRecord + 6, 1);
                                               },
                                               0,
                                               {},
                                               {},
                                               false},
                                           Corruption{
                                               "CountsDisagree",
                                               [](std::string& b, const Layout& l) {
                                                   // Offset 8 counts the entries on this disk and
                                                   // offset 10 those in total. In a single-file package
                                                   // they must agree; here it is 8 against 10.
                                                   Put16(b, l.endRecord + 8, 8);
                                               },
                                               0,
                                               {},
                                               {},
                                               false},
                                           Corruption{"DirectoryLargerThanTheFile",
                                                      [](std::string& b, const Layout& l) {
                                                          // Taking 0x10000000, which is 256 MiB, from the
                                                          // record's position would put the directory before
                                                          // the start of the file.
                                                          Put32(b, l.endRecord + 12, 0x10000000);
                                                      },
                                                      0,
                                                      {},
                                                      {},
                                                      false},
                                           Corruption{"FewerEntriesCounted",
                                                      [](std::string& b, const Layout& l) {
                                                          // Both counts change together, or this would be the
                                                          // CountsDisagree case. The count limits the table,
                                                          // so the other eight entries are not listed although
                                                          // they are intact.
                                                          Put16(b, l.endRecord + 8, 2);
                                                          Put16(b, l.endRecord + 10, 2);
                                                      },
                                                      2,
                                                      FirstOf(2),
                                                      {},
                                                      false},
                                           Corruption{"MoreEntriesCounted",
                                                      // The reader runs into the central directory,
                                                      // whose records start with "PK" too; what it
                                                      // makes of them must stay inside the file.
                                                      [](std::string& b, const Layout& l) {
                                                          // Thirty entries more than there are. How many slots
                                                          // result depends on how the directory bytes are
                                                          // taken, so neither the table size nor the log is
                                                          // fixed; the ten real entries must still read.
                                                          Put16(b, l.endRecord + 8, 40);
                                                          Put16(b, l.endRecord + 10, 40);
                                                      },
                                                      kAny,
                                                      kAll,
                                                      {},
                                                      false}),
                         [](const ::testing::TestParamInfo<Corruption>& info) {
                             return std::string(info.param.name);
                         });

TEST(ZipFile, TinyFilesAndARecordAtTheStartAreEmptyPackages) {
    TempDir dir;
    // The sizes run from 0 to 22 bytes. The lengths are given explicitly where a string holds zero
    // bytes, which a plain literal would end at.
    const std::vector<std::string> cases = {
        "",
        "P",
        "PK\x05\x06",
        std::string("PK\x05\x06\0", 5),
        // A well-formed empty zip is one end record at offset 0.
        std::string("PK\x05\x06", 4) + std::string(18, '\0'),
    };
    for (const auto& bytes : cases) {
        WriteFileBytes(dir / "tiny.pack", bytes);
        // Prints the size on failure, since the bytes themselves are not readable text.
        EXPECT_TRUE(Open((dir / "tiny.pack").string())->GetEntries().empty()) << bytes.size();
    }
}

TEST(ZipFile, NamesFlaggedAsUtf8AreReadAsUtf8AndOthersInTheAnsiCodePage) {
    TempDir dir;
    std::string bytes;
    // Appends a local header of 4 + 26 = 30 bytes and the name, with no data. The fields left at
    // zero describe a stored entry of size 0, for which a CRC of 0 is right, so the entry can also
    // be read.
    auto addEntry = [&bytes](const std::string& name, unsigned flags) {
        std::string header("PK\x03\x04", 4);
        header += std::string(26, '\0');
        Put16(header, 6, flags);
        Put32(header, 14, 0);
        Put16(header, 26, static_cast<unsigned>(name.size()));
        bytes += header + name;
    };
    // The same name in two encodings. With flag 0x800 the two bytes C3 A9 are one UTF-8 character;
    // without it the single byte E9 stands for the same letter. E9 before a full stop is not valid
    // UTF-8, so ignoring the flag would spoil at least one of the names.
    addEntry("caf\xC3\xA9.txt", 0x800);
    addEntry("caf\xE9.txt", 0);
    std::string record("PK\x05\x06", 4);
    record += std::string(18, '\0');
    Put16(record, 8, 2);
    Put16(record, 10, 2);
    // There is no central directory, so its size stays 0 and the offset is the length of the
    // entries: 30 + 9 and 30 + 8 make 77. The record also lies at 77, and 77 - 0 - 77 puts the
    // archive's start at 0.
    Put32(record, 16, static_cast<std::uint32_t>(bytes.size()));
    WriteFileBytes(dir / "names.pack", bytes + record);
    const ZipPtr package = Open((dir / "names.pack").string());
    // The names are indexed below, so a wrong count must end the test here.
    ASSERT_EQ(package->GetEntries().size(), 2u);
    EXPECT_EQ(package->GetEntries()[0].name, L"caf\u00E9.txt");
    EXPECT_EQ(package->GetEntries()[1].name, L"caf\u00E9.txt");
    EXPECT_EQ(package->ReadEntry(package->GetEntries()[1]), "");
}

} // namespace
