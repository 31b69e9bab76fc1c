// The unit's side of the attack orders (on an object, on a place), its own move order and the
// air base's launch of an airplane.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/GameRandom.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/VisibilityMap.h"

namespace objects {

namespace {

using Voice = UnitDesc::AcknowledgeSound::Voice;
using State = GameObjectCommand::State;

using microai_flags::kBurstResults;
using microai_flags::kMoveResults;
constexpr std::uint32_t kAttackResults = kBurstResults | kMoveResults;
constexpr float kFollowSpread = 4.0f;
constexpr float kApproachSpread = 0.1f;
// The firing callback's answer for a gun whose work is over.
constexpr std::int32_t kFireSequenceEnded = 4;

// An attack order's gun stops with the order, and the firing callback still due is answered:
// a move its aim held (the order behind this one, or the unit's own) goes on, instead of
// waiting for an answer that never comes.
void EndGunWork(Unit& unit) {
    unit.NotifyFireCallback(unit.GunIndex, kFireSequenceEnded);
    unit.StopGun(unit.GunIndex);
}

// The first parked airplane of the icon kind that is alive: a wreck left on a seat flies no
// more.
UnitPtr FirstLaunchable(const Cargo& seats, std::int32_t kind) {
    for (const GameObjectPtr& member : seats.Members) {
        if (member && !member->IsDyingOrDead() && member->GetDesc().IconIndex == kind)
            return AsUnitPtr(member);
    }
    return nullptr;
}

// The seat the airplane is parked on, -1 when it holds none.
std::int32_t LaunchSeatOf(const Cargo& seats, const GameObject& plane) {
    for (std::size_t seat = 0; seat < seats.Members.size(); ++seat) {
        if (seats.Members[seat].get() == &plane) return static_cast<std::int32_t>(seat);
    }
    return -1;
}

// The voice of a gun choice that found no gun, on the first choice.
Voice FirstChoiceVoice(std::int32_t result) {
    switch (result) {
        case Armament::kNoGunChosen:
            return Voice::InvalidTarget;
        case Armament::kAllOutOfAmmo:
            return Voice::OutOfAmmo;
        case Armament::kNoFireMode:
            return Voice::TooClose;
        case Armament::kTargetTooFar:
            return Voice::TooFar;
        default:
            return Voice::CommandFailed;
    }
}

// The re-check once the unit has closed in knows only two answers: the guns cannot fire from
// here (ammunition, dead zone, range), or the order cannot be carried out at all.
Voice RecheckVoice(std::int32_t result) {
    switch (result) {
        case Armament::kAllOutOfAmmo:
        case Armament::kNoFireMode:
        case Armament::kTargetTooFar:
            return Voice::OutOfAmmo;
        case Armament::kNoGunChosen:
            return Voice::InvalidTarget;
        default:
            return Voice::CommandFailed;
    }
}

void SetPlayerOrderMark(std::uint32_t& flags, const GameObjectCommand& command) {
    flags &= ~runtime_flags::kPlayerOrder;
    if (command.GetOrderType() == order_types::kInterface) flags |= runtime_flags::kPlayerOrder;
}

} // namespace

std::int32_t Unit::ChooseGunFor(const GameObject& target, const math::vec3& worldPoint,
                                float rangeFactor, bool mayApproach) {
    Armament::FireRangeTest test;
    test.RangeFactor = rangeFactor;
    test.SkipSectorTest = CanRotate();
    test.ReportRequiredRange = mayApproach;
    return Armament.ChooseGun(target,
                              ToOwnerFrame(worldPoint, CurrentState().Transformation.GetMatrix()),
                              ApproachRange, true, test);
}

void Unit::FollowAttackTarget(const GameObjectPtr& target) {
    SetFollowUnit(AsUnitPtr(target), ApproachRange - RandomFloat(kFollowSpread));
}

void Unit::ApproachAttackPlace(const math::vec3& point) {
    StartMoving(point, ApproachRange * (1.0f - RandomFloat(kApproachSpread)), true);
}

bool Unit::CanAttackObject(GameObjectCommand& command, const GameObjectPtr& target,
                           const math::vec3& pointOnObject) {
    const math::vec3 world =
        math::TransformCoord(pointOnObject, target->CurrentState().Transformation.GetMatrix());
    if (!map::GameMap::Instance().GetVisibilityMap().IsVisible(world, GetPlayer()->AllianceId)) {
        FailCommand(command, Voice::InvalidTarget);
        return false;
    }
    const bool mayApproach = !IsCannon() && GetMoveAbility() == kMoveAbilityFree;
    const std::int32_t gun = ChooseGunFor(*target, world, GetFireRangeFactor(), mayApproach);
    FireFlags &= ~fire_flags::kGunAimed;
    GunIndex = -1;
    if (gun == Armament::kTargetOutOfRange) {
        FireFlags &= ~(fire_flags::kGunChosen | fire_flags::kGunAimed);
        FollowAttackTarget(target);
        return true;
    }
    if (gun < 0) {
        FailCommand(command, FirstChoiceVoice(gun));
        return false;
    }
    GunIndex = gun;
    FireFlags |= fire_flags::kGunChosen;
    return true;
}

void Unit::AimAttackGun(GameObjectCommand& command, const GameObjectPtr& target,
                        const math::vec3& pointOnObject, const math::vec3& worldPoint) {
    if (!Armament.IsValidGunIndex(GunIndex)) return;
    if (!(Armament.Guns[GunIndex].GunFlags & Armament::GunReleased) ||
        (Armament.ArmamentFlags & Armament::Firing) || (FireFlags & fire_flags::kGunAimed))
        return;
    FireFlags |= fire_flags::kGunAimed;
    if (IsInfantry()) StandUpInTrench();
    if (!AimGun(GunIndex, worldPoint)) {
        command.SetState(State::Failed);
        return;
    }
    if (target)
        AimGunAt(target, pointOnObject, GunIndex);
    else
        CheckFireDistance(worldPoint, GunIndex);
    if (command.GetOrderType() == order_types::kInterface) MarkGunFiring(GunIndex);
    SetGunChanged(GunIndex);
}

void Unit::ExecuteAttackObject(GameObjectCommand& command, const GameObjectPtr& target,
                               const math::vec3& pointOnObject) {
    if (Armament.GetDesc() == nullptr || !target) {
        command.SetState(State::Failed);
        return;
    }
    const bool fromPlayer = command.GetOrderType() == order_types::kInterface;
    if (command.GetState() == State::New) {
        MicroAIFlags &= ~kAttackResults;
        SetPlayerOrderMark(RuntimeFlags, command);
        if (!target->IsEnemy(*this)) {
            FailCommand(command, Voice::InvalidTarget);
            return;
        }
        if (!CanAttackObject(command, target, pointOnObject)) return;
        command.SetState(State::Running);
        PlayOrderVoice(Voice::FirePointAccepted);
        StopGun(GunIndex);
        MicroAIState = MAS_AttackObject;
        return;
    }
    if (command.GetState() == State::Interrupted || !target->IsEnemy(*this) ||
        !target->IsVisibleTo(GetPlayer()->AllianceId)) {
        EndGunWork(*this);
        MicroAIFlags &= ~kAttackResults;
        ClearFollowUnit();
        StopMovingAndNotify();
        GunIndex = -1;
        FinishCommandOk(command);
        return;
    }
    if (MicroAIFlags & kBurstResults) {
        MicroAIFlags &= ~kAttackResults;
        // An order of the AI ends after one burst; the player's goes on burst after burst.
        if (!fromPlayer) {
            GunIndex = -1;
            FinishCommandOk(command);
            return;
        }
        if (!CanAttackObject(command, target, pointOnObject)) {
            FinishCommandOk(command);
            return;
        }
        if (!(FireFlags & fire_flags::kGunChosen) && MicroAIBehaviour == MAIB_Cautious) {
            FinishCommandOk(command);
            ClearFollowUnit();
        }
        return;
    }
    // An attack pushed in front of this one and ended since let the chosen gun go: choose
    // again from where the unit stands (or follow the target), instead of waiting for good on
    // no gun.
    if ((FireFlags & fire_flags::kGunChosen) && !Armament.IsValidGunIndex(GunIndex)) {
        if (!CanAttackObject(command, target, pointOnObject)) return;
        MicroAIState = MAS_AttackObject;
        return;
    }
    const math::vec3 world =
        math::TransformCoord(pointOnObject, target->CurrentState().Transformation.GetMatrix());
    if (FireFlags & fire_flags::kGunChosen) {
        AimAttackGun(command, target, pointOnObject, world);
        return;
    }
    if (MicroAIFlags & microai_flags::kMoveFailed) {
        MicroAIFlags &= ~microai_flags::kMoveResults;
        if (GetMoveAbility() != kMoveAbilityFree) {
            GunIndex = -1;
            FailCommand(command, Voice::Immobilized);
        } else {
            FollowAttackTarget(target);
        }
        return;
    }
    // An order pushed in front of this one and ended since took the follow and the unit away;
    // a target that is no unit (a house) is never followed at all. Choose again from where the
    // unit stands, and approach the target's place where no gun reaches it.
    if (!FollowUnit && IsMovementLeftUnanswered() && !(MicroAIFlags & microai_flags::kMoveDone)) {
        if (!CanAttackObject(command, target, pointOnObject)) return;
        MicroAIState = MAS_AttackObject;
        if (FireFlags & fire_flags::kGunChosen) return;
        // Run dry, or held in one place for the bound: it gets no nearer by waiting.
        if (!ApproachPartnerAgain(*target, ApproachRange)) {
            GunIndex = -1;
            FailCommand(command, Voice::Immobilized);
        }
        return;
    }
    // Close enough to a followed unit, or arrived at the place of a target that is no unit.
    if (IsFollowTargetNear() || (!FollowUnit && (MicroAIFlags & microai_flags::kMoveDone))) {
        MicroAIFlags &= ~microai_flags::kMoveDone;
        const std::int32_t gun =
            ChooseGunFor(*target, world, GetExperienceFactor(GetUnitDesc().FiringRangeIncCoef),
                         !IsCannon() && GetMoveAbility() == kMoveAbilityFree);
        if (gun < 0) {
            FailCommand(command, RecheckVoice(gun));
            return;
        }
        GunIndex = gun;
        FireFlags |= fire_flags::kGunChosen;
    }
}

void Unit::ExecuteAttackPlace(GameObjectCommand& command, const math::vec3& point) {
    if (Armament.GetDesc() == nullptr) {
        command.SetState(State::Failed);
        return;
    }
    Armament::FireRangeTest test;
    test.RangeFactor = GetExperienceFactor(GetUnitDesc().FiringRangeIncCoef);
    test.SkipSectorTest = CanRotate();
    auto testFire = [&] {
        test.ReportRequiredRange = GetMoveAbility() == kMoveAbilityFree;
        return Armament.TestFire(ToOwnerFrame(point, CurrentState().Transformation.GetMatrix()),
                                 ApproachRange, test);
    };
    if (command.GetState() == State::New) {
        MicroAIFlags &= ~kAttackResults;
        SetPlayerOrderMark(RuntimeFlags, command);
        const std::int32_t gun = testFire();
        if (gun == Armament::kTargetOutOfRange) {
            if (IsCannon()) {
                FailCommand(command, Voice::TooFar);
                return;
            }
            FireFlags &= ~fire_flags::kGunChosen;
            ApproachAttackPlace(point);
        } else if (gun < 0) {
            FailCommand(command, FirstChoiceVoice(gun));
            return;
        } else {
            FireFlags |= fire_flags::kGunChosen;
        }
        command.SetState(State::Running);
        PlayOrderVoice(Voice::FirePointAccepted);
        StopGun(gun);
        MicroAIState = MAS_AttackPlace;
        FireFlags &= ~fire_flags::kGunAimed;
        GunIndex = gun;
        return;
    }
    // An attack on a place ends after one burst.
    if (command.GetState() == State::Interrupted || (MicroAIFlags & kBurstResults)) {
        if (!(MicroAIFlags & microai_flags::kFireDone)) EndGunWork(*this);
        MicroAIFlags &= ~kAttackResults;
        GunIndex = -1;
        FinishCommandOk(command);
        return;
    }
    // An attack pushed in front of this one and ended since let the chosen gun go: choose
    // again from where the unit stands, instead of waiting for good on no gun.
    if ((FireFlags & fire_flags::kGunChosen) && !Armament.IsValidGunIndex(GunIndex)) {
        FireFlags &= ~(fire_flags::kGunChosen | fire_flags::kGunAimed);
        MicroAIState = MAS_AttackPlace;
        const std::int32_t gun = testFire();
        if (gun == Armament::kTargetOutOfRange && !IsCannon() &&
            GetMoveAbility() == kMoveAbilityFree) {
            ApproachAttackPlace(point);
            return;
        }
        if (gun < 0) {
            FailCommand(command, RecheckVoice(gun));
            return;
        }
        GunIndex = gun;
        FireFlags |= fire_flags::kGunChosen;
    }
    if (FireFlags & fire_flags::kGunChosen) {
        AimAttackGun(command, nullptr, point, point);
        return;
    }
    // Left without an answer, the approach is started again as after a failed one.
    if (IsMovementLeftUnanswered()) MicroAIFlags |= microai_flags::kMoveFailed;
    if (MicroAIFlags & microai_flags::kMoveFailed) {
        MicroAIFlags &= ~microai_flags::kMoveResults;
        if (GetMoveAbility() == kMoveAbilityFree) {
            ApproachAttackPlace(point);
            // The unit is the order's again, not the micro-AI's.
            MicroAIState = MAS_AttackPlace;
        } else {
            GunIndex = -1;
            FailCommand(command, Voice::Immobilized);
        }
        return;
    }
    if (MicroAIFlags & microai_flags::kMoveDone) {
        MicroAIFlags &= ~microai_flags::kMoveDone;
        const std::int32_t gun = testFire();
        if (gun < 0) {
            FailCommand(command, RecheckVoice(gun));
            return;
        }
        GunIndex = gun;
        FireFlags |= fire_flags::kGunChosen;
    }
}

void Unit::OrderMoveTo(const math::vec3& point, float distance) {
    const GameObjectCommandPtr order(new ChangeDislocationCommand(
        script_order_ids::kMove, MovePayload{point, distance}, order_types::kUnitLogic));
    order->Add(*this, AddMode::Replace);
}

void Unit::ExecuteStartPlane(GameObjectCommand& command, std::int32_t kind,
                             const math::vec3& point) {
    if (command.GetState() == State::New) {
        const UnitPtr plane = FirstLaunchable(Passengers, kind);
        if (!plane || !(AbilityFlags & ability_flags::kDeckSeats) ||
            plane->GetLeafId() != descs::kAirplaneLeaf) {
            command.SetState(State::Failed);
            return;
        }
        command.SetState(State::Running);
        Connect(plane);
        plane->SetPropellerRunning(true);
        return;
    }
    // The airplane this launch started. The connection is not stored: a launch loaded half-way
    // takes the first live one of the kind again.
    UnitPtr plane = AsUnitPtr(GetTowed());
    if (!plane) plane = FirstLaunchable(Passengers, kind);
    if (!plane) {
        command.SetState(State::Failed);
        return;
    }
    // Killed on its seat while it waited, it gave the seat up.
    const std::int32_t seat = LaunchSeatOf(Passengers, *plane);
    if (IsDyingOrDead() || plane->IsDyingOrDead() || seat < 0 ||
        command.GetState() == State::Interrupted) {
        Disconnect();
        plane->SetPropellerRunning(false);
        command.SetState(State::Done);
        return;
    }
    if (UnloadTimer-- > 1) return;
    const std::vector<CargoDescription>& seats = GetUnitDesc().PassengersDescriptors;
    const bool seatless =
        seat >= static_cast<std::int32_t>(seats.size()) || seats[seat].Locator < 0;
    if (seatless) {
        map::GameMap::Instance().AddObject(plane);
        const int spawn = GetModel().FindLocatorIndex(L"locator_airfield_spawn");
        plane->SetTransform(math::Multiply(GetModel().GetLocatorTransform(spawn),
                                           NextState().Transformation.GetMatrix()));
    }
    Passengers.Remove(plane.get());
    if (Passengers.GetCount() == 0) EnabledOrders &= ~order_bits::kUnload;
    UnloadUnit(plane, UnloadHealth::Intact, UnloadSide::Beside, point, UnloadTarget::Point);
    plane->OrderBombingRun(point, this);
    Disconnect();
    command.SetState(State::Done);
}

} // namespace objects
