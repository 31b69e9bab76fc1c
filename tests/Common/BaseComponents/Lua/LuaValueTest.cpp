// Script values taken from Lua and pushed back.
#include "Common/BaseComponents/Lua/LuaValue.h"

#include <string>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Lua/LuaTestSupport.h"
#include "LuaValueMakers.h"

namespace scripts {
namespace {

using lua_test::AlertingLua;
using lua_test::RunScript;
using lua_value_test::Number;
using lua_value_test::Text;

// The value of a Lua expression.
LuaValue Read(Lua& lua, const std::string& expression) {
    // The expression is evaluated by a script assignment, so it can be anything Lua allows on the
    // right of "=", including a function called on the spot.
    RunScript(lua, "value = " + expression);
    // No Pop follows the push below, so the guard has to be made before it.
    Lua::StackTopGuard guard(lua);
    lua.GetGlobal("value");
    LuaValue value;
    value.FromLua(lua, -1);
    return value;
}

// Pushes the value as the global "back".
void PushBack(Lua& lua, const LuaValue& value) {
    // Push must both report one value and raise the stack by exactly one. SetGlobal then takes
    // that value off under the name the scripts look for.
    const int top = lua.GetTop();
    EXPECT_EQ(value.Push(lua), 1);
    EXPECT_EQ(lua.GetTop(), top + 1);
    lua.SetGlobal("back");
}

// The sizes are asserted before any entry is indexed, so a short table ends the test instead of
// reading past its end.
TEST(LuaValueTest, ATableOfNumbersAndAKeyComesBackTheSame) {
    AlertingLua lua;
    const LuaValue value = Read(lua, "{10, 20, x = 'y'}");
    ASSERT_EQ(value.GetWhich(), LuaValue::Table);
    const LuaValue::TableType& table = value.GetTable();
    ASSERT_EQ(table.Numbered.size(), 2u);
    EXPECT_EQ(table.Numbered[0], Number(10));
    EXPECT_EQ(table.Numbered[1], Number(20));
    ASSERT_EQ(table.Keyed.size(), 1u);
    EXPECT_EQ(table.Keyed[0].Key, L"x");
    EXPECT_EQ(table.Keyed[0].Value, Text(L"y"));

    PushBack(lua, value);
    // Counting with pairs shows that nothing extra was pushed: two numbered entries and one key
    // make 3.
    RunScript(lua, "local n = 0 for _ in pairs(back) do n = n + 1 end "
                   "assert(n == 3 and back[1] == 10 and back[2] == 20 and back.x == 'y')");
}

// The expression goes through Read, the result is compared with which, and check runs after the
// value has been pushed back.
struct KindCase {
    const char* expression;
    int which;
    const char* check; // a Lua condition on "back"
};

TEST(LuaValueTest, EveryKindRoundTripsThroughLua) {
    // The doubled backslash leaves \0 for Lua to interpret, so that string has a zero byte in its
    // middle and must be carried by length in both directions. The function is tested by calling
    // it: 20 * 2 + 1 is 41.
    const KindCase cases[] = {
        {"nil", LuaValue::Nil, "back == nil"},
        {"true", LuaValue::Boolean, "back == true"},
        {"false", LuaValue::Boolean, "back == false"},
        {"-3.25", LuaValue::Number, "back == -3.25"},
        {"'text with \\0 inside'", LuaValue::String, "back == 'text with \\0 inside'"},
        {"function(a) return a * 2 + 1 end", LuaValue::Function, "back(20) == 41"},
        {"{{1, {2}}, deep = {deeper = {'z'}}}", LuaValue::Table,
         "back[1][1] == 1 and back[1][2][1] == 2 and back.deep.deeper[1] == 'z'"},
    };
    for (const KindCase& c : cases) {
        // A new state for each case, so that a "back" left by an earlier case cannot satisfy the
        // condition.
        AlertingLua lua;
        const LuaValue value = Read(lua, c.expression);
        EXPECT_EQ(value.GetWhich(), c.which) << c.expression;
        PushBack(lua, value);
        // A failing condition is recorded with its expression and the remaining cases still run.
        EXPECT_NO_THROW(RunScript(lua, std::string("assert(") + c.check + ")")) << c.expression;
    }
}

// The function uses only its parameter, with no global or outer local, so its chunk is all that a
// second state needs to run it.
TEST(LuaValueTest, FunctionsTravelAsChunksBetweenStates) {
    AlertingLua first;
    const LuaValue function = Read(first, "function(s) return s .. '!' end");
    EXPECT_FALSE(function.GetFunction().Bytes.empty());

    AlertingLua second;
    PushBack(second, function);
    RunScript(second, "assert(back('hi') == 'hi!')");

    // A native function has no chunk: it comes back as a function doing nothing.
    const LuaValue native = Read(first, "print");
    // The kind stays Function even without bytes, so a native function is not confused with nil.
    ASSERT_EQ(native.GetWhich(), LuaValue::Function);
    EXPECT_TRUE(native.GetFunction().Bytes.empty());
    PushBack(second, native);
    RunScript(second, "assert(type(back) == 'function' and back() == nil)");

    // A chunk that does not load pushes the load error's message instead.
    LuaValue broken;
    // The bytes begin with the signature of a precompiled Lua chunk but end one byte later, so
    // loading fails in the header. PushBack's checks hold here too: a failed load still pushes
    // exactly one value.
    broken.SetFunction().Bytes = {'\x1b', 'L', 'u', 'a', 'X'};
    PushBack(second, broken);
    RunScript(second, "assert(type(back) == 'string')");
}

TEST(LuaValueTest, KeysThatAreNotPositiveNumbersOrStringsAreDropped) {
    AlertingLua lua;
    const LuaValue value =
        Read(lua, "{[0] = 'zero', [-1] = 'minus', [true] = 'bool', [{}] = 'table', "
                  "[print] = 'function', [2.5] = 'two', [3.6] = 'four', name = 'n'}");
    const LuaValue::TableType& table = value.GetTable();
    // 2.5 is taken as 2 and 3.6 as 4, as the game's Lua rounded.
    ASSERT_EQ(table.Numbered.size(), 4u);
    // Key n is stored at Numbered[n - 1]. The highest accepted key, 3.6 taken as 4, gives the size
    // of 4; keys 1 and 3 were never set and are nil. Lua's traversal order is unspecified, so the
    // result must not depend on 4 coming after 2.
    EXPECT_EQ(table.Numbered[0], LuaValue());
    EXPECT_EQ(table.Numbered[1], Text(L"two"));
    EXPECT_EQ(table.Numbered[2], LuaValue());
    EXPECT_EQ(table.Numbered[3], Text(L"four"));
    ASSERT_EQ(table.Keyed.size(), 1u);
    EXPECT_EQ(table.Keyed[0].Key, L"name");
}

// Only a table that is directly its own entry is dropped like this; a cycle through another table
// makes FromLua throw. The dropped t[2] leaves no nil behind, so the numbered part ends at 1.
TEST(LuaValueTest, ATableHoldingItselfIsReadWithoutThatEntry) {
    AlertingLua lua;
    RunScript(lua, "t = {1, name = 'me'} t.self = t t[2] = t");
    lua.GetGlobal("t");
    LuaValue value;
    value.FromLua(lua, -1);
    lua.Pop(1);
    EXPECT_EQ(value.GetTable().Numbered.size(), 1u);
    ASSERT_EQ(value.GetTable().Keyed.size(), 1u);
    EXPECT_EQ(value.GetTable().Keyed[0].Key, L"name");
}

TEST(LuaValueTest, ASparseKeyFillsTheNumberedPartWithNils) {
    AlertingLua lua;
    const LuaValue value = Read(lua, "{[100] = 'last'}");
    ASSERT_EQ(value.GetTable().Numbered.size(), 100u);
    // Index 98 is key 99, the last of the 99 nils before the entry.
    EXPECT_EQ(value.GetTable().Numbered[98], LuaValue());
    PushBack(lua, value);
    // A Lua table keeps no entry for a nil, so after pushing, pairs finds only key 100.
    RunScript(lua, "local n = 0 for _ in pairs(back) do n = n + 1 end "
                   "assert(n == 1 and back[100] == 'last')");
}

// A LuaValue does not record that two entries were the same Lua table: each use becomes a copy of
// its own, equal in content.
TEST(LuaValueTest, SharedTablesAreCopiedEachTime) {
    AlertingLua lua;
    const LuaValue value = Read(lua, "(function() local s = {7} return {s, s, k = s} end)()");
    const LuaValue::TableType& table = value.GetTable();
    ASSERT_EQ(table.Numbered.size(), 2u);
    EXPECT_EQ(table.Numbered[0], table.Numbered[1]);
    EXPECT_EQ(table.Keyed[0].Value, table.Numbered[0]);
    // 12 tables each holding the next twice: 2^13 - 1 tables, well within a copy's bound.
    const LuaValue doubled =
        Read(lua, "(function() local t = {} for i = 1, 12 do t = {t, t} end return t end)()");
    // Twelve steps down the second entry lead to the empty table the script began with. The number
    // of copies doubles at each level: 1 + 2 + 4 + ... + 4096 = 8191. Each comparison covers both
    // whole subtrees below that level.
    const LuaValue* level = &doubled;
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(level->GetTable().Numbered.size(), 2u);
        EXPECT_EQ(level->GetTable().Numbered[0], level->GetTable().Numbered[1]);
        level = &level->GetTable().Numbered[1];
    }
    EXPECT_TRUE(level->GetTable().Numbered.empty());
}

// A whole script rather than an expression, because cycles and deep nesting take several
// statements to build.
struct RefusedCase {
    const char* name;
    const char* script; // makes the global "value"
};

// A refused value throws common::failure, leaves the target exactly as it was and leaves the Lua
// stack balanced, even when the refusal comes from deep inside a table that was already partly
// read.
TEST(LuaValueTest, HugeKeysCyclesAndDeepNestingFailAndLeaveTheValue) {
    // The second key is 3 + 1048576 + 1 = 1048580, which is 2^20 + 1 past the three numbered
    // entries. The last script makes only 31 tables in Lua; it is the copying that would multiply
    // them.
    const RefusedCase cases[] = {
        {"a key far past the numbered part", "value = {[1e9] = true}"},
        {"a key just past the allowed gap", "value = {1, 2, 3, [3 + 2^20 + 1] = true}"},
        {"a huge key inside", "value = {inner = {[2^31] = 1}}"},
        {"a table reached again through another", "value = {} value.child = {parent = value}"},
        {"a longer cycle", "local a, b, c = {}, {}, {} a.b = b b.c = c c[1] = a value = {a}"},
        {"tables nested 250 deep",
         "value = {} local t = value for i = 1, 250 do t.next = {} t = t.next end"},
        // Each copied twice: 2^31 - 1 tables, far past the million values a copy may make.
        {"30 tables each holding the next twice",
         "value = {} for i = 1, 30 do value = {value, value} end"},
    };
    for (const RefusedCase& c : cases) {
        AlertingLua lua;
        RunScript(lua, c.script);
        // Taken before GetGlobal, so top + 1 below means that only the value under test is left on
        // the stack.
        const int top = lua.GetTop();
        lua.GetGlobal("value");
        LuaValue value = Number(5);
        EXPECT_THROW(value.FromLua(lua, -1), common::failure) << c.name;
        EXPECT_EQ(value, Number(5)) << c.name;
        EXPECT_EQ(lua.GetTop(), top + 1) << c.name;
    }
}

// Reads its first argument and returns no results. It does not catch what FromLua throws, so the
// exception passes on to whatever called it.
int Keep(Lua& lua) {
    LuaValue value;
    value.FromLua(lua, 1);
    return 0;
}

// Both calls are refused, yet the script runs on to "done = true": a refusal becomes an alert and
// not a Lua error. The second argument reaches itself through another table, because a direct self
// reference would only be dropped.
TEST(LuaValueTest, ANativeFunctionsRefusalReachesTheScriptThroughTheDispatcher) {
    AlertingLua lua;
    lua.RegisterGlobalFunction("Keep", &Keep);
    RunScript(lua, "Keep({[1e9] = true}) local t = {} t.t = {t} Keep(t) done = true");
    ASSERT_EQ(lua_test::Alerts().size(), 2u);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    for (const std::string& alert : lua_test::Alerts())
        EXPECT_EQ(alert.rfind("Keep: Error in Lua(", 0), 0u) << alert;
    // The key written as 1e9 must appear in the message with all its digits.
    EXPECT_NE(lua_test::Alerts()[0].find("1000000000"), std::string::npos);
    EXPECT_EQ(lua_test::GlobalType(lua, "done"), LUA_TBOOLEAN);
}

TEST(LuaValueTest, NestingWithinTheLimitIsRead) {
    AlertingLua lua;
    const LuaValue value =
        Read(lua, "(function() local v = {} local t = v for i = 1, 150 do t.next = {} t = "
                  "t.next end t.leaf = 'end' return v end)()");
    // Each level on the way has "next" as its only key, so Keyed[0] follows the chain; after 150
    // steps it stands at the table holding "leaf".
    const LuaValue* level = &value;
    for (int i = 0; i < 150; ++i)
        level = &level->GetTable().Keyed[0].Value;
    EXPECT_EQ(level->GetTable().Keyed[0].Value, Text(L"end"));
    PushBack(lua, value);
    RunScript(lua, "local t = back for i = 1, 150 do t = t.next end assert(t.leaf == 'end')");
}

// Userdata cannot be stored, but it is no failure either: at the top level the target keeps its
// old value. Inside a table its place is kept as nil, both in the numbered part and under a key,
// unlike the self reference, whose entry is left out.
TEST(LuaValueTest, UserdataLeavesTheValueAsItWas) {
    AlertingLua lua;
    RunScript(lua, "proxy = newproxy() holder = {proxy, 2, u = proxy}");
    lua.GetGlobal("proxy");
    LuaValue value = Text(L"kept");
    value.FromLua(lua, -1);
    EXPECT_EQ(value, Text(L"kept"));
    lua.GetGlobal("holder");
    value.FromLua(lua, -1);
    // Takes off both globals, since "proxy" was still below "holder" on the stack.
    lua.Pop(2);
    ASSERT_EQ(value.GetTable().Numbered.size(), 2u);
    EXPECT_EQ(value.GetTable().Numbered[0], LuaValue());
    ASSERT_EQ(value.GetTable().Keyed.size(), 1u);
    EXPECT_EQ(value.GetTable().Keyed[0].Value, LuaValue());
}

// The accented letter becomes the single byte 233, while the Chinese character has no place in the
// code page and turns into a question mark.
TEST(LuaValueTest, TextOutsideTheAnsiCodePageComesBackChanged) {
    AlertingLua lua;
    PushBack(lua, Text(L"caf\u00e9 \u4e2d"));
    RunScript(lua, "assert(back == 'caf\\233 ?')");
    LuaValue keyed;
    // Keys go through the same conversion as values.
    keyed.SetTable().GetKeyed(L"\u4e2d") = Number(1);
    PushBack(lua, keyed);
    RunScript(lua, "assert(back['?'] == 1)");
}

// GetNumbered takes positions from 1 and extends the numbered part up to the one asked for; a
// smaller position afterwards changes no size. Positions below 1 throw.
TEST(LuaTableTypeTest, NumberedAndKeyedAccess) {
    LuaValue::TableType table;
    table.GetNumbered(3) = Number(3);
    EXPECT_EQ(table.Numbered.size(), 3u);
    table.GetNumbered(1) = Number(1);
    EXPECT_EQ(table.Numbered.size(), 3u);
    EXPECT_EQ(table.Numbered[0], Number(1));
    for (int bad : {0, -1}) {
        // Caught by hand rather than with EXPECT_THROW so that the message can be compared too.
        try {
            table.GetNumbered(bad);
            ADD_FAILURE() << bad;
        } catch (const LuaValue::TableType::incorrect_index& error) {
            EXPECT_STREQ(error.what(), "Incorrect index");
        }
    }
    // Keys stay in the order they were first added, and writing an existing key replaces its value
    // in place: b, a, b leaves two entries with b first.
    table.GetKeyed(L"b") = Number(2);
    table.GetKeyed(L"a") = Number(1);
    table.GetKeyed(L"b") = Number(3);
    ASSERT_EQ(table.Keyed.size(), 2u);
    EXPECT_EQ(table.Keyed[0].Key, L"b");
    EXPECT_EQ(table.Keyed[0].Value, Number(3));
    EXPECT_EQ(table.Keyed[1].Key, L"a");
}

TEST(LuaValueTest, CopiesAreWholeTrees) {
    LuaValue original;
    original.SetTable().GetKeyed(L"inner").SetTable().GetNumbered(1) = Number(1);
    LuaValue copy = original;
    // Changes a value two levels down in the original after the copy was made; a copy that shared
    // its inner table would change with it.
    original.GetTable().GetKeyed(L"inner").GetTable().GetNumbered(1) = Number(2);
    EXPECT_EQ(copy.GetTable().Keyed[0].Value.GetTable().Numbered[0], Number(1));
    EXPECT_NE(copy, original);
}

} // namespace
} // namespace scripts
