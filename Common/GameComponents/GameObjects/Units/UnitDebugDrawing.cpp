// A unit's debug overlays: its path with its obstacle circles and box, its view and fire
// sectors laid on the ground, and the name of its group over it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <boost/format.hpp>

#include "Common/BaseComponents/Geometry/SectorGrid.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/Map/DebugShapeBatch.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

constexpr std::uint32_t kPathColour = 0xffffffff;
constexpr std::uint32_t kBlockedBoxColour = 0xffff0000;
constexpr std::uint32_t kClearBoxColour = 0xff00ff00;
constexpr std::uint32_t kViewSectorColour = 0xffffffff;
// One colour per gun, in turn.
constexpr std::uint32_t kGunSectorColours[6] = {0xffff0000, 0xff00ff00, 0xff0000ff,
                                                0xffffff00, 0xffff00ff, 0xff00ffff};
constexpr std::uint32_t kGroupNameColour = 0xffffffff;
// MovingFlags: the unit checks its way for obstacles; the box shows the result.
constexpr std::uint32_t kShowsPathBox = 0x1000;
// The sector grids: their steps, and how far above the ground or the water they lie.
constexpr float kSectorAngleStep = math::PI / 16.0f;
constexpr float kSectorRadialSteps = 4.0f;
constexpr float kSectorLift = 0.1f;

// The outline of a sector about the world direction, each point laid on the ground or the
// water, joined into lines of the colour.
void AddGroundSector(map::DebugShapeBatch& batch, const math::vec3& centre,
                     const math::vec3& direction, float radius, float angle, std::uint32_t colour) {
    if (!(radius > 0.0f) || !(angle > 0.0f)) return;
    std::vector<math::vec3> points;
    geometry::BuildSectorGrid(points, centre, direction, radius, angle, kSectorAngleStep,
                              radius / kSectorRadialSteps, geometry::SectorEdges::With);
    map::GameMap& map = map::GameMap::Instance();
    for (math::vec3& point : points) {
        float height = 0.0f;
        if (map.GetSurfaceHeight(point, height)) point.y = height;
        point.y += kSectorLift;
    }
    for (std::size_t i = 1; i < points.size(); ++i)
        batch.AddLine(points[i - 1], points[i], colour);
}

// The direction of the bearing about +X of the frame, in world space.
math::vec3 BearingIn(const math::mat4x4& frame, float bearing) {
    return math::TransformNormal(math::vec3(std::cos(bearing), 0.0f, std::sin(bearing)), frame);
}

} // namespace

void Unit::RenderDebugInfo(map::DebugShapeBatch& batch) {
    GameObject::RenderDebugInfo(batch);
    const std::uint32_t flags = DebugFlags();
    if (flags & debug_flags::kDrawBoxes) DrawPathOverlay(batch);
    if (flags & debug_flags::kDrawSectors) DrawSectors(batch);
    if (flags & debug_flags::kDrawGroupNames) DrawGroupName();
}

void Unit::DrawPathOverlay(map::DebugShapeBatch& batch) const {
    if (Path) {
        for (const map::PathPoint& point : Path->GetPoints()) {
            batch.AddPoint(point.Position, kPathColour);
            batch.AddCircle(ObstacleRadius, kPathColour, point.Position);
        }
    }
    if (MovingFlags & kShowsPathBox)
        batch.AddBox(GetBoundingBox(), 1.0f,
                     PathObstacles.empty() ? kClearBoxColour : kBlockedBoxColour,
                     CurrentState().Transformation.GetMatrix());
}

void Unit::DrawSectors(map::DebugShapeBatch& batch) const {
    const math::mat4x4& frame = CurrentState().Transformation.GetMatrix();
    const UnitDesc& desc = GetUnitDesc();
    const float view = std::acos(std::clamp(desc.VisibleSector, -1.0f, 1.0f));
    AddGroundSector(batch, GetPosition(), BearingIn(frame, 0.0f), GetViewRange(), 2.0f * view,
                    kViewSectorColour);

    const float factor = GetExperienceFactor(desc.FiringRangeIncCoef);
    const std::vector<GunDescriptor>& guns = desc.Armament.GunDescs;
    for (std::size_t i = 0; i < guns.size(); ++i) {
        const int locator = GetGunFireLocator(static_cast<std::int32_t>(i));
        if (!GetModel().IsValidLocator(locator)) continue;
        const GunDescriptor& gun = guns[i];
        float range = 0.0f;
        if (gun.CanFireDirect) range = std::max(range, gun.DirectMaxRadius);
        if (gun.CanFireBallistic) range = std::max(range, gun.BallisticMaxRadius);
        if (gun.CanFireZenith) range = std::max(range, gun.ZenithMaxRadius);
        // A gun on a turret turns all round; another fires from its left to its right limit.
        const bool allRound = gun.TurretNumber >= 0;
        const float left = allRound ? math::PI : gun.LeftFiringSector;
        const float right = allRound ? math::PI : gun.RightFiringSector;
        AddGroundSector(batch, GetModel().GetLocatorPosition(locator).Transformed(frame),
                        BearingIn(frame, 0.5f * (right - left)), range * factor, left + right,
                        kGunSectorColours[i % 6]);
    }
}

void Unit::DrawGroupName() const {
    render::Renderer* renderer = ::GetRenderer();
    if (renderer == nullptr || !Group) return;
    const std::wstring name = Group->GetGroupName().empty()
                                  ? (boost::wformat(L"Unnamed %d") % Group->GetGroupId()).str()
                                  : Group->GetGroupName();
    math::vec3 point = GetPosition();
    point.y += GetBoundingBox().Size.y * 2.0f;
    renderer->WorldToScreen(point);
    std::int32_t width = 0;
    std::int32_t height = 0;
    renderer->GetTextExtent(name, width, height);
    renderer->DrawText(name, static_cast<std::int32_t>(point.x) - width / 2,
                       static_cast<std::int32_t>(point.y) - height / 2, kGroupNameColour);
}

} // namespace objects
