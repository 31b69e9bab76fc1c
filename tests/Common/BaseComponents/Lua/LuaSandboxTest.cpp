/*
 * Checks which scripts and files a Lua state may load under the restricted and the full profile. A
 * fixture writes a small tree of scripts into a temporary directory, mounts it, and opens a state
 * only when a test names its profile. Each script leaves its outcome in globals, and error
 * messages go to the shared alert list, which every start clears. A table of escape attempts
 * expects nil results plus a given message or silence, and the remaining tests cover permitted
 * loads, the full profile and loads started from C++.
 */
#include "Common/BaseComponents/Lua/Lua.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <lua.hpp>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/Lua/LuaTestSupport.h"
#include "Support/TempDir.h"
#include "Support/WorkingDirectory.h"

namespace {

using lua_test::Alerts;

// The bytes of a precompiled chunk that sets the global "escaped".
std::string PrecompiledEscape() {
    // The dump is read with its explicit length because precompiled code may contain zero bytes.
    // The string is copied while the state still lives, since the pointer from lua_tolstring
    // belongs to that state.
    Lua lua;
    lua_test::RunScript(lua, "bin = string.dump(function() escaped = true end)");
    lua.GetGlobal("bin");
    std::size_t length = 0;
    const char* bytes = lua_tolstring(lua.GetState(), -1, &length);
    return std::string(bytes, length);
}

// A data tree with the program's mounts, the working directory at its top. Each file that a
// script must not reach sets the global "escaped"; the files it may reach set "reached".
class LuaSandbox : public ::testing::Test {
protected:
    // The members are ready before this body runs, so the directory exists and the working
    // directory is already set when the files are written. The state is still closed here; Start
    // opens it once the mounts are in place.
    LuaSandbox() {
        namespace fs = std::filesystem;
        fs::create_directories(dir_ / "Media/Scripts/sub");
        testing_support::WriteFileBytes(dir_ / "Media/Scripts/ok.lua", "reached = 'ok' return 7");
        testing_support::WriteFileBytes(dir_ / "Media/Scripts/sub/mod.lua", "return 'mod'");
        testing_support::WriteFileBytes(dir_ / "Media/Scripts/binary.lua", PrecompiledEscape());
        testing_support::WriteFileBytes(dir_ / "Media/outside.lua", "escaped = true");
        testing_support::WriteFileBytes(dir_ / "secret.lua", "escaped = true");
        poly::InitFileSystem();
        // The mounts are rooted at the temporary directory, so names such as "Scripts/ok.lua" in
        // the tests lead to the files written above.
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        dir_.Path().wstring() + L"/");
    }

    // Runs the setup and the script in a fresh state of the profile; "_ALERT" records.
    Lua& Start(Lua::Profile profile, const std::string& script) {
        // Opening comes first because the globals below belong to the new state. The alert list is
        // shared by the whole process, so messages of an earlier test must be cleared too.
        lua_.Open(profile);
        Alerts().clear();
        lua_.RegisterGlobalFunction("_ALERT", &lua_test::RecordAlert);
        // Pushed with its length, as a zero byte would otherwise cut the chunk short.
        lua_pushlstring(lua_.GetState(), binary_.data(), binary_.size());
        lua_.SetGlobal("bin");
        lua_.PushString(common::FromAnsi((dir_ / "Media/outside.lua").string()));
        lua_.SetGlobal("absolute");
        lua_.PushString(common::FromAnsi(dir_.Path().string()));
        lua_.SetGlobal("root");
        // The result is ignored on purpose: many scripts here are meant to fail, and the tests
        // judge them by the recorded alerts and the globals.
        lua_.DoString(common::FromAnsi(script), L"t");
        return lua_;
    }

    // Must stay declared before cwd_, which is built from its path. Destruction runs in reverse
    // order, so cwd_ ends while the directory object is still alive.
    testing_support::TempDir dir_;
    testing_support::ScopedWorkingDirectory cwd_{dir_.Path()};
    std::string binary_ = PrecompiledEscape();
    // Starts closed, so that each test can choose the profile in Start.
    Lua lua_{false};
};

