// The relief and water meshes built from the triangle trees.
#include <cstring>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Common/GameComponents/Map/TerrainVertices.h"
#include "MapTestSupport.h"

namespace {

using map::ReliefPatch;
using map_test::ScopedMapParameters;

// Checks how a relief patch turns its triangle trees into a ground mesh and a water mesh. A patch
// is made from a height function, its variance is computed, Tessellate splits the trees, and
// BuildMesh writes vertices and indices that the tests read back from the raw buffers. The order
// matters: variance comes from the heights, the trees from the variance, and the mesh from the
// trees. The MeshDirty bit links the last two steps, and the tests follow when it is set, cleared
// or kept. Each test puts its map parameters in force before making a patch.
template <class Vertex>
Vertex VertexAt(const geometry::Mesh& mesh, std::uint32_t i) {
    Vertex v;
    // The buffer hands out untyped storage, so the caller must name the vertex type the mesh was
    // built with; nothing here checks it.
    std::memcpy(&v, mesh.GetVertexBuffer().GetVertex(i), sizeof(Vertex));
    return v;
}

// A default patch at the leaf x 128..256, z -128..0, its ground given by height.
template <class Height>
std::unique_ptr<ReliefPatch> MakePatch(const Height& height) {
    auto patch = std::make_unique<ReliefPatch>(1);
    // The box takes a centre and half sizes: 192 ± 64 gives x 128..256, and -64 ± 64 gives z
    // -128..0.
    patch->SetOrigin(math::box(math::vec3(192.0f, 0.0f, -64.0f), math::vec3(64.0f, 100.0f, 64.0f)));
    const int last = patch->GetHeightMap().GetInnerSide();
    patch->GetHeightMap().Fill(0.0f);
    // Both loops start at -1 and include last, so height is also asked for samples outside the
    // patch's own grid and must accept such indices.
    for (int j = -1; j <= last; ++j) {
        for (int i = -1; i <= last; ++i)
            patch->GetHeightMap().SetHeight(i, j, height(i, j));
    }
    patch->ComputeVariance();
    return patch;
}

// With no height differences, even detail argument 0 splits nothing further: two roots of two
// triangles each, so 4 triangles and 12 indices.
TEST(ReliefMesh, FlatGroundGivesFourUpwardTriangles) {
    ScopedMapParameters defaults;
    const auto patch = MakePatch([](int, int) { return 10.0f; });
    patch->Tessellate(0, 0.0f);
    patch->BuildMesh();
    EXPECT_EQ(patch->GetDirty() & ReliefPatch::MeshDirty, 0u);

    const geometry::Mesh& relief = patch->GetRelief();
    EXPECT_EQ(relief.GetType(), geometry::TriangleList);
    EXPECT_EQ(relief.GetVertexBuffer().GetFVF(), map::ModifierVertex::FVF);
    // Eight floats of four bytes: three for the position, three for the normal, and U and V.
    EXPECT_EQ(relief.GetVertexBuffer().GetStride(), 32u);
    ASSERT_EQ(relief.GetIndexBuffer().GetSize(), 12u);
    EXPECT_EQ(relief.GetSubset().PrimitiveCount, 4);
    // The four corners and the centre, the centre once for each root.
    ASSERT_EQ(relief.GetVertexBuffer().GetSize(), 6u);
    const map::MapInfo& info = map::MapInfo::Instance();
    for (std::uint32_t i = 0; i < 6; ++i) {
        const auto v = VertexAt<map::ModifierVertex>(relief, i);
        EXPECT_EQ(v.Normal, math::vec3(0.0f, 1.0f, 0.0f));
        EXPECT_NEAR(v.Position.y, 10.0f, 0.01f);
        EXPECT_TRUE(v.Position.x == 128.0f || v.Position.x == 192.0f || v.Position.x == 256.0f);
        // Turns x back into a sample number at 4 m spacing: x = 192 gives 16, and U must then be
        // 64 texel scales plus one cell step.
        const float i0 = (v.Position.x - 128.0f) / 4.0f;
        EXPECT_FLOAT_EQ(v.U, i0 * 4.0f * info.TexelScale() + info.TerrainCellStep());
    }
    // One winding throughout, no triangle on edge.
    float firstWinding = 0.0f;
    for (std::uint32_t t = 0; t < 4; ++t) {
        const auto a = VertexAt<map::ModifierVertex>(relief, relief.GetIndexBuffer()[3 * t]);
        const auto b = VertexAt<map::ModifierVertex>(relief, relief.GetIndexBuffer()[3 * t + 1]);
        const auto c = VertexAt<map::ModifierVertex>(relief, relief.GetIndexBuffer()[3 * t + 2]);
        // The y part of the cross product is zero for a triangle seen edge-on from above, and its
        // sign tells the winding. The first triangle sets the sign the others must share, so
        // neither winding is prescribed.
        const float winding = math::Cross(b.Position - a.Position, c.Position - a.Position).y;
        EXPECT_NE(winding, 0.0f);
        if (t == 0) firstWinding = winding;
        EXPECT_EQ(winding > 0.0f, firstWinding > 0.0f);
    }
    // A build without sea still gives the water mesh its own vertex format, only with no vertices.
    EXPECT_EQ(patch->GetWater().GetVertexBuffer().GetSize(), 0u);
    EXPECT_EQ(patch->GetWater().GetVertexBuffer().GetFVF(), map::WaterVertex::FVF);
}

TEST(ReliefMesh, BuildsOnlyWhenDirtyAndOnlyFromTrees) {
    ScopedMapParameters defaults;
    const auto patch = MakePatch([](int i, int) { return 0.05f * i * i; });
    // No trees yet: whatever mesh the patch has stays.
    patch->SetDirty(ReliefPatch::MeshDirty);
    // Without trees the call returns early and leaves the bit set, so the build is still pending
    // once trees exist.
    patch->BuildMesh();
    EXPECT_EQ(patch->GetRelief().GetVertexBuffer().GetFVF(), geometry::fvf::Xyz);
    EXPECT_NE(patch->GetDirty() & ReliefPatch::MeshDirty, 0u);

    // Argument 255 gives the coarsest split here, four triangles, although the ground is curved; 0
    // below splits further.
    patch->Tessellate(255, 0.0f);
    patch->BuildMesh();
    ASSERT_EQ(patch->GetRelief().GetIndexBuffer().GetSize(), 12u);
    patch->Tessellate(0, 0.0f);
    // The trees are now finer than the mesh. Clearing the bit by hand shows that BuildMesh goes by
    // the bit and not by the trees, while RebuildMesh builds regardless.
    patch->ClearDirty(ReliefPatch::MeshDirty);
    patch->BuildMesh(); // not dirty: the old mesh stays
    EXPECT_EQ(patch->GetRelief().GetIndexBuffer().GetSize(), 12u);
    patch->RebuildMesh();
    EXPECT_GT(patch->GetRelief().GetIndexBuffer().GetSize(), 12u);
}

TEST(ReliefMesh, WaterCoversTheTrianglesWithACornerUnderTheSea) {
    map::MapInfoData data;
    data.SeaLevel = 2.0f;
    ScopedMapParameters sea(data);
    const auto patch = MakePatch([](int i, int j) { return i == 8 && j == 8 ? 1.0f : 5.0f; });
    EXPECT_TRUE(patch->HasOcean());
    // The trees must split down to sample (8, 8) even at 255: the four coarsest triangles touch
    // only the corners and the centre, all at 5 m, and would give no water.
    patch->Tessellate(255, 0.0f);
    patch->BuildMesh();
    const geometry::Mesh& water = patch->GetWater();
    ASSERT_GT(water.GetIndexBuffer().GetSize(), 0u);
    EXPECT_EQ(water.GetSubset().PrimitiveCount,
              static_cast<std::int32_t>(water.GetIndexBuffer().GetSize() / 3));
    bool deepest = false;
    for (std::uint32_t t = 0; t < water.GetIndexBuffer().GetSize(); t += 3) {
        bool wet = false;
        for (std::uint32_t k = 0; k < 3; ++k) {
            const auto v = VertexAt<map::WaterVertex>(water, water.GetIndexBuffer()[t + k]);
            EXPECT_EQ(v.Position.y, 2.0f);
            EXPECT_EQ(v.Normal, math::vec3::UNIT_Y);
            EXPECT_EQ(v.Tangent, math::vec3::UNIT_X);
            // Sample 8 at 4 m spacing lies 32 m from the patch's edge, at x = 160 and z = -96.
            // Both are exact in a float, so comparing with == works.
            const bool under = v.Position.x == 128.0f + 32.0f && v.Position.z == -128.0f + 32.0f;
            if (under) {
                // Depth counts from 0.1 m under the sea level: 2 - 0.1 - 1 = 0.9 m.
                EXPECT_NEAR(v.Depth, 2.0f - 0.1f - 1.0f, 0.01f);
                deepest = true;
            }
            wet = wet || under;
        }
        EXPECT_TRUE(wet) << "a water triangle away from the only sample under the sea";
    }
    EXPECT_TRUE(deepest);

    // Ground all above the sea: an empty water mesh.
    const auto dry = MakePatch([](int, int) { return 5.0f; });
    dry->Tessellate(0, 0.0f);
    dry->BuildMesh();
    EXPECT_FALSE(dry->HasOcean());
    EXPECT_EQ(dry->GetWater().GetVertexBuffer().GetSize(), 0u);
    EXPECT_EQ(dry->GetWater().GetIndexBuffer().GetSize(), 0u);
}

TEST(ReliefMesh, AMeshBeyondSixteenBitVertexNumbersFailsAndKeepsTheOldOne) {
    map::MapInfoData data;
    data.MapSize = 512.0f;
    data.PatchSize = 512.0f;
    data.ReliefDetail = 1.0f; // 513 x 513 samples
    ScopedMapParameters large(data);
    std::mt19937 random(9);
    // Rough ground makes nearly every triangle split. The full grid has 513 x 513 = 263169
    // samples, far beyond the 65536 vertices a 16-bit index can name.
    std::uniform_real_distribution<float> ground(5.0f, 45.0f); // no sea, no water mesh
    auto patch = std::make_unique<ReliefPatch>(1);
    patch->GetHeightMap().Fill(0.0f);
    for (int j = -1; j <= 513; ++j) {
        for (int i = -1; i <= 513; ++i)
            patch->GetHeightMap().SetHeight(i, j, ground(random));
    }
    patch->ComputeVariance();
    patch->Tessellate(255, 0.0f);
    patch->BuildMesh();
    // A small mesh has to be in place first, so that the failed build has something to keep.
    ASSERT_EQ(patch->GetRelief().GetIndexBuffer().GetSize(), 12u);

    patch->Tessellate(0, 0.0f);
    EXPECT_THROW(patch->BuildMesh(), common::failure);
    EXPECT_EQ(patch->GetRelief().GetIndexBuffer().GetSize(), 12u);
    // The bit survives the throw, so the patch still counts as not built.
    EXPECT_NE(patch->GetDirty() & ReliefPatch::MeshDirty, 0u);
}

} // namespace
