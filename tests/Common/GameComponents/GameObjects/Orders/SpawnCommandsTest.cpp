/*
 * Turns small Lua tables into orders through the spawn command readers and compares the results as
 * text. The fixture publishes the ids of a harbor and a ship as Lua globals and installs a way
 * point lookup that knows one name. Entry and List evaluate a Lua expression into a global, pass
 * it to ReadEntry or ReadList, and have Describe turn the orders into strings. One string
 * comparison therefore checks class, command id, origin and payload together.
 */
#include <cmath>
#include <string>
#include <vector>

#include "../UnitKinds/ShipHarborWorld.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/SpawnCommands.h"
#include "Common/GameComponents/GameObjects/ScriptTestState.h"
#include "OrderTestSupport.h"

#include <gtest/gtest.h>

// The command keys of the spawn tables: which order each key makes for which spawn, what its
// value must be, and how each spawn walks its "commands" array.
namespace {

using objects::GameObjectCommandPtr;
using objects::spawn_commands::Spawner;

// Leaves coords alone for an unknown name. The one known name gives (7,8,9), which is where that
// point in the expected texts comes from.
bool FindSpawnTestWayPoint(const std::wstring& name, math::vec3& coords) {
    if (name != L"ford") return false;
    coords = {7.0f, 8.0f, 9.0f};
    return true;
}

class SpawnCommands : public ship_testing::ShipHarborWorld {
protected:
    SpawnCommands() {
        // The lookup is set outside the fixture's own members, so the destructor has to take it
        // out again or it would stay installed after this test.
        scripts::SetWayPointLookup(&FindSpawnTestWayPoint);
        harbor_ = PlaceHarbor();
        ship_ = ShipAt({-60, 0, -20});
        Lua& lua = state_.GetLua();
        const Lua::StackTopGuard guard(lua);
        // Lua sees the objects as plain numbers: an entry such as {dock = harbor} carries the
        // harbor's id, not an object.
        lua.PushInteger(harbor_->Id);
        lua.SetGlobal("harbor");
        lua.PushInteger(ship_->Id);
        lua.SetGlobal("ship");
    }
    ~SpawnCommands() override { scripts::SetWayPointLookup(nullptr); }

    // The order as "<class> <command id> <origin> <payload>"; "-" for none.
    std::string Describe(const GameObjectCommandPtr& order) const {
        if (!order) return "-";
        // The class name is needed besides the command id because ids are shared: UnloadAllCommand
        // and UnloadAllScriptCommand are both 25, DieCommand and DisappearCommand both 39.
        std::string text = order_testing::KeyOf(*order) + " " + std::to_string(order->GetCmdId()) +
                           " " + std::to_string(order->GetOrderType());
        // Coordinates are rounded to whole numbers, so 1.4 would print as 1; test points should be
        // whole. The spread is printed unrounded, with six decimals.
        const auto point = [](const math::vec3& p) {
            return " (" + std::to_string(std::lround(p.x)) + "," +
                   std::to_string(std::lround(p.y)) + "," + std::to_string(std::lround(p.z)) + ")";
        };
        // The payload checks are separate ifs, not an else chain, so each payload type the order
        // has adds its part. An order with none of them ends after its origin, as in
        // "UnloadAllCommand 25 1".
        if (const auto* move = dynamic_cast<const objects::MovePayload*>(order.get()))
            text += point(move->Dislocation) + " spread " + std::to_string(move->DistanceToDest);
        if (const auto* at = dynamic_cast<const objects::PositionPayload*>(order.get()))
            text += point(at->Position);
        if (const auto* to = dynamic_cast<const objects::DislocationPayload*>(order.get()))
            text += point(to->Dislocation);
        if (const auto* target = dynamic_cast<const objects::ObjectPayload*>(order.get()))
            text += target->Object == harbor_ ? " harbor" : target->Object ? " other" : " none";
        if (const auto* group = dynamic_cast<const objects::GroupNamePayload*>(order.get()))
            text += " " + common::ToAnsi(group->GroupName);
        if (const auto* event = dynamic_cast<const objects::EventPayload*>(order.get())) {
            // Booleans and numbers print as their value; another kind prints only its kind number,
            // so a function passed as data reads "kind 5".
            const scripts::LuaValue& value = event->Event->GetValue();
            text += " " + common::ToAnsi(event->Name) + "=" +
                    (value.GetWhich() == scripts::LuaValue::Boolean
                         ? std::string(value.GetBoolean() ? "true" : "false")
                     : value.GetWhich() == scripts::LuaValue::Number
                         ? std::to_string(std::lround(value.GetNumber()))
                         : "kind " + std::to_string(value.GetWhich()));
        }
        return text;
    }

