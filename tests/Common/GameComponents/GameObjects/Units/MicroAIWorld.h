#pragma once
// Armed trucks and targets on the moving tests' grid for the micro-AI, the attack orders and
// crew recruiting: the trucks carry the test armament (a turret gun and a hull gun firing
// single direct shots), the targets a model whose one damage zone fills their box, and the
// two sides are players of alliances 1 and 2.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "ArmamentFixture.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/Armament.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "Common/GameComponents/Models/Model.h"
#include "MovingWorld.h"

namespace microai_testing {

using path_testing::PwVehicle;

class MicroAIWorld : public moving_testing::MovingWorld {
protected:
    static constexpr float kTargetCost = 10.0f;

    MicroAIWorld() {
        UnsizeVisibilityGrid();
        objects::VehicleDesc& truck = unit_testing::UnitWorld::TruckDesc();
        truck.MicroAIMinTimeout = 5;
        truck.MicroAIMaxTimeout = 20;
        truck.MicroAIMoveTimeout = 40;
        truck.AlarmRange = 120.0f;
        truck.VisibleRange = 150.0f;
        objects::ArmamentDesc& armament = truck.Armament;
        armament = armament_testing::ArmamentTestDesc();
        armament.TurretDescs[0].RotationSpeed = 1.0f;
        for (objects::GunDescriptor& gun : armament.GunDescs) {
            gun.DefaultFireType = 0;
            gun.BurstDispersion = 0;
            gun.BurstShots = 1;
            gun.AmmoAmount = 1;
            gun.MinShooting = 0;
            gun.ReloadTime = 2;
            gun.BurstReloadTime = 10;
        }
        // The turret gun is worth firing at anything; the hull gun only when nothing else is.
        armament.PriorityTable.assign(objects::ArmamentDesc::PriorityRows, {2.0f, 1.5f});
        armament.Ammo1 = armament.Ammo2 = 20;
        own_ = object_testing::ObjectWorld::AddPlayer(3, 1);
        enemy_ = object_testing::ObjectWorld::AddPlayer(4, 2);
    }

    // The visibility grid as a fresh process has it, unsized, whatever a test before sized it
    // for: the micro-AI's lines of fire are traced over it.
    static void UnsizeVisibilityGrid() {
        map::MapInfoData none;
        none.MapSize = 0.0f;
        const map_test::ScopedMapParameters unsized(none);
        map::GameMap::Instance().GetVisibilityMap().Resize();
    }

    objects::ArmamentDesc& Guns() { return unit_testing::UnitWorld::TruckDesc().Armament; }

    // An armed truck of the side at the point, facing the heading.
    boost::intrusive_ptr<PwVehicle> Tank(const math::vec3& point, float heading = 0.0f,
                                         bool own = true) {
        auto tank = Truck(point, heading);
        tank->GetModel().SetModel(armament_testing::ArmamentTestModel());
        const objects::ArmamentBones bones =
            objects::BuildArmament(tank->Armament, Guns(), tank->GetModel(), tank->DescName);
        tank->AbilityFlags |= bones.AbilityFlags;
        tank->FireFlags |= bones.FireFlags;
        tank->Armament.ResetWithAmmo(Guns());
        tank->SetPlayer(own ? own_ : enemy_);
        return tank;
    }
    // An armed truck that can be hit too: the gun model with one damage zone round its box.
    boost::intrusive_ptr<PwVehicle> Fighter(const math::vec3& point, float heading, bool own) {
        auto fighter = Tank(point, heading, own);
        fighter->GetModel().SetModel(armament_testing::ArmamentTestModelWithHull());
        fighter->Armament.Initialize(Guns(), fighter->GetModel());
        fighter->InitDamageParts();
        fighter->TargetCost = static_cast<std::int32_t>(kTargetCost);
        return fighter;
    }
    // A target of the kind with its one damage zone, of the enemy side unless told.
    template <class Kind>
    boost::intrusive_ptr<Kind> Target(const math::vec3& point, bool enemy = true,
                                      const std::wstring& descName = kTruck) {
        auto target = Place<Kind>(point, 0.0f, descName);
        boost::intrusive_ptr<models::Model> model =
            desc_testing::MakeModel({L"", {}, {L"all"}, {L"zone"}});
        model->Box = math::box(math::vec3::ZERO, {1.0f, 1.0f, 1.0f});
        model->DamageZones[0].Box = model->Box;
        target->GetModel().SetModel(model);
        target->TargetCost = static_cast<std::int32_t>(kTargetCost);
        target->SetPlayer(enemy ? enemy_ : own_);
        return target;
    }
    boost::intrusive_ptr<PwVehicle> Enemy(const math::vec3& point) {
        return Target<PwVehicle>(point);
    }

    // The owner's lists as the driver's hook fills them each tick.
    void SeeEnemies(std::vector<objects::GameObjectPtr> enemies,
                    std::vector<objects::GameObjectPtr> zenith = {}) {
        driver_.SetPlayerListsHook([this, enemies, zenith](std::int32_t) {
            own_->VisibleEnemies = enemies;
            own_->ZenithTargets = zenith;
        });
    }

    boost::intrusive_ptr<objects::Player> own_;
    boost::intrusive_ptr<objects::Player> enemy_;
};

} // namespace microai_testing
