/*
 * Checks the virtual folder, which hands a path to the context mounted under its first component,
 * and the root file system with its mounts. Tests on VirtualFolderTest use a folder of their own
 * with two disk mounts; those on the plain FileSystemTest work through the process-wide root and
 * therefore call InitFileSystem before anything else touches it. File overrides work beside the
 * mounts: registered by file name, they redirect opens, while whole-file reads and IsFile still go
 * to the mounts.
 */
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_VFS.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "FileSystemFixture.h"

#include <istream>
#include <string>

namespace {

using poly::PolyContext;
using poly_test::FileSystemTest;

// Copies the bytes unformatted, so white space and line ends are kept. The buffer must not be
// null, so a result of OpenBufferIfFile may be passed only where the file is expected to be there.
std::string ReadAll(const PolyContext::BufferPtr& buffer) {
    std::istream in(buffer->GetStreamBuf());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class VirtualFolderTest : public FileSystemTest {
protected:
    void SetUp() override {
        FileSystemTest::SetUp();
        // The two files named x.dsc differ in content, so a read shows which folder answered.
        Write("Media/Descs/sub/x.dsc", "descs x");
        Write("Media/Descs/x.dsc", "top x");
        Write("Media/Models/a/m.mdl", "model");
        folder_.Mount(L"Descs/", poly::CreateDiskContext(Root() + L"Media/Descs/"));
        folder_.Mount(L"Models/", poly::CreateDiskContext(Root() + L"Media/Models/"));
    }

    // Created anew with the fixture for each test, so no mount or override carries over.
    PolyContext folder_{new poly::PolyContext_Impl_VFS};
};

TEST_F(VirtualFolderTest, SpellingsOfOnePathReachTheSameFile) {
    // Both separators, a leading one and doubled ones give the same components: Descs, sub, x.dsc.
    for (const wchar_t* path : {L"Descs/sub\\x.dsc", L"/Descs//sub/x.dsc", L"Descs/sub/x.dsc"}) {
        EXPECT_EQ(folder_.ReadString(path), "descs x") << path;
        EXPECT_TRUE(folder_.IsFile(path));
    }
    // The dots go to the disk folder of "Models/", where the system resolves them.
    EXPECT_EQ(folder_.ReadString(L"Models/../Descs/x.dsc"), "top x");
    // Only "Models" is taken off to choose the mount. The rest, "../Descs/x.dsc", is appended
    // unresolved to that mount's folder, so the "Descs/" mount plays no part.
    EXPECT_EQ(folder_.GetFullPath(L"Models/../Descs/x.dsc"),
              Root() + L"Media/Models/../Descs/x.dsc");
    EXPECT_EQ(folder_.GetInnerPath(L"Descs/sub/x.dsc"), Root() + L"Media/Descs/sub/x.dsc");
}

TEST_F(VirtualFolderTest, UnmountedNamesFailWithPathNotFound) {
    struct Case {
        const wchar_t* path;
        const wchar_t* text;
    };
    // Mount names are compared exactly, letter case included.
    const Case cases[] = {
        {L"descs/x.dsc", L"descs/x.dsc\nPath not found"},
        {L"/Nope//a\\b", L"Nope/a/b\nPath not found"},
        {L"", L"\nPath not found"},
    };
    for (const Case& c : cases) {
        try {
            folder_.ReadString(c.path);
            ADD_FAILURE() << "no error for " << common::ToUtf8(c.path);
        } catch (const common::path_not_found_error& error) {
            // The text shows the path as parsed, so "/Nope//a\b" is reported as "Nope/a/b". With
            // code 0 no system message follows the kind of error.
            EXPECT_EQ(error.GetText(), c.text);
            EXPECT_EQ(error.GetCode(), 0);
        }
        EXPECT_THROW(folder_.OpenStream(c.path, 0), common::path_not_found_error);
        EXPECT_THROW(folder_.OpenBuffer(c.path, 0), common::path_not_found_error);
        // IsDirectory throws for an unmounted name, unlike IsFile below.
        EXPECT_THROW(folder_.IsDirectory(c.path), common::path_not_found_error);
        EXPECT_THROW(folder_.GetInnerPath(c.path), common::path_not_found_error);
        EXPECT_THROW(folder_.RemoveFile(c.path), common::path_not_found_error);
        EXPECT_THROW(folder_.GetFileCrc(c.path), common::path_not_found_error);
        // Asking whether a file is there is no error.
        EXPECT_FALSE(folder_.IsFile(c.path));
    }
    // An empty path has an empty full path, though GetInnerPath throws for it.
    EXPECT_EQ(folder_.GetFullPath(L""), L"");
}

TEST_F(VirtualFolderTest, MountingReplacesAndUnmountingRemovesByFirstComponent) {
    Write("Other/x.dsc", "other x");
    // Mounting under a name in use needs no Unmount first.
    folder_.Mount(L"Descs/", poly::CreateDiskContext(Root() + L"Other/"));
    EXPECT_EQ(folder_.ReadString(L"Descs/x.dsc"), "other x");

    // The name is given without the '/' it was mounted with; both come down to the component
    // "Descs".
    folder_.Unmount(L"Descs");
    EXPECT_FALSE(folder_.IsFile(L"Descs/x.dsc"));
    EXPECT_THROW(folder_.ReadString(L"Descs/x.dsc"), common::path_not_found_error);
    folder_.Unmount(L"Descs/"); // not mounted any more: nothing happens

    // Only the first component of a name counts.
    folder_.Mount(L"Textures/Map/", poly::CreateDiskContext(Root() + L"Media/Descs/"));
    // "Map" was dropped from the mount name, so the file lies directly below "Textures".
    EXPECT_EQ(folder_.ReadString(L"Textures/x.dsc"), "top x");
}

TEST_F(VirtualFolderTest, OpenDirectoryFindsMountsAndCreatesVirtualFolders) {
    // An empty path gives the same implementation object, not a copy of the folder.
    EXPECT_EQ(folder_.OpenDirectory(L"", false).GetImpl(), folder_.GetImpl());
    EXPECT_EQ(folder_.OpenDirectory(L"Descs/sub", false).ReadString(L"x.dsc"), "descs x");

    try {
        folder_.OpenDirectory(L"A/B", false);
        ADD_FAILURE() << "no error";
    } catch (const common::path_not_found_error& error) {
        EXPECT_EQ(error.GetText(), L"A/B\nPath not found");
    }

    const PolyContext inner = folder_.OpenDirectory(L"A/B", true);
    ASSERT_TRUE(dynamic_cast<poly::PolyContext_Impl_VFS*>(inner.GetImpl().get()));
    // The created folder stays in its parent and is handed out again, which is why a mount made
    // through inner is seen from folder_ below.
    EXPECT_EQ(folder_.OpenDirectory(L"A/B", false).GetImpl(), inner.GetImpl());
    inner.Mount(L"D", poly::CreateDiskContext(Root() + L"Media/Descs/"));
    // The path is walked mount by mount: A, then B, then D, whose disk folder gets the remaining
    // "x.dsc".
    EXPECT_EQ(folder_.ReadString(L"A/B/D/x.dsc"), "top x");
}

TEST_F(VirtualFolderTest, FileOverridesRedirectOpensOfAFileName) {
    Write("Override/x.dsc", "override x");
    // The override is filed under the last component, "x.dsc", whatever folder an open names
    // before it.
    folder_.RegisterFiles({Root() + L"Override/x.dsc"});
    EXPECT_TRUE(folder_.IsRegisteredFile(L"Descs/x.dsc"));
    EXPECT_TRUE(folder_.IsRegisteredFile(L"x.dsc"));
    EXPECT_FALSE(folder_.IsRegisteredFile(L"Descs/y.dsc"));

    EXPECT_EQ(ReadAll(folder_.OpenBuffer(L"Descs/x.dsc", 0)), "override x");
    // No such file exists in Media/Models/a, so the open succeeds through the override alone.
    EXPECT_EQ(ReadAll(folder_.OpenBuffer(L"Models/a/x.dsc", 0)), "override x");
    // Whole-file reads and file tests still ask the mounts.
    EXPECT_EQ(folder_.ReadString(L"Descs/x.dsc"), "top x");
    EXPECT_FALSE(folder_.IsFile(L"Models/a/x.dsc"));
}

TEST_F(VirtualFolderTest, FileListsRegisterOneOverridePerLine) {
    Write("Over/a.dsc", "over a");
    Write("Over/b b.dsc", "over b");
    Write("Here.dsc", "here");
    // The lines give a relative path with '\', an absolute path with a space in its file name, and
    // a bare name without a line end; the blank line between them is skipped.
    Write("Lists/list.txt",
          "Over\\a.dsc\r\n\r\n" + common::ToUtf8(Root()) + "Over/b b.dsc\r\nHere.dsc");
    // The list itself is named through "./", so this mount must be there before LoadFileList is
    // called.
    folder_.Mount(L"./", poly::CreateDiskContext(L"./"));
    folder_.LoadFileList(L"./Lists/list.txt");

    EXPECT_EQ(ReadAll(folder_.OpenBuffer(L"Descs/a.dsc", 0)), "over a");
    EXPECT_EQ(ReadAll(folder_.OpenBuffer(L"Descs/b b.dsc", 0)), "over b");
    // A bare file name stands for the file of the working directory.
    EXPECT_EQ(ReadAll(folder_.OpenBuffer(L"Models/Here.dsc", 0)), "here");
}

TEST_F(FileSystemTest, RootMountsTheWorkingDirectoryAndAbsolutePaths) {
    Write("w.txt", "working");
    poly::InitFileSystem();
    const PolyContext root = poly::GetFileSystem();
    EXPECT_EQ(root.ReadString(L"./w.txt"), "working");
    // Root() begins with '/', so the path has a double slash after "FS", which does no harm.
    EXPECT_EQ(root.ReadString(L"FS/" + Root() + L"w.txt"), "working");
    EXPECT_EQ(root.GetFullPath(L"FS//dev/null"), L"/dev/null");
    EXPECT_TRUE(root.IsDirectory(L"FS/"));
    EXPECT_EQ(root.OpenDirectory(L"", false).GetImpl(), root.GetImpl());

    // A new file system forgets the mounts of the old one.
    poly::CreateFileSystem();
    // The root is fetched again, since the variable above was taken before CreateFileSystem.
    EXPECT_FALSE(poly::GetFileSystem().IsFile(L"./w.txt"));
}

TEST_F(FileSystemTest, MountListMountsTheTableBelowTheBase) {
    Write("Media/Textures/Campaign/c.dds", "campaign");
    Write("Media/Scripts/s.lua", "script");
    poly::InitFileSystem();
    poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable), Root());
    const PolyContext root = poly::GetFileSystem();

