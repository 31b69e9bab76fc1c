// The player's "Spawn": the spawn orders it appends with their options and commands, what it
// refuses silently, and the errors a script gets at its own line. Among the script API, for its
// groups.
#include "Common/GameComponents/GameObjects/PlayerSpawn.h"

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/ScriptWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/ScriptClasses.h"

#include <gtest/gtest.h>

namespace {

using house_testing::HouseWorld;
using SpawnOrder = objects::Player::SpawnItem;

// The tests have no such sound scheme, so this log line is the trace of an attempt to play the
// sound and stands for the player hearing it.
constexpr const char* kPsReinforcementSound = "PlaySound: sound scheme \"reinforcement\" not found";

// The Axis with the spawn places "Dry" (no pairs), "Ford" (two pairs) and "Bay" in file order,
// not by name; the lists "Trucks" (two trucks) and "Armor" (a tank carrying a rifleman) in
// file order; the group "Alpha" of the Axis; a tank of the Reds on the map.
class PlayerSpawnScript : public script_testing::ScriptWorld {
protected:
    // The spawn places belong to the player, while the reinforcement lists sit in the shared
    // object manager, so the Reds can order "Trucks" too but need a spawn place of their own.
    PlayerSpawnScript() : group_(new scripts::Group) {
        RegisterScriptClasses(state_.GetLua());
        axis_->SpawnDescriptors = {{L"Dry", {}},
                                   {L"Ford", {{{10, 0, 20}, {30, 0, 40}}, {{5, 0, 5}, {6, 0, 6}}}},
                                   {L"Bay", {{{-40, 0, -30}, {0, 0, 0}}}}};
        objects::ReinforcementDesc truck;
        truck.DescName = HouseWorld::kTruck;
        truck.Count = 2;
        objects::ReinforcementDesc tank;
        tank.DescName = HouseWorld::kLuTank;
        // A value other than zero, so that a test can tell a real copy of the list entry from a
        // freshly made one.
        tank.Experience = 0.5f;
        tank.Cargo.push_back({HouseWorld::kRifleman, 1, 0.0f, {}, {}});
        managers::ObjectManager::Instance().GetReinforcements().Reinforcements = {
            {L"Trucks", {truck}}, {L"Armor", {tank}}};
        group_->Name = L"Alpha";
        group_->SetPlayer(axis_);
        tank_ = Place<objects::Tank>(HouseWorld::kLuTank, {20, 0, 20}, reds_);
        Bind("axis", axis_);
        Bind("reds", reds_);
        Bind("alpha", group_);
        Bind("tank", tank_);
    }
    // Runs before the members and the base fixture are destroyed, so the group is released while
    // the script world still stands.
    ~PlayerSpawnScript() override { group_->Release(); }

    // The desc names of an order's units, in order.
    static std::string UnitNames(const SpawnOrder& order) {
        std::string names;
        for (const objects::ReinforcementDesc& unit : order.Reinforcement)
            names += common::ToAnsi(unit.DescName) + ",";
        return names;
    }

    // The order classes of an order's commands, in order.
    static std::vector<std::string> CommandClasses(const SpawnOrder& order) {
        std::vector<std::string> classes;
        for (const objects::GameObjectCommandPtr& command : order.Commands) {
            // typeid on a reference to a polymorphic object gives the class it was made as.
            // Applied to the pointer it would name the pointer type, the same for all commands.
            const objects::GameObjectCommand& held = *command;
            classes.push_back(typeid(held).name());
        }
        return classes;
    }

