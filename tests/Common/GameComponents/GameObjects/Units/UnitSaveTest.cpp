/*
 * Checks how a whole unit with its members is stored, and how the save record is filled before
 * saving and used up after loading. The first tests save a truck with one crew member through a
 * base pointer, compare the bytes with a fixture in both forms, and load damaged copies. The later
 * ones work on live units without an archive: FillSaveState copies the running state into records,
 * RestoreFromSaveState seats the members again, and RestoreLinks takes over movement, behaviour
 * and group and then drops the record. The group test goes through a finder and a static group,
 * which it has to clear again.
 */
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/GameComponents/GameObjects/ObjectRecordSupport.h"
#include "UnitWorld.h"

#include <gtest/gtest.h>

// A unit's stored part byte for byte against hand-made fixtures, and what loading makes of it.
namespace {

using object_testing::Form;
using objects::GameObjectPtr;
using unit_testing::TestSoldier;
using unit_testing::TestUnitSave;
using unit_testing::TestVehicle;
using unit_testing::UnitWorld;

// The objects of the fixture "unit-with-crew": a truck standing at (4, 0, 8) manned by one
// rifleman, both with the save records saving gives them (no player, shown and selectable;
// the truck with its micro-AI group, the crew member with none).
boost::intrusive_ptr<TestVehicle> FixtureTruckWithCrew() {
    boost::intrusive_ptr<TestSoldier> soldier(new TestSoldier);
    soldier->Name = L"Rifleman";
    soldier->DescName = UnitWorld::kRifleman;
    soldier->Id = 2;
    soldier->Health = 10.0f;
    soldier->AvailableOrders = 1;
    soldier->EnabledOrders = 1;
    soldier->CurrentStateRef().Transformation.SetPosition({4.0f, 0.0f, 8.0f});
    soldier->CurrentStateRef().Epoch = 7;
    soldier->CurrentUnitStateRef().RenderTransform.SetPlacement({4.0f, 0.0f, 8.0f},
                                                                math::vec3::UNIT_Y, 0.0f);
    auto soldierRecord = std::make_unique<TestUnitSave>();
    soldierRecord->Flags = objects::save_flags::kSelectable | objects::save_flags::kShownFogged;
    // The soldier takes over the record, and the local pointer is empty afterwards.
    soldier->SetSaveState(std::move(soldierRecord));

    boost::intrusive_ptr<TestVehicle> truck(new TestVehicle);
    truck->Name = L"Truck";
    truck->DescName = UnitWorld::kTruck;
    truck->Id = 1;
    truck->Health = 80.0f;
    truck->Fuel = 50.0f;
    truck->Ammo = 20;
    truck->AvailableOrders = 7;
    truck->EnabledOrders = 7;
    truck->CurrentStateRef().Transformation.SetPosition({4.0f, 0.0f, 8.0f});
    truck->CurrentStateRef().Epoch = 7;
    truck->CurrentUnitStateRef().RenderTransform.SetPlacement({4.0f, 0.0f, 8.0f},
                                                              math::vec3::UNIT_Y, 0.0f);
    auto record = std::make_unique<TestUnitSave>();
    record->Flags = objects::save_flags::kSelectable | objects::save_flags::kShownFogged;
    record->UnitFlags = objects::unit_save_flags::kMicroAI;
    record->CheckMicroAITimeout = 3;
    record->CheckSupplyTimeout = 40;
    truck->SetSaveState(std::move(record));
    truck->Crew.Capacity = 1;
    // Put straight into the member list, not added through a call as AddPassenger does for
    // passengers in a later test. The truck keeps the soldier alive after this function returns.
    truck->Crew.Members = {soldier};
    // No passengers, but the capacity must still be stored; the test reads 2 back.
    truck->Passengers.Capacity = 2;
    return truck;
}

class UnitStoredForm : public ::testing::TestWithParam<Form> {
protected:
    // The test bodies never name this member. It is there so that the world exists from before a
    // test body starts until after it ends.
    UnitWorld world_;
};

TEST_P(UnitStoredForm, AUnitWithOneCrewMemberMatchesItsFixtureAndReadsBack) {
    const Form form = GetParam();
    const std::string fixture = object_testing::ReadFixture(form, "unit-with-crew");
    // Held as a base pointer, so the archive must record the concrete class. The casts after
    // loading show whether it did.
    const GameObjectPtr saved = FixtureTruckWithCrew();
    const std::string bytes = object_testing::Save(form, "Object", saved);
    EXPECT_EQ(bytes, fixture);

    GameObjectPtr loaded;
    object_testing::Load(form, fixture, "Object", loaded);
    auto* truck = dynamic_cast<TestVehicle*>(loaded.get());
    // Fatal, because the lines below read through the pointer. The same goes for the count before
    // member 0 is taken.
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(truck->Id, 1);
    EXPECT_EQ(truck->Crew.Capacity, 1);
    EXPECT_EQ(truck->Passengers.Capacity, 2);
    // The truck built for the fixture does not set this behaviour explicitly, so 2 is not a value
    // this test put there.
    EXPECT_EQ(truck->MicroAIBehaviour, 2);
    ASSERT_EQ(truck->Crew.GetCount(), 1);
    auto* soldier = dynamic_cast<TestSoldier*>(truck->Crew.GetMember(0).get());
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->Id, 2);
    const auto* record = dynamic_cast<TestUnitSave*>(truck->GetSaveState());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->UnitFlags, objects::unit_save_flags::kMicroAI);
    EXPECT_EQ(record->CheckSupplyTimeout, 40);
    EXPECT_NE(dynamic_cast<TestUnitSave*>(soldier->GetSaveState()), nullptr);
    EXPECT_EQ(object_testing::Save(form, "Object", loaded), fixture);
}

