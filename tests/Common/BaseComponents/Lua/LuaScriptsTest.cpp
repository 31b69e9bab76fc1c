/*
 * Exercises how the Lua wrapper turns text and dumped bytes into functions. Text goes through
 * DoString or the script function loadstring, whose failures are reported to "_ALERT". Bytes go
 * from DumpFunction into a byte array and back through LoadChunk, which leaves either a function
 * or a message on the stack and raises no alert. The array remembers whether it was dumped in this
 * process, and that mark decides whether its bytes may be loaded at all.
 */
#include "Common/BaseComponents/Lua/Lua.h"

#include <gtest/gtest.h>

#include "Common/BaseComponents/Lua/LuaTestSupport.h"
#include "Common/BaseComponents/Lua/LuaValue.h"

namespace {

using lua_test::AlertingLua;
using lua_test::Alerts;
using lua_test::RunScript;

// Return values stay on the stack for the caller to read or pop; an empty text succeeds and leaves
// none.
TEST(LuaScripts, DoStringRunsTextsAndLeavesTheirResults) {
    AlertingLua lua;
    EXPECT_TRUE(lua.DoString(L"", L"empty"));
    EXPECT_EQ(lua.GetTop(), 0);
    EXPECT_TRUE(lua.DoString(L"return 1, 'two'", L"t"));
    ASSERT_EQ(lua.GetTop(), 2);
    EXPECT_EQ(lua.ToString(2), L"two");
    EXPECT_TRUE(Alerts().empty());
}

TEST(LuaScripts, DoStringReportsCompileAndRunErrors) {
    AlertingLua lua;
    EXPECT_FALSE(lua.DoString(L"x = = 1", L"broken"));
    EXPECT_FALSE(lua.DoString(L"\n error('stop')", L"failing"));
    ASSERT_EQ(Alerts().size(), 2u);
    // Searching backwards from position 0 tests for a prefix; the rest of the message is the
    // parser's own wording.
    EXPECT_EQ(Alerts()[0].rfind("[string \"broken\"]:1:", 0), 0u) << Alerts()[0];
    EXPECT_EQ(Alerts()[1], "[string \"failing\"]:2: stop");
}

struct LoadStringCase {
    const char* script; // sets r to the number of values loadstring gave
    int values;
    bool incorrectArgument;
};

class LoadStringArguments : public ::testing::TestWithParam<LoadStringCase> {};

// A bad argument or a syntax error gives no values at all, not nil plus a message. The script goes
// on after the alert, since RunScript would throw if it had failed.
TEST_P(LoadStringArguments, ReportIncorrectArgumentWithoutTheCompilerMessage) {
    AlertingLua lua;
    RunScript(lua, GetParam().script);
    EXPECT_EQ(lua_test::GlobalNumber(lua, "r"), GetParam().values);
    if (GetParam().incorrectArgument) {
        ASSERT_EQ(Alerts().size(), 1u);
        EXPECT_EQ(Alerts()[0], "Incorrect argument");
    } else {
        EXPECT_TRUE(Alerts().empty());
    }
}

// The fourth row calls the loaded chunk, so its 7 is the chunk's result and not a count. The last
// row shows that an empty text compiles to one function.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadStringArguments,
    ::testing::Values(LoadStringCase{"r = select('#', loadstring(5))", 0, true},
                      LoadStringCase{"r = select('#', loadstring())", 0, true},
                      LoadStringCase{"r = select('#', loadstring('x = = 1'))", 0, true},
                      LoadStringCase{"r = loadstring('return 7', 'ignored')()", 7, false},
                      LoadStringCase{"r = select('#', loadstring(''))", 1, false}));

// The loaded text gets a fixed chunk name, so error positions do not quote its source.
TEST(LuaScripts, LoadStringChunksAreNamedQuestionMark) {
    AlertingLua lua;
    RunScript(lua, "m = select(2, pcall(loadstring('error(\"e\")')))");
    EXPECT_EQ(lua_test::GlobalString(lua, "m"), "[string \"?\"]:1: e");
}

