// The script class of the unit kinds: the unit's properties read and written, its fourteen order
// functions with the orders they queue and the errors a script gets, the moving style, and the
// debug lines of a unit.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/ScriptTestState.h"
#include "Common/GameComponents/GameObjects/ScriptWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airfield.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"
#include "Common/GameComponents/GameObjects/UnitKinds/SeaAirWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/Map/Zone.h"

#include <gtest/gtest.h>

namespace {

using house_testing::HouseWorld;
using objects::GameObjectCommand;
namespace of = objects::object_flags;
namespace af = objects::ability_flags;

// The groups the tests' finder knows by name.
std::map<std::wstring, objects::UnitGroupPtr>& UsGroups() {
    // A function-local static is built on first use and outlives each test, so the groups put in
    // here stay until someone clears them. The fixture refills the map in its constructor and
    // empties it in its destructor, so that no group is carried into the next test.
    static std::map<std::wstring, objects::UnitGroupPtr> groups;
    return groups;
}

// The finder is passed on as a plain function address, so it cannot reach into a fixture and reads
// the shared map instead. A name that is not in the map gives null, which is how the 'Nobody' case
// gets its "Incorrect argument".
objects::UnitGroupPtr UsFindGroup(const std::wstring& name) {
    const auto found = UsGroups().find(name);
    return found != UsGroups().end() ? found->second : nullptr;
}

// A manned tank, a tractor that tows with a rifleman aboard, a cannon it can tow, a rifleman
// on foot, a barn; the groups "Alpha" and "Bravo"; the zones "North" (1) and
// "Empty" (2, no leaves). The unit classes are the ones LuaBindOrders makes.
class UnitScript : public script_testing::ScriptWorld {
protected:
    // The script classes are registered first, since the objects bound to Lua names further down
    // belong to them. Groups, finder and zones are likewise in place before a test runs its first
    // statement.
    UnitScript() {
        Lua& lua = state_.GetLua();
        objects::Player::RegisterLuaClass(lua);
        for (const wchar_t* type : {L"Tank", L"Vehicle", L"Soldier", L"Cannon"})
            objects::Unit::LuaBindOrders(lua, type);
        // The barn's class gets the plain object functions and not the unit orders. That makes the
        // barn an object that exists in the script but is no unit, which the "incorrect object"
        // cases use both as the caller and as the argument.
        objects::GameObject::RegisterLuaClass(lua, L"House");
        lua.RegisterClass(L"Group", 0);
        lua.Pop(1);

        tank_ = Place<objects::Tank>(HouseWorld::kLuTank, {10.0f, 0.0f, 20.0f}, axis_);
        tractor_ = Place<objects::Vehicle>(HouseWorld::kLuTractor, {-10.0f, 0.0f, 0.0f}, axis_);
        cannon_ = Place<objects::Cannon>(HouseWorld::kLuCannon, {-20.0f, 0.0f, 0.0f}, axis_);
        rifleman_ = Place<objects::Soldier>(HouseWorld::kRifleman, {0.0f, 0.0f, 5.0f}, axis_);
        // The rider is made but not placed on the map, and is tied to the tractor from both sides:
        // the tractor lists him as passenger and he names the tractor as his container. The tests
        // of contained units and of CargoCount need this pair of links to agree.
        rider_ = Make<objects::Soldier>(HouseWorld::kRifleman, axis_);
        tractor_->InsertPassenger(rider_);
        rider_->SetContainer(tractor_);
        barn_ = Place<objects::House>(HouseWorld::kBarn, {30.0f, 0.0f, 30.0f}, axis_);
        // The two towing abilities are set by hand on this pair. The tank gets neither, so it can
        // stand for the unit that does not tow as well as for the one that is not towed.
        tractor_->AbilityFlags |= af::kCanTow;
        cannon_->AbilityFlags |= af::kCanBeTowed;

        // Assigning the whole map gives each test two fresh groups, whatever an earlier test did
        // with its own.
        UsGroups() = {{L"Alpha", new unit_testing::ListGroup(L"Alpha")},
                      {L"Bravo", new unit_testing::ListGroup(L"Bravo")}};
        objects::UnitGroup::SetFinder(&UsFindGroup);
        // The lambda looks the group up by its key when it is called. The brackets would insert a
        // null entry for a missing key, so the map has to be filled before this line.
        state_.SetGlobal("alpha", [](Lua& l) { return UsGroups()[L"Alpha"]->PushToLua(l); });

        // "North" gets the one leaf that holds the point (-50, -50), which makes it a zone a unit
        // can be sent to. "Empty" has no leaf, and MoveToZone answers it with its own error.
        AddZone(1, L"North", {map_.FindObjectLeafIndex(-50.0f, -50.0f)});
        AddZone(2, L"Empty", {});

        Bind("tank", tank_);
        Bind("crewman", tank_->Crew.Members.front());
        Bind("tractor", tractor_);
        Bind("cannon", cannon_);
        Bind("rifleman", rifleman_);
        Bind("rider", rider_);
        Bind("barn", barn_);
    }
    ~UnitScript() override {
        // The tank is the unit that the tests put into a group, so it leaves before the map lets
        // the groups go. The finder is reset because it is set on the class and would otherwise
        // remain set after this fixture.
        tank_->LeaveGroup();
        objects::UnitGroup::SetFinder(nullptr);
        UsGroups().clear();
    }