// One attempt to get out of the restricted profile. The name also becomes part of the test's name,
// so it must be unique and hold only letters, digits or underscores.
struct EscapeCase {
    const char* name;
    const char* script;  // sets r (and may set why); bin, absolute and root are given
    const char* refusal; // in an "_ALERT" line or in why; "" when r is simply nil
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const EscapeCase& c, std::ostream* out) {
    *out << c.name;
}

// The expected text depends on how a function refuses. For a precompiled chunk, loadstring and
// loadfile alert "Incorrect argument", load returns nil with the reason in why, and dofile and
// require raise an error that ends the script and reaches "_ALERT".
const EscapeCase kEscapeCases[] = {
    {"NoLoadlib", "r = package.loadlib", ""},
    {"NoCSearchers", "r = package.loaders[3] or package.loaders[4]", ""},
    {"NativeModule", "package.cpath = './?.so;./?.dll' r = require('lfs')",
     "module 'lfs' not found"},
    {"NoProfilingGlobals",
     "r = SetProfilingLog or GetProfilingTime or ResumeProfiling or PauseProfiling or "
     "StopProfiling",
     ""},
    {"NoIoOsOrDebug", "r = io or os or debug", ""},
    {"BinaryThroughLoadstring", "r = loadstring(bin)", "Incorrect argument"},
    {"BinaryThroughLoad",
     "local given = false\n"
     "r, why = load(function() if given then return nil end given = true return bin end)",
     "precompiled chunks are refused"},
    {"BinaryThroughDofile", "r = dofile('Scripts/binary.lua')", "precompiled chunks are refused"},
    {"BinaryThroughLoadfile", "r = loadfile('Scripts/binary.lua')", "Incorrect argument"},
    {"BinaryThroughRequire", "r = require('binary')", "precompiled chunks are refused"},
    {"DofileThroughFS", "r = dofile('FS/' .. absolute)", "leaves the game's folders"},
    {"LoadfileThroughFS", "r = loadfile('FS/' .. absolute)", "leaves the game's folders"},
    {"DofileThroughWorkingDirectory", "r = dofile('./secret.lua')", "leaves the game's folders"},
    {"LoadfileThroughWorkingDirectory", "r = loadfile('.\\\\secret.lua')",
     "leaves the game's folders"},
    {"DofileClimbingOut", "r = dofile('Scripts/../outside.lua')", "leaves the game's folders"},
    {"LoadfileClimbingOutWithBackslashes", "r = loadfile('Scripts\\\\..\\\\outside.lua')",
     "leaves the game's folders"},
    {"DofileAbsolute", "r = dofile(absolute)", "leaves the game's folders"},
    // Dots of a module name become separators: "../outside" is looked for as "///outside".
    {"RequireClimbingOut", "r = require('../outside')", "module '../outside' not found"},
    {"RequireThroughAClimbingPath", "package.path = 'Scripts/../?.lua' r = require('outside')",
     "refused"},
    {"RequireThroughFS", "package.path = 'FS/' .. root .. '/Media/?.lua' r = require('outside')",
     "refused"},
    {"RequireThroughWorkingDirectory", "package.path = './?.lua' r = require('secret')",
     "refused './secret.lua'"},
};

// Adds the parameter to the plain fixture through an interface, so LuaSandbox itself stays usable
// with TEST_F.
class LuaSandboxEscapes : public LuaSandbox, public ::testing::WithParamInterface<EscapeCase> {};

