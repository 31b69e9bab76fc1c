// Positions as the script functions read them (way-point names of the mission's manager), and
// where their argument errors point.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/BaseComponents/Lua/LuaTestSupport.h"
#include "Common/GameComponents/Scripts/WayPoint.h"

namespace {

using lua_test::GlobalNumber;
using lua_test::GlobalType;
using lua_test::RunScript;

// PositionOf (position): x, y, z of the position read at 1, or nothing.
int PositionOf(Lua& lua) {
    math::vec3 point;
    if (!scripts::ReadPosition(lua, 1, point)) return 0;
    lua.PushNumber(point.x);
    lua.PushNumber(point.y);
    lua.PushNumber(point.z);
    return 3;
}

TEST(ScriptArguments, PositionsNameTheMissionsWayPoints) {
    managers::WayPointManager& wayPoints = managers::WayPointManager::Instance();
    wayPoints.Clear();
    wayPoints.Add(scripts::WayPoint{L"Depot", math::vec3(1, 2, 3), 0});
    lua_test::AlertingLua lua;
    lua.RegisterGlobalFunction("PositionOf", &PositionOf);
    const struct {
        const char* argument;
        bool read;
        double x;
    } cases[] = {
        {"'Depot'", true, 1},      {"{7, 8, 9}", true, 7},  {"4, 5, 6", true, 4},
        {"'depot'", false, 0},     {"'Nowhere'", false, 0}, {"newproxy(true)", false, 0},
        {"{0/0, 1, 2}", false, 0}, {"nil", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        RunScript(lua, std::string("x, y, z = PositionOf(") + c.argument + ")");
        if (c.read) {
            EXPECT_EQ(GlobalNumber(lua, "x"), c.x);
        } else {
            EXPECT_EQ(GlobalType(lua, "x"), LUA_TNIL);
        }
    }
    RunScript(lua, "x, y, z = PositionOf('Depot')");
    EXPECT_EQ(GlobalNumber(lua, "y"), 2);
    EXPECT_EQ(GlobalNumber(lua, "z"), 3);

    // The manager's way points, not those of a manager made apart.
    managers::WayPointManager apart;
    apart.Add(scripts::WayPoint{L"Elsewhere", math::vec3(), 0});
    RunScript(lua, "x = PositionOf('Elsewhere')");
    EXPECT_EQ(GlobalType(lua, "x"), LUA_TNIL);
    wayPoints.Clear();
}

// A class's method reports a wrong argument at the line that called it (level 1); its property
// handlers are called from the class machinery's index handlers, so they report at the line
// that read or wrote the property (level 2).
int MarkerMoveTo(Lua& lua) {
    math::vec3 point;
    if (scripts::ReadPoint(lua, 2, point) == 0) lua.RaiseArgumentError(1);
    return 0;
}

int MarkerGetValue(Lua& lua) {
    if (lua.ToString(2) == L"Position") return scripts::PushPoint(lua, math::vec3(1, 2, 3));
    return 0;
}

int MarkerSetValue(Lua& lua) {
    if (lua.ToString(2) != L"Position") return lua.PushBoolean(true);
    math::vec3 point;
    if (scripts::ReadPoint(lua, 3, point) == 0) lua.RaiseArgumentError(2);
    return lua.PushBoolean(false);
}

TEST(ScriptArguments, MethodsReportAtLevelOneAndPropertyHandlersAtLevelTwo) {
    lua_test::AlertingLua lua;
    lua.RegisterClass(L"Marker", 3);
    lua.RegisterFunction("MoveTo", &MarkerMoveTo);
    lua.RegisterFunction("__GetValue", &MarkerGetValue);
    lua.RegisterFunction("__SetValue", &MarkerSetValue);
    lua.Pop(1);
    ASSERT_TRUE(lua.PushObject(new common::basic_counted, L"Marker"));
    lua.SetGlobal("marker");
    RunScript(lua, "local ok\n"
                   "ok, moved = pcall(function() marker:MoveTo('x') end)\n"
                   "ok, set = pcall(function()\n"
                   "  marker.Position = 'x'\n"
                   "end)\n"
                   "marker.Position = {4, 5, 6}\n"
                   "marker:MoveTo(1, 2, 3)\n"
                   "y = marker.Position[2]");
    EXPECT_EQ(lua_test::GlobalString(lua, "moved"), "[string \"test\"]:2: Incorrect argument");
    EXPECT_EQ(lua_test::GlobalString(lua, "set"), "[string \"test\"]:4: Incorrect argument");
    EXPECT_EQ(GlobalNumber(lua, "y"), 2);
    EXPECT_TRUE(lua_test::Alerts().empty());
}

} // namespace