    // The error of the statement run on the third line of a chunk.
    std::string ErrorOf(const std::string& statement) {
        return state_.Run("local x = 1\nx = 2\n" + statement + "\n");
    }
    static std::string AtLine3(const std::string& error) { return "[string \"t\"]:3: " + error; }

    template <class Order>
    static const Order* Back(const objects::GameObject& object) {
        // Gives null both for an empty queue and for a last order of another type, so callers
        // check the pointer before they read from it. The queue still owns the order: the pointer
        // is good only as long as the order lives.
        return object.MicroAICommands.empty()
                   ? nullptr
                   : dynamic_cast<const Order*>(object.MicroAICommands.back().get());
    }

    boost::intrusive_ptr<objects::Tank> tank_;
    boost::intrusive_ptr<objects::Vehicle> tractor_;
    boost::intrusive_ptr<objects::Cannon> cannon_;
    boost::intrusive_ptr<objects::Soldier> rifleman_;
    boost::intrusive_ptr<objects::Soldier> rider_;
    boost::intrusive_ptr<objects::House> barn_;
};

TEST_F(UnitScript, TheUnitKeysReadAsTheUnitHoldsThemAndOtherKeysGoToTheObject) {
    // The percent keys compare what the unit holds with the full load in its desc: 2 of 8 rounds
    // reads as 25. The rifleman's 15 rounds read as 50, so his desc has to give 30 as the full
    // load.
    auto& tankDesc = static_cast<objects::UnitDesc&>(HouseWorld::Desc(HouseWorld::kLuTank));
    tankDesc.UnitTypeName = L"Heavy";
    tankDesc.Armament.Ammo2 = 8;
    tank_->Armament.Ammo2 = 2;
    rifleman_->Armament.Ammo1 = 15;
    // The expected Room of 1 rests on this capacity, so the two numbers have to be changed
    // together.
    tank_->Crew.SetCapacity(3);
    // The towing link is written directly into both ends, without a Connect order. IsConnected is
    // then expected to be true for the cannon through its parent and for the tractor through its
    // child, while the tractor's own Parent stays nil.
    cannon_->Parent = tractor_;
    tractor_->Child = cannon_;
    tank_->JoinGroup(UsGroups()[L"Alpha"]);
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"tank.UnitTypeName", "Heavy"},
        {"rifleman.Ammo1", "15"},
        {"rifleman.Ammo1Percent", "50"},
        {"tank.Ammo1Percent", "0"}, // no first ammunition in the desc
        {"tank.Ammo2", "2"},
        {"tank.Ammo2Percent", "25"},
        {"tank.CanMove", "true"},
        {"tractor.CanTransport", "true"},
        {"tank.CanTransport", "false"},
        {"cannon.CanBeTransported", "true"},
        {"tractor.CanBeTransported", "false"},
        {"tractor.IsConnected", "true"},
        {"cannon.IsConnected", "true"},
        {"tank.IsConnected", "false"},
        {"tank.Room", "1"},
        {"tractor.CargoCapacity", "2"},
        {"tractor.CargoCount", "1"},
        {"tractor.Parent", "nil"},
        {"cannon.Parent.Name", "Tractor"},
        {"type(tank.Group)", "userdata"},
        {"tractor.Group", "nil"},
        {"tank.Health", "120"},
        {"tank.Unknown", "nil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(state_.Eval(c.expression), c.value) << c.expression;
    // Cannon and tractor hold each other through smart pointers, a ring that is opened here before
    // the fixture goes. The loop above uses EXPECT and not ASSERT, so a failed case still reaches
    // these two lines.
    cannon_->Parent.reset();
    tractor_->Child.reset();
}

TEST_F(UnitScript, OnlyTheGroupIsWrittenByNameOrAsTheGroup) {
    // These are the unit's own keys apart from Group. Writing one has to stop the script with an
    // error that names the key, and the value 1 is the same for each because the refusal does not
    // depend on it.
    for (const char* key : {"UnitTypeName", "Ammo1", "Ammo1Percent", "Ammo2", "Ammo2Percent",
                            "CanMove", "CanTransport", "CanBeTransported", "IsConnected", "Room",
                            "CargoCapacity", "CargoCount", "Parent"}) {
        EXPECT_EQ(ErrorOf(std::string("tank.") + key + " = 1"),
                  AtLine3(std::string("write protected value(") + key + ")"));
    }
    // The two bad values fail in different ways: a string is looked up as a group name and finds
    // nothing, while a number is neither a name nor a group object. Neither attempt may leave the
    // tank in a group.
    EXPECT_EQ(ErrorOf("tank.Group = 'Nobody'"), AtLine3("Incorrect argument"));
    EXPECT_EQ(ErrorOf("tank.Group = 5"), AtLine3("incorrect object"));
    EXPECT_EQ(tank_->GetGroupRef(), nullptr);

    EXPECT_EQ(state_.Run("tank.Group = 'Bravo'"), "");
    EXPECT_EQ(tank_->GetGroupRef(), UsGroups()[L"Bravo"]);
    // The group object replaces the group set by name just before, so the tank moves from Bravo to
    // Alpha without leaving first. Health in the same chunk shows that a key the unit does not
    // know is passed on to the object's own writer.
    EXPECT_EQ(state_.Run("tank.Group = alpha\ntank.Health = 50"), "");
    EXPECT_EQ(tank_->GetGroupRef(), UsGroups()[L"Alpha"]);
    EXPECT_EQ(tank_->Health, 50.0f) << "an object key is written as the object writes it";
}

TEST_F(UnitScript, MovesAndAttacksReplaceTheQueueOrAppendWithTheFlag) {
    EXPECT_EQ(state_.Eval("tank:ChangeDislocation({1, 2, 3})"), "true");
    // This raw pointer is read again after the next orders, to see what became of the first one.
    // That works because a replaced order is marked as interrupted and is still there to be asked,
    // not destroyed at once.
    const GameObjectCommand* first = tank_->MicroAICommands.front().get();
    // The position may be given as one table or as three numbers. Here 4, 5, 6 are the place, 30
    // becomes DistanceToDest, and the last true asks for the order to be appended, so the first
    // order stays untouched.
    EXPECT_EQ(state_.Eval("tank:ChangeDislocation(4, 5, 6, 30, true)"), "true");
    ASSERT_EQ(tank_->MicroAICommands.size(), 2u);
    const auto* appended = Back<objects::ChangeDislocationCommand>(*tank_);
    ASSERT_NE(appended, nullptr);
    EXPECT_EQ(appended->Dislocation, math::vec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(appended->DistanceToDest, 30.0f);
    EXPECT_EQ(appended->GetCmdId(), 11);
    EXPECT_EQ(appended->GetOrderType(), objects::order_types::kScript);
    EXPECT_EQ(first->GetState(), GameObjectCommand::State::New) << "appended behind it";

    // Without the flag the new order replaces what was queued: Assault becomes the last order and
    // the first one turns from New to Interrupted.
    EXPECT_EQ(state_.Eval("tank:Assault({7, 8, 9}, 4)"), "true");
    const auto* assault = Back<objects::AssaultCommand>(*tank_);
    ASSERT_NE(assault, nullptr);
    EXPECT_EQ(assault->GetCmdId(), 12);
    EXPECT_EQ(assault->DistanceToDest, 4.0f);
    EXPECT_EQ(first->GetState(), GameObjectCommand::State::Interrupted) << "replaced";

    // The point on the target is optional and becomes the zero vector when left out. The next call
    // gives it as a table, ahead of the queue flag.
    EXPECT_EQ(state_.Eval("tank:AttackObject(tractor)"), "true");
    const auto* attack = Back<objects::AttackObjectCommand>(*tank_);
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->Object, tractor_);
    EXPECT_EQ(attack->PointOnObject, math::vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(attack->GetCmdId(), 15);
    // The size is measured and not written as a number, since interrupted orders may still stand
    // in the queue. What matters is that the flag adds exactly one.
    const std::size_t before = tank_->MicroAICommands.size();
    EXPECT_EQ(state_.Eval("tank:AttackObject(cannon, {1, 2, 0.5}, true)"), "true");
    ASSERT_EQ(tank_->MicroAICommands.size(), before + 1);
    EXPECT_EQ(Back<objects::AttackObjectCommand>(*tank_)->PointOnObject,
              math::vec3(1.0f, 2.0f, 0.5f));

    EXPECT_EQ(state_.Eval("tank:AttackPlace(3, 0, 4, true)"), "true");
    const auto* place = Back<objects::AttackPlaceCommand>(*tank_);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->Position, math::vec3(3.0f, 0.0f, 4.0f));
    EXPECT_EQ(place->GetCmdId(), 16);
}

TEST_F(UnitScript, MoveToZoneIsQueuedOnceWhileItLeadsTheQueue) {
    EXPECT_EQ(state_.Eval("tank:MoveToZone('North')"), "true");
    // The second call names the same zone by its number, 1, where the first used its name. It is
    // refused with false even though it asks to be appended, so the queue keeps its single order.
    EXPECT_EQ(state_.Eval("tank:MoveToZone(1, true)"), "false");
    ASSERT_EQ(tank_->MicroAICommands.size(), 1u);
    const auto* move = Back<objects::MoveToZoneCommand>(*tank_);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->Zone, 1);
    EXPECT_EQ(move->DistanceToDest, 0.0f);
    EXPECT_EQ(move->GetCmdId(), 42);

