/*
 * Cuts small ground grids with clip polygons and checks what is left by area and by vertex
 * content. Grid builds a mesh whose height and texture values are linear functions of x and z,
 * LinearHelper supplies the interpolation, and CheckCut recomputes those functions at each vertex
 * of the result, so no list of expected vertices is needed. CheckCut also returns the signed
 * ground area, which the tests compare with plain arithmetic on the shapes. The later tests cover
 * vertex sharing, union, unusable triangles and a cut that throws.
 */
#include "Common/BaseComponents/Geometry/CutMesh.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "ClipPolygonTestSupport.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/BaseComponents/Geometry/VertexCutHelper.h"

namespace geometry {
namespace {

using test::MakePolygon;
using test::Rectangle;

// Position and one texture pair: five floats.
struct Vertex {
    // The member order must match kFormat, position first and then the texture pair, because
    // vertices are copied to and from the buffer as raw bytes.
    float x, y, z, u, v;
};
constexpr std::uint32_t kFormat = fvf::Xyz | fvf::TexCount(1);

// Tells the cutter how to read and blend this vertex layout. It holds no state, so a temporary is
// enough for each call.
class LinearHelper : public VertexCutHelper {
public:
    math::vec3 GetPosition(const void* vertex) const override {
        // Copying into a local vertex avoids assuming that the untyped pointer is aligned for
        // floats.
        Vertex v;
        std::memcpy(&v, vertex, sizeof(v));
        return math::vec3(v.x, v.y, v.z);
    }
    // Blends the five floats of three vertices by weight. With weights 0.5, 0.5 and 0 the result
    // is the midpoint of v0 and v1. The sum also holds for a point outside the triangle, where a
    // weight is negative, and the union test relies on that. All three sources are read before the
    // destination is written.
    void BuildVertex(void* destination, const void* v0, const void* v1, const void* v2, float w0,
                     float w1, float w2) const override {
        float a[5], b[5], c[5], out[5];
        std::memcpy(a, v0, sizeof(a));
        std::memcpy(b, v1, sizeof(b));
        std::memcpy(c, v2, sizeof(c));
        for (int i = 0; i < 5; ++i)
            out[i] = w0 * a[i] + w1 * b[i] + w2 * c[i];
        std::memcpy(destination, out, sizeof(out));
    }
};

// Every attribute of the test meshes is one linear function of x and z, so any correctly
// interpolated vertex carries that function's values.
float Height(float x, float z) {
    return 0.5f * x - 0.25f * z + 1.0f;
}
// For x = 1, z = 2 this gives height 0.5 - 0.5 + 1 = 1, u = 5 and v = 1. The values differ in
// slope, so a mix-up between attributes shows up in CheckCut.
Vertex MakeVertex(float x, float z) {
    return Vertex{x, Height(x, z), z, x + 2 * z, 3 - z};
}

// A grid of cells x 2 triangles over [0, n]^2; counter-clockwise on the ground (x to the
// right, z up) unless turned.
enum class Turn { Counter, Clockwise };
// Vertices are shared between cells and numbered row by row, so n = 4 gives 25 vertices and 32
// triangles. The indices are 16-bit, which limits n: 149 gives 22,500 vertices and still fits.
Mesh Grid(int n, Turn turn = Turn::Counter) {
    Mesh mesh(kFormat, TriangleList, 0);
    // The buffer must have its full size before the loop, which writes each vertex in place by
    // number.
    mesh.GetVertexBuffer().Grow((n + 1) * (n + 1));
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            const Vertex v = MakeVertex(float(i), float(j));
            std::memcpy(mesh.GetVertexBuffer().GetVertex(j * (n + 1) + i), &v, sizeof(v));
        }
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            // The corners of a cell run counter-clockwise from a. For n = 2, i = 1, j = 0 they are
            // a = 1, b = 2, c = 5, d = 4, and both triangles share the diagonal a-c.
            const auto a = static_cast<std::uint16_t>(j * (n + 1) + i);
            const auto b = static_cast<std::uint16_t>(a + 1);
            const auto c = static_cast<std::uint16_t>(a + n + 2);
            const auto d = static_cast<std::uint16_t>(a + n + 1);
            if (turn == Turn::Counter) {
                mesh.GetIndexBuffer().AddTriangle(a, b, c);
                mesh.GetIndexBuffer().AddTriangle(a, c, d);
            } else {
                mesh.GetIndexBuffer().AddTriangle(a, c, b);
                mesh.GetIndexBuffer().AddTriangle(a, d, c);
            }
        }
    }
    // The subset is derived from the buffers, so it is brought up to date once they are filled.
    mesh.UpdateSubset();
    return mesh;
}

Vertex VertexAt(const Mesh& mesh, std::uint32_t i) {
    Vertex v;
    std::memcpy(&v, mesh.GetVertexBuffer().GetVertex(i), sizeof(v));
    return v;
}

