// The soldier's body by posture: its centre, the height shots aim at, the point above its head,
// what a ray hits and where it looks from in a trench; his debug box; his placement on a
// carrying surface.
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"

#include <algorithm>

#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/DebugShapeBatch.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

// A soldier in a trench shows his body this much higher than the zone says.
constexpr float kGeometryTrenchRaise = 0.8f;
constexpr float kGeometryTargetShare = 1.8f;
constexpr float kGeometryOverheadGap = 0.5f;
// Where a ray meets a soldier outside a trench: this high above his feet.
constexpr float kGeometryHitHeight = 0.2f;
// In a trench the eye is at least this high above the ground.
constexpr float kGeometryEyeOverGround = 0.2f;
// The debug box of a halted soldier, a little inside his own.
constexpr float kGeometryDebugBoxScale = 0.95f;
constexpr std::uint32_t kGeometryDebugBoxColour = 0xFFFFFF00;

} // namespace

bool Soldier::GetPostureBox(math::box& box) const {
    const ObjectModel& model = GetModel();
    if (!model.IsValidDamageZone(CurrentZone)) return false;
    box = model.GetDamageZoneBox(CurrentZone);
    return true;
}

math::vec3 Soldier::GetBoundingCenter() const {
    math::box box;
    if (!GetPostureBox(box)) return LeafBase::GetBoundingCenter();
    math::vec3 centre = box.Origin;
    if (IsInTrench()) centre.y += kGeometryTrenchRaise;
    return centre;
}

float Soldier::GetTargetHeight() const {
    math::box box;
    if (!GetPostureBox(box)) return LeafBase::GetTargetHeight();
    return kGeometryTargetShare * box.Size.y;
}

math::vec3 Soldier::GetOverheadPoint() const {
    math::box box;
    const float half = GetPostureBox(box) ? box.Size.y : GetBoundingBox().Size.y;
    math::vec3 point = GetPosition();
    point.y += 2.0f * half + kGeometryOverheadGap;
    return point;
}

bool Soldier::HitTest(const math::ray& ray, math::vec3& point) const {
    math::box box;
    if (!GetPostureBox(box)) return LeafBase::HitTest(ray, point);
    math::mat4x4 inverse = CurrentUnitState().RenderTransform.GetMatrix();
    inverse.Inverse();
    math::ray local;
    math::ray::Transformed(local, ray, inverse);
    if (!box.OverlapsRay(local)) return false;
    // The hit counts at the soldier's place, raised to where shots strike him.
    point = GetPosition();
    point.y += IsInTrench() ? GetTargetHeight() : kGeometryHitHeight;
    return true;
}

bool Soldier::IntersectRay(const math::ray& ray, math::vec3& point) const {
    return HitTest(ray, point);
}

math::vec3 Soldier::GetEyePosition() const {
    if (!IsInTrench()) return LeafBase::GetEyePosition();
    math::vec3 eye = GetPosition() + GetBoundingBox().Origin;
    const float ground = map::GameMap::Instance().GetCellHeight(eye) + kGeometryEyeOverGround;
    eye.y = std::max(eye.y, ground);
    return eye;
}

void Soldier::RenderDebugInfo(map::DebugShapeBatch& batch) {
    LeafBase::RenderDebugInfo(batch);
    if ((DebugFlags() & debug_flags::kDrawBoxes) && (MovingFlags & moving_flags::kSuspended))
        batch.AddBox(GetBoundingBox(), kGeometryDebugBoxScale, kGeometryDebugBoxColour,
                     CurrentState().Transformation.GetMatrix());
}

} // namespace objects
