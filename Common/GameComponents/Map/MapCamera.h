#pragma once
#include <cstdint>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Math/Frustrum.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/Camera.h"
#include "Common/Engine/Sound/SoundEmitter.h"

namespace map {

// Bits of MapCameraSettings::Bounds: which limits hold the strategy camera.
namespace camera_bounds {
// No limits at all: no pitch limit, and the mission skips its bounding steps.
constexpr std::int32_t kFree = 0x1;
constexpr std::int32_t kLimitPitch = 0x2;
// The distance from the eye to the ground on the line of sight stays within the zoom range.
constexpr std::int32_t kKeepDistance = 0x8;
// The looked-at point stays inside the map less the border.
constexpr std::int32_t kKeepInsideMap = 0x10;
// With kKeepDistance: inside the range the distance is drawn toward the zoom position.
constexpr std::int32_t kSmoothDistance = 0x20;
constexpr std::int32_t kDefault = kLimitPitch | kKeepDistance | kKeepInsideMap;
} // namespace camera_bounds

// The limits and speeds of the strategy camera. Angles are radians.
//
// Archive form: "FovY", "MinZ", "MaxZ", "MoveSpeed", "RotateSpeed", "ZoomSpeed",
// "MinAltitude", "MaxAltitude", "MinAngle", "MaxAngle", "RealMaxAngle", "MinDistance",
// "MaxDistance", "MinDistance2", "MaxDistance2", "BorderSize" (floats), "Bounds" (int32). The
// current move speed is not stored; reading makes it MoveSpeed.
struct MapCameraSettings {
    float FovY = math::PI / 4.0f;
    float MinZ = 1.0f;
    float MaxZ = 512.0f;
    float MoveSpeed = 200.0f;
    float CurrentMoveSpeed = 200.0f;
    float RotateSpeed = math::PI / 2.0f;
    float ZoomSpeed = 20.0f;
    float MinAltitude = 0.0f;
    float MaxAltitude = 1000.0f;
    // The zoom range at zoom 0 (MinDistance, MaxDistance) and at zoom 1 (the "2" pair).
    float MinDistance = 60.0f;
    float MaxDistance = 110.0f;
    float MinDistance2 = 60.0f;
    float MaxDistance2 = 110.0f;
    // The pitch range below the horizon that the pitch limit keeps.
    float MinAngle = math::PI / 4.0f;
    float MaxAngle = 1.3962634f;
    // The steepest pitch of a free-steering camera; starts as the limit of the pitch range.
    float RealMaxAngle = 1.3962634f;
    // How far inside the map's edges the looked-at point is kept.
    float BorderSize = 10.0f;
    std::int32_t Bounds = camera_bounds::kDefault;

    void SetProjection(float fovY, float minZ, float maxZ);
    // The current move speed follows the new MoveSpeed.
    void SetSpeeds(float moveSpeed, float rotateSpeed, float zoomSpeed);

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

// The strategy camera that looks at the map: a renderer camera held by its settings' limits,
// with a zoom range, timed moves to a new view, the following of an object, and a frustum
// widened toward the light for culling shadow casters. The mission owns one. Advancing a timed
// move or a following, and steering by input, belong to a frame step this tool does not have:
// the fields for them are kept, not used.
//
// Archive form: "RenderCamera" (the renderer camera's part), "Settings", "Id". Reading sets the
// aspect to 1 and updates the camera.
class MapCamera : public render::Camera {
public:
    enum MotionMode : std::int32_t { Free = 0, MovingToView = 1, Following = 2 };

    MapCamera();
    ~MapCamera() override;

    // The base camera's, then the horizontal vector is refreshed.
    void SetView(const math::vec3& eye, const math::vec3& dir, const math::vec3& up) override;
    void SetOrbit(const math::vec3& target, float polar, float azimuth, float distance) override;
    // The pitch limit.
    void ApplyLimits() override;
    // The base camera's, then the shadow frustum is remade.
    void Update() override;

