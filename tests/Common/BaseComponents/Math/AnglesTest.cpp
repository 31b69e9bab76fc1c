/*
 * Pins down the angle functions with tables of inputs and expected radians, each run through one
 * loop. Two tests cover wrapping an angle into the range from -PI to PI and blending two angles
 * along the shorter way round. The others cover the heading of a 2D vector, the signed angle
 * between two of them, and the axis and angle between two 3D vectors. Inputs without a direction
 * or a finite value have fixed results here as well.
 */
#include "Common/BaseComponents/Math/Angles.h"

#include "Common/BaseComponents/Math/MathConstants.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace math {
namespace {

using test::Near;

TEST(AnglesTest, NormalizeAngleStepsByWholeTurns) {
    struct Case {
        float input;
        float expected;
    };
    // 20 needs three turns taken off: 20 - 18.849556 is about 1.1504. -13 needs two added, which
    // gives about -0.4336.
    const Case cases[] = {
        {7.0f, 0.7168145f}, // one step of 6.2831855
        {-7.0f, -0.7168145f},
        {PI, PI}, // the bounds stay
        {-PI, -PI},
        {0.5f, 0.5f},
        {20.0f, 20.0f - 3 * TWO_PI},
        {-13.0f, -13.0f + 2 * TWO_PI},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, NormalizeAngle(c.input), 2e-6f) << c.input;
    // One step from 7 must give exactly this float, without the tolerance used above.
    EXPECT_EQ(0.7168145f, NormalizeAngle(7.0f));
}

// Neighbouring floats near 1e30 lie far more than a turn apart, so taking off one turn would not
// change the value and a plain loop would never end. Only the range of the result is tested;
// infinity and NaN both give NaN.
TEST(AnglesTest, NormalizeAngleEndsOnHugeAndInfiniteAngles) {
    const float huge = NormalizeAngle(1e30f);
    EXPECT_GE(huge, -PI);
    EXPECT_LE(huge, PI);
    EXPECT_TRUE(std::isnan(NormalizeAngle(std::numeric_limits<float>::infinity())));
    EXPECT_TRUE(std::isnan(NormalizeAngle(std::numeric_limits<float>::quiet_NaN())));
}

TEST(AnglesTest, LerpAngleTakesTheShortWayAcrossPi) {
    struct Case {
        float a, b, t, expected;
    };
    // From 3 to -3 the plain difference is -6, and adding a turn makes it 0.2831855. A quarter of
    // that added to 3 gives 3.0707963, and half of it reaches pi. For t = 1e-5 a plain blend would
    // give 1.00001, which misses 1 by more than the tolerance, so such a t must return a itself.
    const Case cases[] = {
        {3.0f, -3.0f, 0.5f, -PI}, // through pi; pi itself wraps to -pi
        {-3.0f, 3.0f, 0.5f, PI},  // the other way lands on +pi
        {-3.0f, 3.0f, 0.25f, -3.0707963f}, {3.0f, -3.0f, 0.25f, 3.0707963f},
        {0.0f, 1.0f, 0.5f, 0.5f},          {1.0f, 1.0f, 0.3f, 1.0f}, // equal ends
        {1.0f, 2.0f, 0.0f, 1.0f},                                    // t = 0
        {1.0f, 2.0f, 1e-5f, 1.0f},                                   // t within EPSILON of 0
        {1.0f, 2.0f, 1.0f, 2.0f},                                    // t = 1 gives b exactly
        {-2.0f, 2.0f, 0.5f, PI},   // gap 4 > pi: the short way is through pi
        {-1.5f, 1.5f, 0.5f, 0.0f}, // gap 3 < pi: straight through 0
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, LerpAngle(c.a, c.b, c.t), 2e-6f)
            << c.a << " -> " << c.b << " at " << c.t;
    EXPECT_LT(LerpAngle(3.0f, -3.0f, 0.5f), 0.0f);
}

TEST(AnglesTest, GetAngleIsTheHeadingOfA2DVector) {
    struct Case {
        vec2 v;
        float expected;
    };
    // Headings run from the x axis towards the y axis, with the lower half negative. Straight back
    // is +PI, and the zero vector counts as 0.
    const Case cases[] = {
        {{0, 0}, 0.0f},     {{1e-5f, 0}, 0.0f}, {{1, 0}, 0.0f},   {{0, 1}, PI / 2},
        {{0, -1}, -PI / 2}, {{-1, 0}, PI},      {{2, 2}, PI / 4}, {{-1, -1}, -3 * PI / 4},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.expected, GetAngle(c.v), 1e-6f) << c.v.x << ", " << c.v.y;
        EXPECT_NEAR(c.expected, GetAngle(c.v.x, c.v.y), 1e-6f);
    }
}

TEST(AnglesTest, AngleBetween2DIsSignedByTheCrossProduct) {
    struct Case {
        vec2 a, b;
        float expected;
    };
    // The sign is the reverse of GetAngle's: turning from x to y gives -PI / 2 here. For (1, 1)
    // and (-1, 1) the cross product is 1 * 1 - 1 * (-1) = 2, hence negative too. Opposite vectors
    // have cross product 0 and give +PI.
    const Case cases[] = {
        {{1, 0}, {0, 1}, -PI / 2}, // cross 1 > 0: negative
        {{1, 0}, {0, -1}, PI / 2},  {{1, 0}, {3, 0}, 0.0f}, {{1, 0}, {-2, 0}, PI},
        {{1, 1}, {-1, 1}, -PI / 2}, {{0, 0}, {1, 0}, 0.0f}, // no direction: 0 rather than NaN
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, AngleBetween2D(c.a, c.b), 1e-6f);
}

TEST(AnglesTest, AxisAngleBetweenWithFallbacks) {
    struct Case {
        vec3 a, b, axis;
        float angle;
    };
    const Case cases[] = {
        {vec3(0, 0, 1), vec3(0, 0, 2), vec3::UNIT_X, 0.0f}, // same direction
        {vec3(0, 1, 0), vec3(0, -3, 0), vec3::UNIT_X, PI},  // opposite
        {vec3::UNIT_X, vec3::UNIT_Y, vec3::UNIT_Z, PI / 2},
        {vec3::UNIT_Z, vec3(1, 0, 1), vec3(0, 1, 0), PI / 4},
        {vec3(0, 0, 0), vec3::UNIT_Y, vec3::UNIT_X, 0.0f}, // no direction
    };
    for (const Case& c : cases) {
        // Filled with a value no case expects, so the function must write the axis even when it
        // falls back to the x axis.
        vec3 axis(9, 9, 9);
        EXPECT_NEAR(c.angle, AxisAngleBetween(axis, c.a, c.b), 1e-6f);
        EXPECT_TRUE(Near(c.axis, axis, 1e-6f));
    }
}

} // namespace
} // namespace math
