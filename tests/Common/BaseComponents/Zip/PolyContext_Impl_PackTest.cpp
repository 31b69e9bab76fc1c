/*
 * Drives a package through the PolyContext interface: lookup, the different ways to open an entry,
 * refused writes, listings and the lifetime of what was opened. Each test starts from a fresh
 * context on the same fixture package and compares names and bytes with the tables in
 * PackageFixtures.h. ExpectIoError pins the exact error type, path and code, because the path
 * differs by case: some errors give the package name with '#' and the entry, others the entry or
 * the package alone. List turns both kinds of enumeration into a vector, so order counts too.
 */
#include "Common/BaseComponents/Zip/PolyContext_Impl_Pack.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <istream>
#include <iterator>

#include <zlib.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/Zip/PackageFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace zip_fixtures;
using poly::PolyPath;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

const std::wstring kPackage = std::filesystem::path(DataPath("zipfile-writer.pack")).wstring();

// Iterates over the raw stream buffer, so white space and zero bytes survive. The buffer is only
// borrowed; its owner must live until this returns.
std::string ReadAll(std::streambuf* buffer) {
    std::istream in(buffer);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Error must be named by the caller, as it cannot be deduced from the arguments. A return without
// an exception and an exception of another type both count as failures, while a type derived from
// Error is accepted.
template <class Error>
void ExpectIoError(const std::function<void()>& action, const std::wstring& path, int code = 0) {
    try {
        action();
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.GetPath(), path);
        EXPECT_EQ(error.GetCode(), code);
    } catch (const std::exception& error) { ADD_FAILURE() << "another error: " << error.what(); }
}

using Listing = std::vector<std::pair<std::wstring, bool>>;

// Entries are kept in the order the callback receives them, so comparing two listings also checks
// the order. The prefix is handed on unchanged and is expected in front of the returned names.
Listing List(const poly::PolyContext::ImplPtr& context, bool recursive,
             const std::wstring& prefix = L"") {
    Listing listing;
    auto sink = [&listing](const poly::PolyContext::EnumValue& value) {
        listing.emplace_back(value.name, value.isDirectory);
    };
    if (recursive) {
        context->EnumerateRecursive(sink, prefix);
    } else {
        context->Enumerate(sink, prefix);
    }
    return listing;
}

class PackContextTest : public ::testing::Test {
protected:
    // Made anew for each test, so a test may reset it without affecting the others.
    poly::PolyContext::ImplPtr root_ = poly::CreatePackContext(kPackage);
};

TEST_F(PackContextTest, FindsFilesIgnoringCaseAndFoldersByTheirStoredName) {
    // Stored as Models\Tank.MDL, with no folder entry for Models.
    EXPECT_TRUE(root_->IsFile(PolyPath(L"models/tank.mdl")));
    EXPECT_TRUE(root_->IsFile(PolyPath(L"MODELS\\TANK.MDL")));
    ExpectIoError<common::path_not_found_error>(
        [&] { root_->OpenDirectory(PolyPath(L"Models"), false); }, L"Models");
    EXPECT_EQ(root_->ReadString(PolyPath(L"Models/Tank.MDL")), Pattern(300, 7));

    // Docs/ is stored: its context exists from the open, found by its exact name.
    EXPECT_TRUE(root_->IsDirectory(PolyPath(L"Docs")));
    EXPECT_TRUE(root_->IsDirectory(PolyPath(L"Docs/")));
    // IsDirectory ignores case, but OpenDirectory below fails for the same spelling: opening needs
    // the stored name.
    EXPECT_TRUE(root_->IsDirectory(PolyPath(L"docs")));
    EXPECT_FALSE(root_->IsFile(PolyPath(L"Docs")));
    // At the root an empty path is no directory, yet opening it returns the root itself. Inside an
    // opened folder the empty path does count as a directory.
    EXPECT_FALSE(root_->IsDirectory(PolyPath(L"")));
    ExpectIoError<common::path_not_found_error>(
        [&] { root_->OpenDirectory(PolyPath(L"docs"), false); }, L"docs");
    EXPECT_TRUE(root_->IsFile(PolyPath(L"docs/a.txt")));
    EXPECT_EQ(root_->OpenDirectory(PolyPath(L""), false), root_);

    const auto folder = root_->OpenDirectory(PolyPath(L"Docs/b"), false);
    EXPECT_TRUE(folder->IsFile(PolyPath(L"C.TXT")));
    EXPECT_TRUE(folder->IsDirectory(PolyPath(L"")));
    // A folder's inner path still counts from the package root, not from the folder.
    EXPECT_EQ(folder->GetInnerPath(PolyPath(L"c.txt")), L"Docs/b/c.txt");
    EXPECT_EQ(folder->GetFullPath(PolyPath(L"c.txt")), kPackage + L"#Docs/b/c.txt");
    EXPECT_EQ(folder->ReadString(PolyPath(L"c.txt")), Lines(3));
    // Compares pointers: going down in two steps must reach the very same context object as
    // opening Docs/b at once.
    EXPECT_EQ(root_->OpenDirectory(PolyPath(L"Docs"), false)->OpenDirectory(PolyPath(L"b"), false),
              folder);
    // The error carries only the part that could not be followed. Docs/b exists, so missing/deeper
    // remains.
    ExpectIoError<common::path_not_found_error>(
        [&] { root_->OpenDirectory(PolyPath(L"Docs/b/missing/deeper"), false); },
        L"missing/deeper");
}

