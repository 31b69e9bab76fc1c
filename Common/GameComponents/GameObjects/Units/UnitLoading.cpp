// Getting into and out of a unit on orders: boarding a carrier, a carrier fetching infantry,
// putting one object out, all passengers at a place or where the carrier stands.
#include <cmath>
#include <exception>
#include <limits>

#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/Descs/HarborDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/GameRandom.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

using Voice = UnitDesc::AcknowledgeSound::Voice;
using State = GameObjectCommand::State;

constexpr float kLoadingUnloadAllDrive = 6.0f;
// A supply box goes down behind the truck after this many ticks, keeping this share of its
// maximum.
constexpr std::int32_t kLoadingBoxCountdown = 20;
constexpr float kLoadingBoxDistance = 2.5f;
constexpr float kLoadingBoxShare = 0.7f;

bool LoadingSameOwner(const GameObject& a, const GameObject& b) {
    return a.GetPlayer() && b.GetPlayer() && a.GetPlayer()->Id == b.GetPlayer()->Id;
}

// The last member aboard: a list with fixed seats may end in empty ones.
GameObjectPtr LoadingLastAboard(const Cargo& cargo) {
    for (auto member = cargo.Members.rbegin(); member != cargo.Members.rend(); ++member) {
        if (*member) return *member;
    }
    return nullptr;
}

// The counted unload delay: true on the tick at which it was at most 1.
bool LoadingUnloadDue(std::int32_t& timer) {
    return timer-- <= 1;
}

// How near a carrier comes to the infantry it fetches.
float LoadingFollowDistance(const Unit& carrier, const Unit& unit) {
    return 1.5f * (carrier.GetBoundingBox().Size.Length() + unit.GetBoundingBox().Size.Length());
}

// The carrier has seats for the boarder and takes it, and so for a tower and its gun.
bool LoadingSeatsFor(const Unit& carrier, const Unit& boarder, const Unit* tower) {
    const std::int32_t seats = tower != nullptr ? 2 : 1;
    return carrier.Passengers.GetFreeCount() >= seats && carrier.CanBePassenger(boarder) &&
           (tower == nullptr || carrier.CanBePassenger(*tower));
}

// A player's or a script's unload sends the carrier to its point as a move order does: the point
// becomes its home. Kept away from it, a supply truck's micro-AI would drive it back home on the
// way, and the order set out again, for good.
void TakeUnloadPointAsHome(Unit& carrier, const GameObjectCommand& command,
                           const math::vec3& point) {
    const std::int32_t origin = command.GetOrderType();
    if (origin == order_types::kInterface || origin == order_types::kScript)
        carrier.SetDislocation(point);
}

} // namespace

bool Unit::CanTakeAboard(const Unit& unit) const {
    return CanAcceptCrew(unit) || (CanBePassenger(unit) && !Passengers.IsFull());
}

bool Unit::CanBoard(const GameObject& object) const {
    return (object.GameObjectFlags & object_flags::kSoldier) ? CanBoardSoldier(object)
                                                             : CanBoardVehicle(object);
}

void Unit::TakeAboardAsCrew(const UnitPtr& unit) {
    const std::vector<CargoDescription>& seats = GetUnitDesc().CrewDescriptors;
    const std::size_t seat = static_cast<std::size_t>(Crew.GetCount());
    const math::mat4x4 place = GetSeatTransform(seat < seats.size() ? seats[seat].Locator : -1);
    InsertCrewMember(unit);
    UpdateSeatEffects();
    unit->EnterContainer(place, this);
}

void Unit::TakeAboardAsPassenger(const GameObjectPtr& object, Unit& entering) {
    const std::vector<CargoDescription>& seats = GetUnitDesc().PassengersDescriptors;
    const std::size_t seat = static_cast<std::size_t>(Passengers.GetCount());
    const math::mat4x4 place = GetSeatTransform(seat < seats.size() ? seats[seat].Locator : -1);
    InsertPassenger(object);
    UpdateSeatEffects();
    entering.EnterContainer(place, this);
}

void Unit::EndBoarding(GameObjectCommand& command) {
    if (command.GetOrderType() == order_types::kInterface)
        RuntimeFlags &= ~runtime_flags::kConnecting;
    ClearFollowUnit();
    StopMovingAndNotify();
    MicroAIState = GetRestingMicroAIState();
    RuntimeFlags &= ~runtime_flags::kPlayerOrder;
    command.SetState(State::Done);
}

