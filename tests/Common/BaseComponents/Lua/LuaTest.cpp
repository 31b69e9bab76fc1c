/*
 * Pins down the basic contract of the Lua wrapper that the other tests build on. It follows a
 * state from opening to closing with its byte counters, then the stack operations: type tests,
 * conversions, named access and the guard that restores the stack height. The later tests cover
 * the libraries a default state offers and the routes an error can take: to "_ALERT" from
 * protected calls, to a C++ exception from unprotected ones, and from native functions back into
 * the script. Tests that read alerts use a state that clears and fills the shared list.
 */
#include "Common/BaseComponents/Lua/Lua.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <vector>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Lua/LuaTestSupport.h"
#include "Support/TempDir.h"

// Lets the allocator test see a failed allocation under AddressSanitizer too.
extern "C" const char* __asan_default_options() {
    // AddressSanitizer asks this function for its defaults at startup. Without the option it would
    // end the process at an oversized request instead of returning null.
    return "allocator_may_return_null=1";
}

namespace {

using lua_test::AlertingLua;
using lua_test::Alerts;
using lua_test::RunScript;

// Opening an open wrapper replaces its state. Equal byte counts prove that the old one was closed,
// and FromState must lead from the new state back to the same wrapper.
TEST(Lua, OpenTwiceKeepsOneStateThatKnowsItsWrapper) {
    Lua lua;
    lua_State* first = lua.GetState();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Lua::FromState(first), &lua);
    const std::int64_t bytesAfterFirstOpen = lua.GetAllocatedBytes();
    EXPECT_GT(bytesAfterFirstOpen, 0);
    EXPECT_GE(lua.GetPeakBytes(), bytesAfterFirstOpen);

    lua.Open();
    ASSERT_NE(lua.GetState(), nullptr);
    EXPECT_EQ(Lua::FromState(lua.GetState()), &lua);
    // The first state's memory was returned: the count holds one state, not two.
    EXPECT_EQ(lua.GetAllocatedBytes(), bytesAfterFirstOpen);
}

TEST(Lua, CloseIsHarmlessWhenNeverOpenedOrRepeated) {
    Lua never(false);
    never.Close();
    EXPECT_FALSE(never.IsOpen());
    EXPECT_EQ(never.GetAllocatedBytes(), 0);

    Lua lua;
    lua.Close();
    lua.Close();
    EXPECT_FALSE(lua.IsOpen());
    EXPECT_EQ(lua.GetAllocatedBytes(), 0);
    // Closing resets the peak as well, so a later reading does not carry over from the closed
    // state.
    EXPECT_EQ(lua.GetPeakBytes(), 0);
}

