/*
 * Checks what enumerating a folder yields: which names, in what order and when it ends, over disk
 * folders, in-memory folders and mounts of one in the other. A producer on a fiber hands entries
 * to a sink, and the iterator resumes it one entry at a time, so the tests also count live fibers
 * and open disk folders against a baseline. Most expectations go through one helper that drains an
 * iterator into a list of names, folders marked by a trailing slash. The remaining tests cover
 * errors thrown while producing, links that form a loop, deep trees and clearing a folder.
 */
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/CoRoutine.h"
#include "Common/BaseComponents/FileSystem/DiskNames.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_VFS.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "FileSystemFixture.h"

#include <string>
#include <vector>

namespace {

using poly::PolyContext;
using poly_test::FileSystemTest;

// Entries as "name" for files and "name/" for folders.
std::vector<std::wstring> List(PolyContext::EnumIterator it) {
    std::vector<std::wstring> names;
    // The loop ends because two iterators compare equal once both have ended; until then the
    // comparison with the end is false, even for an iterator that has entries left to give.
    for (const PolyContext::EnumIterator end = PolyContext::EnumEnd(); it != end; ++it)
        names.push_back(it->name + (it->isDirectory ? L"/" : L""));
    return names;
}

using Names = std::vector<std::wstring>;

class EnumerationTest : public FileSystemTest {
protected:
    // The relative path is appended to the root as it stands, so callers end it with a slash; the
    // empty default gives the test folder itself.
    PolyContext Disk(const std::string& relative = "") const {
        return PolyContext(poly::CreateDiskContext(Root() + poly_test::Wide(relative)));
    }
};

TEST_F(EnumerationTest, RootListsItsMountKeysInCodeUnitOrder) {
    poly::InitFileSystem();
    poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable), Root());
    // Code unit order is case sensitive: "FS/" comes before "Fonts/" because 'S' (0x53) is below
    // 'o' (0x6F), where ignoring case would swap them. The test makes no folders on disk, so the
    // names come from the mounts alone.
    EXPECT_EQ(List(poly::GetFileSystem().Enumerate()), (Names{L"./",
                                                              L"CampaignTextures/",
                                                              L"Cursors/",
                                                              L"Decals/",
                                                              L"Descs/",
                                                              L"Effects/",
                                                              L"FS/",
                                                              L"Fonts/",
                                                              L"Grass/",
                                                              L"Locale/",
                                                              L"MapTextures/",
                                                              L"Media/",
                                                              L"Missions/",
                                                              L"ModelTextures/",
                                                              L"Models/",
                                                              L"Particles/",
                                                              L"Profiles/",
                                                              L"Scripts/",
                                                              L"Sounds/",
                                                              L"Textures/",
                                                              L"WaterTextures/"}));
}

TEST_F(EnumerationTest, DiskFoldersSkipDotNamesAndListSortedIgnoringCase) {
    Write("f/b", "");
    Write("f/A", "");
    Write("f/c", "");
    Write("f/B2", "");
    Write("f/a1", "");
    // Equal ignoring case: in code unit order.
    Write("f/aB", "");
    Write("f/Ab", "");
    Write("f/D/x", "");
    // The literal is split because a hex escape takes every hex digit after it: written in one
    // piece, the 'b' would become part of \x84.
    Write("f/\xC3\x84"
          "b",
          "");
    Write("f/.hidden", "");
    // Not UTF-8: no wide name could open it again, so it is left out.
    Write("f/bad\xFF", "");
    Write("f/.dotdir/y", "");
    // Ignoring case, "a1" comes before "Ab" since '1' is below 'b'. "Ab" and "aB" tie, and 'A'
    // (0x41) below 'a' (0x61) decides. The accented name is last because its first letter lies
    // beyond ASCII.
    EXPECT_EQ(List(Disk("f/").Enumerate()),
              (Names{L"A", L"a1", L"Ab", L"aB", L"b", L"B2", L"c", L"D/", L"\u00C4b"}));
    EXPECT_EQ(List(Disk("f/").EnumerateRecursive()),
              (Names{L"A", L"a1", L"Ab", L"aB", L"b", L"B2", L"c", L"D/", L"D/x", L"\u00C4b"}));
}