bool Unit::FollowsOnToBoard(GameObjectCommand& command, const Unit& carrier) {
    // Short of the carrier it follows, it gives up where it never gets nearer (walled in, or
    // held in one place past the bound) instead of following it for good.
    if (ApproachAgain(carrier, FollowDistance) != ApproachStep::GivesUp) return true;
    if (command.GetOrderType() == order_types::kInterface)
        RuntimeFlags &= ~runtime_flags::kConnecting;
    ClearFollowUnit();
    StopMovingAndNotify();
    FailCommand(command, Voice::CommandFailed);
    return false;
}

// The place to board a docked ship from: its harbor's load place, else beside the ship.
void Unit::GetBoardingPoint(const Unit& ship, math::vec3& point, float& distance) const {
    const Unit* harbor = ship.GetParentRef().get();
    const auto* desc =
        harbor != nullptr ? dynamic_cast<const HarborDesc*>(&harbor->GetDesc()) : nullptr;
    if (desc != nullptr && harbor->GetModel().IsValidLocator(desc->LoadLocator)) {
        point = harbor->GetModel()
                    .GetLocatorPosition(desc->LoadLocator)
                    .Transformed(harbor->CurrentState().Transformation.GetMatrix());
        distance = GetUnitDesc().DistanceToDestination;
        return;
    }
    point = ship.GetPosition();
    distance = GetDesc().BoundingRadius + ship.GetDesc().BoundingRadius;
}

void Unit::ExecuteBoard(GameObjectCommand& command, const GameObjectPtr& target) {
    // A towed gun rides as a passenger, and its tower with it.
    Unit& boarder = Child ? *Child : *this;
    const Unit* tower = Child ? this : nullptr;
    const bool fromPlayer = command.GetOrderType() == order_types::kInterface;
    const UnitPtr carrier = AsUnitPtr(target);
    const Ship* ship = dynamic_cast<const Ship*>(carrier.get());
    const bool docked = ship != nullptr && ship->IsDocked();
    const bool dockOnly = ship != nullptr && ship->UnloadsInDockOnly();
    math::vec3 goal;
    float goalDistance = 0.0f;
    if (docked) GetBoardingPoint(*ship, goal, goalDistance);
    // A unit aboard a carrier or inside a house already (fetched on its way, or ordered from
    // there) boards nothing more: it stays where it is.
    if (!IsOutside() && (command.GetState() == State::New || command.GetState() == State::Running ||
                         command.GetState() == State::Interrupted)) {
        EndBoarding(command);
        return;
    }
    if (command.GetState() == State::New) {
        RuntimeFlags &= ~runtime_flags::kPlayerOrder;
        if (fromPlayer) RuntimeFlags |= runtime_flags::kPlayerOrder;
        if (!carrier) {
            FailCommand(command, Voice::CommandFailed);
            return;
        }
        if (carrier->Passengers.GetFreeCount() < (tower != nullptr ? 2 : 1)) {
            FailCommand(command, Voice::OutOfSpace);
            return;
        }
        if (!carrier->CanBePassenger(boarder) || (tower && !carrier->CanBePassenger(*tower)) ||
            !carrier->CanBoard(boarder) || !LoadingSameOwner(*carrier, *this)) {
            FailCommand(command, Voice::CommandFailed);
            return;
        }
        command.SetState(State::Running);
        ForgetHemmedInWait();
        if (docked) {
            if (CheckOrderMoveAbility(command) != kMoveAbilityFree) return;
            StartMoving(goal, goalDistance, false);
        } else {
            SetFollowUnit(carrier, GetDesc().BoundingRadius + carrier->GetDesc().BoundingRadius +
                                       GetUnitDesc().DistanceToDestination);
        }
        if (fromPlayer) RuntimeFlags |= runtime_flags::kConnecting;
        MicroAIState = MAS_Board;
        return;
    }
    if (command.GetState() != State::Running && command.GetState() != State::Interrupted) return;
    // The approach to a docked ship follows no unit: it drives to the boarding point, and
    // waits there while a ship that takes passengers in docks only is out. A ship's Parent is
    // the harbor it docks at; anything else with a Parent is towed away.
    const bool towed = carrier && carrier->Parent && ship == nullptr;
    if (command.GetState() == State::Interrupted || !carrier || carrier->IsDyingOrDead() ||
        carrier->IsEnemyOf(*this) || (!FollowUnit && !docked && !dockOnly) || towed ||
        !carrier->CanTakeAboard(boarder) || !LoadingSameOwner(*carrier, *this)) {
        EndBoarding(command);
        return;
    }
    if (dockOnly && !docked) return;
    if (docked) {
        const math::vec3 left = goal - GetPosition();
        if (math::vec2(left.x, left.z).Length() > goalDistance + math::EPSILON) {
            // A ship that docked while it was followed, or a move that ended short: on to
            // the boarding point.
            ClearFollowUnit();
            if (GetMoveAbility() != kMoveAbilityFree) return;
            // Held in one place for the bound, on its way or not (a point out in the water
            // whose way is searched again and again from the shore, or a walk started again
            // from where it ended), it gets no nearer: it gives the boarding up where it stands.
            if (HasWaitedTooLongHere()) {
                if (fromPlayer) RuntimeFlags &= ~runtime_flags::kConnecting;
                StopMovingAndNotify();
                FailCommand(command, Voice::CommandFailed);
                return;
            }
            if (!(MovingFlags & moving_flags::kMoving)) StartMoving(goal, goalDistance, false);
            return;
        }
    } else if (!IsFollowTargetNear()) {
        FollowsOnToBoard(command, *carrier);
        return;
    }

    StopMovingAndNotify();
    SuppliedObject.reset();
    RuntimeFlags &= ~runtime_flags::kSupplying;
    // An abandoned vehicle of no side: the order waits.
    if (carrier->GetPlayer()->AllianceId == 0 && carrier->IsCrewEmpty()) return;
    if (!LoadingSeatsFor(*carrier, boarder, tower)) {
        if (fromPlayer) RuntimeFlags &= ~runtime_flags::kConnecting;
        ClearFollowUnit();
        FailCommand(command, Voice::OutOfSpace);
        return;
    }
    // The gun takes the next seat, the tower the one after it: both leave the carrier again.
    carrier->TakeAboardAsPassenger(&boarder, boarder);
    if (tower) carrier->TakeAboardAsPassenger(this, *this);
    ClearFollowUnit();
    if (Child) {
        constexpr std::uint32_t both = class_flags::kSelectable | class_flags::kOwnedByCurrent;
        if ((Child->ClassFlags & both) == both) Child->GameObjectFlags |= object_flags::kSelectable;
        Child->Parent.reset();
        Child.reset();
    }
    if (fromPlayer) RuntimeFlags &= ~runtime_flags::kConnecting;
    MarkStateChanged();
    FinishCommandOk(command);
}

