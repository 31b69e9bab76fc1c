// The object globals of a mission's state: objects found, created, removed and seated; the
// world queries; the errors a script gets, at its own line.
#include "Common/GameComponents/Scripts/ObjectFunctions.h"

#include <cmath>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/ScriptWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"
#include "Common/GameComponents/Scripts/ScriptClasses.h"

#include <gtest/gtest.h>

namespace {

using house_testing::HouseWorld;
namespace of = objects::object_flags;

// Must stay the same text as the 'Detonations/big.dsc' the scripts pass, since the constructor
// writes the desc under this name and CreateDetonation looks it up there.
constexpr const wchar_t* kOfDetonation = L"Detonations/big.dsc";

// The object globals and every script class in the script world's state; a truck of the Axis
// at (10, 0, 20); a grid of 16 x 16 cells of 8 m, the half x < 0 water 5 m deep.
class ObjectFunctions : public script_testing::ScriptWorld {
protected:
    // Classes and globals are registered and the desc is written before a test runs its first
    // chunk. Placing the truck leaves nothing in the map's queue of added objects, which the tests
    // rely on when they expect LastAdded() to be null.
    ObjectFunctions() {
        Lua& lua = state_.GetLua();
        RegisterObjectTypeClasses(lua);
        RegisterObjectFunctions(lua);
        boost::intrusive_ptr<objects::DetonationDesc> detonation(new objects::DetonationDesc);
        detonation->Radius = 4.0f;
        world_.WriteDesc(kOfDetonation, detonation);
        truck_ = Place<objects::Vehicle>(HouseWorld::kTruck, {10.0f, 0.0f, 20.0f}, axis_);
        Bind("truck", truck_);
        Bind("axis", axis_);
        // 16 columns of 8 m make the 128 m that GetMapSize() reports, centred on the origin, so
        // the map runs from -64 to 64. Columns 0 to 7 cover x from -64 to 0, and the land keeps
        // the builder's height of 2.
        map_test::BuildGrid(map_.GetGridMap(), 16, 8, 2.0f,
                            [](map::Cell& cell, std::int32_t column, std::int32_t) {
                                if (column >= 8) return;
                                // Heights are held in hundredths of a metre, so -500 is read back
                                // by GetTerrainPoint as -5. Equal minimum and maximum keep the
                                // cell flat, so the expected height does not depend on where in
                                // the cell a point falls.
                                cell.MinHeight = cell.MaxHeight = -500;
                                // GetTerrainType answers with this count: 9 over the water, 0 over
                                // the land, where it is left alone.
                                cell.TerrainTypeDecalCount = 9;
                            });
        // The store is a singleton that outlives the fixture, so it is emptied at both ends to
        // keep events of one test out of the next.
        ScriptEventStore::Instance().Clear();
    }
    // The queue is copied into made_ before it is applied, so created objects are still known to
    // the fixture when the base class is torn down.
    ~ObjectFunctions() override {
        // The created objects wait in the map's queue or sit in the truck: let them go.
        for (const map::MapObjectPtr& added : map_.GetAddedObjects())
            made_.push_back(objects::AsGameObject(added));
        map_.ApplyObjectQueues();
        ScriptEventStore::Instance().Clear();
    }

    // The object the map's queue took last.
    objects::GameObjectPtr LastAdded() const {
        // An empty queue gives null instead of calling back() on it, which lets a test ask for
        // null to show that nothing was put up for the map.
        const auto& added = map_.GetAddedObjects();
        return added.empty() ? nullptr : objects::AsGameObject(added.back());
    }

    // Holds the id given last, so the next object gets this value plus one. An unchanged value
    // shows that no object was made, even one dropped again at once.
    std::int32_t& ObjectIds() { return managers::ObjectManager::Instance().ObjectIds; }

    // Gives the value as a number for EXPECT_FLOAT_EQ, where the text from Eval would depend on
    // how Lua prints a float. A chunk that fails is reported with its expression, but the test
    // goes on.
    double Number(const std::string& expression) {
        Lua& lua = state_.GetLua();
        // DoString leaves its result on the stack; the guard takes it off again after ToNumber has
        // read it, so repeated calls do not pile up values.
        const Lua::StackTopGuard guard(lua);
        EXPECT_TRUE(lua.DoString(common::FromAnsi("return " + expression), L"e")) << expression;
        return lua.ToNumber(-1);
    }

