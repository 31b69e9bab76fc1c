/*
 * Checks how the mounts listed in an ini file are laid over the built-in mount table of the
 * process-wide root file system. Each test starts from files written to a fresh folder, a newly
 * initialised root and the default table mounted below that folder. It then writes an ini file,
 * hands the base folder and the file name to MountFromIni, and looks at the outcome through
 * GetFileSystem(). The root is shared state, so the set-up has to rebuild it before each test.
 * Covered are replaced and added mounts, an ini file that gives none, and a package that cannot be
 * opened.
 */
#include "Common/BaseComponents/FileSystem/MountFromIni.h"

#include <algorithm>
#include <iterator>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/FileSystemFixture.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/Zip/PackageFixtures.h"

namespace {

using poly::PolyContext;
using poly_test::FileSystemTest;
using poly_test::Wide;

class MountFromIniTest : public FileSystemTest {
protected:
    void SetUp() override {
        // The base set-up goes first, so that the fresh folder is already the working directory
        // when the file system is initialised below.
        FileSystemTest::SetUp();
        // Each file has its own content, so a read tells which folder a mount name leads to.
        Write("Media/Models/builtin.mdl", "built-in");
        Write("Media/Models2/x.mdl", "override");
        Write("Elsewhere/Abs Folder/y.txt", "absolute");
        Write("Packs/Sounds.pack",
              testing_support::ReadFileBytes(zip_fixtures::DataPath("zipfile-writer.pack")));
        Write("Packs/Folder.PACK/z.txt", "capitals");
        Write("Media/First/f.txt", "first");
        Write("Media/Second/s.txt", "second");
        // The order counts: the root must be there before the table is mounted into it, and the
        // table before a test lays ini mounts over it.
        poly::InitFileSystem();
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        Root());
    }

    // Keeps the names in the order the root enumerates them, without sorting, so comparing the
    // result checks that order too.
    std::vector<std::wstring> RootKeys() const {
        std::vector<std::wstring> keys;
        const PolyContext root = poly::GetFileSystem();
        for (auto it = root.Enumerate(); !it.Equal(PolyContext::EnumEnd()); ++it) {
            keys.push_back(it->name);
        }
        return keys;
    }

    // The base folder as start-up passes it: no trailing separator, here with '\'.
    std::wstring Base() const {
        std::wstring base = Wide(Dir());
        // "/tmp/x" becomes "\tmp\x", so the ini file is found only if MountFromIni converts the
        // separators itself.
        for (auto& c : base) {
            if (c == L'/') c = L'\\';
        }
        return base;
    }
};

TEST_F(MountFromIniTest, MountsFoldersPackagesAndAbsolutePathsOverTheBuiltInTable) {
    std::wstring absolute = Wide(Dir() / "Elsewhere" / "Abs Folder");
    for (auto& c : absolute) {
        if (c == L'/') c = L'\\';
    }
    // Only lines under [Mounts] count. The paths mix both separators and come with and without a
    // trailing one; the last four lines lack a key, a path, a path after '!' or the equals sign,
    // and must be passed over without an error.
    Write("HV3Console.ini", "[Other]\r\n"
                            "Ignored=Media/First\r\n"
                            "[Mounts]\r\n"
                            "Models=Media\\Models2\r\n"
                            "Abs=!" +
                                common::ToUtf8(absolute) +
                                "\r\n"
                                "Sounds=Packs/Sounds.pack\r\n"
                                "Upper=Packs\\Folder.PACK\r\n"
                                "Twice=Media/First/\r\n"
                                "Twice=Media/Second\r\n"
                                "=Media/First\r\n"
                                "Empty=\r\n"
                                "Bang=!\r\n"
                                "NoEqualsSign\r\n");
    // Taken before the ini is read, so the comparison at the end does not depend on what the
    // default table contains.
    const auto before = RootKeys();
    poly::MountFromIni(Base(), L"HV3Console.ini");
    const PolyContext root = poly::GetFileSystem();

    // The line replaces the built-in Models mount.
    EXPECT_EQ(root.ReadString(L"Models/x.mdl"), "override");
    // A mount is replaced as a whole, not merged: files of the former folder are no longer
    // reached.
    EXPECT_FALSE(root.IsFile(L"Models/builtin.mdl"));
    EXPECT_EQ(root.GetFullPath(L"Models/x.mdl"), Root() + L"Media/Models2/x.mdl");
    // '!' takes the path as it is, with '/' separators and a trailing '/'.
    EXPECT_EQ(root.ReadString(L"Abs/y.txt"), "absolute");
    EXPECT_EQ(root.GetFullPath(L"Abs/y.txt"), Wide(Dir()) + L"/Elsewhere/Abs Folder/y.txt");
    // A package, under the key's name rather than its file name.
    EXPECT_EQ(root.ReadString(L"Sounds/Docs/a.txt"), zip_fixtures::Lines(40));
    // In the full path of a packaged file, '#' parts the package from the name inside it.
    EXPECT_EQ(root.GetFullPath(L"Sounds/docs/a.txt"), Root() + L"Packs/Sounds.pack#docs/a.txt");
    // ".PACK" is no package: a folder of that name.
    EXPECT_EQ(root.ReadString(L"Upper/z.txt"), "capitals");
    // A later line wins.
    EXPECT_EQ(root.ReadString(L"Twice/s.txt"), "second");

    // Just three names are new: Models and Sounds are in the built-in table already, Twice is one
    // mount despite its two lines, and the incomplete lines add nothing.
    std::vector<std::wstring> expected = before;
    for (const wchar_t* key : {L"Abs", L"Twice", L"Upper"})
        expected.push_back(key);
    // The root is expected to list its mounts in the order of std::wstring's operator<.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(RootKeys(), expected);
}