void Unit::ExecuteLoad(GameObjectCommand& command, const GameObjectPtr& object) {
    const UnitPtr unit = AsUnitPtr(object);
    switch (command.GetState()) {
        case State::New:
            if (!unit || unit.get() == this) {
                command.SetState(State::Failed);
                return;
            }
            command.SetState(State::Running);
            RuntimeFlags &= ~runtime_flags::kPlayerOrder;
            if (command.GetOrderType() == order_types::kInterface)
                RuntimeFlags |= runtime_flags::kPlayerOrder;
            ForgetHemmedInWait();
            if (Crew.IsFull() && Passengers.IsFull()) {
                FailCommand(command, Voice::OutOfSpace);
            } else if (LoadingSameOwner(*unit, *this)) {
                SetFollowUnit(unit, LoadingFollowDistance(*this, *unit));
            } else {
                FailCommand(command, Voice::CommandFailed);
            }
            return;
        case State::Interrupted:
            ClearFollowUnit();
            command.SetState(State::Done);
            return;
        case State::Running:
            break;
        default:
            return;
    }
    // A unit that got into another carrier or a house meanwhile is left there; a soldier in a
    // trench is still fetched.
    if (unit->IsDyingOrDead() || !LoadingSameOwner(*unit, *this) || !unit->IsOutside()) {
        ClearFollowUnit();
        command.SetState(State::Done);
        return;
    }
    if (!IsFollowTargetNear()) {
        // An order pushed in front of this one (a turn, a move) took the follow link with it:
        // back at the front, the carrier follows the unit again.
        if (FollowUnit != unit) SetFollowUnit(unit, LoadingFollowDistance(*this, *unit));
        // A carrier with nobody in its crew seats never sets out: nothing fetches the unit.
        if (IsCrewEmpty()) {
            ClearFollowUnit();
            FailCommand(command, Voice::CommandFailed);
            return;
        }
        // Standing short of the unit, it sets out again; it gives up where it never gets
        // nearer, or once units have held its way past the bound.
        if (!(MovingFlags & moving_flags::kMoving) &&
            ApproachAgain(*unit, FollowDistance) == ApproachStep::GivesUp) {
            ClearFollowUnit();
            FailCommand(command, Voice::CommandFailed);
        }
        return;
    }
    if (!(unit->GameObjectFlags & object_flags::kSoldier)) {
        command.SetState(State::Failed);
        return;
    }
    ClearFollowUnit();
    if (CanAcceptCrew(*unit)) {
        TakeAboardAsCrew(unit);
        command.SetState(State::Done);
    } else if (!Passengers.IsFull() && CanBePassenger(*unit)) {
        TakeAboardAsPassenger(unit, *unit);
        command.SetState(State::Done);
    } else {
        command.SetState(State::Failed);
    }
}

