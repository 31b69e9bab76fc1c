/*
 * Checks a mesh as a whole: how its draw subset is derived, how meshes are appended, copied and
 * swapped, and how a ray finds its nearest triangle. The tests change the vertex and index buffers
 * directly and then call UpdateSubset, since the subset is a separate record of what to draw.
 * Several tests pair a call that must succeed with one that must throw, and check that the refused
 * call leaves the sizes as they were.
 */
#include "Common/BaseComponents/Geometry/Mesh.h"

#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Math/Ray.h"
#include "MeshTestSupport.h"

namespace geometry {
namespace {

using test::MakeMesh;

// Leftover vertices are dropped: 7 in a triangle list make 2 triangles, and 5 in a line list make
// 2 lines. A strip has one line fewer than its points but never below 0, and an unknown type such
// as 9 counts each vertex.
TEST(MeshTest, PrimitiveCounts) {
    struct Case {
        std::int32_t type, n, count;
    } cases[] = {
        {TriangleList, 7, 2}, {TriangleList, 6, 2}, {LineStrip, 1, 0}, {LineStrip, 5, 4},
        {LineStrip, 0, 0},    {LineList, 5, 2},     {PointList, 5, 5}, {9, 5, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetPrimitiveCount(c.type, c.n), c.count) << c.type << ", " << c.n;
    }
}

TEST(MeshTest, SubsetCountsIndicesOrElseVertices) {
    Mesh mesh(fvf::Xyz, LineList, 8);
    EXPECT_EQ(mesh.GetSubset(), (MeshSubset{LineList, 0, 0, 0, 0}));

    // Five points as x, y, z triples, matching the position-only format of 12 bytes a vertex.
    const float points[] = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};
    mesh.GetVertexBuffer().AppendVertices(points, 0, 5);
    mesh.UpdateSubset();
    // Without indices the vertices are counted: 5 / 2 = 2 lines. The reserved capacity of 8 plays
    // no part.
    EXPECT_EQ(mesh.GetSubset(), (MeshSubset{LineList, 0, 2, 0, 5}));

    mesh.GetIndexBuffer().AddTriangle(0, 1, 2);
    mesh.GetIndexBuffer().AddTriangle(2, 3, 4);
    mesh.UpdateSubset();
    // Now the 6 indices decide: 6 / 2 = 3 lines, while the vertex count stays 5.
    EXPECT_EQ(mesh.GetSubset(), (MeshSubset{LineList, 0, 3, 0, 5}));

