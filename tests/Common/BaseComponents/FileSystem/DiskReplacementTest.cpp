// Saves on disk: a temporary file beside the target, renamed over it once complete (a new file
// is written without a name and named once complete); what opening the target for writing
// would refuse is refused; links, long names, devices and the temporary files of killed runs.
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/DiskNames.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "FileSystemFixture.h"
#include "Support/ChildProcess.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace {

using poly::PolyContext;
using poly_test::FileSystemTest;
namespace fs = std::filesystem;

class DiskReplacementTest : public FileSystemTest {
protected:
    // Writes the text as a save does: through a replacement, committed.
    void Save(const std::wstring& name, const std::string& text) const {
        const PolyContext::ReplacementPtr file = poly::OpenReplacement(disk_, name);
        file->GetStreamBuf()->sputn(text.data(), static_cast<std::streamsize>(text.size()));
        file->Commit();
    }

    // Every name in the folder, sorted.
    std::vector<std::string> Names(const std::string& folder = ".") const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(Dir() / folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    PolyContext disk_{poly::CreateDiskContext(Root())};
};

TEST_F(DiskReplacementTest, ANameOfUpToTheSystemsLimitIsSaved) {
    // 255 bytes is the longest file name the system takes; the temporary file's name is
    // short whatever the target's length.
    std::wstring accented;
    for (int i = 0; i < 127; ++i)
        accented += L'\u00E9'; // two bytes each
    for (const std::wstring& name : {std::wstring(240, L'a'), std::wstring(250, L'b') + L".dsc",
                                     std::wstring(255, L'c'), accented + L"d"}) {
        Save(name, "contents");
        EXPECT_EQ(Read(common::ToUtf8(name)), "contents");
    }
    EXPECT_EQ(4u, Names().size());
}

TEST_F(DiskReplacementTest, AReadOnlyFileIsRefusedAsOpeningItWouldBeAndKept) {
    Write("locked.dsc", "old");
    fs::permissions(Dir() / "locked.dsc", fs::perms::owner_read | fs::perms::group_read);
    try {
        Save(L"locked.dsc", "new");
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const common::file_open_error& error) {
        EXPECT_EQ(error.GetCode(), EACCES);
        EXPECT_EQ(error.GetText(),
                  Root() + L"locked.dsc\nFileOpen error\nPermission denied\n (13)");
    }
    EXPECT_EQ(Read("locked.dsc"), "old");
    EXPECT_EQ(fs::status(Dir() / "locked.dsc").permissions(),
              fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ((std::vector<std::string>{"locked.dsc"}), Names());
}

TEST_F(DiskReplacementTest, ASavedFileKeepsItsPermissions) {
    Write("shared.dsc", "old");
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read;
    fs::permissions(Dir() / "shared.dsc", mode);
    Save(L"shared.dsc", "new");
    EXPECT_EQ(Read("shared.dsc"), "new");
    EXPECT_EQ(fs::status(Dir() / "shared.dsc").permissions(), mode);
}

// Whether a user other than root may write a file: its owner by the owner's bits alone, anyone
// else by the bits that apply to them. Saved by a child that runs as that user, in a folder
// anyone may write into, so that only the file's own permissions can refuse the save.
TEST_F(DiskReplacementTest, AFileIsSavedOnlyByAUserTheBitsForThemLetWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to save as another user";
    constexpr uid_t Nobody = 65534;
    struct Case {
        const char* name;
        uid_t owner;
        fs::perms mode;
        bool saved;
    };
    using P = fs::perms;
    const Case cases[] = {
        {"theirs-readable.dsc", 0, P::owner_all | P::group_read | P::others_read, false},
        {"theirs-shared.dsc", 0, P::owner_all | P::others_read | P::others_write, true},
        {"own.dsc", Nobody, P::owner_read | P::owner_write | P::others_read, true},
        // Others may write, the owner may not: the owner's bits are the ones that apply.
        {"own-locked.dsc", Nobody, P::owner_read | P::group_all | P::others_all, false},
    };
    fs::permissions(Dir(), P::all);
    for (const Case& c : cases) {
        Write(c.name, "old");
        fs::permissions(Dir() / c.name, c.mode);
        ASSERT_EQ(0, ::chown((Dir() / c.name).c_str(), c.owner, c.owner));
    }
    const testing_support::ChildResult child = testing_support::RunInChild(
        [&] {
            if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) return 2;
            for (const Case& c : cases) {
                try {
                    Save(common::FromUtf8(c.name), "new");
                } catch (const common::file_open_error& error) {
                    if (error.GetCode() != EACCES) return 3;
                }
            }
            return 0;
        },
        Dir() / "child.log");
    ASSERT_EQ(child.ExitCode(), 0);
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.name), c.saved ? "new" : "old") << c.name;
}

