/*
 * Checks how Lua code is loaded through the virtual file system: by DoFile from C++, and by the
 * script functions dofile and loadfile. DoFile reports a failure through the alert function and
 * returns false. The script functions alert on wrong arguments and on errors inside the loaded
 * file, but a file that cannot be opened raises an error in the calling script. The fixture writes
 * small scripts to a temporary folder and hands out their paths below "FS/".
 */
#include "Common/BaseComponents/Lua/Lua.h"

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/Lua/LuaTestSupport.h"
#include "Support/TempDir.h"

namespace {

using lua_test::AlertingLua;
using lua_test::Alerts;
using lua_test::RunScript;

// The text of the error that opening the path for reading throws.
std::string OpenErrorText(const std::string& path) {
    // Taking the expected text from the file system itself keeps the tests independent of its
    // exact wording. A path that does open gives "opened", which then fails the comparison.
    try {
        poly::OpenStream(poly::GetFileSystem(), poly::PolyPath(common::FromAnsi(path)), 0);
    } catch (const common::exception& error) { return common::ToAnsi(error.GetText()); }
    return "opened";
}

// Scripts in a temporary folder, reached through the file system root as "FS/" + path.
class LuaFiles : public ::testing::Test {
protected:
    LuaFiles() { poly::InitFileSystem(); }

    // Returns the path as a script or DoFile must give it, not the one on disk.
    std::string Write(const std::string& name, const std::string& text) {
        testing_support::WriteFileBytes(dir / name, text);
        return "FS/" + (dir / name).string();
    }

