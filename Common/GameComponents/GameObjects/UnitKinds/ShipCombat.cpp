// A ship fights through its turrets: attack orders are handed on to them, a station keeper
// with long guns joins its side's battle-cruiser bombardment; a killed ship sinks, and a ship
// rammed by another goes down at once.
#include <cstdint>

#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"

namespace objects {

namespace {

constexpr std::int32_t kShipAttackPlaceId = 16;

GameObjectCommandPtr ShipAttackPlace(std::int32_t origin, const math::vec3& point) {
    return GameObjectCommandPtr(new AttackPlaceCommand(kShipAttackPlaceId, {point}, origin));
}

} // namespace

bool Ship::TurretsBusy() const {
    bool busy = false;
    ForEachTurret([&busy](GameObject& turret) { busy = busy || !turret.MicroAICommands.empty(); });
    return busy;
}

void Ship::SuperviseTurretOrder(GameObjectCommand& command) {
    if (command.GetState() == GameObjectCommand::State::Interrupted || !TurretsBusy())
        FinishCommandOk(command);
}

void Ship::ExecuteAttackPlace(GameObjectCommand& command, const math::vec3& point) {
    if (Turrets.Members.empty()) {
        Unit::ExecuteAttackPlace(command, point);
        return;
    }
    if (command.GetState() != GameObjectCommand::State::New) {
        SuperviseTurretOrder(command);
        return;
    }
    ForEachTurret(
        [&command](GameObject& turret) { command.Clone()->Add(turret, AddMode::Replace); });
    command.SetState(GameObjectCommand::State::Running);
}

void Ship::ExecuteAttackObject(GameObjectCommand& command, const GameObjectPtr& target,
                               const math::vec3& pointOnObject) {
    if (Turrets.Members.empty()) {
        Unit::ExecuteAttackObject(command, target, pointOnObject);
        return;
    }
    if (command.GetState() != GameObjectCommand::State::New) {
        SuperviseTurretOrder(command);
        return;
    }
    if (target && (target->GameObjectFlags & object_flags::kAir)) {
        // Only the anti-aircraft turrets take on an aircraft.
        ForEachTurret([&command](GameObject& turret) {
            const Unit* unit = AsUnit(&turret);
            if (unit && (unit->AbilityFlags & ability_flags::kZenithFireGun))
                command.Clone()->Add(turret, AddMode::Replace);
        });
    } else if (target) {
        const math::vec3 point =
            math::TransformCoord(pointOnObject, target->CurrentState().Transformation.GetMatrix());
        const std::int32_t origin = command.GetOrderType();
        ForEachTurret([&](GameObject& turret) {
            ShipAttackPlace(origin, point)->Add(turret, AddMode::Replace);
        });
    }
    command.SetState(GameObjectCommand::State::Running);
}

void Ship::SearchAndAttack() {
    Unit::SearchAndAttack();
    if (CheckMicroAITimeout != 0 || !(GameObjectFlags & object_flags::kStrategic) ||
        !HasBallisticFireGun() || !GetPlayer())
        return;
    math::vec3 target;
    if (GetPlayer()->GetBattleCruisersTarget(target) <= 0.0f) return;
    // Turrets busy with the player's own orders keep them.
    ForEachTurret([&target](GameObject& turret) {
        const CommandQueue& queue = turret.MicroAICommands;
        if (!queue.empty() && queue.front()->GetOrderType() == order_types::kInterface) return;
        ShipAttackPlace(order_types::kUnitLogic, target)->Add(turret, AddMode::Replace);
    });
}

bool Ship::CanGunFireAt(const math::vec3& point, std::int32_t gunIndex) {
    if (GetShipDesc().IsCarrier() && Passengers.GetCount() > 0) return true;
    if (Turrets.Members.empty()) return Unit::CanGunFireAt(point, gunIndex);
    bool can = false;
    ForEachTurret([&](GameObject& object) {
        if (Unit* turret = AsUnit(&object)) can = can || turret->CanGunFireAt(point, gunIndex);
    });
    return can;
}

void Ship::Die(Remains) {
    if (GameObjectFlags & object_flags::kTrace)
        debug::Log(boost::wformat(L"Ship::Die(%i, \"%s\")") % Id % GetDisplayName());
    // A ship goes down with all aboard: no wreck on the water and no cargo blowing up.
    if (!(GameObjectFlags & object_flags::kDead)) StartFlooding();
}

void Ship::SettleOnBottom() {
    // Out of play for good on the bottom: those aboard went down with the ship and die there,
    // and its orders let go of their targets. The ship's own death again: it is dead, so
    // nothing blows up down there.
    KillAllAboardAtSeats();
    ReleaseHeld();
    Die(Remains::With);
    CreateRemains(false, math::vec3::ZERO);
}

void Ship::OnCollision(GameObject& other) {
    if (!dynamic_cast<const Ship*>(&other) || IsDyingOrDead()) return;
    Health = 0.0f;
    GameObjectFlags |= object_flags::kValuesChanged;
    const boost::intrusive_ptr<Player> rammer = other.GetPlayer();
    SetKiller(rammer);
    Crew.ForEachMember([&rammer](GameObject& member) { member.SetKiller(rammer); });
    Die(Remains::With);
}

} // namespace objects
