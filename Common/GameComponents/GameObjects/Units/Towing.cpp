// Towing: a tractor hitches a gun in a short manoeuvre (approach, both turn away from each
// other, the gun's crew boards the tractor, the tractor backs onto the hitch), and unhitches it
// at a drop point; the gun's march and battle changes move its crew into the tractor and out.
#include <cfloat>
#include <cmath>

#include "Common/BaseComponents/Math/Angles.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

namespace objects {

namespace {

using State = GameObjectCommand::State;
using Voice = UnitDesc::AcknowledgeSound::Voice;

// The tractor backs and turns onto the hitch in steps of this size (units and radians), and
// is aligned once both hitch and heading are within it.
constexpr float kTowingStep = 0.1f;
constexpr float kTowingFollowFactor = 1.5f;
constexpr std::int32_t kTowingUnhitchOrderId = 19;
constexpr std::int32_t kTowingTakenOver = 3;

math::vec2 TowingGround(const math::vec3& v) {
    return math::vec2(v.x, v.z);
}

// The connector locator in the unit's model, zero without one.
math::vec3 TowingConnector(const Unit& unit) {
    const int locator = unit.GetUnitDesc().ConnectorLocator;
    if (locator < 0) return math::vec3::ZERO;
    return unit.GetModel().GetLocatorPosition(locator);
}

math::vec3 TowingHitch(const Unit& unit) {
    return TowingConnector(unit).Transformed(unit.CurrentState().Transformation.GetMatrix());
}

// The point a unit at the place turns to so as to face away from the other place.
math::vec3 TowingAwayFrom(const math::vec3& place, const math::vec3& other) {
    return place + (place - other);
}

bool TowingByPlayer(const GameObjectCommand& command) {
    return command.GetOrderType() == order_types::kInterface;
}

// A gun the manoeuvre leaves before its crew boarded stands in battle order, untowed: it looks
// for targets by itself again. One on its way to march order stays out of the fight.
void TowingReadyToFireAgain(Unit& cannon) {
    if (!cannon.Parent && (cannon.UnitBattleState == Unit::UBS_Battle ||
                           cannon.UnitBattleState == Unit::UBS_ToBattle))
        cannon.MicroAIFlags &= ~microai_flags::kNotReadyToFire;
}

} // namespace

void Unit::FinishConnect(GameObjectCommand& command, bool failed) {
    ClearFollowUnit();
    MovingFlags &= ~(moving_flags::kSwitching | moving_flags::kHitchPhase);
    if (TowingByPlayer(command)) RuntimeFlags &= ~runtime_flags::kConnecting;
    command.SetState(failed ? State::Failed : State::Done);
    StopTraceIfActive();
}

void Unit::FollowGunToHitch(const UnitPtr& cannon) {
    SetFollowUnit(cannon, (TowingConnector(*this).Length() + TowingConnector(*cannon).Length()) *
                              kTowingFollowFactor);
}

bool Unit::AlignForHitch(const Unit& cannon) {
    const math::vec3 towerHitch = TowingHitch(*this);
    const math::vec3 cannonHitch = TowingHitch(cannon);
    UnitState& next = NextUnitStateRef();
    const math::vec3 place = CurrentState().Transformation.GetPosition();
    const float angle = math::AngleBetween2D(TowingGround(place - cannonHitch),
                                             TowingGround(GetForwardDirection(CurrentUnitState())));
    math::vec3 position = next.Transformation.GetPosition();
    float heading = next.Transformation.GetHeading();
    if (std::fabs(angle) <= kTowingStep) {
        const math::vec2 gap = TowingGround(cannonHitch - towerHitch);
        if (gap.Length() <= kTowingStep) {
            StopTraceIfActive();
            return true;
        }
        heading -= angle;
        const math::vec2 step = math::Normalized(gap) * kTowingStep;
        position += math::vec3(step.x, 0.0f, step.y);
        MovingFlags |= moving_flags::kMovedThisTick;
    } else {
        heading += angle < 0.0f ? kTowingStep : -kTowingStep;
    }
    MovingFlags |= moving_flags::kTurnedThisTick | moving_flags::kTracks;
    next.Transformation.Set(position, next.Transformation.GetUp(), math::NormalizeAngle(heading));
    return false;
}

void Unit::CoupleCannon(const UnitPtr& cannon, const math::vec3& towerHitch) {
    if (Callbacks & callback_kinds::kMoving) {
        MovingFlags |= moving_flags::kMoving;
        StopMovingAndNotify();
    }
    ResetAimingWholeUnit();
    Transformation& place = cannon->NextStateRef().Transformation;
    math::vec3 gap = towerHitch - TowingHitch(*cannon);
    gap.y = 0.0f;
    place.Set(place.GetPosition() + gap, place.GetUp(), place.GetHeading());
    SetChild(cannon);
    cannon->SetParent(this);
    cannon->MovingFlags |= moving_flags::kMovedThisTick | moving_flags::kTurnedThisTick;
    cannon->MovingFlags &= ~moving_flags::kSwitching;
    cannon->GameObjectFlags &= ~object_flags::kSelectable;
}

void Unit::ExecuteConnect(GameObjectCommand& command, const GameObjectPtr& target) {
    if (!target) {
        ExecuteUnhitch(command);
        return;
    }
    const UnitPtr cannon = AsUnitPtr(target);
    // The manoeuvre ends without a hitch: both turns stopped, the gun out of it, whether the
    // order is given up or has failed.
    const auto endManoeuvre = [&](bool failed) {
        ResetAimingWholeUnit();
        if (cannon) {
            cannon->ResetAimingWholeUnit();
            if (!cannon->Parent) cannon->MovingFlags &= ~moving_flags::kSwitching;
            TowingReadyToFireAgain(*cannon);
        }
        FinishConnect(command, failed);
    };
    const auto leaveManoeuvre = [&] { endManoeuvre(false); };
    // An interruption only ends the manoeuvre: a hitch already made (a finished order
    // interrupted in its queue) stays made.
    if (command.GetState() == State::Interrupted) {
        leaveManoeuvre();
        return;
    }
    const bool towerSwitching = (MovingFlags & moving_flags::kSwitching) != 0;
    const bool gunSwitching = cannon && (cannon->MovingFlags & moving_flags::kSwitching) != 0;
    // A gun destroyed, abandoned or taken during the manoeuvre has had its change cut off: it is
    // refused below, not let go as one busy with another manoeuvre.
    const bool gunLost = cannon && towerSwitching && !gunSwitching &&
                         (cannon->IsDyingOrDead() || cannon->GetPlayer() != GetPlayer());
    if (!cannon || cannon->Id == 0 || cannon->Child || cannon->Parent ||
        (towerSwitching != gunSwitching && !gunLost)) {
        DetachChild();
        FinishConnect(command, false);
        return;
    }
    const auto refuse = [&] {
        // A gun refused in its change with this tractor takes nobody more aboard: the change is
        // cut off as at the end of a hitch, and the gun left with those not yet aboard is free.
        if (cannon->StateChanger.get() == this) {
            EndHitchWith(*cannon);
            TowingReadyToFireAgain(*cannon);
        }
        FinishConnect(command, true);
        cannon->MovingFlags &= ~moving_flags::kSwitching;
    };
    if (!(AbilityFlags & ability_flags::kCanTow) ||
        !(cannon->AbilityFlags & ability_flags::kCanBeTowed) || cannon->IsDyingOrDead() ||
        cannon->GetPlayer() != GetPlayer()) {
        refuse();
        return;
    }
    // Room for the gun's crew among the passengers: the last ones make room for it.
    const std::int32_t crew = cannon->Crew.GetCount();
    if (GetUnitDesc().Passengers < crew) {
        PlayVoice(GetUnitDesc().Acknowledges.Get(Voice::OutOfSpace));
        refuse();
        return;
    }
    while (crew > Passengers.GetFreeCount() && Passengers.GetCount() > 0)
        UnloadPassenger(Passengers.GetLastMember());

    if (command.GetState() == State::New) {
        if (Child) {
            DetachChild();
            command.SetState(State::Done);
            return;
        }
        command.SetState(State::Running);
        cannon->ResetOrders();
        FollowGunToHitch(cannon);
        ForgetHemmedInWait();
        if (TowingByPlayer(command)) RuntimeFlags |= runtime_flags::kConnecting;
        return;
    }
    if (!CanMove() || !CanRotate()) {
        leaveManoeuvre();
        return;
    }
    if (command.GetState() != State::Running) return;
    if (!towerSwitching) {
        if (GetFollowUnitRef() != cannon) FollowGunToHitch(cannon);
        if (!IsFollowTargetNear()) {
            // Following it for ever would not bring it nearer.
            if (!ApproachPartnerAgain(*cannon, 0.0f)) endManoeuvre(true);
            return;
        }
    }
    cannon->MicroAIFlags |= microai_flags::kNotReadyToFire;

    if (MovingFlags & moving_flags::kHitchPhase) {
        // The turn is not stored: a manoeuvre loaded in this phase has the tractor turn its back
        // to the gun again before it backs onto it.
        if (AimingWholeUnitState == kAimingWholeUnitNone) {
            AimWholeUnit(TowingAwayFrom(GetPosition(), cannon->GetPosition()));
            return;
        }
        const bool aligned = AimingWholeUnitState == kAimingWholeUnitDone && AlignForHitch(*cannon);
        if (AimingWholeUnitState == kAimingWholeUnitFailed) {
            endManoeuvre(true);
        } else if (aligned && cannon->UnitBattleState == UBS_March) {
            CoupleCannon(cannon, TowingHitch(*this));
            FinishConnect(command, false);
            EnabledOrders |= order_bits::kTow;
        }
        return;
    }
    if (towerSwitching) {
        switch (cannon->AimingWholeUnitState) {
            case kAimingWholeUnitDone:
                cannon->ResetAimingWholeUnit();
                CannonCrew.clear();
                CannonCrew.reserve(static_cast<std::size_t>(cannon->GetCrewCount()));
                // A gun manned on the march has only begun its change to battle: it is in
                // battle order, as the unhitching takes it.
                cannon->IsInBattleState();
                cannon->SwitchToMarch(this);
                MovingFlags |= moving_flags::kHitchPhase;
                return;
            case kAimingWholeUnitFailed:
                // A turn that cannot be made (a gun left without crew cannot turn) fails the
                // hitch; the gun, no longer in the manoeuvre, may move and turn again.
                endManoeuvre(true);
                return;
            case kAimingWholeUnitTurning:
                // An order of the gun's own (a script's) has stopped its turn: the manoeuvre
                // ends as an interrupted one does.
                if (!(cannon->MovingFlags & moving_flags::kMoving)) leaveManoeuvre();
                return;
            default:
                break;
        }
    }
    // Arrived: both turn away from each other, the tractor's back to the gun's trail.
    NotifyMovingCallback();
    if (cannon->MicroAICommands.empty()) {
        const math::vec3 tower = GetPosition();
        const math::vec3 gun = cannon->GetPosition();
        AimWholeUnit(TowingAwayFrom(tower, gun));
        cannon->AimWholeUnit(TowingAwayFrom(gun, tower));
        MovingFlags |= moving_flags::kSwitching;
        cannon->MovingFlags |= moving_flags::kSwitching;
        FollowDistance = FLT_MAX;
    } else if (cannon->AimingWholeUnitState == kAimingWholeUnitNone) {
        cannon->AimingWholeUnitState = kAimingWholeUnitFailed;
        cannon->ResetOrders();
    }
}

void Unit::ExecuteUnhitch(GameObjectCommand& command) {
    if (!Child) {
        FinishConnect(command, false);
        return;
    }
    switch (command.GetState()) {
        case State::New:
            command.SetState(State::Running);
            MovingFlags |= moving_flags::kSwitching;
            Child->SwitchToBattle(this);
            EnabledOrders &= ~order_bits::kTow;
            return;
        case State::Running:
            if ((Child->MovingFlags & moving_flags::kSwitching) || !Child->IsInBattleState())
                return;
            Child->MicroAIFlags &= ~microai_flags::kNotReadyToFire;
            DetachChild();
            FinishConnect(command, false);
            return;
        case State::Interrupted:
            FinishConnect(command, false);
            return;
        default:
            return;
    }
}

void Unit::ExecuteDisconnect(GameObjectCommand& command, const math::vec3& point) {
    const float arrival = GetUnitDesc().DistanceToDestination;
    if (command.GetState() == State::New) {
        if (!Child) {
            command.SetState(State::Failed);
            return;
        }
        command.SetState(State::Running);
        NotifyMoving(kTowingTakenOver);
        StartMoving(point, arrival, false);
        if (TowingByPlayer(command)) RuntimeFlags |= runtime_flags::kConnecting;
        return;
    }
    if (command.GetState() != State::Running && command.GetState() != State::Interrupted) return;
    const auto end = [&] {
        StopMovingAndNotify();
        if (TowingByPlayer(command)) RuntimeFlags &= ~runtime_flags::kConnecting;
        command.SetState(State::Done);
    };
    if (command.GetState() == State::Running && (point - GetPosition()).Length() < arrival) {
        end();
        // The gun is let go by an order of its own, after this one.
        const GameObjectCommandPtr unhitch(
            new ConnectCommand(kTowingUnhitchOrderId, ObjectPayload{}, order_types::kKindRoutine));
        unhitch->Add(*this, AddMode::Replace);
        return;
    }
    if (command.GetState() == State::Interrupted || !CanMove() || !CanRotate() ||
        !(MovingFlags & moving_flags::kMoving))
        end();
}

// --- march and battle changes ---

void Unit::SwitchToMarch(const UnitPtr& changer) {
    if (UnitBattleState != UBS_Battle) return;
    StateChanger = changer;
    BeginMarchTransition();
    UnloadTimer = GetDesc().UnloadDelay;
    MovingFlags |= moving_flags::kSwitching;
    MicroAIState = MAS_SwitchBattleState;
}

void Unit::SwitchToBattle(const UnitPtr& changer) {
    if (UnitBattleState != UBS_March) return;
    StateChanger = changer;
    BeginBattleTransition();
    CrewTransferIndex = 0;
    MovingFlags |= moving_flags::kSwitching;
    MicroAIState = MAS_SwitchBattleState;
}

void Unit::ProcessBattleStateChange() {
    // A changer that died or left the game takes no one aboard and gives no one back.
    if (!StateChanger || StateChanger->IsDyingOrDead()) {
        EndBattleStateChange();
        return;
    }
    if (--UnloadTimer > 0) return;
    Unit& changer = *StateChanger;
    if (UnitBattleState == UBS_ToMarch) {
        UnitPtr member;
        bool left = true;
        if (UnloadedCrew) {
            // Out with the goods, he is taken along first: he carries them no more. One killed
            // out there only leaves the crew.
            if (!UnloadedCrew->IsDyingOrDead()) {
                MarkUnloadedCrew();
                member = UnloadedCrew;
            }
            UnloadedCrew.reset();
        } else if (const GameObjectPtr last = Crew.GetLastMember()) {
            member = AsUnitPtr(last);
            Crew.Remove(last.get());
        } else {
            left = false;
        }
        // The gun follows its crew as on any crew change; emptied by its tractor, it is
        // towed, not given up.
        if (left) UpdateCrewAbilities();
        if (member) {
            if (changer.Passengers.IsFull()) {
                PutOut(member);
            } else {
                const math::mat4x4 seat =
                    changer.GetPassengerSeatTransform(changer.Passengers.GetCount());
                // He rides as the changer's passenger, crew of no one aboard: marked so, as a
                // load marks those it finds in the changer's passenger seats.
                member->GameObjectFlags &= ~object_flags::kCrew;
                changer.InsertPassenger(member);
                changer.UpdateSeatEffects();
                member->EnterContainer(seat, &changer);
                UnloadTimer = GetDesc().UnloadDelay;
                changer.AddCannonCrew(member);
            }
        }
        if (IsCrewEmpty()) {
            UnitBattleState = UBS_March;
            StateChanger.reset();
        }
    } else if (UnitBattleState == UBS_ToBattle) {
        const std::int32_t count = static_cast<std::int32_t>(changer.Passengers.Members.size());
        if (CrewTransferIndex >= count) {
            UnitBattleState = UBS_Battle;
            StateChanger.reset();
            MovingFlags &= ~moving_flags::kSwitching;
            if (Parent && Parent->Passengers.GetCount() == 0)
                Parent->EnabledOrders &= ~order_bits::kUnload;
        } else if (const GameObjectPtr member =
                       changer.Passengers.Members[static_cast<std::size_t>(CrewTransferIndex)]) {
            ++CrewTransferIndex;
            if (changer.RemoveFromCannonCrew(*member)) {
                changer.DropPassenger(member);
                --CrewTransferIndex;
                // The gun carries its crew from now on.
                member->SetContainer(this);
                InsertCrewMember(AsUnitPtr(member));
                member->GameObjectFlags &= ~object_flags::kPassenger;
            }
        }
    } else {
        StateChanger.reset();
    }
    if (!StateChanger) MicroAIState = MAS_Free;
}

void Unit::EndBattleStateChange() {
    if (UnitBattleState == UBS_ToMarch) {
        UnitBattleState = UBS_March;
        // Those still aboard keep the gun in battle order.
        if (!IsCrewEmpty()) BeginBattleTransition();
    }
    IsInBattleState();
    StateChanger.reset();
    MovingFlags &= ~moving_flags::kSwitching;
    if (MicroAIState == MAS_SwitchBattleState) MicroAIState = GetRestingMicroAIState();
}

void Unit::EndHitchWith(Unit& cannon) {
    if (!cannon.IsCannon()) return;
    if (cannon.StateChanger.get() == this) cannon.EndBattleStateChange();
    // Nothing more before the manoeuvre began, or once it ended.
    if (!(MovingFlags & moving_flags::kSwitching)) return;
    ResetAimingWholeUnit();
    cannon.ResetAimingWholeUnit();
    if (!cannon.Parent) cannon.MovingFlags &= ~moving_flags::kSwitching;
    MovingFlags &= ~(moving_flags::kSwitching | moving_flags::kHitchPhase);
}

} // namespace objects
