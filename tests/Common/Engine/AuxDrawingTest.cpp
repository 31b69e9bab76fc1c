// The auxiliary shapes of the renderer base, seen through the primitives they reach, and the
// console back end, where none reaches a batch.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/Engine/ConsoleRenderer.h"
#include "Common/Engine/Renderer.h"
#include "VectorAssertions.h"

namespace {

using math::color4;
using math::mat4x4;
using math::vec3;

// One primitive a shape reached.
struct Primitive {
    // Names which of the four overridden primitive calls made the record.
    std::string kind; // "line", "triangle", "lines", "strip"
    // A copy of the points, so the record stays valid after the caller's array is gone.
    std::vector<vec3> points;
    color4 color;
    mat4x4 world;
};

// Records the primitives; every shape is the base's.
template <class Base>
class RecordingAux : public Base {
public:
    // The four overrides replace the primitives and do not call Base, so nothing is drawn. Shape
    // methods inherited from Base arrive here through virtual dispatch, which shows what each
    // shape breaks down into.
    void AuxDrawLine(const vec3& from, const vec3& to, const color4& color,
                     const mat4x4& world) override {
        drawn.push_back({"line", {from, to}, color, world});
    }
    void AuxDrawFilledTriangle(const vec3& a, const vec3& b, const vec3& c, const color4& color,
                               const mat4x4& world) override {
        drawn.push_back({"triangle", {a, b, c}, color, world});
    }
    void AuxDrawLineStrip(const vec3* points, std::int32_t count, const color4& color,
                          const mat4x4& world) override {
        // Two pointers in braces pick the vector's range constructor and copy count points,
        // whereas the braces in AuxDrawLine list the points themselves. The count must not be
        // negative.
        drawn.push_back({"strip", {points, points + count}, color, world});
    }
    void AuxDrawLines(const vec3* points, std::int32_t count, const color4& color,
                      const mat4x4& world) override {
        drawn.push_back({"lines", {points, points + count}, color, world});
    }

    std::vector<std::string> Kinds() const {
        std::vector<std::string> kinds;
        for (const Primitive& p : drawn)
            kinds.push_back(p.kind);
        return kinds;
    }

    // Kept in call order, because the tests identify primitives by position. It grows until a test
    // clears it, so a recorder reused for another shape has to be cleared first.
    std::vector<Primitive> drawn;
};

// A minimal concrete renderer: clearing does nothing and the viewport is null, so the shapes under
// test have to work without one.
class ShapeRenderer : public render::Renderer {
public:
    void ClearView(std::uint32_t, const color4&, float, std::uint32_t) override {}
    const render::Viewport* GetViewport() const override { return nullptr; }
};

using Recorder = RecordingAux<ShapeRenderer>;

// The fill and line colours differ so that a swap of the two arguments is noticed.
const color4 kFill(0.5f, 0.5f, 0.5f, 1.0f);
const color4 kLine(1, 1, 0, 1);
// Not the identity, so a shape that loses its matrix is caught. The expected points below are all
// in local space, since shapes pass the matrix on rather than apply it.
const mat4x4 kWorld(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);

using engine_test::Near;

TEST(AuxDrawing, BoxesAndFrustumsAreTheirTwelveEdgesAndTwelveTriangles) {
    Recorder r;
    // The second vector holds half sizes: (1, 1, 2) gives edges of length 2, 2 and 4.
    const math::box box(vec3(1, 2, 3), vec3(1, 1, 2));
    r.AuxDrawBox(box, kLine, kWorld);
    ASSERT_EQ(std::vector<std::string>{"lines"}, r.Kinds());
    const std::vector<vec3>& edges = r.drawn[0].points;
    // Twelve edges of two points each, all sent in a single call as a line list.
    ASSERT_EQ(24u, edges.size());
    EXPECT_EQ(kWorld, r.drawn[0].world);
    // Every edge runs along one axis over the box's full extent.
    for (std::size_t i = 0; i < edges.size(); i += 2) {
        const vec3 d = edges[i + 1] - edges[i];
        const int axes = (d.x != 0) + (d.y != 0) + (d.z != 0);
        EXPECT_EQ(1, axes) << "edge " << i / 2;
        // Together with the check for one nonzero component, this ties the length to the axis: an
        // edge along x must measure 2 and one along z must measure 4. The exact comparison works
        // because the coordinates are small whole numbers.
        EXPECT_TRUE(std::fabs(d.x) == 2 || std::fabs(d.y) == 2 || std::fabs(d.z) == 4);
        // Edge ends lie on the box's surface, so Contains has to count the boundary as inside.
        EXPECT_TRUE(box.Contains(edges[i]) && box.Contains(edges[i + 1]));
    }

    r.drawn.clear();
    r.AuxDrawBoxFilled(box, kFill, kLine, kWorld);
    // Six faces of two triangles make 12, and one line list with all edges makes 13. The outline
    // comes last, at index 12.
    ASSERT_EQ(13u, r.drawn.size()) << "12 triangles, then the edges";
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ("triangle", r.drawn[i].kind);
        EXPECT_EQ(kFill, r.drawn[i].color);
    }
    EXPECT_EQ("lines", r.drawn[12].kind);
    EXPECT_EQ(kLine, r.drawn[12].color);