void Unit::ExecuteUnload(GameObjectCommand& command, const GameObjectPtr& object) {
    if (command.GetState() == State::New) {
        if (AbilityFlags & ability_flags::kDeckSeats) {
            command.SetState(State::Failed);
            return;
        }
        // One object leaves at a time.
        if (IsConnected()) return;
        command.SetState(State::Running);
        if (object && CanBoard(*object)) {
            Connect(object);
            RemoveFromCannonCrew(*object);
        } else {
            command.SetState(State::Failed);
        }
        return;
    }
    if (command.GetState() != State::Running && command.GetState() != State::Interrupted) return;
    if (IsDyingOrDead() || (command.GetState() == State::Interrupted && !IsConnected())) {
        Disconnect();
        command.SetState(State::Done);
        return;
    }
    if (!LoadingUnloadDue(UnloadTimer)) return;
    // One who left play aboard meanwhile has left the lists already, and is not put out.
    if (AsUnit(object.get()) != nullptr &&
        (Crew.Contains(object.get()) || Passengers.Contains(object.get()))) {
        Crew.EraseAll(object.get());
        Passengers.Remove(object.get());
        PutOut(object);
        OnCrewChanged();
    }
    Disconnect();
    if (Passengers.GetCount() == 0) EnabledOrders &= ~order_bits::kUnload;
    command.SetState(State::Done);
}

void Unit::ExecuteUnloadTo(GameObjectCommand& command, const math::vec3& point) {
    const float arrival = GetUnitDesc().DistanceToDestination;
    if (command.GetState() == State::New) {
        if ((MovingFlags & moving_flags::kSwitching) || IsConnected()) return;
        const GameObjectPtr last = LoadingLastAboard(Passengers);
        if (!last) {
            FinishCommandOk(command);
            return;
        }
        if (!map::GameMap::Instance().IsInside(point) || !CanBoard(*last)) {
            FailCommand(command, Voice::CommandFailed);
            return;
        }
        command.SetState(State::Running);
        if (command.GetOrderType() == order_types::kInterface)
            RuntimeFlags |= runtime_flags::kConnecting;
        // The results of an earlier movement are not this approach's.
        MicroAIFlags &= ~microai_flags::kMoveResults;
        ForgetHemmedInWait();
        TakeUnloadPointAsHome(*this, command, point);
        // Not now: the carrier stays where it is until it can move.
        if (CheckOrderMoveAbility(command) != kMoveAbilityFree) return;
        StartMoving(point, arrival, true);
        RuntimeFlags &= ~runtime_flags::kSupplyBegun;
        return;
    }
    if (command.GetState() != State::Running && command.GetState() != State::Interrupted) return;
    if (IsDyingOrDead() || (command.GetState() == State::Interrupted && !IsConnected())) {
        Disconnect();
        MicroAIState = GetRestingMicroAIState();
        RuntimeFlags &= ~runtime_flags::kPlayerOrder;
        command.SetState(State::Done);
        return;
    }
    if (!(RuntimeFlags & runtime_flags::kSupplyBegun) && Passengers.GetCount() > 0) {
        // The carrier unloads at the point, or as near as its movement there took it.
        const math::vec3 offset = point - GetPosition();
        const bool movedNear =
            (MicroAIFlags & microai_flags::kMoveDone) && NextUnitState().RouteDestination == point;
        if (math::vec2(offset.x, offset.z).Length() > arrival + math::EPSILON && !movedNear) {
            GoOnToUnloadPoint(command, point, arrival);
            return;
        }
        MicroAIFlags &= ~microai_flags::kMoveResults;
        if (const GameObjectPtr last = LoadingLastAboard(Passengers)) Connect(last);
        RuntimeFlags |= runtime_flags::kSupplyBegun;
    }
    if (Passengers.GetCount() > 0) {
        if (!(RuntimeFlags & runtime_flags::kSupplyBegun) || !LoadingUnloadDue(UnloadTimer)) return;
        const GameObjectPtr leaving = GetTowed();
        UnloadPassenger(leaving);
        if (Passengers.GetCount() > 0 && command.GetState() != State::Interrupted)
            Connect(LoadingLastAboard(Passengers));
        if (Passengers.GetCount() > 0) return;
    }
    Disconnect();
    FinishCommandOk(command);
}

