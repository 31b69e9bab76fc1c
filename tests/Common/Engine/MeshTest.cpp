/*
 * Checks how a mesh in main memory and the render mesh made from it are tied together. Triangle
 * builds the content; CreateRenderMesh asks the process-wide renderer for a render mesh, has it
 * prepared and filled, and records the location. The render mesh points back to its owner but can
 * outlive it, so the link must be cleared when the mesh is destroyed or makes a new one.
 */
#include "Common/Engine/Mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Common/Engine/ConsoleMesh.h"
#include "EngineTestSupport.h"

namespace {

constexpr std::uint32_t kPositions = 0x002;

// The vertex buffer is grown first because SetPosition writes to places that exist. UpdateSubset
// comes last, since it describes the content of the filled buffers.
geometry::Mesh Triangle() {
    geometry::Mesh mesh(kPositions, geometry::TriangleList, 3);
    geometry::VertexBuffer& vertices = mesh.GetVertexBuffer();
    vertices.Grow(3);
    vertices.SetPosition(0, {0, 0, 0});
    vertices.SetPosition(1, {1, 0, 0});
    vertices.SetPosition(2, {0, 1, 0});
    mesh.GetIndexBuffer().AddTriangle(0, 2, 1);
    mesh.UpdateSubset();
    return mesh;
}

TEST(Mesh, DescribesItsCpuMesh) {
    const render::Mesh mesh(Triangle(), render::LocationDynamic);
    const render::MeshParams params = mesh.GetMeshParams();
    EXPECT_EQ(kPositions, params.VertexFormat);
    // A position is three floats of 4 bytes, 12 in all, so the fill test below compares 3 * 12 =
    // 36 bytes.
    EXPECT_EQ(12, params.Stride);
    EXPECT_EQ(3, params.VertexCount);
    EXPECT_EQ(3, params.IndexCount);
    EXPECT_EQ(geometry::TriangleList, params.PrimitiveType);
    EXPECT_EQ(render::LocationDynamic, params.Location);
    EXPECT_FALSE(mesh.GetRenderMesh());
}

TEST(Mesh, TheRenderMeshIsMadePreparedAndFilled) {
    engine_test::ProcessRenderer renderer;
    render::Mesh mesh(Triangle());
    mesh.CreateRenderMesh(0);
    EXPECT_EQ(render::LocationManaged, mesh.GetLocation()) << "0 keeps the location";
    const render::RenderMeshPtr made = mesh.GetRenderMesh();
    ASSERT_TRUE(made);
    EXPECT_EQ(&mesh, made->GetOwner());
    EXPECT_EQ(mesh.GetMesh().GetSubset(), made->GetWholeSubset());

    const render::VertexLock vertices = made->LockVertices(0, 0);
    EXPECT_EQ(0, std::memcmp(mesh.GetMesh().GetVertexBuffer().GetData(), vertices.Data, 36));
    made->UnlockVertices();
    const render::IndexLock indices = made->LockIndices(0, 0);
    EXPECT_EQ((std::vector<std::uint16_t>{0, 2, 1}),
              std::vector<std::uint16_t>(indices.Data, indices.Data + 3));
    made->UnlockIndices();

    mesh.CreateRenderMesh(render::LocationSystemMemory);
    EXPECT_EQ(render::LocationSystemMemory, mesh.GetLocation());
    EXPECT_NE(made, mesh.GetRenderMesh());
    EXPECT_EQ(1, made->GetRefCount()) << "the old render mesh was let go";
    EXPECT_EQ(nullptr, made->GetOwner()) << "and forgot its owner";
}

TEST(Mesh, AnEmptyMeshMakesAnEmptyRenderMesh) {
    engine_test::ProcessRenderer renderer;
    render::Mesh mesh;
    mesh.CreateRenderMesh(0);
    ASSERT_TRUE(mesh.GetRenderMesh());
    EXPECT_EQ(0, mesh.GetRenderMesh()->GetVertexCount());
    EXPECT_EQ(0, mesh.GetRenderMesh()->GetWholeSubset().PrimitiveCount);
}

TEST(Mesh, WithoutARendererThereIsNoRenderMesh) {
    render::Mesh mesh(Triangle());
    mesh.CreateRenderMesh(render::LocationDynamic);
    EXPECT_FALSE(mesh.GetRenderMesh());
    // The location asked for is kept even though no render mesh could be made.
    EXPECT_EQ(render::LocationDynamic, mesh.GetLocation());
}

TEST(Mesh, ARenderMeshThatOutlivesItsOwnerDoesNotReachIt) {
    engine_test::ProcessRenderer renderer;
    render::RenderMeshPtr kept;
    {
        render::Mesh mesh(Triangle());
        mesh.CreateRenderMesh(0);
        kept = mesh.GetRenderMesh();
    }
    EXPECT_EQ(nullptr, kept->GetOwner());
    // The owner is destroyed by now. With the link cleared, Prepare ends with an empty mesh
    // instead of reading freed memory.
    kept->Prepare();
    EXPECT_EQ(0, kept->GetVertexCount());
}

} // namespace