TEST_P(UnitStoredForm, EveryTruncationFailsWithTheArchiveErrorAndAFullReadStillWorks) {
    const Form form = GetParam();
    const std::string fixture = object_testing::ReadFixture(form, "unit-with-crew");
    // In XML up to the end of the root item's closing tag.
    object_testing::ExpectEveryCutFails(fixture, object_testing::RootEnd(form, fixture),
                                        [&](const std::string& cut) {
                                            // A new pointer for each cut, so nothing from one
                                            // failed load is carried into the next.
                                            GameObjectPtr loaded;
                                            object_testing::Load(form, cut, "Object", loaded);
                                        });
    // Loading the whole fixture after all the failures shows that they left nothing behind that
    // upsets a later load.
    GameObjectPtr loaded;
    object_testing::Load(form, fixture, "Object", loaded);
    EXPECT_EQ(object_testing::Save(form, "Object", loaded), fixture);
}

TEST_P(UnitStoredForm, AnUnknownSaveRecordKindFailsWithTheArchiveError) {
    const Form form = GetParam();
    std::string bytes = object_testing::ReadFixture(form, "unit-with-crew");
    const std::size_t at = bytes.find("TestUnitSave");
    ASSERT_NE(at, std::string::npos);
    // The new name has the same twelve letters, so a length stored before it stays right and
    // nothing after it moves. The failure can then only come from the name.
    bytes.replace(at, 12, "TestUnitSavX");
    GameObjectPtr loaded;
    EXPECT_THROW(object_testing::Load(form, bytes, "Object", loaded),
                 boost::archive::archive_exception);
}

INSTANTIATE_TEST_SUITE_P(BothForms, UnitStoredForm, ::testing::Values(Form::Binary, Form::Xml),
                         [](const auto& info) { return object_testing::FormName(info.param); });

// --- filling and applying the save record ---

class UnitSaveCycle : public ::testing::Test {
protected:
    UnitWorld world_;
};

// Deactivation breaks the links between a unit and its members.
struct ReleaseUnitsOnExit {
    // Holds its own references, so the units still exist when the destructor runs, even if the
    // test's other pointers are already gone. Being a destructor, it also runs when a failed
    // ASSERT leaves the test early.
    std::vector<GameObjectPtr> units;
    ~ReleaseUnitsOnExit() {
        for (const auto& unit : units)
            unit->Deactivate();
    }
};

// Throws when the record is absent or of another class, since ASSERT cannot be used in a function
// that returns a value; googletest reports the exception as a failure. The reference is only good
// while the object keeps that record, so the tests ask for it anew after each fill.
const TestUnitSave& RecordOf(const objects::GameObject& object) {
    const auto* record = dynamic_cast<const TestUnitSave*>(object.GetSaveState());
    if (record == nullptr) throw std::runtime_error("no unit save record");
    return *record;
}

