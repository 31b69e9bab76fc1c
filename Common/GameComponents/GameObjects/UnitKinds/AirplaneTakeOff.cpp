// An airplane leaving its airfield: unloaded by the launch it keeps the airfield as its holder,
// taxies to the runway start, rolls to the runway end and climbs out to its cruising height.
#include <cmath>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/Sound/SoundManager.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/VisibilityMap.h"

namespace objects {

namespace {

// The climb-out point in the airplane's frame as it lifts off: ahead and a little aside.
constexpr math::vec3 kClimbOutPoint{400.0f, 0.0f, 50.0f};
// The engine's sound takes over this close to the end of the take-off sound.
constexpr float kTakeOffSoundOverlap = 1.0f;

} // namespace

void Airplane::ExitContainer(const math::mat4x4&, const GameObjectPtr& container) {
    // Out where it stands on its seat: the launch only lets it go.
    Unit::ExitContainer(NextState().Transformation.GetMatrix(), container);
    SetContainer(container);
    TakeOff();
}

void Airplane::TakeOff() {
    Unit* airfield = GetAirfield();
    if (airfield == nullptr) return;
    const GameObjectDesc& field = airfield->GetDesc();
    const math::vec3 start = airfield->GetLocatorPosition(field.AirfieldStartLocator);
    MovingFlags &= ~(moving_flags::kSpeedStop | moving_flags::kTurnStop);

    AirplaneState& next = NextAirplaneState();
    const math::mat4x4& frame = airfield->CurrentState().Transformation.GetMatrix();
    RelativePlacement = math::Multiply(next.Transformation.GetMatrix(),
                                       airfield->CurrentState().Transformation.GetInverse());
    next.Transformation.SetMatrix(math::Multiply(RelativePlacement, frame));
    next.RouteDestination = start;
    SetActionState(next, AAS_Taxiing);
    // The current state too, under the object's lock.
    CopyLeafState();
    SetMovingState(next, UMS_Pathfinding);
    PlaySound(GetAirplaneDesc().AccelerationSound, 1);
}

void Airplane::ProcessMovingAccelerating(float, float distance) {
    AirplaneState& next = NextAirplaneState();
    Unit* airfield = GetAirfield();
    if (std::fabs(distance) <= GetUnitDesc().DistanceToDestination) {
        if (airfield && next.ActionState == AAS_Taxiing) {
            next.RouteDestination =
                airfield->GetLocatorPosition(airfield->GetDesc().AirfieldEndLocator);
            SetActionState(next, AAS_TakeOffRun);
            SetMovingState(next, UMS_Pathfinding);
        } else if (airfield && next.ActionState == AAS_TakeOffRun) {
            // Lifted off: the way out climbs to the cruising height, off the airfield.
            const math::vec3 ahead =
                kClimbOutPoint.Transformed(CurrentState().Transformation.GetMatrix());
            next.RouteDestination = math::vec3(ahead.x, GetAirplaneDesc().FlyingHeight, ahead.z);
            next.SetWaypoint(next.RouteDestination);
            SetActionState(next, AAS_Climbing);
            ClearContainer();
            airfield = nullptr;
            PlaySound(GetUnitDesc().MovingSound.Moving, 1);
            SetMovingState(next, UMS_Pathfinding);
            SetMapVisibilityMode(kVisibilityFlying);
        } else if (!airfield) {
            SetActionState(next, AAS_Cruising);
            SetMovingState(next, UMS_ReachedGoal);
        }
    }
    if (airfield && SoundManager::Instance().IsEndingWithin(
                        this, GetAirplaneDesc().AccelerationSound, kTakeOffSoundOverlap))
        PlaySound(GetUnitDesc().MovingSound.Moving, 1);
}

} // namespace objects
