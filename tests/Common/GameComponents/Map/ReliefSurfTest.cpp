// A relief patch's surf meshes kept by surf object, and the relief cut under an outline.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Geometry/ClipPolygon.h"
#include "Common/Engine/Texture.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Common/GameComponents/Map/SurfObject.h"
#include "Common/GameComponents/Map/TerrainLayer.h"
#include "MapTestSupport.h"
#include "ReliefTestPatches.h"

namespace {

using map::ReliefPatch;
using map::SurfObject;

// The leaf over x, z 0 .. 8 on the map of TerrainPatches.
const math::box kSurfLeaf(math::vec3(4, 0, 4), math::vec3(4, 50, 4));

// Puts the sea at 0.5, which ShorePatch relies on: its ground 1.5 - z / 2 comes down to 0.5 at z
// 2, so the strips from z 0 to z 4 lie half on the shore and half on the water.
map::MapInfoData SurfSeaParameters() {
    map::MapInfoData data = map_test::TerrainPatches();
    data.SeaLevel = 0.5f;
    return data;
}

// Ground falling toward +z, 1.5 m at z 0 and under the sea (0.5) beyond z 2: a shore along x.
std::unique_ptr<ReliefPatch> ShorePatch() {
    map_test::EnsureRegistered();
    auto patch =
        map_test::MakeReliefPatch(kSurfLeaf, [](float, float z) { return 1.5f - z / 2.0f; });
    // Clears the flag, so a later IsModified() answers for the surf calls alone and not for the
    // making of the patch.
    patch->SetModified(false);
    return patch;
}

// A strip across the shore from x0 to x1 (back line at z 0, front line at z 4).
std::unique_ptr<SurfObject> ShoreSurf(std::int32_t id, float x0, float x1,
                                      boost::intrusive_ptr<render::Texture> texture,
                                      const math::vec3& placement = math::vec3()) {
    return map_test::MakeShoreStrip(id, x0, x1, 0.0f, 4.0f, 1.0f, std::move(texture), placement);
}

boost::intrusive_ptr<render::Texture> SurfTexture(const wchar_t* name) {
    return new render::Texture(std::wstring(name));
}

// Vertex bytes followed by two bytes for each index, with no counts between them. Two meshes
// compare equal when their buffers hold the same bytes, which also catches indices numbered from a
// different base.
std::vector<std::uint8_t> SurfMeshBytes(const geometry::Mesh& mesh) {
    const geometry::VertexBuffer& v = mesh.GetVertexBuffer();
    const geometry::IndexBuffer& i = mesh.GetIndexBuffer();
    std::vector<std::uint8_t> bytes(v.GetData(), v.GetData() + v.GetSize() * v.GetStride());
    const auto* index = reinterpret_cast<const std::uint8_t*>(i.GetData());
    bytes.insert(bytes.end(), index, index + i.GetSize() * 2);
    return bytes;
}

class ReliefSurf : public ::testing::Test {
protected:
    // Declared first, so the sea level is in force before any test body makes a patch. The patches
    // and strips are locals of the test bodies and are gone before it is.
    map_test::ScopedMapParameters parameters_{SurfSeaParameters()};
    boost::intrusive_ptr<render::Texture> foam_ = SurfTexture(L"Textures/foam.dds");
};

// AddSurf is keyed by the object's Id: adding an object that already has a run replaces that run
// instead of appending a second one. The single subset must therefore account for the whole mesh,
// both before and after the repeat.
TEST_F(ReliefSurf, OneObjectAddedTwiceLeavesOneRun) {
    const auto patch = ShorePatch();
    const auto surf = ShoreSurf(3, 0.0f, 2.0f, foam_);
    EXPECT_TRUE(patch->AddSurf(*surf));
    ASSERT_EQ(patch->GetSurf().size(), 1u);
    // Used only up to the second AddSurf. After that call the entry is fetched from the patch
    // again, since replacing the run may rebuild the list this reference points into.
    const ReliefPatch::SurfData& data = patch->GetSurf()[0];
    EXPECT_EQ(data.Texture, foam_);
    EXPECT_EQ(data.Mesh.GetVertexBuffer().GetFVF(), map::SurfVertex::FVF);
    const std::uint32_t vertices = data.Mesh.GetVertexBuffer().GetSize();
    const std::uint32_t indices = data.Mesh.GetIndexBuffer().GetSize();
    ASSERT_GT(vertices, 0u);
    ASSERT_EQ(data.Subsets.size(), 1u);
    EXPECT_EQ(data.Subsets[0].Id, 3);
    EXPECT_EQ(data.Subsets[0].VertexCount, vertices);
    EXPECT_EQ(data.Subsets[0].IndexCount, indices);
    EXPECT_EQ(data.Mesh.GetSubset().PrimitiveCount, static_cast<std::int32_t>(indices / 3));
    EXPECT_TRUE(patch->IsModified());

    EXPECT_TRUE(patch->AddSurf(*surf));
    ASSERT_EQ(patch->GetSurf().size(), 1u);
    ASSERT_EQ(patch->GetSurf()[0].Subsets.size(), 1u);
    // The same vertex count as after the first call shows that the old run's vertices went away
    // with it. A leftover run would double the count.
    EXPECT_EQ(patch->GetSurf()[0].Mesh.GetVertexBuffer().GetSize(), vertices);

    // A strip beside the patch lays nothing; it answers whether it took anything away.
    const auto away = ShoreSurf(4, 40.0f, 42.0f, foam_);
    EXPECT_FALSE(patch->AddSurf(*away));
    EXPECT_EQ(patch->GetSurf().size(), 1u);
}

// Objects 1 and 2 share foam_ and so share one mesh with two runs in the order they were added.
// Object 3 has a texture of its own and gets a second mesh, although it lies between the other two
// along x.
TEST_F(ReliefSurf, RunsShareAMeshByTextureAndLeaveItOneByOne) {
    const auto patch = ShorePatch();
    const auto first = ShoreSurf(1, 0.0f, 2.0f, foam_);
    const auto second = ShoreSurf(2, 4.0f, 7.0f, foam_);
    const auto other = ShoreSurf(3, 2.0f, 3.0f, SurfTexture(L"Textures/spray.dds"));
    ASSERT_TRUE(patch->AddSurf(*first));
    ASSERT_TRUE(patch->AddSurf(*second));
    ASSERT_TRUE(patch->AddSurf(*other));
    ASSERT_EQ(patch->GetSurf().size(), 2u);
    ASSERT_EQ(patch->GetSurf()[0].Subsets.size(), 2u);
    EXPECT_EQ(patch->GetSurf()[0].Subsets[1].Id, 2);
    EXPECT_EQ(patch->GetSurf()[1].Subsets[0].Id, 3);

    // Without the first run the mesh is what the second alone makes.
    const auto alone = ShorePatch();
    // A patch that never held the first object serves as the expected result. Byte equality holds
    // only if RemoveSurf also moves the second run's indices down by the number of vertices taken
    // out, so that they start from 0 again.
    ASSERT_TRUE(alone->AddSurf(*second));
    // Cleared here so that the flag seen after the call can come only from RemoveSurf.
    patch->SetModified(false);
    EXPECT_TRUE(patch->RemoveSurf(*first));
    EXPECT_TRUE(patch->IsModified());
    ASSERT_EQ(patch->GetSurf()[0].Subsets.size(), 1u);
    EXPECT_EQ(SurfMeshBytes(patch->GetSurf()[0].Mesh), SurfMeshBytes(alone->GetSurf()[0].Mesh));
    EXPECT_EQ(patch->GetSurf()[0].Mesh.GetSubset(), alone->GetSurf()[0].Mesh.GetSubset());

    // Removing a mesh's only run drops the mesh.
    EXPECT_TRUE(patch->RemoveSurf(*second));
    // The foam mesh went with its last run, so the spray mesh moves up to position 0. Positions in
    // GetSurf() do not outlast a removal.
    ASSERT_EQ(patch->GetSurf().size(), 1u);
    EXPECT_EQ(patch->GetSurf()[0].Texture, other->Texture);
    // The object has no run left, and the answer false says that nothing was taken away.
    EXPECT_FALSE(patch->RemoveSurf(*second));
}

// A run joins a mesh of its texture only while both totals stay below 10000. With V vertices in
// the new run, a mesh holding 9999 - V ends at 9999 and is shared, while one holding 10000 - V
// would reach 10000 and a second mesh is started. Triangles follow the same rule on their own.
TEST_F(ReliefSurf, MergingStopsBelowTenThousandVerticesAndTriangles) {
    const auto surf = ShoreSurf(1, 0.0f, 2.0f, foam_);
    std::uint32_t vertices = 0, triangles = 0;
    {
        // Measures what this strip lays on this patch, so the cases sit exactly on the limit
        // whatever the cutting produces.
        const auto probe = ShorePatch();
        ASSERT_TRUE(probe->AddSurf(*surf));
        vertices = probe->GetSurf()[0].Mesh.GetVertexBuffer().GetSize();
        triangles = probe->GetSurf()[0].Mesh.GetIndexBuffer().GetSize() / 3;
    }
    struct Case {
        std::uint32_t heldVertices;
        std::uint32_t heldTriangles;
        bool merged;
    };
    const Case cases[] = {
        {9000, 10, true},
        {9999 - vertices, 10, true},
        {10000 - vertices, 10, false},
        {10, 9999 - triangles, true},
        {10, 10000 - triangles, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.heldVertices << " vertices, " << c.heldTriangles << " triangles");
        const auto patch = ShorePatch();
        // A mesh filled by hand up to the wanted size. The contents of its vertices do not matter
        // here, only how many there are. The reference is not used after AddSurf, which may add an
        // entry to the list.
        ReliefPatch::SurfData& held = patch->GetSurf().emplace_back();
        held.Texture = foam_;
        held.Mesh.Reset(map::SurfVertex::FVF, geometry::TriangleList, 0, 0);
        held.Mesh.GetVertexBuffer().Grow(c.heldVertices);
        for (std::uint32_t t = 0; t < c.heldTriangles; ++t)
            held.Mesh.GetIndexBuffer().AddTriangle(0, 1, 2);
        // Id 9 differs from the strip's Id 1, so AddSurf does not take this run for an old one to
        // be replaced. The counts must agree with the mesh, because a run claiming more than the
        // mesh holds makes AddSurf throw. The largest index count, 3 x 9999 = 29997, fits the
        // 16-bit field.
        held.Subsets.push_back({9, static_cast<std::uint16_t>(c.heldVertices),
                                static_cast<std::uint16_t>(3 * c.heldTriangles)});
        ASSERT_TRUE(patch->AddSurf(*surf));
        ASSERT_EQ(patch->GetSurf().size(), c.merged ? 1u : 2u);
        // A merged run lands in the entry made above; a refused one opens entry 1 behind it.
        const ReliefPatch::SurfData& target = patch->GetSurf()[c.merged ? 0 : 1];
        EXPECT_EQ(target.Subsets.back().Id, 1);
        if (c.merged) {
            EXPECT_EQ(target.Mesh.GetVertexBuffer().GetSize(), c.heldVertices + vertices);
            // The new run's indices number its own vertices after the held ones.
            const geometry::IndexBuffer& indices = target.Mesh.GetIndexBuffer();
            // The first index of the new run, just behind the held triangles. With 9000 vertices
            // and 10 triangles held, index 30 must be 9000.
            EXPECT_EQ(indices[3 * c.heldTriangles], c.heldVertices);
            EXPECT_EQ(target.Mesh.GetSubset().PrimitiveCount,
                      static_cast<std::int32_t>(c.heldTriangles + triangles));
        }
    }
}

// RebuildSurf starts over from the given list: object 5, laid before, is not in it and disappears.
// Object 3 spans x 200 to 202, and its shift of -196 brings it to x 4 to 6, inside the leaf.
// Object 2 at x 30 to 32 stays out, and the null entry is skipped.
TEST_F(ReliefSurf, RebuildTakesTheObjectsWhosePlacedBoxMeetsThePatch) {
    const auto patch = ShorePatch();
    const auto before = ShoreSurf(5, 1.0f, 2.0f, foam_);
    ASSERT_TRUE(patch->AddSurf(*before));
    const auto near = ShoreSurf(1, 0.0f, 2.0f, foam_);
    const auto far = ShoreSurf(2, 30.0f, 32.0f, foam_);
    // Made far away, placed onto the patch by its transform.
    const auto placed = ShoreSurf(3, 200.0f, 202.0f, foam_, math::vec3(-196.0f, 0.0f, 0.0f));
    patch->SetModified(false);
    EXPECT_TRUE(patch->RebuildSurf({near.get(), far.get(), placed.get(), nullptr}, kSurfLeaf));
    EXPECT_TRUE(patch->IsModified());
    ASSERT_EQ(patch->GetSurf().size(), 1u);
    std::vector<std::int32_t> ids;
    for (const ReliefPatch::SurfSubset& run : patch->GetSurf()[0].Subsets)
        ids.push_back(run.Id);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 3}));

    // Nothing meets the patch: the list is emptied, which changes the patch.
    patch->SetModified(false);
    // The result tells whether any surf was laid, not whether the patch changed. Here it is false
    // while the flag goes up, so a caller must look at IsModified() to learn of the change.
    EXPECT_FALSE(patch->RebuildSurf({far.get()}, kSurfLeaf));
    EXPECT_TRUE(patch->GetSurf().empty());
    EXPECT_TRUE(patch->IsModified());
    patch->SetModified(false);
    // With no surf before and none after there is nothing to change, and the flag stays down.
    EXPECT_FALSE(patch->RebuildSurf({}, kSurfLeaf));
    EXPECT_FALSE(patch->IsModified());
}

