// The auxiliary batch alone: grouping by key, the buffer limit, the conversion of each kind
// of addition into points, line lists and triangle lists, and the draw state's stack.
#include "Common/Engine/AuxBatch.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using math::vec3;
using render::AuxBatch;
using render::AuxGroupKey;

// Fields not set here keep their defaults, so two keys from equal arguments compare equal and
// their primitives land in one group. The default mode of 3 is also the mode a fresh batch state
// reports.
AuxGroupKey AuxKeyOf(float red, std::uint32_t mode = 3) {
    AuxGroupKey key;
    key.Color = math::color4(red, 0.0f, 0.0f, 1.0f);
    key.State.Mode = mode;
    return key;
}

// Walks the vertex buffer in storage order and ignores indices. That is enough for the batch's own
// buffers, which hold plain positions and an empty index buffer.
std::vector<vec3> BufferPositions(const geometry::Mesh& buffer) {
    std::vector<vec3> positions;
    for (std::uint32_t i = 0; i < buffer.GetVertexBuffer().GetSize(); ++i)
        positions.push_back(buffer.GetVertexBuffer().GetPosition(i));
    return positions;
}

// Points (i, 0, 0) for i = 0 .. count - 1.
std::vector<vec3> AuxRow(std::int32_t count) {
    std::vector<vec3> points;
    // Whole numbers of this size are exact in a float, so tests can compare positions with == and
    // read x as the point's number.
    for (std::int32_t i = 0; i < count; ++i)
        points.emplace_back(float(i), 0.0f, 0.0f);
    return points;
}

TEST(AuxBatch, PrimitivesOfOneKeyShareAGroupAndOneBufferPerKind) {
    AuxBatch batch;
    batch.AddLine(vec3(0, 0, 0), vec3(1, 0, 0), AuxKeyOf(1));
    batch.AddLine(vec3(2, 0, 0), vec3(3, 0, 0), AuxKeyOf(1));
    const vec3 point(5, 5, 5);
    batch.AddPoints(&point, 1, AuxKeyOf(1));
    batch.AddLine(vec3(0, 0, 0), vec3(1, 0, 0), AuxKeyOf(0.5f));
    AuxGroupKey moved = AuxKeyOf(1);
    // One changed matrix element is enough to make a different key, although the colour and state
    // match the first group.
    moved.World(3, 0) = 10.0f;
    batch.AddTriangle(vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), moved);
    // The colour matches the first group again and only the mode differs, 7 against 3, so this
    // line must not join the earlier ones.
    batch.AddLine(vec3(0, 0, 0), vec3(1, 0, 0), AuxKeyOf(1, 7));

    const auto& groups = batch.GetGroups();
    // Groups stand in the order their keys first appeared: full red, half red, the moved matrix,
    // then mode 7. The indices below rely on that order.
    ASSERT_EQ(4u, groups.size()) << "colour, matrix and state each open a group";
    // The point shares the key of the first two lines but not their primitive type, so it gets a
    // second buffer in the same group.
    ASSERT_EQ(2u, groups[0].Buffers.size());
    EXPECT_EQ(geometry::LineList, groups[0].Buffers[0]->GetType());
    // Two lines of two vertices each were appended to one buffer, giving 4 vertices and a subset
    // of 4 / 2 = 2 primitives.
    EXPECT_EQ(4u, groups[0].Buffers[0]->GetVertexBuffer().GetSize());
    EXPECT_EQ(2, groups[0].Buffers[0]->GetSubset().PrimitiveCount) << "subset kept up to date";
    EXPECT_EQ(geometry::PointList, groups[0].Buffers[1]->GetType());
    EXPECT_EQ(0.5f, groups[1].Key.Color.r);
    EXPECT_EQ(geometry::TriangleList, groups[2].Buffers[0]->GetType());
    EXPECT_EQ(7u, groups[3].Key.State.Mode);
    EXPECT_EQ(0x002u, groups[0].Buffers[0]->GetVertexBuffer().GetFVF()) << "positions only";
    EXPECT_EQ(0u, groups[0].Buffers[0]->GetIndexBuffer().GetSize());
}

