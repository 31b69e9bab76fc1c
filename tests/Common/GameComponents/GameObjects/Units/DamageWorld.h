#pragma once
// Units that take hits, on the grid of the moving tests: the truck desc made a tank of health
// 1000 with armour 1 everywhere (a direct hit within 10 does half its power), two riflemen of
// health 100 as crew on seat locators, two passenger seats, damage zones for the hull, engine,
// both tracks, turret and cargo, the groups of their looks and "all" for the ashes; and a
// detonation, an effect and a ruin desc whose objects the world keeps as they are made.
#include <cstdint>
#include <string>
#include <vector>

#include "../World/WorldKinds.h"
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/Descs/EffectDesc.h"
#include "Common/GameComponents/GameObjects/Descs/RuinDesc.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/GameObjects/World/Effect.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "MovingWorld.h"

namespace damage_testing {

using objects::DamagePart;
using objects::DamagePartKind;
namespace rf = objects::runtime_flags;

// Made objects of the effect kinds, in order.
inline std::vector<objects::GameObjectPtr>& DamageWorldMade() {
    static std::vector<objects::GameObjectPtr> made;
    return made;
}

template <class Kind>
objects::GameObjectPtr DamageWorldCreate(const std::wstring& descName, std::int32_t id,
                                         const objects::Transformation& transform) {
    objects::GameObjectPtr object = Kind::Create(descName, id, transform);
    DamageWorldMade().push_back(object);
    return object;
}

class DamageWorld : public moving_testing::MovingWorld {
protected:
    static constexpr const wchar_t* kDetonation = L"Detonations/blast.dsc";
    static constexpr const wchar_t* kEffect = L"Effects/fire.dsc";
    static constexpr const wchar_t* kRuin = L"Ruins/wreck.dsc";
    static constexpr float kHealth = 1000.0f;
    // The groups and zones of the tank's model (desc_testing::TankShape), in model order.
    enum Group {
        GroupAll,
        GroupBody,
        GroupBodyDestroyed,
        GroupTurret,
        GroupTurretDestroyed,
        GroupLeftTrack,
        GroupLeftTrackDestroyed,
        GroupRightTrack,
        GroupRightTrackDestroyed
    };
    enum Zone { ZoneFront, ZoneBack, ZoneLeft, ZoneRight, ZoneTurret, ZoneCargo };

    DamageWorld() {
        DamageWorldMade().clear();
        managers::ObjectManager& manager = managers::ObjectManager::Instance();
        manager.RegisterCreator(L"Detonation", &DamageWorldCreate<objects::Detonation>);
        manager.RegisterCreator(L"Effect", &DamageWorldCreate<objects::Effect>);
        manager.RegisterCreator(L"Ruin", &DamageWorldCreate<objects::Ruin>);
        boost::intrusive_ptr<objects::DetonationDesc> detonation(new objects::DetonationDesc);
        detonation->Radius = 5.0f;
        world_.WriteDesc(kDetonation, detonation);
        boost::intrusive_ptr<objects::EffectDesc> effect(new objects::EffectDesc);
        effect->TimeToLive = 3;
        world_.WriteDesc(kEffect, effect);
        boost::intrusive_ptr<objects::RuinDesc> ruin(new objects::RuinDesc);
        ruin->TimeToLive = 10;
        world_.WriteDesc(kRuin, ruin);

        objects::VehicleDesc& tank = unit_testing::UnitWorld::TruckDesc();
        tank.Health = kHealth;
        tank.Armour = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
        tank.Crew = 2;
        tank.CrewDescriptors.resize(2);
        tank.CrewDescriptors[0].Locator = 0;
        tank.CrewDescriptors[1].Locator = 1;
        tank.Acknowledges.Sounds[Voice::Damage] = L"damage";
        tank.Acknowledges.Sounds[Voice::CriticalDamage] = L"critical";
        tank.Acknowledges.Sounds[Voice::Immobilized] = L"immobilized";
        tank.Acknowledges.Sounds[Voice::EngineHit] = L"enginehit";
        tank.ModelFile = L"tank.xmdl";
        object_testing::WorldKinds::GiveModel(kTruck, desc_testing::TankShape());
        unit_testing::UnitWorld::RiflemanDesc().Health = 100.0f;
        owner_ = object_testing::ObjectWorld::AddPlayer(1, 1);
    }
    ~DamageWorld() override { DamageWorldMade().clear(); }

    // A tank of the player, manned, at the cell point.
    boost::intrusive_ptr<path_testing::PwVehicle> Tank(const math::vec3& point = CellPoint(2, 2)) {
        auto tank = Truck(point);
        tank->SetPlayer(owner_);
        return tank;
    }
    // Soldiers aboard as passengers.
    void Board(objects::Unit& carrier, int count) {
        for (int i = 0; i < count; ++i) {
            const auto soldier = PlaceSoldier(carrier.GetPosition());
            carrier.InsertPassenger(soldier);
            soldier->EnterContainer(carrier.GetCurrentMatrix(), &carrier);
        }
    }
    static DamagePart& PartOf(objects::Unit& unit, DamagePartKind kind) {
        DamagePart* part = unit.PartDamage.FindPart(kind);
        EXPECT_NE(part, nullptr);
        return *part;
    }
    static bool Shown(const objects::Unit& unit, int group) {
        return unit.GetModel().IsGroupVisible(group);
    }
    static float Ashes(const objects::Unit& unit) {
        return unit.GetModel().GetState().Frames[GroupAll].Damage;
    }
    template <class Kind>
    static std::size_t MadeOf() {
        std::size_t count = 0;
        for (const objects::GameObjectPtr& object : DamageWorldMade())
            count += dynamic_cast<Kind*>(object.get()) != nullptr ? 1 : 0;
        return count;
    }

    using Voice = objects::UnitDesc::AcknowledgeSound::Voice;
    boost::intrusive_ptr<objects::Player> owner_;
};

} // namespace damage_testing