    EXPECT_EQ(ErrorOf("tank:MoveToZone('Empty')"), AtLine3("Empty Zone"));
    EXPECT_EQ(ErrorOf("tank:MoveToZone()"), AtLine3("Incorrect argument"));
    // An unknown zone is the lookup's failure: reported, and the script goes on.
    EXPECT_EQ(state_.Run("r = select('#', tank:MoveToZone('Nowhere'))"), "");
    // The select('#') call counts the returned values. 0 means that the failed call returned
    // nothing at all, which a plain comparison could not tell from a returned nil.
    EXPECT_EQ(state_.Eval("r"), "0");
    ASSERT_EQ(state_.Alerts().size(), 1u);
    EXPECT_NE(state_.Alerts().front().find("MoveToZone: Error in Lua("), std::string::npos);
    // None of the refused or failed calls above may have added to the queue or emptied it.
    EXPECT_EQ(tank_->MicroAICommands.size(), 1u);
}

TEST_F(UnitScript, TowingAndUnloadingAreRefusedWithoutTheirAbilityOrEnabledBit) {
    // With both enabled bits off, Disconnect and Unload have to answer false although the tractor
    // can tow and has a passenger aboard.
    tractor_->EnabledOrders &= ~(objects::order_bits::kTow | objects::order_bits::kUnload);
    EXPECT_EQ(state_.Eval("tractor:ChangeDislocation({1, 0, 1})"), "true");
    // An order is queued first and the queue copied, so that a refused call which still replaced
    // or appended something would show up in the comparison. Against an empty queue a wrongful
    // replacement could pass unseen.
    const objects::CommandQueue queued = tractor_->MicroAICommands;
    EXPECT_EQ(state_.Eval("tank:Connect(cannon)"), "false") << "a tank does not tow";
    EXPECT_EQ(state_.Eval("tractor:Connect(tank)"), "false") << "a tank is not towed";
    EXPECT_EQ(state_.Eval("tractor:Disconnect()"), "false");
    EXPECT_EQ(state_.Eval("tractor:Unload()"), "false");
    EXPECT_EQ(tractor_->MicroAICommands, queued);
    EXPECT_TRUE(tank_->MicroAICommands.empty());

    // The tow bit is still off at this point and Connect is accepted all the same: it goes by the
    // abilities of the two units. The bits are switched back on only afterwards, for Disconnect
    // and Unload.
    EXPECT_EQ(state_.Eval("tractor:Connect(cannon, true)"), "true");
    const auto* connect = Back<objects::ConnectCommand>(*tractor_);
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(connect->Object, cannon_);
    EXPECT_EQ(connect->GetCmdId(), 18);
    tractor_->EnabledOrders |= objects::order_bits::kTow | objects::order_bits::kUnload;
    // Disconnecting has no order class of its own. It is a ConnectCommand with a null Object, told
    // apart from a real connect by its command id, 19 instead of 18.
    EXPECT_EQ(state_.Eval("tractor:Disconnect(true)"), "true");
    const auto* disconnect = Back<objects::ConnectCommand>(*tractor_);
    ASSERT_NE(disconnect, nullptr);
    EXPECT_EQ(disconnect->Object, nullptr);
    EXPECT_EQ(disconnect->GetCmdId(), 19);
    EXPECT_EQ(state_.Eval("tractor:Unload(true)"), "true");
    const auto* unload = Back<objects::UnloadAllCommand>(*tractor_);
    ASSERT_NE(unload, nullptr);
    EXPECT_EQ(unload->GetCmdId(), 25);
    // Connect, Disconnect and Unload were each called with the flag, so exactly three orders stand
    // behind the ones copied earlier.
    EXPECT_EQ(tractor_->MicroAICommands.size(), queued.size() + 3);
}

