/*
 * Puts ships, airplanes, harbors, rail cars and their like through creation, binding, saving,
 * loading and placement on the sea. The object manager finds objects by id through a lookup over
 * one static list, so a test fills that list before links are restored. SaveInPlay fills, writes
 * and releases the save records; LoadInPlay reads the objects, puts them into the list, applies
 * their records and then relinks them. The fixture deactivates what a test leaves in its two
 * member lists; objects kept elsewhere are deactivated by the test itself.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/GameComponents/GameObjects/ObjectRecordSupport.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airfield.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Harbor.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Submarine.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Torpedo.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "SeaAirWorld.h"

#include <gtest/gtest.h>

// The air and sea unit kinds and rail cars made from their descs, saved, loaded, relinked and
// saved again as a mission does it; what their binding sets; and the record-side rules.
namespace {

using object_testing::Form;
using objects::Airfield;
using objects::Airplane;
using objects::GameObjectPtr;
using objects::Harbor;
using objects::Ship;
using objects::Submarine;
using objects::Torpedo;
using objects::Train;
using sea_air_testing::SeaAirWorld;
using Objects = std::vector<GameObjectPtr>;
namespace of = objects::object_flags;
namespace af = objects::ability_flags;

// The list lives outside the fixture because the object manager is given a plain function, which
// has no fixture to reach into. It outlasts a test, so the fixture's destructor has to empty it.
Objects& SeaAirInPlay() {
    static Objects objects;
    return objects;
}

// Searches the top level of the list alone: turrets and parked airplanes held by another object
// are not found here. With a duplicate id the first object wins, and an unknown id gives null,
// which leaves a link empty.
GameObjectPtr FindSeaAirInPlay(std::int32_t id) {
    for (const GameObjectPtr& object : SeaAirInPlay()) {
        if (object->Id == id) return object;
    }
    return nullptr;
}

class SeaAirKinds : public ::testing::Test {
protected:
    SeaAirKinds() { managers::ObjectManager::Instance().SetObjectLookup(&FindSeaAirInPlay); }
    // Objects are deactivated while the list and the lookup are still in place; then both are
    // taken away, so that no object or function of this test stays behind in shared state. Both
    // member lists are covered, since a test may fail before it has loaded the second.
    ~SeaAirKinds() override {
        for (const Objects* list : {&first_, &second_}) {
            for (const GameObjectPtr& object : *list)
                object->Deactivate();
        }
        SeaAirInPlay().clear();
        managers::ObjectManager::Instance().SetObjectLookup(nullptr);
    }

    // Saves the objects as a mission does: records filled, written, released.
    static std::string SaveInPlay(Form form, const Objects& list) {
        // Three passes over the list: every record is filled before the first byte is written, and
        // the records are released once the bytes are complete, so the objects carry none
        // afterwards.
        for (const GameObjectPtr& object : list)
            object->FillSaveState();
        const std::string bytes = object_testing::Save(form, "Objects", list);
        for (const GameObjectPtr& object : list)
            object->ReleaseSaveState();
        return bytes;
    }

    // Reads them back: each record applied, links once every object exists, the tick ended.
    static Objects LoadInPlay(Form form, const std::string& bytes) {
        Objects list;
        object_testing::Load(form, bytes, "Objects", list);
        // Has to come before the links are restored. The loaded objects have the same ids as the
        // saved ones, and without this swap an id would lead back to the original object.
        SeaAirInPlay() = list;
        for (const GameObjectPtr& object : list)
            object->RestoreFromSaveState();
        // A loop of its own, because a link can name an object further on in the list: the engine
        // at index 5 is coupled to the wagon at index 6, whose record must have been applied by
        // then.
        for (const GameObjectPtr& object : list) {
            object->RestoreLinks();
            object->EndTick();
        }
        return list;
    }

    // Gives null when the object is of another kind or is itself null, so a test checks the result
    // before using it. The result shares ownership of the object.
    template <class Kind>
    static boost::intrusive_ptr<Kind> As(const GameObjectPtr& object) {
        return boost::intrusive_ptr<Kind>(dynamic_cast<Kind*>(object.get()));
    }

    // Declared before the lists, so it is destroyed after them: the objects they hold are let go
    // while the world still exists.
    SeaAirWorld world_;
    Objects first_;
    Objects second_;
};

class SeaAirRoundTrip : public SeaAirKinds, public ::testing::WithParamInterface<Form> {};

// The objects are set to values away from a plain new unit, saved, loaded as a second set and
// compared field by field; then the second set is saved and its bytes compared with the first.
TEST_P(SeaAirRoundTrip, EveryKindSavedLoadedRelinkedAndSavedAgainGivesTheSameBytes) {
    const Form form = GetParam();
    // An airfield with an airplane on its second seat of three, an airplane in flight, a ship
    // with its two turrets and a passenger, a harbor, a submarine, two coupled rail cars and a
    // torpedo.
    const auto airfield = SeaAirWorld::Make<Airfield>(SeaAirWorld::kAirfield, {0, 0, 0});
    const auto leaving = SeaAirWorld::Make<Airplane>(SeaAirWorld::kAirplane, {0, 0, 0});
    const auto parked = SeaAirWorld::Make<Airplane>(SeaAirWorld::kAirplane, {0, 0, 0});
    // A seat of -1 names none, and the airplanes are seated in order: this one on the first seat,
    // the parked one on the second.
    airfield->AddPassenger(leaving, -1);
    airfield->AddPassenger(parked, -1);
    // Empties the first seat without moving the parked airplane up, which gives the save an empty
    // seat in front of a taken one. The airplane's own side of the tie is cleared by the next
    // line.
    airfield->Passengers.Remove(leaving.get());
    leaving->ClearContainer();
    parked->Activate();
    const auto flying = SeaAirWorld::Make<Airplane>(SeaAirWorld::kAirplane, {50, 100, 50});
    // The cast is unchecked and relies on an airplane's next state being an AirplaneState. The
    // reference is used for the three values below, before the tick ends.
    objects::AirplaneState& flight = static_cast<objects::AirplaneState&>(flying->NextStateRef());
    flight.HeightSpeed = 0.5f;
    flight.SideSpeed = 0.25f;
    flight.DesiredDirection = {0.0f, 0.0f, 1.0f};
    const auto ship = SeaAirWorld::Make<Ship>(SeaAirWorld::kShip, {200, 0, 0});
    ship->AddPassenger(SeaAirWorld::MakeSoldier({200, 0, 0}), -1);
    static_cast<objects::ShipState&>(ship->NextStateRef()).ShipHarborState = objects::SHS_Docked;
    ship->TrapOpened = true;
    const auto harbor = SeaAirWorld::Make<Harbor>(SeaAirWorld::kHarbor, {220, 0, 0});
    const auto submarine = SeaAirWorld::Make<Submarine>(SeaAirWorld::kSubmarine, {300, 0, 0});
    const auto engine = SeaAirWorld::Make<Train>(SeaAirWorld::kLocomotive, {0, 0, 400});
    const auto wagon = SeaAirWorld::Make<Train>(SeaAirWorld::kWagon, {0, 0, 410});
    // Coupling has two sides, child and parent, and each is set here; after loading both are
    // checked.
    engine->SetChild(wagon);
    wagon->SetParent(engine);
    static_cast<objects::TrainState&>(engine->NextStateRef()).RailSegment = 4;
    const auto torpedo = SeaAirWorld::Make<Torpedo>(SeaAirWorld::kTorpedo, {250, 0, 10});
    first_ = {airfield, flying, ship, harbor, submarine, engine, wagon, torpedo};
    SeaAirInPlay() = first_;
    // LoadInPlay ends a tick on the loaded objects too, so both saves are taken at the same point
    // of the tick and their bytes can be compared.
    for (const GameObjectPtr& object : first_)
        object->EndTick();
    ASSERT_EQ(ship->Turrets.GetCount(), 2);

    const std::string bytes = SaveInPlay(form, first_);
    // This airplane has left the airfield and is in neither member list, so the fixture's
    // destructor would not reach it.
    leaving->Deactivate();
    second_ = LoadInPlay(form, bytes);
    ASSERT_EQ(second_.size(), first_.size());

    // The loaded list keeps the order of first_: airfield 0, flying airplane 1, ship 2, harbor 3,
    // submarine 4, engine 5, wagon 6, torpedo 7.
    const auto airfield2 = As<Airfield>(second_[0]);
    ASSERT_TRUE(airfield2);
    // The size counts seats, not airplanes: three seats come back, with null on the first and the
    // airplane on the second.
    ASSERT_EQ(airfield2->Passengers.Members.size(), 3u);
    EXPECT_EQ(airfield2->Passengers.Members[0], nullptr);
    const auto parked2 = As<Airplane>(airfield2->Passengers.Members[1]);
    ASSERT_TRUE(parked2);
    EXPECT_EQ(parked2->GetHolder(), airfield2);
    EXPECT_FALSE(parked2->IsFlying());
    EXPECT_TRUE(parked2->Restored);

    const auto flying2 = As<Airplane>(second_[1]);
    ASSERT_TRUE(flying2);
    EXPECT_EQ(flying2->GetHolder(), nullptr);
    EXPECT_EQ(flying2->LeafNextState().ActionState, objects::AAS_Cruising);
    EXPECT_EQ(flying2->LeafNextState().HeightSpeed, 0.5f);
    EXPECT_EQ(flying2->LeafNextState().DesiredDirection, (math::vec3{0.0f, 0.0f, 1.0f}));

    const auto ship2 = As<Ship>(second_[2]);
    ASSERT_TRUE(ship2);
    ASSERT_EQ(ship2->Turrets.GetCount(), 2);
    for (const GameObjectPtr& turret : ship2->Turrets.Members) {
        EXPECT_EQ(turret->GetHolder(), ship2);
        // Masking and comparing with the same value asks for both bits; a plain test of the mask
        // would pass with one of them.
        EXPECT_EQ(turret->GameObjectFlags & 0x1400u, 0x1400u);
    }
    EXPECT_EQ(ship2->Passengers.GetCount(), 1);
    EXPECT_EQ(ship2->LeafNextState().ShipHarborState, objects::SHS_Docked);
    EXPECT_TRUE(ship2->TrapOpened);

    const auto engine2 = As<Train>(second_[5]);
    const auto wagon2 = As<Train>(second_[6]);
    ASSERT_TRUE(engine2 && wagon2);
    EXPECT_EQ(engine2->Child, wagon2);
    EXPECT_EQ(wagon2->Parent, engine2);
    // The rail place is not stored: it comes back when the car is activated.
    EXPECT_EQ(engine2->LeafNextState().RailSegment, 0);
    EXPECT_NE(As<Torpedo>(second_[7]), nullptr);

    // Equal bytes cannot show a value that both saves leave out, such as the rail segment, which
    // is why the fields are also read one by one above.
    EXPECT_EQ(SaveInPlay(form, second_), bytes);
}

INSTANTIATE_TEST_SUITE_P(BothForms, SeaAirRoundTrip, ::testing::Values(Form::Binary, Form::Xml),
                         [](const auto& info) { return object_testing::FormName(info.param); });

// An id that the lookup cannot find has to end in no holder, not in a failed load.
TEST_F(SeaAirKinds, AnAirfieldIdNamingNoObjectLeavesTheAirplaneWithoutOne) {
    const auto plane = SeaAirWorld::Make<Airplane>(SeaAirWorld::kAirplane, {0, 50, 0});
    first_ = {plane};
    SeaAirInPlay() = first_;
    plane->FillSaveState();
    // The record is changed between filling and writing, so 77 gets into the bytes although the
    // airplane itself has no airfield. The reference cast throws if the record is of another type.
    dynamic_cast<objects::AirplaneSaveState&>(*plane->GetSaveState()).Airfield = 77;
    const std::string bytes = object_testing::Save(Form::Binary, "Objects", first_);
    plane->ReleaseSaveState();
    second_ = LoadInPlay(Form::Binary, bytes);
    EXPECT_EQ(second_[0]->GetHolder(), nullptr);
}

// A turret is held by its ship and is not in the list of objects in play, so its record and its
// link to the unit it follows have to be handled through the ship.
TEST_F(SeaAirKinds, ARestoredShipRelinksItsTurretsAsAUnitItsCrew) {
    const auto ship = SeaAirWorld::Make<Ship>(SeaAirWorld::kShip, {0, 0, 0});
    const auto leader = SeaAirWorld::MakeTruck({30, 0, 0});
    const auto turret = objects::AsUnitPtr(ship->Turrets.Members[1]);
    ASSERT_TRUE(turret);
    turret->SetFollowUnit(leader, 6.0f);
    turret->FollowTimer = 4;
    first_ = {ship, leader};
    SeaAirInPlay() = first_;
    ship->FillSaveState();
    leader->FillSaveState();
    // FillSaveState was called on the ship and the leader alone; that the turret has a record
    // shows that the ship fills its turrets' records as well.
    auto* record = dynamic_cast<objects::UnitSaveState*>(turret->GetSaveState());
    ASSERT_NE(record, nullptr);
    // The follow data is written into the record directly, so the bytes hold exactly these values.
    record->UnitFlags |= objects::unit_save_flags::kFollow;
    record->FollowUnit = leader->Id;
    record->FollowDistance = 6.0f;
    record->FollowTimer = 4;
    const std::string bytes = object_testing::Save(Form::Xml, "Objects", first_);
    ship->ReleaseSaveState();
    leader->ReleaseSaveState();

    second_ = LoadInPlay(Form::Xml, bytes);
    const auto turret2 = objects::AsUnitPtr(As<Ship>(second_[0])->Turrets.Members[1]);
    ASSERT_TRUE(turret2);
    // The unit followed must be the loaded leader, not the original one, which is still alive
    // under the same id in first_.
    EXPECT_EQ(turret2->GetFollowUnitRef(), second_[1]);
    EXPECT_EQ(turret2->FollowDistance, 6.0f);
    // Every record was let go, the turrets' too.
    EXPECT_EQ(turret2->GetSaveState(), nullptr);
}

// Follows the turrets from the making of the ship through ammunition, abilities, owner and copying
// to its deactivation. The steps build on one another: the ability checks change the flags of the
// same turrets that are later given an owner and copied.
TEST_F(SeaAirKinds, AShipMakesItsTurretsAndFollowsThemThroughItsLife) {
    const auto ship = SeaAirWorld::Make<Ship>(SeaAirWorld::kShip, {10, 0, 0});
    ASSERT_EQ(ship->Turrets.Capacity, 2);
    ASSERT_EQ(ship->Turrets.GetCount(), 2);
    for (const GameObjectPtr& turret : ship->Turrets.Members) {
        EXPECT_EQ(turret->GetHolder(), ship);
        // Both bits of the mask have to be set on each turret.
        EXPECT_EQ(turret->GameObjectFlags & 0x1800u, 0x1800u);
        EXPECT_NE(turret->Id, ship->Id);
    }
    // Ammunition sums over the turrets.
    EXPECT_EQ(ship->GetAmmo1(), 80);
    // Two turrets with room for 6 each make 12; the 80 above is 40 from each.
    EXPECT_EQ(ship->GetMaxAmmo2(), 12);
    // The turrets' fire abilities join the ship's; nothing is taken away, and without a
    // turret that fires nothing is given.
    for (const GameObjectPtr& member : ship->Turrets.Members)
        dynamic_cast<objects::Unit&>(*member).AbilityFlags &= ~af::kCanFire;
    // Cleared on the ship as well, because UpdateTurretAbilities does not take a flag away: a flag
    // left from creation would stay and hide the result.
    ship->AbilityFlags &= ~af::kCanFire;
    ship->UpdateTurretAbilities();
    EXPECT_FALSE(ship->AbilityFlags & af::kCanFire);
    auto& turret = dynamic_cast<objects::Unit&>(*ship->Turrets.Members[0]);
    // One turret of the two is enough to give the ship both abilities.
    turret.AbilityFlags |= af::kCanFire | af::kZenithFireGun;
    ship->UpdateTurretAbilities();
    EXPECT_EQ(ship->AbilityFlags & (af::kCanFire | af::kZenithFireGun),
              af::kCanFire | af::kZenithFireGun);
    EXPECT_TRUE(ship->CanFire());
    turret.AbilityFlags &= ~(af::kCanFire | af::kZenithFireGun);
    ship->UpdateTurretAbilities();
    EXPECT_TRUE(ship->AbilityFlags & af::kZenithFireGun);

    const auto owner = object_testing::ObjectWorld::AddPlayer(2, 1);
    ship->SetPlayer(owner);
    for (const GameObjectPtr& member : ship->Turrets.Members)
        EXPECT_EQ(member->GetPlayer(), owner);

    // A copy makes turrets of its own.
    const auto copy = As<Ship>(ship->Clone());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->Turrets.GetCount(), 2);
    // The copy has the same number of turrets but other objects. Sharing them would give one
    // turret two ships as holders.
    EXPECT_NE(copy->Turrets.Members[0], ship->Turrets.Members[0]);
    EXPECT_EQ(copy->GetPlayer(), owner);

    // Keeps the turret alive after the ship has emptied its list, so that its holder can still be
    // asked for.
    const GameObjectPtr first = ship->Turrets.Members[0];
    ship->Deactivate();
    copy->Deactivate();
    EXPECT_TRUE(ship->Turrets.Members.empty());
    EXPECT_EQ(first->GetHolder(), nullptr);
}

// A ship's ammunition sums over the turrets on its seats; an empty seat adds nothing.
TEST_F(SeaAirKinds, AShipsAmmunitionSumsOverTheTurretsOnItsSeats) {
    const struct {
        const char* name;
        // Indexes of the seats to empty. Each seat left adds 40 and 6, so one turret gives 40 and
        // 6, and none gives 0.
        std::vector<std::size_t> emptied;
        std::int32_t ammo1, maxAmmo1, ammo2, maxAmmo2;
    } cases[] = {
        {"both turrets", {}, 80, 80, 12, 12},
        {"the first seat empty", {0}, 40, 40, 6, 6},
        {"the second seat empty", {1}, 40, 40, 6, 6},
        {"both seats empty", {0, 1}, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ship = SeaAirWorld::Make<Ship>(SeaAirWorld::kShip, {10, 0, 0});
        first_.push_back(ship); // taken down with the fixture
        ASSERT_EQ(ship->Turrets.Members.size(), 2u);
        // Copying the list keeps the turrets alive while their seats are empty. It is put back at
        // the end of the case, so the fixture takes down a ship with both turrets.
        std::vector<GameObjectPtr> kept = ship->Turrets.Members;
        for (std::size_t seat : c.emptied)
            ship->Turrets.Members[seat].reset();
        EXPECT_EQ(ship->GetAmmo1(), c.ammo1);
        EXPECT_EQ(ship->GetMaxAmmo1(), c.maxAmmo1);
        EXPECT_EQ(ship->GetAmmo2(), c.ammo2);
        EXPECT_EQ(ship->GetMaxAmmo2(), c.maxAmmo2);
        ship->Turrets.Members = kept;
    }
}

// Checks abilities, class flags and seats right after creation, before any of these objects has
// gone through a tick.
TEST_F(SeaAirKinds, BindingSetsWhatEachKindNeedsEveryTime) {
    const auto airfield = SeaAirWorld::Make<Airfield>(SeaAirWorld::kAirfield);
    EXPECT_TRUE(airfield->AbilityFlags & af::kDeckSeats);
    EXPECT_TRUE(airfield->Passengers.HasFixedSeats());
    EXPECT_FALSE(airfield->ClassFlags & objects::class_flags::kSelectable);
    const auto plane = SeaAirWorld::Make<Airplane>(SeaAirWorld::kAirplane);
    // Only air units park on an airfield; the unit's infantry rule does not apply.
    EXPECT_TRUE(airfield->CanBePassenger(*plane));
    EXPECT_FALSE(airfield->CanBePassenger(*SeaAirWorld::MakeSoldier()));
    EXPECT_FALSE(plane->AbilityFlags & af::kCanRotate);
    EXPECT_FALSE(plane->ClassFlags & objects::class_flags::kSelectable);

    const auto harbor = SeaAirWorld::Make<Harbor>(SeaAirWorld::kHarbor);
    EXPECT_FALSE(harbor->ClassFlags & objects::class_flags::kSelectable);
    EXPECT_EQ(harbor->GameObjectFlags & 0x4204u, 0x4204u);

    const auto engine = SeaAirWorld::Make<Train>(SeaAirWorld::kLocomotive);
    const auto wagon = SeaAirWorld::Make<Train>(SeaAirWorld::kWagon);
    // Comparing the masked flags with an exact value checks both ways: the locomotive can tow and
    // move, and it can neither be towed nor rotate.
    EXPECT_EQ(engine->AbilityFlags &
                  (af::kCanTow | af::kCanBeTowed | af::kCanMove | af::kCanRotate),
              af::kCanTow | af::kCanMove);
    // Moving is not in this mask, so the line says nothing about whether a wagon has that ability.
    EXPECT_EQ(wagon->AbilityFlags & (af::kCanTow | af::kCanBeTowed | af::kCanRotate),
              af::kCanBeTowed);
    for (const Train* car : {engine.get(), wagon.get()}) {
        // Of the four bits in 0xCC, 0x80 and 0x40 have to be set and 0x08 and 0x04 clear; the
        // other bits are not looked at.
        EXPECT_EQ(car->ClassFlags & 0xCCu, 0xC0u);
        EXPECT_TRUE(car->InUnloadZone);
        EXPECT_EQ(car->Rails, nullptr);
    }

    // A carrier ship keeps airplanes on fixed seats.
    SeaAirWorld::GiveModel(SeaAirWorld::kShip, SeaAirWorld::ShipShape(true));
    // Made after the new model was given, so that its binding sees that model.
    const auto carrier = SeaAirWorld::Make<Ship>(SeaAirWorld::kShip);
    EXPECT_TRUE(carrier->AbilityFlags & af::kDeckSeats);
    EXPECT_TRUE(carrier->Passengers.HasFixedSeats());
    EXPECT_FALSE(carrier->AbilityFlags & af::kCanRotate);
    carrier->Deactivate();
    // None of these objects went into the fixture's lists, so they are deactivated here.
    for (const GameObjectPtr& object :
         {GameObjectPtr(airfield), GameObjectPtr(plane), GameObjectPtr(harbor),
          GameObjectPtr(engine), GameObjectPtr(wagon)})
        object->Deactivate();
}

TEST_F(SeaAirKinds, AnAirplanePutIntoAnAirfieldIsParkedThereWithItsGroups) {
    const auto airfield = SeaAirWorld::Make<Airfield>(SeaAirWorld::kAirfield, {5, 0, 5});
    const auto plane = SeaAirWorld::Make<Airplane>(SeaAirWorld::kAirplane, {6, 0, 5});
    EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_Cruising);
    airfield->AddPassenger(plane, -1);
    plane->Activate();
    EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_Parked);
    // The place is kept relative to the airfield: the airplane at (6, 0, 5) less the airfield at
    // (5, 0, 5) gives (1, 0, 0).
    EXPECT_EQ(plane->RelativePlacement.GetTranslation(), (math::vec3{1.0f, 0.0f, 0.0f}));
    const objects::AirplaneDesc& desc = plane->GetAirplaneDesc();
    // A reference, so the checks below see the airplane's model as each call leaves it and not a
    // copy from this moment.
    const objects::ObjectModel& model = plane->GetModel();
    EXPECT_TRUE(model.IsGroupVisible(desc.WheelsGroup));
    EXPECT_TRUE(model.IsGroupVisible(desc.PropellerStoppedGroup));
    EXPECT_FALSE(model.IsGroupVisible(desc.PropellerStartedGroup));
    // The groups follow the new state at once, with no end of tick between the call and the
    // checks.
    plane->SetActionState(static_cast<objects::AirplaneState&>(plane->NextStateRef()),
                          objects::AAS_Cruising);
    EXPECT_FALSE(model.IsGroupVisible(desc.WheelsGroup));
    EXPECT_TRUE(model.IsGroupVisible(desc.PropellerStartedGroup));
    // With true the propeller is shown stopped, although nothing has set the state back from
    // cruising.
    plane->UpdateModelGroups(true);
    EXPECT_FALSE(model.IsGroupVisible(desc.PropellerStartedGroup));
    EXPECT_TRUE(model.IsGroupVisible(desc.PropellerStoppedGroup));
    airfield->Deactivate();
    plane->Deactivate();
}

// Heights against the map's sea level and whether the placement puts them onto it.
struct SeaLevelCase {
    float height;
    // Set in addition to the two placement flags that the test raises for every case.
    std::uint32_t flags;
    float expected;
};

TEST_F(SeaAirKinds, FloatingKindsKeepToTheSeaLevelBeyondTheTolerance) {
    const float sea = map::MapInfo::Instance().SeaLevel();
    // The tolerance lies between the first two rows: 0.02 above the sea is left alone, 0.04 is
    // brought down to it. A dead object or one with a fixed placement stays even a whole unit
    // above.
    const SeaLevelCase cases[] = {
        {sea + 0.02f, 0, sea + 0.02f},
        {sea + 0.04f, 0, sea},
        {sea + 1.0f, 0, sea},
        {sea + 1.0f, of::kDead, sea + 1.0f},
        {sea + 1.0f, of::kFixedPlacement, sea + 1.0f},
    };
    for (const SeaLevelCase& c : cases) {
        // New objects for each case, because flags are added and not replaced: the dead flag of
        // one row would otherwise still hold in the next.
        const auto submarine = SeaAirWorld::Make<Submarine>(SeaAirWorld::kSubmarine);
        const auto torpedo = SeaAirWorld::Make<Torpedo>(SeaAirWorld::kTorpedo);
        // The casts to the common base give the list a single element type; two different pointer
        // types would not compile here.
        for (objects::GameObject* object : {static_cast<objects::GameObject*>(submarine.get()),
                                            static_cast<objects::GameObject*>(torpedo.get())}) {
            object->NextStateRef().Transformation.SetPosition({3.0f, c.height, 4.0f});
            // The pending flag is raised by hand, so that finding it gone afterwards shows that
            // FixPlacement dropped it.
            object->GameObjectFlags |=
                c.flags | of::kTransformChanged | of::kPlacementRenderPending;
            object->FixPlacement();
            const math::vec3 position = object->NextState().Transformation.GetPosition();
            EXPECT_FLOAT_EQ(position.y, c.expected)
                << object->GetObjectTypeName() << " at " << c.height << " flags " << c.flags;
            // The correction is to the height; the place on the map has to stay.
            EXPECT_EQ(position.x, 3.0f);
            // The pending render placement is dropped in every case.
            EXPECT_FALSE(object->GameObjectFlags & of::kPlacementRenderPending);
        }
        submarine->Deactivate();
        torpedo->Deactivate();
    }
}

} // namespace
