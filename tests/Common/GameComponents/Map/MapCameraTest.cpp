/*
 * Checks the map camera's stored record, its limits on pitch and distance, its timed moves and
 * following, and the widened frustum it keeps for shadows. The record tests build one fixed
 * camera, compare its binary and XML forms with fixtures, read them back and damage them. The
 * others set a view on a fresh camera, call one operation and read the public vectors, planes and
 * getters. The shadow test also depends on the global renderer, which it creates and has to delete
 * again before its last part.
 */
#include "Common/GameComponents/Map/MapCamera.h"

#include <cmath>
#include <string>

#include <boost/archive/archive_exception.hpp>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/Engine/Light.h"
#include "Common/Engine/RendererFactory.h"

#include "../RecordForms.h"
#include "MapTestSupport.h"

#include <gtest/gtest.h>

namespace {

using map::MapCamera;
using map::MapCameraSettings;
using record_forms::Form;
namespace bounds = map::camera_bounds;

constexpr float kCameraDegree = math::PI / 180.0f;

// The camera of the fixtures map-camera.hex and map-camera.xml.
void BuildFixtureCamera(MapCamera& camera) {
    // The settings go in before the view. The direction and up vector given to LookAt are not of
    // unit length, so the fixture also depends on their being normalised.
    MapCameraSettings settings;
    settings.SetProjection(math::PI / 4.0f, 1.0f, 800.0f);
    settings.SetSpeeds(50.0f, math::PI / 2.0f, 50.0f);
    settings.MinDistance2 = 45.0f;
    settings.MaxDistance2 = 160.0f;
    settings.BorderSize = 12.5f;
    settings.Bounds = 0x3a;
    camera.SetSettings(settings, 1.0f);
    camera.LookAt({1, 2, 3}, {0, 0, 5}, {0, 2, 0});
    camera.SetId(2);
}

// A camera looking along +z, pitched down by the angle, its up vector leaning forward.
void PitchCamera(MapCamera& camera, float degrees) {
    // Direction and up stay at right angles for any angle, since -sin * cos + cos * sin = 0, and
    // the right vector is +x throughout.
    const float a = degrees * kCameraDegree;
    camera.SetView({0, 50, 0}, {0, -std::sin(a), std::cos(a)}, {0, std::cos(a), std::sin(a)});
}

float PitchDegrees(const MapCamera& camera) {
    // Looking down counts as positive. The direction must have unit length, or the arcsine gives a
    // wrong angle or NaN.
    return std::asin(-camera.Dir.y) / kCameraDegree;
}

class MapCameraRecord : public testing::TestWithParam<Form> {
protected:
    void SetUp() override { map_test::EnsureRegistered(); }
    std::string Fixture() const {
        return record_forms::ReadFixture(GetParam(), "map", "map-camera");
    }
};

TEST_P(MapCameraRecord, WritesTheFixtureAndReadsItBackIdentically) {
    MapCamera camera;
    BuildFixtureCamera(camera);
    const std::string fixture = Fixture();
    EXPECT_EQ(fixture, record_forms::Save(GetParam(), "MainCamera", camera));

    MapCamera read;
    // A new camera has aspect 1, so another value is set first; the 1 expected below then shows
    // that reading resets it.
    read.SetAspect(2.0f);
    record_forms::Load(GetParam(), fixture, "MainCamera", read);
    EXPECT_EQ(read.Eye, math::vec3(1, 2, 3));
    EXPECT_EQ(read.Right, math::vec3(1, 0, 0));
    EXPECT_EQ(read.ZFar, 800.0f);
    EXPECT_EQ(read.GetId(), 2);
    EXPECT_EQ(read.GetSettings().MinDistance2, 45.0f);
    EXPECT_EQ(read.GetSettings().Bounds, 0x3a);
    // Not stored: rebuilt by reading.
    EXPECT_EQ(read.GetSettings().CurrentMoveSpeed, 50.0f);
    EXPECT_EQ(read.Aspect, 1.0f);
    // The horizontal vector holds the x and z parts of the direction, here (0, 1) for a view along
    // +z.
    EXPECT_EQ(read.GetHorizontal(), math::vec2(0, 1));
    EXPECT_EQ(read.GetShadowFrustum().Planes[0].Normal, read.Planes[0].Normal);
    EXPECT_EQ(fixture, record_forms::Save(GetParam(), "MainCamera", read));
}

TEST_P(MapCameraRecord, SettingsReadLeaveTheCurrentMoveSpeedAtMoveSpeed) {
    MapCameraSettings settings;
    settings.MoveSpeed = 75.0f;
    const std::string bytes = record_forms::Save(GetParam(), "Settings", settings);
    MapCameraSettings read;
    // This value differs from the stored speed, so the 75 below must have been put there by
    // reading.
    read.CurrentMoveSpeed = 1.0f;
    record_forms::Load(GetParam(), bytes, "Settings", read);
    EXPECT_EQ(read.CurrentMoveSpeed, 75.0f);
}

// Runs the parameterised tests once for the binary form and once for XML, with the form's name in
// the test name.
INSTANTIATE_TEST_SUITE_P(Forms, MapCameraRecord, testing::Values(Form::Binary, Form::Xml),
                         [](const testing::TestParamInfo<Form>& info) {
                             return record_forms::FormName(info.param);
                         });

TEST(MapCameraDamage, EveryTruncationOfTheBinaryRecordIsRefused) {
    map_test::EnsureRegistered();
    const std::string fixture = record_forms::ReadFixture(Form::Binary, "map", "map-camera");
    for (const std::string& cut : map_test::Truncations(fixture)) {
        MapCamera camera;
        EXPECT_THROW(record_forms::Load(Form::Binary, cut, "MainCamera", camera),
                     boost::archive::archive_exception)
            << cut.size() << " bytes";
    }
}

// The XML reader has to notice a wrong or missing element name as well as a bad value. The
// replaced texts must match the fixture to the letter; its Bounds of 58 is the 0x3a set by
// BuildFixtureCamera.
TEST(MapCameraDamage, DamagedXmlIsRefused) {
    map_test::EnsureRegistered();
    const std::string fixture = record_forms::ReadFixture(Form::Xml, "map", "map-camera");
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"settings item renamed",
         record_forms::ReplaceOnce(fixture, "<BorderSize>12.5</BorderSize>",
                                   "<Border>12.5</Border>")},
        {"Id missing", record_forms::ReplaceOnce(fixture, "\t<Id>2</Id>\n", "")},
        {"Bounds not a number",
         record_forms::ReplaceOnce(fixture, "<Bounds>58</Bounds>", "<Bounds>many</Bounds>")},
        {"cut inside the frustum", fixture.substr(0, fixture.find("<ZNear>"))},
    };
    for (const auto& c : cases) {
        MapCamera camera;
        EXPECT_THROW(record_forms::Load(Form::Xml, c.text, "MainCamera", camera),
                     boost::archive::archive_exception)
            << c.name;
    }
}

