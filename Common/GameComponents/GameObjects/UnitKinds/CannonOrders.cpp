// A cannon's own orders: dragged a short way by its crew, the abilities that crew gives it, and
// the crew turned against an enemy behind the gun.
#include <cmath>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

using DragVoice = UnitDesc::AcknowledgeSound::Voice;
using DragState = GameObjectCommand::State;

// Either bit means the gun is carried. A new drag is then marked Done without moving, and a
// running one finishes OK.
constexpr std::uint32_t kCannonContained = object_flags::kCrew | object_flags::kPassenger;
// While the crew drags the gun it does not look for targets.
constexpr std::uint32_t kCannonDragging = microai_flags::kNotReadyToFire;
// Enemies within this of the gun are looked at, and behind it when their direction and its
// forward one meet at more than 120 degrees.
constexpr float kCannonRearRadius = 20.0f;
// This is the cosine of 120 degrees, so it is only meaningful against the dot product of
// unit-length directions. An enemy straight behind gives -1 and counts as behind; one abeam gives
// 0 and does not.
constexpr float kCannonRearDot = -0.5f;
// A human side's gun waits this long after its last order before its crew turns by itself.
constexpr std::int32_t kCannonOrderCalm = 100;
// A group whose AI flags hold this pattern keeps its guns' crews where they are.
constexpr std::uint32_t kCannonGroupRuleMask = 0x300;
// Both mask bits are compared together: flags of 0x100 hold the crews, while 0x200 or 0x300 do
// not.
constexpr std::uint32_t kCannonGroupHolds = 0x100;

} // namespace

// Asked on each running tick of a drag, so losing men on the way ends it. Unlike HasCrewToDrag, a
// negative MinDragging passes here.
bool Cannon::HasDraggingCrew() const {
    return GetCrewCount() >= GetCannonDesc().MinDragging;
}

// Writes the speed into the next state of the members that are units; others are skipped. A drag
// sets 1 when it starts and 0 when the crew lets go or arrives.
void Cannon::SetCrewSpeed(float speed) {
    Crew.ForEachMember([speed](GameObject& member) {
        if (Unit* unit = AsUnit(&member)) unit->NextUnitStateRef().CurrentSpeed = speed;
    });
}

// Runs as a small state machine called again until the command ends. A New command is checked and
// started; later calls read the outcome of the movement from the kMoveResults bits in
// MicroAIFlags. A distance of zero means the desc's own arrival distance.
void Cannon::ExecuteChangeDislocation(GameObjectCommand& command, const math::vec3& point,
                                      float distance) {
    const float arrival = distance == 0.0f ? GetUnitDesc().DistanceToDestination : distance;
    const auto startDrag = [&] {
        SetCrewSpeed(1.0f);
        StartMoving(point, arrival, true);
        MicroAIState = MAS_MoveByOrder;
        MicroAIFlags |= kCannonDragging;
    };
    if (command.GetState() == DragState::New) {
        if (GameObjectFlags & kCannonContained) {
            command.SetState(DragState::Done);
            return;
        }
        // A drag is refused outright rather than shortened. With a DraggingRange of 30, a point 30
        // away still passes thanks to the epsilon, and one 31 away fails.
        if ((point - GetPosition()).Length() > GetCannonDesc().DraggingRange + math::EPSILON) {
            FailCommand(command, DragVoice::CommandFailed);
            return;
        }
        // Results left by an earlier move must go first, or the next call could take an old
        // kMoveDone for this drag's arrival.
        MicroAIFlags &= ~microai_flags::kMoveResults;
        RuntimeFlags &= ~(runtime_flags::kAssault | runtime_flags::kPlayerOrder);
        if (command.GetOrderType() == order_types::kInterface)
            RuntimeFlags |= runtime_flags::kPlayerOrder;
        const std::int32_t ability = GetMoveAbility();
        if (ability == kMoveAbilityNoRotation || ability == kMoveAbilityNotNow) {
            FailCommand(command, DragVoice::CommandFailed);
            return;
        }
        if (ability == kMoveAbilityNoFuel) {
            FailCommand(command, DragVoice::LowFuel);
            return;
        }
        command.SetState(DragState::Running);
        PlayOrderVoice(DragVoice::CommandAccepted);
        // UpdateSupplyAI searches for suppliers around Dislocation, so changing it also moves the
        // centre of that search.
        if (IsGivenOrder(command)) Dislocation = point;
        startDrag();
        return;
    }
    if (command.GetState() != DragState::Running && command.GetState() != DragState::Interrupted)
        return;
    // Both cases end the command as finished, not as failed, and an interruption is handled before
    // any movement result is read.
    if (command.GetState() == DragState::Interrupted || !HasDraggingCrew()) {
        // The crew lets go: the gun stays where it is.
        Dislocation = GetPosition();
        NotifyMovingCallback();
        MicroAIFlags &= ~(microai_flags::kMoveResults | kCannonDragging);
        SetCrewSpeed(0.0f);
        FinishCommandOk(command);
        return;
    }
    if (GameObjectFlags & kCannonContained) {
        MicroAIFlags &= ~microai_flags::kMoveResults;
        FinishCommandOk(command);
        return;
    }
    if (MicroAIFlags & microai_flags::kMovingSuspendedByGun) return;
    // Left without an answer, the drag is started again as after a failed one.
    if (IsMovementLeftUnanswered()) MicroAIFlags |= microai_flags::kMoveFailed;
    // A failed movement is not yet a failed order: the results are cleared and the move ability is
    // asked again, and unless it names an obstacle the drag restarts to the same point.
    if (MicroAIFlags & microai_flags::kMoveFailed) {
        MicroAIFlags &= ~microai_flags::kMoveResults;
        switch (GetMoveAbility()) {
            case kMoveAbilityNoRotation:
                FinishCommandOk(command);
                return;
            case kMoveAbilityNotNow:
                // The flag was cleared just above. Setting it again brings the next call back into
                // this branch, so the gun keeps asking until it may move.
                MicroAIFlags |= microai_flags::kMoveFailed;
                return;
            case kMoveAbilityNoFuel:
                FailCommand(command, DragVoice::LowFuel);
                return;
            default:
                startDrag();
                return;
        }
    }
    if (MicroAIFlags & microai_flags::kMoveDone) {
        MicroAIFlags &= ~(microai_flags::kMoveResults | kCannonDragging);
        SetCrewSpeed(0.0f);
        FinishCommandOk(command);
    }
}

