#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/DiskNames.h"
#include "FileSystemFixture.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <vector>

namespace {

using poly::PolyContext;
using poly::PolyStreamDefs;
using poly_test::FileSystemTest;

class DiskFolderTest : public FileSystemTest {
protected:
    PolyContext Disk() const { return PolyContext(poly::CreateDiskContext(Root())); }

    // Expects the call to throw the io_error kind E with this text.
    template <class E, class F>
    void ExpectError(F call, const std::wstring& text, int code = 0) {
        try {
            call();
            ADD_FAILURE() << "no error, expected " << common::ToUtf8(text);
        } catch (const E& error) {
            EXPECT_EQ(error.GetPath() + L"\n" + error.GetKindText(), text);
            EXPECT_EQ(error.GetCode(), code);
        }
    }
};

TEST_F(DiskFolderTest, OpenModesOnExistingAndMissingFiles) {
    struct Case {
        unsigned mode;
        bool exists;
        bool opens;
        std::string readBack;   // what a read right after the open gives
        std::string afterWrite; // the file after writing "new" (when the mode writes)
    };
    const Case cases[] = {
        {0x000, true, true, "old", ""},
        {0x000, false, false, "", ""},
        {0x001, true, true, "old", "new"},
        {0x001, false, false, "", ""},
        {0x002, true, true, "", "new"},
        {0x002, false, true, "", "new"},
        {0x003, true, true, "", "new"},
        {0x003, false, true, "", "new"},
        // Share bits are accepted, and not enforced.
        {0x300, true, true, "old", ""},
        {0x303, false, true, "", "new"},
    };
    const PolyContext disk = Disk();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << (c.exists ? " existing" : " missing"));
        std::filesystem::remove(Dir() / "f.bin");
        if (c.exists) Write("f.bin", "old");
        if (!c.opens) {
            ExpectError<common::file_open_error>([&] { disk.OpenStream(L"f.bin", c.mode); },
                                                 Root() + L"f.bin\nFileOpen error");
            EXPECT_EQ(Exists("f.bin"), c.exists);
            continue;
        }
        poly::PolyStream stream = disk.OpenStream(L"f.bin", c.mode);
        std::string bytes(8, '\0');
        bytes.resize(stream.Read(&bytes[0], bytes.size()));
        EXPECT_EQ(bytes, c.readBack);
        if (!c.afterWrite.empty()) {
            stream.Seek(0, PolyStreamDefs::SeekBegin);
            EXPECT_EQ(stream.Write("new", 3), 3u);
        }
        stream = poly::PolyStream(); // closes
        EXPECT_EQ(Read("f.bin"), c.afterWrite.empty() ? c.readBack : c.afterWrite);
    }
}

TEST_F(DiskFolderTest, FoldersAreNotOpenedAsFiles) {
    std::filesystem::create_directory(Dir() / "folder");
    const PolyContext disk = Disk();
    ExpectError<common::file_open_error>([&] { disk.OpenStream(L"folder", 0); },
                                         Root() + L"folder\nFileOpen error");
    ExpectError<common::file_open_error>([&] { disk.ReadString(L"folder"); },
                                         Root() + L"folder\nFileOpen error", EISDIR);
    EXPECT_EQ(disk.GetFileCrc(L"folder"), 0u);
    EXPECT_FALSE(disk.IsFile(L"folder"));
    EXPECT_TRUE(disk.IsDirectory(L"folder"));
}

// A device never ends and a named pipe waits for a writer: neither is read, and the refusal
// comes at once, through every way of reading (a link to one included).
TEST_F(DiskFolderTest, OnlyRegularFilesAreRead) {
    std::filesystem::create_symlink("/dev/zero", Dir() / "zero.dsc");
    ASSERT_EQ(::mkfifo((Dir() / "pipe.dsc").c_str(), 0600), 0);
    Write("plain.dsc", "plain");
    std::filesystem::create_symlink(Dir() / "plain.dsc", Dir() / "link.dsc");
    const PolyContext disk = Disk();
    for (const wchar_t* name : {L"zero.dsc", L"pipe.dsc"}) {
        SCOPED_TRACE(common::ToUtf8(name));
        const std::wstring text = Root() + name + L"\nFileOpen error";
        for (const unsigned mode : {PolyStreamDefs::OpenRead, PolyStreamDefs::OpenUpdate}) {
            ExpectError<common::file_open_error>([&] { disk.OpenStream(name, mode); }, text,
                                                 EINVAL);
            ExpectError<common::file_open_error>([&] { disk.OpenBuffer(name, mode); }, text,
                                                 EINVAL);
        }
        ExpectError<common::file_open_error>([&] { disk.ReadString(name); }, text, EINVAL);
        std::vector<std::uint8_t> bytes;
        ExpectError<common::file_open_error>([&] { disk.ReadBytes(name, bytes); }, text, EINVAL);
        EXPECT_EQ(disk.GetFileCrc(name), 0u);
        EXPECT_FALSE(disk.IsFile(name));
    }
    // A link to a regular file is read as the file.
    EXPECT_EQ(disk.ReadString(L"link.dsc"), "plain");
    std::string read(8, '\0');
    read.resize(disk.OpenStream(L"link.dsc", PolyStreamDefs::OpenRead).Read(&read[0], 8));
    EXPECT_EQ(read, "plain");
}

