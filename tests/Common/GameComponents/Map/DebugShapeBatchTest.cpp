// The debug shape batch: how shapes fill its fixed-size meshes, reuse after a rewind, copies,
// and its draws on the recording Direct3D fakes.
#include "Common/GameComponents/Map/DebugShapeBatch.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Common/Engine/ConsoleRenderer.h"
#include "Common/Engine/D3DTextureTestSupport.h"
#include "Common/Engine/RendererFactory.h"

namespace {

using map::DebugShapeBatch;

// One vertex as the batch lays it out in a mesh: 12 bytes of position, then 4 of colour, together
// the stride of 16 checked below.
struct BatchVertex {
    math::vec3 Position;
    std::uint32_t Colour;
};

// Copies the two fields from their byte offsets, so the layout of the struct itself doesn't
// matter. The index isn't checked here and must lie below the buffer's size.
BatchVertex ReadBatchVertex(const geometry::Mesh& mesh, std::uint32_t i) {
    BatchVertex vertex;
    const std::uint8_t* bytes = mesh.GetVertexBuffer().GetVertex(i);
    std::memcpy(&vertex.Position, bytes, 12);
    std::memcpy(&vertex.Colour, bytes + 12, 4);
    return vertex;
}

// Copies the indices from first up to, but not including, first + count. A line takes two indices,
// so line k of a mesh starts at index 2k: the last of a circle's 16 lines is at 30.
std::vector<std::uint16_t> BatchIndices(const geometry::Mesh& mesh, std::uint32_t first,
                                        std::uint32_t count) {
    return std::vector<std::uint16_t>(mesh.GetIndexBuffer().GetData() + first,
                                      mesh.GetIndexBuffer().GetData() + first + count);
}

class DebugShapes : public ::testing::Test {
protected:
    void SetUp() override {
        // The renderer comes first because CreateResources gives the batch an instance only where
        // there is a renderer.
        CreateRenderer(render::ConsoleRendererKind);
        batch_.CreateResources();
    }
    void TearDown() override {
        // The batch lets go of its instance while the renderer still stands. The copy test has
        // already made both calls itself by now, so they must bear being repeated.
        batch_.Release();
        DeleteRenderer();
    }

    const geometry::Mesh& Lines(std::size_t i) const { return batch_.GetLineMeshes()[i]; }