TEST_F(UnitScript, BoardAndTheGroupOrdersNeedTheQueueFlag) {
    // Unlike the moves and attacks, where a missing flag means replacing the queue, Board fails
    // without it. The barn call does pass the flag, so there it is the target that is refused.
    EXPECT_EQ(ErrorOf("rifleman:Board(tractor)"), AtLine3("Incorrect argument"));
    EXPECT_EQ(ErrorOf("rifleman:Board(barn, false)"), AtLine3("Incorrect argument"))
        << "a house takes nobody this way";
    EXPECT_EQ(state_.Eval("rifleman:Board(tractor, false)"), "true");
    const auto* board = Back<objects::BoardCommand>(*rifleman_);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->Object, tractor_);
    EXPECT_EQ(board->GetCmdId(), 21);
    // A dying carrier is no script error: the call answers false and queues nothing. The flag is
    // taken off again so that the tractor is whole for the rest of the test.
    tractor_->SetFlags(of::kDying);
    EXPECT_EQ(state_.Eval("rifleman:Board(tractor, true)"), "false");
    tractor_->ClearFlags(of::kDying);
    EXPECT_EQ(rifleman_->MicroAICommands.size(), 1u);

    EXPECT_EQ(ErrorOf("tank:ChangeGroup('Alpha')"), AtLine3("Incorrect argument"));
    EXPECT_EQ(ErrorOf("tank:ChangeGroup(5, true)"), AtLine3("incorrect object"));
    // The cases build on each other. The failed calls above queued nothing, so the first case
    // starts from an empty queue and the counts run 1, 2, 3. A group object is stored by its name,
    // and nil is stored as an empty name.
    const struct {
        const char* call;
        const wchar_t* name;
        std::size_t queued;
    } cases[] = {
        {"tank:ChangeGroup('Alpha', false)", L"Alpha", 1},
        {"tank:ChangeGroup(alpha, true)", L"Alpha", 2},
        {"tank:ChangeGroup(nil, true)", L"", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(state_.Eval(c.call), "true") << c.call;
        const auto* change = Back<objects::ChangeGroupCommand>(*tank_);
        ASSERT_NE(change, nullptr) << c.call;
        EXPECT_EQ(change->GroupName, c.name) << c.call;
        EXPECT_EQ(change->GetCmdId(), 40);
        EXPECT_EQ(tank_->MicroAICommands.size(), c.queued) << c.call;
    }
    EXPECT_EQ(state_.Eval("tractor:ChangeCargoGroup('Bravo', false)"), "true");
    const auto* cargo = Back<objects::ChangeCargoGroupCommand>(*tractor_);
    ASSERT_NE(cargo, nullptr);
    EXPECT_EQ(cargo->GroupName, L"Bravo");
}