// Allocate follows Lua's allocator contract: user data, block, old size, new size. A null block
// asks for a new one and a new size of 0 frees. The count moves by the difference, so 100 bytes
// shrunk to 40 leave before + 40.
TEST(Lua, AllocatorCountsBlocksAndLeavesCountersAloneWhenAllocationFails) {
    Lua lua;
    const std::int64_t before = lua.GetAllocatedBytes();
    void* block = Lua::Allocate(&lua, nullptr, 0, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(lua.GetAllocatedBytes(), before + 100);
    block = Lua::Allocate(&lua, block, 100, 40);
    EXPECT_EQ(lua.GetAllocatedBytes(), before + 40);
    const std::int64_t peak = lua.GetPeakBytes();

    // Lua keeps the old block when growing it fails; so must the count.
    EXPECT_EQ(Lua::Allocate(&lua, block, 40, std::numeric_limits<std::size_t>::max() / 2), nullptr);
    EXPECT_EQ(lua.GetAllocatedBytes(), before + 40);
    EXPECT_EQ(lua.GetPeakBytes(), peak);

    // The failed growth left the 40-byte block valid and owned by the caller, so it still has to
    // be freed with its old size. Freeing returns null too, which here does not mean failure.
    EXPECT_EQ(Lua::Allocate(&lua, block, 40, 0), nullptr);
    EXPECT_EQ(lua.GetAllocatedBytes(), before);
}

// Three blocks of 768 MiB make 2415919104 bytes, above the 32-bit signed limit of 2147483647, so a
// counter of that width would fail here.
TEST(Lua, AllocatorCountsBeyondTwoGibibytes) {
    Lua lua;
    const std::int64_t before = lua.GetAllocatedBytes();
    // Blocks that are never touched take address space, not memory.
    constexpr std::size_t blockSize = std::size_t{768} << 20;
    std::vector<void*> blocks;
    for (int i = 0; i < 3; ++i) {
        if (void* block = Lua::Allocate(&lua, nullptr, 0, blockSize)) blocks.push_back(block);
    }
    // Both counters are read while the blocks are held, and the blocks are freed before any skip
    // or check, so no outcome of the test leaks them.
    const std::int64_t held = lua.GetAllocatedBytes();
    const std::int64_t peak = lua.GetPeakBytes();
    for (void* block : blocks)
        Lua::Allocate(&lua, block, blockSize, 0);
    if (blocks.size() < 3) GTEST_SKIP() << "the system gave no room for 2.25 GiB";

    EXPECT_EQ(held, before + 3 * static_cast<std::int64_t>(blockSize));
    EXPECT_GT(peak, std::int64_t{std::numeric_limits<std::int32_t>::max()});
    EXPECT_EQ(lua.GetAllocatedBytes(), before);
}

// The margin of 100000 bytes asks for at least ten bytes per entry, far less than a string and its
// table slot take, so the test does not depend on exact object sizes.
TEST(Lua, MemoryGrowsWithScriptDataAndShrinksAfterCollection) {
    AlertingLua lua;
    const std::int64_t start = lua.GetAllocatedBytes();
    RunScript(lua, "big = {} for i = 1, 10000 do big[i] = tostring(i) end");
    EXPECT_GT(lua.GetAllocatedBytes(), start + 100000);
    const std::int64_t full = lua.GetAllocatedBytes();
    RunScript(lua, "big = nil");
    // Clearing the global only makes the table unreachable; its memory comes back when the
    // collector runs. The peak must keep the earlier height.
    lua.CollectGarbage();
    EXPECT_LT(lua.GetAllocatedBytes(), full - 100000);
    EXPECT_GE(lua.GetPeakBytes(), full);
}

// Unlike lua_isnumber and lua_isstring, which accept values that convert, these tests look at the
// actual type: the string "5" is no number and the number 5 is no string. Light and full userdata
// both count as user data.
TEST(Lua, TypeTestsAreExact) {
    Lua lua;
    Lua::StackTopGuard guard(lua);
    lua.PushNumber(5);                           // 1
    lua.PushString(L"5");                        // 2
    lua.PushBoolean(false);                      // 3
    lua.PushNil();                               // 4
    lua.CreateTable(0, 0);                       // 5
    lua_pushlightuserdata(lua.GetState(), &lua); // 6
    lua_newuserdata(lua.GetState(), 4);          // 7
    lua.GetGlobal("print");                      // 8

    EXPECT_TRUE(lua.IsNumber(1));
    EXPECT_FALSE(lua.IsNumber(2));
    EXPECT_TRUE(lua.IsString(2));
    EXPECT_FALSE(lua.IsString(1));
    EXPECT_TRUE(lua.IsBoolean(3));
    EXPECT_TRUE(lua.IsNil(4));
    EXPECT_FALSE(lua.IsNil(3));
    EXPECT_TRUE(lua.IsTable(5));
    EXPECT_FALSE(lua.IsTable(7));
    EXPECT_TRUE(lua.IsUserData(6));
    EXPECT_TRUE(lua.IsUserData(7));
    EXPECT_FALSE(lua.IsUserData(5));
    EXPECT_TRUE(lua.IsFunction(8));
    EXPECT_EQ(lua.GetTop(), 8);
}

// Values beyond the range of int stop at its limits and NaN gives 0, where a plain cast would be
// undefined. Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
TEST(Lua, ToIntegerRoundsToNearestTiesToEven) {
    Lua lua;
    const struct {
        double value;
        int expected;
    } cases[] = {{2.6, 3},        {2.4, 2},         {2.5, 2},         {3.5, 4},
                 {-2.5, -2},      {-2.6, -3},       {-0.4, 0},        {7.0, 7},
                 {1e20, INT_MAX}, {-1e20, INT_MIN}, {std::nan(""), 0}};
    for (const auto& c : cases) {
        lua.PushNumber(c.value);
        EXPECT_EQ(lua.ToInteger(-1), c.expected) << c.value;
        lua.Pop(1);
    }
    lua.PushString(L"12.7"); // numeric strings convert as Lua converts them
    EXPECT_EQ(lua.ToInteger(-1), 13);
}

TEST(Lua, StringsCrossInTheAnsiCodePageAndKeepTheirLength) {
    Lua lua;
    // The length is given because the text contains a zero: four characters, the zero and four
    // more make 9. A constructor without it would stop after the fourth.
    const std::wstring text(L"caf\u00e9\0tail", 9);
    lua.PushString(text);
    std::size_t length = 0;
    const char* bytes = lua_tolstring(lua.GetState(), -1, &length);
    EXPECT_EQ(std::string(bytes, length), std::string("caf\xe9\0tail", 9));
    EXPECT_EQ(lua.ToString(-1), text);

    // A number reads as its text and stays a number; other values read as empty.
    lua.PushNumber(1.5);
    EXPECT_EQ(lua.ToString(-1), L"1.5");
    // lua_tolstring would turn the number on the stack into a string in place. ToString must not,
    // or reading a numeric key during a table traversal would confuse the next step.
    EXPECT_TRUE(lua.IsNumber(-1));
    lua.CreateTable(0, 0);
    EXPECT_EQ(lua.ToString(-1), L"");
    lua.PushBoolean(true);
    EXPECT_EQ(lua.ToString(-1), L"");
}

TEST(Lua, FieldsGlobalsAndRegistryTakeNarrowAndWideNames) {
    Lua lua;
    Lua::StackTopGuard guard(lua);
    lua.CreateTable(2, 2);
    lua.PushInteger(1);
    // The value lies on top and the table below it, hence -2. Setting the field pops the value, so
    // the table is on top again for the next push.
    lua.SetField("a", -2);
    lua.PushInteger(2);
    lua.SetField(std::string("b"), -2);
    lua.PushInteger(3);
    lua.SetField(std::wstring(L"c"), -2);
    lua.PushInteger(10);
    lua.RawSetI(1, -2);
    EXPECT_EQ(lua.GetField(std::wstring(L"a"), -1), 1);
    EXPECT_EQ(lua.ToInteger(-1), 1);
    lua.Pop(1);
    lua.GetField("c", -1);
    EXPECT_EQ(lua.ToInteger(-1), 3);
    lua.Pop(1);
    lua.RawGetI(1, -1);
    EXPECT_EQ(lua.ToInteger(-1), 10);
    lua.Pop(1);

    int entries = 0;
    // Next takes the previous key from the stack, starting with nil, and pushes a key and its
    // value. Popping only the value keeps the key for the next round. The final call pushes
    // nothing, which leaves the table on top. The four entries are a, b, c and index 1.
    lua.PushNil();
    while (lua.Next(-2)) {
        ++entries;
        lua.Pop(1);
    }
    EXPECT_EQ(entries, 4);

    // SetGlobal pops what it stores, so a copy is pushed and the original table stays for the
    // comparison.
    lua.PushValue(-1);
    lua.SetGlobal("t");
    lua.GetGlobal("t");
    EXPECT_TRUE(lua.RawEqual(-1, -2));
    lua.Pop(1);

    lua.PushString(L"kept");
    lua.SetRegistryField(L"Key");
    lua.GetRegistryField(L"Key");
    EXPECT_EQ(lua.ToString(-1), L"kept");
}

TEST(Lua, StackTopGuardRestoresTheTop) {
    Lua lua;
    lua.PushInteger(1);
    {
        Lua::StackTopGuard guard(lua);
        lua.PushInteger(2);
        lua.PushInteger(3);
    }
    EXPECT_EQ(lua.GetTop(), 1);
    lua.Pop(1);
    EXPECT_EQ(lua.GetTop(), 0);
}

// Outside native functions a guard restores whatever leaves its scope; inside one, an exception
// leaving it keeps the value on top (where a Lua error has its message) just above its height.
TEST(Lua, StackTopGuardUnderAnException) {
    // The first half throws outside any native function, so the guard cuts the stack back to the
    // single "a".
    AlertingLua lua;
    lua.PushString(L"a");
    try {
        Lua::StackTopGuard guard(lua);
        lua.PushInteger(1);
        lua.PushInteger(2);
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) { EXPECT_EQ(lua.GetTop(), 1); }
    lua.Pop(1);

    // The guard is made at height 1. As the exception leaves it, "kept" moves down to index 2 and
    // the number 1 is dropped. The second guard removes its 9, so the height stays 2 and the
    // function returns "a" and "kept".
    lua.RegisterGlobalFunction("Catch", [](Lua& l) -> int {
        l.PushString(L"a");
        try {
            Lua::StackTopGuard guard(l);
            l.PushInteger(1);
            l.PushString(L"kept");
            throw std::runtime_error("leaving");
        } catch (const std::runtime_error&) {}
        // A guard made while the exception is handled restores as usual.
        try {
            throw std::runtime_error("handled");
        } catch (const std::runtime_error&) {
            Lua::StackTopGuard guard(l);
            l.PushInteger(9);
        }
        return l.GetTop();
    });
    // select counts the returned values, which separates a correct height from one that merely has
    // the right values at the front.
    RunScript(lua, "n = select('#', Catch())  a, b = Catch()");
    EXPECT_EQ(lua_test::GlobalNumber(lua, "n"), 2);
    EXPECT_EQ(lua_test::GlobalString(lua, "a"), "a");
    EXPECT_EQ(lua_test::GlobalString(lua, "b"), "kept");
}

// Describes the state a default constructor opens: file loading and the profiling functions are
// present, while io, os and debug are missing. The search paths are compared exactly, because the
// require test below relies on their order and folders.
TEST(Lua, OpensOnlyTheSafeLibraries) {
    AlertingLua lua;
    for (const char* absent : {"io", "os", "debug"})
        EXPECT_EQ(lua_test::GlobalType(lua, absent), LUA_TNIL) << absent;
    for (const char* present : {"string", "table", "math", "package", "coroutine"})
        EXPECT_EQ(lua_test::GlobalType(lua, present), LUA_TTABLE) << present;
    for (const char* present :
         {"require", "pcall", "dofile", "loadfile", "loadstring", "GetProfilingTime",
          "SetProfilingLog", "StopProfiling", "PauseProfiling", "ResumeProfiling"})
        EXPECT_EQ(lua_test::GlobalType(lua, present), LUA_TFUNCTION) << present;

    RunScript(lua, "path, cpath = package.path, package.cpath");
    EXPECT_EQ(lua_test::GlobalString(lua, "path"), "./lualib/lua/?.lua;./Media/Scripts/?.lua;;");
    EXPECT_EQ(lua_test::GlobalString(lua, "cpath"), "./lualib/lib/?.dll;lua5.1.dll;;");

    lua_State* state = lua.GetState();
    // The registry must hold a "_Classes" table as soon as the state is open, before any script
    // has run.
    lua_getfield(state, LUA_REGISTRYINDEX, "_Classes");
    EXPECT_TRUE(lua.IsTable(-1));
    lua.Pop(1);
}

// Runs the test body in a working directory of its own.
class WorkingDirectory {
public:
    // The old directory is saved in the initializer, before the change in the body, so the
    // destructor has a place to return to.
    explicit WorkingDirectory(const std::filesystem::path& path)
        : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~WorkingDirectory() { std::filesystem::current_path(saved_); }

private:
    std::filesystem::path saved_;
};

TEST(Lua, RequireSearchesThePackagePathBelowTheWorkingDirectory) {
    testing_support::TempDir dir;
    testing_support::WriteFileBytes(dir / "lualib/lua/first.lua", "return { name = 'first' }");
    testing_support::WriteFileBytes(dir / "Media/Scripts/second.lua",
                                    "loaded_second = true return 'second'");
    // Declared after dir, so the old working directory is restored before the temporary directory
    // object is destroyed.
    WorkingDirectory cwd(dir.Path());

    AlertingLua lua;
    // The failed require runs under pcall, so its message lands in c instead of ending the script.
    // It names each place searched, with the module name put in for "?".
    RunScript(lua, "a = require('first').name  b = require('second')  c = select(2, pcall(require, "
                   "'missing'))");
    EXPECT_EQ(lua_test::GlobalString(lua, "a"), "first");
    EXPECT_EQ(lua_test::GlobalString(lua, "b"), "second");
    const std::string missing = lua_test::GlobalString(lua, "c");
    EXPECT_NE(missing.find("./lualib/lua/missing.lua"), std::string::npos) << missing;
    EXPECT_NE(missing.find("./Media/Scripts/missing.lua"), std::string::npos) << missing;
    EXPECT_NE(missing.find("./lualib/lib/missing.dll"), std::string::npos) << missing;
}

// Arguments are pushed after the function, and Call takes their number and that of the results.
// The script raises its error with level 0, which adds no position, so the alert can be compared
// exactly.
TEST(Lua, CallReportsFailuresThroughAlert) {
    AlertingLua lua;
    RunScript(lua,
              "function fails(x) error('bad ' .. x, 0) end  function adds(a, b) return a + b end");
    lua.GetGlobal("adds");
    lua.PushInteger(2);
    lua.PushInteger(3);
    EXPECT_TRUE(lua.Call(2, 1));
    EXPECT_EQ(lua.ToInteger(-1), 5);
    lua.Pop(1);

    lua.GetGlobal("fails");
    lua.PushString(L"input");
    EXPECT_FALSE(lua.Call(1, 0));
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0], "bad input");
}