    DebugShapeBatch batch_;
};

TEST_F(DebugShapes, CirclesFillALineMeshExactlyAndThenStartTheNext) {
    ASSERT_EQ(1u, batch_.GetLineMeshes().size());
    ASSERT_EQ(1u, batch_.GetPointMeshes().size());
    EXPECT_NE(nullptr, batch_.GetInstance());
    batch_.AddCircle(2.0f, 0xFF00FF00, {10, 1, 0});
    EXPECT_EQ(16u, Lines(0).GetVertexBuffer().GetSize());
    EXPECT_EQ(32u, Lines(0).GetIndexBuffer().GetSize());
    EXPECT_EQ(16u, Lines(0).GetVertexBuffer().GetStride());
    EXPECT_EQ(geometry::LineList, Lines(0).GetType());
    const BatchVertex first = ReadBatchVertex(Lines(0), 0);
    EXPECT_EQ(math::vec3(12, 1, 0), first.Position);
    EXPECT_EQ(0xFF00FF00u, first.Colour);
    // Vertex 4 of 16 stands at 4/16 of the turn, 90 degrees, so the whole radius of 2 lies along
    // z. The position comes from trigonometry, hence the tolerance.
    EXPECT_NEAR(2.0f, ReadBatchVertex(Lines(0), 4).Position.z, 1e-5f) << "a quarter round";
    // Neighbouring lines share a vertex, which is why 16 vertices are enough for 32 indices. The
    // last line leads from 15 back to 0 and closes the circle.
    EXPECT_EQ((std::vector<std::uint16_t>{0, 1, 1, 2}), BatchIndices(Lines(0), 0, 4));
    EXPECT_EQ((std::vector<std::uint16_t>{15, 0}), BatchIndices(Lines(0), 30, 2));

    // With the circle above these make 256: 256 * 16 = 4096 vertices and 256 * 32 = 8192 indices.
    // The last circle starts at vertex 255 * 16 = 4080, and its closing line returns there.
    for (int i = 1; i < 256; ++i)
        batch_.AddCircle(1.0f, 0xFFFFFFFF, {0, 0, 0});
    EXPECT_EQ(4096u, Lines(0).GetVertexBuffer().GetSize());
    EXPECT_EQ(8192u, Lines(0).GetIndexBuffer().GetSize());
    EXPECT_EQ((std::vector<std::uint16_t>{4095, 4080}), BatchIndices(Lines(0), 8190, 2));
    // A mesh filled exactly stays the current one; the batch moves on with the first shape that no
    // longer fits.
    EXPECT_EQ(0u, batch_.GetCurrentLineMesh());

    batch_.AddCircle(1.0f, 0xFFFFFFFF, {0, 0, 0});
    ASSERT_EQ(2u, batch_.GetLineMeshes().size());
    EXPECT_EQ(1u, batch_.GetCurrentLineMesh());
    EXPECT_EQ(16u, Lines(1).GetVertexBuffer().GetSize());
    EXPECT_EQ(4096, Lines(0).GetSubset().VertexCount) << "the full mesh is closed";
    // 8192 indices at two a line give 4096 primitives.
    EXPECT_EQ(4096, Lines(0).GetSubset().PrimitiveCount);
}

TEST_F(DebugShapes, BoxesRingsLinesAndPoints) {
    math::mat4x4 lift;
    lift.SetTranslation({0, 10, 0});
    // The factor 0.5 shrinks the half sizes and leaves the centre where it is; the matrix comes
    // last. The low corner is x = 1 - 0.5 = 0.5, y = 2 - 0.5 + 10 = 11.5, z = 3 - 1 = 2.
    batch_.AddBox(math::box({1, 2, 3}, {1, 1, 2}), 0.5f, 0xFFFF0000, lift);
    EXPECT_EQ(8u, Lines(0).GetVertexBuffer().GetSize());
    EXPECT_EQ(24u, Lines(0).GetIndexBuffer().GetSize());
    EXPECT_EQ(math::vec3(0.5f, 11.5f, 2.0f), ReadBatchVertex(Lines(0), 0).Position);
    EXPECT_EQ(math::vec3(0.5f, 12.5f, 2.0f), ReadBatchVertex(Lines(0), 1).Position);
    EXPECT_EQ(math::vec3(1.5f, 11.5f, 4.0f), ReadBatchVertex(Lines(0), 7).Position);
    // The last four of the box's twelve edges join vertex k to vertex k + 4.
    EXPECT_EQ((std::vector<std::uint16_t>{0, 4, 1, 5, 2, 6, 3, 7}), BatchIndices(Lines(0), 16, 8));

    // A ring adds 10 vertices and 10 lines. Its indices count from the 8 vertices of the box
    // already in the mesh, so it closes from 17 back to 8.
    batch_.AddRing(3.0f, 0xFFFF0000, {0, 0, 0});
    EXPECT_EQ(18u, Lines(0).GetVertexBuffer().GetSize());
    EXPECT_EQ(44u, Lines(0).GetIndexBuffer().GetSize());
    EXPECT_EQ((std::vector<std::uint16_t>{17, 8}), BatchIndices(Lines(0), 42, 2));
    batch_.AddTransformedCircle(1.0f, 0xFF0000FF, lift);
    EXPECT_EQ(math::vec3(1, 10, 0), ReadBatchVertex(Lines(0), 18).Position);
    batch_.AddLine({0, 0, 0}, {5, 0, 0}, 0xFF123456);
    // The line's two vertices follow 8 + 10 + 16 = 34 others, and its indices follow 24 + 20 + 32
    // = 76.
    EXPECT_EQ((std::vector<std::uint16_t>{34, 35}), BatchIndices(Lines(0), 76, 2));

    // Exactly one mesh of points, which are drawn without indices. The point after these has x =
    // -1, a value none of them has, so it can be recognised in the second mesh.
    for (int i = 0; i < 4096; ++i)
        batch_.AddPoint({float(i), 0, 0}, 0xFFFFFFFF);
    EXPECT_EQ(1u, batch_.GetPointMeshes().size());
    EXPECT_EQ(geometry::PointList, batch_.GetPointMeshes()[0].GetType());
    EXPECT_EQ(0u, batch_.GetPointMeshes()[0].GetIndexBuffer().GetSize());
    batch_.AddPoint({-1, 0, 0}, 0xFFFFFFFF);
    ASSERT_EQ(2u, batch_.GetPointMeshes().size());
    EXPECT_EQ(1u, batch_.GetCurrentPointMesh());
    EXPECT_EQ(math::vec3(-1, 0, 0), ReadBatchVertex(batch_.GetPointMeshes()[1], 0).Position);
}

// A batch that is given no shape holds no mesh storage, rewound or not; each list's first mesh
// takes its whole storage with its first shape.
TEST_F(DebugShapes, MeshesTakeStorageWithTheirFirstShape) {
    // Asks for the storage itself, because a size of 0 is also what a rewound mesh with storage
    // reports.
    const auto stored = [](const geometry::Mesh& mesh) {
        return mesh.GetVertexBuffer().GetData() != nullptr;
    };
    ASSERT_EQ(1u, batch_.GetLineMeshes().size());
    ASSERT_EQ(1u, batch_.GetPointMeshes().size());
    batch_.Rewind();
    batch_.Draw();
    EXPECT_FALSE(stored(Lines(0)));
    EXPECT_EQ(0u, Lines(0).GetIndexBuffer().GetCapacity());
    EXPECT_FALSE(stored(batch_.GetPointMeshes()[0]));

    batch_.AddLine({0, 0, 0}, {1, 0, 0}, 0xFFFFFFFF);
    // One line needs two vertices and two indices, yet the mesh takes its full capacity at once
    // and doesn't have to grow later.
    EXPECT_EQ(DebugShapeBatch::kMeshVertices, Lines(0).GetVertexBuffer().GetCapacity());
    EXPECT_EQ(DebugShapeBatch::kMeshIndices, Lines(0).GetIndexBuffer().GetCapacity());
    EXPECT_FALSE(stored(batch_.GetPointMeshes()[0])) << "no point yet";
    batch_.AddPoint({1, 2, 3}, 0xFFFFFFFF);
    EXPECT_EQ(DebugShapeBatch::kMeshVertices,
              batch_.GetPointMeshes()[0].GetVertexBuffer().GetCapacity());
    EXPECT_EQ(math::vec3(1, 2, 3), ReadBatchVertex(batch_.GetPointMeshes()[0], 0).Position);

    // Rewound, the meshes keep the storage they took.
    const std::uint8_t* lines = Lines(0).GetVertexBuffer().GetData();
    batch_.Rewind();
    // The same address shows that Rewind set the size back to 0 without giving up the block.
    EXPECT_EQ(lines, Lines(0).GetVertexBuffer().GetData());
    EXPECT_EQ(0u, Lines(0).GetVertexBuffer().GetSize());
}

TEST_F(DebugShapes, RewoundFillsReuseTheirMeshes) {
    std::vector<const std::uint8_t*> storage;
    for (int frame = 0; frame < 100; ++frame) {
        // Without the rewind the second frame would bring the count to 600 circles, which need
        // three meshes of 256.
        batch_.Rewind();
        EXPECT_EQ(0u, Lines(0).GetVertexBuffer().GetSize());
        for (int i = 0; i < 300; ++i)
            batch_.AddCircle(1.0f, 0xFFFFFFFF, {0, 0, float(i)});
        for (int i = 0; i < 5000; ++i)
            batch_.AddPoint({0, float(i), 0}, 0xFFFFFFFF);
        // 300 circles are 256 and 44, and 5000 points are 4096 and 904, so two meshes of each kind
        // serve every frame.
        ASSERT_EQ(2u, batch_.GetLineMeshes().size()) << frame;
        ASSERT_EQ(2u, batch_.GetPointMeshes().size()) << frame;
        std::vector<const std::uint8_t*> now;
        for (const geometry::Mesh& mesh : batch_.GetLineMeshes())
            now.push_back(mesh.GetVertexBuffer().GetData());
        // The first frame's addresses are the measure for the frames after it.
        if (frame == 0) storage = now;
        EXPECT_EQ(storage, now) << "no mesh storage made again, frame " << frame;
    }
}

TEST_F(DebugShapes, ACopyDrawsWithAnInstanceOfItsOwn) {
    batch_.AddCircle(1.0f, 0xFFFFFFFF, {0, 0, 0});
    DebugShapeBatch copy(batch_);
    ASSERT_NE(nullptr, copy.GetInstance());
    EXPECT_NE(batch_.GetInstance(), copy.GetInstance());
    // The shapes are copied along; the instance is what the two batches must not share.
    EXPECT_EQ(16u, copy.GetLineMeshes()[0].GetVertexBuffer().GetSize());
    DebugShapeBatch empty;
    empty = copy;
    EXPECT_NE(copy.GetInstance(), empty.GetInstance());

    // Without a renderer there is no instance, and nothing is drawn.
    batch_.Release();
    DeleteRenderer();
    DebugShapeBatch bare;
    bare.CreateResources();
    EXPECT_EQ(nullptr, bare.GetInstance());
    bare.AddLine({0, 0, 0}, {1, 0, 0}, 0xFFFFFFFF);
    bare.Draw();
    // Shapes are still collected without an instance; it is only the drawing that falls away.
    EXPECT_EQ(2u, bare.GetLineMeshes()[0].GetVertexBuffer().GetSize());
    // Shapes added before the resources start the meshes themselves.
    DebugShapeBatch early;
    // CreateResources was not called on this batch, so the point itself has to start the first
    // mesh.
    early.AddPoint({1, 2, 3}, 0xFFFFFFFF);
    EXPECT_EQ(1u, early.GetPointMeshes()[0].GetVertexBuffer().GetSize());
}

// The vertex-colouring effect of the tests: one pass.
const char* const kVertexColorEffect = R"(
float4x4 matWorld;
float4x4 matViewProj;
float4 avParams;
technique TechColor { pass P0 { } }
)";

