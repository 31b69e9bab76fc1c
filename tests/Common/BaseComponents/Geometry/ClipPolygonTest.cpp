// The polygon clipper and the triangles made of its results.
#include "Common/BaseComponents/Geometry/ClipPolygon.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ClipPolygonTestSupport.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Math/Box.h"

namespace geometry {
namespace {

using test::Covers;
using test::MakePolygon;
using test::Rectangle;
using test::TwiceArea;

// Every triangle counter-clockwise and inside the expected cover (slivers below the given
// area aside: rounding may set their middle just outside); returns their total area.
double CheckTriangles(const PolygonTriangles& triangles, const ClipPolygon& cover,
                      double sliverArea = 0.0) {
    // The callers compare this total with the area of the cover. Together with the centre check it
    // shows gaps, and triangles that stray outside.
    double total = 0.0;
    for (const TriangleIndices& t : triangles.Triangles) {
        for (std::uint32_t i : t)
            EXPECT_LT(i, triangles.Vertices.size());
        const PolygonVertex &a = triangles.Vertices[t[0]], &b = triangles.Vertices[t[1]],
                            &c = triangles.Vertices[t[2]];
        // Positive means counter-clockwise: (0,0), (2,0), (0,2) gives 4, which is an area of 2. A
        // clockwise or flat triangle fails the next check.
        const double twice = TwiceArea(a, b, c);
        EXPECT_GT(twice, 0.0);
        total += twice / 2.0;
        // The centre stands for the whole triangle. Slivers skip this test but still count in the
        // total, and with the default of 0 no triangle of positive area is excused.
        EXPECT_TRUE(twice / 2 < sliverArea ||
                    Covers(cover, (a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3))
            << "triangle centre (" << (a.x + b.x + c.x) / 3 << ", " << (a.y + b.y + c.y) / 3
            << ") outside, area " << twice / 2;
    }
    return total;
}

struct OperationCase {
    ClipOperation operation;
    double area;
};

TEST(PolygonClipTest, OperationsOfTwoOverlappingSquares) {
    const ClipPolygon a = MakePolygon({Rectangle(0, 0, 2, 2)});
    const ClipPolygon b = MakePolygon({Rectangle(1, 1, 3, 3)});
    // Each square has area 4 and they share 1, so the difference is 4 - 1, exclusive or is 3 + 3
    // and the union is 4 + 4 - 1.
    const OperationCase cases[] = {
        {ClipOperation::Difference, 3},
        {ClipOperation::Intersection, 1},
        {ClipOperation::ExclusiveOr, 6},
        {ClipOperation::Union, 7},
    };
    for (const OperationCase& c : cases) {
        ClipPolygon result;
        ClipPolygons(c.operation, a, b, result);
        EXPECT_DOUBLE_EQ(GetPolygonArea(result), c.area) << static_cast<int>(c.operation);

        PolygonTriangles triangles;
        ClipToTriangles(c.operation, a, b, triangles);
        // The clipper's own result serves as the cover, so both routes from the same input must
        // agree.
        EXPECT_DOUBLE_EQ(CheckTriangles(triangles, result), c.area)
            << static_cast<int>(c.operation);
    }
}

TEST(PolygonClipTest, APolygonInsideLeavesAHole) {
    const ClipPolygon square = MakePolygon({Rectangle(0, 0, 4, 4)});
    const ClipPolygon inner = MakePolygon({Rectangle(1, 1, 2, 3)});
    ClipPolygon result;
    ClipPolygons(ClipOperation::Difference, square, inner, result);
    ASSERT_EQ(result.Contours.size(), 2u);
    // One contour is the outline and one the hole; their order is left open.
    EXPECT_NE(result.Contours[0].IsHole, result.Contours[1].IsHole);
    // 16 - 2: the hole has to be subtracted, since adding it would give 18.
    EXPECT_DOUBLE_EQ(GetPolygonArea(result), 14.0);

    PolygonTriangles triangles;
    ClipToTriangles(ClipOperation::Difference, square, inner, triangles);
    EXPECT_DOUBLE_EQ(CheckTriangles(triangles, result), 14.0);
}

TEST(PolygonClipTest, InputContoursCombineByTheEvenOddRule) {
    // An outline and a contour inside it, whatever its flag, make a ring.
    const ClipPolygon ring = MakePolygon({Rectangle(0, 0, 4, 4), Rectangle(1, 1, 3, 3, false)});
    // Encloses the inputs below, so intersecting with it gives back their own area and shows how
    // their contours combine.
    const ClipPolygon all = MakePolygon({Rectangle(-1, -1, 7, 7)});
    ClipPolygon result;
    ClipPolygons(ClipOperation::Intersection, all, ring, result);
    EXPECT_DOUBLE_EQ(GetPolygonArea(result), 12.0); // 16 - 4

    // Islands in holes: three nested squares.
    const ClipPolygon nested =
        MakePolygon({Rectangle(0, 0, 6, 6), Rectangle(1, 1, 5, 5, true), Rectangle(2, 2, 4, 4)});
    // The result still holds the ring from the call before. It must be replaced, or the area would
    // not come out at 24.
    ClipPolygons(ClipOperation::Intersection, all, nested, result);
    EXPECT_DOUBLE_EQ(GetPolygonArea(result), 36.0 - 16.0 + 4.0);
    PolygonTriangles triangles;
    ClipToTriangles(ClipOperation::Intersection, all, nested, triangles);
    EXPECT_DOUBLE_EQ(CheckTriangles(triangles, result), 24.0);
}

// Random triangles against random (often self-crossing) polygons, every operation: the
// triangles always tile what the clipper returned (up to the rounding of the points where
// polygons with holes are sliced).
TEST(PolygonClipTest, TrianglesTileEveryResult) {
    // A fixed seed gives the same polygons in every run, so a failing round number can be
    // reproduced.
    std::uint32_t state = 2024;
    auto next = [&state](double range) {
        // Unsigned arithmetic wraps, which the generator relies on. Bits 16 to 30 are then scaled
        // to 0 up to and including the range: the first state is 435693323, its bits give 6648,
        // and next(10) returns about 2.03.
        state = state * 214013u + 2531011u;
        return range * (((state >> 16) & 0x7fff) / 32767.0);
    };
    for (int round = 0; round < 500; ++round) {
        PolygonContour triangle;
        for (int i = 0; i < 3; ++i)
            triangle.Vertices.push_back({next(10), next(10)});
        PolygonContour clip;
        // Between 3 and 12 points; 12 needs the largest draw, as the cast drops the fraction.
        const int points = 3 + static_cast<int>(next(9));
        // These corners run from -1 to 11, one unit beyond the triangle's range on either side, so
        // some cuts pass wholly outside it.
        for (int i = 0; i < points; ++i)
            clip.Vertices.push_back({next(12) - 1, next(12) - 1});
        const ClipPolygon subject = MakePolygon({triangle}), cutter = MakePolygon({clip});
        for (ClipOperation operation : {ClipOperation::Difference, ClipOperation::Intersection,
                                        ClipOperation::ExclusiveOr, ClipOperation::Union}) {
            ClipPolygon result;
            ClipPolygons(operation, subject, cutter, result);
            PolygonTriangles triangles;
            ClipToTriangles(operation, subject, cutter, triangles);
            const double area = GetPolygonArea(result);
            // Allows for rounded points in the area. Triangles under 1e-6 may have their centre
            // outside the result.
            EXPECT_NEAR(CheckTriangles(triangles, result, 1e-6), area, 1e-5)
                << "round " << round << ", operation " << static_cast<int>(operation);
        }
    }
}

TEST(PolygonClipTest, BoxToPolygonKeepsThePartOverTheFootprint) {
    const ClipPolygon subject = MakePolygon({Rectangle(0, 0, 4, 4)});
    ClipPolygon result;
    // The box is given by centre and half size: x covers 4 ± 1 and z covers 1 ± 2. Its height, y
    // from 50 to 150, plays no part, and z becomes the polygon's y.
    BoxToPolygon(subject, result, math::box(math::vec3(4, 100, 1), math::vec3(1, 50, 2)));
    EXPECT_DOUBLE_EQ(GetPolygonArea(result), 3.0); // x in [3, 4], z in [0, 3]
}

TEST(PolygonClipTest, CoordinatesLieOnAFineGrid) {
    const ClipPolygon a = MakePolygon({{{{0.1, 0.2}, {1.3, 0.2}, {0.1, 2.7}}, false}});
    const ClipPolygon none;
    ClipPolygon result;
    // A union with nothing returns the shape itself, so what differs in the corners comes from the
    // grid.
    ClipPolygons(ClipOperation::Union, a, none, result);
    ASSERT_EQ(result.Contours.size(), 1u);
    for (const PolygonVertex& v : result.Contours[0].Vertices) {
        // Compares with a tolerance because snapping to the grid may shift a coordinate slightly.
        // Any order of the corners passes.
        const bool known = (std::fabs(v.x - 0.1) < 1e-6 || std::fabs(v.x - 1.3) < 1e-6) &&
                           (std::fabs(v.y - 0.2) < 1e-6 || std::fabs(v.y - 2.7) < 1e-6);
        EXPECT_TRUE(known) << v.x << ", " << v.y;
    }
    // The same result object is used again and has to come back empty.
    ClipPolygons(ClipOperation::Intersection, a, none, result);
    EXPECT_TRUE(result.Contours.empty());
}

TEST(PolygonClipTest, CoordinatesOutsideTheRangeAreRefused) {
    const ClipPolygon square = MakePolygon({Rectangle(0, 0, 1, 1)});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN compares false with everything, so a range check has to be written to catch it too.
    for (double bad : {nan, 1e13, -1e13, std::numeric_limits<double>::infinity()}) {
        const ClipPolygon clip = MakePolygon({{{{0, 0}, {bad, 0}, {0, 1}}, false}});
        ClipPolygon result;
        EXPECT_THROW(ClipPolygons(ClipOperation::Difference, square, clip, result), common::failure)
            << bad;
    }
    // Far but within range.
    ClipPolygon result;
    // 1e11 is accepted while 1e13 is refused. A double holds 1e11 + 1 exactly, so the far square
    // keeps its width of 1 and the areas add up to 2.
    ClipPolygons(ClipOperation::Union, square, MakePolygon({Rectangle(1e11, 0, 1e11 + 1, 1)}),
                 result);
    EXPECT_DOUBLE_EQ(GetPolygonArea(result), 2.0);
}

TEST(PolygonClipTest, ClearAndFree) {
    ClipPolygon polygon = MakePolygon({Rectangle(0, 0, 1, 1), Rectangle(2, 2, 3, 3)});
    // Clearing removes the contours but keeps their storage for the next use; FreePolygon below
    // gives the storage back as well.
    ClearPolygon(polygon);
    EXPECT_TRUE(polygon.Contours.empty());
    EXPECT_GE(polygon.Contours.capacity(), 2u);
    FreePolygon(polygon);
    EXPECT_EQ(polygon.Contours.capacity(), 0u);

    // A freed polygon can be filled again. The corners take x and z and drop the height 9, so (5,
    // 9, 6) becomes (5, 6). All three lie on one line, and are still kept as three vertices.
    TriangleToPolygon(polygon, math::vec3(1, 9, 2), math::vec3(3, 9, 4), math::vec3(5, 9, 6));
    ASSERT_EQ(polygon.Contours.size(), 1u);
    EXPECT_FALSE(polygon.Contours[0].IsHole);
    ASSERT_EQ(polygon.Contours[0].Vertices.size(), 3u);
    EXPECT_EQ(polygon.Contours[0].Vertices[2].x, 5.0);
    EXPECT_EQ(polygon.Contours[0].Vertices[2].y, 6.0);
}

} // namespace
} // namespace geometry
