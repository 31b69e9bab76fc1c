// A ship between two ticks: it rocks on the waves (less at its berth or with the trap down) and
// carries its turrets along on their locators, drawn and animated with it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Common/BaseComponents/Math/Angles.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/Transformation.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/Units/VisualDetail.h"
#include "Common/GameComponents/GameTimer.h"

namespace objects {

namespace {

// Berthed or loading, the ship rocks half as much; loading, it heaves a quarter as much.
constexpr float kShipMooredDamping = 0.5f;
constexpr float kShipOpenTrapHeave = 0.25f;
constexpr float kShipRollAmplitude = 0.01f;
constexpr float kShipHeaveScale = 0.2f;

// The roll and heave periods of one ship, in ticks: a ship of its size, set apart from its
// neighbours by its id.
std::int32_t ShipRollPeriod(std::int32_t id, float radius) {
    return id % 8 + std::max(static_cast<std::int32_t>(radius * 0.1f), 10) + 37;
}

std::int32_t ShipHeavePeriod(std::int32_t id, float radius) {
    return id % 5 + std::max(static_cast<std::int32_t>(radius * 0.05f), 8) + 34;
}

} // namespace

std::vector<CargoDescription> Ship::TurretSeats() const {
    const std::vector<int>& locators = GetShipDesc().TurretLocators;
    std::vector<CargoDescription> seats(locators.size());
    for (std::size_t i = 0; i < seats.size(); ++i)
        seats[i].Locator = locators[i];
    return seats;
}

void Ship::InterpolateRenderTransform(float factor) {
    if (!IsVisualDetailOn()) {
        Unit::InterpolateRenderTransform(factor);
        return;
    }
    const RenderPose pose = InterpolateRenderPose(CurrentUnitState().RenderTransform,
                                                  NextUnitState().RenderTransform, factor);
    math::vec3 position = pose.Position;
    math::vec3 up = pose.Up;
    const float heading = pose.Heading;

    const float radius = GetDesc().BoundingRadius;
    const std::int32_t epoch = CurrentState().Epoch;
    const float within = factor / GameTimer::Instance().GetTicksPerSecond();
    const float damping = IsDocked() || TrapOpened ? kShipMooredDamping : 1.0f;

    const float amplitude = kShipRollAmplitude * std::max(std::min(15.0f / radius, 1.0f), 0.7f);
    const std::int32_t roll = ShipRollPeriod(Id, radius);
    const float angle =
        (static_cast<float>(epoch % roll) + within) * math::TWO_PI / static_cast<float>(roll);
    up.x += std::sin(angle) * amplitude * damping;
    up.z += std::cos(angle) * amplitude * damping;

    const std::int32_t heave = ShipHeavePeriod(Id, radius);
    const float phase = (static_cast<float>(epoch % heave) + within) / static_cast<float>(heave);
    const float trap = TrapOpened ? kShipOpenTrapHeave : 1.0f;
    position.y += damping * std::sin(math::TWO_PI * phase) * trap * GetUnitDesc().RockPower *
                  radius * kShipHeaveScale;

    const float length = up.Length();
    up = length <= math::EPSILON ? math::vec3::ZERO : up * (1.0f / length);
    math::mat4x4 placement;
    MakeTransform(placement, position, up, heading);
    SetRenderPlacement(placement);
    RenderFlags |= render_flags::kApplied;
}

void Ship::DoUpdateAnimation(float factor) {
    RenderFlags |= render_flags::kApplied;
    Unit::DoUpdateAnimation(factor);
    // Marked changed above: the turrets always follow the rocking hull.
    Turrets.AnimateMembers(GetRenderTransform(), TurretSeats(), true);
}

void Ship::UpdateAnimationWithOffset(float factor, const math::mat4x4& offset, bool force) {
    const bool moved = force || (GameObjectFlags & object_flags::kTransformChanged) ||
                       (RenderFlags & render_flags::kApplied);
    Unit::UpdateAnimationWithOffset(factor, offset, force);
    Turrets.AnimateMembers(GetRenderTransform(), TurretSeats(), moved);
}

bool Ship::AreTurretsDrawn() const {
    return !(GameObjectFlags & object_flags::kRemoved) &&
           ((RenderFlags & render_flags::kShown) || (GameObjectFlags & object_flags::kInContainer));
}

void Ship::Render() {
    Unit::Render();
    if (AreTurretsDrawn()) Turrets.RenderMembers(TurretSeats());
}

void Ship::RenderShadow() {
    Unit::RenderShadow();
    if (AreTurretsDrawn()) Turrets.RenderShadowMembers(TurretSeats());
}

void Ship::RenderEditor() {
    Unit::RenderEditor();
    Turrets.RenderEditorMembers(TurretSeats());
}

} // namespace objects