// The extra run of 60000 vertices stands in front, so object 1's run would begin far beyond the
// end of the buffer. Both calls must notice this before they alter anything: the list, the mesh
// bytes and the flag are compared with their state before the calls.
TEST_F(ReliefSurf, RunsTheMeshDoesNotHoldAreRefused) {
    const auto patch = ShorePatch();
    const auto surf = ShoreSurf(1, 0.0f, 2.0f, foam_);
    ASSERT_TRUE(patch->AddSurf(*surf));
    // Editing data that claims more than the mesh holds.
    patch->GetSurf()[0].Subsets.insert(patch->GetSurf()[0].Subsets.begin(),
                                       ReliefPatch::SurfSubset{8, 60000, 3});
    const auto bytes = SurfMeshBytes(patch->GetSurf()[0].Mesh);
    patch->SetModified(false);
    EXPECT_THROW(patch->RemoveSurf(*surf), common::failure);
    EXPECT_THROW(patch->AddSurf(*surf), common::failure);
    ASSERT_EQ(patch->GetSurf().size(), 1u);
    EXPECT_EQ(patch->GetSurf()[0].Subsets.size(), 2u);
    EXPECT_EQ(SurfMeshBytes(patch->GetSurf()[0].Mesh), bytes);
    EXPECT_FALSE(patch->IsModified());
}

