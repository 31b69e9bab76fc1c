/*
 * Saves and loads a ship through a base object pointer, in binary and in XML, with one turret
 * aboard. The first test builds the ship in memory, compares its bytes with the fixture, loads the
 * fixture, checks the main values and saves the result again. The second damages the same fixture,
 * by cutting it short and by raising the number of turrets, and expects the archive's own
 * exception from the load.
 */
#include <string>

#include <boost/archive/archive_exception.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/GameComponents/GameObjects/ObjectRecordSupport.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"

#include <gtest/gtest.h>

// A whole ship byte for byte against a hand-made fixture: its unit and state under "Leaf", then
// its turrets under "Turrets", each a unit object of its own kind.
namespace {

using object_testing::Form;
using objects::GameObjectPtr;
using objects::Ship;
using unit_testing::TestVehicle;
using unit_testing::UnitWorld;

// The objects of the fixture "ship-with-turret": the cruiser at (4, 0, 8) with one turret on
// the first of two seats, neither with a save record.
boost::intrusive_ptr<Ship> FixtureShipWithTurret() {
    // Ship and turret share this position, in their state as well as in their render placement.
    // Each value set in this function is compared with the fixture through the saved bytes, so
    // neither can be changed alone.
    const math::vec3 position{4.0f, 0.0f, 8.0f};
    boost::intrusive_ptr<TestVehicle> turret(new TestVehicle);
    turret->Name = L"Turret";
    turret->DescName = L"Units/turret.dsc";
    turret->Id = 2;
    turret->Health = 30.0f;
    turret->AvailableOrders = 1;
    turret->EnabledOrders = 1;
    turret->CurrentStateRef().Transformation.SetPosition(position);
    turret->CurrentStateRef().Epoch = 7;
    turret->CurrentUnitStateRef().RenderTransform.SetPlacement(position, math::vec3::UNIT_Y, 0.0f);

    boost::intrusive_ptr<Ship> ship(new Ship);
    ship->Name = L"Cruiser";
    ship->DescName = L"Units/ship.dsc";
    ship->Id = 1;
    ship->Health = 900.0f;
    ship->AvailableOrders = 1;
    ship->EnabledOrders = 1;
    ship->CurrentStateRef().Transformation.SetPosition(position);
    ship->CurrentStateRef().Epoch = 7;
    ship->CurrentUnitStateRef().RenderTransform.SetPlacement(position, math::vec3::UNIT_Y, 0.0f);
    ship->Passengers.Capacity = 2;
    ship->Turrets.Capacity = 2;
    // One member against a capacity of 2. The test reads both numbers back, so a loader that took
    // one for the other would be caught.
    ship->Turrets.Members = {turret};
    return ship;
}

class ShipStoredForm : public ::testing::TestWithParam<Form> {
protected:
    // Built before each test body and destroyed after it, so the objects are created, saved and
    // loaded while a world exists.
    UnitWorld world_;
};

TEST_P(ShipStoredForm, AShipWithATurretMatchesItsFixtureAndReadsBack) {
    const Form form = GetParam();
    const std::string fixture = object_testing::ReadFixture(form, "ship-with-turret");
    // Held as the base pointer, the same type that is loaded below, so the archive itself has to
    // tell that the object is a Ship.
    const GameObjectPtr saved = FixtureShipWithTurret();
    EXPECT_EQ(object_testing::Save(form, "Object", saved), fixture);

    GameObjectPtr loaded;
    object_testing::Load(form, fixture, "Object", loaded);
    const auto ship = boost::dynamic_pointer_cast<Ship>(loaded);
    // Stops the test here when the object came back as another kind, since the lines below
    // dereference the pointer.
    ASSERT_TRUE(ship);
    EXPECT_EQ(ship->Name, L"Cruiser");
    EXPECT_EQ(ship->LeafCurrentState().ShipHarborState, objects::SHS_Free);
    EXPECT_EQ(ship->Turrets.Capacity, 2);
    ASSERT_EQ(ship->Turrets.Members.size(), 1u);
    const auto turret = boost::dynamic_pointer_cast<TestVehicle>(ship->Turrets.Members[0]);
    ASSERT_TRUE(turret);
    EXPECT_EQ(turret->Id, 2);
    EXPECT_EQ(turret->CurrentState().Transformation.GetPosition(), (math::vec3{4.0f, 0.0f, 8.0f}));
    // Not stored: false until the save record says otherwise.
    EXPECT_FALSE(ship->TrapOpened);
    EXPECT_EQ(object_testing::Save(form, "Object", loaded), fixture);
}

TEST_P(ShipStoredForm, EveryTruncationAndALyingTurretCountFailWithTheArchiveError) {
    const Form form = GetParam();
    const std::string fixture = object_testing::ReadFixture(form, "ship-with-turret");
    // A new empty pointer is loaded for each cut, so no object made from an earlier cut is reused.
    object_testing::ExpectEveryCutFails(fixture, object_testing::RootEnd(form, fixture),
                                        [&](const std::string& cut) {
                                            GameObjectPtr loaded;
                                            object_testing::Load(form, cut, "Object", loaded);
                                        });

    // The turret list claims a million members where one follows.
    std::string lying = fixture;
    if (form == Form::Binary) {
        // The length is given because the bytes contain zeros: without it the string would end
        // after the first byte. The bytes beyond the count narrow the search to the right place.
        const std::string count("\x01\x00\x00\x00\x00\x00\x00\x00\x0f\x00", 10);
        const std::size_t at = lying.find(count);
        ASSERT_NE(at, std::string::npos);
        // Little-endian 0x000F4240 is 1000000. Four bytes replace four, so nothing after them
        // moves, and the zeros that follow keep the number the same if it is read as eight bytes.
        lying.replace(at, 4, std::string("\x40\x42\x0f\x00", 4));
    } else {
        // The search for the count starts at the turret list, so the count of an earlier list is
        // not changed instead. If the tag is absent, the second search starts past the end, finds
        // nothing and the assertion stops the test.
        const std::size_t turrets = lying.find("<Turrets>");
        const std::size_t at = lying.find("<count>1</count>", turrets);
        ASSERT_NE(at, std::string::npos);
        // 16 is the length of the text searched for: 7 for the opening tag, 1 for the digit and 8
        // for the closing tag.
        lying.replace(at, 16, "<count>1000000</count>");
    }
    GameObjectPtr loaded;
    EXPECT_THROW(object_testing::Load(form, lying, "Object", loaded),
                 boost::archive::archive_exception);
}

INSTANTIATE_TEST_SUITE_P(BothForms, ShipStoredForm, ::testing::Values(Form::Binary, Form::Xml),
                         [](const auto& info) { return object_testing::FormName(info.param); });

} // namespace