TEST(MapCamera, StartsAboveTheOriginLookingDownWithTheDefaultSettings) {
    MapCamera camera;
    EXPECT_EQ(camera.Eye, math::vec3(0, 10, 0));
    EXPECT_EQ(camera.Dir, math::vec3(0, -1, 0));
    // The view is straight down, so the up vector cannot be the y axis and points along +z
    // instead.
    EXPECT_EQ(camera.Up, math::vec3(0, 0, 1));
    EXPECT_EQ(camera.GetId(), -1);
    EXPECT_EQ(camera.GetMotionMode(), MapCamera::Free);
    EXPECT_EQ(camera.FovY, math::PI / 4.0f);
    EXPECT_EQ(camera.ZFar, 512.0f);
    EXPECT_EQ(camera.Aspect, 1.0f);
    const MapCameraSettings& settings = camera.GetSettings();
    EXPECT_EQ(settings.Bounds, 26);
    // This is 80 degrees in radians, the upper limit that the pitch test below runs into.
    EXPECT_EQ(settings.MaxAngle, 1.3962634f);
    EXPECT_EQ(settings.MinDistance, 60.0f);
    EXPECT_EQ(settings.MaxDistance, 110.0f);
}

// A pitch outside 45 to 80 degrees is turned to the nearer limit about the right vector, which
// therefore stays +x while direction and up turn together. The case at 45.5 shows that nothing is
// moved just inside a limit.
TEST(MapCamera, LimitPitchKeepsThePitchBetweenTheAngles) {
    const struct {
        float pitch;
        std::int32_t bounds;
        float expected;
    } cases[] = {
        {30.0f, bounds::kDefault, 45.0f},
        {85.0f, bounds::kDefault, 80.0f},
        {60.0f, bounds::kDefault, 60.0f},
        {45.5f, bounds::kDefault, 45.5f},
        {-10.0f, bounds::kDefault, 45.0f}, // looking up: the axis points against right
        // The free bit switches every limit off, whatever the others say.
        {30.0f, bounds::kDefault | bounds::kFree, 30.0f},
        {85.0f, bounds::kFree | bounds::kLimitPitch, 85.0f},
        // Without the pitch bit nothing is limited.
        {30.0f, bounds::kKeepDistance | bounds::kKeepInsideMap, 30.0f},
    };
    for (const auto& c : cases) {
        MapCamera camera;
        MapCameraSettings settings;
        settings.Bounds = c.bounds;
        camera.SetSettings(settings, 1.0f);
        PitchCamera(camera, c.pitch);
        camera.LimitPitch();
        EXPECT_NEAR(PitchDegrees(camera), c.expected, 1e-3f) << c.pitch << " " << c.bounds;
        EXPECT_NEAR(camera.Right.x, 1.0f, 1e-6f) << "turned about the right vector";
        EXPECT_NEAR(math::Length(camera.Up), 1.0f, 1e-5f);
        EXPECT_NEAR(math::Dot(camera.Up, camera.Dir), 0.0f, 1e-5f);
    }
}

