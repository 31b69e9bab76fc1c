// How a cannon stands: on the cell's height along its slope, upright while towed, drawn on the
// precise ground with a jitter behind a moving tractor, and shaken by its own shots.
#include <cmath>

#include "Common/BaseComponents/Math/Angles.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/Transformation.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/Units/VisualDetail.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

// The jitter behind a tractor, over the gun's bounding radius.
constexpr float kCannonTowJitter = 0.1f;
// Ticks a shot shakes the gun for.
constexpr std::int32_t kCannonRecoilTicks = 5;

} // namespace

// Works on the next state in two stages: the placement is fitted only when the transform changed,
// while the drawn one is offered every time and decides by its own pending flag.
void Cannon::FixPlacement() {
    if (KeepsPlacementHeld()) return;
    if (GameObjectFlags & object_flags::kTransformChanged) {
        Transformation& place = NextStateRef().Transformation;
        const math::vec3 position = place.GetPosition();
        map::GameMap& map = map::GameMap::Instance();
        float height = 0.0f;
        // A towed gun keeps this vertical and takes only a height; a free one has both replaced
        // from the cell's slope.
        math::vec3 up = math::vec3::UNIT_Y;
        // Behind a tractor the gun rolls on its wheels upright.
        if (Parent)
            height = map.GetCellHeight(position);
        else
            up = map.GetCellHeightNormal(position, height);
        place.FitToGround(height, up);
        PlaceCargo();
    }
    FixPlacementRender();
}

// Builds the drawn placement from the next state's placement, which it leaves unchanged, so the
// jitter never feeds back into where the gun stands.
void Cannon::FixPlacementRender() {
    if (!(GameObjectFlags & object_flags::kPlacementRenderPending)) return;
    UnitState& next = NextUnitStateRef();
    const math::vec3 position = next.Transformation.GetPosition();
    map::GameMap& map = map::GameMap::Instance();
    float ground = 0.0f;
    // Without ground height the pending flag stays set, so the next call tries again.
    if (!map.GetGroundHeight(position, ground)) {
        SyncRenderState();
        return;
    }
    GameObjectFlags &= ~object_flags::kPlacementRenderPending;
    math::vec3 up = math::vec3::UNIT_Y;
    if (Parent && std::fabs(Parent->CurrentUnitState().CurrentSpeed) > math::EPSILON &&
        IsVisualDetailOn()) {
        // Larger guns shake less: a bounding radius of 2 gives a reach of 0.05, a radius of 4
        // gives 0.025, each then scaled by the terrain.
        const float reach = kCannonTowJitter / GetDesc().BoundingRadius;
        const float shake = GetTerrainRockFactor(map.GetTerrainType(position));
        math::RandomGenerator& random = math::GetPresentationRandom();
        ground += random.NextSignedFloat(reach) * shake;
        up.x += random.NextSignedFloat(reach) * shake;
        up.z += random.NextSignedFloat(reach) * shake;
    }
    next.RenderTransform.SetPlacement({position.x, ground, position.z}, up,
                                      next.Transformation.GetHeading());
    RenderFlags |= render_flags::kApplied;
}

void Cannon::InterpolateRenderTransform(float factor) {
    const RenderPose pose = InterpolateRenderPose(CurrentUnitState().RenderTransform,
                                                  NextUnitState().RenderTransform, factor);
    math::vec3 position = pose.Position;
    math::vec3 up = pose.Up;
    const float heading = pose.Heading;
    // A Rocking.Tick of zero means no shot to show. For a shot at tick 200 the kick is drawn while
    // the next epoch is at most 204; from 205 the plain pose is used.
    if (!IsVisualDetailOn() || Rocking.Tick == 0 ||
        NextState().Epoch >= Rocking.Tick + kCannonRecoilTicks) {
        math::mat4x4 placement;
        MakeTransform(placement, position, up, heading);
        SetRenderPlacement(placement);
        return;
    }
    const GameTimer& timer = GameTimer::Instance();
    const float tick = timer.GetSecondsPerTick();
    // Seconds since the shot. If a tick lasted 0.1 s, the shake would last 0.5 s; at 0.25 s
    // damping is 0.5 and wave is 1, so the kick's angle is about 0.71 of Amplitude.
    const float since = timer.GetClock().GetGameTime() - static_cast<float>(Rocking.Tick) * tick;
    const float damping = (kCannonRecoilTicks * tick - since) / (kCannonRecoilTicks * tick);
    const float wave = std::sin(2.0f * math::PI * since);
    const math::mat4x4& current = CurrentState().Transformation.GetMatrix();
    // The locator's transform is carried into the world by the hull's current matrix; a negative
    // locator uses the hull itself.
    const math::mat4x4 fire =
        Rocking.Locator >= 0
            ? math::Multiply(GetModel().GetLocatorTransform(Rocking.Locator), current)
            : current;
    // The barrel kicks the gun up about its fire axis and back along its hull.
    math::mat4x4 kick;
    kick.RotationAxis({fire.data[2][0], fire.data[2][1], fire.data[2][2]},
                      std::sin(0.5f * math::PI * damping) * wave * Rocking.Amplitude);
    up = math::TransformNormal(up, kick);
    math::vec3 centre;
    float radius = 0.0f;
    GetBoundingSphere(centre, radius);
    const math::vec3 forward(current.data[0][0], current.data[0][1], current.data[0][2]);
    const math::vec3 side(current.data[1][0], current.data[1][1], current.data[1][2]);
    // With wave and Amplitude at 1 and a radius of 3, the gun shifts 1 back and 1.5 along its side
    // axis.
    position -= (forward / 3.0f - side / 2.0f) * radius * wave * Rocking.Amplitude;
    SetRenderPose(position, up, heading);
    RenderFlags |= render_flags::kApplied;
}

// Uses the same five-tick window as the interpolation, and sets the flag before the base update
// runs.
void Cannon::DoUpdateAnimation(float factor) {
    if (NextState().Epoch - Rocking.Tick < kCannonRecoilTicks)
        RenderFlags |= render_flags::kApplied;
    LeafBase::DoUpdateAnimation(factor);
}

} // namespace objects