    // One disk file is reached through two mounts: this one leads straight to
    // Media/Textures/Campaign/, the next to the folder above it.
    EXPECT_EQ(root.ReadString(L"CampaignTextures/c.dds"), "campaign");
    EXPECT_EQ(root.ReadString(L"Textures/Campaign/c.dds"), "campaign");
    EXPECT_EQ(root.ReadString(L"Scripts/s.lua"), "script");
    // The full path is put together from names: w.dds was not written in this test.
    EXPECT_EQ(root.GetFullPath(L"WaterTextures/w.dds"), Root() + L"Media/Textures/Water/w.dds");

    // Only the exact extension ".pack" makes a package; other spellings are folders.
    Write("Media/Sounds.PACK/s.wav", "sound");
    const poly::MountEntry capitals[] = {{L"Sounds/", L"Media/Sounds.PACK/"}};
    poly::MountList(std::begin(capitals), std::end(capitals), Root());
    EXPECT_EQ(root.ReadString(L"Sounds/s.wav"), "sound");
}

TEST_F(FileSystemTest, RootOverridesApplyWhateverContextTheCallerHolds) {
    Write("Media/Descs/x.dsc", "disk x");
    Write("Over/x.dsc", "override x");
    poly::InitFileSystem();
    const PolyContext descs(poly::CreateDiskContext(Root() + L"Media/Descs/"));

    EXPECT_EQ(ReadAll(poly::OpenBuffer(descs, L"x.dsc", 0)), "disk x");
    // The relative path is meant from the working directory, which the fixture has set to the
    // fresh folder.
    poly::GetFileSystem().RegisterFiles({L"Over/x.dsc"});
    EXPECT_EQ(ReadAll(poly::OpenBuffer(descs, L"x.dsc", 0)), "override x");
    std::string bytes(16, '\0');
    // The 16 bytes leave room for more than the 10 of "override x"; cutting to the count Read
    // returns would show any surplus.
    bytes.resize(poly::OpenStream(descs, L"x.dsc", 0).Read(&bytes[0], bytes.size()));
    EXPECT_EQ(bytes, "override x");
    // The context itself knows nothing of the root's overrides.
    EXPECT_EQ(ReadAll(descs.OpenBuffer(L"x.dsc", 0)), "disk x");
    // Opened if there: whether it is there is the context's to say, what is read the root's.
    Write("Over/y.dsc", "override y");
    poly::GetFileSystem().RegisterFiles({L"Over/y.dsc"});
    EXPECT_EQ(ReadAll(poly::OpenBufferIfFile(descs, L"x.dsc", 0)), "override x");
    // An override for y.dsc is registered, but the folder has no such file, so the result is null.
    EXPECT_FALSE(poly::OpenBufferIfFile(descs, L"y.dsc", 0));
    EXPECT_FALSE(poly::OpenBufferIfFile(descs, L"z.dsc", 0));
    Write("Media/Descs/z.dsc", "disk z");
    // The same call gave null a moment ago; the context looks again and finds the file now
    // written.
    EXPECT_EQ(ReadAll(poly::OpenBufferIfFile(descs, L"z.dsc", 0)), "disk z");
}

} // namespace