TEST_F(UnitSaveCycle, WhatAUnitFillsDependsOnWhatItDoes) {
    namespace usf = objects::unit_save_flags;
    ReleaseUnitsOnExit exit;
    const auto truck = UnitWorld::MakeTruck({1.0f, 0.0f, 2.0f});
    exit.units.push_back(truck);
    const auto passenger = UnitWorld::MakeSoldier();
    truck->AddPassenger(passenger, -1);

    // Standing: the micro-AI group only; the members fill theirs first, without it.
    truck->SuspendCount = 4;
    // The ashes add their bit to the micro-AI one. The suspend count of 4 set above is not taken,
    // because the suspended flag is not set yet, and the record shows 0.
    truck->PartDamage.AshesValue = 0.5f;
    truck->FillSaveState();
    EXPECT_EQ(RecordOf(*truck).UnitFlags, usf::kMicroAI | usf::kAshes);
    EXPECT_EQ(RecordOf(*truck).SuspendCount, 0);
    EXPECT_EQ(RecordOf(*truck->Crew.GetMember(0)).UnitFlags, 0u);
    EXPECT_EQ(RecordOf(*passenger).UnitFlags, 0u);
    // Releasing the unit's record frees its members' too.
    truck->ReleaseSaveState();
    // Fill and release both start at the truck and reach crew and passengers, so no member needs a
    // call of its own.
    EXPECT_EQ(truck->GetSaveState(), nullptr);
    EXPECT_EQ(truck->Crew.GetMember(0)->GetSaveState(), nullptr);
    EXPECT_EQ(passenger->GetSaveState(), nullptr);

    // Turning on the spot: the turn target as waypoint, no speeds; suspended: the count.
    objects::UnitState& next = truck->NextUnitStateRef();
    next.MovingState = objects::UMS_TurningOnPlace;
    // The turn target and the waypoint differ on purpose. The record has a single waypoint field,
    // which shows (5, 0, 5) while turning and (9, 0, 9) once moving.
    next.TurnTarget = {5.0f, 0.0f, 5.0f};
    next.Waypoint = {9.0f, 0.0f, 9.0f};
    next.CurrentSpeed = 0.3f;
    // With this flag set, the count of 4 from above now reaches the record.
    truck->MovingFlags = objects::moving_flags::kSuspended;
    truck->FillSaveState();
    // The mask leaves out the ashes and micro-AI bits, which are set as well, and compares only
    // the movement ones.
    EXPECT_EQ(RecordOf(*truck).UnitFlags & (usf::kMoving | usf::kSpeeds), usf::kMoving);
    EXPECT_EQ(RecordOf(*truck).Waypoint, (math::vec3{5.0f, 0.0f, 5.0f}));
    EXPECT_EQ(RecordOf(*truck).SuspendCount, 4);

    // Moving: the speeds and the waypoint.
    next.MovingState = objects::UMS_Moving;
    // Filled again without a release in between. The record must follow the unit's present state,
    // not keep values from the fill before.
    truck->FillSaveState();
    EXPECT_EQ(RecordOf(*truck).UnitFlags & (usf::kMoving | usf::kSpeeds),
              usf::kMoving | usf::kSpeeds);
    EXPECT_EQ(RecordOf(*truck).Waypoint, (math::vec3{9.0f, 0.0f, 9.0f}));
    // The speed was already 0.3 while turning, but only now is the speeds bit set for it.
    EXPECT_FLOAT_EQ(RecordOf(*truck).CurrentSpeed, 0.3f);

    // A soldier never stores ashes; a passenger stores no micro-AI group.
    passenger->PartDamage.AshesValue = 0.7f;
    truck->FillSaveState();
    // The ashes value of 0.7 sets no bit for the soldier, unlike the truck's 0.5 earlier.
    EXPECT_EQ(RecordOf(*passenger).UnitFlags & (usf::kAshes | usf::kMicroAI), 0u);
    truck->ReleaseSaveState();
}