// Checks the cut mesh's structure and vertices; returns the summed signed area of its
// triangles on the ground (counter-clockwise positive).
double CheckCut(const Mesh& mesh) {
    EXPECT_EQ(mesh.GetType(), TriangleList);
    EXPECT_EQ(mesh.GetVertexBuffer().GetFVF(), kFormat);
    const std::uint32_t vertexCount = mesh.GetVertexBuffer().GetSize();
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        const Vertex v = VertexAt(mesh, i);
        // The expected vertex is computed from the x and z found in the mesh, so the check works
        // wherever the cut has placed new vertices.
        const Vertex expected = MakeVertex(v.x, v.z);
        EXPECT_NEAR(v.y, expected.y, 1e-4f) << "vertex " << i;
        EXPECT_NEAR(v.u, expected.u, 1e-4f) << "vertex " << i;
        EXPECT_NEAR(v.v, expected.v, 1e-4f) << "vertex " << i;
    }
    const IndexBuffer& indices = mesh.GetIndexBuffer();
    EXPECT_EQ(indices.GetSize() % 3, 0u);
    double area = 0.0;
    for (std::uint32_t i = 0; i + 2 < indices.GetSize(); i += 3) {
        EXPECT_LT(std::max({indices[i], indices[i + 1], indices[i + 2]}), vertexCount);
        const Vertex a = VertexAt(mesh, indices[i]), b = VertexAt(mesh, indices[i + 1]),
                     c = VertexAt(mesh, indices[i + 2]);
        // Half the cross product of two edges, in double to keep rounding small. The triangle
        // (0,0), (1,0), (1,1) gives (1 * 1 - 0 * 1) / 2 = 0.5, and the reverse order gives -0.5.
        area += ((double(b.x) - a.x) * (double(c.z) - a.z) -
                 (double(b.z) - a.z) * (double(c.x) - a.x)) /
                2;
    }
    // The subset must span the whole result: all triangles from index 0 and all vertices from
    // vertex 0.
    EXPECT_EQ(mesh.GetSubset(), (MeshSubset{TriangleList, 0, std::int32_t(indices.GetSize() / 3), 0,
                                            std::int32_t(vertexCount)}));
    return area;
}

// The area is what the operation should leave of the grid's 16 square units, given as a positive
// number for either turn.
struct CutCase {
    const char* name;
    ClipOperation operation;
    ClipPolygon clip;
    double area; // of the 4 x 4 grid left
};

// Lets GoogleTest print the case's name when a test fails.
std::ostream& operator<<(std::ostream& out, const CutCase& c) {
    return out << c.name;
}

class CutMeshCaseTest : public testing::TestWithParam<CutCase> {};

// Runs each case on both turns of the grid. A clockwise source must yield clockwise triangles, so
// its signed area is negated before the comparison.
TEST_P(CutMeshCaseTest, LeavesTheAreaWithInterpolatedVerticesInTheSourceTurn) {
    for (Turn turn : {Turn::Counter, Turn::Clockwise}) {
        Mesh mesh = Grid(4, turn);
        CutMesh(GetParam().operation, mesh, GetParam().clip, LinearHelper());
        const double area = CheckCut(mesh);
        EXPECT_NEAR(turn == Turn::Counter ? area : -area, GetParam().area, 1e-4);
        // An empty result must also drop its vertices; zero area alone would still allow leftovers
        // or degenerate triangles.
        if (GetParam().area == 0.0) { EXPECT_EQ(mesh.GetVertexBuffer().GetSize(), 0u); }
    }
}

// The areas follow from the shapes. The turned square has diagonals of 3, so it removes 3 * 3 / 2
// = 4.5; the ring removes 9 - 4 = 5; the square over the corner overlaps the grid only in [3, 4] x
// [3, 4], so it removes 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutMeshCaseTest,
    testing::Values(
        CutCase{"a polygon that misses", ClipOperation::Difference,
                MakePolygon({Rectangle(10, 10, 12, 12)}), 16},
        CutCase{"nothing to cut", ClipOperation::Difference, ClipPolygon(), 16},
        CutCase{"a square out of the middle", ClipOperation::Difference,
                MakePolygon({Rectangle(1.5, 1.5, 2.5, 2.5)}), 15},
        CutCase{"a hole inside one triangle", ClipOperation::Difference,
                MakePolygon({{{{0.6, 0.2}, {0.8, 0.2}, {0.8, 0.4}}, false}}), 16 - 0.02},
        CutCase{"along the grid lines", ClipOperation::Difference,
                MakePolygon({Rectangle(0, 0, 2, 2)}), 12},
        CutCase{"touching the mesh from outside", ClipOperation::Difference,
                MakePolygon({Rectangle(-2, 0, 0, 4)}), 16},
        CutCase{"over a corner", ClipOperation::Difference, MakePolygon({Rectangle(3, 3, 5, 5)}),
                15},
        CutCase{"covering everything", ClipOperation::Difference,
                MakePolygon({Rectangle(-1, -1, 5, 5)}), 0},
        CutCase{"a turned square", ClipOperation::Difference,
                MakePolygon({{{{2, 0.5}, {3.5, 2}, {2, 3.5}, {0.5, 2}}, false}}), 16 - 4.5},
        CutCase{"a ring: the inner part stays", ClipOperation::Difference,
                MakePolygon({Rectangle(0.5, 0.5, 3.5, 3.5), Rectangle(1, 1, 3, 3, true)}), 16 - 5},
        CutCase{"intersection keeps the middle", ClipOperation::Intersection,
                MakePolygon({Rectangle(1.5, 1.5, 2.5, 2.5)}), 1},
        CutCase{"intersection with a polygon that misses", ClipOperation::Intersection,
                MakePolygon({Rectangle(10, 10, 12, 12)}), 0}));

