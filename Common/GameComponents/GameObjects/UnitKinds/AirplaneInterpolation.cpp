// Where an airplane is drawn between two ticks: between its two drawn placements in the air;
// on the runway tail down at rest and rising with the speed, carried along by its airfield.
#include <algorithm>

#include "Common/BaseComponents/Math/Angles.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/Transformation.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"

namespace objects {

namespace {

// The element-wise blend of the inverses of the airfield's two placements.
math::mat4x4 BlendedAirfieldInverse(const Unit& airfield, float factor) {
    math::mat4x4 from = airfield.CurrentState().Transformation.GetInverse();
    math::mat4x4 to = airfield.NextState().Transformation.GetInverse();
    to.Subtract(from).Scale(factor);
    return from.Add(to);
}

} // namespace

void Airplane::InterpolateRenderTransform(float factor) {
    const AirplaneState& current = CurrentAirplaneState();
    const AirplaneState& next = LeafNextState();
    if (next.ActionState == AAS_Parked && !Restored) return;
    const RenderTransformation& from = current.RenderTransform;
    const RenderTransformation& to = next.RenderTransform;
    const RenderPose pose = InterpolateRenderPose(from, to, factor);
    const math::vec3 position = pose.Position;
    const float heading = pose.Heading;
    const Unit* airfield = GetAirfield();
    math::vec3 up;
    if (airfield) {
        // Standing on its wheels the airplane leans back on its tail; the faster it rolls, the
        // higher the tail.
        const math::mat4x4& drawn = from.GetMatrix();
        const math::vec3 wheels =
            math::TransformNormal(GetPivotPosition(1) - GetPivotPosition(0), drawn);
        const math::vec3 side(drawn(2, 0), drawn(2, 1), drawn(2, 2));
        math::vec3 lean = math::Normalized(math::Cross(wheels, side));
        lean = math::vec3(-lean.x, lean.y, -lean.z);
        if (lean.y < 0.0f) lean = -lean;
        const float stripSpeed = GetUnitDesc().GetTerrainDescriptor(2).MaxSpeed;
        const float share =
            stripSpeed > math::EPSILON ? std::min(next.CurrentSpeed / stripSpeed, 1.0f) : 1.0f;
        up = math::Normalized(lean + (math::vec3::UNIT_Y - lean) * (share * share));
    } else {
        up = pose.Up;
    }
    math::mat4x4 placement;
    MakeTransform(placement, position, up, heading);
    if (airfield && next.ActionState != AAS_Parked) {
        placement =
            math::Multiply(math::Multiply(placement, BlendedAirfieldInverse(*airfield, factor)),
                           airfield->GetRenderTransform());
    }
    SetRenderPlacement(placement);
}

void Airplane::InterpolateRenderTransformWith(float factor, const math::mat4x4& offset) {
    Restored = true;
    InterpolateRenderTransform(factor);
    Restored = false;
    if (const Unit* airfield = GetAirfield()) {
        SetRenderPlacement(math::Multiply(
            math::Multiply(GetRenderPlacement(), BlendedAirfieldInverse(*airfield, factor)),
            offset));
    }
}

} // namespace objects