class DebugShapesDrawn : public d3d_test::InstalledRendererTest {};

TEST_F(DebugShapesDrawn, OneDrawForEachMeshThatHoldsShapes) {
    // Written before the renderer is installed, so that the effect is there whenever it is loaded.
    WriteEffect("vertexcolor.fx", kVertexColorEffect);
    render::Renderer& renderer = Install();
    DebugShapeBatch batch;
    batch.CreateResources();
    for (int i = 0; i < 257; ++i)
        batch.AddCircle(1.0f, 0xFFFFFFFF, {0, 0, 0});
    batch.AddPoint({0, 0, 0}, 0xFFFFFFFF);
    batch.AddPoint({1, 0, 0}, 0xFFFFFFFF);
    // Drops what was recorded during setup, so that the counts below are those of one Draw and one
    // frame.
    InstalledDevice().ClearJournal();
    batch.Draw();
    renderer.RenderFrame();
    const std::vector<std::string> lines = InstalledDevice().Calls("DrawIndexedPrimitiveUP");
    ASSERT_EQ(2u, lines.size()) << "two line meshes";
    // Found at position 0, the text is how the call begins. The arguments are the line list type,
    // the lowest vertex index, the vertex count and the line count.
    EXPECT_EQ(0u, lines[0].find("DrawIndexedPrimitiveUP(2, 0, 4096, 4096,")) << lines[0];
    EXPECT_EQ(0u, lines[1].find("DrawIndexedPrimitiveUP(2, 0, 16, 16,")) << lines[1];
    EXPECT_EQ(1u, InstalledDevice().Calls("DrawPrimitiveUP").size()) << "one point mesh";

    // Rewound: the empty meshes draw nothing.
    batch.Rewind();
    // The second line mesh and the point mesh still exist after the rewind but hold nothing, so
    // one line must give a single draw.
    batch.AddLine({0, 0, 0}, {1, 1, 1}, 0xFFFFFFFF);
    InstalledDevice().ClearJournal();
    batch.Draw();
    renderer.RenderFrame();
    EXPECT_EQ(1u, InstalledDevice().Calls("DrawIndexedPrimitiveUP").size());
    EXPECT_EQ(0u, InstalledDevice().Calls("DrawPrimitiveUP").size());
}

} // namespace