TEST_F(MountFromIniTest, APackageMountEnumeratesThroughTheRoot) {
    // The file name and the section are spelt in other letters than in the call and the test
    // above, so both must be matched ignoring case.
    Write("hv3console.ini", "[MOUNTS]\r\nData=Packs/Sounds.pack\r\n");
    poly::MountFromIni(Base(), L"HV3Console.ini");
    std::vector<std::pair<std::wstring, bool>> listing;
    const PolyContext data = poly::GetFileSystem().OpenDirectory(L"Data", false);
    for (auto it = data.EnumerateRecursive(); !it.Equal(PolyContext::EnumEnd()); ++it) {
        listing.emplace_back(it->name, it->isDirectory);
    }
    // Names are relative to the opened folder, and a folder comes before its contents. The order
    // is part of the expectation.
    EXPECT_EQ(listing, (std::vector<std::pair<std::wstring, bool>>{{L"empty.txt", false},
                                                                   {L"EmptyDeflated.txt", false},
                                                                   {L"Docs", true},
                                                                   {L"Docs/a.txt", false},
                                                                   {L"Docs/b", true},
                                                                   {L"Docs/b/c.txt", false}}));
    // Reads through the root's open functions reach the package; writes are refused.
    EXPECT_EQ(poly::ReadWholeFile(poly::GetFileSystem(), L"Data/Docs/b/c.txt").GetSize(),
              zip_fixtures::Lines(3).size());
    EXPECT_THROW(poly::OpenBuffer(poly::GetFileSystem(), L"Data/Docs/b/c.txt", 2),
                 common::unsupported_error);
}

TEST_F(MountFromIniTest, AMissingFileOrSectionMountsNothing) {
    const auto before = RootKeys();
    poly::MountFromIni(Base(), L"HV3Console.ini");
    EXPECT_EQ(RootKeys(), before);
    Write("HV3Console.ini", "[Other]\r\nModels=Media/Models2\r\n");
    poly::MountFromIni(Base(), L"HV3Console.ini");
    EXPECT_EQ(RootKeys(), before);
    // The key list alone would not show a wrongly applied [Other] line, since Models is a key
    // either way; reading the built-in file does.
    EXPECT_EQ(poly::GetFileSystem().ReadString(L"Models/builtin.mdl"), "built-in");
}

// Lines take effect one by one and are not rolled back: First stays mounted, Broken throws to the
// caller, and Second is not reached.
TEST_F(MountFromIniTest, APackageThatCannotOpenEndsTheMounting) {
    Write("HV3Console.ini", "[Mounts]\r\n"
                            "First=Media/First\r\n"
                            "Broken=Packs/Missing.pack\r\n"
                            "Second=Media/Second\r\n");
    EXPECT_THROW(poly::MountFromIni(Base(), L"HV3Console.ini"), common::file_open_error);
    const PolyContext root = poly::GetFileSystem();
    EXPECT_TRUE(root.IsFile(L"First/f.txt"));
    EXPECT_FALSE(root.IsFile(L"Second/s.txt"));
}

} // namespace