TEST_F(DiskFolderTest, OpenDirectoryProbesAndCreatesEachLevel) {
    const PolyContext disk = Disk();
    EXPECT_EQ(disk.OpenDirectory(L"", false).GetImpl(), disk.GetImpl());
    ExpectError<common::path_not_found_error>([&] { disk.OpenDirectory(L"a/b/c", false); },
                                              L"a/b/c\nPath not found");
    EXPECT_FALSE(Exists("a"));

    const PolyContext created = disk.OpenDirectory(L"a\\b//c", true);
    EXPECT_TRUE(std::filesystem::is_directory(Dir() / "a/b/c"));
    const auto* impl = dynamic_cast<poly::PolyContext_Impl_CRT*>(created.GetImpl().get());
    ASSERT_TRUE(impl);
    EXPECT_EQ(impl->GetRoot(), Root() + L"a/b/c/");
    EXPECT_EQ(disk.OpenDirectory(L"a/b/c", false).GetFullPath(L"f"), Root() + L"a/b/c/f");

    // A file is no folder, and no folder can be made in its place.
    Write("file", "x");
    ExpectError<common::path_not_found_error>([&] { disk.OpenDirectory(L"file", false); },
                                              L"file\nPath not found");
    ExpectError<common::path_not_found_error>([&] { disk.OpenDirectory(L"file/sub", true); },
                                              L"file/sub\nPath not found");

    // Nothing is looked for below the first folder that is not there, however deep the path.
    std::wstring deep = L"a/missing";
    for (int level = 0; level < 1000; ++level)
        deep += L"/a";
    for (const bool create : {false, true}) {
        const std::size_t readsBefore = poly::GetDiskFolderReadCount();
        ExpectError<common::path_not_found_error>(
            [&] { disk.OpenDirectory(create ? L"file/" + deep : deep, create); },
            (create ? L"file/" + deep : deep) + L"\nPath not found");
        EXPECT_LE(poly::GetDiskFolderReadCount() - readsBefore, 2u);
    }
}

TEST_F(DiskFolderTest, RemovalErrorsTellWhatWentWrong) {
    Write("full/f", "x");
    Write("file", "x");
    std::filesystem::create_directory(Dir() / "empty");
    const PolyContext disk = Disk();

    ExpectError<common::path_not_found_error>([&] { disk.RemoveFile(L"missing"); },
                                              Root() + L"missing\nPath not found");
    ExpectError<common::path_not_found_error>([&] { disk.RemoveFile(L"nope/f"); },
                                              Root() + L"nope/f\nPath not found");
    ExpectError<common::access_violation_error>([&] { disk.RemoveFile(L"empty"); },
                                                Root() + L"empty\nAccess violation");
    ExpectError<common::path_not_found_error>([&] { disk.RemoveDirectory(L"missing"); },
                                              Root() + L"missing\nPath not found");
    ExpectError<common::path_not_found_error>([&] { disk.RemoveDirectory(L"file"); },
                                              Root() + L"file\nPath not found");
    ExpectError<common::unknown_error>([&] { disk.RemoveDirectory(L"full"); },
                                       Root() + L"full\nUnknown error");
    EXPECT_TRUE(Exists("full/f"));

    disk.RemoveFile(L"full/f");
    disk.RemoveDirectory(L"full");
    disk.RemoveDirectory(L"empty");
    disk.RemoveFile(L"file");
    EXPECT_FALSE(Exists("full") || Exists("empty") || Exists("file"));
}