    boost::intrusive_ptr<scripts::Group> group_;
    boost::intrusive_ptr<objects::Tank> tank_;
};

template <class Order>
std::string PsClass() {
    // Must use the same typeid name as CommandClasses. The text differs between compilers, so it
    // is compared within the program and never written out in a case.
    return typeid(Order).name();
}

TEST_F(PlayerSpawnScript, OrdersAreAppendedWithTheirOptions) {
    const std::string trucks = "Units/truck.dsc,";
    const std::string armor = common::ToAnsi(HouseWorld::kLuTank) + ",";
    const struct {
        const char* call;
        std::string units;
        // 6 is the default, made of 2 for selectable and 4 for cargo_selectable. 1 is added once
        // at least one command was made, and 8 for a spread: 12.5 gives 6 + 8 = 14. An option set
        // to nil keeps its default, and selectable = 0 keeps the 2 because 0 is true in Lua.
        std::uint32_t flags;
        // Zero and NaN (0/0) both count as no spread: the value is stored as 0 and the bit 8 stays
        // off.
        float spread;
        // A group may be given by name or as a group object; either way the order holds the name,
        // here "Alpha".
        const char* group;
        const char* cargoGroup;
        // In the long case nine tables come before 'stop' and four commands result, the two
        // change_group entries giving one between them. Reading ends at 'stop', the first entry
        // that is no table, so the {die = true} after it makes no command.
        std::vector<std::string> commands;
    } cases[] = {
        {"axis:Spawn({'Armor', 'Trucks'}, 'Ford')", armor + trucks, 6, 0.0f, "", "", {}},
        {"axis:Spawn('Trucks', 'Ford', {spread = 0})", trucks, 6, 0.0f, "", "", {}},
        {"axis:Spawn('Trucks', 'Ford', {spread = 12.5})", trucks, 14, 12.5f, "", "", {}},
        {"axis:Spawn('Trucks', 'Ford', {spread = 0/0})", trucks, 6, 0.0f, "", "", {}},
        {"axis:Spawn('Trucks', 'Ford', {commands = {{die = true}}})",
         trucks,
         7,
         0.0f,
         "",
         "",
         {PsClass<objects::DieCommand>()}},
        {"axis:Spawn('Trucks', 'Ford', {group = 'Alpha', cargo_group = alpha, selectable = false,"
         " cargo_selectable = nil})",
         trucks,
         4,
         0.0f,
         "Alpha",
         "Alpha",
         {}},
        {"axis:Spawn('Trucks', 'Ford', {group = nil, cargo_selectable = false, selectable = 0})",
         trucks,
         2,
         0.0f,
         "",
         "",
         {}},
        // Entries are read while they are tables; keys that make nothing are left out.
        {"axis:Spawn('Trucks', 'Ford', {commands = {{disappear = 1}, {unload = true},"
         " {dock = tank.Id}, {change_group = 5}, {change_group = 'Bravo'}, {}, {fly = 1},"
         " {dislocation = 'nowhere'}, {assault = {1, 2, 3}}, 'stop', {die = true}}})",
         trucks,
         7,
         0.0f,
         "",
         "",
         {PsClass<objects::DisappearCommand>(), PsClass<objects::UnloadAllCommand>(),
          PsClass<objects::ChangeGroupCommand>(), PsClass<objects::AssaultCommand>()}},
        {"axis:Spawn('Trucks', 'Ford', {commands = {{fly = 1}}})", trucks, 6, 0.0f, "", "", {}},
    };
    for (const auto& c : cases) {
        // The order list and the pending flag are reset for each case, so the single order and the
        // flag found below must come from this call.
        axis_->Spawns.clear();
        axis_->Flags &= ~objects::player_flags::kEventPending;
        ASSERT_EQ(state_.Run(std::string("ok = ") + c.call), "") << c.call;
        EXPECT_EQ(state_.Eval("ok"), "true") << c.call;
        ASSERT_EQ(axis_->Spawns.size(), 1u) << c.call;
        const SpawnOrder& order = *axis_->Spawns[0];
        EXPECT_EQ(UnitNames(order), c.units) << c.call;
        EXPECT_EQ(order.SpawnName, L"Ford") << c.call;
        EXPECT_EQ(order.Flags, c.flags) << c.call;
        EXPECT_EQ(order.Spread, c.spread) << c.call;
        // A new order starts at the first pair, although "Ford" has two.
        EXPECT_EQ(order.CurrentSpawnPair, 0) << c.call;
        EXPECT_EQ(common::ToAnsi(order.GroupName), c.group) << c.call;
        EXPECT_EQ(common::ToAnsi(order.CargoGroupName), c.cargoGroup) << c.call;
        EXPECT_EQ(CommandClasses(order), c.commands) << c.call;
        EXPECT_TRUE(axis_->Flags & objects::player_flags::kEventPending) << c.call;
        // Of the pair {10, 0, 20}, {30, 0, 40} the first point is taken as the event's position.
        EXPECT_EQ(axis_->EventPosition, math::vec3(10, 0, 20)) << "the first pair's spawn point";
    }
}

TEST_F(PlayerSpawnScript, CommandsAreMadeAsTheScriptOrdersThem) {
    // The two calls use different places, "Bay" and then "Ford", so the order of the list and the
    // overwritten event position can both be told apart.
    ASSERT_EQ(state_.Run("axis:Spawn('Armor', 'Bay', {commands = {{change_group = 'Bravo'},"
                         " {set_event = {name = 'landed', data = 4}}, {die = 1}}})\n"
                         "axis:Spawn('Trucks', 'Ford')"),
              "");
    ASSERT_EQ(axis_->Spawns.size(), 2u) << "appended in call order";
    EXPECT_EQ(axis_->Spawns[1]->SpawnName, L"Ford");
    EXPECT_EQ(axis_->EventPosition, math::vec3(10, 0, 20)) << "the last call's place";
    const SpawnOrder& order = *axis_->Spawns[0];
    EXPECT_EQ(order.SpawnName, L"Bay");
    ASSERT_EQ(order.Commands.size(), 3u);
    // The pointer form of dynamic_cast gives null for another class, so the ASSERT below it checks
    // the kind of command before its fields are read.
    const auto* group = dynamic_cast<const objects::ChangeGroupCommand*>(order.Commands[0].get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GroupName, L"Bravo");
    // The command ids are pinned as numbers, 40 here and 39 for the die command, so renumbering
    // them fails this test.
    EXPECT_EQ(group->GetCmdId(), 40);
    const auto* event = dynamic_cast<const objects::SetEventCommand*>(order.Commands[1].get());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->Name, L"landed");
    ASSERT_TRUE(event->Event);
    EXPECT_EQ(dynamic_cast<const objects::DieCommand*>(order.Commands[2].get())->GetCmdId(), 39);
    // Commands made from a script's options all carry the script order type, whatever their class.
    for (const objects::GameObjectCommandPtr& command : order.Commands)
        EXPECT_EQ(command->GetOrderType(), objects::order_types::kScript);
    const objects::ReinforcementDesc& tank = order.Reinforcement.at(0);
    EXPECT_EQ(tank.Experience, 0.5f) << "a copy of the list as the mission holds it";
    // The copy reaches down into the cargo, so the ordered tank still brings its rifleman.
    ASSERT_EQ(tank.Cargo.size(), 1u);
    EXPECT_EQ(tank.Cargo[0].DescName, HouseWorld::kRifleman);
}

