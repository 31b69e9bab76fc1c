/*
 * Checks what a description picks up from a 3D model when TakeModel is called: sizes, locators,
 * groups, damage zones, ammo boxes and flags derived from seats and weapons. Each test describes a
 * small made-up model in a ModelShape, turns it into a model with MakeModel and hands it over.
 * Bound values are positions in the shape's lists, so the order of names there decides the
 * expected numbers, and -1 usually stands for a name that was not found. Calling TakeModel again
 * binds afresh, which several tests rely on.
 */
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/Descs/AirfieldDesc.h"
#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Descs/StandDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "DescTestSupport.h"
#include "ModelFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace desc_testing;
using objects::UnitDesc;

// Puts the new object straight into a counting pointer, which then owns it and deletes it with the
// last reference.
template <class T>
boost::intrusive_ptr<T> Make() {
    return boost::intrusive_ptr<T>(new T);
}

// The names are listed out of order on purpose, so results must come from matching names and not
// from position. "body" has to give 2 although "body_destroyed" stands before it at 0, which a
// match on the beginning of the name would get wrong.
TEST(GameObjectDescBinding, TakesSquaresPivotsUnloadLocatorsAndGroups) {
    ModelShape shape;
    shape.maxSquare = 9.0f;
    shape.ignoreSquare = 0.5f;
    shape.fullSquare = 4.0f;
    shape.locators = {
        {L"pivot_b"}, {L"pivot_a"}, {L"pivot_d"}, {L"locator_unload"}, {L"locator_unload_start"}};
    shape.groups = {L"body_destroyed", L"all", L"body"};
    auto stand = Make<objects::StandDesc>();
    stand->TakeModel(MakeModel(shape));
    EXPECT_TRUE(stand->IsModelBound());
    EXPECT_EQ(stand->MaxSquare, 9.0f);
    EXPECT_EQ(stand->IgnoreSquare, 0.5f);
    EXPECT_EQ(stand->FullSquare, 4.0f);
    EXPECT_EQ(stand->PivotCount, 2); // a and b lead; c is missing, so d does not count
    // Slots follow the letter and values follow the model: pivot_a is slot 0 and sits at position
    // 1. The missing c leaves -1 in its slot, while d is still recorded even though it lies beyond
    // the count.
    EXPECT_EQ(stand->PivotLocators[0], 1);
    EXPECT_EQ(stand->PivotLocators[1], 0);
    EXPECT_EQ(stand->PivotLocators[2], -1);
    EXPECT_EQ(stand->PivotLocators[3], 2);
    EXPECT_EQ(stand->UnloadLocator, 3);
    EXPECT_EQ(stand->UnloadStartLocator, 4);
    EXPECT_EQ(stand->AllGroup, 1);
    EXPECT_EQ(stand->BodyGroup, 2);
    EXPECT_EQ(stand->BodyDestroyedGroup, 0);

    // Binding a second model replaces the earlier count. With a and c but no b, only the leading a
    // counts.
    ModelShape gap;
    gap.locators = {{L"pivot_a"}, {L"pivot_c"}};
    stand->TakeModel(MakeModel(gap));
    EXPECT_EQ(stand->PivotCount, 1);
}