// The handled message is replaced by nil instead of being popped, so callers can count on the same
// stack height whether or not a handler exists.
TEST(Lua, CallAlertKeepsTheStackHeight) {
    AlertingLua lua;
    lua.PushString(L"message");
    Lua::CallAlert(lua.GetState());
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0], "message");
    EXPECT_EQ(lua.GetTop(), 1);
    EXPECT_TRUE(lua.IsNil(-1)); // consumed
    lua.Pop(1);

    // Without a function "_ALERT" the message stays where it was.
    lua.PushNil();
    lua.SetGlobal("_ALERT");
    lua.PushString(L"dropped");
    Lua::CallAlert(lua.GetState());
    EXPECT_EQ(lua.GetTop(), 1);
    EXPECT_EQ(lua.ToString(-1), L"dropped");
}

// The handler itself raises an error while one is being reported. Both a run error and a syntax
// error must still come back as false, and the state must run the next text normally.
TEST(Lua, AFailingAlertHandlerDoesNotEndTheProgram) {
    Lua lua;
    ASSERT_TRUE(lua.DoString(L"_ALERT = function(m) error('alert broke') end", L"setup"));
    EXPECT_FALSE(lua.DoString(L"error('first')", L"t"));
    EXPECT_FALSE(lua.DoString(L"x = = 1", L"t"));
    EXPECT_TRUE(lua.DoString(L"y = 2", L"t"));
}

