/*
 * Tests a camera through its public state: eye and direction vectors, matrices, frustum planes and
 * corners, and the flag saying that something changed. Expected numbers are worked out by hand for
 * a camera at (0, 0, 1) looking down -Z. Setters for view and projection raise the flag, while
 * reading it with true clears it. A new projection shows in the matrix at once but reaches the
 * frustum planes only with Update, so tests that need the new frustum call Update first.
 */
#include "Common/BaseComponents/Math/BaseCamera.h"

#include "Common/BaseComponents/Math/MathConstants.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace math {
namespace {

using test::Near;

// The point is a row vector with w = 1, so the matrix's last row moves it. The result is not yet
// divided by w; callers do that themselves.
vec4 Project(const vec3& p, const mat4x4& m) {
    vec4 v(p.x, p.y, p.z, 1.0f);
    return v.Transform(m);
}

TEST(BaseCameraTest, FreshCamera) {
    BaseCamera camera;
    EXPECT_TRUE(Near(vec3(0, 0, 1), camera.Eye));
    EXPECT_TRUE(Near(vec3(0, 0, -1), camera.Dir));
    EXPECT_TRUE(Near(vec3(0, 1, 0), camera.Up));
    EXPECT_TRUE(Near(vec3(-1, 0, 0), camera.Right));
    EXPECT_FLOAT_EQ(1.0f, camera.Aspect);
    EXPECT_FLOAT_EQ(0.7853982f, camera.FovY);
    // -1 marks the size that is not in use: Height under a perspective projection, FovY under an
    // orthographic one.
    EXPECT_FLOAT_EQ(-1.0f, camera.Height);
    EXPECT_FLOAT_EQ(1.0f, camera.ZNear);
    EXPECT_FLOAT_EQ(128.0f, camera.ZFar);

    // Looking down -Z from (0, 0, 1): x axis (-1, 0, 0), y (0, 1, 0), z (0, 0, -1).
    EXPECT_TRUE(Near(mat4x4(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 1, 1), camera.GetView()));
    const float f = 2.4142135f; // 1 / tan(pi / 8)
    EXPECT_TRUE(
        Near(mat4x4(f, 0, 0, 0, 0, f, 0, 0, 0, 0, 128.0f / 127.0f, 1, 0, 0, -128.0f / 127.0f, 0),
             camera.GetProjection(), 1e-6f));
    EXPECT_TRUE(
        Near(Multiply(camera.GetView(), camera.GetProjection()), camera.GetViewProjection()));

    // Depth 0 at the near plane, 1 at the far plane.
    const vec4 nearCentre = Project(vec3(0, 0, 0), camera.GetViewProjection());
    // The point is 1 in front of the eye, so its depth is 1 * 128/127 - 128/127 = 0. The far point
    // is 128 away: (128 * 128/127 - 128/127) / 128 = 1.
    EXPECT_NEAR(0.0f, nearCentre.z / nearCentre.w, 1e-6f);
    const vec4 farCentre = Project(vec3(0, 0, -127), camera.GetViewProjection());
    EXPECT_NEAR(1.0f, farCentre.z / farCentre.w, 1e-6f);
    // A point at the top edge of the view projects to y = 1.
    const float halfHeight = std::tan(PI / 8) * 10.0f;
    // z = -9 is 10 in front of the eye. The height 10 * tan(pi / 8) times f gives 10, and dividing
    // by w = 10 gives 1.
    const vec4 top = Project(vec3(0, halfHeight, -9), camera.GetViewProjection());
    EXPECT_NEAR(1.0f, top.y / top.w, 1e-5f);

    EXPECT_TRUE(Near(vec3(0, 0, 0), camera.Planes[frustrum::NEAR_PLANE].Point));
    EXPECT_TRUE(camera.IsChanged(false));
}

TEST(BaseCameraTest, OrbitPlacement) {
    BaseCamera camera;
    // With the first angle 0 the camera looks straight down on the target from the given distance.
    // The second angle then decides where Up points, so the view stays well defined even there.
    camera.SetOrbit(vec3(0, 0, 0), 0.0f, 0.0f, 10.0f);
    EXPECT_TRUE(Near(vec3(0, 10, 0), camera.Eye));
    EXPECT_TRUE(Near(vec3(0, -1, 0), camera.Dir));
    EXPECT_TRUE(Near(vec3(1, 0, 0), camera.Up));

    // Horizontal view along (cos 90deg, 0, sin 90deg) = +Z.
    camera.SetOrbit(vec3(1, 2, 3), PI / 2, PI / 2, 5.0f);
    // The eye lies the distance back from the target against the view direction: (1, 2, 3) - 5 *
    // (0, 0, 1).
    EXPECT_TRUE(Near(vec3(1, 2, -2), camera.Eye));
    EXPECT_TRUE(Near(vec3(0, 0, 1), camera.Dir));
    EXPECT_TRUE(Near(vec3(0, 1, 0), camera.Up));

    vec3 eye, dir, up;
    // Needs no camera object: the results come back through the last three arguments.
    BaseCamera::ComputeOrbitView(vec3(0, 0, 0), PI / 4, 0.0f, 2.0f, eye, dir, up);
    const float h = std::sqrt(0.5f);
    EXPECT_TRUE(Near(vec3(h, -h, 0), dir));
    EXPECT_TRUE(Near(vec3(h, h, 0), up));
    EXPECT_TRUE(Near(vec3(-2 * h, 2 * h, 0), eye));
}

TEST(BaseCameraTest, ChangedFlag) {
    BaseCamera camera;
    // With false the flag is only read. With true it is read and then cleared, so the call itself
    // still returns the old state.
    EXPECT_TRUE(camera.IsChanged(false));
    EXPECT_TRUE(camera.IsChanged(false));
    EXPECT_TRUE(camera.IsChanged(true));
    EXPECT_FALSE(camera.IsChanged(true));

    // None of these three raises the flag when nothing was set before them.
    camera.Update();
    camera.ApplyLimits();
    camera.UpdateProjection();
    EXPECT_FALSE(camera.IsChanged(false));

    // The lambdas capture nothing, so they convert to plain function pointers.
    struct Step {
        const char* name;
        void (*apply)(BaseCamera&);
    };
    const Step steps[] = {
        {"SetView", [](BaseCamera& c) { c.SetView(vec3(1, 1, 1), vec3(0, 0, 1), vec3(0, 1, 0)); }},
        {"SetOrbit", [](BaseCamera& c) { c.SetOrbit(vec3(), 0.5f, 0.5f, 3.0f); }},
        {"SetPerspective", [](BaseCamera& c) { c.SetPerspective(1.0f, 0.5f, 50.0f); }},
        {"SetOrthographic", [](BaseCamera& c) { c.SetOrthographic(10.0f, 0.5f, 50.0f); }},
        {"SetAspect", [](BaseCamera& c) { c.SetAspect(1.5f); }},
    };
    for (const Step& step : steps) {
        // Cleared before each step, so a raised flag can only come from the setter being tested.
        camera.IsChanged(true);
        step.apply(camera);
        EXPECT_TRUE(camera.IsChanged(true)) << step.name;
    }
}

TEST(BaseCameraTest, ProjectionSettersLeaveTheFrustumUntilUpdate) {
    BaseCamera camera;
    // Copies, because the planes in the camera change in place.
    const vec3 oldFar = camera.Planes[frustrum::FAR_PLANE].Point;
    const vec3 oldLeft = camera.Planes[frustrum::LEFT_PLANE].Normal;
    camera.SetPerspective(PI / 2, 2.0f, 100.0f);
    EXPECT_TRUE(Near(oldFar, camera.Planes[frustrum::FAR_PLANE].Point));
    EXPECT_TRUE(Near(oldLeft, camera.Planes[frustrum::LEFT_PLANE].Normal));
    EXPECT_FLOAT_EQ(1.0f, camera.GetProjection()[0]); // 1 / tan(pi / 4)

    camera.Update();
    // Distances count from the eye at z = 1: 1 - 100 = -99 for the far plane and 1 - 2 = -1 for
    // the near one.
    EXPECT_TRUE(Near(vec3(0, 0, -99), camera.Planes[frustrum::FAR_PLANE].Point));
    EXPECT_TRUE(Near(vec3(0, 0, -1), camera.Planes[frustrum::NEAR_PLANE].Point));
    // A 90 degree view: the left plane leans 45 degrees.
    const float h = std::sqrt(0.5f);
    // Right is -X, so the left side lies towards +X, and this normal points from there back into
    // the view.
    EXPECT_TRUE(Near(vec3(-h, 0, -h), camera.Planes[frustrum::LEFT_PLANE].Normal, 1e-6f));
}

TEST(BaseCameraTest, OrthographicProjectionUsesAspectTimesHeight) {
    BaseCamera camera;
    camera.SetAspect(2.0f);
    camera.SetOrthographic(10.0f, 0.0f, 100.0f);
    EXPECT_FLOAT_EQ(-1.0f, camera.FovY);
    // The width is 2 * 10 = 20, so x scales by 2 / 20 = 0.1 and y by 2 / 10 = 0.2. Depth scales by
    // 1 / (100 - 0) = 0.01.
    EXPECT_TRUE(Near(mat4x4(0.1f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 1),
                     camera.GetProjection()));
    camera.SetPerspective(PI / 4, 1.0f, 128.0f);
    EXPECT_FLOAT_EQ(-1.0f, camera.Height);
    // The aspect of 2 set earlier survives the change of projection and halves the x scale.
    EXPECT_NEAR(2.4142135f / 2.0f, camera.GetProjection()[0], 1e-6f);
}

TEST(BaseCameraTest, EdgeRays) {
    BaseCamera camera;
    // Perspective: from the eye through the corner.
    for (int i = 0; i < 8; ++i) {
        // The eye, a near corner and the far corner behind it lie on one line, so both corners
        // give the same ray.
        const ray r = camera.GetEdgeRay(i);
        EXPECT_TRUE(Near(camera.Eye, r.Origin)) << i;
        EXPECT_TRUE(Near(Normalized(camera.Corners[i] - camera.Eye), r.Direction)) << i;
    }
    // The far top-left corner of the default camera lies left (+X here, Right is -X) and up.
    const ray farTopLeft = camera.GetEdgeRay(frustrum::FAR_TOP_LEFT);
    EXPECT_GT(farTopLeft.Direction.x, 0.0f);
    EXPECT_GT(farTopLeft.Direction.y, 0.0f);

    // Orthographic: starts on the eye plane and runs along Dir.
    camera.SetOrthographic(4.0f, 1.0f, 10.0f);
    // Setting the projection leaves the old frustum in place, so it has to be updated before edges
    // are asked for.
    camera.Update();
    const ray edge = camera.GetEdgeRay(frustrum::FAR_TOP_LEFT);
    // Height 4 with aspect 1 reaches 2 to each side, and left is +X, so the ray starts at (2, 2)
    // in the plane of the eye, z = 1.
    EXPECT_TRUE(Near(vec3(2, 2, 1), edge.Origin));
    EXPECT_TRUE(Near(vec3(0, 0, -1), edge.Direction));
    const ray bottomRight = camera.GetEdgeRay(frustrum::FAR_BOTTOM_RIGHT);
    EXPECT_TRUE(Near(vec3(-2, -2, 1), bottomRight.Origin));
    // No edge for the near indices of an orthographic camera: the view axis.
    const ray axis = camera.GetEdgeRay(0);
    EXPECT_TRUE(Near(camera.Eye, axis.Origin));
    EXPECT_TRUE(Near(camera.Dir, axis.Direction));
}

} // namespace
} // namespace math