// Flat ground at 1 m.
std::unique_ptr<ReliefPatch> FlatCutPatch() {
    // Level ground makes the expected height and normal the same at every cut vertex, wherever the
    // outline crosses the relief's triangles.
    return map_test::MakeReliefPatch(kSurfLeaf, [](float, float) { return 1.0f; });
}

// One contour around the corners in the order (x0, z0), (x1, z0), (x1, z1), (x0, z1), given as x
// and z.
geometry::ClipPolygon CutSquare(double x0, double z0, double x1, double z1) {
    geometry::ClipPolygon polygon;
    polygon.Contours.push_back({{{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}}, false});
    return polygon;
}

// Sums the triangles' areas in plan, ignoring y. Each is half the absolute cross product of two
// edges, so winding does not matter: (0, 0), (2, 0), (0, 2) gives 4 / 2 = 2. Triangles that
// overlap count twice, so a total that matches the outline also speaks against overlaps.
double CutArea(const geometry::Mesh& mesh) {
    double area = 0.0;
    geometry::ForEachIndexedTriangle(
        mesh.GetIndexBuffer(), mesh.GetVertexBuffer(),
        [&](std::uint32_t, const math::vec3& a, const math::vec3& b, const math::vec3& c) {
            area += std::fabs((double(b.x) - a.x) * (double(c.z) - a.z) -
                              (double(c.x) - a.x) * (double(b.z) - a.z)) /
                    2.0;
        });
    return area;
}

