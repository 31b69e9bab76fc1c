// "EnumerateFiles" and "IsFileExists" in the console's state and in a mission's restricted one.
#include "Common/GameComponents/Scripts/FileFunctions.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/Lua/LuaTestSupport.h"
#include "Common/GameComponents/Scripts/UtilityFunctions.h"
#include "Support/TempDir.h"
#include "Support/WorkingDirectory.h"

namespace {

namespace fs = std::filesystem;
using lua_test::Alerts;

// A data tree with the program's mounts below "game/", the working directory at "game/"; "FS/"
// stands for the machine: the folder "machine/" holds what no mission may see.
class FileGlobals : public ::testing::Test {
protected:
    FileGlobals() {
        // Each file's folder has to exist before the file can be written. The content is the same
        // everywhere, as these tests look only at names.
        for (const char* file :
             {"game/Media/Scripts/a.lua", "game/Media/Scripts/sub/b.lua", "game/Media/Descs/x.dsc",
              "game/HV3Console.ini", "game/secret.txt", "machine/etc/passwd"}) {
            fs::create_directories((dir_ / file).parent_path());
            testing_support::WriteFileBytes(dir_ / file, "x");
        }
        // The working directory is changed before the mounts are made because "./" is mounted by
        // its relative path and has to mean the "game/" folder.
        cwd_.emplace(dir_ / "game");
        poly::CreateFileSystem();
        const poly::PolyContext root = poly::GetFileSystem();
        root.Mount(L"./", poly::PolyContext(new poly::PolyContext_Impl_CRT(L"./")));
        root.Mount(poly::FileSystemMountName,
                   poly::PolyContext(new poly::PolyContext_Impl_CRT(Native(dir_ / "machine/"))));
        // The default table is laid over "game/", so one file can be reached through several
        // mounts: "Scripts/a.lua" and "Media/Scripts/a.lua" are both expected in a full listing.
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        Native(dir_ / "game/"));
    }
    // A new file system replaces the one mounted on this test's folders. The destructor's body
    // runs before the members go, so the mounts are dropped while the temporary folder still
    // exists.
    ~FileGlobals() override { poly::CreateFileSystem(); }

    static std::wstring Native(const fs::path& path) { return common::FromUtf8(path.string()); }

    // One test calls this twice, once for each profile. The functions and the _ALERT recorder are
    // registered again after each opening, and the shared list of alerts is emptied so that counts
    // start from zero.
    void Open(Lua::Profile profile) {
        lua_.Open(profile);
        RegisterUtilityFunctions(lua_);
        Alerts().clear();
        lua_.RegisterGlobalFunction("_ALERT", &lua_test::RecordAlert);
    }

    // The names of the table the call gives, sorted; "nil" alone when it gives none.
    std::vector<std::string> Listed(const std::string& call) {
        // r is assigned on every call, so a call that gives no table leaves a value of another
        // type there and not the table of the call before.
        lua_test::RunScript(lua_, "r = " + call);
        if (lua_test::GlobalType(lua_, "r") != LUA_TTABLE) return {"nil"};
        lua_test::RunScript(lua_, "n = #r  text = table.concat(r, '|')");
        std::vector<std::string> names;
        const std::string text = lua_test::GlobalString(lua_, "text");
        // The joined text is cut at each "|". For "a.lua|sub/b.lua" the first piece ends at 5 and
        // the next starts at 6; there find gives npos, min brings it down to 15, and start becomes
        // 16, which ends the loop. An empty table gives an empty text and so no names, which stays
        // distinct from the single "nil".
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find('|', start), text.size());
            names.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        // Lua's own length must agree with the number of pieces, which shows that the table is a
        // plain list without gaps.
        EXPECT_EQ(lua_test::GlobalNumber(lua_, "n"), names.size()) << "keys 1 … n";
        std::sort(names.begin(), names.end());
        return names;
    }

    // "true", "false" or "nil".
    std::string Exists(const std::string& arguments) {
        // The extra parentheses reduce the call to one value, so a call that returns nothing reads
        // as "nil" instead of failing in tostring.
        lua_test::RunScript(lua_, "r = tostring((IsFileExists(" + arguments + ")))");
        return lua_test::GlobalString(lua_, "r");
    }

    // Members are destroyed in reverse order: the working directory is restored before the
    // temporary folder is removed. cwd_ is optional because the tree has to be created before it
    // can be entered.
    testing_support::TempDir dir_;
    std::optional<testing_support::ScopedWorkingDirectory> cwd_;
    Lua lua_{false};
};