    // Resetting empties both buffers, sets the new stride and refreshes the subset without a call
    // to UpdateSubset. The last two arguments are capacities, not sizes.
    mesh.Reset(fvf::Xyz | fvf::Normal, TriangleList, 4, 30);
    EXPECT_EQ(mesh.GetSubset(), (MeshSubset{TriangleList, 0, 0, 0, 0}));
    EXPECT_EQ(mesh.GetVertexBuffer().GetStride(), 24u);
    EXPECT_EQ(mesh.GetIndexBuffer().GetSize(), 0u);
    EXPECT_EQ(mesh.GetIndexBuffer().GetCapacity(), 30u);
}

// The appended indices are shifted by the 10 vertices already there, so 0, 1, 2 become 10, 11, 12.
// The subset is left alone, so the caller has to update it before the new triangles count as
// drawn.
TEST(MeshTest, AppendMovesTheOtherIndicesPastTheVertices) {
    Mesh mesh = MakeMesh(std::vector<math::vec3>(10), {0, 1, 2});
    const MeshSubset before = mesh.GetSubset();
    const Mesh other = MakeMesh({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {0, 1, 2});
    mesh.Append(other);

    EXPECT_EQ(mesh.GetVertexBuffer().GetSize(), 13u);
    EXPECT_EQ(mesh.GetVertexBuffer().GetPosition(12), math::vec3(3, 0, 0));
    const IndexBuffer& indices = mesh.GetIndexBuffer();
    ASSERT_EQ(indices.GetSize(), 6u);
    EXPECT_EQ(indices[3], 10);
    EXPECT_EQ(indices[4], 11);
    EXPECT_EQ(indices[5], 12);
    EXPECT_EQ(mesh.GetSubset(), before);

    // Appending a mesh to itself must use the counts from before it grows: the last index becomes
    // 12 + 13 = 25.
    mesh.Append(mesh);
    EXPECT_EQ(mesh.GetVertexBuffer().GetSize(), 26u);
    EXPECT_EQ(mesh.GetIndexBuffer()[11], 25);
}

// A stride of 24 cannot be mixed into a buffer of 12, so the call throws before adding anything. A
// mesh without vertices is accepted whatever its format.
TEST(MeshTest, AppendRefusesVerticesOfAnotherStride) {
    Mesh mesh = MakeMesh({{0, 0, 0}}, {});
    Mesh other(fvf::Xyz | fvf::Normal, TriangleList, 1);
    const float vertex[6] = {};
    other.GetVertexBuffer().AppendVertices(vertex, 0, 1);
    EXPECT_THROW(mesh.Append(other), common::failure);
    EXPECT_EQ(mesh.GetVertexBuffer().GetSize(), 1u);

    Mesh empty(fvf::Xyz | fvf::Normal, TriangleList, 0);
    mesh.Append(empty); // nothing to copy
    EXPECT_EQ(mesh.GetVertexBuffer().GetSize(), 1u);
}

TEST(MeshTest, AppendStopsWhereSixteenBitIndicesEnd) {
    // 65,000 vertices take 536 more (65,536 in all: numbers 0 .. 65535), not 537.
    Mesh mesh = MakeMesh(std::vector<math::vec3>(65000), {0, 1, 2});
    const Mesh fits = MakeMesh(std::vector<math::vec3>(536), {533, 534, 535});
    // The limit is tried on a copy, because the original is needed unchanged for the append that
    // must fail.
    Mesh full;
    full.CopyMesh(mesh);
    full.Append(fits);
    EXPECT_EQ(full.GetVertexBuffer().GetSize(), 65536u);
    // The last index is 535 + 65,000 = 65,535, the highest a 16-bit index can hold.
    EXPECT_EQ(full.GetIndexBuffer()[5], 65535);

    const Mesh past = MakeMesh(std::vector<math::vec3>(537), {534, 535, 536});
    // One vertex more would need index 536 + 65,000 = 65,536, which wraps to 0. The refusal must
    // come before either buffer changes.
    EXPECT_THROW(mesh.Append(past), common::failure);
    EXPECT_EQ(mesh.GetVertexBuffer().GetSize(), 65000u);
    ASSERT_EQ(mesh.GetIndexBuffer().GetSize(), 3u);
    EXPECT_EQ(mesh.GetIndexBuffer()[2], 2);
    // The limit is on the vertices themselves: a single vertex without any indices is refused too.
    EXPECT_THROW(full.Append(MakeMesh({{0, 0, 0}}, {})), common::failure);
    EXPECT_EQ(full.GetVertexBuffer().GetSize(), 65536u);
}

// A copy does not take over the source's partial range of 1 primitive but counts its 6 indices
// afresh, giving 2. A swap exchanges type, buffers with their capacity, and subset.
TEST(MeshTest, CopyRebuildsTheSubsetSwapExchangesIt) {
    Mesh source = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2, 2, 1, 0});
    source.GetSubset().PrimitiveCount = 1; // a partial draw range
    Mesh copy(fvf::XyzRhw, PointList, 0);
    copy.CopyMesh(source);
    EXPECT_EQ(copy.GetType(), TriangleList);
    EXPECT_EQ(copy.GetVertexBuffer().GetPosition(1), math::vec3(1, 0, 0));
    EXPECT_EQ(copy.GetIndexBuffer().GetSize(), 6u);
    EXPECT_EQ(copy.GetSubset(), (MeshSubset{TriangleList, 0, 2, 0, 3}));

    Mesh other(fvf::XyzRhw, PointList, 5);
    copy.Swap(other);
    EXPECT_EQ(copy.GetType(), PointList);
    EXPECT_EQ(copy.GetVertexBuffer().GetCapacity(), 5u);
    EXPECT_EQ(other.GetSubset(), (MeshSubset{TriangleList, 0, 2, 0, 3}));
    EXPECT_EQ(other.GetIndexBuffer().GetSize(), 6u);
}

