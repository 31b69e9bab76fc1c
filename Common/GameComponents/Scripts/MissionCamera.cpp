// The mission's placing of its camera over the map and the bounds it keeps it in.
#include <cmath>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/BaseComponents/Math/Ray.h"
#include "Common/Engine/Sound/SoundManager.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Scripts/Mission.h"

namespace {

// Angles are in radians: 30 degrees polar and 90 degrees azimuth.
constexpr float kCameraPolar = math::PI / 6.0f;
constexpr float kCameraAzimuth = math::PI / 2.0f;
constexpr float kCameraDistance = 30.0f;

} // namespace

// Registers the camera with the map on first use and keeps a pointer to the map's cache, so later
// calls reuse the same one.
map::ViewCache& Mission::AttachViewCache() {
    if (viewCache_ == nullptr) viewCache_ = &map_.GetCache(map_.AddCache(camera_));
    return *viewCache_;
}

// Uses viewCache_ without a check: both callers go through AttachViewCache first. A mission
// without a name leaves the sound listener where it was.
void Mission::FollowView() {
    viewCache_->FitLightCamera(mainLight_);
    if (!name_.empty()) SoundManager::Instance().SetListener(camera_.Eye, camera_.Dir, camera_.Up);
}

bool Mission::UpdateView(bool updatePatches) {
    const bool changed = map_.UpdateView(AttachViewCache());
    if (changed) FollowView();
    // Done on request even when the view did not change.
    if (updatePatches) map_.UpdatePatches();
    return changed;
}

bool Mission::UpdateEditorView(bool unloadPatches, map::UnloadApprover* approver) {
    const bool changed = map_.UpdateEditorView(AttachViewCache());
    if (changed) FollowView();
    if (unloadPatches) map_.UnloadPatches(approver);
    return changed;
}

// Works in two passes: an orbit around the origin gives the map a view to update, then the orbit
// is repeated around the ground found there. Without a loaded map, or without a hit, the first
// placing stays.
void Mission::InitCameraPosition(bool pick) {
    camera_.SetOrbit(math::vec3(), kCameraPolar, kCameraAzimuth, kCameraDistance);
    camera_.Update();
    if ((map_.GetFlags() & map::MapLoaded) != 0) {
        if (editorView_) {
            UpdateEditorView(false, nullptr);
        } else {
            UpdateView(false);
        }
        // Straight down through x = 0, z = 0 from height 1000, so ground above that height would
        // not be met.
        const math::ray down(math::vec3(0.0f, 1000.0f, 0.0f), math::vec3(0.0f, -1.0f, 0.0f));
        math::vec3 ground;
        if (map_.IntersectRay(down, ground, map::IntersectMode::Nearest)) {
            camera_.SetOrbit(ground, kCameraPolar, kCameraAzimuth, kCameraDistance);
            camera_.Update();
            ConstrainCamera();
            cameraChanged_ = true;
        }
    }
    // Clears the change mark once the target is picked; without a view cache the mark stays set
    // for a later pick.
    if (pick && cameraChanged_ && viewCache_ != nullptr) {
        map_.PickCameraTarget(*viewCache_);
        cameraChanged_ = false;
    }
}

// The result is false when a bound in force found nothing to measure against; a camera that was
// merely moved still gives true. The free flag overrides the other bounds. The map bound goes
// first because it may shift the eye from which the distance is then measured.
bool Mission::ConstrainCamera() {
    const std::int32_t bounds = camera_.GetSettings().Bounds;
    if ((bounds & map::camera_bounds::kFree) != 0) return true;
    const bool outside =
        (bounds & map::camera_bounds::kKeepInsideMap) != 0 ? KeepCameraInsideMap() : false;
    if ((bounds & map::camera_bounds::kKeepDistance) == 0) return !outside;
    const bool noGround = KeepCameraDistance((bounds & map::camera_bounds::kSmoothDistance) != 0
                                                 ? CameraDistance::Smooth
                                                 : CameraDistance::KeepInside);
    return !outside && !noGround;
}

bool Mission::KeepCameraInsideMap() {
    // The level of the point the camera looks at, as the map picked it for the view; a
    // camera without a view yet has it picked now.
    const math::vec3 reference =
        viewCache_ != nullptr ? viewCache_->Target : map_.PickCameraTarget(camera_);
    const math::plane level(reference, math::vec3(0.0f, 1.0f, 0.0f));
    math::vec3 seen;
    // The line of sight never meets the level, for instance when looking at the sky, so there is
    // no point to hold inside.
    if (!level.IntersectRay(seen, math::ray(camera_.Eye, camera_.Dir))) return true;

    const math::box& map = map::MapInfo::Instance().Bounds();
    const float border = camera_.GetSettings().BorderSize;
    math::box inner;
    // The border shrinks the box in x and z only: a map from 0 to 100 with a border of 10 leaves
    // 10 to 90.
    inner.SetFromCorners(map.GetMin() + math::vec3(border, 0.0f, border),
                         map.GetMax() - math::vec3(border, 0.0f, border));
    math::vec2 outside;
    inner.DistanceXZ(outside, math::vec2(seen.x, seen.z));
    if (std::fabs(outside.x) <= math::EPSILON && std::fabs(outside.y) <= math::EPSILON)
        return false;
    // The level is horizontal and the direction is kept, so moving the eye sideways moves the seen
    // point by the same amount: an offset of 5 in x takes 5 off the eye's x. The y of the 2D
    // offset is the map's z.
    const math::vec3 eye = camera_.Eye - math::vec3(outside.x, 0.0f, outside.y);
    camera_.SetView(eye, camera_.Dir, camera_.Up);
    cameraChanged_ = true;
    return false;
}

bool Mission::KeepCameraDistance(CameraDistance mode) {
    const math::ray sight(camera_.Eye, camera_.Dir);
    math::vec3 ground;
    // The grid map is asked only when the terrain gives no hit; true means that neither did.
    if (!map_.IntersectRay(sight, ground, map::IntersectMode::Nearest) &&
        !map_.GetGridMap().IntersectRay(sight, ground))
        return true;
    const float current = math::Length(ground - camera_.Eye);
    const float low = camera_.GetMinDistance();
    const float high = camera_.GetMaxDistance();
    // The limits come before smoothing, so SmoothDistance is asked only for distances already
    // within them.
    float wanted = current;
    if (current < low)
        wanted = low;
    else if (current > high)
        wanted = high;
    else if (mode == CameraDistance::Smooth)
        wanted = camera_.SmoothDistance(current);
    else
        return false;
    // With a direction of length 1, a distance of 50 and a limit of 40 give a difference of -10,
    // and the eye moves 10 forward; a distance that is too short moves it back.
    const math::vec3 eye = camera_.Eye - camera_.Dir * (wanted - current);
    camera_.SetView(eye, camera_.Dir, camera_.Up);
    camera_.Update();
    return false;
}
