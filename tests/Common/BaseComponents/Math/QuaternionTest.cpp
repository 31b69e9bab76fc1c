#include "Common/BaseComponents/Math/Quaternion.h"

#include "Common/BaseComponents/Math/MathConstants.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace math {
namespace {

using test::Near;

TEST(QuaternionTest, FromMatrixOnTheTracePath) {
    mat4x4 m;
    m.RotationAxis(vec3::UNIT_Z, PI / 2);
    const float h = std::sqrt(0.5f);
    EXPECT_TRUE(Near(vec4(0, 0, h, h), QuaternionFromMatrix(m), 1e-6f));
    EXPECT_TRUE(Near(vec4(0, 0, 0, 1), QuaternionFromMatrix(mat4x4()), 1e-6f));
}

TEST(QuaternionTest, FromMatrixRoundTripsEveryBranch) {
    struct Case {
        const char* name;
        vec3 axis;
        float angle;
        float tolerance;
    };
    // Half turns have trace + 1 = 0 and take the largest-diagonal branches.
    const Case cases[] = {
        {"trace", vec3(1, -2, 2), 1.1f, 1e-5f},
        {"half turn about X", vec3::UNIT_X, PI, 1e-5f},
        {"half turn about Y", vec3::UNIT_Y, PI, 1e-5f},
        {"half turn about Z", vec3::UNIT_Z, PI, 1e-5f},
        {"half turn about X+Y (m0 = m5)", vec3(1, 1, 0), PI, 1e-5f},
        {"half turn about Y+Z (m5 = m10)", vec3(0, 1, 1), PI, 1e-5f},
        // Still the trace path, where the small trace + 1 costs precision.
        {"near half turn", vec3(0.3f, -0.2f, 1), 3.1f, 5e-4f},
    };
    for (const Case& c : cases) {
        mat4x4 m;
        m.RotationAxis(c.axis, c.angle);
        const vec4 q = QuaternionFromMatrix(m);
        EXPECT_NEAR(1.0f, q.Length(), c.tolerance) << c.name;
        EXPECT_TRUE(Near(m, mat4x4().FromQuaternion(q), c.tolerance)) << c.name;
    }
    mat4x4 halfTurnX;
    halfTurnX.RotationAxis(vec3::UNIT_X, PI);
    const vec4 q = QuaternionFromMatrix(halfTurnX);
    EXPECT_NEAR(1.0f, std::fabs(q.x), 1e-6f);
}

TEST(QuaternionTest, SlerpEndsMiddleAndNearlyEqualCase) {
    const vec4 identity(0, 0, 0, 1);
    const float h = std::sqrt(0.5f);
    const vec4 quarterZ(0, 0, h, h);
    vec4 out;

    Slerp(out, identity, quarterZ, 0.0f);
    EXPECT_TRUE(Near(identity, out));
    Slerp(out, identity, quarterZ, 1.0f);
    EXPECT_TRUE(Near(quarterZ, out));
    // Halfway is the eighth turn: (0, 0, sin 22.5deg, cos 22.5deg).
    Slerp(out, identity, quarterZ, 0.5f);
    EXPECT_TRUE(Near(vec4(0, 0, 0.3826834f, 0.9238795f), out, 1e-6f));

    // A negative dot product flips q0: t = 0 gives -q0.
    Slerp(out, vec4(0, 0, 0, -1), quarterZ, 0.0f);
    EXPECT_TRUE(Near(identity, out));

    // 1 - d = 0.005 < 0.05: plain linear blend, not renormalised.
    Slerp(out, identity, vec4(0, 0, 0.1f, 0.995f), 0.5f);
    EXPECT_TRUE(Near(vec4(0, 0, 0.05f, 0.9975f), out, 1e-6f));

    // Output aliasing an input.
    out = identity;
    Slerp(out, out, quarterZ, 0.5f);
    EXPECT_TRUE(Near(vec4(0, 0, 0.3826834f, 0.9238795f), out, 1e-6f));
}

} // namespace
} // namespace math