TEST_F(UnitScript, ContainedUnitsGetNoOrderAndBadArgumentsStopTheScriptAtTheirLine) {
    // These callers sit inside another unit, the crewman in the tank and the rider in the tractor.
    // The expected answer is no value at all, which differs from the false that a free unit gets
    // for a refused order.
    for (const char* call : {"crewman:ChangeDislocation({1, 0, 1})", "rider:Assault({1, 0, 1})",
                             "crewman:MoveToZone('North')", "rider:AttackObject(tank)",
                             "crewman:AttackPlace({1, 0, 1})", "crewman:Connect(cannon)",
                             "rider:Disconnect()", "rider:Unload()"}) {
        EXPECT_EQ(state_.Run(std::string("r = select('#', ") + call + ")"), "") << call;
        EXPECT_EQ(state_.Eval("r"), "0") << call;
    }
    EXPECT_TRUE(tank_->Crew.Members.front()->MicroAICommands.empty());
    EXPECT_TRUE(rider_->MicroAICommands.empty());

    const auto nobody = Place<objects::Vehicle>(HouseWorld::kLuTractor, {5.0f, 0.0f, 5.0f}, axis_);
    // An Id of 0 makes this vehicle count as the null object. AttackObject turns it down as a bad
    // argument at the script's line, while Board gets as far as the order itself, whose refusal
    // ends up in the alerts.
    nobody->Id = 0;
    Bind("nobody", nobody);
    // Calls written with a dot pass the unit by hand, so a number or the barn can be put in the
    // caller's place. The table {1, 2} lacks its third coordinate, and 0/0 gives a distance that
    // is not a number.
    const struct {
        const char* statement;
        const char* error;
    } cases[] = {
        {"tank:ChangeDislocation()", "Incorrect argument"},
        {"tank:ChangeDislocation({1, 2})", "Incorrect argument"},
        {"tank:ChangeDislocation({1, 2, 3}, 0/0)", "Incorrect argument"},
        {"tank:Assault('here')", "Incorrect argument"},
        {"tank.ChangeDislocation(5, {1, 2, 3})", "incorrect object"},
        {"tank:AttackObject()", "Incorrect argument"},
        {"tank:AttackObject(nil, true)", "Incorrect argument"},
        {"tank:AttackObject(nobody)", "Incorrect argument"},
        {"tank:AttackObject(5)", "incorrect object"},
        {"tank:AttackPlace()", "Incorrect argument"},
        {"tractor:Connect(barn)", "incorrect object"},
        {"tank.Connect(barn, cannon)", "incorrect object"},
        {"tank.Unload(barn)", "incorrect object"},
        {"tank.Board(barn, tractor, true)", "incorrect object"},
        {"tank.ChangeGroup(5, 'Alpha', true)", "incorrect object"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.statement), AtLine3(c.error)) << c.statement;
    // Each statement was turned down before an order was queued, for the tank as well as for the
    // tractor.
    EXPECT_TRUE(tank_->MicroAICommands.empty());
    EXPECT_TRUE(tractor_->MicroAICommands.empty());

    // The order refuses the null object as its target: reported, and the script goes on.
    EXPECT_EQ(state_.Run("r = select('#', rifleman:Board(nobody, true))"), "");
    EXPECT_EQ(state_.Eval("r"), "0");
    ASSERT_EQ(state_.Alerts().size(), 1u);
    EXPECT_NE(state_.Alerts().front().find("Board: Error in Lua("), std::string::npos);
    EXPECT_NE(state_.Alerts().front().find("Board: incorrect target"), std::string::npos);
    EXPECT_TRUE(rifleman_->MicroAICommands.empty());
}