    math::frustrum frustum;
    frustum.Update(vec3(0, 0, 0), vec3(0, 0, 1), vec3(0, 1, 0), vec3(1, 0, 0));
    r.drawn.clear();
    r.AuxDrawFrustumFilled(frustum, kFill, kLine, kWorld);
    ASSERT_EQ(13u, r.drawn.size());
    ASSERT_EQ(24u, r.drawn[12].points.size());
    // Each corner ends three edges.
    for (const vec3& corner : frustum.Corners) {
        int ends = 0;
        for (const vec3& p : r.drawn[12].points)
            ends += p == corner;
        EXPECT_EQ(3, ends);
    }
}

TEST(AuxDrawing, ArcsDrawSegmentsPlusOnePointsOrNothing) {
    // The angles are in radians and may come in either order, as the case from 1 to 0 shows. A
    // span of 0.005 draws nothing while 0.01 still does, and a radius of 1e-7 counts as zero. Zero
    // or negative segment counts draw nothing.
    struct Case {
        float radius, start, end;
        std::int32_t segments;
        std::size_t points; // 0: nothing drawn
    } cases[] = {
        {1, 0, math::HALF_PI, 2, 3},
        {2, 1, 0, 8, 9},
        {1, 0, 0.005f, 4, 0},
        {1, 0.3f, 0.3f, 4, 0},
        {0, 0, 1, 4, 0},
        {1e-7f, 0, 1, 4, 0},
        {1, 0, 1, 0, 0},
        {1, 0, 1, -3, 0},
        {1, 0, 0.01f, 1, 2},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case, so the four arc calls below are the only records.
        Recorder r;
        r.AuxDrawArc(vec3(1, 1, 1), vec3(0, 1, 0), c.radius, c.start, c.end, c.segments, kLine,
                     kWorld);
        r.AuxDrawArcXY(c.radius, c.start, c.end, c.segments, kLine, kWorld);
        r.AuxDrawArcXZ(c.radius, c.start, c.end, c.segments, kLine, kWorld);
        r.AuxDrawArcBasis(vec3(), vec3(1, 0, 0), vec3(0, 0, 1), c.radius, c.start, c.end,
                          c.segments, kLine, kWorld);
        // All four arc methods must agree on what is too small to draw, so not even one strip may
        // appear.
        if (c.points == 0) {
            EXPECT_TRUE(r.drawn.empty()) << c.radius << " " << c.start << ".." << c.end;
            continue;
        }
        ASSERT_EQ(4u, r.drawn.size());
        for (const Primitive& p : r.drawn) {
            EXPECT_EQ("strip", p.kind);
            EXPECT_EQ(c.points, p.points.size());
        }
    }
}

TEST(AuxDrawing, ArcPointsLieOnTheirCircle) {
    Recorder r;
    // Two segments over a quarter turn put points at 0, 45 and 90 degrees, hence the 0.7071 in the
    // middle.
    r.AuxDrawArcXY(1, 0, math::HALF_PI, 2, kLine, kWorld);
    // The angles 0, PI/2 and PI with radius 2 give (2, 0, 0), (0, 0, 2) and (-2, 0, 0), so the
    // sine runs along positive z.
    r.AuxDrawArcXZ(2, math::PI, 0, 2, kLine, kWorld); // drawn from the smaller angle
    // The axis has length 2 but the radius stays 1, so the axis gives only a direction. The centre
    // (1, 2, 3) plus u gives (2, 2, 3), and plus v gives (1, 2, 2).
    r.AuxDrawArc(vec3(1, 2, 3), vec3(0, 2, 0), 1, 0, math::HALF_PI, 1, kLine, kWorld);
    ASSERT_EQ(3u, r.drawn.size());
    const std::vector<vec3> xy = {vec3(1, 0, 0), vec3(0.70710677f, 0.70710677f, 0), vec3(0, 1, 0)};
    const std::vector<vec3> xz = {vec3(2, 0, 0), vec3(0, 0, 2), vec3(-2, 0, 0)};
    // Around Y: u = Y x Z = X and v = Y x X = -Z.
    const std::vector<vec3> around = {vec3(2, 2, 3), vec3(1, 2, 2)};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(Near(xy[i], r.drawn[0].points[i]));
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(Near(xz[i], r.drawn[1].points[i]));
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(Near(around[i], r.drawn[2].points[i]));
}

