#pragma once
// Real cannons on the moving tests' grid, served by real soldiers: the land unit world's gun
// (crew of three, two of them drag it up to 30 away; a round of either ammunition costs one)
// with the test armament, its march, battle and death tracks (2 s each), and a tractor with two
// free passenger seats; the two sides, the armed targets and the supply boxes of the service
// world, the game generator at state 1.
#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "../Units/ServiceWorld.h"
#include "Common/Engine/ConsoleRenderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"
#include "Common/GameComponents/GameObjects/Units/Armament.h"
#include "LandUnitWorld.h"

namespace cannon_testing {

// The renderer's graphics detail while it lives: a console renderer answering the level is the
// process-wide one (without a renderer the detail is normal).
class ScopedDetail {
public:
    explicit ScopedDetail(std::int32_t level) {
        InstallRenderer(std::make_unique<LeveledRenderer>(level));
    }
    ~ScopedDetail() { DeleteRenderer(); }
    ScopedDetail(const ScopedDetail&) = delete;
    ScopedDetail& operator=(const ScopedDetail&) = delete;

private:
    class LeveledRenderer : public render::ConsoleRenderer {
    public:
        explicit LeveledRenderer(std::int32_t level) : level_(level) {}
        std::int32_t GetDetailLevel() const override { return level_; }

    private:
        std::int32_t level_;
    };
};

using objects::Cannon;
using LU = object_testing::LandUnitWorld;

class CannonWorld : public service_testing::ServiceWorld {
protected:
    static constexpr const wchar_t* kGun = LU::kLuCannon;
    static constexpr const wchar_t* kCrewman = LU::kLuRifleman;
    static constexpr const wchar_t* kTractor = LU::kLuTractor;
    static constexpr int kDeathTrack = 2;
    static constexpr float kGunRadius = 2.0f;

    CannonWorld() {
        managers::ObjectManager::Instance().RegisterCreators();
        object_testing::WriteLandUnitDescs(world_);
        objects::CannonDesc& gun = GunDesc();
        gun.Crew = 3;
        gun.CrewDescriptors.resize(3);
        gun.BoundingRadius = kGunRadius;
        gun.BoundingBox = math::box(math::vec3::ZERO, {1.0f, 1.0f, 1.0f});
        gun.DistanceToDestination = 1.0f;
        gun.TerrainDescriptors[0].MaxSpeed = 0.5f;
        gun.TerrainDescriptors[0].MaxAcceleration = 0.1f;
        gun.DeadAnimation = kDeathTrack;
        // The rounds of the test armament; its guns need the armament model (ArmedGun).
        gun.Armament = Guns();
        gun.Armament.GunDescs.clear();
        gun.Armament.TurretDescs.clear();
        gun.SupplyAmmo1Cost = 1;
        gun.SupplyAmmo2Cost = 1;
        desc_testing::ModelShape pak;
        pak.groups = {L"battle", L"march"};
        pak.tracks = {L"march_to_battle", L"battle_to_march", L"death"};
        LU::GiveLuModel(kGun, pak);
        auto& crewman = static_cast<objects::UnitDesc&>(LU::Desc(kCrewman));
        crewman.BoundingRadius = 0.5f;
        crewman.TerrainDescriptors[0].MaxSpeed = 0.5f;
        crewman.DistanceToDestination = 1.0f;
    }
    ~CannonWorld() override { managers::ObjectManager::Instance().RegisterCreators(); }

    static objects::CannonDesc& GunDesc() {
        return static_cast<objects::CannonDesc&>(LU::Desc(kGun));
    }

    // A gun of our side at the point with its crew of three and full ammunition.
    boost::intrusive_ptr<Cannon> Gun(const math::vec3& point, float heading = 0.0f) {
        auto gun = Place<Cannon>(point, heading, kGun);
        gun->SetPlayer(own_);
        gun->Armament.ResetWithAmmo(Guns());
        return gun;
    }
    // The same gun with the test guns built on the armament model (its tracks are lost); the
    // desc names the guns from now on, so no further gun can be made in the test.
    boost::intrusive_ptr<Cannon> ArmedGun(const math::vec3& point, float heading = 0.0f) {
        auto gun = Gun(point, heading);
        gun->GetModel().SetModel(armament_testing::ArmamentTestModel());
        const objects::ArmamentBones bones =
            objects::BuildArmament(gun->Armament, Guns(), gun->GetModel(), gun->DescName);
        gun->AbilityFlags |= bones.AbilityFlags;
        gun->FireFlags |= bones.FireFlags;
        gun->Armament.ResetWithAmmo(Guns());
        GunDesc().Armament.GunDescs = Guns().GunDescs;
        return gun;
    }
    boost::intrusive_ptr<objects::Vehicle> Tractor(const math::vec3& point, float heading = 0.0f) {
        auto tractor = Place<objects::Vehicle>(point, heading, kTractor);
        tractor->SetPlayer(own_);
        return tractor;
    }

    static std::int32_t CrewAboard(const objects::Unit& unit) { return unit.Crew.GetCount(); }
};

} // namespace cannon_testing
