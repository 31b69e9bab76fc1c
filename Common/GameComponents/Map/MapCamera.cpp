/*
 * Holds the view of the map within its pitch limits and derives two things from it: the
 * ground-plane forward vector and a shifted frustum for shadow casters. Immediate view changes go
 * through the base camera and then refresh the forward vector, while Update remakes the shadow
 * frustum from the base's planes. The timed SetView, SetViewAngles and Follow only record a
 * motion's start, target and mode; they leave the current view alone. SetZoom sets the distance
 * range that SmoothDistance works in.
 */
#include "Common/GameComponents/Map/MapCamera.h"

#include <cmath>
#include <limits>
#include <utility>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Math/Angles.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Quaternion.h"
#include "Common/Engine/Light.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"

namespace map {

using boost::serialization::make_nvp;

void MapCameraSettings::SetProjection(float fovY, float minZ, float maxZ) {
    FovY = fovY;
    MinZ = minZ;
    MaxZ = maxZ;
}

void MapCameraSettings::SetSpeeds(float moveSpeed, float rotateSpeed, float zoomSpeed) {
    MoveSpeed = moveSpeed;
    CurrentMoveSpeed = moveSpeed;
    RotateSpeed = rotateSpeed;
    ZoomSpeed = zoomSpeed;
}

template <class Archive>
void MapCameraSettings::save(Archive& ar, const unsigned int) const {
    // The order here must match load: Boost's text and binary archives ignore the names and read
    // values by position.
    ar << make_nvp("FovY", FovY);
    ar << make_nvp("MinZ", MinZ);
    ar << make_nvp("MaxZ", MaxZ);
    ar << make_nvp("MoveSpeed", MoveSpeed);
    ar << make_nvp("RotateSpeed", RotateSpeed);
    ar << make_nvp("ZoomSpeed", ZoomSpeed);
    ar << make_nvp("MinAltitude", MinAltitude);
    ar << make_nvp("MaxAltitude", MaxAltitude);
    ar << make_nvp("MinAngle", MinAngle);
    ar << make_nvp("MaxAngle", MaxAngle);
    ar << make_nvp("RealMaxAngle", RealMaxAngle);
    ar << make_nvp("MinDistance", MinDistance);
    ar << make_nvp("MaxDistance", MaxDistance);
    ar << make_nvp("MinDistance2", MinDistance2);
    ar << make_nvp("MaxDistance2", MaxDistance2);
    ar << make_nvp("BorderSize", BorderSize);
    ar << make_nvp("Bounds", Bounds);
}

template <class Archive>
void MapCameraSettings::load(Archive& ar, const unsigned int) {
    ar >> make_nvp("FovY", FovY);
    ar >> make_nvp("MinZ", MinZ);
    ar >> make_nvp("MaxZ", MaxZ);
    ar >> make_nvp("MoveSpeed", MoveSpeed);
    ar >> make_nvp("RotateSpeed", RotateSpeed);
    ar >> make_nvp("ZoomSpeed", ZoomSpeed);
    ar >> make_nvp("MinAltitude", MinAltitude);
    ar >> make_nvp("MaxAltitude", MaxAltitude);
    ar >> make_nvp("MinAngle", MinAngle);
    ar >> make_nvp("MaxAngle", MaxAngle);
    ar >> make_nvp("RealMaxAngle", RealMaxAngle);
    ar >> make_nvp("MinDistance", MinDistance);
    ar >> make_nvp("MaxDistance", MaxDistance);
    ar >> make_nvp("MinDistance2", MinDistance2);
    ar >> make_nvp("MaxDistance2", MaxDistance2);
    ar >> make_nvp("BorderSize", BorderSize);
    ar >> make_nvp("Bounds", Bounds);
    CurrentMoveSpeed = MoveSpeed;
}

namespace {

// The rotation whose rows are the camera's axes, as a quaternion.
math::vec4 MapCameraOrientation(const math::vec3& right, const math::vec3& up,
                                const math::vec3& dir) {
    const math::mat4x4 axes(right.x, right.y, right.z, 0.0f, up.x, up.y, up.z, 0.0f, dir.x, dir.y,
                            dir.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    return math::QuaternionFromMatrix(axes);
}

// The reverse of the light's direction: the way toward the sun; zero without a light.
math::vec3 MapCameraTowardLight() {
    const render::Renderer* renderer = GetRenderer();
    if (renderer == nullptr) return math::vec3();
    const render::DirLight* light = renderer->GetLightCamera();
    if (light == nullptr) return math::vec3();
    return -light->Dir;
}

} // namespace

MapCamera::MapCamera() {
    minDistance_ = settings_.MinDistance;
    maxDistance_ = settings_.MaxDistance;
    SetPerspective(settings_.FovY, settings_.MinZ, settings_.MaxZ);
    SetAspect(1.0f);
    // Starts 10 units above the origin looking straight down, with +Z as up. The qualified name
    // fixes the call to this class's version, since virtual calls in a constructor do not reach
    // further derived classes.
    MapCamera::SetView(math::vec3(0.0f, 10.0f, 0.0f), math::vec3(0.0f, -1.0f, 0.0f),
                       math::vec3(0.0f, 0.0f, 1.0f));
}

MapCamera::~MapCamera() = default;

void MapCamera::SetView(const math::vec3& eye, const math::vec3& dir, const math::vec3& up) {
    render::Camera::SetView(eye, dir, up);
    RefreshHorizontal();
}

void MapCamera::SetOrbit(const math::vec3& target, float polar, float azimuth, float distance) {
    render::Camera::SetOrbit(target, polar, azimuth, distance);
    RefreshHorizontal();
}

void MapCamera::ApplyLimits() {
    LimitPitch();
}

void MapCamera::LimitPitch() {
    if ((settings_.Bounds & camera_bounds::kFree) != 0) return;
    if ((settings_.Bounds & camera_bounds::kLimitPitch) == 0) return;

    math::vec3 axis;
    // The sign of the angle comes from comparing the rotation axis with Right: positive when the
    // camera looks down, negative when it looks up. With the default limits of about 0.785 to
    // 1.396, an angle of 0.3 becomes 0.785 and one of 1.5 becomes 1.396.
    float angle = math::AxisAngleBetween(axis, math::vec3::UNIT_Y, Up);
    if (math::Dot(axis, Right) < 0.0f) angle = -angle;
    if (angle > settings_.MaxAngle) {
        angle = settings_.MaxAngle;
    } else if (angle < settings_.MinAngle) {
        angle = settings_.MinAngle;
    } else {
        return;
    }

    math::mat4x4 rotation;
    rotation.RotationAxis(Right, angle);
    // The view is rebuilt from the level position, world up and the horizontal forward, and then
    // turned by the whole limited angle. Right is the axis and does not change, so the heading is
    // kept and horizontal_, which depends on Right alone, needs no refresh.
    math::vec3 up = math::vec3::UNIT_Y;
    math::vec3 dir = math::Cross(Right, up);
    Up = math::Normalized(up.TransformNormal(rotation));
    Dir = math::Normalized(dir.TransformNormal(rotation));
    SetChanged(true);
    Update();
}

void MapCamera::Update() {
    render::Camera::Update();

    // Casters outside the view but toward the light still throw shadows into it: the planes
    // facing the light move out farther.
    const math::vec3 towardLight = MapCameraTowardLight();
    // Copies only the frustum part of the camera, after the base update so that the planes match
    // the current view. Starting from a fresh copy keeps the shifts from adding up over repeated
    // updates.
    shadowFrustum_ = static_cast<const math::frustrum&>(*this);
    for (math::plane& plane : shadowFrustum_.Planes) {
        const float facing = math::Dot(plane.Normal, towardLight);
        // The shift is 10 units for a plane turned away from the light or nearly edge-on to it; a
        // facing of 0.5 gives 25 and a facing of 1 gives 40. Without a light the vector is zero,
        // so every plane gets 10.
        const float push = facing > 0.3f ? facing * 30.0f + 10.0f : 10.0f;
        plane.Point -= plane.Normal * push;
    }
}

void MapCamera::SetSettings(const MapCameraSettings& settings, float aspect) {
    settings_ = settings;
    // The active zoom range is not recomputed here; minDistance_ and maxDistance_ keep their
    // values until SetZoom is called.
    SetPerspective(settings_.FovY, settings_.MinZ, settings_.MaxZ);
    SetAspect(aspect);
}

void MapCamera::LookAt(const math::vec3& eye, const math::vec3& dir, const math::vec3& up) {
    SetView(eye, math::Normalized(dir), math::Normalized(up));
}

void MapCamera::SetView(const math::vec3& eye, const math::vec3& dir, const math::vec3& up,
                        float duration) {
    motionMode_ = MovingToView;
    targetEye_ = eye;
    targetDir_ = dir;
    targetUp_ = up;
    duration_ = duration;
    elapsed_ = 0.0f;
    // A duration of 0.5 gives 2 per second; a duration of zero gives infinity without dividing by
    // zero.
    inverseDuration_ = duration != 0.0f ? 1.0f / duration : std::numeric_limits<float>::infinity();
    motionState_ = 0;
    inputState_ = 0;
    startEye_ = Eye;
    startOrientation_ = MapCameraOrientation(Right, Up, Dir);
    // Only the computed right vector is normalised, so dir and up must arrive as perpendicular
    // unit vectors for the matrix to be a pure rotation.
    targetOrientation_ = MapCameraOrientation(math::Normalized(math::Cross(up, dir)), up, dir);
}

void MapCamera::SetViewAngles(const math::vec3& target, float polar, float azimuth, float distance,
                              float duration) {
    math::vec3 eye, dir, up;
    ComputeOrbitView(target, polar, azimuth, distance, eye, dir, up);
    SetView(eye, dir, up, duration);
}

void MapCamera::SetZoom(float z) {
    // z is not clamped, so values outside 0..1 extrapolate. With MaxDistance 110 and MaxDistance2
    // 210, a z of 0.5 gives 160; with the default settings both pairs are equal and z changes
    // nothing.
    minDistance_ = settings_.MinDistance + (settings_.MinDistance2 - settings_.MinDistance) * z;
    maxDistance_ = settings_.MaxDistance + (settings_.MaxDistance2 - settings_.MaxDistance) * z;
}

float MapCamera::SmoothDistance(float d) {
    const float range = maxDistance_ - minDistance_;
    const float wanted = minDistance_ + range * zoomPosition_;
    // In a range of 60 to 110 at zoom position 0.5 the wanted distance is 85 and the tolerance
    // 2.5: 87 is returned as it is, while 100 becomes 94 and marks the distance as moving.
    if (std::abs(d - wanted) <= range * 0.05f) {
        distanceMoving_ = 0;
        return d;
    }
    distanceMoving_ = 1;
    return d + (wanted - d) * 0.4f;
}

void MapCamera::Follow(boost::intrusive_ptr<sound::SoundEmitter> object) {
    followed_ = std::move(object);
    motionMode_ = Following;
    followDistance_ = followed_ ? math::Length(Eye - followed_->GetPosition()) : 0.0f;
}

void MapCamera::StopFollowing() {
    followed_.reset();
}

void MapCamera::RefreshHorizontal() {
    // The product is (-Right.z, 0, Right.x), so a Right of (1, 0, 0) gives the ground direction
    // (0, 1). Using Right instead of Dir keeps the result defined when the camera looks straight
    // down.
    const math::vec3 forward = math::Cross(Right, math::vec3::UNIT_Y);
    horizontal_ = math::vec2(forward.x, forward.z);
}

template <class Archive>
void MapCamera::save(Archive& ar, const unsigned int) const {
    ar << make_nvp("RenderCamera", boost::serialization::base_object<const render::Camera>(*this));
    ar << make_nvp("Settings", settings_);
    ar << make_nvp("Id", id_);
}

template <class Archive>
void MapCamera::load(Archive& ar, const unsigned int) {
    ar >> make_nvp("RenderCamera", boost::serialization::base_object<render::Camera>(*this));
    ar >> make_nvp("Settings", settings_);
    ar >> make_nvp("Id", id_);
    // horizontal_ is not stored, so it is rebuilt from the Right vector; the base camera must have
    // been read before this.
    RefreshHorizontal();
    SetAspect(1.0f);
    Update();
}

} // namespace map

// save and load are templates defined in this source, so other sources can link to them only
// through these instantiations.
HV3_INSTANTIATE_SAVE_LOAD(map::MapCameraSettings)
HV3_INSTANTIATE_SAVE_LOAD(map::MapCamera)
