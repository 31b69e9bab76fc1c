/*
 * Calls BuildSectorGrid on sectors small enough to work out by hand and compares the points it
 * writes. With HALF_PI as the full angle and PI / 4 as the arc step, each half has one step, so
 * the arc alone is three points. The cases with edges add a run out from the centre and a run
 * back, in one continuous order. The last test covers step values that must throw common::failure.
 */
#include "Common/BaseComponents/Geometry/SectorGrid.h"

#include <cmath>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Math/MathConstants.h"

namespace geometry {
namespace {

using math::vec3;

// Checks each component on its own, so a failure shows the axis as well as the point named by
// `what`.
void ExpectNear(const vec3& actual, const vec3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

const vec3 kCentre(5, 1, -2);
// Sine and cosine of 45 degrees, so (-kHalfRoot, 0, kHalfRoot) has length 1 and can be scaled by
// the radius.
const float kHalfRoot = std::sqrt(0.5f);

TEST(SectorGridTest, ArcOnlyHasAPointEachSideOfTheMiddle) {
    // Starts with 20 points so that a final size of 3 proves the old contents are replaced, not
    // appended to.
    std::vector<vec3> points(20);
    BuildSectorGrid(points, kCentre, vec3(0, 0, 1), 10, math::HALF_PI, math::PI / 4, 5,
                    SectorEdges::Without);
    ASSERT_EQ(points.size(), 3u);
    // Turning about +Y takes +Z towards +X.
    ExpectNear(points[0], kCentre + vec3(-kHalfRoot, 0, kHalfRoot) * 10, "minus side");
    ExpectNear(points[1], kCentre + vec3(0, 0, 10), "middle");
    ExpectNear(points[2], kCentre + vec3(kHalfRoot, 0, kHalfRoot) * 10, "plus side");
}

TEST(SectorGridTest, EdgesRunFromTheCentreRoundTheArcAndBack) {
    std::vector<vec3> points;
    BuildSectorGrid(points, kCentre, vec3(0, 0, 1), 10, math::HALF_PI, math::PI / 4, 5,
                    SectorEdges::With);
    // Three points per edge at distances 0, 5 and 10, plus three on the arc: 3 + 3 + 3 = 9.
    ASSERT_EQ(points.size(), 9u);
    const vec3 minus(-kHalfRoot, 0, kHalfRoot), plus(kHalfRoot, 0, kHalfRoot);
    ExpectNear(points[0], kCentre, "centre first");
    ExpectNear(points[1], kCentre + minus * 5, "minus edge");
    ExpectNear(points[2], kCentre + minus * 10, "minus edge end");
    ExpectNear(points[3], points[2], "arc start repeats the edge end");
    ExpectNear(points[4], kCentre + vec3(0, 0, 10), "middle");
    ExpectNear(points[5], kCentre + plus * 10, "arc end");
    ExpectNear(points[6], kCentre + plus * 10, "plus edge end");
    ExpectNear(points[7], kCentre + plus * 5, "plus edge");
    ExpectNear(points[8], kCentre, "centre last");
}

TEST(SectorGridTest, EachHalfOfTheArcHasWholeEvenSteps) {
    // 45 degrees each side and a step of 10: floor(45 / 10) = 4 steps of 11.25 degrees.
    std::vector<vec3> points;
    BuildSectorGrid(points, vec3(), vec3(1, 0, 0), 3, math::HALF_PI, math::PI / 18, 7,
                    SectorEdges::Without);
    ASSERT_EQ(points.size(), 9u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].Length(), 3.0f, 1e-4f);
        // PI / 16 is 11.25 degrees: i = 0 gives -45 degrees, i = 4 the middle and i = 8 gives +45.
        const float expected = (float(i) - 4) * math::PI / 16;
        // A turn about +Y takes +X towards -Z, so z is negated to make the angle rise with the
        // index.
        EXPECT_NEAR(std::atan2(-points[i].z, points[i].x), expected, 1e-4f) << i;
    }
}

TEST(SectorGridTest, StepsThatAreNotPositiveAreRefused) {
    std::vector<vec3> points;
    EXPECT_THROW(BuildSectorGrid(points, vec3(), vec3(0, 0, 1), 10, 1, 0, 5, SectorEdges::With),
                 common::failure);
    EXPECT_THROW(BuildSectorGrid(points, vec3(), vec3(0, 0, 1), 10, 1, 0.1f, -1, SectorEdges::With),
                 common::failure);
    // Both steps are positive here, but 1e30 / 1e-30 is beyond the range of a float, so no usable
    // number of edge points exists.
    EXPECT_THROW(
        BuildSectorGrid(points, vec3(), vec3(0, 0, 1), 1e30f, 1, 0.1f, 1e-30f, SectorEdges::With),
        common::failure);
}

} // namespace
} // namespace geometry