TEST_F(DiskFolderTest, NamesAreFoundIgnoringCase) {
    Write("Media/Descs/Tank.DSC", "tank");
    // Even the context's own folder may be spelt differently from the disk.
    const PolyContext descs(poly::CreateDiskContext(Root() + L"media/DESCS/"));
    EXPECT_TRUE(descs.IsFile(L"tank.dsc"));
    EXPECT_TRUE(descs.IsDirectory(L""));
    EXPECT_EQ(descs.ReadString(L"TANK.dsc"), "tank");
    EXPECT_NE(descs.GetFileCrc(L"tank.dsc"), 0u);
    // Letters beyond ASCII fold as well.
    Write("Media/Descs/\xC3\x84pfel.dsc", "apples");
    EXPECT_EQ(descs.ReadString(L"\u00E4PFEL.dsc"), "apples");

    // Writing an existing name in other letters rewrites that file...
    descs.OpenStream(L"tank.dsc", PolyStreamDefs::OpenWrite).Write("TANK", 4);
    EXPECT_EQ(Read("Media/Descs/Tank.DSC"), "TANK");
    // ...and a new file keeps the spelling it was given, in the folder that exists.
    descs.OpenStream(L"NewOne.dsc", PolyStreamDefs::OpenWrite).Write("new", 3);
    EXPECT_EQ(Read("Media/Descs/NewOne.dsc"), "new");
    const PolyContext sub = descs.OpenDirectory(L"Sub/Deeper", true);
    EXPECT_TRUE(std::filesystem::is_directory(Dir() / "Media/Descs/Sub/Deeper"));
    EXPECT_TRUE(descs.IsDirectory(L"sub/DEEPER"));

    descs.RemoveFile(L"newone.DSC");
    EXPECT_FALSE(Exists("Media/Descs/NewOne.dsc"));
    EXPECT_FALSE(descs.IsFile(L"tank.dsc/x"));
    EXPECT_FALSE(descs.IsFile(L"nothing.dsc"));
}

TEST_F(DiskFolderTest, CrcIsZipsCrc32) {
    Write("check.txt", "123456789");
    std::string large(100000, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7 % 251);
    Write("large.bin", large);
    Write("empty.bin", "");
    const PolyContext disk = Disk();
    EXPECT_EQ(disk.GetFileCrc(L"check.txt"), 0xCBF43926u);
    // Several 32 KB blocks and a short last one.
    EXPECT_EQ(disk.GetFileCrc(L"large.bin"), 0xB0A8C3CDu);
    EXPECT_EQ(disk.GetFileCrc(L"empty.bin"), 0u);
    EXPECT_EQ(disk.GetFileCrc(L"missing.bin"), 0u);
}

TEST_F(DiskFolderTest, WholeFileReads) {
    Write("data.bin", std::string("a\0b\xff", 4));
    Write("empty.bin", "");
    const PolyContext disk = Disk();

    std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 6};
    disk.ReadBytes(L"data.bin", bytes);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'a', 0, 'b', 0xff}));
    EXPECT_EQ(disk.ReadString(L"data.bin"), std::string("a\0b\xff", 4));

    // An empty file is empty data, not an error.
    disk.ReadBytes(L"empty.bin", bytes);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(disk.ReadString(L"empty.bin"), "");

    ExpectError<common::file_open_error>([&] { disk.ReadString(L"missing.bin"); },
                                         Root() + L"missing.bin\nFileOpen error", ENOENT);
    try {
        disk.ReadBytes(L"missing.bin", bytes);
        ADD_FAILURE() << "no error";
    } catch (const common::file_open_error& error) {
        EXPECT_EQ(error.GetText(),
                  Root() + L"missing.bin\nFileOpen error\nNo such file or directory\n (2)");
    }
}

// A file opened to read is read whole when its bytes are first asked for: what the buffer holds
// stays the file that was opened, whatever replaces it on the disk, and reads and seeks as a
// stream would.
TEST_F(DiskFolderTest, ABufferOpenedToReadHoldsTheWholeFile) {
    std::string large(200 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 31 % 251);
    Write("large.bin", large);
    Write("empty.bin", "");
    std::filesystem::create_directory(Dir() / "folder");
    const PolyContext disk = Disk();

    const PolyContext::BufferPtr buffer = disk.OpenBuffer(L"LARGE.bin", PolyStreamDefs::OpenRead);
    std::filesystem::remove(Dir() / "large.bin");
    Write("large.bin", "replaced");
    const char* data = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(buffer->GetHeldBytes(data, size));
    EXPECT_EQ(std::string(data, size), large);
    std::istream in(buffer->GetStreamBuf());
    in.seekg(-7, std::ios_base::end);
    std::string tail(7, '\0');
    in.read(&tail[0], 7);
    EXPECT_EQ(tail, large.substr(large.size() - 7));
    in.seekg(0);
    std::string head(3, '\0');
    in.read(&head[0], 3);
    EXPECT_EQ(head, large.substr(0, 3));

    const PolyContext::BufferPtr empty = disk.OpenBuffer(L"empty.bin", PolyStreamDefs::OpenRead);
    ASSERT_TRUE(empty->GetHeldBytes(data, size));
    EXPECT_EQ(size, 0u);
    // Written or updated files are buffered on the open file, as before.
    EXPECT_FALSE(
        disk.OpenBuffer(L"empty.bin", PolyStreamDefs::OpenUpdate)->GetHeldBytes(data, size));
    // A failed open keeps the codes a buffer's open always gave.
    ExpectError<common::file_open_error>(
        [&] { disk.OpenBuffer(L"missing.bin", PolyStreamDefs::OpenRead); },
        Root() + L"missing.bin\nFileOpen error");
    ExpectError<common::file_open_error>(
        [&] { disk.OpenBuffer(L"folder", PolyStreamDefs::OpenRead); },
        Root() + L"folder\nFileOpen error");
}