TEST_F(FileGlobals, AFolderIsListedWithItsSubFoldersUnderThePrefix) {
    for (Lua::Profile profile : {Lua::Profile::Full, Lua::Profile::Restricted}) {
        Open(profile);
        EXPECT_EQ(Listed("EnumerateFiles('Scripts', 'P')"),
                  (std::vector<std::string>{"P/a.lua", "P/sub/b.lua"}));
        EXPECT_EQ(Listed("EnumerateFiles('Scripts')"),
                  (std::vector<std::string>{"a.lua", "sub/b.lua"}));
        // Names are relative to the folder asked for. A prefix that is not a string, here 5,
        // leaves the names without one and raises no alert.
        EXPECT_EQ(Listed("EnumerateFiles('Media/Scripts/sub', 5)"),
                  (std::vector<std::string>{"b.lua"}));
        // 'Models' holds no files in this tree and gives an empty table in silence, unlike
        // 'Nowhere' below, which gives nil and one alert.
        EXPECT_EQ(Listed("EnumerateFiles('Models')"), (std::vector<std::string>{}));
        EXPECT_TRUE(Alerts().empty());
        // A folder that is not there: the file system's error, reported.
        EXPECT_EQ(Listed("EnumerateFiles('Nowhere')"), (std::vector<std::string>{"nil"}));
        ASSERT_EQ(Alerts().size(), 1u);
        EXPECT_EQ(Alerts()[0].rfind("EnumerateFiles: Error in Lua(", 0), 0u) << Alerts()[0];
    }
}

// The console's scripts are the user's own: "FS/" and "./" are theirs to list and test.
TEST_F(FileGlobals, TheConsolesStateReachesEveryMount) {
    Open(Lua::Profile::Full);
    // Without a folder, the walk covers all mounts and puts the mount's name in front of each
    // file. The count of 1 also shows that no name is given twice.
    const std::vector<std::string> all = Listed("EnumerateFiles()");
    for (const char* name : {"FS/etc/passwd", "./secret.txt", "./HV3Console.ini", "Scripts/a.lua",
                             "Media/Descs/x.dsc"})
        EXPECT_EQ(std::count(all.begin(), all.end(), name), 1) << name;
    EXPECT_EQ(Listed("EnumerateFiles('FS/etc')"), (std::vector<std::string>{"passwd"}));
    EXPECT_EQ(Listed("EnumerateFiles('./Media/Descs')"), (std::vector<std::string>{"x.dsc"}));
    EXPECT_EQ(Exists("'/etc/passwd', 'FS'"), "true");
    EXPECT_EQ(Exists("'secret.txt', '.'"), "true");
    EXPECT_EQ(Exists("'Scripts/sub/b.lua'"), "true");
    // A folder is not a file, even when it exists.
    EXPECT_EQ(Exists("'Scripts/sub'"), "false");
    EXPECT_TRUE(Alerts().empty());
}