TEST_F(EnumerationTest, RecursiveEnumerationIsPreOrderThroughMounts) {
    Write("Media/Descs/a.dsc", "");
    Write("Media/Descs/sub/b.dsc", "");
    Write("Media/Descs/sub/deeper/c.dsc", "");
    Write("Media/Descs/z.dsc", "");
    Write("Media/Models/m.mdl", "");
    PolyContext folder(new poly::PolyContext_Impl_VFS);
    // Mounted in the reverse of their sorted order, so that the expected list shows sorting and
    // not the order of mounting.
    folder.Mount(L"Models/", Disk("Media/Models/"));
    folder.Mount(L"Descs/", Disk("Media/Descs/"));
    // Makes both levels in memory, with no disk folder behind them; they must be listed like the
    // mounted ones, though they hold no files.
    folder.OpenDirectory(L"Virtual/Inner", true);

    EXPECT_EQ(List(folder.EnumerateRecursive()),
              (Names{L"Descs/", L"Descs/a.dsc", L"Descs/sub/", L"Descs/sub/b.dsc",
                     L"Descs/sub/deeper/", L"Descs/sub/deeper/c.dsc", L"Descs/z.dsc", L"Models/",
                     L"Models/m.mdl", L"Virtual/", L"Virtual/Inner/"}));
    // Names are relative to the folder enumerated, not to the root: "Descs/sub/deeper/c.dsc"
    // becomes "deeper/c.dsc".
    EXPECT_EQ(List(folder.OpenDirectory(L"Descs/sub", false).EnumerateRecursive()),
              (Names{L"b.dsc", L"deeper/", L"deeper/c.dsc"}));
}

TEST_F(EnumerationTest, EmptyAndMissingFoldersAreAtTheirEndAtOnce) {
    std::filesystem::create_directory(Dir() / "empty");
    const PolyContext::EnumIterator end = PolyContext::EnumEnd();
    EXPECT_TRUE(Disk("empty/").Enumerate() == end);
    // A missing folder is not an error to an enumeration: it yields nothing, just as an empty one
    // does.
    EXPECT_TRUE(Disk("missing/").EnumerateRecursive() == end);
    EXPECT_TRUE(PolyContext(new poly::PolyContext_Impl_VFS).Enumerate() == end);
}

TEST_F(EnumerationTest, OnlyEndedIteratorsAreEqual) {
    Write("f/a", "");
    const PolyContext folder = Disk("f/");
    PolyContext::EnumIterator first = folder.Enumerate();
    PolyContext::EnumIterator second = folder.Enumerate();
    EXPECT_FALSE(first == second);
    // An iterator with an entry left does not even equal itself, so comparison serves only to test
    // for the end, not to compare positions.
    EXPECT_FALSE(first == first);
    EXPECT_FALSE(first == PolyContext::EnumEnd());
    // The folder holds one file, so a single step ends each iterator.
    ++first;
    ++second;
    EXPECT_TRUE(first == second);
    EXPECT_TRUE(first == PolyContext::EnumEnd());
    EXPECT_TRUE(PolyContext::EnumEnd() == PolyContext::EnumEnd());
    EXPECT_THROW(*first, std::logic_error);
}

TEST_F(EnumerationTest, AbandonedIteratorsFreeTheirFiberAndFolders) {
    Write("t/l1/l2/l3/deep.txt", "");
    Write("t/l1/l2/l3/deeper.txt", "");
    Write("t/z.txt", "");
    // Counts taken beforehand, so that the checks below measure only what this test adds.
    const std::size_t fibers = poly::CoRoutine::GetLiveFiberCount();
    const std::size_t folders = poly::GetOpenDiskFolderCount();
    {
        PolyContext::EnumIterator it = Disk("t/").EnumerateRecursive();
        // Stops at the fourth entry, after the three folders above it. "deeper.txt" and "z.txt"
        // are still to come, so the producer is suspended and not finished. Were the name never
        // met, reading the ended iterator would throw instead of looping for ever.
        while (it->name != L"l1/l2/l3/deep.txt")
            ++it;
        // Three producers deep, suspended: one fiber, and no folder held open meanwhile.
        EXPECT_EQ(poly::CoRoutine::GetLiveFiberCount(), fibers + 1);
        EXPECT_EQ(poly::GetOpenDiskFolderCount(), folders);
    }
    EXPECT_EQ(poly::CoRoutine::GetLiveFiberCount(), fibers);
    EXPECT_EQ(poly::GetOpenDiskFolderCount(), folders);

    // Run to the end, the fiber is freed at once.
    PolyContext::EnumIterator it = Disk("t/").Enumerate();
    // The list drains a copy, yet the fiber is gone while the original is still in scope: copies
    // share one producer.
    EXPECT_EQ(List(it), (Names{L"l1/", L"z.txt"}));
    EXPECT_EQ(poly::CoRoutine::GetLiveFiberCount(), fibers);
}

// A folder whose listing fails after some entries, and which notes when its producer's
// frame is unwound.
class FailingFolder : public poly::PolyContext_Impl_VFS {
public:
    // The counter is held by reference, so it must outlive the folder and every iterator made from
    // it.
    FailingFolder(int goodEntries, int& unwound) : goodEntries_(goodEntries), unwound_(unwound) {}