void Unit::GoOnToUnloadPoint(GameObjectCommand& command, const math::vec3& point, float arrival) {
    // Left without an answer (an order pushed in front took the movement over), the movement
    // starts again as after a failed one.
    if (IsMovementLeftUnanswered()) MicroAIFlags |= microai_flags::kMoveFailed;
    if (!(MicroAIFlags & microai_flags::kMoveFailed)) return;
    const bool stoppedShort =
        !(MovingFlags & moving_flags::kMoving) && NextUnitState().RouteDestination == point;
    if (CanNeverReach(point) || (stoppedShort && !MayWaitForWayOn(point))) {
        // The passengers stay aboard where the carrier stands.
        MicroAIFlags &= ~microai_flags::kMoveResults;
        FailCommand(command, Voice::CommandFailed);
        return;
    }
    if (!MayRestartMove(command)) return;
    TakeUnloadPointAsHome(*this, command, point);
    StartMoving(point, arrival, true);
}

void Unit::ExecuteUnloadAll(GameObjectCommand& command) {
    const std::int32_t supply = GetDesc().SupplyType;
    const bool boxMode = supply == supply_types::kFuel || supply == supply_types::kAmmo;
    if (command.GetState() == State::New) {
        if ((MovingFlags & moving_flags::kSwitching) || IsConnected()) return;
        if (boxMode) {
            StartUnloadingBox(command);
            return;
        }
        const GameObjectPtr last = LoadingLastAboard(Passengers);
        if (!last) {
            command.SetState(State::Done);
            return;
        }
        if (!CanBoard(*last)) {
            command.SetState(State::Failed);
            return;
        }
        command.SetState(State::Running);
        Connect(last);
        return;
    }
    if (command.GetState() != State::Running && command.GetState() != State::Interrupted) return;
    if (boxMode) {
        UnloadBox(command);
        return;
    }
    const bool goingOn = command.GetState() == State::Running || IsConnected();
    if (IsDyingOrDead() || !AreSupplyPartnersAlive() || !goingOn) {
        Disconnect();
        FinishCommandOk(command);
        return;
    }
    if (Passengers.GetCount() == 0) {
        Disconnect();
        EnabledOrders &= ~order_bits::kUnload;
        if (GetMoveAbility() == kMoveAbilityFree) {
            const Transformation& next = NextState().Transformation;
            const math::mat4x4& matrix = next.GetMatrix();
            const math::vec3 forward(matrix(0, 0), matrix(0, 1), matrix(0, 2));
            StartMoving(next.GetPosition() + forward * kLoadingUnloadAllDrive,
                        GetUnitDesc().DistanceToDestination, false);
        }
        FinishCommandOk(command);
        return;
    }
    if (!LoadingUnloadDue(UnloadTimer)) return;
    const GameObjectPtr leaving = GetTowed();
    UnloadPassenger(leaving);
    if (Passengers.GetCount() == 0 || command.GetState() == State::Interrupted) return;
    // The next one whose kind may get off here.
    for (auto member = Passengers.Members.rbegin(); member != Passengers.Members.rend(); ++member) {
        if (*member && CanBoard(**member)) {
            Connect(*member);
            return;
        }
    }
}