// Nothing is ordered and nothing is said: the player takes no part, the world is full, or the
// lists are empty.
TEST_F(PlayerSpawnScript, SilentRefusalsGiveNothing) {
    testing_support::LogCapture log;
    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    // The manager is shared between tests, so the real count is kept and put back after the cases
    // overwrite it.
    const std::int32_t active = manager.ActiveObjectCount;
    // The cases also fix the order of the checks. With alliance 0 even a call without arguments
    // gives nothing, so that test comes before the arguments are read. At 4001 objects the unknown
    // place 'Nowhere' raises no alert, so the limit is tested before the place is looked up. 4000
    // itself already counts as full.
    const struct {
        const char* call;
        std::int32_t alliance;
        std::int32_t activeObjects;
    } cases[] = {
        {"axis:Spawn('Trucks', 'Ford')", 0, active}, {"axis:Spawn()", 0, active},
        {"axis:Spawn('Trucks', 'Ford')", 1, 4000},   {"axis:Spawn('Trucks', 'Nowhere')", 1, 4001},
        {"axis:Spawn({}, 'Ford')", 1, active},
    };
    for (const auto& c : cases) {
        axis_->AllianceId = c.alliance;
        manager.ActiveObjectCount = c.activeObjects;
        EXPECT_EQ(state_.Run(std::string("n = select('#', ") + c.call + ")"), "") << c.call;
        EXPECT_EQ(state_.Eval("n"), "0") << c.call;
    }
    manager.ActiveObjectCount = active;
    axis_->AllianceId = 1;
    EXPECT_TRUE(axis_->Spawns.empty());
    EXPECT_FALSE(axis_->Flags & objects::player_flags::kEventPending);
    // A full world leaves a log line with the count, though the script is told nothing. The
    // sound's line is absent, so none of these refusals gets as far as playing it.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Lua:Spawn(): too many units (4000)!",
                                                     "Lua:Spawn(): too many units (4001)!"}));
}

