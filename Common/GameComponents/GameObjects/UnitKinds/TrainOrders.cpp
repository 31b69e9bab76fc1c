// The orders a rail car carries out its own way: coupling a wagon, following, and the change
// between march and battle.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"

namespace objects {

namespace {

using TrainOrderState = GameObjectCommand::State;

// The approach slows down within so many follow distances of the wagon.
constexpr float kTrainCouplingSlowdown = 3.0f;
// A chain whose tail is this many rail points or more from the target point is not near what
// it follows, however close that is.
constexpr std::int32_t kTrainFollowPoints = 3;

math::vec3 TrainPlace(const GameObject& car) {
    return car.NextState().Transformation.GetPosition();
}

} // namespace

std::int32_t Train::SideOf(const Train& car) const {
    const std::int32_t own = LeafNextState().RailSegment;
    const std::int32_t theirs = car.LeafNextState().RailSegment;
    if (car.Rails && own != theirs) return own < theirs ? 0 : 1;
    // On one segment (rail points far apart), or before the car found its rails: its place
    // along this car's rails tells.
    return math::Dot(TrainPlace(car) - TrainPlace(*this), RailDirectionAt(own)) > 0.0f ? 0 : 1;
}

bool Train::IsStringInTheWay(Train& wagon) {
    // The wagon ends its string: the car linked to it stands in the way when it lies on this
    // chain's side of the wagon along the rails. Measured across, a string round a bend would
    // stand in its own way.
    const auto* linked =
        dynamic_cast<const Train*>(wagon.Parent ? wagon.Parent.get() : wagon.Child.get());
    return linked && wagon.SideOf(*linked) != SideOf(wagon);
}

void Train::ExecuteConnect(GameObjectCommand& command, const GameObjectPtr& target) {
    if (!target || target->Id == 0) {
        DetachChild();
        command.SetState(TrainOrderState::Done);
        return;
    }
    Train* wagon = dynamic_cast<Train*>(target.get());
    if (!wagon) {
        command.SetState(TrainOrderState::Failed);
        return;
    }
    const bool wagonTarget = (wagon->AbilityFlags & ability_flags::kCanBeTowed) != 0;
    if (!IsLocomotive() || !wagonTarget || wagon->IsDyingOrDead() || wagon->GetEngine() ||
        (wagon->Parent && wagon->Child) || IsStringInTheWay(*wagon)) {
        LetWagonGo(*wagon);
        EndCouplingOrder(command, true);
        return;
    }
    switch (command.GetState()) {
        case TrainOrderState::New:
            StartCouplingApproach(command, *wagon);
            return;
        case TrainOrderState::Running:
            if (CanMove() && FollowUnit.get() == wagon) {
                ContinueCouplingApproach(command, *wagon);
            } else {
                LetWagonGo(*wagon);
                EndCouplingOrder(command, false);
            }
            return;
        case TrainOrderState::Interrupted:
            LetWagonGo(*wagon);
            EndCouplingOrder(command, false);
            return;
        default:
            return;
    }
}

Train* Train::CouplingTarget() const {
    auto* wagon = dynamic_cast<Train*>(FollowUnit.get());
    const GameObjectCommandPtr order = GetFrontCommand();
    const auto* connect = dynamic_cast<const ConnectCommand*>(order.get());
    return wagon && connect && connect->Object.get() == wagon ? wagon : nullptr;
}

void Train::StartCouplingApproach(GameObjectCommand& command, Train& wagon) {
    if (&wagon == this) {
        EndCouplingOrder(command, true);
        return;
    }
    const std::int32_t side = SideOf(wagon);
    Train* end = GetEndCar(side);
    // Coupled, the two cars stand apart by the reach of both coupling points.
    const float reach = end->GetModel().GetLocatorPosition(end->GetConnector(side)).Length() +
                        wagon.GetModel().GetLocatorPosition(wagon.GetConnector(1 - side)).Length();
    wagon.CouplingPartner = end;
    command.SetState(TrainOrderState::Running);
    // Following first: the move plans as an approach to the wagon.
    SetFollowUnit(UnitPtr(&wagon), reach);
    StartMoving(TrainPlace(wagon), GetUnitDesc().DistanceToDestination, false);
}

void Train::ContinueCouplingApproach(GameObjectCommand& command, Train& wagon) {
    const std::int32_t side = SideOf(wagon);
    Train* end = GetEndCar(side);
    const float distance = (TrainPlace(wagon) - TrainPlace(*end)).Length();
    // However close the rail points lie, the cars meet within the follow distance: on points
    // a quarter car apart the end car is still more than two points short of the wagon's.
    if (distance <= FollowDistance && end->Rails && end->Rails == wagon.Rails) {
        Couple(*end, side, wagon);
        EndCouplingOrder(command, false);
        return;
    }
    // The approach ended without meeting the wagon: blocked as it set out, driven past the
    // wagon, or come as near to the rails' end as a move goes.
    if (!(MovingFlags & moving_flags::kMoving)) {
        LetWagonGo(wagon);
        EndCouplingOrder(command, true);
        return;
    }
    NextUnitStateRef().MaxSpeed =
        RailDrive(GetUnitDesc()).MaxSpeed *
        std::min(distance / (kTrainCouplingSlowdown * FollowDistance), 1.0f);
}

void Train::LetWagonGo(Train& wagon) {
    const boost::intrusive_ptr<Train>& partner = wagon.CouplingPartner;
    // A wagon just coupled keeps its partner for the tick that closes the gap.
    if (!partner || (wagon.MovingFlags & moving_flags::kSwitching)) return;
    // Another engine's chain on its way to the wagon keeps it waiting.
    const Train* engine = partner->GetEngine();
    if (engine == nullptr || engine == this) wagon.CouplingPartner.reset();
}

void Train::ReleaseWaitingWagon(Train& wagon) {
    const boost::intrusive_ptr<Train>& partner = wagon.CouplingPartner;
    if (!partner) return;
    // Another engine's chain on its way to the wagon keeps it waiting.
    const Train* engine = partner->GetEngine();
    if (partner.get() != this && engine != nullptr && engine != this) return;
    // Nothing is left to close up to: a gap still open stays open.
    wagon.CouplingPartner.reset();
    wagon.MovingFlags &= ~moving_flags::kSwitching;
}

void Train::ReleaseWaitingWagons() {
    // The wagons its coupling orders were bringing in, whatever state the orders are in.
    for (const GameObjectCommandPtr& order : MicroAICommands) {
        const auto* connect = dynamic_cast<const ConnectCommand*>(order.get());
        if (auto* wagon = connect ? dynamic_cast<Train*>(connect->Object.get()) : nullptr)
            ReleaseWaitingWagon(*wagon);
    }
    // A wagon coupled to the chain that has not closed up to it yet.
    for (const bool towardChild : {true, false}) {
        for (Train* car : GetLinkedCars(towardChild))
            ReleaseWaitingWagon(*car);
    }
}

void Train::ReleaseConnectTarget(Unit& target) {
    // A car couples rail cars only; cutting the wagon loose as a towed gun would cut it from
    // the wagon it hangs behind.
    if (auto* wagon = dynamic_cast<Train*>(&target)) ReleaseWaitingWagon(*wagon);
}

void Train::EndCouplingOrder(GameObjectCommand& command, bool failed) {
    StopMovingAndNotify();
    ClearFollowUnit();
    command.SetState(failed ? TrainOrderState::Failed : TrainOrderState::Done);
}

bool Train::IsFollowTargetNear() const {
    if (!FollowUnit) return false;
    // The walk along the links reads the chain only.
    const Train* tail = const_cast<Train*>(this)->GetTailCar();
    if (std::abs(tail->LeafNextState().NextRailPoint - LeafNextState().TargetRailPoint) >=
        kTrainFollowPoints)
        return false;
    return (FollowUnit->GetPosition() - tail->GetPosition()).Length() <= FollowDistance;
}

void Train::SwitchToMarch(const UnitPtr&) {
    UnitBattleState = UBS_March;
}

void Train::SwitchToBattle(const UnitPtr&) {
    UnitBattleState = UBS_Battle;
}

} // namespace objects
