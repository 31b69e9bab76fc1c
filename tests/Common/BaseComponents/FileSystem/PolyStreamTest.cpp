/*
 * Exercises streams at two levels. The text functions run over bytes in memory, where the number
 * of bytes consumed or written can be compared exactly. Seeking, standard stream buffers,
 * whole-file reads and copies run on real files, reached both through a context rooted at the
 * fixture's directory and through the global file system. Files are written or read back by the
 * fixture's own helpers, so a stream must have let go of its bytes before the check.
 */
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "FileSystemFixture.h"
#include "Support/FileSizeLimit.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <istream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using poly::PolyContext;
using poly::PolyStream;
using poly::PolyStreamDefs;
using poly_test::FileSystemTest;

// A stream over bytes in memory, to test what is built on the stream interface alone.
class MemoryStream : public PolyStream::Impl {
public:
    explicit MemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}
    // Hands out at most what is left, and 0 at the end, which is how a reader learns to stop. Seek
    // does not move the position, so it stays within the size and the subtraction cannot wrap.
    std::size_t Read(void* destination, std::size_t count) override {
        count = std::min(count, bytes_.size() - position_);
        std::memcpy(destination, bytes_.data() + position_, count);
        position_ += count;
        return count;
    }
    // Appends at the end wherever the read position stands.
    std::size_t Write(const void* source, std::size_t count) override {
        bytes_.append(static_cast<const char*>(source), count);
        return count;
    }
    std::int64_t Seek(std::int32_t, int) override { return 0; }
    std::int64_t Tell() override { return static_cast<std::int64_t>(position_); }
    std::int64_t GetSize() override { return static_cast<std::int64_t>(bytes_.size()); }
    std::FILE* GetFile() override { return nullptr; }

    std::string bytes_;
    std::size_t position_ = 0;
};

PolyStream Memory(const std::string& bytes) {
    return PolyStream(new MemoryStream(bytes));
}

// The cast holds just for streams made by Memory; on a disk stream it would be undefined
// behaviour. The result covers bytes already read as well.
std::string Bytes(const PolyStream& stream) {
    return static_cast<MemoryStream*>(stream.GetImpl().get())->bytes_;
}

TEST(PolyStreamTextTest, ReadLineSplitsAtTheFormatsLineEnd) {
    struct Case {
        int lineEnd;
        unsigned codePage;
        std::string bytes;
        std::vector<std::pair<std::wstring, std::size_t>> lines; // text, bytes consumed
    };
    // Line end 1 is LF, 2 is CR and 3 is the pair CR LF, where a lone CR or LF stays in the text.
    // In "a\r\r\nb\r" the first CR is followed by another CR, so the line is "a\r" and takes 4
    // bytes; the rest has no pair and comes back whole, 2 bytes.
    const Case cases[] = {
        {3, 65001, "a\r\nb\nc\r\n", {{L"a", 3}, {L"b\nc", 5}}},
        {3, 65001, "\r\n\r\nx", {{L"", 2}, {L"", 2}, {L"x", 1}}},
        {3, 65001, "a\r\r\nb\r", {{L"a\r", 4}, {L"b\r", 2}}},
        {1, 65001, "a\nb\r\n\n", {{L"a", 2}, {L"b\r", 3}, {L"", 1}}},
        {2, 65001, "a\rb\nc", {{L"a", 2}, {L"b\nc", 3}}},
        {1, 65001, "gr\xC3\xBC\xC3\x9F\n\xE2\x82\xAC", {{L"gr\u00FC\u00DF", 7}, {L"\u20AC", 3}}},
        {1, 1252, "\xE9t\xE9\n\x80", {{L"\u00E9t\u00E9", 4}, {L"\u20AC", 1}}},
        // Without a line end nothing is read.
        {0, 65001, "a\nb", {}},
        {7, 65001, "a\nb", {}},
        {3, 65001, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "line end " << c.lineEnd << " bytes " << testing::PrintToString(c.bytes));
        PolyStream stream = Memory(c.bytes);
        PolyStreamDefs::TextFormat format;
        format.lineEnd = c.lineEnd;
        format.codePage = c.codePage;
        // Old text in the line must be replaced, not added to.
        std::wstring line = L"stale";
        for (const auto& expected : c.lines) {
            EXPECT_EQ(stream.ReadLine(line, format), expected.second);
            EXPECT_EQ(line, expected.first);
        }
        // A count of 0 means there is no further line, whereas an empty line still counts its line
        // end. With line ends 0 and 7 this is the first call, and it gives 0 although bytes
        // remain.
        EXPECT_EQ(stream.ReadLine(line, format), 0u);
        EXPECT_EQ(line, L"");
    }
}