// lua_call has no protection, so the error reaches Lua's panic handler; if that simply returned,
// Lua would end the program. The wrapper throws instead, carrying the message text.
TEST(Lua, AnUnprotectedErrorBecomesAnException) {
    Lua lua;
    lua_State* state = lua.GetState();
    lua.GetGlobal("error");
    lua.PushString(L"outside");
    try {
        lua_call(state, 1, 0);
        FAIL() << "no exception";
    } catch (const common::exception& error) {
        EXPECT_NE(common::ToAnsi(error.GetText()).find("outside"), std::string::npos);
    }
    // The state stays usable.
    lua.SetTop(0);
    EXPECT_TRUE(lua.DoString(L"z = 1", L"after"));
}

TEST(Lua, RaiseErrorPrefixesTheCallersPosition) {
    AlertingLua lua;
    // Neither function returns a value, as raising the error leaves it for good. The error unwinds
    // to the pcall in the script.
    lua.RegisterGlobalFunction("Wide",
                               [](Lua& l) -> int { l.RaiseError(std::wstring(L"wide text"), 1); });
    lua.RegisterGlobalFunction("Arg", [](Lua& l) -> int { l.RaiseArgumentError(1); });
    RunScript(lua, "a = select(2, pcall(function() Wide() end))\n"
                   "b = select(2, pcall(function()\n Arg() end))");
    EXPECT_EQ(lua_test::GlobalString(lua, "a"), "[string \"test\"]:1: wide text");
    EXPECT_EQ(lua_test::GlobalString(lua, "b"), "[string \"test\"]:3: Incorrect argument");
}

} // namespace
