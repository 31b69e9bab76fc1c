// A serving soldier: the medic heals infantry, the engineer repairs vehicles and guns, the
// sapper mends bridges and clears obstacles; by order, for its supply micro-AI, or from the
// building it holds.
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"

#include "Common/BaseComponents/Math/FloatCompare.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/Descs/BridgeDesc.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/Bridge.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameObjects/World/Obstacle.h"

namespace objects {

namespace {

using ServiceVoice = UnitDesc::AcknowledgeSound::Voice;
using ServiceOrderState = GameObjectCommand::State;

// Callback results of the supply micro-AI: away, there, ended.
constexpr std::int32_t kServiceAway = 1;
constexpr std::int32_t kServiceThere = 2;
constexpr std::int32_t kServiceEnded = 5;
// How near a medic comes to its patient, an engineer to a bridge and to anything else, in
// the target's radii.
constexpr float kServiceHealReach = 3.0f;
constexpr float kServiceBridgeReach = 1.2f;
constexpr float kServiceRepairReach = 1.5f;
// Experience of one point served: a medic learns more.
constexpr float kServiceMedicExperience = 10.0f;
constexpr float kServiceOtherExperience = 2.5f;

bool IsServiceObstacle(const GameObject& target) {
    return dynamic_cast<const Obstacle*>(&target) != nullptr;
}

// The price of one point: a unit's or a bridge's desc names it, other objects cost nothing.
std::int32_t ServiceCost(const GameObject& target) {
    const GameObjectDesc& desc = target.GetDesc();
    if (AsUnit(const_cast<GameObject*>(&target)) != nullptr) {
        if (const auto* unit = dynamic_cast<const UnitDesc*>(&desc)) return unit->SupplyRepairCost;
    } else if (target.Category == Bridge::kCategory) {
        if (const auto* bridge = dynamic_cast<const BridgeDesc*>(&desc))
            return bridge->SupplyRepairCost;
    }
    return 0;
}

bool IsServedUnitMoving(const GameObject& target) {
    const Unit* unit = AsUnit(const_cast<GameObject*>(&target));
    return unit != nullptr && (unit->MovingFlags & moving_flags::kTracks) != 0;
}

// Whole for what it is: a bridge by its own state (rebuilt, it stands below its desc's health),
// anything else at its desc's health.
bool IsServiceTargetWhole(const GameObject& target) {
    if (const auto* bridge = dynamic_cast<const Bridge*>(&target)) return bridge->IsWhole();
    return target.HasFullHealth();
}

bool IsInsideOther(const GameObject& target) {
    return (target.GameObjectFlags & (object_flags::kCrew | object_flags::kPassenger)) != 0;
}

} // namespace

bool Soldier::ServiceStep(GameObject& target) {
    const UnitDesc& desc = GetUnitDesc();
    const float amount =
        desc.SupplyingRate * (Experience / GetMaxExperience() * desc.SupplyIncCoef + 1.0f);
    // A soldier that gives nothing would serve for ever (and divide by nothing): it is done.
    if (!(amount > 0.0f)) return true;
    const std::int32_t pace =
        static_cast<std::int32_t>(static_cast<float>(ServiceCost(target)) / amount);
    if (ServicePending) {
        ServiceCountdown = pace;
        ServicePending = 0;
    }
    if (--ServiceCountdown > 0) return false;
    ServicePending = 1;
    const float points = pace > 0 ? 1.0f : amount;
    AddCrewExperience((desc.SupplyType == supply_types::kMedical ? kServiceMedicExperience
                                                                 : kServiceOtherExperience) *
                      points);
    if (IsServiceObstacle(target)) return static_cast<Obstacle&>(target).ApplyDamage(1.0f);
    // A bridge knows when it is whole for its state.
    const bool whole = target.Repair(points);
    if (dynamic_cast<const Bridge*>(&target) != nullptr) return whole;
    return target.HasFullHealth();
}

void Soldier::StartServiceAnimation() {
    SetAnimation(GetSoldierDesc().CureTracks[MovementPosture]);
    ActionState = SAS_Supply;
}

void Soldier::BeginServiceApproach() {
    RuntimeFlags &= ~runtime_flags::kSupplyBegun;
    MicroAIState = MAS_Service;
    ForgetHemmedInWait();
}

bool Soldier::ApproachServedAgain(GameObjectCommand& command, const GameObject& target,
                                  float reach) {
    if (ApproachPartnerAgain(target, reach)) return true;
    StopGivenUpWalk();
    StopSupplying();
    MicroAIState = MAS_Free;
    FailCommand(command, ServiceVoice::CommandFailed);
    return false;
}

void Soldier::EndService(GameObjectCommand& command) {
    StopSupplying();
    MicroAIState = MAS_Free;
    FinishCommandOk(command);
}

void Soldier::ExecuteHeal(GameObjectCommand& command, const GameObjectPtr& target) {
    const float reach = kServiceHealReach * target->GetDesc().BoundingRadius;
    if (command.GetState() == ServiceOrderState::New) {
        if (target.get() == this || !(AvailableOrders & SoldierOrderBits::kHeal)) {
            FinishCommandOk(command);
            return;
        }
        if (!(target->GameObjectFlags & object_flags::kSoldier) ||
            !(EnabledOrders & SoldierOrderBits::kHeal)) {
            FailCommand(command, ServiceVoice::CommandFailed);
            return;
        }
        if (EndOrderWhereHeSits(command, true)) return;
        RunVoiced(command);
        if (target->HasFullHealth()) {
            PlayOrderVoice(ServiceVoice::EndSupply);
            FinishCommandOk(command);
            return;
        }
        SetDislocation(target->GetPosition());
        NotifySupplyCallback(kServiceEnded);
        StartMoving(target->GetPosition(), reach, false);
        BeginServiceApproach();
        return;
    }
    if (!IsOrderActive(command) || EndServiceWhereHeSits(command)) return;
    if (command.GetState() == ServiceOrderState::Interrupted || target->IsDyingOrDead() ||
        target->IsEnemyOf(*GetPlayer()) || target->HasFullHealth() || IsInsideOther(*target) ||
        IsServedUnitMoving(*target)) {
        EndService(command);
        return;
    }
    const math::vec3 offset = target->GetPosition() - GetPosition();
    if (!math::IsLessOrEqual(math::vec2(offset.x, offset.z).Length(), reach, math::EPSILON)) {
        // Out of reach, the walk over (cut short, or ended short of the patient): on again.
        if (!(RuntimeFlags & runtime_flags::kSupplyBegun))
            ApproachServedAgain(command, *target, reach);
        return;
    }
    if (!(RuntimeFlags & runtime_flags::kSupplyBegun)) {
        RuntimeFlags |= runtime_flags::kSupplyBegun;
        StopMovingAndNotify();
        PlayOrderVoice(ServiceVoice::BeginSupply);
        StartServiceAnimation();
    }
    if (ServiceStep(*target)) EndService(command);
}

void Soldier::ExecuteRepair(GameObjectCommand& command, const GameObjectPtr& target) {
    const bool bridge = target->Category == Bridge::kCategory;
    const bool obstacle = IsServiceObstacle(*target);
    const float reach =
        (bridge ? kServiceBridgeReach : kServiceRepairReach) * target->GetDesc().BoundingRadius;
    Unit* unit = AsUnit(target.get());
    if (command.GetState() == ServiceOrderState::New) {
        if ((target->GameObjectFlags & object_flags::kSoldier) ||
            target->Category == House::kCategory ||
            (!(AvailableOrders & SoldierOrderBits::kRepair) && (unit != nullptr || obstacle)) ||
            (!(AvailableOrders & SoldierOrderBits::kSapperWork) && bridge)) {
            FinishCommandOk(command);
            return;
        }
        if (!(EnabledOrders & (SoldierOrderBits::kRepair | SoldierOrderBits::kSapperWork))) {
            FailCommand(command, ServiceVoice::CommandFailed);
            return;
        }
        if (EndOrderWhereHeSits(command, true)) return;
        RunVoiced(command);
        if (!obstacle && IsServiceTargetWhole(*target)) {
            PlayOrderVoice(ServiceVoice::EndSupply);
            FinishCommandOk(command);
            return;
        }
        if (IsGivenOrder(command)) SetDislocation(target->GetPosition());
        ServicePending = 1;
        NotifySupplyCallback(kServiceEnded);
        if (unit != nullptr) {
            SetFollowUnit(unit, reach);
        } else {
            // A bridge or an obstacle stays where it is: walked to once.
            StartMoving(target->GetPosition(), reach, false);
        }
        BeginServiceApproach();
        return;
    }
    if (!IsOrderActive(command) || EndServiceWhereHeSits(command)) return;
    if (command.GetState() == ServiceOrderState::Interrupted || target->IsDyingOrDead() ||
        (!obstacle && IsServiceTargetWhole(*target)) || IsInsideOther(*target) ||
        (!bridge && !obstacle && target->IsEnemyOf(*GetPlayer())) ||
        (unit != nullptr && IsServedUnitMoving(*unit))) {
        EndService(command);
        return;
    }
    if (!(RuntimeFlags & runtime_flags::kSupplyBegun)) {
        // The reach itself: a bridge or an obstacle is walked to without a follow, the turn
        // below ends a unit's, and a mission saved without a follow keeps no follow distance.
        if (math::Distance(NextState().Transformation.GetPosition(), target->GetPosition()) >
            reach) {
            // A walk cut short (by an order put in front, say) or ended short of the target
            // sets out again; one that gets no nearer gives up.
            ApproachServedAgain(command, *target, reach);
            return;
        }
        RuntimeFlags |= runtime_flags::kSupplyBegun;
        PlayOrderVoice(ServiceVoice::BeginSupply);
        TurnTo(target->GetPosition(), true);
        StartServiceAnimation();
    }
    if (ServiceStep(*target)) EndService(command);
}

bool Soldier::EndServiceWhereHeSits(GameObjectCommand& command) {
    if (!IsContained()) return false;
    // The unit's own stop: the soldier's would stand him up in his seat.
    LeafBase::StopSupplying();
    FinishCommandOk(command);
    return true;
}

bool Soldier::EndUnitServiceWhereHeSits(GameObjectCommand& command) {
    if (command.GetState() == ServiceOrderState::New) return EndOrderWhereHeSits(command, true);
    return IsOrderActive(command) && EndServiceWhereHeSits(command);
}

void Soldier::ExecuteRefuel(GameObjectCommand& command, const GameObjectPtr& unit) {
    if (!EndUnitServiceWhereHeSits(command)) LeafBase::ExecuteRefuel(command, unit);
}

void Soldier::ExecuteSupply(GameObjectCommand& command, const GameObjectPtr& unit) {
    if (!EndUnitServiceWhereHeSits(command)) LeafBase::ExecuteSupply(command, unit);
}

void Soldier::ExecuteRefuelFrom(GameObjectCommand& command, const GameObjectPtr& supplier) {
    if (!EndUnitServiceWhereHeSits(command)) LeafBase::ExecuteRefuelFrom(command, supplier);
}

void Soldier::ExecuteSupplyFrom(GameObjectCommand& command, const GameObjectPtr& supplier) {
    if (!EndUnitServiceWhereHeSits(command)) LeafBase::ExecuteSupplyFrom(command, supplier);
}

bool Soldier::CheckServiceDistance(bool strict) {
    const GameObjectPtr served = SuppliedObject;
    const bool goesOn =
        served && !served->IsDyingOrDead() && served->PlayerId == PlayerId &&
        (GetPosition() - Dislocation).Length() <= GetUnitDesc().AlarmRange + math::EPSILON &&
        !(strict && IsServedUnitMoving(*served));
    if (goesOn) return false;
    StopMovingAndNotify();
    StopSupplying();
    MicroAIState = MAS_Free;
    return true;
}

void Soldier::OnServiceCallback(std::int32_t result) {
    if (result == kServiceAway) {
        CheckServiceDistance(false);
        return;
    }
    if (result == kServiceEnded) {
        StopSupplying();
        MicroAIState = MAS_Free;
        return;
    }
    if (result != kServiceThere || CheckServiceDistance(true)) return;
    const std::int32_t kind = GetUnitDesc().SupplyType;
    if (!(RuntimeFlags & runtime_flags::kSupplyBegun)) {
        // A service just begun (its start cleared the mark) counts its steps afresh.
        RuntimeFlags |= runtime_flags::kSupplyBegun;
        ServicePending = 1;
        StopMovingAndNotify();
        StartSupplyAnimation(kind);
    }
    // Only repairers and medics serve here; other kinds just show their work.
    if (kind != supply_types::kRepair && kind != supply_types::kMedical) return;
    const GameObjectPtr served = SuppliedObject;
    if (!ServiceStep(*served)) return;
    if (kind == supply_types::kRepair) {
        if (Unit* unit = AsUnit(served.get())) --unit->RepairCount;
    }
    StopSupplying();
    MicroAIState = MAS_Free;
}

void Soldier::ServiceFromBuilding() {
    if (!SuppliedObject) return;
    // One who died or left play meanwhile is let go, as by a service order.
    if (!SuppliedObject->IsDyingOrDead() && !ServiceStep(*SuppliedObject)) return;
    ReleaseServedFromBuilding();
}

void Soldier::GiveUpServiceOrder() {
    const GameObjectCommandPtr front = GetFrontCommand();
    if ((dynamic_cast<const HealCommand*>(front.get()) == nullptr &&
         dynamic_cast<const RepairCommand*>(front.get()) == nullptr) ||
        !IsOrderActive(*front))
        return;
    StopGivenUpWalk();
    EndService(*front);
}

void Soldier::ReleaseServedFromBuilding() {
    if (Unit* unit = AsUnit(SuppliedObject.get())) unit->RuntimeFlags &= ~runtime_flags::kSupplying;
    SuppliedObject.reset();
}

} // namespace objects