TEST_F(ReliefSurf, CutReliefGivesTheGroundUnderTheOutline) {
    const auto patch = FlatCutPatch();
    // Taken before any cut and compared at the end, to show that CutRelief only reads the patch's
    // relief.
    const std::vector<std::uint8_t> relief = SurfMeshBytes(patch->GetRelief());
    const map::MapInfo& info = map::MapInfo::Instance();
    const float texelStep = info.ReliefDetail() * info.TexelScale();
    struct Case {
        const char* what;
        geometry::ClipPolygon polygon;
        double area;
        float x0, z0, x1, z1; // where the output lies
    };
    // Areas worked out by hand: 4 x 4 = 16 for the inner square. The second runs from x 6 to 12,
    // but the patch ends at x 8, which leaves 2 x 2 = 4.
    const Case cases[] = {
        {"a square inside", CutSquare(2, 2, 6, 6), 16.0, 2, 2, 6, 6},
        {"a square over the +x edge, clipped to the patch", CutSquare(6, 1, 12, 3), 4.0, 6, 1, 8,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geometry::Mesh out;
        patch->CutRelief(c.polygon, out);
        EXPECT_NEAR(CutArea(out), c.area, 1e-3);
        const geometry::VertexBuffer& vertices = out.GetVertexBuffer();
        // The vertices are copied out below as ModifierVertex, so a different stride has to stop
        // the test first.
        ASSERT_EQ(vertices.GetStride(), sizeof(map::ModifierVertex));
        ASSERT_GT(vertices.GetSize(), 0u);
        EXPECT_EQ(out.GetSubset().PrimitiveCount,
                  static_cast<std::int32_t>(out.GetIndexBuffer().GetSize() / 3));
        for (std::uint32_t k = 0; k < vertices.GetSize(); ++k) {
            map::ModifierVertex v;
            std::memcpy(&v, vertices.GetVertex(k), sizeof v);
            EXPECT_GE(v.Position.x, c.x0 - 1e-4f);
            EXPECT_LE(v.Position.x, c.x1 + 1e-4f);
            EXPECT_GE(v.Position.z, c.z0 - 1e-4f);
            EXPECT_LE(v.Position.z, c.z1 + 1e-4f);
            // Compared with the height the patch itself gives back. On level ground one sample
            // stands for all of them.
            EXPECT_NEAR(v.Position.y, patch->GetHeightMap().GetHeight(0, 0), 1e-4f);
            EXPECT_NEAR(v.Normal.y, 1.0f, 1e-5f);
            // The relief's texture coordinates run with x and z.
            EXPECT_NEAR(v.U, v.Position.x / 4.0f * texelStep + info.TerrainCellStep(), 1e-5f);
            EXPECT_NEAR(v.V, v.Position.z / 4.0f * texelStep + info.TerrainCellStep(), 1e-5f);
        }
    }
    // Nothing over the patch, or no polygon at all: the output is not touched.
    geometry::Mesh kept;
    // One vertex marks the mesh, so that clearing it or adding to it would show in the count.
    kept.GetVertexBuffer().Grow(1);
    patch->CutRelief(CutSquare(20, 20, 24, 24), kept);
    patch->CutRelief(geometry::ClipPolygon(), kept);
    EXPECT_EQ(kept.GetVertexBuffer().GetSize(), 1u);
    EXPECT_EQ(SurfMeshBytes(patch->GetRelief()), relief);
}

} // namespace
