// The script class every object type has: its properties read and written, the errors a script
// gets, the objects its readers refuse, and the four methods.
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/ScriptWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"

#include <gtest/gtest.h>

namespace {

using house_testing::HouseWorld;
namespace of = objects::object_flags;
namespace cf = objects::class_flags;

// A manned tank of the Axis at (10, 0, 20), a tractor with a soldier aboard, a barn; the
// classes of their types and the player's.
class ObjectScript : public script_testing::ScriptWorld {
protected:
    // The classes have to be registered before Bind runs: an object whose type has no class in the
    // Lua state pushes nothing, as the last test of this fixture shows.
    ObjectScript() {
        Lua& lua = state_.GetLua();
        objects::Player::RegisterLuaClass(lua);
        for (const wchar_t* type : {L"Tank", L"Vehicle", L"Soldier", L"House"})
            objects::GameObject::RegisterLuaClass(lua, type);
        tank_ = Place<objects::Tank>(HouseWorld::kLuTank, {10.0f, 0.0f, 20.0f}, axis_);
        tractor_ = Place<objects::Vehicle>(HouseWorld::kLuTractor, {-10.0f, 0.0f, 0.0f}, axis_);
        rider_ = Make<objects::Soldier>(HouseWorld::kRifleman, axis_);
        // Boarding is set from both ends, the vehicle taking its passenger and the soldier his
        // container. The tractor gets no global of its own, so scripts reach it through
        // rider.Container.
        tractor_->InsertPassenger(rider_);
        rider_->SetContainer(tractor_);
        barn_ = Place<objects::House>(HouseWorld::kBarn, {30.0f, 0.0f, 30.0f}, axis_);
        Bind("tank", tank_);
        Bind("rider", rider_);
        Bind("barn", barn_);
        Bind("axis", axis_);
        Bind("reds", reds_);
    }