TEST_F(UnitScript, ANewMovingStyleReplansOnlyAMovementThatGoesOn) {
    // Each case starts in UMS_Moving, and only the plain moving flag may send the unit back to
    // pathfinding. A movement that is suspending, already suspended or not under way keeps its
    // state when the style changes.
    const struct {
        const char* situation;
        std::uint32_t movingFlags;
        std::int32_t state;
    } cases[] = {
        {"moving", objects::moving_flags::kMoving, objects::UMS_Pathfinding},
        {"suspending", objects::moving_flags::kMoving | objects::moving_flags::kSuspending,
         objects::UMS_Moving},
        {"suspended", objects::moving_flags::kMoving | objects::moving_flags::kSuspended,
         objects::UMS_Moving},
        {"standing", 0, objects::UMS_Moving},
    };
    for (const auto& c : cases) {
        tank_->MovingFlags = c.movingFlags;
        tank_->NextUnitStateRef().MovingState = objects::UMS_Moving;
        tank_->SetMovingStyle(1);
        EXPECT_EQ(tank_->MovingStyle, 1) << c.situation;
        EXPECT_EQ(tank_->NextUnitState().MovingState, c.state) << c.situation;
        // Back to 0, so that the next case again makes a real change from 0 to 1.
        tank_->MovingStyle = 0;
    }
    tank_->MovingFlags = 0;
}

// The lines after the six of every object.
std::vector<std::string> UnitDebugLines(objects::Unit& unit) {
    // DrawDebugText takes no renderer as an argument, so one has to exist, with its screen log
    // switched on, before the unit is asked to draw.
    render::Renderer* renderer = CreateRenderer(render::ConsoleRendererKind);
    renderer->EnableScreenLog(true);
    unit.DrawDebugText();
    std::vector<std::string> lines;
    int index = 0;
    for (const render::ScreenLog::Message& message : renderer->GetScreenLog().GetMessages()) {
        EXPECT_EQ(message.ColorIndex, render::ScreenLog::kErrorColor);
        // The index counts each message, so numbers 0 to 5 are passed over and the unit's own
        // lines begin with the seventh. The texts are copied because the log goes away with the
        // renderer.
        if (index++ >= 6) lines.push_back(common::ToAnsi(message.Text));
    }
    DeleteRenderer();
    return lines;
}

