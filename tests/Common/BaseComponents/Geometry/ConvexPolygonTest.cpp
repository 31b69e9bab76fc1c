#include "Common/BaseComponents/Geometry/ConvexPolygon.h"

#include <cmath>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "MeshTestSupport.h"

namespace math {
namespace {

void ExpectPoints(const ConvexPolygon& polygon, std::initializer_list<vec2> expected,
                  float tolerance = 1e-5f) {
    ASSERT_EQ(polygon.GetSize(), expected.size());
    std::size_t i = 0;
    for (const vec2& p : expected) {
        EXPECT_NEAR(polygon[i].x, p.x, tolerance) << "point " << i;
        EXPECT_NEAR(polygon[i].y, p.y, tolerance) << "point " << i;
        ++i;
    }
}

TEST(ConvexPolygonTest, MakersGiveFourCornersWithTheInsideOnTheRight) {
    ExpectPoints(ConvexPolygon::FromRect(vec2(10, 20), vec2(1, 2)),
                 {{11, 22}, {11, 18}, {9, 18}, {9, 22}});
    ExpectPoints(ConvexPolygon::FromBox(box(vec3(10, 99, 20), vec3(1, 5, 2))),
                 {{11, 22}, {11, 18}, {9, 18}, {9, 22}});
    // A quarter turn: (x, y) -> (y, -x), then moved.
    ExpectPoints(ConvexPolygon::FromOrientedRect(vec2(0, 0), vec2(1, 2), vec2(5, 5), HALF_PI),
                 {{7, 4}, {3, 4}, {3, 6}, {7, 6}});
    ExpectPoints(
        ConvexPolygon::FromOrientedBox(box(vec3(0, 0, 0), vec3(1, 1, 2)), vec2(5, 5), HALF_PI),
        {{7, 4}, {3, 4}, {3, 6}, {7, 6}});
}

TEST(ConvexPolygonTest, InverseTransformUndoesTransform) {
    ConvexPolygon polygon{{1, 2}, {-3, 0.5f}, {4, -4}};
    polygon.Transform(vec2(7, -2), 0.8f);
    polygon.InverseTransform(vec2(7, -2), 0.8f);
    ExpectPoints(polygon, {{1, 2}, {-3, 0.5f}, {4, -4}});
}

TEST(ConvexPolygonTest, PushBackGrowsFromEightByDoubling) {
    ConvexPolygon polygon;
    polygon.PushBack(vec2(1, 1));
    EXPECT_EQ(polygon.GetCapacity(), 8u);
    for (int i = 0; i < 8; ++i)
        polygon.PushBack(vec2(float(i), 0));
    EXPECT_EQ(polygon.GetCapacity(), 16u);
    polygon.Reserve(40);
    EXPECT_EQ(polygon.GetCapacity(), 40u);
    EXPECT_EQ(polygon[0], vec2(1, 1));
}

TEST(ConvexPolygonTest, ClipHalfPlaneKeepsTheSideTheNormalPointsTo) {
    const vec2 onXAxis(0, 0), up(0, 1);
    ConvexPolygon out{{9, 9}};

    // Wholly on the kept side: unchanged.
    EXPECT_TRUE(ConvexPolygon::ClipHalfPlane(out, {{0, 1}, {2, 3}, {4, 1}}, onXAxis, up));
    ExpectPoints(out, {{0, 1}, {2, 3}, {4, 1}});

    // Wholly on the other side: nothing.
    EXPECT_FALSE(ConvexPolygon::ClipHalfPlane(out, {{0, -1}, {2, -3}, {4, -1}}, onXAxis, up));
    EXPECT_EQ(out.GetSize(), 0u);

    // Across: the crossings join the kept corners.
    EXPECT_TRUE(ConvexPolygon::ClipHalfPlane(out, {{0, -1}, {0, 1}, {2, 1}, {2, -1}}, onXAxis, up));
    ExpectPoints(out, {{0, 0}, {0, 1}, {2, 1}, {2, 0}});

    // A corner on the line is kept, and each edge touching there adds it again.
    EXPECT_TRUE(ConvexPolygon::ClipHalfPlane(out, {{0, 0}, {1, 1}, {-1, 1}}, onXAxis, up));
    ExpectPoints(out, {{0, 0}, {0, 0}, {1, 1}, {-1, 1}, {0, 0}});

    // An edge along the line adds nothing beyond its ends (the edges leaving them do).
    EXPECT_TRUE(ConvexPolygon::ClipHalfPlane(out, {{0, 0}, {2, 0}, {1, 1}}, onXAxis, up));
    ExpectPoints(out, {{0, 0}, {2, 0}, {2, 0}, {1, 1}, {0, 0}});

    // Fewer than two points: nothing, storage freed.
    out.Reserve(30);
    EXPECT_FALSE(ConvexPolygon::ClipHalfPlane(out, {{0, 5}}, onXAxis, up));
    EXPECT_EQ(out.GetCapacity(), 0u);
}

TEST(ConvexPolygonTest, AnEdgeRunningCloseToTheLineAddsNoPointOffItself) {
    // Both ends a thousandth above the line: their distances' product is below EPSILON, yet
    // the edge does not cross. Its "crossing" stays on the edge.
    const ConvexPolygon triangle{{0, 0.001f}, {1, 0.002f}, {0.5f, 1}};
    ConvexPolygon out;
    EXPECT_TRUE(ConvexPolygon::ClipHalfPlane(out, triangle, vec2(0, 0), vec2(0, 1)));
    for (const vec2& p : out.GetPoints()) {
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, 1.0f);
        EXPECT_GT(p.y, 0.0f);
    }
    const ConvexPolygon big = ConvexPolygon::FromRect(vec2(0.5f, 0.5f), vec2(2, 2));
    EXPECT_NEAR(big.OverlapArea(out), 0.49925f, 1e-5f);