// The current player hears the reinforcement arrive; it is heard before the options are read,
// so an option refused afterwards leaves the sound played but no order.
TEST_F(PlayerSpawnScript, OnlyTheCurrentPlayerHearsTheReinforcement) {
    // Gives the Reds a valid place, so their call succeeds and the silence can come only from who
    // the current player is.
    reds_->SpawnDescriptors = {{L"Hill", {{{1, 2, 3}, {4, 5, 6}}}}};
    testing_support::LogCapture log;
    EXPECT_EQ(state_.Run("reds:Spawn('Trucks', 'Hill')"), "");
    EXPECT_TRUE(log.Lines().empty()) << "the Reds are not the current player";
    EXPECT_EQ(state_.Run("axis:Spawn('Trucks', 'Ford')"), "");
    EXPECT_EQ(log.Lines(), std::vector<std::string>{kPsReinforcementSound});
    // Clears the order of the successful call, so that the empty list checked below speaks for the
    // refused one alone.
    axis_->Spawns.clear();
    EXPECT_EQ(state_.Run("axis:Spawn('Trucks', 'Ford', {group = 5})"),
              "[string \"t\"]:1: incorrect object");
    // The capture keeps its lines: one from the successful Axis call and one from the refused
    // call.
    EXPECT_EQ(log.Lines().size(), 2u) << "played before the group was refused";
    EXPECT_TRUE(axis_->Spawns.empty());
    EXPECT_EQ(reds_->Spawns.size(), 1u);
}

TEST_F(PlayerSpawnScript, WrongArgumentsRaiseAtTheScriptsLine) {
    const std::string at2 = "[string \"t\"]:2: ";
    // A place that exists but has no pairs, "Dry", raises here, while an unknown place goes to
    // "_ALERT". One bad name in a list refuses the whole call, even after a good one.
    const struct {
        const char* call;
        std::string error;
    } cases[] = {
        {"axis:Spawn('Trucks')", at2 + "Incorrect argument"},
        {"axis:Spawn('Trucks', 5)", at2 + "Incorrect argument"},
        {"axis:Spawn('Trucks', 'Dry')", at2 + "Incorrect SpawnName"},
        {"axis:Spawn('', 'Ford')", at2 + "Incorrect ReinfName"},
        {"axis:Spawn(7, 'Ford')", at2 + "Incorrect ReinfName"},
        {"axis:Spawn({'Trucks', ''}, 'Ford')", at2 + "Incorrect ReinfName"},
        {"axis:Spawn({'Trucks', {}}, 'Ford')", at2 + "Incorrect ReinfName"},
        {"axis.Spawn(tank, 'Trucks', 'Ford')", at2 + "incorrect object"},
        {"axis:Spawn('Trucks', 'Ford', {cargo_group = tank})", at2 + "incorrect object"},
        // Raised by the options' own "__index" while a key is read.
        {"axis:Spawn('Trucks', 'Ford', setmetatable({}, {__index = function(t, key)\n"
         "  if key == 'selectable' then error('no ' .. key) end end}))",
         "[string \"t\"]:3: no selectable"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(state_.Run(std::string("local x = 1\n") + c.call), c.error) << c.call;
    EXPECT_TRUE(axis_->Spawns.empty());
    // Some cases fail while the options are being read, so the pending flag must not be set before
    // that reading is done.
    EXPECT_FALSE(axis_->Flags & objects::player_flags::kEventPending);
}

// Failures of the engine reach "_ALERT"; the script goes on and no order is added.
TEST_F(PlayerSpawnScript, EngineFailuresReachTheAlert) {
    // In the last case {die = 1} is a valid command, but the dock target 99999 does not exist. The
    // failure drops the whole order, including the command before it.
    const struct {
        const char* call;
        const char* text;
    } cases[] = {
        {"axis:Spawn('Trucks', 'Nowhere')", "Incorrect SpawnName"},
        {"axis:Spawn({'Trucks', 'Ghosts'}, 'Ford')", "Reinforcement \"Ghosts\" not found"},
        {"axis:Spawn('Trucks', 'Ford', {commands = {{die = 1}, {dock = 99999}}})",
         "NullGameObject::GetLeafId"},
    };
    for (const auto& c : cases) {
        // The second line of the chunk runs after the failed Spawn, and the empty result shows
        // that no Lua error was raised.
        EXPECT_EQ(state_.Run(std::string(c.call) + "\ngoes_on = 1"), "") << c.call;
        const std::vector<std::string> alerts = state_.Alerts();
        ASSERT_EQ(alerts.size(), 1u) << c.call;
        EXPECT_EQ(alerts[0].rfind("Spawn: Error in Lua(", 0), 0u) << alerts[0];
        // The failure's own text follows the prefix at no fixed place, so it is searched for
        // anywhere in the alert.
        EXPECT_NE(alerts[0].find(c.text), std::string::npos) << alerts[0];
        EXPECT_EQ(state_.Eval("goes_on"), "1");
    }
    EXPECT_TRUE(axis_->Spawns.empty());
}

} // namespace