    boost::intrusive_ptr<objects::Vehicle> truck_;
};

TEST_F(ObjectFunctions, WrongArgumentsRaiseAtTheScriptsLine) {
    const std::string at1 = "[string \"t\"]:1: ";
    const struct {
        const char* chunk;
        std::string error;
    } cases[] = {
        {"GetObject('5')", at1 + "Incorrect argument"},
        {"GetGroup(5)", at1 + "Incorrect argument"},
        {"SetEvent(5)", at1 + "Incorrect argument"},
        {"GetEvent()", at1 + "Incorrect argument"},
        {"CreateObject('', 'Axis', {0, 0, 0})", at1 + "Incorrect argument"},
        {"CreateObject('Units/truck.dsc')", at1 + "Incorrect argument"},
        {"CreateObject('Units/truck.dsc', 'Axis')", at1 + "Incorrect argument"},
        {"CreateDetonation('Detonations/big.dsc', 'Nobody', 0, {0, 0, 0})",
         at1 + "Incorrect player"},
        {"CreateDetonation('Detonations/big.dsc', 'Axis', 'sand', {0, 0, 0})",
         at1 + "Incorrect argument"},
        {"\nRemoveObject()", "[string \"t\"]:2: Incorrect argument"},
        {"RemoveObject(5)", at1 + "incorrect object"},
        {"AddCargo(axis, 'Units/grenadier.dsc')", at1 + "Incorrect argument"},
        {"AddCargo(truck)", at1 + "Incorrect argument"},
        {"AddCargo(truck, '')", at1 + "Incorrect cargo desc name"},
        {"SetupDieEvent(truck)", at1 + "Incorrect argument"},
        {"GetTerrainPoint('x')", at1 + "Incorrect argument"},
        {"GetTerrainType()", at1 + "Incorrect argument"},
        {"PlaySound('boom')", at1 + "Incorrect argument"},
        {"PlaySound2D('')", at1 + "Incorrect argument"},
        {"PlayMusic(7)", at1 + "Incorrect argument"},
        {"GetZoneId(5)", at1 + "Incorrect argument"},
        {"GetPlayer()", at1 + "Incorrect argument"},
        {"GetPlayer({})", at1 + "Incorrect argument"},
    };
    // Taken before the calls, because some cases are CreateObject calls that fail part way through
    // their arguments. The arguments must be checked before an id is used up.
    const std::int32_t ids = ObjectIds();
    for (const auto& c : cases)
        EXPECT_EQ(state_.Run(c.chunk), c.error) << c.chunk;
    EXPECT_EQ(ObjectIds(), ids) << "nothing was created";
    EXPECT_EQ(LastAdded(), nullptr);
}

TEST_F(ObjectFunctions, LookupsThatFindNothingGiveNoValueAndNoError) {
    map_.ApplyObjectQueues();
    for (const char* call :
         {"GetObject(0)", "GetObject(999)", "GetWaypoint(5)", "GetWaypoint('none')",
          "GetGroup('none')", "GetZoneId('none')", "GetPlayer(99)", "GetPlayer('Nobody')",
          "GetPlayer(0)", "GetRandomRadiusPoint({500, 0, 500}, 5)",
          "GetRandomRadiusPoint({0, 0, 0})", "GetEvent('none')"}) {
        // select('#', ...) counts the returned values, so 0 means no value at all, while a
        // returned nil would count as 1. Run gives an empty text when the chunk raised no error.
        EXPECT_EQ(state_.Run(std::string("n = select('#', ") + call + ")"), "") << call;
        EXPECT_EQ(state_.Eval("n"), "0") << call;
    }
}

TEST_F(ObjectFunctions, ObjectsAndPlayersAreFoundWhileTheyLive) {
    map_.ApplyObjectQueues();
    const std::string id = std::to_string(truck_->Id);
    EXPECT_EQ(state_.Eval("GetObject(" + id + ").Id"), id);
    EXPECT_EQ(state_.Eval("GetPlayer(2).Name"), "Reds");
    EXPECT_EQ(state_.Eval("GetPlayer('Axis').Id"), "1");
    EXPECT_EQ(state_.Eval("GetCurrentPlayer().Name"), "Axis");
    // With no current player a script still gets an object it can index, whose Id is 0.
    // GetPlayer(0), by contrast, gives no value.
    managers::ObjectManager::Instance().SetCurrentPlayer(nullptr);
    EXPECT_EQ(state_.Eval("GetCurrentPlayer().Id"), "0") << "the null player";

    // The flag alone hides the truck from GetObject, while it is still on the map; clearing it
    // makes the next lookup succeed, as RemoveObject's argument needs.
    truck_->SetFlags(of::kDying);
    EXPECT_EQ(state_.Eval("GetObject(" + id + ")"), "nil");
    truck_->ClearFlags(of::kDying);
    // Removal sets both flags at once, without a tick, so the lookup below already fails. The test
    // can still read the flags because truck_ holds its own reference.
    EXPECT_EQ(state_.Run("RemoveObject(GetObject(" + id + "))"), "");
    EXPECT_TRUE(truck_->GameObjectFlags & of::kDying);
    EXPECT_TRUE(truck_->GameObjectFlags & of::kRemoved);
    EXPECT_EQ(state_.Eval("GetObject(" + id + ")"), "nil");
}

// New objects take the next id and wait in the map's queue: the tick puts them on the map.
TEST_F(ObjectFunctions, CreatedObjectsTakeTheNextIdAndWaitForTheTick) {
    // The fixture's own objects have already taken ids, so the expected id is counted from the
    // present value and not from a constant.
    const std::int32_t next = ObjectIds() + 1;
    // Covers both ways to give a position, a table followed by a heading and three plain numbers.
    // An unknown player name is accepted here, while CreateDetonation raises "Incorrect player"
    // for the same name.
    ASSERT_EQ(state_.Run("o = CreateObject('Units/truck.dsc', 'Reds', {5, 0, 6}, 1.5)\n"
                         "n = CreateObject('Units/truck.dsc', 'Nobody', 1, 2, 3)"),
              "");
    EXPECT_EQ(state_.Eval("o.Id"), std::to_string(next));
    EXPECT_EQ(state_.Eval("o.Player.Name"), "Reds");
    EXPECT_EQ(state_.Eval("n.Player.Id"), "0") << "a player no one has: the null player";
    EXPECT_EQ(state_.Eval("table.concat(n.Position, ' ')"), "1 2 3");
    const objects::GameObjectPtr created = objects::AsGameObject(map_.GetAddedObjects().at(0));
    EXPECT_EQ(created->Id, next);
    EXPECT_FLOAT_EQ(created->CurrentState().Transformation.GetHeading(), 1.5f);
    EXPECT_EQ(state_.Eval("GetObject(o.Id)"), "nil") << "not yet on the map";
    map_.ApplyObjectQueues();
    // Handed over by hand because the destructor collects just what waits in the queue when it
    // runs, and this object has already been applied.
    made_.push_back(created);
    EXPECT_EQ(state_.Eval("GetObject(o.Id).Id"), std::to_string(next));

    // An unknown desc: the manager's failure reaches "_ALERT", the script gets nothing.
    EXPECT_EQ(state_.Run("u = CreateObject('Units/none.dsc', 'Axis', {0, 0, 0})"), "");
    const std::vector<std::string> alerts = state_.Alerts();
    // An ASSERT, since alerts[0] is read next and would be out of range on an empty list.
    ASSERT_EQ(alerts.size(), 1u);
    // rfind with position 0 can match at the start alone, so this tests the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(alerts[0].rfind("CreateObject: Error in Lua(", 0), 0u) << alerts[0];
    EXPECT_EQ(state_.Eval("u"), "nil");
}

TEST_F(ObjectFunctions, ADetonationStartsAtOnceOwnedByItsPlayer) {
    // The owner is given as a player object here, where other cases pass a name. The point (3, 0,
    // 4) lies on land of terrain type 0, so the 2 checked below can come from the script's
    // argument alone.
    ASSERT_EQ(state_.Run("d = CreateDetonation('Detonations/big.dsc', axis, 2, {3, 0, 4}, 0.5)"),
              "");
    // The cast gives null both for an empty queue and for an object of another kind, so one check
    // covers the two.
    const auto detonation = boost::dynamic_pointer_cast<objects::Detonation>(LastAdded());
    ASSERT_NE(detonation, nullptr);
    EXPECT_EQ(detonation->GetPlayer(), axis_);
    EXPECT_EQ(state_.Eval("d.Id"), std::to_string(detonation->Id));
    EXPECT_EQ(detonation->CurrentState().Transformation.GetPosition(), math::vec3(3, 0, 4));
    EXPECT_EQ(detonation->TerrainType, 2) << "started on the script's terrain type";
}

// The truck has two listed seats; a third seat its desc does not list sits at the truck.
TEST_F(ObjectFunctions, CargoFillsTheFreeSeatsThenGivesNothing) {
    map_.ApplyObjectQueues();
    // Raised above the two listed seats so that a third passenger is let in and the fallback place
    // is used; the fourth call then meets a full truck.
    truck_->Passengers.Capacity = 3;
    ASSERT_EQ(state_.Run("a = AddCargo(truck, 'Units/grenadier.dsc')\n"
                         "b = AddCargo(truck, 'Units/grenadier.dsc')\n"
                         "c = AddCargo(truck, 'Units/grenadier.dsc')"),
              "");
    ASSERT_EQ(truck_->Passengers.GetCount(), 3);
    // The unload order becomes available through loading itself, as no tick runs between AddCargo
    // and this check.
    EXPECT_NE(truck_->EnabledOrders & objects::order_bits::kUnload, 0u) << "unloads at once";
    for (const objects::GameObjectPtr& passenger : truck_->Passengers.Members) {
        EXPECT_EQ(passenger->GetHolderObject(), truck_.get());
        EXPECT_EQ(passenger->CurrentState().Transformation.GetPosition(),
                  math::vec3(10.0f, 0.0f, 20.0f));
    }
    // Passengers are kept in the order they were added, so the third handle belongs to the member
    // at index 2.
    EXPECT_EQ(state_.Eval("c.Id"), std::to_string(truck_->Passengers.Members[2]->Id));
    const std::int32_t ids = ObjectIds();
    EXPECT_EQ(state_.Run("full = select('#', AddCargo(truck, 'Units/grenadier.dsc'))"), "");
    EXPECT_EQ(state_.Eval("full"), "0");
    EXPECT_EQ(ObjectIds(), ids) << "a full unit makes nothing";
    EXPECT_EQ(LastAdded(), nullptr) << "passengers are not put on the map";
}

// Names that would leave their folder are refused where they enter: "_ALERT", nothing made.
TEST_F(ObjectFunctions, NamesLeavingTheirFolderAreRefused) {
    map_.ApplyObjectQueues();
    const std::int32_t ids = ObjectIds();
    // The cases cover a step up at the start, one in the middle that climbs out past 'Decals', and
    // a music name without any '..' that is refused as well.
    for (const char* call :
         {"CreateObject('../truck.dsc', 'Axis', {0, 0, 0})", "AddCargo(truck, '../x.dsc')",
          "CreateDecal('Decals/../../x', {0, 0, 0})",
          "CreateDetonation('../big.dsc', 'Axis', 0, {0, 0, 0})", "PlayMusic('FS/tmp/x.ogg')",
          "PlayMusic('../x.ogg')"}) {
        EXPECT_EQ(state_.Run(std::string("r = select('#', ") + call + ")"), "") << call;
        EXPECT_EQ(state_.Eval("r"), "0") << call;
        // The count stays at 1 on each pass, so alerts do not build up from one call to the next.
        EXPECT_EQ(state_.Alerts().size(), 1u) << call;
    }
    EXPECT_EQ(ObjectIds(), ids);
    EXPECT_EQ(truck_->Passengers.GetCount(), 0);
}

TEST_F(ObjectFunctions, DieEventsAreSetUpByObjectOrId) {
    map_.ApplyObjectQueues();
    const std::string id = std::to_string(truck_->Id);
    // An id works as well as the object. A table that is no object is passed over without an
    // error, unlike a call that lacks the event name, which raises.
    ASSERT_EQ(state_.Run("SetupDieEvent(" + id + ", 'byId') SetupDieEvent({}, 'ignored')"), "");
    EXPECT_EQ(truck_->DieEventName, L"byId");
    ASSERT_EQ(state_.Run("SetupDieEvent(truck, 'TruckLost')"), "");
    EXPECT_EQ(truck_->DieEventName, L"TruckLost");
    // Both steps of dying are run by hand, as no tick does it here. The event then carries the
    // dead truck's id as its data.
    truck_->Die(objects::GameObject::Remains::With);
    truck_->CompleteDeath();
    // Reading also removes the event, so this line must come before the presence check, which
    // would otherwise find it.
    EXPECT_EQ(state_.Eval("GetClearEvent('TruckLost')"), id);
    EXPECT_EQ(state_.Eval("IsEventPresent('TruckLost')"), "false");
}

TEST_F(ObjectFunctions, TheTerrainAndTheClockAreRead) {
    // The given height of 7 is ignored. Over water the ground is -5, or 0 when the last argument
    // is true; on land that argument changes nothing and 2 stays 2.
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"table.concat(GetTerrainPoint({-20, 7, 4}), ' ')", "-20 -5 4"},
        {"table.concat(GetTerrainPoint({-20, 7, 4}, true), ' ')", "-20 0 4"},
        {"table.concat(GetTerrainPoint(20, 7, 4, true), ' ')", "20 2 4"},
        {"GetTerrainType({-20, 0, 4})", "9"},
        {"GetTerrainType({20, 0, 4})", "0"},
        {"GetMapSize()", "128"},
        {"GetGameTime()", "1.5"},
        {"GetGameEpoch()", "7"},
    };
    GameTimer& timer = GameTimer::Instance();
    // The names cross over: what GetTick reads is put back by SetCurrentTick, and what GetBaseTick
    // reads is put back by SetTick.
    const std::int32_t tick = timer.GetTick();
    const std::int32_t base = timer.GetBaseTick();
    timer.SetTick(7);
    // GetGameTime turns 15 ticks into 1.5, a tenth of a second for each, while GetGameEpoch reads
    // the 7 set as the base tick.
    timer.SetCurrentTick(15);
    for (const auto& c : cases)
        EXPECT_EQ(state_.Eval(c.expression), c.value) << c.expression;
    // The timer is shared by the whole test program, so both values are restored, the base first
    // as when they were set.
    timer.SetTick(base);
    timer.SetCurrentTick(tick);

    // A map without cells has no ground to read: a failure, not a read of a missing cell.
    map_.GetGridMap().Clear();
    EXPECT_EQ(state_.Run("n = select('#', GetTerrainPoint({0, 0, 0}))"), "");
    EXPECT_EQ(state_.Eval("n"), "0");
    const std::vector<std::string> alerts = state_.Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("GetTerrainPoint: Error in Lua(", 0), 0u) << alerts[0];
}

