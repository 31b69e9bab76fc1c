/*
 * Builds a tank with one soldier in its crew, state and save records included, and holds its
 * serialized bytes against a stored fixture in the binary and the XML form. One test writes the
 * tank, compares, reads the fixture back and writes the result again, so writer and reader are
 * both measured against the same bytes. The other cuts the fixture short and expects loading to
 * fail. The objects are put together field by field, so the values set here and the fixture files
 * have to change together.
 */
#include <string>

#include <boost/archive/archive_exception.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/GameComponents/GameObjects/ObjectRecordSupport.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"

#include <gtest/gtest.h>

// A whole tank with a soldier as crew byte for byte against a hand-made fixture: the kinds'
// export keys, their save records and the soldier's items after its leaf.
namespace {

using object_testing::Form;
using objects::GameObjectPtr;
using objects::Soldier;
using objects::Tank;

// Gives the unit its place, epoch and drawn placement. The drawn placement is a value of its own
// in the unit state, so it is set beside the transformation and does not follow from it here.
void PlaceLuFixtureUnit(objects::Unit& unit) {
    unit.CurrentStateRef().Transformation.SetPosition({4.0f, 0.0f, 8.0f});
    unit.CurrentStateRef().Epoch = 7;
    unit.CurrentUnitStateRef().RenderTransform.SetPlacement({4.0f, 0.0f, 8.0f}, math::vec3::UNIT_Y,
                                                            0.0f);
}

// The save records are attached by hand and not filled from the units, so they can hold values
// that differ from the units' own fields. The soldier is finished first, because the tank's crew
// list takes it.
boost::intrusive_ptr<Tank> FixtureTankWithCrew() {
    boost::intrusive_ptr<Soldier> soldier(new Soldier);
    soldier->Name = L"Grenadier";
    soldier->DescName = L"Units/grenadier.dsc";
    soldier->Id = 2;
    soldier->Health = 10.0f;
    soldier->AvailableOrders = 15;
    soldier->EnabledOrders = 15;
    soldier->Experience = 250.0f;
    soldier->RegenerateTimeOut = 15;
    PlaceLuFixtureUnit(*soldier);
    auto soldierRecord = std::make_unique<objects::SoldierSaveState>();
    soldierRecord->Flags = objects::save_flags::kSelectable | objects::save_flags::kShownFogged;
    soldierRecord->Experience = 250.0f;
    // A new soldier is walking and idle, while its record says running and crew. The difference
    // lets the test tell a value kept in the record from one applied to the soldier.
    soldierRecord->SoldierMovementState = Soldier::MP_Running;
    soldierRecord->SoldierActionState = Soldier::SAS_Crew;
    soldierRecord->AnimationTrack = -1;
    soldierRecord->LastPlayedTrack = 4;
    soldierRecord->AnimationEnd = -1;
    soldierRecord->IdleTimer = 320;
    soldier->SetSaveState(std::move(soldierRecord));

    boost::intrusive_ptr<Tank> tank(new Tank);
    tank->Name = L"Panzer";
    tank->DescName = L"Units/panzer.dsc";
    tank->Id = 1;
    tank->Health = 120.0f;
    tank->Fuel = 60.0f;
    tank->AvailableOrders = 7;
    tank->EnabledOrders = 7;
    PlaceLuFixtureUnit(*tank);
    auto record = std::make_unique<objects::TankSaveState>();
    record->Flags = objects::save_flags::kSelectable | objects::save_flags::kShownFogged;
    record->UnitFlags = objects::unit_save_flags::kMicroAI;
    record->CheckMicroAITimeout = 3;
    record->CheckSupplyTimeout = 40;
    tank->SetSaveState(std::move(record));
    // The crew is written straight into the list, with no seating call, so the capacity has to be
    // set to match the one member.
    tank->Crew.Capacity = 1;
    tank->Crew.Members = {soldier};
    return tank;
}

class LandUnitStored : public ::testing::TestWithParam<Form> {};

TEST_P(LandUnitStored, ATankWithASoldierAsCrewMatchesItsFixtureAndReadsBack) {
    const Form form = GetParam();
    const std::string fixture = object_testing::ReadFixture(form, "tank-with-crew");
    const GameObjectPtr saved = FixtureTankWithCrew();
    EXPECT_EQ(object_testing::Save(form, "Object", saved), fixture);

    GameObjectPtr loaded;
    // Reads the fixture and not the bytes just saved, so the reader is checked on its own even
    // when the comparison above fails.
    object_testing::Load(form, fixture, "Object", loaded);
    auto* tank = dynamic_cast<Tank*>(loaded.get());
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->Id, 1);
    EXPECT_EQ(tank->LeafCurrentState().Transformation.GetPosition(),
              (math::vec3{4.0f, 0.0f, 8.0f}));
    EXPECT_NE(dynamic_cast<objects::TankSaveState*>(tank->GetSaveState()), nullptr);
    ASSERT_EQ(tank->Crew.GetCount(), 1);
    auto* soldier = dynamic_cast<Soldier*>(tank->Crew.GetMember(0).get());
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->Experience, 250.0f);
    EXPECT_EQ(soldier->RegenerateTimeOut, 15);
    // What the soldier's record does not hold keeps its construction value.
    EXPECT_EQ(soldier->MovementPosture, Soldier::MP_Walking);
    EXPECT_EQ(soldier->ActionState, Soldier::SAS_Idle);
    const auto* record = dynamic_cast<objects::SoldierSaveState*>(soldier->GetSaveState());
    ASSERT_NE(record, nullptr);
    // Loading alone does not apply the record: the soldier is still idle, while the record
    // attached to it holds the crew state.
    EXPECT_EQ(record->SoldierActionState, Soldier::SAS_Crew);
    EXPECT_EQ(record->LastPlayedTrack, 4);
    EXPECT_EQ(record->IdleTimer, 320);
    EXPECT_EQ(object_testing::Save(form, "Object", loaded), fixture);
    // The loaded soldier was reached through this list, so the raw soldier and record pointers
    // must not be used from here on.
    tank->Crew.Members.clear();
}

TEST_P(LandUnitStored, EveryTruncationFailsWithTheArchiveError) {
    const Form form = GetParam();
    const std::string fixture = object_testing::ReadFixture(form, "tank-with-crew");
    object_testing::ExpectEveryCutFails(fixture, object_testing::RootEnd(form, fixture),
                                        [&](const std::string& cut) {
                                            // A fresh pointer for each cut, so nothing read from
                                            // one cut reaches the next.
                                            GameObjectPtr loaded;
                                            object_testing::Load(form, cut, "Object", loaded);
                                        });
}

// Each test above runs once per form, and the form's name becomes the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(BothForms, LandUnitStored, ::testing::Values(Form::Binary, Form::Xml),
                         [](const auto& info) { return object_testing::FormName(info.param); });

} // namespace