// The chunk is loaded into a second state, so the bytes cannot lean on the one that made them. The
// constant travels inside the chunk: 14 * 3 gives 42.
TEST(LuaScripts, ADumpedFunctionReloadsAndRuns) {
    AlertingLua lua;
    RunScript(lua, "function scale(x) local k = 3 return x * k end");
    scripts::LuaByteArray chunk;
    lua.GetGlobal("scale");
    lua.DumpFunction(chunk, -1);
    // DumpFunction leaves the function on the stack, so the caller removes it.
    lua.Pop(1);
    ASSERT_FALSE(chunk.Bytes.empty());
    ASSERT_TRUE(chunk.IsDumpedHere());

    Lua other;
    ASSERT_TRUE(other.LoadChunk(chunk, L"?"));
    other.PushNumber(14);
    ASSERT_TRUE(other.Call(1, 1));
    EXPECT_EQ(other.ToNumber(-1), 42);
}

// The vector is filled beforehand each time, so finding it empty proves that DumpFunction clears
// old contents even when there is nothing to dump.
TEST(LuaScripts, DumpingAnythingButALuaFunctionGivesNoBytes) {
    Lua lua;
    Lua::ByteVector bytes{'x'};
    lua.GetGlobal("print");
    lua.DumpFunction(bytes, -1);
    EXPECT_TRUE(bytes.empty());
    bytes.push_back('x');
    lua.CreateTable(0, 0);
    lua.DumpFunction(bytes, -1);
    EXPECT_TRUE(bytes.empty());
}

TEST(LuaScripts, AChunkThatDoesNotLoadLeavesItsMessage) {
    AlertingLua lua;
    RunScript(lua, "function f() return 1 end");
    scripts::LuaByteArray chunk;
    lua.GetGlobal("f");
    lua.DumpFunction(chunk, -1);
    lua.Pop(1);
    // Cutting the bytes does not remove the array's mark. The message differs from the fixed text
    // for foreign chunks, so this failure comes from the damaged contents.
    chunk.Bytes.resize(8);
    EXPECT_FALSE(lua.LoadChunk(chunk, L"?"));
    ASSERT_EQ(lua.GetTop(), 1);
    EXPECT_TRUE(lua.IsString(-1));
    EXPECT_NE(lua.ToAnsiString(-1), Lua::kStoredFunctionText);
    EXPECT_TRUE(Alerts().empty());

    // A native function dumps as an empty chunk, which loads as an empty function.
    lua.GetGlobal("print");
    lua.DumpFunction(chunk, -1);
    EXPECT_TRUE(chunk.Bytes.empty());
    EXPECT_TRUE(lua.LoadChunk(chunk, L"?"));
    EXPECT_TRUE(lua.IsFunction(-1));
}

// Bytes that were not dumped in this process (read from a file, filled in by hand) are never
// loaded, even a valid chunk: the fixed text stands in their place.
TEST(LuaScripts, OnlyChunksDumpedHereLoad) {
    // The mark belongs to the array object and not to its contents: copying the whole array keeps
    // it, while assigning only Bytes leaves the target unmarked. An array that was never filled is
    // refused too, unlike the empty one DumpFunction produces for a native function.
    AlertingLua lua;
    RunScript(lua, "function f() ran = true end");
    scripts::LuaByteArray dumped;
    lua.GetGlobal("f");
    lua.DumpFunction(dumped, -1);
    lua.SetTop(0);

    scripts::LuaByteArray copied = dumped;
    EXPECT_TRUE(copied.IsDumpedHere());
    scripts::LuaByteArray foreign;
    foreign.Bytes = dumped.Bytes;
    scripts::LuaByteArray empty;
    for (const scripts::LuaByteArray* chunk : {&foreign, &empty}) {
        EXPECT_FALSE(lua.LoadChunk(*chunk, L"?"));
        EXPECT_EQ(lua.ToAnsiString(-1), Lua::kStoredFunctionText);
        lua.SetTop(0);
    }
    EXPECT_TRUE(lua.LoadChunk(copied, L"?"));
    // Running the copy and reading "ran" shows that a real function was loaded, not just a value
    // accepted.
    EXPECT_TRUE(lua.Call(0, 0));
    lua.GetGlobal("ran");
    EXPECT_TRUE(lua.ToBoolean(-1));
}

} // namespace
