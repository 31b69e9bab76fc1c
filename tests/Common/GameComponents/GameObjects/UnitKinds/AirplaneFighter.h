#pragma once
// The armed airplane of the airplane tests and benchmarks: a fighter with a forward gun and a
// bomb bay, 3 a tick in the air and 1 on the runway, turning 0.06 and climbing 0.6 a tick at
// most, cruising at 100 with dives of 25 degrees down to 20; 200 rounds and 8 bombs, 4 a burst.
#include <cstdint>

#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ArmamentDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "SeaAirWorld.h"

namespace airplane_testing {

constexpr const wchar_t* kFighter = L"Units/fighter.dsc";
constexpr std::int32_t kGun = 0;
constexpr std::int32_t kBombs = 1;
constexpr std::int32_t kBombShots = 4;
constexpr std::int32_t kBombReload = 3;
constexpr float kAirSpeed = 3.0f;
constexpr float kAssaultAngle = 0.43633232f; // 25 degrees

// The flight of the tests' airplanes: in the air the speed (0.2 more a tick at most), on the
// runway its own speed (0.1; none leaves the runway's as it is), turning 0.06 a tick (0.01 more
// a tick) and climbing 0.06 a tick (0.02 more a tick).
inline void GiveFlight(objects::AirplaneDesc& plane, float airSpeed, float stripSpeed = 0.0f) {
    plane.TerrainDescriptors[1].MaxSpeed = airSpeed;
    plane.TerrainDescriptors[1].MaxAcceleration = 0.2f;
    if (stripSpeed > 0.0f) {
        plane.TerrainDescriptors[2].MaxSpeed = stripSpeed;
        plane.TerrainDescriptors[2].MaxAcceleration = 0.1f;
    }
    plane.MaxTurnSpeed = 0.06f;
    plane.TurnAcceleration = 0.01f;
    plane.HeightSpeed = 0.06f;
    plane.HeightAcceleration = 0.02f;
}

inline objects::AirplaneDesc& FighterDesc() {
    return static_cast<objects::AirplaneDesc&>(sea_air_testing::SeaAirWorld::Desc(kFighter));
}

// The fighter's arms on any airplane desc: the gun firing from the model's first locator, the
// bombs (its second gun) from the second; 200 rounds and 8 bombs.
inline void GiveFighterArms(objects::AirplaneDesc& plane) {
    objects::GunDescriptor gun;
    gun.Name = L"cannon";
    gun.FireLocators = {0};
    gun.BurstShots = 5;
    objects::GunDescriptor bombs;
    bombs.Name = L"bombs";
    bombs.FireLocators = {1};
    bombs.UseAmmo = 1;
    bombs.BurstShots = kBombShots;
    bombs.ReloadTime = kBombReload;
    plane.Armament.GunDescs = {gun, bombs};
    plane.Armament.PriorityTable.assign(objects::ArmamentDesc::PriorityRows, {1.0f, 1.0f});
    plane.Armament.Ammo1 = 200;
    plane.Armament.Ammo2 = 8;
}

// The fighter's model: the gun at the nose, the bomb bay below, propellers and wheels.
inline desc_testing::ModelShape FighterShape() {
    desc_testing::ModelShape shape;
    shape.locators = {{L"gun_nose", -1, {3.0f, 0.0f, 0.0f}},
                      {L"bomb_bay", -1, {0.0f, -1.0f, 0.0f}}};
    shape.groups = {L"propeller_started", L"propeller_stopped", L"wheels"};
    return shape;
}

// Writes the fighter's desc, binds its model and sets its flight in memory.
inline void WriteFighter(const sea_air_testing::SeaAirWorld& world) {
    boost::intrusive_ptr<objects::AirplaneDesc> fighter(new objects::AirplaneDesc);
    fighter->Name = L"Falcon";
    fighter->Health = 60.0f;
    fighter->Fuel = 100;
    fighter->ModelFile = L"fighter.xmdl";
    fighter->TerrainDescriptors[1].MaxSpeed = kAirSpeed;
    fighter->TerrainDescriptors[2].MaxSpeed = 1.0f;
    GiveFighterArms(*fighter);
    world.WriteDesc(kFighter, fighter);
    sea_air_testing::SeaAirWorld::GiveModel(kFighter, FighterShape());
    objects::AirplaneDesc& desc = FighterDesc();
    GiveFlight(desc, kAirSpeed, 1.0f);
    desc.HeightAcceleration = 0.1f;
    desc.FlyingHeight = 100.0f;
    desc.AssaultMinHeight = 20.0f;
    desc.AssaultAngle = kAssaultAngle;
}

} // namespace airplane_testing
