/*
 * Checks what happens when a native function called from a Lua script leaves by a return, a C++
 * exception or a Lua error. C++ exceptions are expected to become one alert and a call without
 * results, while Lua errors pass on to the script's own pcall. The small native functions at the
 * top are rows of one parameterized test, which runs them through a generated script and then
 * reads the script's globals and the collected alerts. The tests after it cover metamethod errors,
 * source locations, a state without an alert function, other ways to register, and coroutines.
 */
#include "Common/BaseComponents/Lua/Lua.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Lua/LuaTestSupport.h"

namespace {

using lua_test::AlertingLua;
using lua_test::Alerts;
using lua_test::RunScript;

// Counts the locals of native functions that were destroyed, however the function left.
int destroyedLocals = 0;
struct Local {
    // Runs on a normal return and on stack unwinding alike, so the count shows whether C++
    // destructors still run when an error leaves the function.
    ~Local() { ++destroyedLocals; }
};

int ThrowsFailure(Lua&) {
    Local local;
    throw common::failure(L"Mission %s not found") % L"m1";
}

int ThrowsRuntimeError(Lua&) {
    Local local;
    throw std::runtime_error("disk full");
}

// Neither an int nor a wide string literal derives from std::exception, so no text can be taken
// from them and the alert falls back to "Unknown exception when calling Lua".
int ThrowsInt(Lua&) {
    Local local;
    throw 42;
}

// The renderer base throws its text itself, not an exception object.
int ThrowsWideText(Lua&) {
    Local local;
    throw L"Realized in API Dependent";
}

int RaisesLuaError(Lua& lua) {
    Local local;
    lua.RaiseError("raised", 1);
}

// The guards give the stack back while the error leaves them, and the message must survive.
int RaisesUnderGuards(Lua& lua) {
    // The first guard is made at height 0 and the second at height 1, and three values lie on the
    // stack when the error is raised. Merely cutting the stack back to those heights would drop
    // the message as well.
    Local local;
    const Lua::StackTopGuard outer(lua);
    lua.PushInteger(1);
    const Lua::StackTopGuard inner(lua);
    lua.PushString(L"two");
    lua.CreateTable(0, 0);
    lua.RaiseError("raised", 1);
}

// Below its guard's height the message is on top already.
int RaisesBelowGuard(Lua& lua) {
    Local local;
    lua.PushInteger(1);
    const Lua::StackTopGuard guard(lua);
    lua.Pop(1);
    lua.RaiseError("raised", 1);
}

int ThrowsUnderGuard(Lua& lua) {
    Local local;
    const Lua::StackTopGuard guard(lua);
    lua.PushString(L"pushed");
    throw std::runtime_error("disk full");
}

int PushesTwo(Lua& lua) {
    Local local;
    lua.PushInteger(1);
    // A push returns the number of values it pushed, so 1 + 1 tells Lua that two results lie on
    // the stack.
    return 1 + lua.PushString(L"two");
}

struct DispatchCase {
    const char* name;
    Lua::Function function;
    const char* alert; // nullptr: no report
    // Number of values the call gives the script, or -1 when the call must raise a Lua error
    // instead of returning.
    int results;
};

class Dispatcher : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatcher, TurnsExceptionsIntoReportsAndLetsLuaErrorsThrough) {
    const DispatchCase& c = GetParam();
    AlertingLua lua;
    lua.RegisterGlobalFunction(c.name, c.function);
    // The counter is shared by the whole suite, so it starts again from zero for this case.
    destroyedLocals = 0;
    // For "Pair" the script calls select('#', Pair()) inside pcall, so ok becomes true and count
    // becomes 2. When the function raises, ok is false and count holds the error message instead.
    RunScript(lua, std::string("ok, count = pcall(function() return select('#', ") + c.name +
                       "()) end)\n after = true");