TEST(AuxBatch, PointsAreCutAtTheBufferLimitAndALaterAdditionOpensANewBuffer) {
    AuxBatch batch;
    const std::vector<vec3> points = AuxRow(70000);
    batch.AddPoints(points.data(), 70000, AuxKeyOf(1));
    // The excess is cut off rather than spilled into a second buffer, so one call leaves exactly
    // one buffer here.
    ASSERT_EQ(1u, batch.GetGroups()[0].Buffers.size());
    const geometry::Mesh& first = *batch.GetGroups()[0].Buffers[0];
    EXPECT_EQ(65000u, first.GetVertexBuffer().GetSize()) << "5000 dropped";
    // The last kept x is 64999, which shows that the first 65000 points are stored in order and
    // the tail is what gets lost.
    EXPECT_EQ(64999.0f, first.GetVertexBuffer().GetPosition(64999).x);

    batch.AddPoints(points.data(), 1, AuxKeyOf(1));
    ASSERT_EQ(2u, batch.GetGroups()[0].Buffers.size());
    EXPECT_EQ(1u, batch.GetGroups()[0].Buffers[1]->GetVertexBuffer().GetSize());

    // Lines go on in one buffer only while it stays below the limit.
    AuxBatch lines;
    // 64998 vertices plus the 2 of the next line make exactly 65000. That reaches the limit
    // instead of staying below it, so the line opens a second buffer.
    const std::vector<vec3> many = AuxRow(64998);
    lines.AddLineList(many.data(), 64998, AuxKeyOf(1));
    lines.AddLine(vec3(), vec3(), AuxKeyOf(1));
    EXPECT_EQ(2u, lines.GetGroups()[0].Buffers.size());
}

TEST(AuxBatch, StripsAndListsBecomePairs) {
    const std::vector<vec3> points = AuxRow(5);
    AuxBatch batch;
    // Four points give three segments. Each inner point is written twice, which makes 6 positions
    // in the line list.
    batch.AddLineStrip(points.data(), 4, AuxKeyOf(1));
    const std::vector<vec3> strip = BufferPositions(*batch.GetGroups()[0].Buffers[0]);
    EXPECT_EQ((std::vector<vec3>{points[0], points[1], points[1], points[2], points[2], points[3]}),
              strip);

    AuxBatch list;
    list.AddLineList(points.data(), 5, AuxKeyOf(1));
    EXPECT_EQ((std::vector<vec3>{points[0], points[1], points[2], points[3]}),
              BufferPositions(*list.GetGroups()[0].Buffers[0]))
        << "the odd last point has no partner";

    // Input that yields no primitive must not register its key either, so no empty group appears.
    // A null pointer is ignored even with a positive count.
    AuxBatch tooFew;
    tooFew.AddLineStrip(points.data(), 1, AuxKeyOf(1));
    tooFew.AddLineList(points.data(), 1, AuxKeyOf(1));
    tooFew.AddPoints(points.data(), 0, AuxKeyOf(1));
    tooFew.AddPoints(nullptr, 3, AuxKeyOf(1));
    EXPECT_TRUE(tooFew.GetGroups().empty());
}

// A mesh of six vertices (i, 10 * i, 0), with the indices given.
geometry::Mesh AuxSubsetMesh(std::int32_t type, std::vector<std::uint16_t> indices) {
    geometry::Mesh mesh(0x002, type, 6);
    mesh.GetVertexBuffer().Grow(6);
    // Since y is ten times x, a position that did not come from this mesh shows up as a broken
    // ratio.
    for (std::uint32_t i = 0; i < 6; ++i)
        mesh.GetVertexBuffer().SetPosition(i, vec3(float(i), 10.0f * i, 0.0f));
    // Without indices the index buffer stays empty, which makes the batch read the vertices
    // directly.
    if (!indices.empty())
        mesh.GetIndexBuffer().Append(indices.data(), std::uint32_t(indices.size()), 0);
    return mesh;
}

