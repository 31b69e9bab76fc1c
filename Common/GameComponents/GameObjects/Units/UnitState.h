#pragma once
#include <cstdint>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/GameObjectState.h"
#include "Common/GameComponents/GameObjects/Transformation.h"

namespace objects {

// The moving states of a unit, kept in its states; the save record stores them as integers.
enum UnitMovingState : std::int32_t {
    UMS_Stopped = 0,
    UMS_Pathfinding = 1,
    UMS_PathfindingFailed = 2,
    UMS_PathBlocked = 3,
    UMS_ReachedGoal = 4,
    UMS_Accelerating = 5,
    UMS_Slowdown = 6,
    UMS_NewCommand = 7,
    UMS_Braking = 8,
    UMS_Suspended = 9,
    UMS_Suspending = 10,
    UMS_Turning = 11,
    UMS_TurningOnPlace = 12,
    UMS_Moving = 13,
    UMS_NotMovable = 14,
    UMS_Count = 15
};

// A unit's current or next state: the placement, the drawn placement and the movement. Only
// the placement and the drawn placement are stored; the save record carries the movement.
struct UnitState : GameObjectState {
    std::int32_t MovingState = UMS_Stopped;
    // The final point of the movement, the point driven to now and the point turned to.
    math::vec3 RouteDestination;
    math::vec3 Waypoint;
    math::vec3 TurnTarget;
    // Radians per tick.
    float CurrentTurnSpeed = 0.0f;
    float RequiredTurnSpeed = 0.0f;
    float MaxTurnSpeed = 0.0f;
    float TurnAcceleration = 0.0f;
    // World units per tick.
    float CurrentSpeed = 0.0f;
    float RequiredSpeed = 0.0f;
    float MaxSpeed = 0.0f;
    float Acceleration = 0.0f;
    // Last: a standing unit's tick reads the movement above, not the drawn placement.
    RenderTransformation RenderTransform;

    // The point driven to and turned to.
    void SetWaypoint(const math::vec3& point) {
        Waypoint = point;
        TurnTarget = point;
    }
    // The position moves by the offset; the inverse follows.
    void Translate(const math::vec3& offset) {
        Transformation.MoveTo(Transformation.GetPosition() + offset);
    }
    // The heading turns by the angle, wrapped into -pi..pi; the placement is rebuilt.
    void Rotate(float angle) { Transformation.SetAngle(Transformation.GetHeading() + angle); }
    // Speeds, turn speeds and both accelerations zero: nothing moves the state any more.
    void ClearMotion();

    // "GameObjectState", "RenderTransform".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects
