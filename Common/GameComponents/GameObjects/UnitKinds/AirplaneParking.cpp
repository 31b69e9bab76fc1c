// An airplane's tick on and off its airfield: parked it is refuelled, repaired and rearmed and
// moves with the airfield; rolling on the runway it moves in the airfield's frame, dies there
// when it runs into something or the airfield dies or the carrier starts to sink under it, and
// goes with an airfield that disappears; stopped short of a seat it waits for one to free; free
// it watches for the ground (AirplaneDeath.cpp). Parking on a seat ends every landing.
#include <cstdint>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"

namespace objects {

namespace {

// What a parked airplane gets back each tick.
constexpr float kParkedRepair = 1.0f;
constexpr float kParkedFuel = 1.0f;
constexpr std::int32_t kParkedAmmo1 = 10;
constexpr std::int32_t kParkedAmmo2 = 1;

} // namespace

void Airplane::Live(std::int32_t tick) {
    // Dead where it stands or gone: what is left lies still, even when a holder that left play
    // took it along before its own turn in the tick came.
    if (GameObjectFlags & object_flags::kDying) return;
    if (GameObjectFlags & object_flags::kDead) ResetOrders();
    Unit* airfield = GetAirfield();
    if (airfield && CurrentAirplaneState().ActionState != AAS_Parked) {
        // On the runway the tick moves the airplane in the airfield's frame.
        NextStateRef().Transformation.SetMatrix(RelativePlacement);
        RenderFlags |= render_flags::kApplied;
    } else {
        MarkTransformChanged();
    }
    GameObjectFlags &= ~object_flags::kLived;
    Unit::Live(tick);

    airfield = GetAirfield();
    if (airfield && CurrentAirplaneState().ActionState == AAS_Parked) {
        if (Health < GetMaxHealth()) Repair(kParkedRepair);
        if (Fuel < GetMaxFuel()) AddFuel(kParkedFuel);
        if (GetAmmo1() < GetMaxAmmo1()) AddAmmo1(kParkedAmmo1);
        if (GetAmmo2() < GetMaxAmmo2()) AddAmmo2(kParkedAmmo2);
    }
    if (!airfield) {
        CheckGroundContact();
        return;
    }
    // Gone or killed under it, or dead by running into something on the runway.
    if (airfield->IsDyingOrDead() || (GameObjectFlags & object_flags::kDead)) {
        LeaveRunwayWithHolder();
        return;
    }
    AirplaneState& next = NextAirplaneState();
    if (next.ActionState == AAS_TaxiingToSeat && !(MovingFlags & moving_flags::kMoving)) {
        WaitForSeat(*airfield);
        return;
    }
    if (next.ActionState == AAS_Parked &&
        (airfield->GameObjectFlags & object_flags::kTransformChanged)) {
        // The airfield moved: the parked airplane keeps its place on it.
        math::mat4x4& render = next.RenderTransform.MatrixRef();
        render =
            math::Multiply(math::Multiply(CurrentState().Transformation.GetMatrix(),
                                          airfield->CurrentState().Transformation.GetInverse()),
                           airfield->NextState().Transformation.GetMatrix());
        next.RenderTransform.UpdateFromMatrix();
    }
}

void Airplane::LeaveRunwayWithHolder() {
    const GameObjectPtr& holder = GetHolder();
    // A wreck let off its seat by the holder's death died there before: it goes no further.
    if (!holder || (GameObjectFlags & object_flags::kDying)) return;
    if (holder->HasDisappeared()) {
        // Taken out of the game, not destroyed: the airplanes rolling on it go too, as the
        // parked ones did.
        Disappear();
        return;
    }
    DieOnRunway();
}

void Airplane::EnterContainer(const math::mat4x4& matrix, const GameObjectPtr& container) {
    Unit::EnterContainer(matrix, container);
    AirplaneState& next = NextAirplaneState();
    SetMovingState(next, UMS_Stopped);
    SetActionState(next, AAS_Parked);
    next.RequiredSpeed = 0.0f;
    MovingFlags |= moving_flags::kSpeedStop;
    next.CurrentTurnSpeed = 0.0f;
    MovingFlags |= moving_flags::kTurnStop;
    StopTraces();
}

} // namespace objects