TEST_F(UnitSaveCycle, RestoringAttachesTheMembersTheDescHasSeatsFor) {
    // Built by hand and not with MakeTruck, so that the member lists can hold more than the desc
    // allows, as loaded data might.
    boost::intrusive_ptr<TestVehicle> truck(new TestVehicle);
    truck->DescName = UnitWorld::kTruck;
    truck->Id = 1;
    truck->CurrentStateRef().Transformation.SetPosition({6.0f, 0.0f, 7.0f});
    std::vector<boost::intrusive_ptr<TestSoldier>> soldiers;
    // Ids run from 2 to 6, so soldiers[i] has the id i + 2; the truck has 1.
    for (std::int32_t id = 2; id <= 6; ++id) {
        boost::intrusive_ptr<TestSoldier> soldier(new TestSoldier);
        soldier->DescName = UnitWorld::kRifleman;
        soldier->Id = id;
        soldiers.push_back(soldier);
    }
    truck->Crew.Members = {soldiers[0], soldiers[1]};
    truck->Passengers.Members = {soldiers[2], soldiers[3], soldiers[4]};
    truck->SetSaveState(std::make_unique<TestUnitSave>());
    ReleaseUnitsOnExit exit;
    exit.units.push_back(truck);

    truck->RestoreFromSaveState();
    // The position was only set in the current state, so restoring has to copy it into the
    // dislocation.
    EXPECT_EQ(truck->Dislocation, (math::vec3{6.0f, 0.0f, 7.0f}));
    // One crew seat and two passenger seats: the last ones go.
    ASSERT_EQ(truck->Crew.GetCount(), 1);
    ASSERT_EQ(truck->Passengers.GetCount(), 2);
    // Seats are filled in list order: of the two crew members the first stays, and of the three
    // passengers the first two.
    EXPECT_EQ(truck->Crew.GetMember(0), soldiers[0]);
    // The crew mask 0x1400 and the passenger mask 0x1800 share 0x1000 and differ in 0x400 against
    // 0x800. Masking ignores any other flags.
    EXPECT_EQ(soldiers[0]->GameObjectFlags & 0x1400u, 0x1400u);
    EXPECT_EQ(soldiers[0]->GetHolder(), truck);
    EXPECT_EQ(soldiers[0]->MicroAIState, objects::Unit::MAS_Crew);
    EXPECT_EQ(soldiers[0]->SeatAnimation, 5);
    EXPECT_EQ(soldiers[3]->GameObjectFlags & 0x1800u, 0x1800u);
    EXPECT_EQ(soldiers[4]->GetHolder(), nullptr);
    // The only reference left is the one in the soldiers list, so the truck has let go of the
    // second crew member and does not merely hide him.
    EXPECT_EQ(soldiers[1]->GetRefCount(), 1);
}

TEST_F(UnitSaveCycle, RestoredLinksClampStatesAndStartTheEngine) {
    namespace usf = objects::unit_save_flags;
    struct Case {
        // The first two values go into the record, the flags onto the truck, and the last two are
        // what restoring must make of them.
        std::int32_t movingState;
        std::int32_t microAIState;
        std::uint32_t objectFlags;
        std::int32_t expectedMoving;
        std::int32_t expectedMicroAI;
    };
    // The first case has valid values, which are kept. The others are out of range: the movement
    // then falls back to stopped, and the micro-AI state depends on the unit's flags. With none it
    // is free, with the crew flag crew, with the passenger flag passenger.
    const Case cases[] = {
        {objects::UMS_Moving, objects::Unit::MAS_Board, 0, objects::UMS_Moving,
         objects::Unit::MAS_Board},
        {15, 13, 0, objects::UMS_Stopped, objects::Unit::MAS_Free},
        {-1, -1, objects::object_flags::kCrew, objects::UMS_Stopped, objects::Unit::MAS_Crew},
        {99, 99, objects::object_flags::kPassenger, objects::UMS_Stopped,
         objects::Unit::MAS_Passenger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.movingState);
        ReleaseUnitsOnExit exit;
        const auto truck = UnitWorld::MakeTruck();
        exit.units.push_back(truck);
        // Sets the bare flag without seating the truck anywhere, which is enough to choose the
        // fallback.
        truck->GameObjectFlags |= c.objectFlags;
        auto record = std::make_unique<TestUnitSave>();
        // The movement and micro-AI values below belong to parts selected by these bits.
        record->UnitFlags = usf::kMoving | usf::kSpeeds | usf::kMicroAI;
        record->MovingState = c.movingState;
        record->MicroAIState = c.microAIState;
        record->Waypoint = {3.0f, 0.0f, 3.0f};
        record->MovingFlags = objects::moving_flags::kEngineOn;
        truck->SetSaveState(std::move(record));
        truck->RestoreLinks();
        EXPECT_EQ(truck->NextUnitState().MovingState, c.expectedMoving);
        EXPECT_EQ(truck->MicroAIState, c.expectedMicroAI);
        // The stored waypoint also becomes the turn target, the counterpart of filling, where a
        // turning unit stores its target as waypoint. It holds for each case, even where the
        // movement was reset to stopped.
        EXPECT_EQ(truck->NextUnitState().TurnTarget, (math::vec3{3.0f, 0.0f, 3.0f}));
        // The engine runs again, and the record is gone.
        EXPECT_TRUE(truck->MovingFlags & objects::moving_flags::kEngineOn);
        EXPECT_EQ(truck->GetSaveState(), nullptr);
    }
}

// The finder is set as a plain function and cannot carry a group with it, so the group lives in a
// static that both the test and the finder reach. Returning the pointer by reference lets the test
// replace it.
boost::intrusive_ptr<unit_testing::ListGroup>& SavedGroup() {
    static boost::intrusive_ptr<unit_testing::ListGroup> group;
    return group;
}