TEST(PolyStreamTextTest, WriteTextWritesUtf8AndTheLineEnd) {
    const std::pair<int, std::string> cases[] = {{0, "x\xE2\x82\xAC"},
                                                 {1, "x\xE2\x82\xAC\n"},
                                                 {2, "x\xE2\x82\xAC\r"},
                                                 {3, "x\xE2\x82\xAC\r\n"}};
    for (const auto& c : cases) {
        PolyStream stream = Memory("");
        // The count is in bytes, not characters: the two characters take 1 + 3 bytes, and CR LF
        // brings the last case to 6.
        EXPECT_EQ(stream.WriteText(L"x\u20AC", c.first), c.second.size());
        EXPECT_EQ(Bytes(stream), c.second);
    }
}

TEST(PolyStreamTextTest, ReadTextReadsToTheEndInBlocks) {
    PolyStreamDefs::TextFormat format;
    // The sizes lie around multiples of 1024. With 1023 letters the CR is the last of the first
    // 1024 bytes and the LF comes after it, so the pair must survive being split there.
    for (std::size_t size : {0u, 5u, 1023u, 1024u, 1025u, 4096u}) {
        std::string bytes;
        for (std::size_t i = 0; i < size; ++i)
            bytes += static_cast<char>('a' + i % 26);
        bytes += "\r\n\xC3\xA4";
        PolyStream stream = Memory(bytes);
        std::wstring text = L"stale";
        // The expected text keeps its CR LF: ReadText decodes line ends but does not translate
        // them.
        EXPECT_EQ(stream.ReadText(text, format), common::FromUtf8(bytes)) << size;
    }
}

class DiskStreamTest : public FileSystemTest {
protected:
    // The file system is initialised here because tests below call GetFileSystem. Rooting disk_ at
    // Root() makes "s.bin" in a context and in the fixture's helpers the same file.
    void SetUp() override {
        FileSystemTest::SetUp();
        poly::InitFileSystem();
        disk_ = PolyContext(poly::CreateDiskContext(Root()));
    }

    PolyContext disk_;
};

TEST_F(DiskStreamTest, SeekTellAndSizeOfADiskStream) {
    PolyStream stream = disk_.OpenStream(L"s.bin", PolyStreamDefs::OpenWrite);
    EXPECT_EQ(stream.Write("0123456789", 10), 10u);
    // Still in the C runtime's buffer, and counted all the same.
    EXPECT_EQ(stream.GetSize(), 10);
    EXPECT_EQ(stream.Tell(), 10);
    EXPECT_NE(stream.GetFile(), nullptr);
    // Letting go of the writer gets the ten bytes into the file before it is opened again for
    // reading.
    stream = PolyStream();

    stream = disk_.OpenStream(L"s.bin", PolyStreamDefs::OpenRead);
    char c = 0;
    // Seeking past the end succeeds: 10 + 3 gives position 13, and the file does not grow.
    EXPECT_EQ(stream.Seek(3, PolyStreamDefs::SeekEnd), 0);
    EXPECT_EQ(stream.Tell(), 13);
    // 10 - 3 is offset 7, where '7' stands. Reading it moves to 8, so going back 5 lands on '3'.
    EXPECT_EQ(stream.Seek(-3, PolyStreamDefs::SeekEnd), 0);
    EXPECT_EQ(stream.Read(&c, 1), 1u);
    EXPECT_EQ(c, '7');
    EXPECT_EQ(stream.Seek(-5, PolyStreamDefs::SeekCurrent), 0);
    EXPECT_EQ(stream.Read(&c, 1), 1u);
    EXPECT_EQ(c, '3');
    // A target before the start is refused with -1.
    EXPECT_EQ(stream.Seek(-1, PolyStreamDefs::SeekBegin), -1);
    EXPECT_EQ(stream.Write("x", 1), 0u); // opened for reading
    EXPECT_EQ(stream.GetSize(), 10);
    EXPECT_TRUE(stream.Close());
    // After Close a read gives 0 bytes instead of reaching for the file.
    EXPECT_EQ(stream.Read(&c, 1), 0u);
}

TEST_F(DiskStreamTest, BuffersAreStandardStreamBuffersOnTheFile) {
    {
        // The ostream borrows this buffer without owning it, so the buffer is declared first and
        // destroyed last. The inner scope ends its life, which puts the text in the file before it
        // is read by name.
        PolyContext::BufferPtr buffer = disk_.OpenBuffer(L"b.txt", PolyStreamDefs::OpenWrite);
        std::ostream out(buffer->GetStreamBuf());
        out << "line one\n" << 42;
        EXPECT_TRUE(out.good());
    }
    EXPECT_EQ(Read("b.txt"), "line one\n42");
    PolyContext::BufferPtr buffer = disk_.OpenBuffer(L"b.txt", PolyStreamDefs::OpenRead);
    std::istream in(buffer->GetStreamBuf());
    // The second extraction overwrites "line" with "one".
    std::string word;
    int number = 0;
    in >> word >> word >> number;
    EXPECT_EQ(word, "one");
    EXPECT_EQ(number, 42);
}

