// A ship's passengers: who may come aboard, taking a unit aboard where it stands, and putting
// the passengers out one by one through the trap, on a shore, in a dock or beside the hull.
#include <cmath>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Harbor.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridMap.h"

namespace objects {

namespace {

using State = GameObjectCommand::State;
using Voice = UnitDesc::AcknowledgeSound::Voice;

// "CargoType": infantry, other units.
constexpr int kLoadingCargoInfantry = 0;
constexpr int kLoadingCargoVehicles = 1;
// "UnloadType": on a shore, only in a dock.
constexpr int kUnloadOnLand = 1;
constexpr int kUnloadInDock = 2;
// Land is water at most this deep.
constexpr float kLoadingShoreDepth = 1.0f;
// The probe for a shore ahead of the bow, set off along every axis.
constexpr float kLoadingShoreProbeOffset = 5.0f;
constexpr std::int32_t kLoadingActionStateNone = 0;

// The map cell at the point is land (or water a soldier may wade).
bool LoadingIsShore(const math::vec3& point) {
    const map::Cell* cell = map::GameMap::Instance().GetGridMap().PeekCellAtPoint(point);
    return cell && CellWaterDepth(*cell) <= kLoadingShoreDepth;
}

// A draw of the game generator mapped to [0, 1].
float LoadingDraw() {
    return static_cast<float>(math::GetGameRandom().Next(32767)) / 32767.0f;
}

// The unit belongs to no side, or to the ship's owner.
bool LoadingMayBoard(const Unit& unit, const Unit& ship) {
    const boost::intrusive_ptr<Player> owner = unit.GetPlayer();
    if (!owner || owner->AllianceId == 0) return true;
    return ship.GetPlayer() && ship.GetPlayer()->Id == owner->Id;
}

// The last passenger aboard: a deck's fixed seats may end in empty ones.
GameObjectPtr LoadingLastPassenger(const Cargo& cargo) {
    for (auto member = cargo.Members.rbegin(); member != cargo.Members.rend(); ++member) {
        if (*member) return *member;
    }
    return nullptr;
}

// The ship's hooked passenger was hooked by another order of its queue that has begun and not
// ended: one held back behind the order carried out now.
bool LoadingHookHeldBehind(const Unit& ship, const GameObjectCommand& current) {
    const GameObjectPtr& hooked = ship.GetTowed();
    if (!hooked || !ship.Passengers.Contains(hooked.get())) return false;
    for (const GameObjectCommandPtr& order : ship.MicroAICommands) {
        if (order.get() != &current &&
            (order->GetState() == State::Running || order->GetState() == State::Interrupted))
            return true;
    }
    return false;
}

} // namespace

bool Ship::CanBePassenger(const Unit& unit) const {
    const bool air = (unit.GameObjectFlags & object_flags::kAir) != 0;
    if (GetShipDesc().IsCarrier()) return air;
    if (air || (unit.GameObjectFlags & object_flags::kNaval) ||
        unit.GetLeafId() == descs::kTrainLeaf)
        return false;
    switch (GetUnitDesc().CargoType) {
        case kLoadingCargoInfantry:
            return unit.IsInfantry();
        case kLoadingCargoVehicles:
            return !unit.IsInfantry();
        default:
            // Cargo of objects that are no units, or of a kind no ship knows: no unit fits.
            return false;
    }
}

bool Ship::CanBoardSoldier(const GameObject&) const {
    return GetUnitDesc().CargoType == kLoadingCargoInfantry && CanLoadUnloadNow();
}

bool Ship::CanBoardVehicle(const GameObject&) const {
    return GetUnitDesc().CargoType != kLoadingCargoInfantry && CanLoadUnloadNow();
}

bool Ship::CanLoadUnloadNow() const {
    if (GetShipDesc().IsCarrier()) return true;
    const std::int32_t harborState = LeafNextState().ShipHarborState;
    if (harborState == SHS_DockingApproach || harborState == SHS_DockingWaypoints ||
        harborState == SHS_Undocking)
        return false;
    switch (GetShipDesc().UnloadType) {
        case kUnloadOnLand: {
            const UnitState& next = NextUnitState();
            const math::vec3 bow = next.Transformation.GetPosition() +
                                   GetForwardDirection(next) * GetBoundingBox().Size.x +
                                   math::vec3(kLoadingShoreProbeOffset, kLoadingShoreProbeOffset,
                                              kLoadingShoreProbeOffset);
            return LoadingIsShore(bow);
        }
        case kUnloadInDock: {
            const Harbor* harbor = dynamic_cast<const Harbor*>(Parent.get());
            return harborState == SHS_Docked && harbor != nullptr &&
                   harbor->FindUnloadPlace(false) >= 0;
        }
        default:
            return true;
    }
}

void Ship::ExecuteLoad(GameObjectCommand& command, const GameObjectPtr& object) {
    const UnitPtr unit = AsUnitPtr(object);
    if (command.GetState() == State::Running || command.GetState() == State::Interrupted) {
        // The unit comes aboard when the order starts; one still running has lost it.
        command.SetState(State::Failed);
        return;
    }
    if (command.GetState() != State::New) return;
    command.SetState(State::Running);
    RuntimeFlags &= ~runtime_flags::kPlayerOrder;
    if (command.GetOrderType() == order_types::kInterface)
        RuntimeFlags |= runtime_flags::kPlayerOrder;
    if (Passengers.IsFull()) {
        FailCommand(command, Voice::OutOfSpace);
        return;
    }
    // A unit gone before it came aboard ends the order, as does one already aboard a carrier
    // or inside a house: it stays there.
    if (unit && (unit->IsDyingOrDead() || !unit->IsOutside())) {
        command.SetState(State::Done);
        return;
    }
    // A unit the ship cannot carry is refused as one of another owner is.
    if (!unit || unit.get() == this || !LoadingMayBoard(*unit, *this) || !CanBePassenger(*unit)) {
        FailCommand(command, Voice::CommandFailed);
        return;
    }
    const bool air = (unit->GameObjectFlags & object_flags::kAir) != 0;
    const std::int32_t seat = air ? Passengers.GetLeadingCount() : Passengers.GetCount();
    const std::vector<CargoDescription>& seats = GetUnitDesc().PassengersDescriptors;
    const int locator =
        seat >= 0 && static_cast<std::size_t>(seat) < seats.size() ? seats[seat].Locator : -1;
    const math::mat4x4 place = GetPassengerSeatTransform(seat);
    InsertPassenger(unit);
    if (!air) UpdateSeatEffects();
    unit->EnterContainer(place, this);
    if (air && locator < 0) map::GameMap::Instance().RemoveObject(unit.get());
    command.SetState(State::Done);
}

bool Ship::MayStartUnloading(const math::vec3& point) const {
    if (!CanLoadUnloadNow()) return false;
    const std::int32_t unloadType = GetShipDesc().UnloadType;
    if (unloadType == kUnloadOnLand) return LoadingIsShore(NextUnitState().RouteDestination);
    // In a dock the harbor's places take the passengers; anywhere else the ship gets there
    // first, or as near as its move took it.
    if (unloadType == kUnloadInDock) return true;
    const math::vec3 offset = point - GetPosition();
    return math::vec2(offset.x, offset.z).Length() <=
               GetUnitDesc().DistanceToDestination + math::EPSILON ||
           (MicroAIFlags & microai_flags::kMoveDone) != 0;
}

void Ship::ExecuteUnloadTo(GameObjectCommand& command, const math::vec3& point) {
    const float arrival = GetUnitDesc().DistanceToDestination;
    if (command.GetState() == State::New) {
        if (GetShipDesc().IsCarrier()) {
            FailCommand(command, Voice::CommandFailed);
            return;
        }
        if (MovingFlags & moving_flags::kSwitching) return;
        if (IsConnected()) {
            // A passenger hooked by an unload held back behind this order (this one pushed in
            // front of it) waits for this order, which would wait for that one for good: the
            // hook is let go, the passenger stays aboard, and that unload hooks again at its turn.
            if (!LoadingHookHeldBehind(*this, command)) return;
            Disconnect();
        }
        if (!LoadingLastPassenger(Passengers)) {
            FinishCommandOk(command);
            return;
        }
        if (!map::GameMap::Instance().IsInside(point)) {
            FailCommand(command, Voice::CommandFailed);
            return;
        }
        command.SetState(State::Running);
        if (command.GetOrderType() == order_types::kInterface)
            RuntimeFlags |= runtime_flags::kConnecting;
        RuntimeFlags &= ~runtime_flags::kSupplyBegun;
        MicroAIFlags &= ~microai_flags::kMoveResults;
        ForgetHemmedInWait();
        // A moored ship puts out onto the harbor where it lies.
        if (!IsDocked()) StartMoving(point, arrival, true);
        return;
    }
    if (command.GetState() != State::Running && command.GetState() != State::Interrupted) return;
    const bool interrupted = command.GetState() == State::Interrupted;
    if (IsDyingOrDead() || (interrupted && !IsConnected())) {
        Disconnect();
        FinishCommandOk(command);
        return;
    }
    if (!(RuntimeFlags & runtime_flags::kSupplyBegun) && !interrupted && MayStartUnloading(point)) {
        NotifyMovingCallback();
        if (const GameObjectPtr last = LoadingLastPassenger(Passengers)) Connect(last);
        RuntimeFlags |= runtime_flags::kSupplyBegun;
    }
    if (Passengers.GetCount() > 0 && (RuntimeFlags & runtime_flags::kSupplyBegun)) {
        if (--UnloadTimer > 0) return;
        const GameObjectPtr leaving = GetTowed();
        if (leaving) {
            Passengers.Remove(leaving.get());
            UnloadUnit(leaving, UnloadHealth::Intact, UnloadSide::Beside, point,
                       UnloadTarget::Point);
        }
        if (Passengers.GetCount() > 0 && !interrupted) {
            Connect(LoadingLastPassenger(Passengers));
            return;
        }
    }
    if (Passengers.GetCount() == 0) {
        Disconnect();
        FinishCommandOk(command);
        return;
    }
    if (RuntimeFlags & runtime_flags::kSupplyBegun) return;
    // Its move done where it may not put them out (off any shore, out of a dock), the ship lies
    // there for good: the unload fails, the passengers aboard.
    if ((MicroAIFlags & microai_flags::kMoveDone) && !(MovingFlags & moving_flags::kMoving) &&
        !interrupted) {
        MicroAIFlags &= ~microai_flags::kMoveResults;
        FailCommand(command, Voice::CommandFailed);
        return;
    }
    // Left without an answer, the move is tried again as after a failed one; a moored ship
    // never started one.
    if (!IsDocked() && IsMovementLeftUnanswered()) MicroAIFlags |= microai_flags::kMoveFailed;
    // Not unloading yet: a move that failed is tried again while the ship can move, unless it
    // lies stopped short where no way leads on (a shore's shallows under its bow) past the
    // hemmed-in bound: then the unload fails there, the passengers aboard.
    if (MicroAIFlags & microai_flags::kMoveFailed) {
        const bool stoppedShort =
            !(MovingFlags & moving_flags::kMoving) && NextUnitState().RouteDestination == point;
        MicroAIFlags &= ~microai_flags::kMoveResults;
        if (stoppedShort && !MayWaitForWayOn(point)) {
            FailCommand(command, Voice::CommandFailed);
            return;
        }
        if (CheckOrderMoveAbility(command) == kMoveAbilityFree) StartMoving(point, arrival, true);
    }
}

void Ship::Connect(const GameObjectPtr& object) {
    GameObject::Connect(object);
    SetTrapOpened(true);
    if (object && object->GetLeafId() == descs::kSoldierLeaf) {
        if (auto* soldier = dynamic_cast<Soldier*>(object.get()))
            soldier->SetActionState(kLoadingActionStateNone);
    }
}

void Ship::UnloadUnit(const GameObjectPtr& unit, UnloadHealth health, UnloadSide, const math::vec3&,
                      UnloadTarget) {
    // The harbor's places take the passengers only from a ship lying at its berth.
    const Harbor* harbor = IsAtBerth() ? dynamic_cast<const Harbor*>(Parent.get()) : nullptr;
    const int place = harbor != nullptr ? harbor->FindUnloadPlace(true) : -1;
    math::mat4x4 matrix;
    if (place >= 0) {
        matrix = math::Multiply(harbor->GetModel().GetLocatorTransform(place),
                                harbor->CurrentState().Transformation.GetMatrix());
    } else {
        // Beside the hull, abeam within thirty degrees, one and a half to twice the two
        // half-lengths off.
        const Transformation& next = NextState().Transformation;
        const float spread = LoadingDraw() * 2.0f - 1.0f;
        const float angle = next.GetHeading() + math::HALF_PI - spread * math::PI / 6.0f;
        const float reach = unit->GetBoundingBox().Size.x + GetBoundingBox().Size.x;
        const float distance = reach * (1.5f + LoadingDraw() * 0.6f);
        matrix.RotationAxis(math::vec3::UNIT_Y, angle - math::HALF_PI);
        matrix.SetTranslation(next.GetPosition() + math::vec3(std::sin(angle) * distance, 0.0f,
                                                              std::cos(angle) * distance));
    }
    unit->ExitContainer(matrix, this);
    if (health == UnloadHealth::Damaged) {
        unit->Health *= 0.5f + LoadingDraw() * 0.5f;
        unit->GameObjectFlags |= object_flags::kValuesChanged;
    }
    GameObjectFlags |=
        object_flags::kContentsChanged | object_flags::kValuesChanged | object_flags::kMoved;
    Disconnect();
}

} // namespace objects