// Gives null both when no group is set and when the name differs; for the unit this means staying
// without a group.
objects::UnitGroupPtr FindSavedGroup(const std::wstring& name) {
    return SavedGroup() && SavedGroup()->GetGroupName() == name ? SavedGroup() : nullptr;
}

TEST_F(UnitSaveCycle, AUnitFindsItsGroupByNameOrStaysWithout) {
    namespace usf = objects::unit_save_flags;
    SavedGroup().reset(new unit_testing::ListGroup(L"Alpha", 1));
    // The finder is static and outlasts this test, so it is taken out again at the end.
    objects::UnitGroup::SetFinder(&FindSavedGroup);
    for (const wchar_t* name : {L"Alpha", L"Bravo"}) {
        ReleaseUnitsOnExit exit;
        const auto truck = UnitWorld::MakeTruck();
        exit.units.push_back(truck);
        auto record = std::make_unique<TestUnitSave>();
        record->UnitFlags = usf::kGroup;
        record->GroupName = name;
        record->CheckGroupMAITimeout = 17;
        truck->SetSaveState(std::move(record));
        // As loaded: an order gave the truck a behaviour other than its group's.
        truck->MicroAIBehaviour = 3;
        truck->RestoreLinks();
        // The timeout is taken over for both names, even where no group is found.
        EXPECT_EQ(truck->CheckGroupMAITimeout, 17);
        // The loop variable is a pointer, so one side is made a string to compare the text and not
        // the addresses.
        if (name == std::wstring(L"Alpha")) {
            EXPECT_EQ(truck->GetGroupRef(), SavedGroup());
            ASSERT_EQ(SavedGroup()->Units.size(), 1u);
            // The unit and its crew keep the behaviours they were saved with.
            EXPECT_EQ(truck->MicroAIBehaviour, 3);
            // The truck's 3 and the crew member's 2 differ, so joining the group again must not
            // spread one behaviour over them all.
            EXPECT_EQ(objects::AsUnit(truck->Crew.GetMember(0).get())->MicroAIBehaviour, 2);
        } else {
            EXPECT_EQ(truck->GetGroupRef(), nullptr);
        }
    }
    // Deactivating the truck at the end of each pass has to take it out of the group as well.
    EXPECT_TRUE(SavedGroup()->Units.empty());
    objects::UnitGroup::SetFinder(nullptr);
    // Frees the group now; the static pointer would otherwise keep it until the program ends.
    SavedGroup().reset();
}

std::string UnitSaveCount(std::uint32_t count) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &count, 4);
    return bytes;
}

TEST(UnitStoredFormDamage, CountsBeyondTheInputAndUnknownKeysFail) {
    UnitWorld world;
    const std::string binary = object_testing::ReadFixture(Form::Binary, "unit-with-crew");
    // The truck's crew: capacity 1, the collection's class information, count 1, item version
    // 0, and the member's class id.
    const std::string crew("\x01\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x0a\x00", 16);
    // 2 is one more than the single member present. The other two are the largest signed and the
    // largest unsigned 32-bit values.
    for (const std::uint32_t count : {2u, 0x7fffffffu, 0xffffffffu}) {
        SCOPED_TRACE(count);
        std::string bytes = binary;
        const std::size_t at = bytes.find(crew);
        ASSERT_NE(at, std::string::npos);
        // The count lies 6 bytes into the pattern, after four bytes of capacity and two of class
        // information. For 2, the bytes 01 00 00 00 become 02 00 00 00 and nothing else moves.
        bytes.replace(at + 6, 4, UnitSaveCount(count));
        GameObjectPtr loaded;
        EXPECT_THROW(object_testing::Load(Form::Binary, bytes, "Object", loaded),
                     boost::archive::archive_exception);
    }

    std::string xml = object_testing::ReadFixture(Form::Xml, "unit-with-crew");
    for (const char* tag : {"<CannonCrew>", "</CannonCrew>"}) {
        const std::size_t at = xml.rfind(tag);
        ASSERT_NE(at, std::string::npos);
        // Skips one character in the opening tag and two in the closing one, then swaps the six
        // letters of "Cannon" for "Gunner". This gives <GunnerCrew> and </GunnerCrew>, each as
        // long as before.
        xml.replace(at, std::strlen(tag),
                    std::string(tag).replace(tag[1] == '/' ? 2 : 1, 6, "Gunner"));
    }
    GameObjectPtr loaded;
    // The key is now one the load does not expect. It must be refused with the archive's error,
    // not passed over with the crew left empty.
    EXPECT_THROW(object_testing::Load(Form::Xml, xml, "Object", loaded),
                 boost::archive::archive_exception);
}

} // namespace
