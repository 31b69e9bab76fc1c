/*
 * Checks a box held as a centre and half extents: how it is built, merged and transformed, then
 * how it answers overlap, containment and distance queries. Many tests walk a table of cases
 * against the shared UNIT box, whose faces lie at -1 and 1, so expected results can be worked out
 * by hand. Offsets of 1e-5 stand for "within tolerance" and 1e-4 or 1e-3 for "beyond it";
 * DistanceXZ and the Z slab of IntersectRay are held to no tolerance at all. UNIT is const and
 * each test builds its other objects itself, so the tests do not depend on their order.
 */
#include "Common/BaseComponents/Math/Box.h"

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/BaseComponents/Math/Ray.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace math {
namespace {

using test::Near;

// The unit box: centre 0, half extents 1.
const box UNIT(vec3(0, 0, 0), vec3(1, 1, 1));

// Puts the value on one axis and zero on the other two, so one loop can cover X, Y and Z. An axis
// outside 0 to 2 gives the zero vector.
vec3 Along(int axis, float value) {
    return vec3(axis == 0 ? value : 0.0f, axis == 1 ? value : 0.0f, axis == 2 ? value : 0.0f);
}

TEST(BoxTest, CornersSetAndSupportPoint) {
    box b;
    // The centre is the midpoint and the size is half the difference: on X, (1 + 3) / 2 = 2 and (3
    // - 1) / 2 = 1.
    b.SetFromCorners(vec3(1, 2, 3), vec3(3, 6, 9));
    EXPECT_TRUE(Near(vec3(2, 4, 6), b.Origin));
    EXPECT_TRUE(Near(vec3(1, 2, 3), b.Size));
    EXPECT_TRUE(Near(vec3(1, 2, 3), b.GetMin()));
    EXPECT_TRUE(Near(vec3(3, 6, 9), b.GetMax()));

    // Negative half extents are stored as their absolute values, which keeps GetMin below GetMax.
    b.Set(vec3(1, 1, 1), vec3(-2, 3, -4));
    EXPECT_TRUE(Near(vec3(2, 3, 4), b.Size));

    // 1 + 4 + 9 = 14; no square root is taken.
    EXPECT_FLOAT_EQ(14.0f, UNIT.CenterDistanceSquared(vec3(1, 2, 3)));

    // A zero component of the normal keeps the centre's coordinate.
    const box c(vec3(10, 20, 30), vec3(1, 2, 3));
    // The sign of each normal component picks the side: 10 + 1 = 11, 20 - 2 = 18, and Z stays 30.
    EXPECT_TRUE(Near(vec3(11, 18, 30), c.SupportPoint(vec3(1, -1, 0))));
    // Magnitude plays no part and zero is matched exactly: 1e-30 still counts as positive and
    // gives 30 + 3 = 33.
    EXPECT_TRUE(Near(vec3(9, 22, 33), c.SupportPoint(vec3(-0.1f, 5, 1e-30f))));
}

TEST(BoxTest, MergeEnclosesBothAndAnEmptyBoxTakesTheOther) {
    box merged;
    EXPECT_TRUE(merged.IsEmpty());
    merged.Merge(box(vec3(10, 0, 0), vec3(1, 1, 1)));
    EXPECT_TRUE(Near(vec3(10, 0, 0), merged.Origin));
    EXPECT_TRUE(Near(vec3(1, 1, 1), merged.Size));

    // On X the ranges 9..11 and -1..1 join to -1..11, and on Y -1..1 and 1..3 join to -1..3.
    merged.Merge(box(vec3(0, 2, 0), vec3(1, 1, 1)));
    EXPECT_TRUE(Near(vec3(-1, -1, -1), merged.GetMin()));
    EXPECT_TRUE(Near(vec3(11, 3, 1), merged.GetMax()));

    // Within EPSILON of zero everywhere counts as empty, so it is replaced, not grown.
    box tiny(vec3(0, 0, 0), vec3(0, 0.000001f, 0));
    EXPECT_TRUE(tiny.IsEmpty());
    // Growing from the origin would span 0..6 and put the centre at 3; a centre of 5 shows that
    // the old box was dropped.
    tiny.Merge(box(vec3(5, 5, 5), vec3(1, 1, 1)));
    EXPECT_TRUE(Near(vec3(5, 5, 5), tiny.Origin));
    // One half extent beyond the tolerance is enough to make a box non-empty, even a flat one.
    EXPECT_FALSE(box(vec3(0, 0, 0), vec3(0, 0.01f, 0)).IsEmpty());
}

TEST(BoxTest, TransformEnclosesTheCarriedBox) {
    mat4x4 m;
    // A quarter turn about Y carries the centre (1, 0, 0) to (0, 0, -1), and the translation then
    // moves it to (10, 0, -1). The X and Z half extents trade places, so (1, 2, 3) becomes (3, 2,
    // 1).
    m.RotationAxis(vec3::UNIT_Y, PI / 2);
    m.SetTranslation(vec3(10, 0, 0));
    const box b = box::Transform(box(vec3(1, 0, 0), vec3(1, 2, 3)), m);
    EXPECT_TRUE(Near(vec3(10, 0, -1), b.Origin, 1e-5f));
    EXPECT_TRUE(Near(vec3(3, 2, 1), b.Size, 1e-5f));

    // At 45 degrees a unit half extent reaches cos + sin = 1.414 along X and Y, so the enclosing
    // box grows while Z stays 1. The centre is not checked here.
    m.RotationAxis(vec3::UNIT_Z, PI / 4);
    const box r = box::Transform(UNIT, m);
    EXPECT_TRUE(Near(vec3(std::sqrt(2.0f), std::sqrt(2.0f), 1), r.Size, 1e-5f));
}

TEST(BoxTest, FacesWithinEpsilonTouch) {
    // Gap between the unit box and a second unit box along each axis.
    struct Case {
        float gap;
        bool overlaps;
    };
    const Case cases[] = {
        {-0.5f, true}, {0.0f, true}, {1e-5f, true}, {1e-4f, false}, {1.0f, false}};
    for (int axis = 0; axis < 3; ++axis)
        for (const Case& c : cases) {
            // Two half extents of 1 add up to 2, so centres 2 + gap apart leave exactly that gap
            // between the faces; a negative gap means penetration.
            const box other(Along(axis, 2.0f + c.gap), vec3(1, 1, 1));
            EXPECT_EQ(c.overlaps, UNIT.Overlaps(other)) << "axis " << axis << " gap " << c.gap;
            // The answer must not depend on which box is asked, nor, as the next case shows, on
            // which side the other box lies.
            EXPECT_EQ(c.overlaps, other.Overlaps(UNIT)) << "axis " << axis << " gap " << c.gap;
            const box below(Along(axis, -2.0f - c.gap), vec3(1, 1, 1));
            EXPECT_EQ(c.overlaps, UNIT.Overlaps(below)) << "axis " << axis << " gap -" << c.gap;
        }
}

TEST(BoxTest, ContainsWithinEpsilon) {
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_TRUE(UNIT.Contains(Along(axis, 1.0f)));
        EXPECT_TRUE(UNIT.Contains(Along(axis, -1.00001f)));
        EXPECT_FALSE(UNIT.Contains(Along(axis, 1.0001f)));
    }
    // The ground point is (x, z): Y plays no part.
    const box b(vec3(0, 100, 10), vec3(1, 0, 1));
    // The box covers x -1..1 and z 9..11. Its height of 100 and zero Y extent would rule out a
    // test that looked at Y.
    EXPECT_TRUE(b.ContainsXZ(vec2(0.5f, 10.5f)));
    EXPECT_TRUE(b.ContainsXZ(vec2(1.00001f, 11.00001f)));
    // The second component is z: 0.5 lies well below 9.
    EXPECT_FALSE(b.ContainsXZ(vec2(0.5f, 0.5f)));
    EXPECT_FALSE(b.ContainsXZ(vec2(1.0001f, 10)));
}

TEST(BoxTest, DistanceXZIsSignedOffsetOutside) {
    const box b(vec3(0, 5, 10), vec3(1, 1, 2));
    struct Case {
        // Both vectors hold (x, z), so their y member is the offset along Z.
        vec2 q;
        vec2 expected;
    };
    // The box spans x -1..1 and z 8..12. Each component is measured from the nearer face and keeps
    // its sign: for (-4, 13), -4 + 1 = -3 and 13 - 12 = 1. Between the faces it is zero.
    const Case cases[] = {
        {{0, 10}, {0, 0}},
        {{3, 10}, {2, 0}},
        {{-4, 13}, {-3, 1}},
        {{0.5f, 7}, {0, -1}},
        {{1.00001f, 12}, {1.00001f - 1.0f, 0}}, // no tolerance
    };
    for (const Case& c : cases) {
        // Starting from 99 proves that the method writes both components, including the zeros for
        // a point inside.
        vec2 out(99, 99);
        b.DistanceXZ(out, c.q);
        EXPECT_FLOAT_EQ(c.expected.x, out.x);
        EXPECT_FLOAT_EQ(c.expected.y, out.y);
    }
}

TEST(BoxTest, SphereTestsAndClosestPoint) {
    struct Case {
        vec3 centre;
        float radius;
        bool overlaps;
    };
    // The distance from the centre to the nearest box point decides, and equality counts as
    // overlap. From (2, 2, 0) that point is (1, 1, 0), at 1.4142, so a radius of 1.41 falls short;
    // from (2, 2, 2) the corner is 1.73 away, beyond a radius of 1.
    const Case cases[] = {
        {{0, 0, 0}, 0.1f, true}, // inside
        {{2, 0, 0}, 1.0f, true}, // touching a face
        {{2.001f, 0, 0}, 1.0f, false},
        {{2, 2, 0}, std::sqrt(2.0f), true}, // touching an edge
        {{2, 2, 0}, 1.41f, false},
        {{2, 2, 2}, 1.0f, false}, // within reach on each axis, not at the corner
        {{0, 0, 5}, 3.9f, false}, // rejected on one axis at once
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.overlaps, UNIT.OverlapsSphere(c.centre, c.radius)) << test::Describe(c.centre);

    vec3 closest;
    // The contact is the centre clamped to the box on each axis: 3 becomes 1, 0.5 stays and -5
    // becomes -1. A centre already inside comes back unchanged.
    EXPECT_TRUE(UNIT.SphereContact(closest, vec3(3, 0.5f, -5), 10.0f));
    EXPECT_TRUE(Near(vec3(1, 0.5f, -1), closest));
    EXPECT_TRUE(UNIT.SphereContact(closest, vec3(0.25f, 0.5f, 0), 0.1f));
    EXPECT_TRUE(Near(vec3(0.25f, 0.5f, 0), closest));
}

TEST(BoxTest, OverlapsRayBySeparatingAxes) {
    struct Case {
        const char* name;
        ray r;
        bool overlaps;
    };
    // Directions need not have unit length. The diagonal miss reaches x = -1 at y = 4, above the
    // box; starting 4 lower, the diagonal hit gets there at y = 0.
    const Case cases[] = {
        {"toward", ray(vec3(-5, 0, 0), vec3(1, 0, 0)), true},
        {"away", ray(vec3(-5, 0, 0), vec3(-1, 0, 0)), false},
        {"from inside, away", ray(vec3(0.5f, 0, 0), vec3(-1, 0, 0)), true},
        {"grazing within EPSILON", ray(vec3(-5, 1.00001f, 0), vec3(1, 0, 0)), true},
        {"passing above", ray(vec3(-5, 1.001f, 0), vec3(1, 0, 0)), false},
        {"diagonal miss", ray(vec3(-5, 0, 0), vec3(1, 1, 0)), false},
        {"diagonal through a corner", ray(vec3(-3, -3, -3), vec3(1, 1, 1)), true},
        {"diagonal hit", ray(vec3(-5, -4, 0), vec3(1, 1, 0)), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.overlaps, UNIT.OverlapsRay(c.r)) << c.name;
}

TEST(BoxTest, OverlapsSegmentBySeparatingAxes) {
    struct Case {
        const char* name;
        vec3 a, b;
        bool overlaps;
    };
    // Both corner cases have extents that overlap the box on X and Y, so the segment's slant must
    // decide. The box corner has x + y = 2: the line x + y = 2.5 passes outside it, and x + y =
    // 1.5 cuts it off.
    const Case cases[] = {
        {"through", {-5, 0, 0}, {5, 0, 0}, true},
        {"short of the box", {-5, 0, 0}, {-2, 0, 0}, false},
        {"ending on the face within EPSILON", {-5, 0, 0}, {-1.00001f, 0, 0}, true},
        {"ending short by 1e-3", {-5, 0, 0}, {-1.001f, 0, 0}, false},
        {"inside", {-0.5f, 0, 0}, {0.5f, 0.2f, 0}, true},
        {"across a corner", {0, 2.5f, 0}, {2.5f, 0, 0}, false},
        {"clipping a corner", {0, 1.5f, 0}, {1.5f, 0, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.overlaps, UNIT.OverlapsSegment(c.a, c.b)) << c.name;
}

TEST(BoxTest, IntersectRaySlabsTakeToleranceOnXAndYOnly) {
    struct Case {
        const char* name;
        ray r;
        bool hits;
        vec3 hit;
    };
    // The last slab entered gives the hit point: the oblique ray enters Y at t = 1 and X at t = 2,
    // hence (-1, 0, 0). From inside, the entry has t = -1, and the point behind the origin is
    // still reported as a hit. A ray let in by the tolerance keeps its own coordinate, 1.00001,
    // and is not moved onto the face.
    const Case cases[] = {
        {"head on", ray(vec3(-5, 0, 0), vec3(1, 0, 0)), true, {-1, 0, 0}},
        {"scaled direction", ray(vec3(0, 0, 7), vec3(0, 0, -2)), true, {0, 0, 1}},
        {"from inside: entry behind the origin",
         ray(vec3(0, 0, 0), vec3(1, 0, 0)),
         true,
         {-1, 0, 0}},
        {"pointing away", ray(vec3(-5, 0, 0), vec3(-1, 0, 0)), false, {}},
        {"parallel to the X faces, 1e-5 outside",
         ray(vec3(1.00001f, 0, -5), vec3(0, 0, 1)),
         true,
         {1.00001f, 0, -1}},
        {"parallel to the Y faces, 1e-5 outside",
         ray(vec3(0, -1.00001f, -5), vec3(0, 0, 1)),
         true,
         {0, -1.00001f, -1}},
        {"parallel to the Z faces, 1e-5 outside",
         ray(vec3(-5, 0, 1.00001f), vec3(1, 0, 0)),
         false,
         {}},
        {"parallel to the Z faces, on the face",
         ray(vec3(-5, 0, 1), vec3(1, 0, 0)),
         true,
         {-1, 0, 1}},
        {"parallel to the X faces, 1e-3 outside",
         ray(vec3(1.001f, 0, -5), vec3(0, 0, 1)),
         false,
         {}},
        {"oblique", ray(vec3(-3, -2, 0), vec3(1, 1, 0)), true, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        vec3 hit(99, 99, 99);
        EXPECT_EQ(c.hits, UNIT.IntersectRay(hit, c.r)) << c.name;
        // The point is compared for hits alone, so nothing is promised about it after a miss.
        if (c.hits) { EXPECT_TRUE(Near(c.hit, hit)) << c.name; }
    }
}

TEST(BoxTest, IntersectsPlaneByExtremeCorners) {
    EXPECT_TRUE(UNIT.IntersectsPlane(plane(vec3(0, 0, 0), vec3(0, 1, 0))));
    EXPECT_TRUE(UNIT.IntersectsPlane(plane(vec3(0, 1, 0), vec3(0, 1, 0)))); // touching
    EXPECT_TRUE(UNIT.IntersectsPlane(plane(vec3(0, -1, 0), vec3(0, 1, 0))));
    EXPECT_FALSE(UNIT.IntersectsPlane(plane(vec3(0, 1.001f, 0), vec3(0, 1, 0))));
    // Along (1, 1, 1) the extreme corners have x + y + z = 3 and -3. A plane with the sum 2.5 cuts
    // the box, while one with 3.5 lies past the corner.
    EXPECT_TRUE(UNIT.IntersectsPlane(plane(vec3(2.5f, 0, 0), Normalized(vec3(1, 1, 1)))));
    EXPECT_FALSE(UNIT.IntersectsPlane(plane(vec3(3.5f, 0, 0), Normalized(vec3(1, 1, 1)))));
}

TEST(BoxTest, OverlapsTriangleBySeparatingAxes) {
    struct Case {
        const char* name;
        vec3 a, b, c;
        bool overlaps;
    };
    // The slanted edge x + y = 2.5 clears the box corner, whose sum is 2, although the extents
    // overlap; at x + y = 2 it touches and counts. In the last case the plane x = 0 cuts the box,
    // but the triangle begins at z = 5.
    const Case cases[] = {
        {"crossing", {-2, 0, -2}, {2, 0, -2}, {0, 0, 2}, true},
        {"inside", {-0.5f, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, true},
        {"plane misses", {-2, 3, -2}, {2, 3, -2}, {0, 3, 2}, false},
        {"beside, extents overlap", {2.5f, 0, 0}, {0, 2.5f, 0}, {2.5f, 2.5f, 0}, false},
        {"touching a box edge", {2, 0, 0}, {0, 2, 0}, {2, 2, 0}, true},
        {"plane crosses, triangle far away", {0, -1, 5}, {0, 1, 5}, {0, 0, 6}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.overlaps, UNIT.OverlapsTriangle(c.a, c.b, c.c)) << c.name;
}

TEST(BoxTest, OverlapsTransformedOrientedBoxes) {
    struct Case {
        const char* name;
        float angle;
        vec3 position;
        bool overlaps;
    };
    // Turned by 45 degrees, the other box reaches 1.414 along X, so its corner meets the face at a
    // distance of 2.414: 2.4 overlaps and 2.43 does not. At (2.2, 0, 2.2) the centres are 3.11
    // apart along the diagonal, more than the 1 + 1.414 the boxes cover there.
    const Case cases[] = {
        {"same place", 0.0f, {0, 0, 0}, true},
        {"far: bounding spheres", 0.0f, {5, 0, 0}, false},
        {"faces touching", 0.0f, {2, 0, 0}, true},
        {"faces 1e-5 apart", 0.0f, {2.00001f, 0, 0}, true},
        {"faces 1e-3 apart", 0.0f, {0, 0, -2.001f}, false},
        // Rotated by 45 degrees: the axis-aligned extents overlap, but the other box's own
        // face separates them.
        {"rotated, separated along its own axis", PI / 4, {2.2f, 0, 2.2f}, false},
        {"rotated, overlapping", PI / 4, {1.2f, 0, 1.2f}, true},
        {"rotated, corner into a face", PI / 4, {2.4f, 0, 0}, true},
        {"rotated, corner short of a face", PI / 4, {2.43f, 0, 0}, false},
    };
    for (const Case& c : cases) {
        mat4x4 m;
        m.RotationAxis(vec3::UNIT_Y, c.angle);
        m.SetTranslation(c.position);
        EXPECT_EQ(c.overlaps, UNIT.OverlapsTransformed(UNIT, m)) << c.name;
    }
    // The other box's own centre is carried too.
    mat4x4 shift;
    shift.SetTranslation(vec3(3, 0, 0));
    // The centre moves from -2 to 1, so the box spans x 0.5..1.5 and overlaps. Using the
    // translation alone would put it at 3, out of reach.
    EXPECT_TRUE(UNIT.OverlapsTransformed(box(vec3(-2, 0, 0), vec3(0.5f, 0.5f, 0.5f)), shift));
}

} // namespace
} // namespace math
