/*
 * Checks how planes are built from points and how rays, lines and segments meet them, then how
 * rays themselves are built and transformed. The intersection tests share the plane GROUND and
 * work from tables whose inputs sit just inside or just outside EPSILON. Outputs are filled with
 * marker values beforehand, so a call that reports a hit without writing it is noticed. Rays may
 * carry a direction of any length, which decides the scale of the ray parameter.
 */
#include "Common/BaseComponents/Math/Plane.h"

#include "Common/BaseComponents/Math/Ray.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

namespace math {
namespace {

using test::Near;

// With the normal along +Y through the origin, the signed distance of a point is simply its y,
// which keeps the expected values below easy to work out.
const plane GROUND(vec3(0, 0, 0), vec3(0, 1, 0));

TEST(PlaneTest, FromPointsNormalisesTheCrossProduct) {
    // The edges from the first point give the cross product (0, -6, 0), hence a unit normal of -Y.
    // The point at y = 3 lies 2 above the plane y = 1, on the side the normal points away from, so
    // its distance is -2.
    const plane p = plane::FromPoints(vec3(1, 1, 1), vec3(3, 1, 1), vec3(1, 1, 4));
    EXPECT_TRUE(Near(vec3(1, 1, 1), p.Point));
    EXPECT_TRUE(Near(vec3(0, -1, 0), p.Normal)); // (2, 0, 0) x (0, 0, 3)
    EXPECT_FLOAT_EQ(-2.0f, p.Distance(vec3(5, 3, 5)));

    // Collinear points span no area: the zero cross product stays a zero normal instead of being
    // divided by its length.
    EXPECT_TRUE(
        Near(vec3(0, 0, 0), plane::FromPoints(vec3(0, 0, 0), vec3(1, 1, 1), vec3(2, 2, 2)).Normal));
    EXPECT_TRUE(Near(vec3(0, 0, -1),
                     plane::FromTriangle(vec3(0, 0, 0), vec3(0, 1, 0), vec3(1, 0, 0)).Normal));
    // Cross product shorter than EPSILON: no normal.
    EXPECT_TRUE(
        Near(vec3(0, 0, 0),
             plane::FromTriangle(vec3(0, 0, 0), vec3(0.002f, 0, 0), vec3(0, 0.002f, 0)).Normal));
}

TEST(PlaneTest, IntersectParamCodes) {
    float t = 42.0f;
    EXPECT_EQ(PlaneIntersection::InPlane,
              GROUND.IntersectParam(t, ray(vec3(1, 0, 1), vec3(1, 0, 0)), vec3(1, 0, 0)));
    EXPECT_EQ(PlaneIntersection::InPlane,
              GROUND.IntersectParam(t, ray(vec3(1, 1e-5f, 1), vec3(1, 0, 0)), vec3(1, 0, 0)));
    EXPECT_EQ(PlaneIntersection::Parallel,
              GROUND.IntersectParam(t, ray(vec3(1, 2, 1), vec3(1, 0, 0)), vec3(1, 0, 0)));
    // Neither InPlane nor Parallel may write the parameter, so it still holds its starting value
    // after three calls.
    EXPECT_EQ(42.0f, t);
    // The parameter counts direction lengths, not distance: falling from y = 2 with a direction of
    // y = -4 takes t = 0.5.
    EXPECT_EQ(PlaneIntersection::Crossing,
              GROUND.IntersectParam(t, ray(vec3(1, 2, 1), vec3(0, -4, 0)), vec3(0, -4, 0)));
    EXPECT_FLOAT_EQ(0.5f, t);
}

TEST(PlaneTest, RayHitsFromMinusEpsilonOn) {
    struct Case {
        const char* name;
        ray r;
        bool hits;
        vec3 hit;
    };
    // A hit needs t no lower than about -EPSILON: a ray leaving from y = 1e-5 has t = -1e-5 and
    // hits, one from 1e-4 does not. A ray lying in the plane counts as a miss, because it has no
    // single hit point.
    const Case cases[] = {
        {"down onto the plane", ray(vec3(1, 5, 2), vec3(0, -1, 0)), true, {1, 0, 2}},
        {"oblique", ray(vec3(0, 2, 0), vec3(1, -1, 0)), true, {2, 0, 0}},
        {"starting on the plane", ray(vec3(3, 0, 0), vec3(0, 1, 0)), true, {3, 0, 0}},
        {"pointing away, 1e-5 off", ray(vec3(0, 1e-5f, 0), vec3(0, 1, 0)), true, {0, 0, 0}},
        {"pointing away", ray(vec3(0, 1e-4f, 0), vec3(0, 1, 0)), false, {}},
        {"lying in the plane", ray(vec3(0, 0, 0), vec3(1, 0, 0)), false, {}},
        {"parallel", ray(vec3(0, 1, 0), vec3(1, 0, 0)), false, {}},
    };
    for (const Case& c : cases) {
        vec3 hit(99, 99, 99);
        EXPECT_EQ(c.hits, GROUND.IntersectRay(hit, c.r)) << c.name;
        if (c.hits) { EXPECT_TRUE(Near(c.hit, hit)) << c.name; }
    }
}

TEST(PlaneTest, LineHitsAnywhereSegmentOnlyBetweenItsEnds) {
    struct Case {
        vec3 a, b;
        bool lineHits, segmentHits;
        vec3 hit;
    };
    // Here t = a.y / (a.y - b.y). From y = 3 to y = 1 that is 3 / 2 = 1.5, so the line hits at x =
    // 1.5 * 2 = 3, past the end of the segment.
    const Case cases[] = {
        {{0, 1, 0}, {0, -1, 0}, true, true, {0, 0, 0}},
        {{0, 3, 0}, {2, 1, 0}, true, false, {3, 0, 0}},     // t = 1.5
        {{0, -1, 0}, {0, -3, 0}, true, false, {0, 0, 0}},   // t = -0.5
        {{0, 1, 0}, {0, -1e-5f, 0}, true, true, {0, 0, 0}}, // within the segment
        {{5, 1, 0}, {5, 1e-5f, 0}, true, true, {5, 0, 0}},  // t = 1 + 1e-5
        {{5, 1, 0}, {5, 1e-3f, 0}, true, false, {5, 0, 0}}, // t = 1.001
        {{0, 1, 0}, {1, 1, 0}, false, false, {}},           // parallel
    };
    for (const Case& c : cases) {
        vec3 hit(99, 99, 99);
        EXPECT_EQ(c.lineHits, GROUND.IntersectLine(hit, c.a, c.b)) << test::Describe(c.a);
        if (c.lineHits) { EXPECT_TRUE(Near(c.hit, hit)) << test::Describe(c.a); }
        EXPECT_EQ(c.segmentHits, GROUND.IntersectSegment(hit, c.a, c.b)) << test::Describe(c.a);
    }
}

TEST(PlaneTest, RayTransformedCarriesOriginAsPointAndDirectionAsVector) {
    mat4x4 m;
    m.RotationAxis(vec3::UNIT_Y, 1.5707964f);
    m.SetTranslation(vec3(10, 0, 0));
    ray out;
    // The origin turns to (0, 0, -1) and then moves by the translation to (10, 0, -1); the
    // direction turns only.
    ray::Transformed(out, ray(vec3(1, 0, 0), vec3(1, 0, 0)), m);
    EXPECT_TRUE(Near(vec3(10, 0, -1), out.Origin, 1e-6f));
    EXPECT_TRUE(Near(vec3(0, 0, -1), out.Direction, 1e-6f));

    // FromDirection normalises, and gives a zero direction for input shorter than EPSILON. The
    // constructor keeps the length it is given, as the last check shows.
    const ray r = ray::FromDirection(vec3(1, 2, 3), vec3(0, 0, -4));
    EXPECT_TRUE(Near(vec3(0, 0, -1), r.Direction));
    EXPECT_TRUE(Near(vec3(0, 0, 0), ray::FromDirection(vec3(), vec3(1e-5f, 0, 0)).Direction));
    EXPECT_TRUE(Near(vec3(0, 0, -4), ray(vec3(), vec3(0, 0, -4)).Direction));
}

} // namespace
} // namespace math