TEST(MapCamera, ApplyLimitsIsThePitchLimitAndUpdatesTheView) {
    MapCamera camera;
    PitchCamera(camera, 20.0f);
    // The result is dropped: the call is made for its effect on the change flag, which is asked
    // for again after the limits have been applied.
    camera.IsChanged(true);
    // Called through the base class, to show that code which knows just a BaseCamera gets the map
    // camera's pitch limit.
    static_cast<math::BaseCamera&>(camera).ApplyLimits();
    EXPECT_NEAR(PitchDegrees(camera), 45.0f, 1e-3f);
    EXPECT_TRUE(camera.IsChanged(false));
    // The frustum follows the new direction: its near plane faces along it.
    EXPECT_NEAR(math::Dot(camera.Planes[math::frustrum::NEAR_PLANE].Normal, camera.Dir), 1.0f,
                1e-4f);
}

// Zoom blends linearly from the first pair of distances to the second. At 0.5 the minimum is
// halfway from 60 to 40, which is 50, and the maximum halfway from 110 to 210, which is 160.
TEST(MapCamera, SetZoomMovesTheRangeTowardTheSecondPair) {
    MapCamera camera;
    MapCameraSettings settings;
    settings.MinDistance2 = 40.0f;
    settings.MaxDistance2 = 210.0f;
    camera.SetSettings(settings, 1.0f);
    camera.SetZoom(0.0f);
    EXPECT_EQ(camera.GetMinDistance(), 60.0f);
    EXPECT_EQ(camera.GetMaxDistance(), 110.0f);
    camera.SetZoom(0.5f);
    EXPECT_EQ(camera.GetMinDistance(), 50.0f);
    EXPECT_EQ(camera.GetMaxDistance(), 160.0f);
}

TEST(MapCamera, SmoothDistanceStopsWithinFivePercentOfTheRange) {
    MapCamera camera;
    camera.SetZoom(0.0f);         // range 60 .. 110: 5 % is 2.5
    // The position is a fraction of the current range: 60 + 0.4 * 50 = 80.
    camera.SetZoomPosition(0.4f); // wanted 80
    // Within 2.5 of the wanted distance, the limit included, the value is returned unchanged and
    // the movement ends. Further out, one call covers 40 % of the gap: 100 becomes 100 - 0.4 * 20
    // = 92, and 60 becomes 68. A distance outside the range, such as 200, is treated in the same
    // way.
    const struct {
        float distance;
        float expected;
        bool moving;
    } cases[] = {
        {80.0f, 80.0f, false}, {82.5f, 82.5f, false}, {77.5f, 77.5f, false},  {83.0f, 81.8f, true},
        {100.0f, 92.0f, true}, {60.0f, 68.0f, true},  {200.0f, 152.0f, true},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(camera.SmoothDistance(c.distance), c.expected, 1e-4f) << c.distance;
        EXPECT_EQ(camera.IsDistanceMoving(), c.moving) << c.distance;
    }
}

