/*
 * Builds a manned truck in memory, saves it in each archive form and compares the bytes with a
 * stored fixture. The same fixture is then loaded, spot-checked field by field, and saved again,
 * which must give the same bytes. The builder and the fixtures therefore have to agree value for
 * value: a changed number in one needs the same change in the other, for both forms.
 */
#include <fstream>
#include <string>

#include <boost/archive/archive_exception.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "ObjectRecordSupport.h"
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
    // The flags are set before the move, because soldierRecord is null once SetSaveState has been
    // given the record.
    auto soldierRecord = std::make_unique<TestUnitSave>();
    soldierRecord->Flags = objects::save_flags::kSelectable | objects::save_flags::kShownFogged;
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
    truck->Crew.Members = {soldier};
    // Room for two passengers but none added, so the stored form also covers a hold whose capacity
    // differs from its member count.
    truck->Passengers.Capacity = 2;
    return truck;
}

class UnitStoredForm : public ::testing::TestWithParam<Form> {
protected:
    // GoogleTest makes a new fixture object for each form, so this world is constructed before the
    // test body builds the truck and is not shared between the two runs.
    UnitWorld world_;
};

TEST_P(UnitStoredForm, AUnitWithOneCrewMemberMatchesItsFixtureAndReadsBack) {
    const Form form = GetParam();
    const std::string fixture = object_testing::ReadFixture(form, "unit-with-crew");
    const GameObjectPtr saved = FixtureTruckWithCrew();
    const std::string bytes = object_testing::Save(form, "Object", saved);
    // A mismatch here does not end the test, so the loading half still runs and shows whether
    // reading is affected too.
    EXPECT_EQ(bytes, fixture);

    GameObjectPtr loaded;
    // Reads the fixture rather than the bytes just saved, so a matching error in writing and
    // reading cannot hide itself.
    object_testing::Load(form, fixture, "Object", loaded);
    auto* truck = dynamic_cast<TestVehicle*>(loaded.get());
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(truck->Id, 1);
    EXPECT_EQ(truck->Crew.Capacity, 1);
    EXPECT_EQ(truck->Passengers.Capacity, 2);
    // FixtureTruckWithCrew never assigns this field, so the 2 does not come from a value set
    // there.
    EXPECT_EQ(truck->MicroAIBehaviour, 2);
    // Has to stop the test on failure, since GetMember(0) below relies on there being a member.
    ASSERT_EQ(truck->Crew.GetCount(), 1);
    auto* soldier = dynamic_cast<TestSoldier*>(truck->Crew.GetMember(0).get());
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->Id, 2);
    const auto* record = dynamic_cast<TestUnitSave*>(truck->GetSaveState());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->UnitFlags, objects::unit_save_flags::kMicroAI);
    EXPECT_EQ(record->CheckSupplyTimeout, 40);
    EXPECT_NE(dynamic_cast<TestUnitSave*>(soldier->GetSaveState()), nullptr);
    // Covers stored fields that have no check of their own above: a value lost or altered by
    // loading would change these bytes.
    EXPECT_EQ(object_testing::Save(form, "Object", loaded), fixture);
}

INSTANTIATE_TEST_SUITE_P(BothForms, UnitStoredForm, ::testing::Values(Form::Binary, Form::Xml),
                         [](const auto& info) { return object_testing::FormName(info.param); });

} // namespace
