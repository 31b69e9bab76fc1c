/*
 * Checks the helpers that native script functions use to read arguments from the Lua stack and to
 * push results: points, positions given as way point names, finite numbers, and lists of strings,
 * floats and integers. The readers tell by their return value whether they took something, and on
 * a refusal the caller's variable keeps its content. Points are tables with the keys 1 to 3,
 * whereas lists count from key 0, so an ordinary Lua array literal reads as an empty list. List
 * readers work on the table on top of the stack.
 */
#include "Common/BaseComponents/Lua/LuaFunctions.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaTestSupport.h"

namespace {

// ReadPointArgs (...): the slots ReadPoint took at 1, and the point read (nil when none).
int ReadPointArgs(Lua& lua) {
    // A marker that none of the accepted rows contains, so a partial write by a refused read would
    // be noticed.
    math::vec3 point(-1, -1, -1);
    const int taken = scripts::ReadPoint(lua, 1, point);
    lua.PushInteger(taken);
    if (taken == 0) {
        EXPECT_EQ(point, math::vec3(-1, -1, -1)) << "a value that is no point changes nothing";
        // Only the count is returned, so the script's second variable is set to nil.
        return 1;
    }
    scripts::PushPoint(lua, point);
    return 2;
}

struct PointArgumentCase {
    const char* arguments;
    // Stack slots the point takes up: 1 for a table, 3 for separate numbers, 0 when there is no
    // point. A caller can add it to the index to find its next argument.
    int slots;
    math::vec3 point;
};

TEST(LuaFunctions, ReadPointTakesATableOrThreeFiniteNumbersAndNoUserdata) {
    lua_test::AlertingLua lua;
    lua.RegisterGlobalFunction("ReadPointArgs", &ReadPointArgs);
    // A script cannot make a light userdata by itself, so one is put into a global for the "light"
    // row. Only its type matters, not the address it holds.
    lua_pushlightuserdata(lua.GetState(), &lua);
    lua.SetGlobal("light");
    // The rows also fix what is not converted: '2' is refused although Lua could turn it into a
    // number, and named x, y, z keys or a table starting at key 0 are no point. A fourth element
    // is ignored.
    const PointArgumentCase cases[] = {
        {"{1, 2, 3}", 1, {1, 2, 3}},
        {"1, 2, 3", 3, {1, 2, 3}},
        {"{1.5, -2, 3, 4}, 9", 1, {1.5f, -2, 3}},
        {"1, 2, 3, 'next'", 3, {1, 2, 3}},
        {"{1, '2', 3}", 0, {}},
        {"'1', 2, 3", 0, {}},
        {"{x = 1, y = 2, z = 3}", 0, {}},
        {"{[0] = 1, 2, 3}", 0, {}},
        {"1, 2", 0, {}},
        {"newproxy(true)", 0, {}},
        {"newproxy(true), 1, 2, 3", 0, {}},
        {"light", 0, {}},
        {"{0/0, 0, 0}", 0, {}},
        {"{1/0, 0, 0}", 0, {}},
        {"{0, -1/0, 0}", 0, {}},
        {"{0, 0, 1e39}", 0, {}}, // beyond the float range
        {"0/0, 0, 0", 0, {}},
        {"1, 2, 1/0", 0, {}},
        {"setmetatable({}, {__index = function() return 7 end})", 0, {}}, // raw access only
    };
    for (const PointArgumentCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        lua_test::RunScript(lua, std::string("slots, point = ReadPointArgs(") + c.arguments + ")");
        EXPECT_EQ(lua_test::GlobalNumber(lua, "slots"), c.slots);
        if (c.slots == 0) {
            EXPECT_EQ(lua_test::GlobalType(lua, "point"), LUA_TNIL);
            // There is no table to index in this case, and the script below would raise an error
            // on nil.
            continue;
        }
        lua_test::RunScript(lua, "x, y, z = point[1], point[2], point[3]");
        EXPECT_EQ(math::vec3(static_cast<float>(lua_test::GlobalNumber(lua, "x")),
                             static_cast<float>(lua_test::GlobalNumber(lua, "y")),
                             static_cast<float>(lua_test::GlobalNumber(lua, "z"))),
                  c.point);
    }
    // Neither accepted nor refused arguments may leave anything behind on the main stack after all
    // rows.
    EXPECT_EQ(lua.GetTop(), 0);
}

TEST(LuaFunctions, ReadPointCountsANegativeIndexFromTheTop) {
    Lua lua;
    // Lies below the table, so that -1 means slot 2 and mixing it up with slot 1 would hit a
    // number.
    lua.PushInteger(5);
    scripts::PushPoint(lua, {4, 5, 6});
    math::vec3 point;
    EXPECT_EQ(scripts::ReadPoint(lua, -1, point), 1);
    EXPECT_EQ(point, math::vec3(4, 5, 6));
    EXPECT_EQ(lua.GetTop(), 2) << "the stack is restored";
}

bool FindTestWayPoint(const std::wstring& name, math::vec3& coords) {
    // Leaves coords alone for an unknown name, which the "Nowhere" check below relies on.
    if (name != L"Depot") return false;
    coords = {1, 2, 3};
    return true;
}

TEST(LuaFunctions, ReadPositionFindsWayPointsThroughTheInstalledLookup) {
    Lua lua;
    math::vec3 point(9, 9, 9);
    lua.PushString(L"Depot");
    // Has to come before the lookup is installed: the same name on the same stack slot is found
    // only afterwards.
    EXPECT_FALSE(scripts::ReadPosition(lua, 1, point)) << "no lookup: no way points";

    scripts::SetWayPointLookup(&FindTestWayPoint);
    EXPECT_TRUE(scripts::ReadPosition(lua, 1, point));
    EXPECT_EQ(point, math::vec3(1, 2, 3));
    lua.SetTop(0);
    lua.PushString(L"Nowhere");
    point = {9, 9, 9};
    EXPECT_FALSE(scripts::ReadPosition(lua, 1, point));
    EXPECT_EQ(point, math::vec3(9, 9, 9));
    lua.SetTop(0);
    // Three numbers are read as a point without asking the lookup, which knows only names.
    lua.PushNumber(4);
    lua.PushNumber(5);
    lua.PushNumber(6);
    EXPECT_TRUE(scripts::ReadPosition(lua, 1, point));
    EXPECT_EQ(point, math::vec3(4, 5, 6));
    lua.SetTop(0);
    lua.PushBoolean(true);
    EXPECT_FALSE(scripts::ReadPosition(lua, 1, point));
    // The lookup is not tied to a Lua state and would outlive this test. The check without a
    // lookup at its start needs it to be unset again.
    scripts::SetWayPointLookup(nullptr);
}

TEST(LuaFunctions, ReadFiniteNumberRefusesWhatIsNoFiniteNumber) {
    Lua lua;
    // The script's results stay on the stack as slots 1 to 7, and the loop below also asks for
    // slot 8, which lies above the top.
    lua_test::RunScript(lua, "return 2.5, 0/0, 1/0, -1/0, '3', 1e39, nil");
    double value = 7.0;
    float narrow = 7.0f;
    EXPECT_TRUE(scripts::ReadFiniteNumber(lua, 1, value));
    EXPECT_EQ(value, 2.5);
    EXPECT_TRUE(scripts::ReadFiniteNumber(lua, 1, narrow));
    EXPECT_EQ(narrow, 2.5f);
    for (int index = 2; index <= 8; ++index) {
        value = 7.0;
        // Slot 6 holds 1e39, which fits a double but exceeds the float limit of about 3.4e38. It
        // is therefore the only slot of the loop that the double version accepts, and the float
        // version refuses it.
        EXPECT_EQ(scripts::ReadFiniteNumber(lua, index, value), index == 6) << index;
        EXPECT_FALSE(scripts::ReadFiniteNumber(lua, index, narrow)) << index;
    }
    EXPECT_EQ(narrow, 2.5f) << "a refused number changes nothing";
}

TEST(LuaFunctions, PushPointMakesAnXyzTable) {
    Lua lua;
    EXPECT_EQ(scripts::PushPoint(lua, 1.5f, -2.0f, 3.25f), 1);
    lua.SetGlobal("p");
    EXPECT_EQ(scripts::PushPoint(lua, math::vec3(1.5f, -2.0f, 3.25f)), 1);
    lua.SetGlobal("q");
    // #p gives 3 because the keys run from 1 to 3. Both overloads, with three floats and with a
    // vector, must build the same table.
    ASSERT_TRUE(lua.DoString(
        L"n = #p  x, y, z = p[1], p[2], p[3]  assert(q[1] == x and q[2] == y and q[3] == z)",
        L"t"));
    const char* names[] = {"n", "x", "y", "z"};
    const double expected[] = {3, 1.5, -2.0, 3.25};
    for (int i = 0; i < 4; ++i) {
        lua.GetGlobal(names[i]);
        EXPECT_EQ(lua.ToNumber(-1), expected[i]) << names[i];
        lua.Pop(1);
    }
}

TEST(LuaFunctions, StringListsCountTheirKeysFromZero) {
    Lua lua;
    const std::vector<std::wstring> list{L"a", L"", L"caf\u00e9"};
    EXPECT_EQ(scripts::PushStringList(lua, list), 1);
    lua.SetGlobal("list");
    // Key 2 holds the last of three strings, and key 3 must be nil, which is how a reader knows
    // the end.
    ASSERT_TRUE(lua.DoString(L"first, last, none = list[0], list[2], list[3]", L"t"));
    lua.GetGlobal("first");
    EXPECT_EQ(lua.ToString(-1), L"a");
    lua.GetGlobal("last");
    EXPECT_EQ(lua.ToString(-1), L"caf\u00e9");
    lua.GetGlobal("none");
    EXPECT_TRUE(lua.IsNil(-1));
    lua.SetTop(0);

    lua.GetGlobal("list");
    // Starts with an old entry to show that reading replaces the content and does not append to
    // it.
    std::vector<std::wstring> read{L"old"};
    EXPECT_TRUE(scripts::ReadStringList(lua, read));
    EXPECT_EQ(read, list);
    EXPECT_EQ(lua.GetTop(), 1);
}

TEST(LuaFunctions, ReadStringListStopsAtTheFirstValueThatIsNoString) {
    Lua lua;
    const struct {
        // Put behind "return " and run as a chunk, which leaves the table on top of the stack.
        const wchar_t* table;
        std::vector<std::wstring> expected;
    } cases[] = {
        {L"{[0] = 'a', [1] = 'b', [2] = 3, [3] = 'd'}", {L"a", L"b"}},
        {L"{[0] = 'a', [1] = 5, [2] = 'c'}", {L"a"}},
        {L"{'one', 'two'}", {}}, // a literal array starts at key 1
        {L"{}", {}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(lua.DoString(std::wstring(L"return ") + c.table, L"t"));
        std::vector<std::wstring> read{L"old"};
        // True even when nothing was read: the result says that the value was a table, not that it
        // held elements.
        EXPECT_TRUE(scripts::ReadStringList(lua, read)) << c.table;
        EXPECT_EQ(read, c.expected) << c.table;
        lua.SetTop(0);
    }

    lua.PushString(L"not a table");
    std::vector<std::wstring> kept{L"kept"};
    EXPECT_FALSE(scripts::ReadStringList(lua, kept));
    EXPECT_EQ(kept, std::vector<std::wstring>{L"kept"});
}

TEST(LuaFunctions, NumberListsCountFromZeroAndReadUpToTheFirstNonNumber) {
    Lua lua;
    EXPECT_EQ(scripts::PushFloatList(lua, {0.5f, -2.0f}), 1);
    lua.SetGlobal("floats");
    EXPECT_EQ(scripts::PushIntList(lua, {7, -3, 0}), 1);
    lua.SetGlobal("ints");
    ASSERT_TRUE(lua.DoString(L"assert(floats[0] == 0.5 and floats[1] == -2 and floats[2] == nil);"
                             L"assert(ints[0] == 7 and ints[2] == 0 and ints[3] == nil)",
                             L"t"));

    // Read twice below, once into each list type. The string '3' at key 2 ends both lists, so the
    // 4 at key 3 is not taken.
    ASSERT_TRUE(lua.DoString(L"return {[0] = 2.6, [1] = -1.5, [2] = '3', [3] = 4}", L"t"));
    std::vector<float> floats{9.0f};
    EXPECT_TRUE(scripts::ReadFloatList(lua, floats));
    EXPECT_EQ(floats, (std::vector<float>{2.6f, -1.5f}));
    std::vector<int> ints;
    EXPECT_TRUE(scripts::ReadIntList(lua, ints));
    // 2.6 becomes 3, and -1.5 lies halfway between -1 and -2 and goes to the even -2.
    EXPECT_EQ(ints, (std::vector<int>{3, -2})); // rounded to nearest, ties to even
    EXPECT_EQ(lua.GetTop(), 1);

    // A literal array starts at key 1: no element at 0. A pushed list reads back as it was.
    ASSERT_TRUE(lua.DoString(L"return {10, 20}", L"t"));
    std::vector<int> literal{1};
    EXPECT_TRUE(scripts::ReadIntList(lua, literal));
    EXPECT_TRUE(literal.empty());
    // Pushed on top of the literal, so the reader takes this table and not the ones below it.
    scripts::PushIntList(lua, {10, 20, -5});
    EXPECT_TRUE(scripts::ReadIntList(lua, literal));
    EXPECT_EQ(literal, (std::vector<int>{10, 20, -5}));
    lua.SetTop(1);

    lua.PushNumber(5);
    // A plain number on top is no list: both readers return false and leave the lists from the
    // first table as they were.
    EXPECT_FALSE(scripts::ReadIntList(lua, ints));
    EXPECT_FALSE(scripts::ReadFloatList(lua, floats));
    EXPECT_EQ(ints, (std::vector<int>{3, -2}));
    EXPECT_EQ(floats, (std::vector<float>{2.6f, -1.5f}));
}

} // namespace
