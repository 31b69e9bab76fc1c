/*
 * Checks point-in-triangle tests in space and in the XY plane with points inside, on the edges and
 * slightly beyond them. Both forms accept points outside by a sliver within EPSILON and reject
 * triangles without area. The 2D form must also give the same answer for either winding and for
 * vec3 input.
 */
#include "Common/BaseComponents/Math/Triangle.h"

#include <gtest/gtest.h>

namespace math {
namespace {

TEST(TriangleTest, PointInTriangleWithEpsilonOnEveryWeight) {
    // A right triangle in the plane y = 2.
    const vec3 a(0, 2, 0), b(4, 2, 0), c(0, 2, 4);
    struct Case {
        vec3 q;
        bool inside;
    };
    // The weights are fractions of the side length 4: z = -1e-5 gives -2.5e-6, within EPSILON,
    // while x = 2.01 with z = 2 leaves 1 - 4.01 / 4 = -0.0025 and is outside.
    const Case cases[] = {
        {{1, 2, 1}, true},      {{0, 2, 0}, true},       {{4, 2, 0}, true},
        {{2, 2, 2}, true}, // on the hypotenuse
        {{2, 2, -1e-5f}, true}, {{2, 2, -1e-3f}, false}, {{-1e-3f, 2, 2}, false},
        {{2.01f, 2, 2}, false}, {{5, 2, 0}, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.inside, PointInTriangle(a, b, c, k.q)) << k.q.x << ", " << k.q.z;
    // Degenerate triangles contain nothing.
    EXPECT_FALSE(PointInTriangle(a, a, c, vec3(0, 2, 1)));
    // The point lies on the line through all three corners, yet zero area still means outside.
    EXPECT_FALSE(PointInTriangle(a, vec3(2, 2, 0), b, vec3(1, 2, 0)));
}

TEST(TriangleTest, PointInTriangle2DOnXAndY) {
    const vec2 a(0, 0), b(4, 0), c(0, 4);
    struct Case {
        vec2 q;
        bool inside;
    };
    const Case cases[] = {
        {{1, 1}, true},       {{2, 2}, true},       {{0, 0}, true},      {{-1e-5f, 1}, true},
        {{-1e-3f, 1}, false}, {{1, -1e-3f}, false}, {{2.01f, 2}, false}, {{3, 3}, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.inside, PointInTriangle2D(k.q, a, b, c)) << k.q.x << ", " << k.q.y;
        // Swapping two corners reverses the sign of the area, which must not change the answer.
        EXPECT_EQ(k.inside, PointInTriangle2D(k.q, a, c, b))
            << "other winding " << k.q.x << ", " << k.q.y;
        // The vec3 form ignores Z.
        EXPECT_EQ(k.inside, PointInTriangle2D(vec3(k.q.x, k.q.y, 7), vec3(0, 0, 1), vec3(4, 0, -3),
                                              vec3(0, 4, 9)));
    }
    EXPECT_FALSE(PointInTriangle2D(vec2(1, 1), a, a, c));
}

} // namespace
} // namespace math