TEST_F(DiskReplacementTest, ALinkStaysALinkAndItsFileIsWritten) {
    struct Case {
        const char* name;
        std::string link;
        std::string pointsTo; // relative to the link's folder, or absolute
        std::string file;     // the file written, relative to the test folder
    };
    const std::string root = Dir().string();
    const Case cases[] = {
        {"relative", "a.dsc", "real/a.dsc", "real/a.dsc"},
        {"absolute", "b.dsc", root + "/real/b.dsc", "real/b.dsc"},
        {"from a folder", "links/c.dsc", "../real/c.dsc", "real/c.dsc"},
        {"to a link", "d.dsc", "links/d.dsc", "real/d.dsc"},
        {"dangling", "e.dsc", "real/new-e.dsc", "real/new-e.dsc"},
    };
    fs::create_directories(Dir() / "real");
    fs::create_directories(Dir() / "links");
    fs::create_symlink("../real/d.dsc", Dir() / "links/d.dsc");
    for (const Case& c : cases) {
        if (c.file != "real/new-e.dsc") Write(c.file, "old");
        fs::create_symlink(c.pointsTo, Dir() / c.link);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Save(common::FromUtf8(c.link), std::string("new ") + c.name);
        EXPECT_TRUE(fs::is_symlink(Dir() / c.link));
        EXPECT_EQ(fs::read_symlink(Dir() / c.link).string(), c.pointsTo);
        EXPECT_EQ(Read(c.file), std::string("new ") + c.name);
    }
    EXPECT_EQ((std::vector<std::string>{"a.dsc", "b.dsc", "c.dsc", "d.dsc", "new-e.dsc"}),
              Names("real"));
    EXPECT_EQ((std::vector<std::string>{"c.dsc", "d.dsc"}), Names("links"));
}

TEST_F(DiskReplacementTest, AFolderIsNoFileToSave) {
    fs::create_directories(Dir() / "Units");
    EXPECT_THROW(Save(L"Units", "text"), common::file_open_error);
    EXPECT_TRUE(fs::is_directory(Dir() / "Units"));
}