TEST(GameObjectDescBinding, RunwayLocatorsStopAtTheFirstMissing) {
    auto desc = Make<objects::StandDesc>();
    // 77 is a value that binding would not produce here, so it tells a locator that was never
    // touched from one that was set to -1.
    desc->AirfieldSpawnLocator = desc->LandingStartLocator = desc->LandingEndLocator = 77;

    ModelShape noSpawn;
    noSpawn.locators = {{L"locator_airfield_end"}, {L"locator_airfield_start"}};
    desc->TakeModel(MakeModel(noSpawn));
    EXPECT_EQ(desc->AirfieldStartLocator, 1);
    EXPECT_EQ(desc->AirfieldEndLocator, 0);
    // The search goes start, end, spawn and gives up at the first one missing. Without a spawn
    // locator the landing locators are not reached either, so all three keep 77.
    EXPECT_EQ(desc->AirfieldSpawnLocator, 77);
    EXPECT_EQ(desc->LandingStartLocator, 77);
    EXPECT_EQ(desc->LandingEndLocator, 77);

    ModelShape runway;
    runway.locators = {
        {L"locator_airfield_start"}, {L"locator_airfield_end"}, {L"locator_airfield_spawn"}};
    desc->TakeModel(MakeModel(runway));
    EXPECT_EQ(desc->AirfieldSpawnLocator, 2);
    // Without landing locators of its own, a model gets the runway in reverse: landing starts at
    // the runway's end, position 1, and ends at its start, position 0. Once the model names them,
    // as below, its own positions 4 and 3 win.
    EXPECT_EQ(desc->LandingStartLocator, 1); // the runway's end
    EXPECT_EQ(desc->LandingEndLocator, 0);   // the runway's start

    runway.locators.push_back({L"locator_landing_end"});
    runway.locators.push_back({L"locator_landing_start"});
    desc->TakeModel(MakeModel(runway));
    EXPECT_EQ(desc->LandingStartLocator, 4);
    EXPECT_EQ(desc->LandingEndLocator, 3);
}

// The Lua key is ModelName while the field is ModelFile. The first import brings back the same
// name and must keep the model; only a different name releases it.
TEST(GameObjectDescBinding, ChangingTheModelNameFromLuaReleasesTheModel) {
    Lua lua;
    auto desc = Make<objects::StandDesc>();
    desc->ModelFile = L"Models/house.xmdl";
    desc->TakeModel(MakeModel(ModelShape()));
    ExportToGlobal(lua, *desc);
    ImportFromGlobal(lua, *desc);
    EXPECT_TRUE(desc->IsModelBound());
    RunLua(lua, "d.ModelName = 'Models/other.xmdl'");
    ImportFromGlobal(lua, *desc);
    EXPECT_FALSE(desc->IsModelBound());
    EXPECT_EQ(desc->ModelFile, L"Models/other.xmdl");
}

// A model with complete damage parts, shared by several tests that quote positions from its lists.
// Inserting a name anywhere but at the end shifts those numbers.
ModelShape TankModel() {
    ModelShape shape;
    shape.name = L"tank.xmdl";
    shape.damageZones = {L"damagezone_turret", L"damagezone_gun",    L"damagezone_front",
                         L"damagezone_back",   L"damagezone_left",   L"damagezone_right",
                         L"damagezone_engine", L"damagezone_chassis"};
    shape.groups = {L"turret",
                    L"turret_destroyed",
                    L"gun",
                    L"gun_destroyed",
                    L"body",
                    L"body_destroyed",
                    L"track_left",
                    L"track_left_01_destroyed",
                    L"track_left_02_destroyed",
                    L"track_right",
                    L"track_right_destroyed"};
    // The number after a name is the bone the locator sits on. "seat" and "turret_base" share bone
    // 3 and "stock" is on bone 5, which the tests of the crew at the weapon depend on.
    shape.locators = {{L"locator_body"}, {L"seat", 3}, {L"turret_base", 3}, {L"stock", 5}};
    return shape;
}