void Unit::StartUnloadingBox(GameObjectCommand& command) {
    command.SetState(State::Running);
    UnloadAll.BoxPosition = GetBoxPlaceBehind();
    UnloadAll.Countdown = kLoadingBoxCountdown;
    SuppliedObject.reset();
    MicroAIFlags |= microai_flags::kUnloadingBoxes;
}

math::vec3 Unit::GetBoxPlaceBehind() const {
    const float angle = math::PI - NextState().Transformation.GetHeading();
    math::vec3 place = GetPosition() + math::vec3(std::cos(angle), 0.0f, std::sin(angle)) *
                                           (kLoadingBoxDistance * GetDesc().BoundingRadius);
    map::GameMap::Instance().GetGroundHeight(place, place.y);
    return place;
}

bool Unit::IsBoxComing() const {
    const std::int32_t supply = GetDesc().SupplyType;
    return (supply == supply_types::kFuel || supply == supply_types::kAmmo) &&
           (MicroAIFlags & microai_flags::kUnloadingBoxes) && !SuppliedObject;
}

void Unit::ResumeUnloadingBox(const math::vec3* savedPlace) {
    UnloadAll.BoxPosition = savedPlace != nullptr ? *savedPlace : GetBoxPlaceBehind();
    // The crew member already out is not sent again, and how long he has been out is not
    // stored: the box comes down with the first tick, so that a mission saved and loaded again
    // and again still gets its box. One not sent yet is sent as the unload starts afresh.
    UnloadAll.Countdown = UnloadedCrew ? 1 : kLoadingBoxCountdown;
}

GameObjectPtr Unit::PutDownBox() {
    const UnitDesc& desc = GetUnitDesc();
    try {
        Transformation place;
        place.Set(UnloadAll.BoxPosition, math::vec3::UNIT_Y, RandomSignedFloat(math::PI));
        const GameObjectPtr box = CreateGameObject(desc.AmmoBoxesDesc, place);
        box->Activate();
        map::GameMap::Instance().AddObject(box);
        // The box starts full and gives back what it does not keep: the truck pays exactly
        // what the box holds.
        if (desc.SupplyType == supply_types::kFuel) {
            const float maximum = box->GetMaxFuel();
            const float kept = kLoadingBoxShare * maximum;
            box->SetFuel(maximum);
            box->ConsumeFuel(maximum - kept);
            ConsumeFuel(kept);
        } else {
            const std::int32_t maximum = box->GetMaxAmmo();
            const std::int32_t kept =
                maximum - static_cast<std::int32_t>(kLoadingBoxShare * static_cast<float>(maximum));
            box->SetAmmo(maximum);
            box->ConsumeAmmo(maximum - kept);
            ConsumeAmmo(kept);
        }
        return box;
    } catch (const std::exception&) {
        debug::Log(boost::wformat(L"Incorrect AmmoBoxesDesc(%s) for Unit(%s)") %
                   desc.AmmoBoxesDesc % Name);
        return nullptr;
    }
}

void Unit::EndUnloadingBox(GameObjectCommand& command, bool failed) {
    StopSupplying();
    MicroAIFlags &= ~microai_flags::kUnloadingBoxes;
    MicroAIState = MAS_Free;
    if (failed)
        command.SetState(State::Failed);
    else
        FinishCommandOk(command);
}

void Unit::UnloadBox(GameObjectCommand& command) {
    if (IsDyingOrDead() || !AreSupplyPartnersAlive() || command.GetState() != State::Running) {
        EndUnloadingBox(command, false);
        return;
    }
    const std::int32_t countdown = UnloadAll.Countdown--;
    if (countdown == kLoadingBoxCountdown && !UnloadedCrew &&
        !CheckUnloadSupplyCrew(UnloadAll.BoxPosition)) {
        EndUnloadingBox(command, true);
        return;
    }
    if (countdown <= 1 && !SuppliedObject) {
        SuppliedObject = PutDownBox();
        if (!SuppliedObject) EndUnloadingBox(command, true);
        // The box stands as put down this tick; the filling starts with the next.
        else
            MicroAIState = MAS_Service;
        return;
    }
    if (SuppliedObject && FillAmmoBox(*SuppliedObject)) EndUnloadingBox(command, false);
}

} // namespace objects
