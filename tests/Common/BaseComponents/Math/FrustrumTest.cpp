/*
 * Checks the view volume that Update derives from a position, three axes and the lens fields,
 * first its corners and planes and then the queries that rely on them. The fields must be set
 * before Update, since the corners and planes are computed there. The perspective tests share one
 * volume from MakePerspective; the orthographic test fills in its own.
 */
#include "Common/BaseComponents/Math/Frustrum.h"

#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace math {
namespace {

using test::Near;

// Eye at the origin looking along +Z, up +Y, right +X; 90 degrees high, twice as wide,
// near 1, far 10.
frustrum MakePerspective() {
    frustrum f;
    f.Aspect = 2.0f;
    f.FovY = PI / 2;
    // A negative Height goes with a perspective volume sized by FovY; the orthographic test does
    // the reverse.
    f.Height = -1.0f;
    f.ZNear = 1.0f;
    f.ZFar = 10.0f;
    f.Update(vec3(0, 0, 0), vec3(0, 0, 1), vec3(0, 1, 0), vec3(1, 0, 0));
    return f;
}

TEST(FrustrumTest, PerspectiveCornersAndPlanes) {
    const frustrum f = MakePerspective();
    // Half the height is tan(45 degrees) times the depth, and the aspect doubles it for the width:
    // 1 and 2 at depth 1, 10 and 20 at depth 10.
    const vec3 corners[8] = {{-2, 1, 1},    {2, 1, 1},    {2, -1, 1},    {-2, -1, 1},
                             {-20, 10, 10}, {20, 10, 10}, {20, -10, 10}, {-20, -10, 10}};
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(Near(corners[i], f.Corners[i], 1e-5f)) << i;

    const float r5 = std::sqrt(5.0f), r2 = std::sqrt(2.0f);
    // The normals point into the volume. The left side runs along x = -2z, which gives (1, 0, 2) /
    // sqrt(5); the top runs along y = z, which gives (0, -1, 1) / sqrt(2).
    const vec3 normals[6] = {{0, 0, 1},
                             {0, 0, -1},
                             {1 / r5, 0, 2 / r5},
                             {0, -1 / r2, 1 / r2},
                             {-1 / r5, 0, 2 / r5},
                             {0, 1 / r2, 1 / r2}};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(Near(normals[i], f.Planes[i].Normal, 1e-6f)) << i;
    EXPECT_TRUE(Near(vec3(0, 0, 1), f.Planes[frustrum::NEAR_PLANE].Point));
    EXPECT_TRUE(Near(vec3(0, 0, 10), f.Planes[frustrum::FAR_PLANE].Point));
}

TEST(FrustrumTest, OrthographicCornersShareTheirHalfVectors) {
    frustrum f;
    f.Aspect = 2.0f;
    f.FovY = -1.0f;
    // A height of 4 gives half extents of 2 and, with the aspect, 4. They are the same at both
    // depths, so the side planes are parallel to the view direction.
    f.Height = 4.0f;
    f.ZNear = 1.0f;
    f.ZFar = 10.0f;
    f.Update(vec3(0, 0, 0), vec3(0, 0, 1), vec3(0, 1, 0), vec3(1, 0, 0));
    EXPECT_TRUE(Near(vec3(-4, 2, 1), f.Corners[frustrum::NEAR_TOP_LEFT]));
    EXPECT_TRUE(Near(vec3(4, -2, 10), f.Corners[frustrum::FAR_BOTTOM_RIGHT]));
    EXPECT_TRUE(Near(vec3(1, 0, 0), f.Planes[frustrum::LEFT_PLANE].Normal));
    EXPECT_TRUE(Near(vec3(0, 1, 0), f.Planes[frustrum::BOTTOM_PLANE].Normal));
}

TEST(FrustrumTest, ContainsPointWithEpsilonOutside) {
    const frustrum f = MakePerspective();
    struct Case {
        const char* name;
        vec3 q;
        bool inside;
    };
    // At depth 5 the view reaches 10 sideways and 5 upwards, so -9.9 is inside while -10.1 and 5.1
    // are not.
    const Case cases[] = {
        {"centre", {0, 0, 5}, true},
        {"eye behind the near plane", {0, 0, 0}, false},
        {"on the near plane", {0, 0, 1}, true},
        {"1e-5 before the near plane", {0, 0, 0.99999f}, true},
        {"1e-3 before the near plane", {0, 0, 0.999f}, false},
        {"on the far plane", {0, 0, 10}, true},
        {"beyond the far plane", {0, 0, 10.001f}, false},
        {"a far corner", {20, -10, 10}, true},
        {"just inside the left plane", {-9.9f, 0, 5}, true},
        {"left of the view", {-10.1f, 0, 5}, false},
        {"above the view", {0, 5.1f, 5}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, f.ContainsPoint(c.q)) << c.name;
}

TEST(FrustrumTest, OverlapsBoxIsConservative) {
    const frustrum f = MakePerspective();
    struct Case {
        const char* name;
        box b;
        bool overlaps;
    };
    // A box is turned away when it lies wholly behind one plane. The last one has its nearest side
    // at x = -20.5, past the edge at -20, but its far end at z = 11.5 is in front of the left
    // plane and its near end at 9.5 is before the far plane. A true result can therefore be a
    // false alarm.
    const Case cases[] = {
        {"inside", box(vec3(0, 0, 5), vec3(1, 1, 1)), true},
        {"around the eye, reaching the near plane", box(vec3(0, 0, 0), vec3(1, 1, 1)), true},
        {"behind the eye", box(vec3(0, 0, -3), vec3(1, 1, 1)), false},
        {"beyond the far plane", box(vec3(0, 0, 12), vec3(1, 1, 1)), false},
        {"touching the far plane from outside", box(vec3(0, 0, 11), vec3(1, 1, 1)), true},
        {"straddling the left plane", box(vec3(-10, 0, 5), vec3(1, 1, 1)), true},
        {"left of the view", box(vec3(-20, 0, 5), vec3(1, 1, 1)), false},
        // Beyond the far-left edge, yet behind neither plane alone: passes.
        {"outside near an edge", box(vec3(-21.5f, 0, 10.5f), vec3(1, 1, 1)), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.overlaps, f.OverlapsBox(c.b)) << c.name;
}

} // namespace
} // namespace math