    // The same with the polygon clipping in place.
    ConvexPolygon same = triangle;
    EXPECT_TRUE(ConvexPolygon::ClipHalfPlane(same, same, vec2(0, 0), vec2(0, 1)));
    EXPECT_EQ(same.GetPoints(), out.GetPoints());
}

TEST(ConvexPolygonTest, OverlapArea) {
    const ConvexPolygon square = ConvexPolygon::FromRect(vec2(0, 0), vec2(2, 2)); // area 16
    struct Case {
        const char* name;
        ConvexPolygon other;
        float area;
    } const cases[] = {
        {"smaller square inside", ConvexPolygon::FromRect(vec2(0.5f, -0.5f), vec2(1, 1)), 4},
        {"apart", ConvexPolygon::FromRect(vec2(10, 0), vec2(1, 1)), 0},
        {"half over the edge", ConvexPolygon::FromRect(vec2(2, 0), vec2(1, 1)), 2},
        {"over a corner", ConvexPolygon::FromRect(vec2(2, 2), vec2(1, 1)), 1},
        {"covering it", ConvexPolygon::FromRect(vec2(0, 0), vec2(5, 5)), 16},
        {"a diamond inside, either turn", {{0, 1}, {1, 0}, {0, -1}, {-1, 0}}, 2},
        {"a diamond inside, other turn", {{-1, 0}, {0, -1}, {1, 0}, {0, 1}}, 2},
        {"a turned square across the edge",
         ConvexPolygon::FromOrientedRect(vec2(0, 0), vec2(1, 1), vec2(2, 0), PI / 4), 2},
        {"touching along an edge", ConvexPolygon::FromRect(vec2(3, 0), vec2(1, 1)), 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(square.OverlapArea(c.other), c.area, 1e-4f) << c.name;
    }
    EXPECT_EQ((ConvexPolygon{{1, 1}}.OverlapArea(square)), 0.0f);
    EXPECT_EQ(ConvexPolygon().OverlapArea(square), 0.0f);
}

TEST(ConvexPolygonTest, MeshOverlapAreaSumsTheTrianglesOnTheGround) {
    // A 2 x 2 square at height 3 in two triangles, then a triangle whose third index lies
    // past the vertices.
    geometry::Mesh mesh = geometry::test::MakeMesh({{0, 3, 0}, {2, 3, 0}, {2, 3, 2}, {0, 3, 2}},
                                                   {0, 1, 2, 0, 2, 3, 0, 1, 9});
    mesh.SetType(geometry::LineStrip); // read as a triangle list all the same
    struct Case {
        const char* name;
        ConvexPolygon polygon;
        float area;
    } const cases[] = {
        {"enclosing", ConvexPolygon::FromRect(vec2(1, 1), vec2(5, 5)), 4},
        {"the half x < 1", ConvexPolygon::FromRect(vec2(0, 1), vec2(1, 5)), 2},
        {"a unit square inside", ConvexPolygon::FromRect(vec2(1, 1), vec2(0.5f, 0.5f)), 1},
        {"outside", ConvexPolygon::FromRect(vec2(-5, -5), vec2(1, 1)), 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.polygon.MeshOverlapArea(mesh), c.area, 1e-4f) << c.name;
    }
}

} // namespace
} // namespace math