    // Declared before the state, so the state is destroyed first and the folder is removed after
    // it.
    testing_support::TempDir dir;
    AlertingLua lua;
};

TEST_F(LuaFiles, DoFileRunsAFileAndKeepsItsResults) {
    const std::string path = Write("ok.lua", "ran = true return 1, 2");
    EXPECT_TRUE(lua.DoFile(common::FromAnsi(path)));
    // The two returned values stay on the stack, and taking them off is left to the caller.
    EXPECT_EQ(lua.GetTop(), 2);
    EXPECT_EQ(lua_test::GlobalType(lua, "ran"), LUA_TBOOLEAN);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(LuaFiles, DoFileReportsEveryFailureThroughAlert) {
    const std::string missing = "FS/" + (dir / "missing.lua").string();
    const std::string broken = Write("broken.lua", "x = = 1");
    const std::string failing = Write("failing.lua", "local a = 1\nerror('stop')");
    EXPECT_FALSE(lua.DoFile(common::FromAnsi(missing)));
    EXPECT_FALSE(lua.DoFile(common::FromAnsi(broken)));
    EXPECT_FALSE(lua.DoFile(common::FromAnsi(failing)));
    // A good file after three failures shows that the state is still usable, and it must add no
    // fourth alert.
    EXPECT_TRUE(lua.DoFile(common::FromAnsi(Write("next.lua", "after = 1"))));

    ASSERT_EQ(Alerts().size(), 3u);
    EXPECT_EQ(Alerts()[0], OpenErrorText(missing));
    EXPECT_NE(Alerts()[0].find("missing.lua"), std::string::npos) << Alerts()[0];
    // A syntax error is found while compiling and a call to error while running, yet both texts
    // start with the path as it was passed in, followed by the line: 1 for the broken file, 2 for
    // the failing one.
    EXPECT_EQ(Alerts()[1].rfind(broken + ":1:", 0), 0u) << Alerts()[1];
    EXPECT_EQ(Alerts()[2], failing + ":2: stop");
}

TEST_F(LuaFiles, LargeFilesAreReadInBlocks) {
    std::string text = "total = 0\n";
    // Fills more than three blocks of 16384 bytes, so that statements are cut at block borders.
    while (text.size() < 3 * 16384)
        text += "total = total + 1\n";
    // The first line has 10 characters and each further one 18. The loop ends at 49168 characters,
    // so (49168 - 10) / 18 = 2731 additions must have run; a lost or repeated block would change
    // the total or break the syntax.
    const std::size_t lines = (text.size() - 10) / 18;
    EXPECT_TRUE(lua.DoFile(common::FromAnsi(Write("big.lua", text))));
    EXPECT_EQ(lua_test::GlobalNumber(lua, "total"), static_cast<double>(lines));
}

struct LoaderCase {
    const char* script; // may use the file names good, broken and failing
    // Compared as a prefix only, because a compile error goes on with a path and text that vary.
    const char* alert;  // nullptr: none
    // Mostly the number of results counted by select('#', ...), but the value 8 where the script
    // picks the second result of good.lua.
    int values;         // what the call gave (r)
};

class ReplacedLoaders : public LuaFiles, public ::testing::WithParamInterface<LoaderCase> {};

TEST_P(ReplacedLoaders, ReportArgumentsAndErrorsAsSpecified) {
    // The three paths become Lua globals ahead of the case's script. Level 0 in error('inside', 0)
    // keeps the position out of the message, so the alert can be compared from its first
    // character.
    const std::string setup = "good = '" + Write("good.lua", "return 7, 8") + "'\n" + "broken = '" +
                              Write("broken.lua", "x = = 1") + "'\n" + "failing = '" +
                              Write("failing.lua", "error('inside', 0)") + "'\n";
    RunScript(lua, setup + GetParam().script);
    EXPECT_EQ(lua_test::GlobalNumber(lua, "r"), GetParam().values);
    if (GetParam().alert == nullptr) {
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(Alerts().empty()) << Alerts().front();
    } else {
        ASSERT_EQ(Alerts().size(), 1u);
        EXPECT_EQ(Alerts()[0].rfind(GetParam().alert, 0), 0u) << Alerts()[0];
    }
}

// The two functions differ on a broken file: dofile reports the compile error and gives one value,
// loadfile reports "Incorrect argument" and gives none. For failing.lua, loadfile gives its one
// value without an alert, since it compiles the file and does not run it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacedLoaders,
    ::testing::Values(LoaderCase{"r = select('#', dofile(5))", "Incorrect argument", 0},
                      LoaderCase{"r = select('#', dofile())", "Incorrect argument", 0},
                      LoaderCase{"r = select('#', dofile(good))", nullptr, 2},
                      LoaderCase{"r = select(2, dofile(good))", nullptr, 8},
                      LoaderCase{"r = select('#', dofile(failing))", "inside", 1},
                      LoaderCase{"r = select('#', dofile(broken))", "FS/", 1},
                      LoaderCase{"r = select('#', loadfile(5))", "Incorrect argument", 0},
                      LoaderCase{"r = select('#', loadfile(broken))", "Incorrect argument", 0},
                      LoaderCase{"r = select(2, loadfile(good)())", nullptr, 8},
                      LoaderCase{"r = select('#', loadfile(failing))", nullptr, 1}));

TEST_F(LuaFiles, OpeningAMissingFileStopsTheCallingScript) {
    RunScript(lua, "a = select(2, pcall(function()\n dofile('FS/nowhere/x.lua') end))\n"
                   "b = select(2, pcall(function() loadfile('Nomount/x.lua') end))");
    const std::string a = lua_test::GlobalString(lua, "a");
    const std::string b = lua_test::GlobalString(lua, "b");
    EXPECT_EQ(a.rfind("[string \"test\"]:2: ", 0), 0u) << a;
    EXPECT_EQ(a, "[string \"test\"]:2: " + OpenErrorText("FS/nowhere/x.lua"));
    EXPECT_EQ(b.rfind("[string \"test\"]:3: ", 0), 0u) << b;
    EXPECT_EQ(b, "[string \"test\"]:3: " + OpenErrorText("Nomount/x.lua"));
    // The error belongs to the script that caught it, so it must not be reported a second time as
    // an alert.
    EXPECT_TRUE(Alerts().empty());
}

} // namespace
