#include "Common/BaseComponents/Lua/LuaFunctions.h"

#include <gtest/gtest.h>

#include "Common/BaseComponents/Lua/Lua.h"

namespace {

TEST(LuaFunctions, PushPointMakesAnXyzTable) {
    Lua lua;
    EXPECT_EQ(scripts::PushPoint(lua, 1.5f, -2.0f, 3.25f), 1);
    lua.SetGlobal("p");
    EXPECT_EQ(scripts::PushPoint(lua, math::vec3(1.5f, -2.0f, 3.25f)), 1);
    lua.SetGlobal("q");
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
    ASSERT_TRUE(lua.DoString(L"first, last, none = list[0], list[2], list[3]", L"t"));
    lua.GetGlobal("first");
    EXPECT_EQ(lua.ToString(-1), L"a");
    lua.GetGlobal("last");
    EXPECT_EQ(lua.ToString(-1), L"caf\u00e9");
    lua.GetGlobal("none");
    EXPECT_TRUE(lua.IsNil(-1));
    lua.SetTop(0);

    lua.GetGlobal("list");
    std::vector<std::wstring> read{L"old"};
    EXPECT_TRUE(scripts::ReadStringList(lua, read));
    EXPECT_EQ(read, list);
    EXPECT_EQ(lua.GetTop(), 1);
}

TEST(LuaFunctions, ReadStringListStopsAtTheFirstValueThatIsNoString) {
    Lua lua;
    const struct {
        const wchar_t* table;
        std::vector<std::wstring> expected;
    } cases[] = {
        {L"{[0] = 'a', [1] = 'b', [2] = 3, [3] = 'd'}", {L"a", L"b"}},
        {L"{'one', 'two'}", {}}, // a literal array starts at key 1
        {L"{}", {}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(lua.DoString(std::wstring(L"return ") + c.table, L"t"));
        std::vector<std::wstring> read{L"old"};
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

    ASSERT_TRUE(lua.DoString(L"return {[0] = 2.6, [1] = -1.5, [2] = '3', [3] = 4}", L"t"));
    std::vector<float> floats{9.0f};
    EXPECT_TRUE(scripts::ReadFloatList(lua, floats));
    EXPECT_EQ(floats, (std::vector<float>{2.6f, -1.5f}));
    std::vector<int> ints;
    EXPECT_TRUE(scripts::ReadIntList(lua, ints));
    EXPECT_EQ(ints, (std::vector<int>{3, -2})); // rounded to nearest, ties to even
    EXPECT_EQ(lua.GetTop(), 1);

    lua.PushNumber(5);
    EXPECT_FALSE(scripts::ReadIntList(lua, ints));
    EXPECT_FALSE(scripts::ReadFloatList(lua, floats));
    EXPECT_EQ(ints, (std::vector<int>{3, -2}));
    EXPECT_EQ(floats, (std::vector<float>{2.6f, -1.5f}));
}

} // namespace