// The grid of 2 has 8 triangles on 9 shared vertices. After the cut each triangle has three
// vertices of its own, 8 * 3 = 24, even though the polygon touches none of them. CheckCut also
// requires the type to be a triangle list again.
TEST(CutMeshTest, AMissingPolygonRebuildsEveryTriangleWithVerticesOfItsOwn) {
    Mesh mesh = Grid(2);
    mesh.SetType(LineList); // the indices are read as triangles all the same
    CutMesh(ClipOperation::Difference, mesh, MakePolygon({Rectangle(10, 10, 11, 11)}),
            LinearHelper());
    EXPECT_EQ(mesh.GetVertexBuffer().GetSize(), 24u);
    EXPECT_EQ(mesh.GetIndexBuffer().GetSize(), 24u);
    EXPECT_NEAR(CheckCut(mesh), 4.0, 1e-6);
}

TEST(CutMeshTest, UnionAddsThePolygonInterpolatedOverEachTriangle) {
    // Each triangle adds the polygon's part outside it, its values carried on by the
    // triangle's own plane: over a flat linear field they stay exact.
    Mesh mesh = Grid(1);
    // The square borders the cell at x = 1 and lies outside both triangles, so it is added twice
    // and the total is 3.
    CutMesh(ClipOperation::Union, mesh, MakePolygon({Rectangle(1, 0, 2, 1)}), LinearHelper());
    // Two half cells, each with the whole square.
    EXPECT_NEAR(CheckCut(mesh), 2 * (0.5 + 1.0), 1e-5);
}

// Triangles that cannot be cut are dropped without an error, and the valid one beside them is
// still cut. The two wall vertices do not follow Height, so CheckCut would report them if they
// stayed in the result.
TEST(CutMeshTest, TrianglesWithoutGroundAreaOrWithBadIndicesLeaveNothing) {
    Mesh mesh(kFormat, TriangleList, 0);
    const Vertex vertices[] = {MakeVertex(0, 0), MakeVertex(1, 0), MakeVertex(0, 1),
                               Vertex{0, 5, 0, 0, 0}, Vertex{0, 9, 1, 0, 0}};
    mesh.GetVertexBuffer().AppendVertices(vertices, 0, 5);
    mesh.GetIndexBuffer().AddTriangle(0, 3, 4); // a wall: no area on the ground
    mesh.GetIndexBuffer().AddTriangle(0, 1, 7); // past the vertices
    mesh.GetIndexBuffer().AddTriangle(0, 1, 2);
    CutMesh(ClipOperation::Difference, mesh, MakePolygon({Rectangle(0, 0, 0.5, 0.5)}),
            LinearHelper());
    // The square's corner (0.5, 0.5) lies just on the long edge x + z = 1, so all of its 0.25
    // comes off the triangle's 0.5.
    EXPECT_NEAR(CheckCut(mesh), 0.5 - 0.25, 1e-6);
}

TEST(CutMeshTest, AFailedCutLeavesTheMeshAsItWas) {
    // A clip polygon the clipper cannot take.
    Mesh mesh = Grid(2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The NaN coordinate makes the cut throw, and the mesh must keep its 9 vertices and 24
    // indices.
    EXPECT_THROW(CutMesh(ClipOperation::Difference, mesh,
                         MakePolygon({{{{1, 1}, {nan, 1}, {1, 3}, {3, 3}}, false}}),
                         LinearHelper()),
                 common::failure);
    EXPECT_EQ(mesh.GetVertexBuffer().GetSize(), 9u);
    EXPECT_EQ(mesh.GetIndexBuffer().GetSize(), 24u);

    // More vertices than 16-bit indices can number: 149 x 149 cells, each triangle rebuilt
    // with three vertices of its own.
    Mesh big = Grid(149);
    const std::uint32_t vertices = big.GetVertexBuffer().GetSize();
    const std::uint32_t indices = big.GetIndexBuffer().GetSize();
    // Even an empty polygon rebuilds the triangles: 149 * 149 * 2 * 3 = 133,206 vertices, past the
    // 65,536 that 16-bit indices can number.
    EXPECT_THROW(CutMesh(ClipOperation::Difference, big, ClipPolygon(), LinearHelper()),
                 common::failure);
    EXPECT_EQ(big.GetVertexBuffer().GetSize(), vertices);
    EXPECT_EQ(big.GetIndexBuffer().GetSize(), indices);
}

} // namespace
} // namespace geometry