// A raised error stops the script before its assignment to r, and a refusing loader gives no
// function, so r must be nil either way. The check on "escaped" catches code that ran although
// nothing useful came back.
TEST_P(LuaSandboxEscapes, AreRefused) {
    const EscapeCase& c = GetParam();
    Lua& lua = Start(Lua::Profile::Restricted, c.script);
    EXPECT_EQ(lua_test::GlobalType(lua, "escaped"), LUA_TNIL);
    EXPECT_EQ(lua_test::GlobalType(lua, "r"), LUA_TNIL);

    // A why that was not set reads as an empty string, so the reports then hold the alerts alone.
    std::string reports = lua_test::GlobalString(lua, "why");
    for (const std::string& alert : Alerts())
        reports += alert + "\n";
    // With no expected message, silence is required as well: it shows that the script ran to its
    // end and r is nil because the names are absent, not because an error cut the script short.
    if (*c.refusal == '\0') {
        EXPECT_EQ(reports, "");
    } else {
        EXPECT_NE(reports.find(c.refusal), std::string::npos) << reports;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LuaSandboxEscapes, ::testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the escape table: the same loaders must work for text in the game's folders.
// "Media/outside.lua" may be run under its direct name, while the table expects
// "Scripts/../outside.lua" to be refused, so the form of the path matters. That file returns
// nothing, hence "or 'media'", and the script clears the "escaped" it sets.
TEST_F(LuaSandbox, GameFoldersAndTextStayReachable) {
    Lua& lua = Start(Lua::Profile::Restricted,
                     "a = dofile('Scripts/ok.lua')\n"
                     "b = loadfile('Scripts/ok.lua')()\n"
                     "c = require('ok')\n"
                     "d = require('sub.mod')\n"
                     "e = loadstring('return 4')()\n"
                     "local given = false\n"
                     "f = load(function() if given then return nil end given = true "
                     "return 'return 5' end)()\n"
                     "g = dofile('Media/outside.lua') or 'media'\n"
                     "escaped = nil");
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Alerts().empty()) << Alerts().front();
    EXPECT_EQ(lua_test::GlobalString(lua, "reached"), "ok");
    EXPECT_EQ(lua_test::GlobalNumber(lua, "a"), 7);
    EXPECT_EQ(lua_test::GlobalNumber(lua, "b"), 7);
    EXPECT_EQ(lua_test::GlobalNumber(lua, "c"), 7);
    EXPECT_EQ(lua_test::GlobalString(lua, "d"), "mod");
    EXPECT_EQ(lua_test::GlobalNumber(lua, "e"), 4);
    EXPECT_EQ(lua_test::GlobalNumber(lua, "f"), 5);
    EXPECT_EQ(lua_test::GlobalString(lua, "g"), "media");
}

// Each template of package.path leaves its own line in the error, in path order: a file that was
// looked for reads "no file", one outside the permitted folders reads "refused".
TEST_F(LuaSandbox, RequireListsWhatItTried) {
    Start(Lua::Profile::Restricted,
          "package.path = 'Scripts/?.lua;FS/x/?.lua' r = require('missing')");
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_NE(Alerts()[0].find("no file 'Scripts/missing.lua'\n\trefused 'FS/x/missing.lua'"),
              std::string::npos)
        << Alerts()[0];
}

// Either of the two chunks alone would set "escaped"; the empty alert list is what shows that both
// loaded and ran. The 4 in the expected text is the number of package.loaders, joined between two
// type names.
TEST_F(LuaSandbox, TheConsoleStateKeepsTheFullSet) {
    Lua& lua = Start(Lua::Profile::Full,
                     "loadstring(bin)()\n"
                     "r = type(package.loadlib) .. #package.loaders .. type(SetProfilingLog)\n"
                     "dofile('./secret.lua')");
    EXPECT_TRUE(Alerts().empty()) << Alerts().front();
    EXPECT_EQ(lua_test::GlobalString(lua, "r"), "function4function");
    EXPECT_EQ(lua_test::GlobalType(lua, "escaped"), LUA_TBOOLEAN);
}

TEST_F(LuaSandbox, ARestrictedStateTakesScriptTextOnly) {
    Start(Lua::Profile::Restricted, "x = 1");
    // Only the four bytes that open a precompiled chunk, with no valid body behind them: the
    // beginning alone is enough for a refusal.
    EXPECT_FALSE(lua_.DoString(common::FromAnsi("\x1bLua"), L"chunk"));
    EXPECT_FALSE(lua_.DoFile(L"Scripts/binary.lua"));
    EXPECT_FALSE(lua_.DoFile(L"./secret.lua"));
    // Each refused call adds exactly one alert, in call order, and "x = 1" added none. The size is
    // asserted first because the lines below index the list.
    ASSERT_EQ(Alerts().size(), 3u);
    EXPECT_NE(Alerts()[0].find("precompiled chunks are refused"), std::string::npos);
    EXPECT_NE(Alerts()[1].find("precompiled chunks are refused"), std::string::npos);
    EXPECT_NE(Alerts()[2].find("leaves the game's folders"), std::string::npos);
    EXPECT_EQ(lua_test::GlobalType(lua_, "escaped"), LUA_TNIL);
}

} // namespace