    void Enumerate(const PolyContext::EnumSink& sink, const std::wstring& prefix) override {
        // Its destructor runs however the frame is left, so the count shows that locals on the
        // producer's stack are destroyed.
        struct Unwind {
            int& count;
            ~Unwind() { ++count; }
        } unwind{unwound_};
        for (int i = 0; i < goodEntries_; ++i)
            sink(PolyContext::EnumValue{prefix + std::to_wstring(i), false});
        // Reached after the last good entry; with no good entries it is thrown before the sink is
        // called at all.
        throw common::access_violation_error(L"broken/folder", 13);
    }
    void EnumerateRecursive(const PolyContext::EnumSink& sink,
                            const std::wstring& prefix) override {
        Enumerate(sink, prefix);
    }

private:
    int goodEntries_;
    int& unwound_;
};

TEST_F(EnumerationTest, AnErrorWhileProducingReachesTheCaller) {
    int unwound = 0;
    const PolyContext failing(new FailingFolder(2, unwound));
    PolyContext::EnumIterator it = failing.Enumerate();
    EXPECT_EQ(it->name, L"0");
    ++it;
    EXPECT_EQ(it->name, L"1");
    try {
        // Resumes the producer after its second entry; its loop is over, so it throws, and the
        // error must cross from the fiber to this call with its type, path and code intact.
        ++it;
        ADD_FAILURE() << "no error";
    } catch (const common::access_violation_error& error) {
        EXPECT_EQ(error.GetPath(), L"broken/folder");
        EXPECT_EQ(error.GetCode(), 13);
    }
    EXPECT_EQ(unwound, 1);
    // An iterator whose producer failed counts as ended, so it cannot be stepped into the failure
    // again.
    EXPECT_TRUE(it == PolyContext::EnumEnd());

    // Failing before the first entry throws from the enumeration itself; through a mount
    // the error passes the same way.
    EXPECT_THROW(PolyContext(new FailingFolder(0, unwound)).Enumerate(),
                 common::access_violation_error);
    PolyContext folder(new poly::PolyContext_Impl_VFS);
    folder.Mount(L"Broken", PolyContext(new FailingFolder(1, unwound)));
    it = folder.EnumerateRecursive();
    // The mount itself is listed before its contents are asked for, so the first entry arrives and
    // the error comes only after "Broken/0".
    EXPECT_EQ(it->name, L"Broken");
    ++it;
    EXPECT_EQ(it->name, L"Broken/0");
    EXPECT_THROW(++it, common::access_violation_error);
    // Both failed iterators are still in scope, so the fibers were freed by the errors and not by
    // destruction.
    EXPECT_EQ(poly::CoRoutine::GetLiveFiberCount(), 0u);
}

TEST_F(EnumerationTest, LinksBackUpTheTreeAreListedButNotWalkedAgain) {
    Write("loop/a/file", "");
    // The link points from loop/a back to loop; following it would give a/up/a/up/ and so on
    // without end.
    std::filesystem::create_directory_symlink("..", Dir() / "loop/a/up");
    EXPECT_EQ(List(Disk("loop/").EnumerateRecursive()), (Names{L"a/", L"a/file", L"a/up/"}));
}

TEST_F(EnumerationTest, DeepTreesFitTheFiberStack) {
    std::string path = "deep";
    for (int i = 0; i < 60; ++i)
        path += "/level" + std::to_string(i);
    Write(path + "/leaf", "");
    const std::vector<std::wstring> names = List(Disk("deep/").EnumerateRecursive());
    // Sixty folders and the leaf. The leaf comes last, as each folder precedes its contents, and
    // its name lacks the five characters of "deep/".
    ASSERT_EQ(names.size(), 61u);
    EXPECT_EQ(names.back().size(), poly_test::Wide(path + "/leaf").size() - 5);
}

TEST_F(EnumerationTest, ClearDirectoryRemovesFilesAndOptionallySubFolders) {
    Write("c/a.txt", "");
    Write("c/B.txt", "");
    Write("c/sub/x.txt", "");
    Write("c/sub/deeper/y.txt", "");
    Write("c/.keep", "");
    Write("c/sub/.keep", "");
    Write("c/gone/z.txt", "");
    const PolyContext folder = Disk("c/");

    // Only a.txt and B.txt go; the subfolders keep their files.
    folder.ClearDirectory(PolyContext::Depth::ThisFolder);
    EXPECT_EQ(List(folder.EnumerateRecursive()),
              (Names{L"gone/", L"gone/z.txt", L"sub/", L"sub/deeper/", L"sub/deeper/y.txt",
                     L"sub/x.txt"}));

    // Emptied folders go too: "gone" and "sub/deeper" vanish, while "sub" still holds its dot
    // file.
    folder.ClearDirectory(PolyContext::Depth::WithSubfolders);
    // What the enumeration does not see stays, and so does the folder holding it.
    EXPECT_EQ(List(folder.EnumerateRecursive()), (Names{L"sub/"}));
    // Asked of the disk directly, since an enumeration skips dot names and could not tell whether
    // they survived.
    EXPECT_TRUE(Exists("c/.keep"));
    EXPECT_TRUE(Exists("c/sub/.keep"));
    EXPECT_FALSE(Exists("c/gone"));
}

} // namespace