    boost::intrusive_ptr<objects::Tank> tank_;
    boost::intrusive_ptr<objects::Vehicle> tractor_;
    boost::intrusive_ptr<objects::Soldier> rider_;
    boost::intrusive_ptr<objects::House> barn_;
};

// Eval hands its result back as text, so numbers, booleans and nil are compared as the strings Lua
// prints: 15.0f is expected as "15" and a missing value as "nil".
TEST_F(ObjectScript, EveryObjectShowsItsPropertiesAsItHasThem) {
    // Fuel is set so that the percentage is a round number: 15 shown as 25 percent corresponds to
    // a capacity of 60, since 15 / 60 = 0.25.
    tank_->Fuel = 15.0f;
    tank_->TargetCost = 7;
    // The two types are written to the desc and TargetCost to the object itself, yet the script
    // reads all three as plain properties of the tank.
    HouseWorld::Desc(HouseWorld::kLuTank).UnitType = 4;
    HouseWorld::Desc(HouseWorld::kLuTank).TargetType = 2;
    const struct {
        const char* expression;
        std::string value;
    } cases[] = {
        {"tank.Id", std::to_string(tank_->Id)},
        {"tank.ObjectClass", "Tank"},
        {"tank.Name", "Panzer"},
        {"tank.Desc.Health", "120"},
        {"tank.DescName", "Units/panzer.dsc"},
        {"tank.PlayerId", "1"},
        {"tank.AllianceId", "1"},
        {"tank.Ammo", "0"},
        {"tank.AmmoPercent", "0"}, // the desc allows none
        {"tank.Fuel", "15"},
        {"tank.FuelPercent", "25"},
        {"tank.IsCargo", "false"},
        {"rider.IsCargo", "true"},
        {"tank.UnitType", "4"},
        {"tank.TargetType", "2"},
        {"tank.TargetCost", "7"},
        {"tank.Container", "nil"},
        {"rider.Container.Name", "Tractor"},
        {"tank.Player.Name", "Axis"},
        {"tank.Health", "120"},
        {"table.concat(tank.Position, ' ')", "10 0 20"},
        {"tank.Angle", "0"},
        {"barn.Room", "2"},
        {"tank.Unknown", "nil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(state_.Eval(c.expression), c.value) << c.expression;
}

TEST_F(ObjectScript, WritesTakeEffectAsEachPropertySays) {
    // Run returns the error text, so an empty string means that the whole chunk went through. The
    // globals low and before keep values from the middle of the chunk, which the later writes
    // would otherwise hide from the checks below.
    EXPECT_EQ(state_.Run("tank.Health = 0.5\n"
                         "low = tank.Health\n"
                         "tank.Health = 44\n"
                         "tank.Position = {1, 2, 3}\n"
                         "before = table.concat(tank.Position, ' ')\n"
                         "tank.Angle = 4\n"
                         "tank.Player = reds\n"
                         "tank.Note = 'kept'\n"),
              "");
    // A health of 0.5 reads back as 0, while the later 44 is kept as written. DecreaseHealth
    // likewise leaves no fraction below one point.
    EXPECT_EQ(state_.Eval("low"), "0");
    EXPECT_EQ(tank_->Health, 44.0f);
    EXPECT_EQ(state_.Eval("before"), "10 0 20") << "the current state until the change applies";
    // Position and angle go into the next state, so the C++ side sees them there at once while the
    // script still reads the old place until ApplyChanges.
    EXPECT_EQ(tank_->NextState().Transformation.GetPosition(), math::vec3(1.0f, 2.0f, 3.0f));
    // The heading comes back within one half turn of zero: 4 radians lie past pi, so a full turn
    // is taken off, 4 - 6.2832 = -2.2832. The tolerance covers float rounding on the way through
    // the transformation.
    EXPECT_NEAR(tank_->NextState().Transformation.GetHeading(), 4.0f - 2.0f * 3.14159265f, 1e-5f);
    EXPECT_TRUE(tank_->GameObjectFlags & of::kTransformChanged);
    tank_->ApplyChanges();
    EXPECT_EQ(state_.Eval("table.concat(tank.Position, ' ')"), "1 2 3");
    EXPECT_EQ(tank_->GetPlayer(), reds_);
    EXPECT_EQ(state_.Eval("tank.Note"), "kept") << "a key of no property stays with the object";
}

// Three kinds of refusal are told apart: writing something read-only, a value of the wrong type or
// not finite (0/0 is NaN, 1/0 is infinity), and a wrong object. Numeric strings are not converted,
// so '10' is refused as a health. The methods are called with a dot, which puts the first argument
// in the place of the object itself.
TEST_F(ObjectScript, WrongWritesAndWrongObjectsStopTheScriptAtItsLine) {
    const struct {
        const char* statement;
        const char* error;
    } cases[] = {
        {"tank.Id = 5", "write protected value(Id)"},
        {"tank.Container = tank", "write protected value(Container)"},
        {"tank.Die = 1", "write protected field(Die)"},
        {"tank.Health = '10'", "Incorrect argument"},
        {"tank.Health = 0/0", "Incorrect argument"},
        {"tank.Position = 1", "Incorrect argument"},
        {"tank.Position = {1, 2}", "Incorrect argument"},
        {"tank.Angle = 1/0", "Incorrect argument"},
        {"tank.Player = 2", "incorrect object"},
        {"tank.Player = tank", "incorrect object"},
        {"tank.Die(5)", "incorrect object"},
        {"tank.Die({})", "incorrect object"},
        {"tank.Die(axis)", "incorrect object"},
        {"tank.SetStrategic('tank')", "incorrect object"},
    };
    for (const auto& c : cases) {
        // On the third line: the message names the line of the statement.
        EXPECT_EQ(state_.Run(std::string("local x = 1\nx = 2\n") + c.statement + "\n"),
                  std::string("[string \"t\"]:3: ") + c.error)
            << c.statement;
    }
    // The refused writes left nothing behind: health and owner are still those the fixture set.
    EXPECT_EQ(tank_->Health, 120.0f);
    EXPECT_EQ(tank_->GetPlayer(), axis_);
}

// What a script can do to the script objects it holds never makes a reader take an object of
// the wrong kind or one it let go.
TEST_F(ObjectScript, ReadersRefuseWhatIsNoLiveObjectOfTheirKind) {
    // newproxy(true) is the Lua 5.1 function that makes an empty userdata with a metatable of its
    // own, so a script can build objects that look right from outside. The other chunks swap
    // method tables, rename a class or call __gc by hand, and in each case the expected answer is
    // an error instead of a cast to the wrong type.
    const struct {
        const char* name;
        const char* chunk;
    } cases[] = {
        {"a bare userdata", "tank.Die(newproxy(true))"},
        {"a bare userdata naming a class",
         "local p = newproxy(true)\ngetmetatable(p)._Class = 'Tank'\ntank.Die(p)"},
        {"the desc's pointer object", "for _, v in pairs(tank.Desc) do\n"
                                      "  if type(v) == 'userdata' then tank.Die(v) end\nend"},
        {"a player under the objects' methods",
         "getmetatable(axis).Static = getmetatable(tank).Static\naxis:Die()"},
        {"a player's property read through the objects' handler",
         "getmetatable(axis).Static = getmetatable(tank).Static\nlocal h = axis.Health"},
        {"a player whose class was renamed", "getmetatable(axis)._Class = 'Tank'\ntank.Die(axis)"},
        {"an object after its __gc", "local t = barn\ngetmetatable(t).__gc(t)\nt:Die()"},
        {"a property of an object after its __gc",
         "local t = barn\ngetmetatable(t).__gc(t)\nlocal h = t.Health"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The chunks edit the metatable of axis and run the __gc of barn, so both globals are
        // bound again before each case. Without this a case could fail because of what the
        // previous one did.
        ScriptWorld::Bind("axis", axis_);
        ScriptWorld::Bind("barn", barn_);
        const std::string error = state_.Run(c.chunk);
        EXPECT_NE(error.find("incorrect object"), std::string::npos) << error;
        // The chunks change the player's class tables as well, so the class is registered again
        // before the next binding.
        objects::Player::RegisterLuaClass(state_.GetLua());
    }
    // An order here would mean that one of the refused calls had reached the tank after all.
    EXPECT_TRUE(tank_->MicroAICommands.empty());
}

// The four methods on objects alive, dying, dead and off the map.
TEST_F(ObjectScript, TheMethodsRefuseDyingAndDeadObjects) {
    // Each row gives the flags to set and the expected answers; others serves both SetSelectable
    // and SetStrategic. Only the last row tells the methods apart: an object off the map can still
    // be told to die, but not to disappear a second time.
    const struct {
        const char* state;
        std::uint32_t flags;
        const char* die;
        const char* disappear;
        const char* others;
    } cases[] = {
        {"alive", 0, "true", "true", "true"},
        {"dying", of::kDying, "nil", "nil", "nil"},
        {"dead", of::kDead, "nil", "nil", "nil"},
        {"off the map", of::kRemoved, "true", "nil", "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        tank_->MicroAICommands.clear();
        // All three state bits are cleared before the row's own are set, because the same tank
        // goes through every case.
        tank_->ClearFlags(of::kDying | of::kDead | of::kRemoved);
        tank_->SetFlags(c.flags);
        EXPECT_EQ(state_.Eval("tank:Die()"), c.die);
        // The order left by Die is dropped so that Disappear is judged by the object's flags
        // alone.
        tank_->MicroAICommands.clear();
        EXPECT_EQ(state_.Eval("tank:Disappear()"), c.disappear);
        EXPECT_EQ(state_.Eval("tank:SetSelectable()"), c.others);
        EXPECT_EQ(state_.Eval("tank:SetStrategic()"), c.others);
    }
}

TEST_F(ObjectScript, DieAndDisappearQueueScriptOrdersInPlaceOfOrBehindTheOthers) {
    // With true as its argument Disappear goes behind the queued Die, so both orders remain, in
    // the order of the calls.
    EXPECT_EQ(state_.Run("tank:Die()\ntank:Disappear(true)"), "");
    ASSERT_EQ(tank_->MicroAICommands.size(), 2u);
    const objects::GameObjectCommand& die = *tank_->MicroAICommands.front();
    EXPECT_NE(dynamic_cast<const objects::DieCommand*>(&die), nullptr);
    EXPECT_NE(dynamic_cast<const objects::DisappearCommand*>(tank_->MicroAICommands.back().get()),
              nullptr);
    for (const auto& order : tank_->MicroAICommands) {
        // Both orders carry the same command id and order type, so the class checked by the casts
        // above is what distinguishes them.
        EXPECT_EQ(order->GetCmdId(), 39);
        EXPECT_EQ(order->GetOrderType(), objects::order_types::kScript);
    }
    // With false the new order takes over, but the older ones are not erased: the queue grows from
    // two to three, and the first two are marked as interrupted.
    EXPECT_EQ(state_.Run("tank:Die(false)"), "");
    ASSERT_EQ(tank_->MicroAICommands.size(), 3u);
    // The queued ones are interrupted in favour of the new one.
    const auto states = [this] {
        std::vector<objects::GameObjectCommand::State> found;
        for (const auto& order : tank_->MicroAICommands)
            found.push_back(order->GetState());
        return found;
    }();
    using State = objects::GameObjectCommand::State;
    EXPECT_EQ(states, (std::vector<State>{State::Interrupted, State::Interrupted, State::New}));
}

// A trench's tick carries out no orders: a script order queued on it would stay new for good,
// so it is refused as on a dying object.
TEST_F(ObjectScript, DieAndDisappearRefuseAnObjectThatCarriesOutNoOrders) {
    // The fixture does not register this type, and without a class the trench could not be bound.
    objects::GameObject::RegisterLuaClass(state_.GetLua(), L"Trench");
    const boost::intrusive_ptr<objects::Trench> trench(new objects::Trench);
    // The trench is built by its constructor instead of through CreateGameObject, so it gets its
    // id by hand.
    trench->Id = 900;
    Bind("trench", trench);
    for (const char* call :
         {"trench:Die()", "trench:Die(true)", "trench:Disappear()", "trench:Disappear(true)"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(state_.Eval(call), "nil");
        // Returning nil is not enough; the queue must also stay empty, with and without the
        // argument that appends.
        EXPECT_TRUE(trench->MicroAICommands.empty());
    }
    // The other two methods still answer.
    EXPECT_EQ(state_.Eval("trench:SetStrategic()"), "true");
}

TEST_F(ObjectScript, SelectableAndStrategicFlagsFollowTheArgumentTrueWhenLeftOut) {
    // The bit is cleared first so that finding it set afterwards proves the script call did it.
    barn_->ClassFlags &= ~cf::kSelectable;
    EXPECT_EQ(state_.Run("barn:SetSelectable()\ntank:SetStrategic()"), "");
    EXPECT_TRUE(barn_->ClassFlags & cf::kSelectable);
    // Two separate bits are involved: the one in ClassFlags says that the object can be selected
    // at all, the one in GameObjectFlags that the current player may select it.
    EXPECT_TRUE(barn_->GameObjectFlags & of::kSelectable) << "owned by the current player";
    EXPECT_TRUE(tank_->GameObjectFlags & of::kStrategic);

    EXPECT_EQ(state_.Run("barn:SetSelectable(false)\ntank:SetStrategic(false)"), "");
    EXPECT_FALSE(barn_->ClassFlags & cf::kSelectable);
    EXPECT_FALSE(tank_->GameObjectFlags & of::kStrategic);

    // Another player's object becomes selectable, but not by the current player.
    barn_->SetPlayer(reds_);
    EXPECT_EQ(state_.Run("barn:SetSelectable(true)"), "");
    EXPECT_TRUE(barn_->ClassFlags & cf::kSelectable);
    EXPECT_FALSE(barn_->GameObjectFlags & of::kSelectable);
}

TEST_F(ObjectScript, AnObjectOfATypeWithoutClassIsNotPushed) {
    // This second Lua state has no classes registered. PushToLua returns the number of values it
    // pushed, so 0 has to go with an untouched stack.
    Lua bare;
    EXPECT_EQ(tank_->PushToLua(bare), 0);
    EXPECT_EQ(bare.GetTop(), 0);
}

} // namespace