TEST_F(UnitScript, TheDebugTextNamesTheGunAndMovingStates) {
    // The ability to fire decides the layout: with it the text has an ammunition line, a gun line
    // and a target line, seven lines in all.
    tank_->AbilityFlags |= af::kCanFire;
    tank_->Armament.Ammo1 = 12;
    tank_->Armament.Ammo2 = 3;
    tank_->Armament.Guns.resize(1);
    tank_->Armament.Guns.front().TargetObject = tractor_;
    tank_->MovingFlags = 0x21;
    tank_->AimingWholeUnitState = 2;
    // The flags are formatted from the tank's present value, since they come from how the fixture
    // set it up and would be brittle as a fixed number.
    const std::string objectFlags = [&] {
        char text[32];
        std::snprintf(text, sizeof text, "GameObjectFlags: 0x%08x", tank_->GameObjectFlags);
        return std::string(text);
    }();
    // The two states vary together to save cases, though they are independent. A number without a
    // name still prints its label, followed by nothing, as gun states 3, 4, 5 and 12 and moving
    // state 15 show.
    const struct {
        std::int32_t gunState;
        std::int32_t movingState;
        const char* gunName;
        const char* movingName;
    } cases[] = {
        {0, 0, "GS_Idle", "UMS_Stopped"},
        {2, 1, "GS_MoveToDirect", "UMS_Pathfinding"},
        {3, 9, "", "UMS_Suspended"},
        {4, 13, "", "UMS_Moving"},
        {5, 14, "", "UMS_NotMovable"},
        {11, 7, "GS_Grenade", "UMS_NewCommand"},
        {12, 15, "", ""},
    };
    for (const auto& c : cases) {
        // Both numbers go into the next state, of the gun and of the unit, because that is the one
        // the debug text prints.
        tank_->Armament.Guns.front().Next.State = c.gunState;
        tank_->NextUnitStateRef().MovingState = c.movingState;
        EXPECT_EQ(UnitDebugLines(*tank_),
                  (std::vector<std::string>{
                      "UnitAmmo: 12/3", std::string("Gun state: ") + c.gunName,
                      "TargetObject Id: " + std::to_string(tractor_->Id),
                      std::string("Moving state: ") + c.movingName, "MovingFlags: 0x00000021",
                      objectFlags, "AimingWholeUnitState: 2"}))
            << c.gunState;
    }
    // Clearing the guns drops the reference to the tractor that the gun held as its target, and
    // the moving values go back to rest before the fixture is torn down.
    tank_->Armament.Guns.clear();
    tank_->MovingFlags = 0;
    tank_->NextUnitStateRef().MovingState = 0;
    // The tractor was not given the ability to fire, so the single line "Can't fire" stands in for
    // the ammunition, gun and target lines, which leaves five.
    EXPECT_EQ(UnitDebugLines(*tractor_),
              (std::vector<std::string>{
                  "Can't fire", "Moving state: UMS_Stopped", "MovingFlags: 0x00000000",
                  [&] {
                      char text[32];
                      std::snprintf(text, sizeof text, "GameObjectFlags: 0x%08x",
                                    tractor_->GameObjectFlags);
                      return std::string(text);
                  }(),
                  "AimingWholeUnitState: 0"}));
}

// An airfield with three fixed seats: the launch functions pick the parked airplane of their
// kind and queue its start on the airfield.
class UnitScriptLaunch : public ::testing::Test {
protected:
    UnitScriptLaunch() {
        // The two descs share name and health and differ in type and icon. The type is what the
        // launch functions choose by. The icon is copied into the start order, so it tells the
        // tests which airplane was picked.
        for (const auto& [name, type, icon] :
             {std::tuple{kScoutDesc, 0, 4}, std::tuple{kBomberDesc, 2, 9}}) {
            boost::intrusive_ptr<objects::AirplaneDesc> desc(new objects::AirplaneDesc);
            desc->Name = L"Plane";
            desc->Health = 50.0f;
            desc->AirplaneType = type;
            desc->IconIndex = icon;
            world_.WriteDesc(name, desc);
        }
        objects::Unit::LuaBindOrders(state_.GetLua(), L"Airfield");
        airfield_ = Make<objects::Airfield>(SeaAirWorld::kAirfield);
        state_.SetGlobal("field", [this](Lua& lua) { return airfield_->PushToLua(lua); });
    }
    // The body runs while the members still exist, so the objects are deactivated with the world
    // and the script state in place.
    ~UnitScriptLaunch() override {
        for (const objects::GameObjectPtr& object : made_)
            object->Deactivate();
    }

    template <class Kind>
    boost::intrusive_ptr<Kind> Make(const std::wstring& desc) {
        const auto object = SeaAirWorld::Make<Kind>(desc);
        made_.push_back(object);
        return object;
    }

    using SeaAirWorld = sea_air_testing::SeaAirWorld;
    static constexpr const wchar_t* kScoutDesc = L"Units/scout.dsc";
    static constexpr const wchar_t* kBomberDesc = L"Units/bomber.dsc";
    // Declared first, so the world is built before the script state and the objects and is
    // destroyed after them.
    SeaAirWorld world_;
    script_testing::ScriptTestState state_;
    boost::intrusive_ptr<objects::Airfield> airfield_;
    std::vector<objects::GameObjectPtr> made_;
};

