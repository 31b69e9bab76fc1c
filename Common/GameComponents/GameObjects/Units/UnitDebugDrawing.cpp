// A unit's debug overlays: its path with its obstacle circles and box, its view and fire
// sectors laid on the ground, and the name of its group over it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <boost/format.hpp>

#include "Common/BaseComponents/Math/MathConstants.h"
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
// The sector grids: rings and spokes, each raised above the ground or the water.
constexpr int kSectorRings = 4;
constexpr float kSpokeStep = math::PI / 16.0f;
constexpr float kSectorLift = 0.1f;

// A sector about +X of the frame (bearings as math::GetAngle takes them), from the origin to
// the range, as a grid of rings and spokes laid on the ground in world space.
struct SectorGrid {
    map::DebugShapeBatch& Batch;
    const math::mat4x4& Frame;

    math::vec3 Grounded(const math::vec3& local) const {
        math::vec3 point = local.Transformed(Frame);
        float height = 0.0f;
        if (map::GameMap::Instance().GetSurfaceHeight(point, height)) point.y = height;
        point.y += kSectorLift;
        return point;
    }

    math::vec3 At(const math::vec3& origin, float bearing, float distance) const {
        return Grounded(origin + math::vec3(std::cos(bearing), 0.0f, std::sin(bearing)) * distance);
    }

    void Draw(const math::vec3& origin, float from, float to, float range,
              std::uint32_t colour) const {
        if (!(range > 0.0f) || !(to >= from)) return;
        const int spokes = std::max(1, static_cast<int>(std::ceil((to - from) / kSpokeStep)));
        const float step = (to - from) / static_cast<float>(spokes);
        for (int s = 0; s <= spokes; ++s) {
            const float bearing = from + step * static_cast<float>(s);
            Batch.AddLine(Grounded(origin), At(origin, bearing, range), colour);
        }
        for (int r = 1; r <= kSectorRings; ++r) {
            const float distance = range * static_cast<float>(r) / kSectorRings;
            for (int s = 0; s < spokes; ++s) {
                const float bearing = from + step * static_cast<float>(s);
                Batch.AddLine(At(origin, bearing, distance), At(origin, bearing + step, distance),
                              colour);
            }
        }
    }
};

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
    const SectorGrid grid{batch, frame};
    const UnitDesc& desc = GetUnitDesc();
    const float view = std::acos(std::clamp(desc.VisibleSector, -1.0f, 1.0f));
    grid.Draw(math::vec3::ZERO, -view, view, GetViewRange(), kViewSectorColour);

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
        // A gun on a turret turns all round.
        const bool allRound = gun.TurretNumber >= 0;
        grid.Draw(
            GetModel().GetLocatorPosition(locator), allRound ? -math::PI : -gun.LeftFiringSector,
            allRound ? math::PI : gun.RightFiringSector, range * factor, kGunSectorColours[i % 6]);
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