TEST(AuxBatch, MeshSubsetsAreReadWithAndWithoutIndicesAndOnlyInsideTheMesh) {
    // Each case has the mesh type equal to the subset type. Counts too large for the data are cut
    // to what exists: 1000000 line primitives over 4 indices give 2 lines. A triangle with a bad
    // index is dropped whole, so 3, 9, 4 adds nothing although 3 and 4 are valid.
    const struct {
        const char* name;
        std::int32_t type;
        std::vector<std::uint16_t> indices;
        // StartIndex counts indices when the mesh has them: from index 2 of 5, 4, 3, 2, 1 the
        // strip reads 3, 2, 1 and yields the pairs 3-2 and 2-1. Without indices it counts
        // vertices, so a list starting at 2 reads vertices 2 and 3.
        geometry::MeshSubset subset; // Type, StartIndex, PrimitiveCount, StartVertex, VertexCount
        // The type of the batch buffer. Strips (2) come out as line lists (3), while the other
        // types keep their own.
        std::int32_t kind;
        std::vector<float> xs; // the x of each position added (the vertex numbers)
    } cases[] = {
        {"strip, indexed", 2, {0, 1, 2, 3}, {2, 0, 3, 0, 4}, 3, {0, 1, 1, 2, 2, 3}},
        {"strip", 2, {}, {2, 0, 3, 0, 4}, 3, {0, 1, 1, 2, 2, 3}},
        {"strip from index 2", 2, {5, 4, 3, 2, 1}, {2, 2, 2, 0, 3}, 3, {3, 2, 2, 1}},
        {"list, indexed", 3, {5, 0, 4, 1}, {3, 0, 2, 0, 4}, 3, {5, 0, 4, 1}},
        {"list", 3, {}, {3, 2, 1, 0, 6}, 3, {2, 3}},
        {"triangles, indexed", 4, {2, 1, 0, 5, 4, 3}, {4, 0, 2, 0, 6}, 4, {2, 1, 0, 5, 4, 3}},
        {"triangles", 4, {}, {4, 3, 1, 0, 6}, 4, {3, 4, 5}},
        {"points", 1, {}, {1, 0, 3, 2, 3}, 1, {2, 3, 4}},
        {"points past the end", 1, {}, {1, 0, 9, 4, 9}, 1, {4, 5}},
        {"index naming no vertex", 4, {0, 1, 2, 3, 9, 4}, {4, 0, 2, 0, 6}, 4, {0, 1, 2}},
        {"more primitives than indices", 3, {0, 1, 2, 3}, {3, 0, 1000000, 0, 4}, 3, {0, 1, 2, 3}},
        {"more primitives than vertices",
         2,
         {},
         {2, 0, 2000000000, 0, 6},
         3,
         {0, 1, 1, 2, 2, 3, 3, 4, 4, 5}},
        {"negative start", 3, {}, {3, -4, 2, 0, 6}, 3, {}},
    };
    for (const auto& c : cases) {
        const geometry::Mesh mesh = AuxSubsetMesh(c.type, c.indices);
        AuxBatch batch;
        batch.AddMeshSubset(mesh, c.subset, AuxKeyOf(1));
        // A negative start still opens a group with an empty buffer, so this holds for every case.
        // The assertion also guards the access to Buffers[0] below.
        ASSERT_EQ(1u, batch.GetGroups().size()) << c.name;
        const geometry::Mesh& buffer = *batch.GetGroups()[0].Buffers[0];
        EXPECT_EQ(c.kind, buffer.GetType()) << c.name;
        std::vector<float> xs;
        for (const vec3& p : BufferPositions(buffer)) {
            xs.push_back(p.x);
            EXPECT_EQ(10.0f * p.x, p.y) << c.name << ": a vertex of the mesh";
        }
        EXPECT_EQ(c.xs, xs) << c.name;
    }
    AuxBatch none;
    // Here VertexCount is 0, and unlike the negative start this leaves no group at all.
    none.AddMeshSubset(AuxSubsetMesh(3, {}), {3, 0, 2, 0, 0}, AuxKeyOf(1));
    EXPECT_TRUE(none.GetGroups().empty()) << "no vertices";
}

TEST(AuxBatch, ClearEmptiesTheBatchAndResetsTheStateWhateverWasPushed) {
    AuxBatch batch;
    batch.PopAuxState(); // an empty stack: nothing
    EXPECT_EQ(3u, batch.GetState().Mode);
    batch.GetState().Mode = 5;
    batch.PushAuxState();
    batch.GetState().Mode = 9;
    batch.GetState().AlphaBlend = 1;
    batch.PushAuxState();
    batch.GetState().Flag1 = 0;
    // Drops the Flag1 change and brings back the state of the second push, with Mode 9 and Flag1
    // at 1.
    batch.PopAuxState();
    EXPECT_EQ(9u, batch.GetState().Mode);
    EXPECT_EQ(1, batch.GetState().Flag1);
    // Leaves two saved states, modes 5 and 9, on the stack for Clear to discard.
    batch.PushAuxState();
    batch.AddLine(vec3(), vec3(), AuxKeyOf(1));

    batch.Clear();
    EXPECT_TRUE(batch.GetGroups().empty());
    EXPECT_EQ(render::AuxState(), batch.GetState());
    // Comparing with a default state alone would still pass if the defaults themselves changed, so
    // the values are checked one by one as well.
    EXPECT_EQ(3u, batch.GetState().Mode);
    EXPECT_EQ((std::vector<int>{0, 1, 1}),
              (std::vector<int>{batch.GetState().AlphaBlend, batch.GetState().Flag1,
                                batch.GetState().Flag2}));
    // Had the stack survived Clear, this would restore Mode 9.
    batch.PopAuxState();
    EXPECT_EQ(3u, batch.GetState().Mode) << "the saved states went with Clear";
}

} // namespace
