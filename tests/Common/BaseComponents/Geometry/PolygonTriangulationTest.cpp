/*
 * Checks that triangulating a polygon with holes covers it exactly once. No particular set of
 * triangles is expected: each triangle must turn counter-clockwise and have its centre in the
 * polygon, and the areas must add up to the outline less its holes. Areas are summed exactly in
 * 128-bit integers, while the inside test uses doubles.
 */
#include "Common/BaseComponents/Geometry/PolygonTriangulation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace geometry {
namespace {

using Wide = __int128;

// The shoelace sum, left undivided to stay an exact integer; a square of side 10 gives 200.
// Coordinates near 2^50 have products near 2^100, which need 128 bits. The sign is dropped, so
// rings of either turn give the same result.
Wide TwiceArea(const GridRing& ring) {
    Wide sum = 0;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        sum += Wide(ring[j].x) * ring[i].y - Wide(ring[i].x) * ring[j].y;
    return sum < 0 ? -sum : sum;
}

// Counts the edges crossed by a ray from the point towards larger x; an odd number means inside.
// An edge counts only if its ends lie on different sides of y, so horizontal edges are skipped and
// the division never meets a zero.
bool InsideRing(const GridRing& ring, double x, double y) {
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        if ((ring[i].y > y) != (ring[j].y > y) &&
            x < double(ring[j].x - ring[i].x) * (y - ring[i].y) / double(ring[j].y - ring[i].y) +
                    ring[i].x)
            inside = !inside;
    }
    return inside;
}

GridRing Reversed(GridRing ring) {
    std::reverse(ring.begin(), ring.end());
    return ring;
}

// Runs counter-clockwise from its lowest corner; Reversed gives the clockwise form.
GridRing Square(std::int64_t x, std::int64_t y, std::int64_t size) {
    return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
}

// A star-shaped outline of n points at pseudo-random distances from the centre.
GridRing Star(int n, std::int64_t scale) {
    // The fixed start value and the wrapping unsigned arithmetic give the same star on each run.
    // Radii lie between 0.3 and 1.0 times the scale, and the angle only grows, so the outline goes
    // round the centre once.
    GridRing ring;
    std::uint32_t state = 12345;
    for (int i = 0; i < n; ++i) {
        state = state * 214013u + 2531011u;
        const double radius = scale * (0.3 + 0.7 * ((state >> 16) & 0x7fff) / 32767.0);
        const double angle = 2 * 3.14159265358979 * i / n;
        ring.push_back(
            {std::llround(radius * std::cos(angle)), std::llround(radius * std::sin(angle))});
    }
    return ring;
}

// The first ring is the outline and the rest are holes, each in either turn.
struct Case {
    std::string name;
    std::vector<GridRing> rings;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

class TriangulationTest : public testing::TestWithParam<Case> {};

// The triangles cover the outline less its holes exactly once: each turns counter-clockwise,
// lies inside the outline and outside every hole, and their areas add up to the polygon's.
TEST_P(TriangulationTest, TrianglesTileThePolygon) {
    // Triangle indices number the points of all rings in one sequence, outline first. With a
    // square outline, the first point of the first hole is number 4.
    const std::vector<GridRing>& rings = GetParam().rings;
    std::vector<GridPoint> points;
    for (const GridRing& ring : rings)
        points.insert(points.end(), ring.begin(), ring.end());

    std::vector<TriangleIndices> triangles;
    TriangulatePolygon(rings, triangles);

    // For the square with a square hole this is 200 - 32 = 168, twice the true area of 84.
    Wide expected = TwiceArea(rings[0]);
    for (std::size_t r = 1; r < rings.size(); ++r)
        expected -= TwiceArea(rings[r]);
    Wide total = 0;
    for (const TriangleIndices& t : triangles) {
        // Must stop the test on failure, since the indices are used to read the points next.
        ASSERT_LT(std::max({t[0], t[1], t[2]}), points.size());
        const GridPoint &a = points[t[0]], &b = points[t[1]], &c = points[t[2]];
        // Computed exactly, so a flat triangle gives just 0 and fails along with clockwise ones.
        const Wide twice = Wide(b.x - a.x) * (c.y - a.y) - Wide(b.y - a.y) * (c.x - a.x);
        EXPECT_GT(twice, 0) << "triangle " << t[0] << " " << t[1] << " " << t[2];
        total += twice;
        // The centre of a triangle always lies inside it, so it avoids the doubtful cases on the
        // polygon's edges.
        const double cx = (double(a.x) + b.x + c.x) / 3, cy = (double(a.y) + b.y + c.y) / 3;
        EXPECT_TRUE(InsideRing(rings[0], cx, cy)) << cx << ", " << cy;
        for (std::size_t r = 1; r < rings.size(); ++r)
            EXPECT_FALSE(InsideRing(rings[r], cx, cy))
                << "in hole " << r << ": " << cx << ", " << cy;
    }
    // The comparison is exact; the doubles only make the message readable.
    EXPECT_TRUE(total == expected)
        << "areas differ: " << double(total) << " vs " << double(expected);
}

INSTANTIATE_TEST_SUITE_P(
    Polygons, TriangulationTest,
    testing::Values(
        Case{"triangle", {{{0, 0}, {4, 0}, {0, 3}}}},
        Case{"square clockwise", {Reversed(Square(0, 0, 10))}},
        Case{"L shape", {{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}}}},
        Case{"comb",
             {{{0, 0},
               {10, 0},
               {10, 5},
               {9, 5},
               {9, 1},
               {7, 1},
               {7, 5},
               {6, 5},
               {6, 1},
               {4, 1},
               {4, 5},
               {3, 5},
               {3, 1},
               {1, 1},
               {1, 5},
               {0, 5}}}},
        Case{"collinear and repeated points",
             {{{0, 0}, {2, 0}, {4, 0}, {4, 0}, {4, 4}, {2, 4}, {0, 4}, {0, 2}}}},
        Case{"square hole", {Square(0, 0, 10), Square(3, 3, 4)}},
        Case{"holes of either turn",
             {Square(0, 0, 20), Square(2, 2, 5), Reversed(Square(10, 10, 6))}},
        Case{"holes side by side",
             {Square(0, 0, 30), Square(5, 5, 5), Square(12, 5, 5), Square(19, 5, 5)}},
        Case{"hole near a notch",
             {{{0, 0}, {10, 0}, {10, 10}, {6, 10}, {5, 4}, {4, 10}, {0, 10}}, Square(1, 1, 2)}},
        Case{"star of 60 points", {Star(60, 1000)}},
        Case{"star with a hole at large coordinates",
             {Star(40, std::int64_t(1) << 50),
              Square(-(std::int64_t(1) << 44), -(std::int64_t(1) << 44), std::int64_t(1) << 45)}}));

// Covers no rings at all, a ring of two points, and three points on one line. None of them may
// throw or add a triangle.
TEST(TriangulationTest, TooFewPointsGiveNothing) {
    std::vector<TriangleIndices> triangles;
    TriangulatePolygon({}, triangles);
    TriangulatePolygon({{{0, 0}, {1, 1}}}, triangles);
    TriangulatePolygon({{{0, 0}, {1, 1}, {2, 2}}}, triangles); // no area
    EXPECT_TRUE(triangles.empty());
}

} // namespace
} // namespace geometry