TEST_F(DiskReplacementTest, ADeviceIsWrittenInPlace) {
    // Renaming a file over a device would replace the device; it is written as it is, and
    // /dev/full refuses every byte.
    const PolyContext system(poly::CreateDiskContext(L"/"));
    try {
        const PolyContext::ReplacementPtr file = system.OpenReplacement(L"dev/full");
        file->GetStreamBuf()->sputn("bytes", 5);
        file->Commit();
        ADD_FAILURE() << "/dev/full took the bytes";
    } catch (const common::read_write_error& error) {
        EXPECT_EQ(error.GetText(), L"/dev/full\nReadWrite error\nNo space left on device\n (28)");
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// A process number no process has: a child that has ended and been waited for.
pid_t EndedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST_F(DiskReplacementTest, TemporaryFilesOfEndedRunsAreRemovedByTheNextSave) {
    const std::string ended = std::to_string(EndedProcess());
    const std::string alive = std::to_string(getppid());
    const std::vector<std::string> stale = {"tank.dsc.~" + ended + "-1.tmp",
                                            "a very long name that was cut.~" + ended + "-17.tmp"};
    const std::vector<std::string> kept = {
        "ship.dsc.~" + alive + "-2.tmp",   // its run still goes on
        "plain.tmp",                       // not a temporary file of a save
        "note.~" + ended + "-x.tmp",       // nor this
        "tank.dsc.~" + ended + "-3.tmp.1", // nor this
    };
    for (const std::string& name : stale)
        Write(name, "half");
    for (const std::string& name : kept)
        Write(name, "kept");
    fs::create_directories(Dir() / ("folder.~" + ended + "-4.tmp")); // not a file

    Save(L"new.dsc", "new");
    std::vector<std::string> expected = kept;
    expected.push_back("folder.~" + ended + "-4.tmp");
    expected.push_back("new.dsc");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, Names());
}

// The temporary file of a save carries the number of the process saving: a child made by fork
// names its own, so that a later save tells whether its run is gone.
TEST_F(DiskReplacementTest, AForkedChildNamesItsTemporaryFilesByItsOwnNumber) {
    Write("held.dsc", "old");
    Save(L"held.dsc", "parent");
    const testing_support::ChildResult child = testing_support::RunInChild(
        [&] {
            const PolyContext::ReplacementPtr file = poly::OpenReplacement(disk_, L"held.dsc");
            const std::string mark = ".~" + std::to_string(getpid()) + "-";
            for (const std::string& name : Names())
                if (name.find(mark) != std::string::npos) return 0;
            return 1;
        },
        Dir() / "child.log");
    EXPECT_EQ(child.ExitCode(), 0);
    EXPECT_EQ((std::vector<std::string>{"child.log", "held.dsc"}), Names());
}

TEST_F(DiskReplacementTest, AFailedSaveLeavesNoTemporaryFile) {
    Write("kept.dsc", "old");
    {
        const PolyContext::ReplacementPtr file = poly::OpenReplacement(disk_, L"kept.dsc");
        file->GetStreamBuf()->sputn("new", 3);
        // Released without a commit: the save is abandoned.
    }
    EXPECT_EQ(Read("kept.dsc"), "old");
    EXPECT_EQ((std::vector<std::string>{"kept.dsc"}), Names());
}

TEST_F(DiskReplacementTest, ANewFileIsSeenOnlyOnceComplete) {
    {
        const PolyContext::ReplacementPtr abandoned = poly::OpenReplacement(disk_, L"gone.dsc");
        abandoned->GetStreamBuf()->sputn("half", 4);
    }
    const PolyContext::ReplacementPtr file = poly::OpenReplacement(disk_, L"new.dsc");
    file->GetStreamBuf()->sputn("whole", 5);
    EXPECT_TRUE(Names().empty());
    file->Commit();
    EXPECT_EQ((std::vector<std::string>{"new.dsc"}), Names());
    EXPECT_EQ(Read("new.dsc"), "whole");
    // Made meanwhile by another hand: replaced, as a save of an existing file replaces it.
    const PolyContext::ReplacementPtr raced = poly::OpenReplacement(disk_, L"raced.dsc");
    raced->GetStreamBuf()->sputn("ours", 4);
    Write("raced.dsc", "theirs");
    raced->Commit();
    EXPECT_EQ(Read("raced.dsc"), "ours");
    EXPECT_EQ((std::vector<std::string>{"new.dsc", "raced.dsc"}), Names());
}

TEST_F(DiskReplacementTest, ManyNewFilesReadTheirFolderOnce) {
    for (int i = 0; i < 300; ++i)
        Write("Old_" + std::to_string(i) + ".dsc", "old");
    const std::size_t readsBefore = poly::GetDiskFolderReadCount();
    for (int i = 0; i < 300; ++i)
        Save(L"New_" + std::to_wstring(i) + L".dsc", "new");
    // A name of another case still finds the file the loop wrote.
    Save(L"NEW_7.DSC", "again");
    EXPECT_LE(poly::GetDiskFolderReadCount() - readsBefore, 2u);
    EXPECT_EQ(Read("New_7.dsc"), "again");
    EXPECT_EQ(600u, Names().size());
}

TEST_F(DiskReplacementTest, OnlyAFolderSavedIntoKeepsItsNames) {
    Write("Old.dsc", "old");
    // Looking for names to read keeps nothing: each look reads the folder.
    std::size_t readsBefore = poly::GetDiskFolderReadCount();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(disk_.IsFile(L"missing_" + std::to_wstring(i) + L".dsc"));
    EXPECT_TRUE(disk_.IsFile(L"OLD.DSC"));
    EXPECT_EQ(poly::GetDiskFolderReadCount() - readsBefore, 4u);
    // A save keeps the folder's names, which later looks use.
    Save(L"new.dsc", "new");
    readsBefore = poly::GetDiskFolderReadCount();
    EXPECT_FALSE(disk_.IsFile(L"missing.dsc"));
    EXPECT_TRUE(disk_.IsFile(L"NEW.DSC"));
    EXPECT_EQ(poly::GetDiskFolderReadCount(), readsBefore);
}

TEST_F(DiskReplacementTest, NamesFollowChangesByOtherHands) {
    Save(L"a.dsc", "a");
    EXPECT_TRUE(disk_.IsFile(L"A.DSC"));
    // Another hand adds and removes files at once, within one tick of any clock.
    Write("B.dsc", "b");
    EXPECT_TRUE(disk_.IsFile(L"b.DSC"));
    fs::remove(Dir() / "B.dsc");
    EXPECT_FALSE(disk_.IsFile(L"b.DSC"));
    Save(L"b.DSC", "b again");
    EXPECT_EQ((std::vector<std::string>{"a.dsc", "b.DSC"}), Names());
}

// A save into a folder whose names are kept learns from them whether its name is new: what
// other hands made meanwhile is found ignoring case, and a name there as spelled is that file.
TEST_F(DiskReplacementTest, ASaveIntoAKeptFolderFindsTheNameAsTheFolderHoldsIt) {
    Save(L"kept.dsc", "kept"); // the folder's names kept and followed
    Write("Other.dsc", "theirs");
    Write("twin.dsc", "lower");
    Write("TWIN.dsc", "upper");
    const struct {
        const wchar_t* saved;
        const char* file;
    } cases[] = {
        {L"other.DSC", "Other.dsc"}, {L"twin.dsc", "twin.dsc"},   {L"TWIN.dsc", "TWIN.dsc"},
        {L"fresh.dsc", "fresh.dsc"}, {L"FRESH.DSC", "fresh.dsc"}, {L"Kept.dsc", "kept.dsc"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(common::ToUtf8(test.saved));
        Save(test.saved, common::ToUtf8(test.saved));
        EXPECT_EQ(Read(test.file), common::ToUtf8(test.saved));
    }
    EXPECT_EQ(
        (std::vector<std::string>{"Other.dsc", "TWIN.dsc", "fresh.dsc", "kept.dsc", "twin.dsc"}),
        Names());
}

// Names that differ only in letter case (of ASCII letters or any other) are one name to a
// lookup, which gives the first in listing order, and the next once that one is gone: alike in a
// folder whose names are kept and in one read for the lookup alone.
TEST_F(DiskReplacementTest, ALookupGivesTheFirstOfNamesEqualIgnoringCase) {
    const struct {
        const wchar_t* wanted;
        std::vector<const char*> spellings; // in listing order
    } cases[] = {
        {L"tWiN.dsc", {"TWIN.dsc", "Twin.dsc", "twin.dsc"}},
        {L"aPFEL.DSC", {}}, // no other letter: "a" is not "\u00E4" ignoring case
        {L"\u00E4PFEL.dsc", {"\xC3\x84PFEL.dsc", "\xC3\x84pfel.dsc", "\xC3\xA4pfel.dsc"}},
        // The Kelvin sign folds to an ASCII letter: one key with "kelvin.dsc".
        {L"KELVIN.DSC",
         {"Kelvin.dsc", "\xE2\x84\xAA"
                        "elvin.dsc"}},
    };
    for (const char* folder : {"kept", "read"}) {
        SCOPED_TRACE(folder);
        fs::create_directories(Dir() / folder);
        if (std::string(folder) == "kept") Save(L"kept/own.dsc", "own");
        const std::wstring root = Root() + common::FromUtf8(folder) + L"/";
        for (const auto& test : cases)
            for (const char* spelling : test.spellings)
                Write(std::string(folder) + "/" + spelling, spelling);
        for (const auto& test : cases) {
            SCOPED_TRACE(common::ToUtf8(test.wanted));
            for (const char* spelling : test.spellings) {
                EXPECT_EQ(poly::ResolveDiskPath(root + test.wanted),
                          root + common::FromUtf8(spelling));
                fs::remove(Dir() / folder / spelling);
            }
            EXPECT_EQ(poly::ResolveDiskPath(root + test.wanted), root + test.wanted);
        }
    }
}

// A new file is made through the folder its save found at the path, held open while its
// names are kept: a folder moved away (or gone) no longer takes the files saved at its path.
TEST_F(DiskReplacementTest, ANewFileGoesToTheFolderNowAtThePath) {
    fs::create_directories(Dir() / "descs");
    Save(L"descs/first.dsc", "first"); // the folder's names kept, the folder held
    fs::rename(Dir() / "descs", Dir() / "moved");
    fs::create_directories(Dir() / "descs");
    Save(L"descs/second.dsc", "second");
    EXPECT_EQ(Read("descs/second.dsc"), "second");
    EXPECT_EQ((std::vector<std::string>{"first.dsc"}), Names("moved"));
    // Gone with nothing in its place: the save fails and makes nothing.
    fs::rename(Dir() / "descs", Dir() / "gone");
    EXPECT_THROW(Save(L"descs/third.dsc", "third"), common::file_open_error);
    EXPECT_EQ((std::vector<std::string>{"second.dsc"}), Names("gone"));
    EXPECT_FALSE(Exists("descs"));
}

// A child made by fork shares the parent's notices of changes: it keeps names of its own, so
// that what it reads leaves the parent's notices in place.
TEST_F(DiskReplacementTest, AForkedChildLeavesItsParentsNoticesAlone) {
    Save(L"a.dsc", "a"); // the folder's names kept and followed
    const testing_support::ChildResult child = testing_support::RunInChild(
        [&] {
            Write("X.dsc", "x");
            Save(L"x.DSC", "child");
            return Read("X.dsc") == "child" ? 0 : 1;
        },
        Dir() / "child.log");
    EXPECT_EQ(child.ExitCode(), 0);
    Save(L"x.dsc", "parent");
    EXPECT_EQ(Read("X.dsc"), "parent");
    EXPECT_EQ((std::vector<std::string>{"X.dsc", "a.dsc", "child.log"}), Names());
}

// Kept names are used by the path they were kept under; the same folder reached through a
// link is read as it stands, and finds the same names.
TEST_F(DiskReplacementTest, AKeptFolderReachedThroughALinkFindsTheSameNames) {
    fs::create_directories(Dir() / "real");
    Save(L"real/a.dsc", "a");
    fs::create_directory_symlink(Dir() / "real", Dir() / "alias");
    Write("real/B.dsc", "b");
    EXPECT_TRUE(disk_.IsFile(L"alias/A.DSC"));
    EXPECT_TRUE(disk_.IsFile(L"alias/b.dsc"));
    EXPECT_FALSE(disk_.IsFile(L"alias/c.dsc"));
    const std::size_t readsBefore = poly::GetDiskFolderReadCount();
    EXPECT_TRUE(disk_.IsFile(L"real/b.DSC"));
    EXPECT_FALSE(disk_.IsFile(L"real/c.dsc"));
    EXPECT_EQ(poly::GetDiskFolderReadCount(), readsBefore);
}

} // namespace