// Two unit squares over x, z in [0, 2]: a floor at y = 0 (triangles 0, 1) and a roof at
// y = 5 (triangles 2, 3).
Mesh FloorAndRoof() {
    // Both squares are split along the diagonal x = z. Triangles 0 and 2 lie where x is larger and
    // 1 and 3 where z is larger, so (1.5, 0.5) and (0.5, 1.5) tell the two halves apart.
    return MakeMesh(
        {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}, {0, 5, 0}, {2, 5, 0}, {2, 5, 2}, {0, 5, 2}},
        {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
}

// Triangles count from either side, as the rays going up and down show. The ray that starts
// between the squares must ignore the floor behind its origin, and a parallel ray hits nothing.
TEST(MeshTest, RayHitsTheNearestTriangle) {
    const Mesh mesh = FloorAndRoof();
    struct Case {
        const char* name;
        math::ray ray;
        bool hits;
        math::vec3 point;
        std::uint32_t triangle;
    } cases[] = {
        {"down onto the roof", {{1.5f, 10, 0.5f}, {0, -1, 0}}, true, {1.5f, 5, 0.5f}, 2},
        {"down onto the roof's second triangle",
         {{0.5f, 10, 1.5f}, {0, -1, 0}},
         true,
         {0.5f, 5, 1.5f},
         3},
        {"up onto the floor", {{0.5f, -3, 1.5f}, {0, 1, 0}}, true, {0.5f, 0, 1.5f}, 1},
        {"between them, up", {{1.5f, 2, 0.5f}, {0, 1, 0}}, true, {1.5f, 5, 0.5f}, 2},
        {"beside the squares", {{3, 10, 1}, {0, -1, 0}}, false, {}, 0},
        {"away from them", {{1, 10, 1}, {0, 1, 0}}, false, {}, 0},
        {"parallel to them", {{-1, 2, 1}, {1, 0, 0}}, false, {}, 0},
    };
    for (const Case& c : cases) {
        math::vec3 hit(-1, -1, -1);
        // A marker that is no valid triangle number here; after a miss it must still be 99, so the
        // function may write it only on a hit.
        std::uint32_t triangle = 99;
        EXPECT_EQ(IntersectRayIndexed(hit, triangle, mesh.GetIndexBuffer(), mesh.GetVertexBuffer(),
                                      c.ray),
                  c.hits)
            << c.name;
        // The mesh's own method must give the same answer as the free function, down to the exact
        // hit point.
        math::vec3 meshHit(-1, -1, -1);
        EXPECT_EQ(mesh.IntersectRay(meshHit, c.ray), c.hits) << c.name;
        if (c.hits) {
            EXPECT_NEAR(hit.x, c.point.x, 1e-5f) << c.name;
            EXPECT_NEAR(hit.y, c.point.y, 1e-5f) << c.name;
            EXPECT_NEAR(hit.z, c.point.z, 1e-5f) << c.name;
            EXPECT_EQ(triangle, c.triangle) << c.name;
            EXPECT_EQ(meshHit, hit) << c.name;
        } else {
            EXPECT_EQ(triangle, 99u) << c.name;
        }
    }
}

TEST(MeshTest, RayTestTakesIndicesAsATriangleListAndSkipsBadTriangles) {
    // The same triangle twice: the tie goes to the earlier one. Then a triangle nearer the
    // ray's origin whose third index lies past the vertices.
    Mesh mesh = MakeMesh({{0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {0, 3, 0}, {2, 3, 0}},
                         {0, 1, 2, 2, 1, 0, 3, 4, 7});
    // The type does not matter to the ray test: the nine indices are still read as three
    // triangles.
    mesh.SetType(LineList);
    math::vec3 hit;
    std::uint32_t triangle = 99;
    ASSERT_TRUE(IntersectRayIndexed(hit, triangle, mesh.GetIndexBuffer(), mesh.GetVertexBuffer(),
                                    math::ray({0.5f, 10, 0.5f}, {0, -1, 0})));
    // Triangles 0 and 1 are hit at the same distance and the first one is kept. Triangle 2 at
    // height 3 would be nearer to the origin at height 10, but index 7 is past the 5 vertices, so
    // it is skipped.
    EXPECT_EQ(triangle, 0u);
    EXPECT_NEAR(hit.y, 0.0f, 1e-6f);
}

} // namespace
} // namespace geometry