// A negative MinDragging means the gun cannot be dragged, whatever its crew. With 3 needed, 2 men
// give false and 3 give true.
bool Cannon::HasCrewToDrag() const {
    const std::int32_t needed = GetCannonDesc().MinDragging;
    return needed >= 0 && Crew.GetCount() >= needed;
}

// Only takes abilities away and grants none; EnabledOrders is left alone. UpdateMoveAbility is the
// one that works in both directions.
void Cannon::RestoreMoveAbility() {
    if (IsCrewEmpty()) {
        AbilityFlags &= ~(ability_flags::kCanMove | ability_flags::kCanRotate);
    } else if (!HasCrewToDrag()) {
        AbilityFlags &= ~ability_flags::kCanMove;
    }
}

// Turning needs any crew at all, moving needs enough men to drag. With MinDragging 3 and 2 men
// left, the gun keeps its rotation but loses its move orders. Nothing is granted that
// AvailableOrders does not hold.
void Cannon::UpdateMoveAbility() {
    if (IsCrewEmpty()) {
        AbilityFlags &= ~(ability_flags::kCanMove | ability_flags::kCanRotate);
        EnabledOrders &= ~(order_bits::kMove | order_bits::kRotate);
        return;
    }
    if (AvailableOrders & order_bits::kRotate) {
        AbilityFlags |= ability_flags::kCanRotate;
        EnabledOrders |= order_bits::kRotate;
    }
    if (HasCrewToDrag()) {
        if (AvailableOrders & order_bits::kMove) {
            AbilityFlags |= ability_flags::kCanMove;
            EnabledOrders |= AvailableOrders & order_bits::kMove;
        }
    } else {
        AbilityFlags &= ~ability_flags::kCanMove;
        EnabledOrders &= ~order_bits::kMove;
    }
}

// After the base recruiting, a free gun with no orders looks for an enemy behind it. The cheap
// tests come first, so the map is searched only when some enemy is visible.
void Cannon::RecruitCrew() {
    LeafBase::RecruitCrew();
    if (CheckGroupMAITimeout != 0 || Parent || !MicroAICommands.empty()) return;
    if (GetPlayer()->Flags & player_flags::kHealthKept) {
        // With a last command at tick 500, the crew stays put up to tick 599 and may turn from 600
        // on.
        if (CurrentState().Epoch < GetLastCommandTick() + kCannonOrderCalm) return;
    } else if (!Group || (Group->GetAIFlags() & kCannonGroupRuleMask) == kCannonGroupHolds) {
        return;
    }
    if (VisibleEnemyCount == 0) return;
    const math::vec3 position = GetPosition();
    map::GameMap::ObjectList found;
    map::GameMap::Instance().CollectUnits(
        position, kCannonRearRadius, found, [this](const map::MapObject& object) {
            const auto* unit = dynamic_cast<const Unit*>(&object);
            return unit != nullptr && !(unit->GameObjectFlags & object_flags::kAir) &&
                   IsEnemyOf(*unit);
        });
    const math::vec3 forward = GetForwardDirection(CurrentUnitState());
    for (const map::MapObjectPtr& object : found) {
        const GameObjectPtr enemy = AsGameObject(object);
        const math::vec3 toward = math::Normalized(enemy->GetPosition() - position);
        // Ahead, abeam and exactly 120 degrees are all passed over. The first enemy beyond that is
        // enough: the crew's orders are reset once and the search stops.
        if (math::Dot(toward, forward) >= kCannonRearDot) continue;
        Crew.ForEachMember([](GameObject& member) {
            if (Unit* unit = AsUnit(&member)) unit->ResetOrders();
        });
        return;
    }
}

} // namespace objects