TEST(AuxDrawing, CirclesCloseOnTheirFirstPoint) {
    Recorder r;
    r.AuxDrawCircle(vec3(0, 1, 0), vec3(0, 5, 0), 3, 4, kLine, kWorld);
    r.AuxDrawCircleAtOrigin(vec3(1, 0, 0), 2, 6, kLine, kWorld);
    r.AuxDrawArcAtOrigin(vec3(1, 0, 0), 2, 0, 1, 3, kLine, kWorld);
    ASSERT_EQ(3u, r.drawn.size());
    ASSERT_EQ(5u, r.drawn[0].points.size());
    // Four segments need a fifth point to close the circle. It is compared with a tolerance
    // because the sine and cosine of a full turn are rounded.
    EXPECT_TRUE(Near(r.drawn[0].points.front(), r.drawn[0].points.back()));
    for (const vec3& p : r.drawn[0].points) {
        // The axis (0, 5, 0) is five long, yet the distance from the centre remains the radius of
        // 3.
        EXPECT_NEAR(3.0f, (p - vec3(0, 1, 0)).Length(), 1e-4f);
        EXPECT_FLOAT_EQ(1.0f, p.y) << "in the plane across the axis";
    }
    EXPECT_EQ(7u, r.drawn[1].points.size());
    EXPECT_EQ(4u, r.drawn[2].points.size());
}

TEST(AuxDrawing, TrianglesConesAndQuadsAreFilledTrianglesAndLines) {
    Recorder r;
    r.AuxDrawTriangle(vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), kFill, kWorld, kLine);
    // The fill comes first and the outline follows as three separate lines a-b, b-c and c-a, not
    // as a strip.
    const std::vector<std::string> triangle = {"triangle", "line", "line", "line"};
    EXPECT_EQ(triangle, r.Kinds());
    EXPECT_EQ(kFill, r.drawn[0].color);
    EXPECT_EQ(kLine, r.drawn[1].color);
    EXPECT_EQ(vec3(0, 1, 0), r.drawn[3].points[0]) << "the last line closes c-a";

    // Each of a segment's two triangles is one fill and three lines, so a segment makes 8
    // primitives and 3 segments make 24. A single segment is still drawn, while zero segments
    // below draw nothing.
    for (const std::int32_t segments : {1, 3, 8}) {
        r.drawn.clear();
        r.AuxDrawCone(vec3(0, 0, 0), vec3(0, 2, 0), 1.5f, segments, kFill, kWorld, kLine);
        EXPECT_EQ(std::size_t(8 * segments), r.drawn.size()) << "two triangles a segment";
        // The rim points keep the radius; the apex is the base plus the offset.
        EXPECT_TRUE(Near(vec3(0, 2, 0), r.drawn[4].points[0]));
        EXPECT_NEAR(1.5f, r.drawn[0].points[1].Length(), 1e-4f);
    }
    r.drawn.clear();
    r.AuxDrawCone(vec3(), vec3(0, 1, 0), 1, 0, kFill, kWorld, kLine);
    EXPECT_TRUE(r.drawn.empty());

    // The normals point along different axes and two are not of unit length, so the quad has to
    // find directions in the plane for each of them.
    for (const vec3 normal : {vec3(0, 3, 0), vec3(1, 0, 0), vec3(0, 0, -2)}) {
        r.drawn.clear();
        r.AuxDrawQuad(math::plane(vec3(1, 1, 1), normal), kFill, kWorld, 2.0f);
        // Two triangles for each side and no outline.
        ASSERT_EQ(4u, r.drawn.size());
        for (const Primitive& p : r.drawn) {
            EXPECT_EQ("triangle", p.kind);
            for (const vec3& corner : p.points) {
                EXPECT_NEAR(0.0f, math::Dot(corner - vec3(1, 1, 1), normal), 1e-4f);
            }
        }
        // Both windings: the second pair is the first pair reversed.
        const vec3 n1 = math::Cross(r.drawn[0].points[1] - r.drawn[0].points[0],
                                    r.drawn[0].points[2] - r.drawn[0].points[0]);
        const vec3 n3 = math::Cross(r.drawn[2].points[1] - r.drawn[2].points[0],
                                    r.drawn[2].points[2] - r.drawn[2].points[0]);
        // Opposite normals mean opposite windings, so culling by winding leaves one side's pair
        // visible from either direction.
        EXPECT_LT(math::Dot(n1, n3), 0.0f);
    }
}