// A mission's script came with someone else's data: it reaches only the game's folders.
TEST_F(FileGlobals, AMissionsStateReachesOnlyTheGameFolders) {
    Open(Lua::Profile::Restricted);
    // The message is the same for places that exist in the tree, such as "FS/etc", and for ones
    // that do not, such as "../x". The refusal thus rests on the path as written and not on a
    // failed search.
    for (const char* folder : {"FS", ".", "./Media", "../x", "/etc", "Descs/../..", "FS/etc",
                               "C:/Windows", "Scripts/../../secret"}) {
        SCOPED_TRACE(folder);
        Alerts().clear();
        EXPECT_EQ(Listed(std::string("EnumerateFiles('") + folder + "')"),
                  (std::vector<std::string>{"nil"}));
        ASSERT_EQ(Alerts().size(), 1u);
        EXPECT_NE(Alerts()[0].find("leaves the game's folders"), std::string::npos) << Alerts()[0];
    }

    // Without a folder, every mount but "FS/" and "./".
    Alerts().clear();
    const std::vector<std::string> all = Listed("EnumerateFiles()");
    EXPECT_EQ(Listed("EnumerateFiles('')"), all);
    // Only the sizes are compared, because the prefix changes every name. A nil folder counts as
    // no folder, and the second argument still applies.
    EXPECT_EQ(Listed("EnumerateFiles(nil, 'P')").size(), all.size());
    for (const char* name : {"Scripts/a.lua", "Scripts/sub/b.lua", "Media/Scripts/a.lua",
                             "Media/Descs/x.dsc", "Descs/x.dsc"})
        EXPECT_EQ(std::count(all.begin(), all.end(), name), 1) << name;
    for (const std::string& name : all) {
        EXPECT_NE(name.rfind("FS/", 0), 0u) << name;
        EXPECT_NE(name.rfind("./", 0), 0u) << name;
        EXPECT_EQ(name.find("passwd"), std::string::npos) << name;
        EXPECT_EQ(name.find("secret"), std::string::npos) << name;
        EXPECT_EQ(name.find("HV3Console.ini"), std::string::npos) << name;
    }

    // Unlike EnumerateFiles, a path out of bounds gives a plain false without an alert, so the
    // script cannot tell it from a file that is absent. Any ".." is refused, even in
    // 'Scripts/../Descs', which would end in a permitted folder. A slash in front of the name is
    // fine once a folder is given. The nil cases are wrong arguments: an empty folder, an empty
    // name, no name, or a number.
    const std::pair<const char*, const char*> tests[] = {
        {"'/etc/passwd', 'FS'", "false"},
        {"'FS//etc/passwd'", "false"},
        {"'../HV3Console.ini'", "false"},
        {"'HV3Console.ini', '.'", "false"},
        {"'./secret.txt'", "false"},
        {"'../Descs/x.dsc', 'Scripts'", "false"},
        {"'x.dsc', 'Scripts/../Descs'", "false"},
        {"'passwd', '/etc'", "false"},
        {"'Scripts/a.lua'", "true"},
        {"'sub/b.lua', 'Scripts'", "true"},
        {"'/sub/b.lua', 'Scripts'", "true"},
        {"'x.dsc', 'Descs'", "true"},
        {"'none.lua', 'Scripts'", "false"},
        {"'a.lua', ''", "nil"},
        {"''", "nil"},
        {"", "nil"},
        {"5", "nil"},
    };
    for (const auto& [arguments, result] : tests)
        EXPECT_EQ(Exists(arguments), result) << arguments;
    EXPECT_TRUE(Alerts().empty());
}

// The disk walk lists a link back to a folder being walked but does not walk it again.
TEST_F(FileGlobals, AFolderHoldingACycleOfLinksIsListedOncePromptly) {
    const fs::path loop = dir_ / "machine/loop";
    fs::create_directories(loop / "a");
    testing_support::WriteFileBytes(loop / "a/f.txt", "x");
    testing_support::WriteFileBytes(loop / "g.txt", "x");
    // "a/up" leads back to "loop", which is still being walked when the link is met, so it is not
    // entered. "side" leads to "a", which is not among the folders being walked at that point, so
    // it is entered and f.txt appears under two names.
    fs::create_directory_symlink(loop, loop / "a/up");
    fs::create_directory_symlink(loop / "a", loop / "side");
    Open(Lua::Profile::Full);
    EXPECT_EQ(Listed("EnumerateFiles('FS/loop')"),
              (std::vector<std::string>{"a/f.txt", "g.txt", "side/f.txt"}));
}

} // namespace