TEST(UnitDescBinding, BindsTheDamagePartsOfTheModel) {
    LogCapture log;
    auto tank = Make<objects::TankDesc>();
    tank->TakeModel(MakeModel(TankModel()));
    const UnitDesc::DamageParts& parts = tank->Parts;
    EXPECT_EQ(parts.TurretZone, 0);
    EXPECT_EQ(parts.TurretGroup, 0);
    EXPECT_EQ(parts.TurretDestroyedGroup, 1);
    EXPECT_EQ(parts.GunZone, 1);
    EXPECT_EQ(parts.GunDestroyedGroup, 3);
    EXPECT_EQ(parts.FrontZone, 2);
    EXPECT_EQ(parts.BackZone, 3);
    EXPECT_EQ(parts.BodyGroup, 4);
    EXPECT_EQ(parts.BodyDestroyedGroup, 5);
    EXPECT_EQ(parts.LeftZone, 4);
    EXPECT_EQ(parts.LeftTrackGroup, 6);
    // The left track is destroyed in two numbered pieces, at 7 and 8. The right track has a single
    // destroyed group, so its second piece stays -1.
    EXPECT_EQ(parts.LeftTrackDestroyedGroup, 7); // broken in two pieces
    EXPECT_EQ(parts.LeftTrackSecondDestroyedGroup, 8);
    EXPECT_EQ(parts.RightTrackGroup, 9);
    EXPECT_EQ(parts.RightTrackDestroyedGroup, 10);
    EXPECT_EQ(parts.RightTrackSecondDestroyedGroup, -1);
    EXPECT_EQ(parts.EngineZone, 6);
    EXPECT_EQ(parts.ChassisZone, 7);
    EXPECT_EQ(parts.CrewZone, -1);
    EXPECT_EQ(parts.EngineLocator, 0); // "locator_body" stands in for the engine
    EXPECT_TRUE(log.Lines().empty());
}

// A part is checked only when the model has its damage zone. The turret lacks its destroyed group
// and the left track lacks all groups, so both are reported; the right track is complete, and the
// absent body is not mentioned because there is no front or back zone.
TEST(UnitDescBinding, ReportsMissingPartGroups) {
    LogCapture log;
    ModelShape shape;
    shape.name = L"broken.xmdl";
    shape.damageZones = {L"damagezone_turret", L"damagezone_left", L"damagezone_right"};
    shape.groups = {L"turret", L"track_right", L"track_right_destroyed"};
    auto tank = Make<objects::TankDesc>();
    tank->TakeModel(MakeModel(shape));
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"Incorrect damage part(broken.xmdl): turret",
                                        "Incorrect damage part(broken.xmdl): track_left"}));
    // Reporting a part does not undo it: the turret group that was found stays bound.
    EXPECT_EQ(tank->Parts.TurretGroup, 0);
    EXPECT_EQ(tank->Parts.LeftTrackDestroyedGroup, -1);
}

// The same front and back zones lead a cannon to the gun groups and a vehicle to the body groups.
// Each leaves the other pair at -1 although the model contains both.
TEST(UnitDescBinding, CannonsCheckGunGroupsWhereOthersCheckTheBody) {
    ModelShape shape;
    shape.damageZones = {L"damagezone_front", L"damagezone_back"};
    shape.groups = {L"gun", L"gun_destroyed", L"body", L"body_destroyed"};
    auto cannon = Make<objects::CannonDesc>();
    cannon->TakeModel(MakeModel(shape));
    EXPECT_EQ(cannon->Parts.GunGroup, 0);
    EXPECT_EQ(cannon->Parts.GunDestroyedGroup, 1);
    EXPECT_EQ(cannon->Parts.BodyGroup, -1);
    auto vehicle = Make<objects::VehicleDesc>();
    vehicle->TakeModel(MakeModel(shape));
    EXPECT_EQ(vehicle->Parts.GunGroup, -1);
    EXPECT_EQ(vehicle->Parts.BodyGroup, 2);
    EXPECT_EQ(vehicle->Parts.BodyDestroyedGroup, 3);
}

// The model offers turret zones and an engine locator, yet both stay -1 for these two kinds of
// unit.
TEST(UnitDescBinding, SoldiersAndAirfieldsBindNoDamageParts) {
    for (const boost::intrusive_ptr<UnitDesc>& desc :
         {boost::intrusive_ptr<UnitDesc>(new objects::SoldierDesc),
          boost::intrusive_ptr<UnitDesc>(new objects::AirfieldDesc)}) {
        desc->TakeModel(MakeModel(TankModel()));
        EXPECT_EQ(desc->Parts.TurretZone, -1);
        EXPECT_EQ(desc->Parts.EngineLocator, -1);
    }
}

