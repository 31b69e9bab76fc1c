// A ship docking at a harbor: to the harbor's first way point when that is the nearest, along
// the way points to the berth, moored there with the trap open, and back out astern along them.
// The harbor serves one ship at a time (its Child, the ship's Parent) until the ship has left.
#include <cmath>
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Harbor.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/Path.h"

namespace objects {

namespace {

using State = GameObjectCommand::State;
using Voice = UnitDesc::AcknowledgeSound::Voice;

constexpr std::int32_t kDockingWaterTerrain = 9;
constexpr float kDockingSpeedShare = 0.5f;
constexpr float kDockingTurnFactor = 1.5f;

// The harbor's way points in the given order, each at its locator in the harbor's current
// transformation with its map cell.
map::PathPtr DockingPath(const Harbor& harbor, const std::vector<int>& order) {
    const std::vector<int>& locators = harbor.GetHarborDesc().WaypointLocators;
    map::GridMap& grid = map::GameMap::Instance().GetGridMap();
    map::PathPtr path(new map::Path);
    for (const int index : order) {
        const math::vec3 point = harbor.GetWorldLocatorPosition(locators[index]);
        path->PushBack(point, grid.GetCellAtPoint(point));
    }
    return path;
}

// Within "DistanceToDestination" of the route's end.
bool DockingArrived(const Unit& ship) {
    const UnitState& next = ship.NextUnitState();
    const float distance = (next.RouteDestination - next.Transformation.GetPosition()).Length();
    return distance <= ship.GetUnitDesc().DistanceToDestination;
}

} // namespace

void Ship::SetHarborState(std::int32_t state) {
    ShipState& next = static_cast<ShipState&>(NextStateRef());
    if (next.ShipHarborState == state) return;
    next.ShipHarborState = state;
    MarkStateChanged();
}

void Ship::ReleaseHarbor() {
    if (Parent && Parent->Child.get() == this) Parent->Child.reset();
    Parent.reset();
}

bool Ship::IsAtBerth() const {
    if (!IsDocked()) return false;
    const Harbor* harbor = dynamic_cast<const Harbor*>(Parent.get());
    if (harbor == nullptr) return false;
    const HarborDesc& desc = harbor->GetHarborDesc();
    // A harbor without way points has no berth to measure from: the link alone tells.
    if (desc.WaypointCount <= 0) return true;
    const math::vec3 berth = harbor->GetWorldLocatorPosition(
        desc.WaypointLocators[static_cast<std::size_t>(desc.WaypointCount - 1)]);
    const math::vec3 off = NextState().Transformation.GetPosition() - berth;
    // Moored within the docking's reach of the last way point, the hull's own length aside.
    const float reach = GetUnitDesc().DistanceToDestination + GetDesc().BoundingRadius;
    return math::vec2(off.x, off.z).Length() <= reach;
}

void Ship::KeepBerth() {
    const std::int32_t harborState = LeafNextState().ShipHarborState;
    const bool manoeuvring = harborState == SHS_DockingApproach ||
                             harborState == SHS_DockingWaypoints || harborState == SHS_Undocking;
    // The harbor gone (dying, dead or out of play) while orders pushed in front hold the docking
    // back: the manoeuvre is over now, not only once the docking is at the front again, and the
    // harbor is let go; the docking fails at its turn.
    if (manoeuvring && (!Parent || Parent->IsDyingOrDead())) {
        MovingFlags &= ~moving_flags::kSwitching;
        SetHarborState(SHS_Free);
        ReleaseHarbor();
        return;
    }
    if (!IsDocked() || IsAtBerth()) return;
    // Whatever took the ship off its berth, it is docked there no more.
    SetTrapOpened(false);
    SetHarborState(SHS_Free);
    ReleaseHarbor();
}

void Ship::EndDocking(GameObjectCommand& command, bool failed) {
    MovingFlags &= ~moving_flags::kSwitching;
    if (failed) {
        SetHarborState(SHS_Free);
        StopMovingAndNotify();
        ReleaseHarbor();
        command.SetState(State::Failed);
        return;
    }
    if (LeafNextState().ShipHarborState == SHS_Undocking) {
        SetHarborState(SHS_Free);
        ReleaseHarbor();
    } else {
        SetTrapOpened(true);
        SetHarborState(SHS_Docked);
    }
    command.SetState(State::Done);
}

void Ship::StartDockingPath(const Harbor& harbor, int from) {
    UnitState& next = NextUnitStateRef();
    MovingFlags |= moving_flags::kSwitching;
    SetHarborState(SHS_DockingWaypoints);
    std::vector<int> order;
    for (int i = from; i < harbor.GetHarborDesc().WaypointCount; ++i)
        order.push_back(i);
    const map::PathPtr path = DockingPath(harbor, order);
    next.RouteDestination = path->GetPoints().back().Position;
    SetPath(path);
    SetWaypointEverywhere(path->GetPoints().front().Position);
    const UnitDesc& desc = GetUnitDesc();
    const UnitDesc::TerrainDescriptor& water = desc.GetTerrainDescriptor(kDockingWaterTerrain);
    SetMovingState(next, UMS_Slowdown);
    next.MaxSpeed = water.MaxSpeed * kDockingSpeedShare;
    next.MaxTurnSpeed = desc.MaxTurnSpeed * kDockingTurnFactor;
    next.Acceleration = SpeedFactor * water.MaxAcceleration;
    MovingFlags &=
        ~(moving_flags::kSpeedStop | moving_flags::kTurnStop | moving_flags::kAlternativeTraces);
    MovingFlags |= moving_flags::kMoving | moving_flags::kSteering;
}

void Ship::StartUndocking(GameObjectCommand& command) {
    const Harbor* harbor = dynamic_cast<const Harbor*>(Parent.get());
    if (harbor == nullptr || harbor->GetHarborDesc().WaypointCount <= 0) {
        command.SetState(State::Failed);
        return;
    }
    MovingFlags |= moving_flags::kSwitching;
    SetHarborState(SHS_Undocking);
    std::vector<int> order;
    for (int i = harbor->GetHarborDesc().WaypointCount - 1; i >= 0; --i)
        order.push_back(i);
    const map::PathPtr path = DockingPath(*harbor, order);
    UnitState& next = NextUnitStateRef();
    next.RouteDestination = path->GetPoints().back().Position;
    SetTrapOpened(false);
    SetPath(path);
    SetWaypointEverywhere(path->GetPoints().front().Position);
    const UnitDesc& desc = GetUnitDesc();
    const UnitDesc::TerrainDescriptor& water = desc.GetTerrainDescriptor(kDockingWaterTerrain);
    SetMovingState(next, UMS_Accelerating);
    next.MaxSpeed = water.MaxSpeed;
    next.MaxTurnSpeed = desc.MaxTurnSpeed * kDockingTurnFactor;
    next.Acceleration = SpeedFactor * water.MaxAcceleration;
    MovingFlags &= ~(moving_flags::kSpeedStop | moving_flags::kTurnStop);
    MovingFlags |=
        moving_flags::kMoving | moving_flags::kAlternativeTraces | moving_flags::kSteering;
    command.SetState(State::Running);
}

void Ship::ExecuteConnect(GameObjectCommand& command, const GameObjectPtr& target) {
    const bool undock = !target || target->Id == 0;
    if (command.GetState() == State::New) {
        if (GetShipDesc().IsCarrier()) {
            FailCommand(command, Voice::CommandFailed);
            return;
        }
        if (undock) {
            StartUndocking(command);
            return;
        }
        command.SetState(State::Running);
        StopMovingAndNotify();
        auto* harbor = target->GetLeafId() == descs::kHarborLeaf
                           ? dynamic_cast<Harbor*>(target.get())
                           : nullptr;
        // A harbor without way points has no way in, and one dying, dead or out of play
        // (made to disappear, or left out of a loaded mission: both dying) serves nobody:
        // refused before it is taken, so that neither names the other for a tick.
        if (harbor == nullptr || harbor->Child || harbor->IsDyingOrDead() || !UnloadsInDockOnly() ||
            harbor->GetHarborDesc().WaypointCount <= 0) {
            command.SetState(State::Failed);
            return;
        }
        ReleaseHarbor();
        harbor->SetChild(this);
        SetParent(harbor);
        const int nearest = harbor->FindNearestWaypoint(GetPosition());
        if (nearest != 0) {
            // A ship still braking (held at speed 0) cannot take up the way points; one at
            // rest drives them.
            if ((MovingFlags & moving_flags::kSpeedStop) &&
                NextUnitState().MovingState != UMS_Stopped) {
                EndDocking(command, true);
                return;
            }
            StartDockingPath(*harbor, nearest);
            return;
        }
        const math::vec3 entrance =
            harbor->GetWorldLocatorPosition(harbor->GetHarborDesc().WaypointLocators[0]);
        StartMoving(entrance, GetUnitDesc().DistanceToDestination, false);
        SetHarborState(SHS_DockingApproach);
        return;
    }
    if (command.GetState() != State::Running && command.GetState() != State::Interrupted) return;
    const std::int32_t harborState = LeafNextState().ShipHarborState;
    const bool manoeuvring = harborState == SHS_DockingApproach ||
                             harborState == SHS_DockingWaypoints || harborState == SHS_Undocking;
    // An order interrupted once its manoeuvre is over (still in its queue) changes nothing.
    if (command.GetState() == State::Interrupted && !manoeuvring) {
        command.SetState(State::Done);
        return;
    }
    const Harbor* harbor = dynamic_cast<const Harbor*>(undock ? Parent.get() : target.get());
    if (command.GetState() == State::Interrupted || harbor == nullptr || harbor->IsDyingOrDead()) {
        EndDocking(command, true);
        return;
    }
    // An order pushed in front took the approach's movement over (the approach alone holds no
    // manoeuvre mark, which keeps other orders from moving the ship) and has ended with the ship
    // at rest, where nothing brakes it again: the docking is taken up afresh from where the ship
    // lies. At rest in any other stage, or unable to move, it is given up.
    if (!(MovingFlags & moving_flags::kMoving) && NextUnitState().MovingState == UMS_Stopped) {
        if (harborState != SHS_DockingApproach || GetMoveAbility() != kMoveAbilityFree) {
            EndDocking(command, true);
            return;
        }
        const int nearest = harbor->FindNearestWaypoint(GetPosition());
        if (nearest != 0) {
            StartDockingPath(*harbor, nearest);
            return;
        }
        StartMoving(harbor->GetWorldLocatorPosition(harbor->GetHarborDesc().WaypointLocators[0]),
                    GetUnitDesc().DistanceToDestination, false);
        return;
    }
    if (NextUnitState().MovingState != UMS_Braking) return;
    const bool arrived = DockingArrived(*this);
    switch (harborState) {
        case SHS_DockingApproach:
            if (!arrived) {
                EndDocking(command, true);
                return;
            }
            // The stop at the entrance is the approach's own: the berth path drives on.
            StartDockingPath(*harbor, 0);
            return;
        case SHS_DockingWaypoints:
        case SHS_Undocking:
            // A manoeuvre that ends short of its way point leaves the harbor free.
            EndDocking(command, !arrived);
            return;
        default:
            return;
    }
}

} // namespace objects