    // The order the entry (a Lua expression) gives the spawner.
    std::string Entry(const std::string& entry, Spawner spawner) {
        Lua& lua = state_.GetLua();
        const Lua::StackTopGuard guard(lua);
        // An ASSERT cannot be used in a function that returns a value, so a bad expression is only
        // reported and the read goes on.
        EXPECT_TRUE(lua.DoString(common::FromAnsi("entry = " + entry), L"t")) << entry;
        lua.GetGlobal("entry");
        const int top = lua.GetTop();
        const GameObjectCommandPtr order = objects::spawn_commands::ReadEntry(lua, -1, spawner);
        // ReadEntry has to leave the Lua stack as high as it found it, whether or not it makes an
        // order. Every row of the table test checks this as well.
        EXPECT_EQ(lua.GetTop(), top) << entry;
        return Describe(order);
    }

    // The orders of the "commands" array (a Lua expression), joined by "; ".
    std::string List(const std::string& commands, Spawner spawner) {
        Lua& lua = state_.GetLua();
        const Lua::StackTopGuard guard(lua);
        EXPECT_TRUE(lua.DoString(common::FromAnsi("commands = " + commands), L"t"));
        lua.GetGlobal("commands");
        std::vector<GameObjectCommandPtr> orders;
        // GetTop is the absolute index of the array just pushed. Unlike -1 it still names the
        // array once further values lie on top of it.
        objects::spawn_commands::ReadList(lua, lua.GetTop(), spawner, orders);
        std::string text;
        for (const GameObjectCommandPtr& order : orders)
            text += (text.empty() ? "" : "; ") + Describe(order);
        return text;
    }