TEST_F(DiskStreamTest, ReadWholeFileAddsANulAndTakesEmptyFiles) {
    Write("t.txt", "text");
    Write("e.txt", "");
    poly::PolyBuf text = poly::ReadWholeFile(disk_, L"t.txt");
    // The size leaves out the added NUL, so 4 bytes of text are still usable as a C string.
    ASSERT_EQ(text.GetSize(), 4u);
    EXPECT_STREQ(text.GetData(), "text");

    poly::PolyBuf empty = poly::ReadWholeFile(disk_, L"e.txt");
    EXPECT_EQ(empty.GetSize(), 0u);
    // Even with size 0 there is one readable byte, the terminator.
    EXPECT_EQ(empty.GetData()[0], '\0');
    EXPECT_EQ(poly::GetFileSystem().ReadString(L"./e.txt"), "");

    EXPECT_THROW(poly::ReadWholeFile(disk_, L"missing.txt"), common::file_open_error);
}

TEST_F(DiskStreamTest, CopyFileCopiesEveryBlock) {
    std::string bytes(40000, '\0');
    // 13 is odd, so the pattern runs through all 256 byte values, NUL and line ends among them; a
    // copy that treated the bytes as text would show.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 13 % 256);
    Write("from.bin", bytes);
    Write("to.bin", "old contents, longer than nothing");
    const PolyContext root = poly::GetFileSystem();
    // Source and destination may belong to different contexts. The "./" path in the global file
    // system names the fixture's to.bin, whose old contents must be gone afterwards.
    poly::CopyFile(disk_, L"from.bin", L"./to.bin", root);
    EXPECT_EQ(Read("to.bin"), bytes);
    poly::CopyFile(disk_, L"from.bin", L"new.bin", disk_.OpenDirectory(L"sub", true));
    EXPECT_EQ(Read("sub/new.bin"), bytes);
    EXPECT_EQ(disk_.GetFileCrc(L"from.bin"), root.GetFileCrc(L"./to.bin"));
}

TEST_F(DiskStreamTest, CopyFileReportsAFullDisk) {
    // /dev/full takes the open and fails every write with ENOSPC. Large copies fail in a
    // write, small ones only when the buffered bytes are written at the close.
    for (std::size_t size : {40000u, 100u}) {
        Write("from.bin", std::string(size, 'x'));
        try {
            // What follows "FS/" is the absolute path /dev/full, and the error reports it in that
            // form.
            poly::CopyFile(disk_, L"from.bin", L"FS//dev/full", poly::GetFileSystem());
            ADD_FAILURE() << "no error copying " << size << " bytes";
        } catch (const common::read_write_error& error) {
            EXPECT_EQ(error.GetPath(), L"/dev/full");
            EXPECT_EQ(error.GetCode(), ENOSPC);
            EXPECT_EQ(error.GetText(),
                      L"/dev/full\nReadWrite error\nNo space left on device\n (28)");
        }
    }
}

TEST_F(DiskStreamTest, ACopyThatFailsLeavesTheOldDestination) {
    // A file size limit stands for a full disk: the copy fails part way, in a write or when
    // the last bytes are written out.
    for (std::size_t size : {200000u, 3000u}) {
        Write("from.bin", std::string(size, 'x'));
        Write("to.bin", "the good old file");
        try {
            // The limit lives inside the try block, so it ends before the handler runs. Left in
            // force, it would stop the next round from writing its 3000-byte source, which is over
            // 1024.
            testing_support::FileSizeLimit limit(1024);
            poly::CopyFile(disk_, L"from.bin", L"to.bin", disk_);
            ADD_FAILURE() << "no error copying " << size << " bytes";
        } catch (const common::read_write_error& error) {
            EXPECT_EQ(error.GetCode(), EFBIG);
            // The error names the destination the caller asked for, not a temporary file.
            EXPECT_EQ(error.GetPath(), disk_.GetFullPath(L"to.bin"));
        }
        EXPECT_EQ(Read("to.bin"), "the good old file");
        // No temporary file stays behind.
        const auto entries = std::distance(std::filesystem::directory_iterator(Dir()),
                                           std::filesystem::directory_iterator());
        // The two entries are from.bin and to.bin.
        EXPECT_EQ(2, entries);
    }
}

TEST_F(DiskStreamTest, CopyFileOfAMissingSourceCreatesNothing) {
    EXPECT_THROW(poly::CopyFile(disk_, L"missing.bin", L"to.bin", disk_), common::file_open_error);
    // A failed open of the source must not leave even an empty destination.
    EXPECT_FALSE(Exists("to.bin"));
}

} // namespace
