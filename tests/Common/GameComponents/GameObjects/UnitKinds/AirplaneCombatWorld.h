#pragma once
// An armed airplane over flat ground for the tests of its orders and weapons: a fighter with a
// forward gun and a bomb bay, heading along +x, cruising at 100 with dives of 25 degrees down
// to 20; the ground 4 x 4 cells of 100 at one height; our side and theirs.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "SeaAirWorld.h"

namespace airplane_testing {

using objects::Airplane;
using sea_air_testing::SeaAirWorld;

class AirplaneCombatWorld : public ::testing::Test {
protected:
    static constexpr const wchar_t* kFighter = L"Units/fighter.dsc";
    static constexpr std::int32_t kGun = 0;
    static constexpr std::int32_t kBombs = 1;
    static constexpr std::int32_t kBombShots = 4;
    static constexpr std::int32_t kBombReload = 3;
    static constexpr float kAirSpeed = 3.0f;
    static constexpr float kAssaultAngle = 0.43633232f; // 25 degrees
    static constexpr std::int32_t kBomberType = 2;

    AirplaneCombatWorld() {
        boost::intrusive_ptr<objects::AirplaneDesc> fighter(new objects::AirplaneDesc);
        fighter->Name = L"Falcon";
        fighter->Health = 60.0f;
        fighter->Fuel = 100;
        fighter->ModelFile = L"fighter.xmdl";
        fighter->TerrainDescriptors[1].MaxSpeed = kAirSpeed;
        fighter->TerrainDescriptors[2].MaxSpeed = 1.0f; // the runway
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
        fighter->Armament.GunDescs = {gun, bombs};
        fighter->Armament.PriorityTable.assign(objects::ArmamentDesc::PriorityRows, {1.0f, 1.0f});
        fighter->Armament.Ammo1 = 200;
        fighter->Armament.Ammo2 = 8;
        world_.WriteDesc(kFighter, fighter);
        desc_testing::ModelShape shape;
        shape.locators = {{L"gun_nose", -1, {3.0f, 0.0f, 0.0f}},
                          {L"bomb_bay", -1, {0.0f, -1.0f, 0.0f}}};
        shape.groups = {L"propeller_started", L"propeller_stopped", L"wheels"};
        SeaAirWorld::GiveModel(kFighter, shape);
        Desc().FlyingHeight = 100.0f;
        Desc().AssaultMinHeight = 20.0f;
        Desc().AssaultAngle = kAssaultAngle;
        Ground(10.0f);
        math::GetGameRandom().SetState(1);
        ours_ = object_testing::ObjectWorld::AddPlayer(1, 1);
        theirs_ = object_testing::ObjectWorld::AddPlayer(2, 2);
    }
    ~AirplaneCombatWorld() override {
        for (const objects::GameObjectPtr& object : made_)
            object->Deactivate();
        map::GameMap::Instance().Clear();
    }

    static objects::AirplaneDesc& Desc() {
        return static_cast<objects::AirplaneDesc&>(SeaAirWorld::Desc(kFighter));
    }
    static void Ground(float height) {
        map_test::BuildGrid(map::GameMap::Instance().GetGridMap(), 4, 100, height);
    }
    // A fighter of our side at the point, heading along +x, with its bombs and rounds.
    boost::intrusive_ptr<Airplane> Fighter(const math::vec3& position) {
        auto plane = SeaAirWorld::Make<Airplane>(kFighter, position);
        plane->SetPlayer(ours_);
        plane->Armament.Ammo1 = 200;
        plane->Armament.Ammo2 = 8;
        made_.push_back(plane);
        return plane;
    }
    template <class Object>
    boost::intrusive_ptr<Object> Keep(boost::intrusive_ptr<Object> object) {
        made_.push_back(object);
        return object;
    }
    static objects::AirplaneState& Next(Airplane& plane) {
        return static_cast<objects::AirplaneState&>(plane.NextStateRef());
    }
    // A path of count points, as the flight leaves it with that many legs to go.
    static void GivePath(Airplane& plane, std::int32_t count) {
        map::PathPtr path(new map::Path);
        for (std::int32_t i = 0; i < count; ++i)
            path->PushBack({100.0f * float(i), 100.0f, 0.0f}, nullptr);
        plane.SetPath(path);
    }

    SeaAirWorld world_;
    boost::intrusive_ptr<objects::Player> ours_;
    boost::intrusive_ptr<objects::Player> theirs_;
    std::vector<objects::GameObjectPtr> made_;
};

} // namespace airplane_testing