// A file opened if it is there: null exactly where IsFile says no, without an error; a file
// that is there is read as OpenBuffer reads it, found ignoring case as any name is.
TEST_F(DiskFolderTest, AFileOpenedIfThereIsNullWhereIsFileSaysNo) {
    Write("plain.dsc", "plain");
    Write("Upper.DSC", "upper");
    std::filesystem::create_directory(Dir() / "folder.dsc");
    std::filesystem::create_symlink("/dev/zero", Dir() / "zero.dsc");
    ASSERT_EQ(::mkfifo((Dir() / "pipe.dsc").c_str(), 0600), 0);
    std::filesystem::create_symlink(Dir() / "gone.dsc", Dir() / "dangling.dsc");
    const PolyContext disk = Disk();
    const struct {
        const wchar_t* name;
        const char* read; // null: no file
    } cases[] = {
        {L"plain.dsc", "plain"},   {L"PLAIN.DSC", "plain"},    {L"upper.dsc", "upper"},
        {L"missing.dsc", nullptr}, {L"folder.dsc", nullptr},   {L"zero.dsc", nullptr},
        {L"pipe.dsc", nullptr},    {L"dangling.dsc", nullptr}, {L"nowhere/x.dsc", nullptr},
        {L"plain.dsc/x", nullptr},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(common::ToUtf8(test.name));
        EXPECT_EQ(disk.IsFile(test.name), test.read != nullptr);
        for (const unsigned mode : {PolyStreamDefs::OpenRead, PolyStreamDefs::OpenUpdate}) {
            const PolyContext::BufferPtr buffer = disk.OpenBufferIfFile(test.name, mode);
            ASSERT_EQ(buffer != nullptr, test.read != nullptr);
            if (!buffer) continue;
            std::istream in(buffer->GetStreamBuf());
            std::string read;
            std::getline(in, read);
            EXPECT_EQ(read, test.read);
        }
    }
}

// A folder its parent's listing gave is opened by that name without a look at it: gone
// meanwhile, it reads as an empty folder instead of failing. A path is opened as any is.
TEST_F(DiskFolderTest, AListedFolderOpensWithoutALook) {
    Write("Listed/a.dsc", "a");
    const PolyContext disk = Disk();
    const PolyContext listed = disk.OpenListedDirectory(L"Listed");
    const auto* impl = dynamic_cast<poly::PolyContext_Impl_CRT*>(listed.GetImpl().get());
    ASSERT_TRUE(impl);
    EXPECT_EQ(impl->GetRoot(), Root() + L"Listed/");
    EXPECT_EQ(listed.ReadString(L"A.dsc"), "a");

    std::filesystem::remove_all(Dir() / "Listed");
    const PolyContext gone = disk.OpenListedDirectory(L"Listed");
    EXPECT_FALSE(gone.IsFile(L"a.dsc"));
    EXPECT_FALSE(gone.OpenBufferIfFile(L"a.dsc", PolyStreamDefs::OpenRead));
    EXPECT_TRUE(gone.Enumerate() == PolyContext::EnumEnd());
    ExpectError<common::path_not_found_error>([&] { disk.OpenListedDirectory(L"Listed/sub"); },
                                              L"Listed/sub\nPath not found");
}

TEST_F(DiskFolderTest, PathsAndWhatADiskFolderDoesNotDo) {
    const PolyContext disk = Disk();
    EXPECT_EQ(disk.GetFullPath(L"a\\b/c"), Root() + L"a/b/c");
    EXPECT_EQ(disk.GetInnerPath(L""), Root());

    // With an empty root a relative path is used as it is; the leading separators of a
    // network name are lost in the parse.
    const PolyContext bare(poly::CreateDiskContext(L""));
    EXPECT_EQ(bare.GetFullPath(L"C:/dir/file.txt"), L"C:/dir/file.txt");
    EXPECT_EQ(bare.GetFullPath(L"\\\\server\\share\\f"), L"server/share/f");
    Write("here.txt", "here");
    EXPECT_TRUE(bare.IsFile(L"here.txt"));

    ExpectError<common::unsupported_error>([&] { disk.Mount(L"Descs/", disk); },
                                           L"Descs/\nUnsupported");
    ExpectError<common::unsupported_error>([&] { disk.Unmount(L"Descs/"); },
                                           L"Descs/\nUnsupported");
    disk.RegisterFiles({L"a/x.dsc"});
    disk.RegisterFile(L"x.dsc", disk);
    EXPECT_FALSE(disk.IsRegisteredFile(L"x.dsc"));
}

} // namespace