TEST(AuxDrawing, LinesRaysAndAxes) {
    Recorder r;
    r.AuxDrawSegment(vec3(1, 2, 3), vec3(4, 5, 6), kLine, kWorld);
    // The direction has length 2 but the ends lie at 1 - 32768 and 1 + 32768, so it is normalised
    // first. Unscaled it would reach 65536 to each side.
    r.AuxDrawInfiniteLine(vec3(1, 0, 0), vec3(2, 0, 0), kLine, kWorld);
    r.AuxDrawRay(math::ray(vec3(0, 1, 0), vec3(0, 0, 1)), kLine, kWorld);
    ASSERT_EQ(3u, r.drawn.size());
    EXPECT_EQ(vec3(4, 5, 6), r.drawn[0].points[1]);
    EXPECT_EQ(vec3(1 - 32768, 0, 0), r.drawn[1].points[0]);
    EXPECT_EQ(vec3(1 + 32768, 0, 0), r.drawn[1].points[1]);
    // A ray extends one way only: it starts at its origin and ends 32768 along its direction.
    EXPECT_EQ(vec3(0, 1, 32768), r.drawn[2].points[1]);

    r.drawn.clear();
    r.AuxDrawAxes(vec3(1, 1, 1), 2, kWorld);
    r.AuxDrawWorldAxes(kWorld);
    // Three lines from each call in the order x, y, z, so index 3 + i is the world axis that
    // matches axis i.
    ASSERT_EQ(6u, r.drawn.size());
    const color4 colours[3] = {color4(1, 0, 0, 1), color4(0, 1, 0, 1), color4(0, 0, 1, 1)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(colours[i], r.drawn[i].color);
        EXPECT_EQ(colours[i], r.drawn[3 + i].color);
        EXPECT_EQ(kWorld, r.drawn[3 + i].world);
    }
    // The axes start at the given point and have the given length: 1 + 2 = 3 along x.
    EXPECT_EQ(vec3(3, 1, 1), r.drawn[0].points[1]);
    EXPECT_EQ(vec3(1, 1, 3), r.drawn[2].points[1]);
    // World axes extend to the negative side as well, unlike the axes drawn at a point.
    EXPECT_EQ(vec3(0, -32768, 0), r.drawn[4].points[0]);
}

TEST(AuxDrawing, TheConsoleBackEndDrawsNoShape) {
    // The recorder overrides the primitives but not the shapes, so a shape left to the base would
    // leave a record. An empty list therefore shows that the console's own shape methods stop
    // before reaching any primitive.
    RecordingAux<render::ConsoleRenderer> console;
    const math::box box(vec3(), vec3(1, 1, 1));
    math::frustrum frustum;
    console.AuxDrawBox(box, kLine, kWorld);
    console.AuxDrawBoxFilled(box, kFill, kLine, kWorld);
    console.AuxDrawFrustumFilled(frustum, kFill, kLine, kWorld);
    console.AuxDrawSegment(vec3(), vec3(1, 1, 1), kLine, kWorld);
    console.AuxDrawAxes(vec3(), 1, kWorld);
    console.AuxDrawWorldAxes(kWorld);
    console.AuxDrawCone(vec3(), vec3(0, 1, 0), 1, 4, kFill, kWorld, kLine);
    console.AuxDrawTriangle(vec3(), vec3(1, 0, 0), vec3(0, 1, 0), kFill, kWorld, kLine);
    console.AuxDrawQuad(math::plane(vec3(), vec3(0, 1, 0)), kFill, kWorld, 1);
    console.AuxDrawCircle(vec3(), vec3(0, 1, 0), 1, 8, kLine, kWorld);
    console.AuxDrawArcXY(1, 0, 1, 8, kLine, kWorld);
    console.AuxDrawArcXZ(1, 0, 1, 8, kLine, kWorld);
    EXPECT_TRUE(console.drawn.empty());
    // The one shape the console keeps from the base ends in its line strip.
    console.AuxDrawArcBasis(vec3(), vec3(1, 0, 0), vec3(0, 1, 0), 1, 0, 1, 4, kLine, kWorld);
    ASSERT_EQ(1u, console.drawn.size());
    EXPECT_EQ(5u, console.drawn[0].points.size());
}

} // namespace