    // Exactly one: zero would mean that the error jumped over the destructor.
    EXPECT_EQ(destroyedLocals, 1);
    EXPECT_EQ(lua_test::GlobalType(lua, "after"), LUA_TBOOLEAN) << "the script went on";
    if (c.alert != nullptr) {
        ASSERT_EQ(Alerts().size(), 1u);
        EXPECT_EQ(Alerts()[0], c.alert);
    } else {
        EXPECT_TRUE(Alerts().empty());
    }
    if (c.results >= 0) {
        EXPECT_EQ(lua_test::GlobalType(lua, "ok"), LUA_TBOOLEAN);
        EXPECT_EQ(lua_test::GlobalString(lua, "count"), std::to_string(c.results));
    } else {
        // A Lua error reached the script's protected call unchanged.
        RunScript(lua, "ok = tostring(ok)");
        EXPECT_EQ(lua_test::GlobalString(lua, "ok"), "false");
        EXPECT_EQ(lua_test::GlobalString(lua, "count"), "[string \"test\"]:1: raised");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Dispatcher,
    ::testing::Values(
        DispatchCase{"LoadMission", &ThrowsFailure,
                     "LoadMission: Error in Lua(Mission m1 not found)", 0},
        DispatchCase{"Save", &ThrowsRuntimeError, "Save: Error in Lua(disk full)", 0},
        DispatchCase{"Spin", &ThrowsInt, "Spin: Unknown exception when calling Lua", 0},
        DispatchCase{"Draw", &ThrowsWideText, "Draw: Unknown exception when calling Lua", 0},
        DispatchCase{"Raise", &RaisesLuaError, nullptr, -1},
        DispatchCase{"GuardedRaise", &RaisesUnderGuards, nullptr, -1},
        DispatchCase{"RaiseBelowGuard", &RaisesBelowGuard, nullptr, -1},
        DispatchCase{"GuardedSave", &ThrowsUnderGuard, "GuardedSave: Error in Lua(disk full)", 0},
        DispatchCase{"Pair", &PushesTwo, nullptr, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A field read under a guard runs the table's "__index", whose error reaches the script whole.
TEST(Dispatcher, AMetamethodsErrorUnderAGuardKeepsItsMessage) {
    AlertingLua lua;
    lua.RegisterGlobalFunction("Read", [](Lua& l) -> int {
        const Lua::StackTopGuard guard(l);
        l.PushInteger(1);
        l.GetField("x", 1);
        return 0;
    });
    RunScript(lua, "ok, message = pcall(Read, setmetatable({}, {__index = function(t, key)\n"
                   "  error('no field ' .. key) end}))");
    // The error call stands on the second line of the script, and the position Lua puts in front
    // of the text must survive the guard too.
    EXPECT_EQ(lua_test::GlobalString(lua, "message"), "[string \"test\"]:2: no field x");
    EXPECT_TRUE(Alerts().empty());
}

TEST(Dispatcher, FailureTextKeepsTheSourceLocation) {
    AlertingLua lua;
    lua.RegisterGlobalFunction("Located",
                               [](Lua&) -> int { throw COMMON_FAILURE(L"code %d") % 7; });
    RunScript(lua, "Located()");
    ASSERT_EQ(Alerts().size(), 1u);
    const std::string& alert = Alerts()[0];
    // Only the start, the file name and the end are compared, because the directory and the line
    // number between them depend on the build and on edits to this source.
    EXPECT_EQ(alert.rfind("Located: Error in Lua(", 0), 0u) << alert;
    EXPECT_NE(alert.find("LuaDispatchTest.cpp("), std::string::npos) << alert;
    const std::string end = "): code 7)";
    EXPECT_EQ(alert.substr(alert.size() - end.size()), end) << alert;
}

TEST(Dispatcher, WithoutAlertFunctionReportsAreDropped) {
    Lua lua;
    lua.RegisterGlobalFunction("Spin", &ThrowsInt);
    // The script still succeeds, and select counts 0 values: a dropped report changes nothing
    // about how the call ends.
    EXPECT_TRUE(lua.DoString(L"n = select('#', Spin())", L"t"));
    lua.GetGlobal("n");
    EXPECT_EQ(lua.ToInteger(-1), 0);
}

TEST(Dispatcher, RegistersInTablesAndOnTheStack) {
    AlertingLua lua;
    lua.CreateTable(0, 1);
    // Registers into the table on top of the stack, which SetGlobal then takes off and names
    // "api".
    lua.RegisterFunction("Pair", &PushesTwo);
    lua.SetGlobal("api");
    // The function is left on the stack as one value, and it still carries the name "Spin" that
    // its alert shows, although the script calls it through the global "spin".
    EXPECT_EQ(lua.PushFunction("Spin", &ThrowsInt), 1);
    lua.SetGlobal("spin");
    RunScript(lua, "a, b = api.Pair()  spin()");
    EXPECT_EQ(lua_test::GlobalNumber(lua, "a"), 1);
    EXPECT_EQ(lua_test::GlobalString(lua, "b"), "two");
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0], "Spin: Unknown exception when calling Lua");
}

int Add(Lua& lua) {
    return lua.PushNumber(lua.ToNumber(1) + lua.ToNumber(2));
}

TEST(Dispatcher, ANativeFunctionCalledFromACoroutineReadsThatCoroutinesStack) {
    AlertingLua lua;
    lua.RegisterGlobalFunction("Add", &Add);
    // The coroutine gets a = 2, so Add must see 2 and 3 on the coroutine's own stack and yields 5.
    // The direct call afterwards must read the main stack again: 10 + 20 = 30.
    RunScript(lua,
              "sum = coroutine.wrap(function(a) local s = Add(a, 3) coroutine.yield(s) end)(2)\n"
              "direct = Add(10, 20)");
    EXPECT_EQ(lua_test::GlobalNumber(lua, "sum"), 5);
    EXPECT_EQ(lua_test::GlobalNumber(lua, "direct"), 30);
    EXPECT_EQ(lua.GetState(), Lua::FromState(lua.GetState())->GetState());
}

} // namespace
