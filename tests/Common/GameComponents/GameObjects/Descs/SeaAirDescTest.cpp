/*
 * Checks how airplane, ship and harbor descs find locators and groups on a model by name, how the
 * airplane's units change between file and memory, and how the Lua tables are read back. The
 * binding tests build a model from a list of names, hand it to TakeModel and compare the stored
 * indices with places in that list. Several bind twice, because TakeModel must replace what an
 * earlier model left instead of adding to it. The Lua test exports to the global table d, edits it
 * by script and imports it again.
 */
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/Descs/HarborDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "DescTestSupport.h"
#include "ModelFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The descs of airplanes, ships and harbors: their model binding, their stored units and their
// Lua tables.
namespace {

using namespace desc_testing;

template <class T>
boost::intrusive_ptr<T> MakeSeaAirDesc() {
    return boost::intrusive_ptr<T>(new T);
}

// Both lists are taken by value so that their strings can be moved into the shape. A name's place
// in its list becomes the index the desc is expected to store.
ModelShape SeaAirShape(std::vector<std::wstring> locators, std::vector<std::wstring> groups = {}) {
    ModelShape shape;
    for (std::wstring& name : locators)
        shape.locators.push_back({std::move(name)});
    shape.groups = std::move(groups);
    return shape;
}

TEST(ShipDescBinding, FindsOneLocatorPerTurretTheTrapAndRebuildsOnASecondBinding) {
    RegisterDescTypes();
    auto ship = MakeSeaAirDesc<objects::ShipDesc>();
    // Set before the binding, since the number of turrets decides how many numbered locators are
    // looked for.
    ship->ShipTurrets.resize(2);
    ship->ModelFile = L"Models/cruiser.xmdl";
    const auto shape = SeaAirShape({L"locator_alt_back", L"locator_turret_main_02",
                                    L"Locator_Turret_Main_01", L"locator_turret_main_03"},
                                   {L"trap_02", L"trap_01"});
    ship->TakeModel(MakeModel(shape));
    // Turret 01 is found at index 2 in spite of its capitals, and turret 02 at index 1. The
    // locator numbered 03 is passed over because the ship has only two turrets.
    EXPECT_EQ(ship->TurretLocators, (std::vector<int>{2, 1}));
    EXPECT_EQ(ship->Trap01Group, 1);
    EXPECT_EQ(ship->Trap02Group, 0);
    // Four fixed slots, with -1 where the model has no locator; locator_alt_back is index 0 of the
    // list and belongs to slot 1.
    EXPECT_EQ(ship->AltLocators, (std::vector<int>{-1, 0, -1, -1}));
    EXPECT_FALSE(ship->IsCarrier());
    ship->TakeModel(MakeModel(shape));
    // Lists that were appended to instead of rebuilt would now hold 4 and 8 entries.
    EXPECT_EQ(ship->TurretLocators.size(), 2u);
    EXPECT_EQ(ship->AltLocators.size(), 4u);

    // A turret without its locator: the binding fails naming both, and keeps no model.
    ship->ShipTurrets.resize(3);
    try {
        ship->TakeModel(
            MakeModel(SeaAirShape({L"locator_turret_main_01", L"locator_turret_main_02"})));
        // Reached only when TakeModel does not throw; without it a binding that wrongly succeeds
        // would skip the checks in the handler.
        ADD_FAILURE() << "bound without the third turret's locator";
    } catch (const common::failure& error) {
        const std::wstring text = error.GetText();
        // The path in the message is the desc's ModelFile, not the name of the model object, which
        // is test.xmdl here.
        EXPECT_NE(text.find(L"locator_turret_main_03 is absent in Models/cruiser.xmdl"),
                  std::wstring::npos);
    }
    EXPECT_FALSE(ship->IsModelBound());
}

TEST(HarborDescBinding, CountsNumberedLocatorsUpToTheFirstGapAndRebuildsThem) {
    RegisterDescTypes();
    auto harbor = MakeSeaAirDesc<objects::HarborDesc>();
    const auto shape = SeaAirShape({L"locator_waypoint_02", L"locator_waypoint_01",
                                    L"locator_waypoint_03", L"locator_waypoint_04",
                                    L"locator_waypoint_06", L"locator_unload_01", L"locator_load"});
    harbor->TakeModel(MakeModel(shape));
    // Numbers 01 to 04 are there and 05 is not, so counting ends at 4 and locator_waypoint_06 at
    // index 4 is left out.
    EXPECT_EQ(harbor->WaypointCount, 4);
    // Ordered by number, not by place in the model: 01 sits at index 1, 02 at index 0.
    EXPECT_EQ(harbor->WaypointLocators, (std::vector<int>{1, 0, 2, 3}));
    EXPECT_EQ(harbor->UnloadPlaceCount, 1);
    EXPECT_EQ(harbor->UnloadLocators, (std::vector<int>{5}));
    EXPECT_EQ(harbor->LoadLocator, 6);
    harbor->TakeModel(MakeModel(shape));
    EXPECT_EQ(harbor->WaypointCount, 4);
    EXPECT_EQ(harbor->WaypointLocators.size(), 4u);

    // Without number 01 there are none, whatever follows.
    harbor->TakeModel(MakeModel(SeaAirShape({L"locator_waypoint_02", L"locator_unload_02"})));
    EXPECT_EQ(harbor->WaypointCount, 0);
    EXPECT_TRUE(harbor->WaypointLocators.empty());
    EXPECT_EQ(harbor->UnloadPlaceCount, 0);
    // The earlier model had set this to 6, so an absent locator has to be written as -1 and not
    // just skipped.
    EXPECT_EQ(harbor->LoadLocator, -1);
}

TEST(AirplaneDescBinding, FindsItsGroupsAndTheFirstBombGun) {
    RegisterDescTypes();
    auto plane = MakeSeaAirDesc<objects::AirplaneDesc>();
    plane->Armament.GunDescs.resize(3);
    plane->Armament.GunDescs[0].Name = L"Machine gun";
    plane->Armament.GunDescs[1].Name = L"Heavy bomb";
    plane->Armament.GunDescs[2].Name = L"bomb bay";
    plane->TakeModel(MakeModel(SeaAirShape({}, {L"wheels", L"propeller_stopped"})));
    // The word may stand anywhere in the name, and the first match wins: gun 1 is taken although
    // gun 2 begins with it.
    EXPECT_EQ(plane->BombGun, 1);
    EXPECT_EQ(plane->WheelsGroup, 0);
    EXPECT_EQ(plane->PropellerStoppedGroup, 1);
    EXPECT_EQ(plane->PropellerStartedGroup, -1);
    // The search is case-sensitive.
    plane->Armament.GunDescs[1].Name = L"Heavy Bomb";
    plane->Armament.GunDescs[2].Name = L"BOMB";
    // BombGun is worked out while binding, so the new names count only after another TakeModel.
    plane->TakeModel(MakeModel(SeaAirShape({})));
    EXPECT_EQ(plane->BombGun, -1);
}

TEST(AirplaneDescUnits, FilesHoldDegreesAndPerSecondMemoryRadiansAndPerTick) {
    RegisterDescTypes();
    auto plane = MakeSeaAirDesc<objects::AirplaneDesc>();
    // The default of 25 degrees, times pi/180.
    EXPECT_NEAR(plane->AssaultAngle, 0.43633f, 1e-5f);
    const std::string xml = SaveXml(plane);
    EXPECT_EQ(ElementText(xml, "AssaultAngle"), "25");
    const std::string changed = ReplaceElementText(xml, "HeightSpeed", "5");
    // The second desc is read from the changed XML, saved as binary and loaded from that, so both
    // forms are held to the same values.
    for (const auto& loaded : {LoadXmlAs<objects::AirplaneDesc>(changed),
                               LoadBinaryAs<objects::AirplaneDesc>(SaveBinary(LoadXml(changed)))}) {
        ASSERT_TRUE(loaded);
        // 5 per second at ten ticks to the second is 0.5 per tick.
        EXPECT_FLOAT_EQ(loaded->HeightSpeed, 0.5f);
        EXPECT_NEAR(loaded->AssaultAngle, 0.43633f, 1e-5f);
        EXPECT_EQ(SaveXml(loaded), changed);
    }
}

TEST(SeaAirDescLua, AirplaneAndShipTablesShowTheirKeysAndReadThemBack) {
    RegisterDescTypes();
    Lua lua;
    auto plane = MakeSeaAirDesc<objects::AirplaneDesc>();
    plane->FallSmokeDesc.Name = L"smoke";
    plane->FallSmokeDesc.Locator = 2;
    plane->FallSmokeDesc.ParticleSystem = L"black.ps";
    ExportToGlobal(lua, *plane);
    // 25 degrees held as float radians does not convert back exactly, so the value is compared
    // after rounding to thousandths.
    EXPECT_DOUBLE_EQ(std::round(LuaNumber(lua, "d.AssaultAngle") * 1000.0), 25000.0);
    EXPECT_EQ(LuaString(lua, "d.FallSmoke.PartSysName"), "black.ps");
    EXPECT_TRUE(LuaIsNil(lua, "d.SlowdownDistance"));
    RunLua(lua, "d.HeightSpeed = 5 d.FallSmoke = { Name = 'trail', Locator = 4.4 }"
                " d.AirplaneType = 3");
    ImportFromGlobal(lua, *plane);
    EXPECT_FLOAT_EQ(plane->HeightSpeed, 0.5f);
    EXPECT_EQ(plane->FallSmokeDesc.Name, L"trail");
    // The field is an integer, so 4.4 from the script is stored as 4.
    EXPECT_EQ(plane->FallSmokeDesc.Locator, 4);
    EXPECT_EQ(plane->AirplaneType, 3);

    auto ship = MakeSeaAirDesc<objects::ShipDesc>();
    ship->ShipTurrets.resize(2);
    ship->ShipTurrets[0].DescName = L"Units/a.dsc";
    ship->ShipTurrets[1].DescName = L"Units/b.dsc";
    ExportToGlobal(lua, *ship);
    // The table counts from 0 like the vector, not from 1 as Lua lists usually do.
    EXPECT_EQ(LuaString(lua, "d.ShipTurrets[0].DescName"), "Units/a.dsc");
    EXPECT_EQ(LuaString(lua, "d.ShipTurrets[1].DescName"), "Units/b.dsc");
    EXPECT_TRUE(LuaIsNil(lua, "d.ShipTurrets[2]"));
    ImportFromGlobal(lua, *ship);
    EXPECT_EQ(ship->ShipTurrets.size(), 2u);
    // Keys from 1 read nothing; a value that is no table empties the list.
    RunLua(lua, "d.ShipTurrets = { { DescName = 'Units/c.dsc' } }");
    // The brace list puts its only entry at key 1. Reading starts at 0 and finds nothing there, so
    // the list ends up empty.
    ImportFromGlobal(lua, *ship);
    EXPECT_TRUE(ship->ShipTurrets.empty());
    // Refilled first, because on a list that is already empty the next import could not show that
    // a string clears it.
    ship->ShipTurrets.resize(1);
    RunLua(lua, "d.ShipTurrets = 'none' d.UnloadType = 2");
    ImportFromGlobal(lua, *ship);
    EXPECT_TRUE(ship->ShipTurrets.empty());
    EXPECT_EQ(ship->UnloadType, 2);
}

} // namespace