TEST(MapCamera, TimedSetViewRecordsTheMoveAndLeavesTheViewWhereItIs) {
    MapCamera camera;
    camera.LookAt({0, 20, 0}, {0, 0, 1}, {0, 1, 0});
    camera.SetView({5, 6, 7}, {1, 0, 0}, {0, 1, 0}, 2.0f);
    EXPECT_EQ(camera.GetMotionMode(), MapCamera::MovingToView);
    EXPECT_EQ(camera.Eye, math::vec3(0, 20, 0)) << "a move is advanced by a frame step";
    EXPECT_EQ(camera.GetTargetEye(), math::vec3(5, 6, 7));
    EXPECT_EQ(camera.GetTargetDir(), math::vec3(1, 0, 0));
    // The move keeps the inverse of its duration, 1 / 2 s = 0.5.
    EXPECT_EQ(camera.GetInverseDuration(), 0.5f);
    // Looking along +z the axes are the identity; along +x a quarter turn about y.
    EXPECT_NEAR(camera.GetStartOrientation().w, 1.0f, 1e-6f);
    // A quarter turn has a half angle of 45 degrees, whose sine and cosine are both the root of
    // 0.5. Absolute values are compared because a quaternion and its negative stand for the same
    // rotation.
    EXPECT_NEAR(std::abs(camera.GetTargetOrientation().y), std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(std::abs(camera.GetTargetOrientation().w), std::sqrt(0.5f), 1e-6f);
    camera.EndTransition();
    EXPECT_EQ(camera.GetMotionMode(), MapCamera::Free);
}

TEST(MapCamera, SetViewAnglesMovesToTheOrbitView) {
    MapCamera camera;
    camera.SetViewAngles({10, 0, 10}, math::PI / 6.0f, math::PI / 2.0f, 30.0f, 1.0f);
    math::vec3 eye, dir, up;
    // The expected view comes from the same orbit computation with the same arguments, so exact
    // equality can be asked for.
    math::BaseCamera::ComputeOrbitView({10, 0, 10}, math::PI / 6.0f, math::PI / 2.0f, 30.0f, eye,
                                       dir, up);
    EXPECT_EQ(camera.GetTargetEye(), eye);
    EXPECT_EQ(camera.GetTargetDir(), dir);
    EXPECT_EQ(camera.GetTargetUp(), up);
    EXPECT_EQ(camera.GetMotionMode(), MapCamera::MovingToView);
}

TEST(MapCamera, LookAtNormalisesAndRefreshesTheHorizontalVector) {
    MapCamera camera;
    camera.LookAt({0, 0, 0}, {4, 0, 0}, {0, 3, 0});
    EXPECT_EQ(camera.Dir, math::vec3(1, 0, 0));
    EXPECT_EQ(camera.Up, math::vec3(0, 1, 0));
    EXPECT_NEAR(camera.GetHorizontal().x, 1.0f, 1e-6f);
    EXPECT_NEAR(camera.GetHorizontal().y, 0.0f, 1e-6f);
}

// Stands at (3, 0, 4), which is 5 away from a camera at the origin.
struct CameraProbeObject : sound::SoundEmitter {
    math::vec3 GetPosition() const override { return {3, 0, 4}; }
};

TEST(MapCamera, FollowHoldsTheObjectAndItsDistance) {
    MapCamera camera;
    camera.LookAt({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    boost::intrusive_ptr<sound::SoundEmitter> object(new CameraProbeObject);
    camera.Follow(object);
    EXPECT_EQ(camera.GetMotionMode(), MapCamera::Following);
    EXPECT_EQ(camera.GetFollowDistance(), 5.0f);
    // One reference belongs to the pointer in this test and one to the camera, which must give its
    // own back when it stops following.
    EXPECT_EQ(object->GetRefCount(), 2);
    camera.StopFollowing();
    EXPECT_EQ(object->GetRefCount(), 1);
}

TEST(MapCamera, ShadowFrustumWidensMostTowardTheLight) {
    CreateRenderer(render::ConsoleRendererKind);
    render::DirLight sun;
    sun.SetView({0, 100, 0}, {0, -1, 0}, {0, 0, 1});
    // The renderer is given the address of a local light, so the pointer is cleared below before
    // the light goes out of scope.
    GetRenderer()->SetLightCamera(&sun);

    MapCamera camera;
    camera.LookAt({0, 10, 0}, {0, 0, 1}, {0, 1, 0});
    camera.Update();
    // This is a reference into the camera, so the last loop sees the planes rebuilt by the second
    // Update.
    const math::frustrum& shadow = camera.GetShadowFrustum();
    for (int i = 0; i < math::frustrum::PLANE_COUNT; ++i) {
        const math::plane& view = camera.Planes[i];
        const float facing = view.Normal.y; // the light comes from straight above
        // Planes whose normal turns toward the light by more than 0.3 move out further: a normal
        // with y = 0.5 gives 0.5 * 30 + 10 = 25, and one with y = 1 gives 40. The others move by
        // 10.
        const float push = facing > 0.3f ? facing * 30.0f + 10.0f : 10.0f;
        EXPECT_EQ(shadow.Planes[i].Normal, view.Normal) << i;
        // The distance is negative because the shadow plane's point lies behind the view plane, on
        // the outer side. The normals stay equal, so planes are shifted and not tilted.
        EXPECT_NEAR(view.Distance(shadow.Planes[i].Point), -push, 1e-3f) << i;
    }
    GetRenderer()->SetLightCamera(nullptr);
    DeleteRenderer();

    // Without a renderer every plane moves out by 10.
    camera.Update();
    for (int i = 0; i < math::frustrum::PLANE_COUNT; ++i)
        EXPECT_NEAR(camera.Planes[i].Distance(shadow.Planes[i].Point), -10.0f, 1e-3f) << i;
}

} // namespace