    script_testing::ScriptTestState state_;
    boost::intrusive_ptr<objects::Harbor> harbor_;
    boost::intrusive_ptr<objects::Ship> ship_;
};

// For unload, die and the like the key's presence decides: false, 0 and {} make the order too.
// Points are strict: a numeric string or a NaN among the coordinates gives no order. An event
// without data carries true, while data = false stays false, so a missing value and a false one
// are told apart. The key with a zero byte after "die" must not match "die", which takes a
// comparison over the full length.
TEST_F(SpawnCommands, EachKeyMakesItsOrderForTheSpawnsThatKnowItFromAValueOfItsKind) {
    struct Case {
        const char* entry;
        const char* object; // the global "Spawn"
        const char* player; // the player's "Spawn"
    };
    const Case cases[] = {
        {"{dislocation = {1, 2, 3}}", "ChangeDislocationCommand 11 1 (1,2,3) spread 0.000000",
         "ChangeDislocationCommand 11 1 (1,2,3) spread 0.000000"},
        {"{dislocation = 'ford'}", "ChangeDislocationCommand 11 1 (7,8,9) spread 0.000000",
         "ChangeDislocationCommand 11 1 (7,8,9) spread 0.000000"},
        {"{dislocation = 'nowhere'}", "-", "-"},
        {"{dislocation = {1, '2', 3}}", "-", "-"},
        {"{dislocation = {0/0, 2, 3}}", "-", "-"},
        {"{assault = {4, 5, 6}}", "AssaultCommand 12 1 (4,5,6) spread 0.000000",
         "AssaultCommand 12 1 (4,5,6) spread 0.000000"},
        {"{unload = false}", "UnloadAllCommand 25 1", "UnloadAllCommand 25 1"},
        {"{unload_all = 0}", "UnloadAllScriptCommand 25 1", "UnloadAllScriptCommand 25 1"},
        {"{unload_to = {1, 0, 1}}", "UnloadToCommand 37 1 (1,0,1)", "UnloadToCommand 37 1 (1,0,1)"},
        {"{attack_place = 'ford'}", "AttackPlaceCommand 16 1 (7,8,9)",
         "AttackPlaceCommand 16 1 (7,8,9)"},
        {"{disconnect = true}", "ConnectCommand 19 1 none", "ConnectCommand 19 1 none"},
        {"{die = true}", "DieCommand 39 1", "DieCommand 39 1"},
        {"{disappear = {}}", "DisappearCommand 39 1", "DisappearCommand 39 1"},
        {"{set_event = {name = 'came'}}", "SetEventCommand -1 1 came=true",
         "SetEventCommand -1 1 came=true"},
        {"{set_event = {name = 'came', data = 5}}", "SetEventCommand -1 1 came=5",
         "SetEventCommand -1 1 came=5"},
        {"{set_event = {name = 'came', data = false}}", "SetEventCommand -1 1 came=false",
         "SetEventCommand -1 1 came=false"},
        {"{set_event = {name = 'came', data = function() end}}", "SetEventCommand -1 1 came=kind 5",
         "SetEventCommand -1 1 came=kind 5"},
        {"{set_event = {name = ''}}", "-", "-"},
        {"{set_event = {data = 1}}", "-", "-"},
        {"{set_event = 'came'}", "-", "-"},
        // The player's own keys.
        {"{change_group = 'west'}", "-", "ChangeGroupCommand 40 1 west"},
        {"{change_group = 5}", "-", "-"},
        {"{change_cargo_group = 'east'}", "-", "ChangeCargoGroupCommand 40 1 east"},
        {"{dock = harbor}", "-", "ConnectCommand 18 1 harbor"},
        {"{dock = ship}", "-", "-"},
        {"{dock = tostring(harbor)}", "-", "-"},
        {"{undock = 1}", "-", "ConnectCommand 19 1 none"},
        // Entries that name no order.
        {"{}", "-", "-"},
        {"{'die'}", "-", "-"},
        {"{fly = true}", "-", "-"},
        {"{['die\\0x'] = true}", "-", "-"},
        {"'die'", "-", "-"},
    };
    // Each entry is read for both spawns. Keys of the player alone show "-" in the first column
    // and an order in the second.
    for (const Case& c : cases) {
        EXPECT_EQ(Entry(c.entry, Spawner::Object), c.object) << c.entry;
        EXPECT_EQ(Entry(c.entry, Spawner::Player), c.player) << c.entry;
    }
}

// An id without an object behaves differently from the id of a wrong object: {dock = ship} gives
// no order, while 99999 reaches the null object, whose GetLeafId throws.
TEST_F(SpawnCommands, ADockAtAnIdNoObjectHasFailsAsTheNullObjectDoes) {
    try {
        Entry("{dock = 99999}", Spawner::Player);
        ADD_FAILURE() << "no failure";
    } catch (const common::failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("NullGameObject::GetLeafId"), std::string::npos)
            << failure.what();
    }
    // The object spawn does not know the key, so the id is never looked up and nothing throws.
    EXPECT_EQ(Entry("{dock = 99999}", Spawner::Object), "-") << "not a key of this spawn";
}

TEST_F(SpawnCommands, TheGlobalSpawnReadsUpToTheFirstNilThePlayersWhileEntriesAreTables) {
    // Traced for the object spawn: die makes an order, fly and the string make none and are passed
    // over, dislocation makes the second, and the nil ends the walk before disappear. The player's
    // walk already ends at the string, which leaves die alone.
    const std::string commands =
        "{{die = true}, {fly = 1}, 'unload', {dislocation = {1, 2, 3}}, nil, {disappear = 1}}";
    EXPECT_EQ(List(commands, Spawner::Object),
              "DieCommand 39 1; ChangeDislocationCommand 11 1 (1,2,3) spread 0.000000");
    EXPECT_EQ(List(commands, Spawner::Player), "DieCommand 39 1");
    EXPECT_EQ(List("'die'", Spawner::Object), "");
    // The walk starts at index 1. That slot is nil here, so neither the entry at 0 nor the one at
    // 2 is reached.
    EXPECT_EQ(List("{[0] = {die = true}, [2] = {die = true}}", Spawner::Player), "");
}

} // namespace