// Candidates are drawn from the game generator until one lies inside the map; over water a
// point takes the sea level.
TEST_F(ObjectFunctions, RandomPointsLieInsideTheMapOrAreNotGiven) {
    math::RandomGenerator& random = math::GetGameRandom();
    // Both generators start from the same state, so the test can foretell the script's point by
    // drawing the same numbers itself.
    random.SetState(1);
    // Every candidate of a radius of 20 around (-40, 10) lies inside the map, over water.
    math::RandomGenerator expected(1);
    // Radius first, then angle: swapping these two draws would give another point. x stays within
    // -60 to -20 and z within -10 to 30, so the first candidate is accepted.
    const float r = expected.NextFloat(20.0f);
    const float a = expected.NextSignedFloat(math::PI);
    ASSERT_EQ(state_.Run("p = GetRandomRadiusPoint({-40, 5, 10}, 20)"), "");
    EXPECT_FLOAT_EQ(Number("p[1]"), -40.0f + std::cos(a) * r);
    EXPECT_FLOAT_EQ(Number("p[3]"), 10.0f + std::sin(a) * r);
    EXPECT_EQ(state_.Eval("p[2]"), "0") << "water: the sea level";
    // Equal states show that the script drew just these two numbers; an extra draw would shift
    // what the rest of the game gets from the generator.
    EXPECT_EQ(random.GetState(), expected.GetState());

    // A radius no candidate stays inside: 11 pairs tried and one more drawn.
    for (int draw = 0; draw < 24; ++draw)
        expected.Next(32767);
    ASSERT_EQ(state_.Run("q = select('#', GetRandomRadiusPoint({63, 0, 63}, 1e9))"), "");
    EXPECT_EQ(state_.Eval("q"), "0");
    EXPECT_EQ(random.GetState(), expected.GetState());
}

} // namespace