TEST_F(UnitScriptLaunch, TheCarrierStartsItsFirstAirplaneOfTheKind) {
    EXPECT_EQ(state_.Eval("select('#', field:SendScout({1, 0, 2}))"), "0") << "none parked";
    const auto grounded = Make<objects::Airplane>(kScoutDesc);
    // This scout has the right type and is seated ahead of the others, so the missing air mark is
    // the one thing that can keep it from being chosen.
    grounded->GameObjectFlags &= ~objects::object_flags::kAir;
    airfield_->AddPassenger(grounded, -1);
    EXPECT_EQ(state_.Eval("select('#', field:SendScout({1, 0, 2}))"), "0")
        << "a scout without the air mark is none";
    airfield_->AddPassenger(Make<objects::Airplane>(kBomberDesc), -1);
    airfield_->AddPassenger(Make<objects::Airplane>(kScoutDesc), -1);
    // With a scout and a bomber parked, asking for a third kind returns no value and queues
    // nothing; no other airplane is sent in its place.
    EXPECT_EQ(state_.Eval("select('#', field:SendInterceptor({1, 0, 2}))"), "0");
    EXPECT_TRUE(airfield_->MicroAICommands.empty());

    // The scout order goes into an empty queue and the bomber is appended by its flag, so front
    // and back below are the scout and the bomber in that order.
    EXPECT_EQ(state_.Eval("field:SendScout({100, 0, 200})"), "true");
    EXPECT_EQ(state_.Eval("field:SendBomber({5, 0, 6}, true)"), "true");
    ASSERT_EQ(airfield_->MicroAICommands.size(), 2u);
    const auto* scout =
        dynamic_cast<const objects::StartPlane*>(airfield_->MicroAICommands.front().get());
    const auto* bomber =
        dynamic_cast<const objects::StartPlane*>(airfield_->MicroAICommands.back().get());
    ASSERT_NE(scout, nullptr);
    ASSERT_NE(bomber, nullptr);
    EXPECT_EQ(scout->IconIndex, 4);
    EXPECT_EQ(scout->Position, math::vec3(100.0f, 0.0f, 200.0f));
    EXPECT_EQ(scout->GetCmdId(), 17);
    EXPECT_EQ(scout->GetOrderType(), objects::order_types::kScript);
    EXPECT_EQ(bomber->IconIndex, 9);

    // A launch takes its target as a table. Three loose numbers, which ChangeDislocation accepts,
    // are an error here, and neither call may change the two queued orders.
    for (const char* call : {"field:SendScout()", "field:SendScout(1, 0, 2)"}) {
        EXPECT_EQ(state_.Run(std::string("local x = 1\nx = 2\n") + call),
                  "[string \"t\"]:3: Incorrect argument")
            << call;
    }
    EXPECT_EQ(airfield_->MicroAICommands.size(), 2u);
}

// A scout that died on its seat, killed there or loaded dead as a mission saved with its wreck
// seated holds it, is no scout to send: the live one behind it goes, with its own kind.
TEST_F(UnitScriptLaunch, AWreckOnASeatIsNoAirplaneToSend) {
    // The second scout has the same type 0 but icon 6 instead of 4. Both would suit SendScout, so
    // the icon in the order shows whether the wreck or the live airplane was taken.
    constexpr const wchar_t* kOtherScout = L"Units/scout2.dsc";
    boost::intrusive_ptr<objects::AirplaneDesc> other(new objects::AirplaneDesc);
    other->Name = L"Plane";
    other->Health = 50.0f;
    other->AirplaneType = 0;
    other->IconIndex = 6;
    world_.WriteDesc(kOtherScout, other);
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed on its seat" : "loaded dead on its seat");
        // The pointers are reset and the list is not cleared, so the airfield keeps its number of
        // seats while the second round starts with all of them free.
        for (objects::GameObjectPtr& seat : airfield_->Passengers.Members)
            seat.reset();
        const auto wreck = Make<objects::Airplane>(kScoutDesc);
        airfield_->AddPassenger(wreck, -1);
        airfield_->AddPassenger(Make<objects::Airplane>(kOtherScout), -1);
        if (killed) {
            // It enters the container before it dies, so that it dies as a seated airplane. The
            // other branch sets just the dead flag, without the steps of dying, so the choice has
            // to go by the airplane's state and not by what Die did to the seat.
            wreck->EnterContainer(airfield_->GetPassengerSeatTransform(0), airfield_);
            wreck->Die(objects::GameObject::Remains::Without);
        } else {
            wreck->GameObjectFlags |= objects::object_flags::kDead;
        }
        airfield_->MicroAICommands.clear();
        EXPECT_EQ(state_.Eval("field:SendScout({100, 0, 200})"), "true");
        ASSERT_EQ(airfield_->MicroAICommands.size(), 1u);
        const auto* start =
            dynamic_cast<const objects::StartPlane*>(airfield_->MicroAICommands.front().get());
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->IconIndex, 6) << "the live scout's kind";
    }
}

} // namespace
