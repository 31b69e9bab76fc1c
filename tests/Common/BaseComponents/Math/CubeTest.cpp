/*
 * Checks the two uses of a cube's faces: as planes that look inward, and as limits that cut a
 * segment down to the part inside. Both tests work from tables, with GetFacePlane and ClipSegment
 * called on const cubes.
 */
#include "Common/BaseComponents/Math/Cube.h"

#include "MathTestHelpers.h"

#include <gtest/gtest.h>

namespace math {
namespace {

using test::Near;

// Faces 0, 2 and 4 pass through the high corner and 1, 3 and 5 through the low one, in the axis
// order X, Z, Y. Any other index tried here gives a plane through the centre facing +Y.
TEST(CubeTest, FacePlanesPointInward) {
    struct Case {
        int face;
        vec3 point;
        vec3 normal;
    };
    // Centre (1, 2, 3), half edge 2: high corner (3, 4, 5), low corner (-1, 0, 1).
    const Case cases[] = {
        {0, {3, 4, 5}, {-1, 0, 0}}, {1, {-1, 0, 1}, {1, 0, 0}}, {2, {3, 4, 5}, {0, 0, -1}},
        {3, {-1, 0, 1}, {0, 0, 1}}, {4, {3, 4, 5}, {0, -1, 0}}, {5, {-1, 0, 1}, {0, 1, 0}},
        {6, {1, 2, 3}, {0, 1, 0}},  {-1, {1, 2, 3}, {0, 1, 0}},
    };
    const cube c(vec3(1, 2, 3), 2.0f);
    for (const Case& k : cases) {
        const plane p = c.GetFacePlane(k.face);
        EXPECT_TRUE(Near(k.point, p.Point)) << k.face;
        EXPECT_TRUE(Near(k.normal, p.Normal)) << k.face;
        // A positive distance puts the centre on the inner side.
        if (k.face >= 0 && k.face < 6) { EXPECT_GT(p.Distance(c.Center), 0.0f) << k.face; }
    }
    // Three half extents: the corners follow each axis.
    const cube b(vec3(0, 0, 0), vec3(1, 2, 3));
    EXPECT_TRUE(Near(vec3(1, 2, 3), b.GetFacePlane(0).Point));
    EXPECT_TRUE(Near(vec3(-1, -2, -3), b.GetFacePlane(5).Point));
}

TEST(CubeTest, ClipSegmentCutsToTheFaces) {
    struct Case {
        const char* name;
        vec3 a, b;
        bool remains;
        vec3 clippedA, clippedB;
    };
    // The edge case meets the cube at the single point (1, 1, 1), so nothing remains. The tiny
    // piece is rejected for its length, about 0.0007, although it lies inside.
    const Case cases[] = {
        {"through along X", {-10, 0, 0}, {10, 0, 0}, true, {-1, 0, 0}, {1, 0, 0}},
        {"reversed", {10, 0.5f, 0}, {-10, 0.5f, 0}, true, {1, 0.5f, 0}, {-1, 0.5f, 0}},
        {"inside, unchanged",
         {-0.5f, 0, 0},
         {0.5f, 0.5f, 0.5f},
         true,
         {-0.5f, 0, 0},
         {0.5f, 0.5f, 0.5f}},
        {"one end inside", {0, 0, 0}, {0, 5, 0}, true, {0, 0, 0}, {0, 1, 0}},
        {"diagonal", {-3, -3, -3}, {3, 3, 3}, true, {-1, -1, -1}, {1, 1, 1}},
        {"outside", {2, 2, 2}, {3, 3, 3}, false, {}, {}},
        {"beside", {-5, 1.5f, 0}, {5, 1.5f, 0}, false, {}, {}},
        {"grazing an edge", {0, 2, 1}, {2, 0, 1}, false, {}, {}},
        {"tiny piece inside", {0, 0, 0}, {0.0005f, 0.0005f, 0}, false, {}, {}},
    };
    const cube c(vec3(0, 0, 0), 1.0f);
    for (const Case& k : cases) {
        // ClipSegment moves both ends in place, hence the copies; the direction from a to b is
        // kept.
        vec3 a = k.a, b = k.b;
        EXPECT_EQ(k.remains, c.ClipSegment(a, b)) << k.name;
        if (k.remains) {
            EXPECT_TRUE(Near(k.clippedA, a)) << k.name;
            EXPECT_TRUE(Near(k.clippedB, b)) << k.name;
        }
    }
}

} // namespace
} // namespace math