    // With Bounds bit kLimitPitch set and kFree clear: the angle of the up vector from the world
    // up (the pitch below the horizon) is brought into MinAngle..MaxAngle; the view turns about
    // the right vector and the camera updates. Within the range nothing changes.
    void LimitPitch();

    // Copies the settings and sets the perspective from them with the aspect.
    void SetSettings(const MapCameraSettings& settings, float aspect);
    const MapCameraSettings& GetSettings() const { return settings_; }

    // SetView at once with the direction and up normalised.
    void LookAt(const math::vec3& eye, const math::vec3& dir, const math::vec3& up);
    // Starts a move to that view lasting duration seconds.
    void SetView(const math::vec3& eye, const math::vec3& dir, const math::vec3& up,
                 float duration);
    // Starts a move to the orbit view of the target.
    void SetViewAngles(const math::vec3& target, float polar, float azimuth, float distance,
                       float duration);
    // A move in progress ends where it is.
    void EndTransition() { motionMode_ = Free; }

    // The zoom range for z in 0..1: from (MinDistance, MaxDistance) toward the "2" pair.
    void SetZoom(float z);
    // The distance the camera aims at: d itself within 5 % of the zoom range of the wanted
    // distance (the zoom position's point of the range), else 40 % of the way there.
    float SmoothDistance(float d);

    // Holds the object and remembers its distance from the eye.
    void Follow(boost::intrusive_ptr<sound::SoundEmitter> object);
    void StopFollowing();
    void StopMotion() { motionState_ = 0; }
    void ClearInput() { inputState_ = 0; }

    float GetZoomPosition() const { return zoomPosition_; }
    void SetZoomPosition(float position) { zoomPosition_ = position; }
    bool IsDistanceMoving() const { return distanceMoving_ != 0; }
    float GetMinDistance() const { return minDistance_; }
    float GetMaxDistance() const { return maxDistance_; }

    // The index of the map's view cache of this camera; -1 when it has none.
    std::int32_t GetId() const { return id_; }
    // Makes the next view update of the camera's cache run in full.
    void MarkChanged() { SetChanged(true); }
    void SetId(std::int32_t id) { id_ = id; }

    const math::frustrum& GetShadowFrustum() const { return shadowFrustum_; }
    MotionMode GetMotionMode() const { return motionMode_; }
    const math::vec3& GetTargetEye() const { return targetEye_; }
    const math::vec3& GetTargetDir() const { return targetDir_; }
    const math::vec3& GetTargetUp() const { return targetUp_; }
    float GetInverseDuration() const { return inverseDuration_; }
    const math::vec4& GetStartOrientation() const { return startOrientation_; }
    const math::vec4& GetTargetOrientation() const { return targetOrientation_; }
    const boost::intrusive_ptr<sound::SoundEmitter>& GetFollowed() const { return followed_; }
    float GetFollowDistance() const { return followDistance_; }
    // The x and z of right x (0, 1, 0): the camera's forward direction on the ground.
    const math::vec2& GetHorizontal() const { return horizontal_; }
    std::uint32_t GetMotionState() const { return motionState_; }
    std::uint32_t GetInputState() const { return inputState_; }

private:
    void RefreshHorizontal();

    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    float zoomPosition_ = 0.0f;
    std::uint8_t distanceMoving_ = 0;
    float minDistance_ = 0.0f;
    float maxDistance_ = 0.0f;
    MapCameraSettings settings_;
    std::int32_t id_ = -1;
    math::frustrum shadowFrustum_;
    MotionMode motionMode_ = Free;
    math::vec3 targetEye_;
    math::vec3 targetDir_;
    math::vec3 targetUp_;
    float duration_ = 0.0f;
    float elapsed_ = 0.0f;
    float inverseDuration_ = 0.0f;
    math::vec3 startEye_;
    math::vec4 startOrientation_;
    math::vec4 targetOrientation_;
    // The followed game object, by the part of it the lower libraries know.
    boost::intrusive_ptr<sound::SoundEmitter> followed_;
    float followDistance_ = 0.0f;
    math::vec2 horizontal_;
    std::uint32_t inputState_ = 0;
    std::uint32_t motionState_ = 0;
};

} // namespace map
