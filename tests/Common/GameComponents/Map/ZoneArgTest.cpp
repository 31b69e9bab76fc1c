/*
 * Feeds Lua arguments to GetZoneArg and ReadZoneArg and checks which zone each finds. The fixture
 * fills the zones of the map singleton and registers two small functions that turn the zone found
 * into a script result. Each case builds a one-line script around its argument text, runs it and
 * reads the global id back. The two differ on failure: GetZoneArg has to raise one alert,
 * ReadZoneArg none.
 */
#include "Common/GameComponents/Map/ZoneArg.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include "Common/BaseComponents/Lua/LuaTestSupport.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace {

using lua_test::Alerts;

// ZoneOf (zone): the id of the zone GetZoneArg finds.
int ZoneOf(Lua& lua) {
    // The test expects a nil id for a bad argument, so GetZoneArg must not return then: the Id of
    // any zone it returned would be pushed here.
    return lua.PushInteger(scripts::GetZoneArg(lua, 1).Id);
}

// OptionalZoneOf (zone): the id of the zone ReadZoneArg finds, or nothing.
int OptionalZoneOf(Lua& lua) {
    const map::Zone* zone = scripts::ReadZoneArg(lua, 1);
    // With 0 results Lua assigns nil to id, which also wipes the number left by the case before.
    return zone != nullptr ? lua.PushInteger(zone->Id) : 0;
}

// The map's zones: "North" over two leaves, and "Empty", which covers none.
class ZoneArguments : public ::testing::Test {
protected:
    ZoneArguments() {
        map::ZoneContainer& zones = map::GameMap::Instance().GetZones();
        zones.Clear();
        map::Zone north(0);
        north.Name = L"North";
        north.Leaves = {0, 5};
        zones.Insert(north, 4);
        map::Zone empty(4);
        empty.Name = L"Empty";
        zones.Insert(empty, 4);
        lua.RegisterGlobalFunction("ZoneOf", &ZoneOf);
        lua.RegisterGlobalFunction("OptionalZoneOf", &OptionalZoneOf);
    }
    // The singleton outlives the fixture, so its zones would otherwise stay for later tests.
    ~ZoneArguments() override { map::GameMap::Instance().GetZones().Clear(); }

    lua_test::AlertingLua lua;
};

TEST_F(ZoneArguments, GetZoneArgFindsByNameOrIdAndReportsTheRestThroughAlert) {
    // A number is taken as an id and a string as a name: 0 finds North, '0' finds nothing.
    const struct {
        const char* argument;
        int id; // -1: none
    } cases[] = {
        {"'North'", 0},  {"0", 0},          {"0.4", 0},  {"'Empty'", 4}, {"4", 4},
        {"'north'", -1}, {"'Nowhere'", -1}, {"7", -1},   {"'0'", -1},    {"0/0", -1},
        {"true", -1},    {"{}", -1},        {"nil", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        Alerts().clear();
        lua_test::RunScript(lua, std::string("id = ZoneOf(") + c.argument + ")  after = true");
        EXPECT_EQ(lua_test::GlobalType(lua, "after"), LUA_TBOOLEAN) << "the script goes on";
        if (c.id >= 0) {
            EXPECT_EQ(lua_test::GlobalNumber(lua, "id"), c.id);
            EXPECT_TRUE(Alerts().empty());
            continue;
        }
        EXPECT_EQ(lua_test::GlobalType(lua, "id"), LUA_TNIL);
        ASSERT_EQ(Alerts().size(), 1u);
        const std::string& alert = Alerts()[0];
        EXPECT_EQ(alert.rfind("ZoneOf: Error in Lua(", 0), 0u) << alert;
        const std::string tail = "Incorrect ZoneName)";
        // Without this check a shorter alert would make the subtraction below wrap round.
        ASSERT_GE(alert.size(), tail.size());
        EXPECT_EQ(alert.substr(alert.size() - tail.size()), tail) << alert;
    }
}

TEST_F(ZoneArguments, ReadZoneArgTakesAZoneWithoutLeavesOrNoneAsMissing) {
    const struct {
        const char* argument;
        int id; // -1: none
    } cases[] = {
        {"'North'", 0},    {"0", 0},  {"'Empty'", -1}, {"4", -1},
        {"'Nowhere'", -1}, {"9", -1}, {"{}", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        lua_test::RunScript(lua, std::string("id = OptionalZoneOf(") + c.argument + ")");
        if (c.id >= 0) {
            EXPECT_EQ(lua_test::GlobalNumber(lua, "id"), c.id);
        } else {
            EXPECT_EQ(lua_test::GlobalType(lua, "id"), LUA_TNIL);
        }
    }
    EXPECT_TRUE(Alerts().empty());
}

} // namespace