// The four boxes count as 4 and a single one as 1, but a gap in the numbering gives 0 and a log
// line instead of a partial count, as does having no boxes.
TEST(UnitDescBinding, AmmoBoxesOfSupplyUnits) {
    struct Case {
        std::vector<std::wstring> groups;
        int count;
        bool logged;
    };
    const Case cases[] = {
        {{L"boxes_01"}, 1, false},
        {{L"boxes_01", L"boxes_02", L"boxes_03", L"boxes_04"}, 4, false},
        {{L"boxes_01", L"boxes_02", L"boxes_04"}, 0, true},
        {{}, 0, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        ModelShape shape;
        shape.name = L"supply.xmdl";
        shape.groups = c.groups;
        auto vehicle = Make<objects::VehicleDesc>();
        // The expected message quotes this path and not the shorter name inside the model, unlike
        // the damage part messages, which use the model's own name.
        vehicle->ModelFile = L"Models/supply.xmdl";
        vehicle->SupplyType = 3;
        vehicle->TakeModel(MakeModel(shape));
        EXPECT_EQ(vehicle->AmmoBoxCount, c.count) << c.groups.size();
        if (c.logged)
            EXPECT_EQ(log.Lines(),
                      std::vector<std::string>{"Incorrect boxes for model(Models/supply.xmdl)"});
        else
            EXPECT_TRUE(log.Lines().empty());
    }
    auto fuel = Make<objects::VehicleDesc>();
    fuel->SupplyType = 1;
    fuel->TakeModel(MakeModel(ModelShape{}));
    EXPECT_EQ(fuel->AmmoBoxCount, 0);
}

TEST(UnitDescBinding, RepairsThePriorityTableAndSetsTheFlags) {
    LogCapture log;
    auto tank = Make<objects::TankDesc>();
    tank->ModelFile = L"Models/tank.xmdl";
    tank->Armament.GunDescs.resize(2);
    // Locator 3 of the tank model is "stock" on bone 5, so at first no weapon shares a bone with a
    // seat. The first number of a crew entry is its locator: -1 is none, and 1 is "seat" on bone
    // 3.
    tank->Armament.GunDescs[1].StockLocator = 3; // on bone 5
    tank->AngleToDestination = 3.1415927f;
    tank->CrewDescriptors = {{-1, 3}, {1, 0}}; // the second seat is on bone 3
    tank->TakeModel(MakeModel(TankModel()));
    // Two guns with an empty priority table trigger the repair to 16 rows while the model is being
    // bound.
    EXPECT_EQ(tank->Armament.PriorityTable.size(), 16u);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Incorrect PriorityArray in Models/tank.xmdl"});
    EXPECT_TRUE(tank->FullTurn);
    EXPECT_FALSE(tank->CrewAtWeapon); // no weapon on bone 3 yet

    objects::TurretDescriptor turret;
    turret.BaseLocator = 2; // on bone 3
    tank->Armament.TurretDescs.push_back(turret);
    // The flag is worked out during binding, so the model is taken again after the turret is
    // added. The turret base, locator 2, is on bone 3 like the second seat, and now they match.
    tank->TakeModel(MakeModel(TankModel()));
    EXPECT_TRUE(tank->CrewAtWeapon);
}

// The only seat is a passenger's, at locator 3, the very locator of the gun's stock. Sharing bone
// 5 is enough to set the flag, while FullTurn stays false because the angle was not set to a half
// turn as for the tank.
TEST(UnitDescBinding, PassengerSeatsCountForTheCrewAtTheWeapon) {
    auto vehicle = Make<objects::VehicleDesc>();
    vehicle->Armament.GunDescs.resize(1);
    vehicle->Armament.GunDescs[0].StockLocator = 3; // bone 5
    vehicle->PassengersDescriptors = {{3, 0}};
    vehicle->TakeModel(MakeModel(TankModel()));
    EXPECT_TRUE(vehicle->CrewAtWeapon);
    EXPECT_FALSE(vehicle->FullTurn);
}

} // namespace