TEST_F(PackContextTest, ReadsEntriesThroughEveryKindOfOpen) {
    const PolyPath big(L"Textures/big.bin");
    const std::string expected = Pattern(100000, 13);
    EXPECT_EQ(ReadAll(root_->OpenBuffer(big, 0)->GetStreamBuf()), expected);
    EXPECT_EQ(root_->ReadString(big), expected);
    // Starts with three bytes so that a read that appended instead of replacing would give 100003
    // bytes and fail.
    std::vector<std::uint8_t> bytes{1, 2, 3};
    root_->ReadBytes(big, bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    // Sharing bits do not matter to a package.
    const auto stream = root_->OpenStream(big, poly::PolyStreamDefs::ShareDenyWrite);
    std::string streamed(expected.size(), '\0');
    // Asks for ten bytes more than the destination holds. This relies on the stream stopping at
    // the end of the entry, after 100000 bytes.
    EXPECT_EQ(stream->Read(streamed.data(), streamed.size() + 10), expected.size());
    EXPECT_EQ(streamed, expected);
    // No file object stands behind an entry: the stream and the context both give null instead of
    // an error.
    EXPECT_EQ(stream->GetFile(), nullptr);
    EXPECT_EQ(root_->OpenFile(big, 0), nullptr);

    // One empty entry is stored and the other deflated, so both storage forms are tried with no
    // content.
    EXPECT_EQ(root_->ReadString(PolyPath(L"empty.txt")), "");
    EXPECT_EQ(root_->ReadString(PolyPath(L"EmptyDeflated.txt")), "");
}

TEST_F(PackContextTest, MissingEntriesAndFoldersGiveThePackageName) {
    // The second name exists but is a folder entry, which must fail in the same way as a name that
    // is absent.
    for (const wchar_t* name : {L"Docs/none.txt", L"Docs/b"}) {
        const PolyPath path(name);
        const std::wstring packageName = kPackage + L"#" + name;
        ExpectIoError<common::file_not_found_error>([&] { root_->OpenBuffer(path, 0); },
                                                    packageName);
        ExpectIoError<common::file_not_found_error>([&] { root_->ReadString(path); }, packageName);
        std::vector<std::uint8_t> bytes;
        ExpectIoError<common::file_not_found_error>([&] { root_->ReadBytes(path, bytes); },
                                                    packageName);
        // OpenStream reports a missing entry as file_open_error, where the other calls give
        // file_not_found_error.
        ExpectIoError<common::file_open_error>([&] { root_->OpenStream(path, 0); }, packageName);
    }
}

TEST_F(PackContextTest, RefusesEveryWrite) {
    for (unsigned mode : {1u, 2u, 3u, 0x302u}) {
        // An existing and an absent entry give the same error, so the mode is refused whether or
        // not the name can be found.
        for (const wchar_t* name : {L"Docs/a.txt", L"Docs/new.txt"}) {
            const std::wstring packageName = kPackage + L"#" + name;
            ExpectIoError<common::unsupported_error>(
                [&] { root_->OpenBuffer(PolyPath(name), mode); }, packageName);
            ExpectIoError<common::unsupported_error>(
                [&] { root_->OpenStream(PolyPath(name), mode); }, packageName);
        }
    }
    ExpectIoError<common::unsupported_error>([&] { root_->Mount(L"X", root_); }, kPackage + L"#X");
    ExpectIoError<common::unsupported_error>([&] { root_->Unmount(L"X"); }, kPackage + L"#X");
    // The remove calls report the package path alone, without '#' and the entry.
    ExpectIoError<common::unsupported_error>([&] { root_->RemoveFile(PolyPath(L"Docs/a.txt")); },
                                             kPackage);
    ExpectIoError<common::unsupported_error>([&] { root_->RemoveDirectory(PolyPath(L"Docs")); },
                                             kPackage);
    // Registering is the exception among the changes: it does not throw, but it has no effect
    // either.
    root_->RegisterFile(L"x.dsc", root_);
    EXPECT_FALSE(root_->IsRegisteredFile(PolyPath(L"x.dsc")));
    EXPECT_EQ(root_->ReadString(PolyPath(L"Docs/a.txt")), Lines(40));
}

TEST_F(PackContextTest, GivesTheStoredCrc) {
    const std::string content = Lines(40);
    // The CRC covers the uncompressed content, hence zlib's crc32 over the expected text. Folders
    // and missing names give 0 instead of an error.
    EXPECT_EQ(root_->GetFileCrc(PolyPath(L"docs/A.TXT")),
              crc32(0L, reinterpret_cast<const Bytef*>(content.data()),
                    static_cast<uInt>(content.size())));
    EXPECT_EQ(root_->GetFileCrc(PolyPath(L"Docs")), 0u);
    EXPECT_EQ(root_->GetFileCrc(PolyPath(L"none")), 0u);
}

TEST(PackContext, ADamagedEntryIsAReadErrorForEveryOpen) {
    std::string bytes = ReadFileBytes(DataPath("zipfile-writer.pack"));
    const Layout layout = ReadLayout(bytes);
    // Overwrites 64 bytes inside the deflated data of entry 4 and leaves its header alone. The
    // package must therefore still open, and the error appears only when the entry is read.
    for (std::size_t i = 0; i < 64; ++i)
        bytes[layout.locals[4].Data() + 500 + i] = '\xFF';
    TempDir dir;
    WriteFileBytes(dir / "damaged.pack", bytes);
    const auto root = poly::CreatePackContext((dir / "damaged.pack").wstring());
    const PolyPath path(L"Textures/Big.BIN");
    ExpectIoError<common::read_write_error>([&] { root->OpenBuffer(path, 0); },
                                            L"Textures/Big.BIN");
    ExpectIoError<common::read_write_error>([&] { root->OpenStream(path, 0); },
                                            L"Textures/Big.BIN");
    ExpectIoError<common::read_write_error>([&] { root->ReadString(path); }, L"Textures/Big.BIN");
    std::vector<std::uint8_t> read;
    ExpectIoError<common::read_write_error>([&] { root->ReadBytes(path, read); },
                                            L"Textures/Big.BIN");
    // Damage to one entry must leave its neighbours readable.
    EXPECT_EQ(root->ReadString(PolyPath(L"Docs/a.txt")), Lines(40));
}

TEST(PackContext, AMissingPackageFailsToOpen) {
    TempDir dir;
    const std::wstring path = (dir / "none.pack").wstring();
    // The system's error code is passed on here, and the path is the package's own, without '#'.
    ExpectIoError<common::file_open_error>([&] { poly::CreatePackContext(path); }, path, ENOENT);
}

TEST_F(PackContextTest, EnumeratesInTableOrder) {
    // The root lists the top-level entries that do not start with '.'; Models has no
    // folder entry and so does not appear.
    EXPECT_EQ(List(root_, false),
              (Listing{{L"empty.txt", false}, {L"EmptyDeflated.txt", false}, {L"Docs", true}}));
    // Docs is entry 8 and Docs/a.txt entry 1, yet the folder comes first: the walk lists a folder
    // and then goes down into it. Docs/.keep is left out of the recursive listing, though the
    // listing of Docs alone has it.
    EXPECT_EQ(List(root_, true, L"P/"), (Listing{{L"P/empty.txt", false},
                                                 {L"P/EmptyDeflated.txt", false},
                                                 {L"P/Docs", true},
                                                 {L"P/Docs/a.txt", false},
                                                 {L"P/Docs/b", true},
                                                 {L"P/Docs/b/c.txt", false}}));
    // Inside a folder one level keeps names starting with '.'.
    const auto docs = root_->OpenDirectory(PolyPath(L"Docs"), false);
    EXPECT_EQ(List(docs, false), (Listing{{L"a.txt", false}, {L"b", true}, {L".keep", false}}));
    EXPECT_EQ(List(docs->OpenDirectory(PolyPath(L"b"), false), false),
              (Listing{{L"c.txt", false}}));

    const auto tool =
        poly::CreatePackContext(std::filesystem::path(DataPath("zip-tool.pack")).wstring());
    EXPECT_EQ(List(tool, true), (Listing{{L"Maps", true},
                                         {L"Maps/Readme.TXT", false},
                                         {L"Maps/Sub", true},
                                         {L"Maps/Sub/x.bin", false},
                                         {L"Maps/Level1.map", false}}));
}

TEST_F(PackContextTest, StreamsKeepThePackageAndFollowTheirSeekRules) {
    poly::PolyStream::ImplPtr stream = root_->OpenStream(PolyPath(L"Models/Tank.MDL"), 0);
    root_.reset(); // the stream holds the package on its own
    const std::string expected = Pattern(300, 7);
    char bytes[10];
    EXPECT_EQ(stream->GetSize(), 300);
    // With 300 bytes in the entry, a read of 10 from position 295 gives 5 and a further read gives
    // 0.
    EXPECT_EQ(stream->Seek(295, poly::PolyStreamDefs::SeekBegin), 295);
    EXPECT_EQ(stream->Read(bytes, 10), 5u);
    EXPECT_EQ(std::string(bytes, 5), expected.substr(295));
    EXPECT_EQ(stream->Tell(), 300);
    EXPECT_EQ(stream->Read(bytes, 10), 0u);
    // An offset from the end counts backwards: 300 - 10 = 290.
    EXPECT_EQ(stream->Seek(10, poly::PolyStreamDefs::SeekEnd), 290);
    // Targets outside the entry are clamped to 0 or to the size, and Seek returns the position
    // actually reached.
    EXPECT_EQ(stream->Seek(-5, poly::PolyStreamDefs::SeekBegin), 0);
    EXPECT_EQ(stream->Tell(), 0);
    EXPECT_EQ(stream->Seek(500, poly::PolyStreamDefs::SeekBegin), 300);
    EXPECT_EQ(stream->Seek(-20, poly::PolyStreamDefs::SeekCurrent), 280);
    // Writing reports 0 bytes and must not move the position: the next read still starts at 280.
    EXPECT_EQ(stream->Write("x", 1), 0u);
    EXPECT_EQ(stream->Read(bytes, 10), 10u);
    EXPECT_EQ(std::string(bytes, 10), expected.substr(280, 10));

    // The context is a temporary that is gone after this statement, so this stream too must keep
    // the package alive. With size 0, every seek tried here ends at 0.
    const auto empty = poly::CreatePackContext(kPackage)->OpenStream(PolyPath(L"empty.txt"), 0);
    EXPECT_EQ(empty->Read(bytes, 10), 0u);
    EXPECT_EQ(empty->Seek(5, poly::PolyStreamDefs::SeekBegin), 0);
    EXPECT_EQ(empty->Seek(5, poly::PolyStreamDefs::SeekEnd), 0);
}

TEST_F(PackContextTest, BuffersAreCopiesOpenForInputAndOutput) {
    const auto buffer = root_->OpenBuffer(PolyPath(L"Docs/b/c.txt"), 0);
    root_.reset();
    // The stream borrows the buffer's memory, so the buffer object must outlive it; the context
    // need not.
    std::iostream stream(buffer->GetStreamBuf());
    std::string first;
    std::getline(stream, first);
    EXPECT_EQ(first, "Line 0 of the text");
    stream.seekp(0);
    stream << "Changed";
    EXPECT_TRUE(stream.good());
    // A new context reads the package again, so a write that had reached the file would show up
    // here.
    EXPECT_EQ(poly::CreatePackContext(kPackage)->ReadString(PolyPath(L"Docs/b/c.txt")), Lines(3));
}

} // namespace
