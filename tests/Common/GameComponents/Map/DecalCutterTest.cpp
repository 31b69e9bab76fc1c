// Decals: their size rules, desc files, and cutting the terrain under them.
#include "Common/GameComponents/Map/DecalCutter.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/Map/Decal.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "MapTestSupport.h"

namespace {

using map::Decal;
using map::DecalCutter;
using map::DecalDesc;
using map::DecalVertex;

TEST(Decal, SetSizeTable) {
    DecalDesc wide;
    wide.DefSize = 3.0f;
    wide.SizeRange = math::vec2(2.0f, 4.0f);
    wide.TexSize = math::vec2(1.0f, 0.5f);
    DecalDesc tall = wide;
    tall.TexSize = math::vec2(0.5f, 1.0f);
    struct Case {
        const DecalDesc* desc;
        float size;
        math::vec2 expected;
    };
    const Case cases[] = {
        {&wide, 0.0f, {3.0f, 1.5f}}, {&wide, 10.0f, {4.0f, 2.0f}},  {&wide, 1.0f, {2.0f, 1.0f}},
        {&tall, 3.0f, {1.5f, 3.0f}}, {nullptr, 2.5f, {2.5f, 2.5f}}, {nullptr, -1.0f, {1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        Decal decal(c.desc);
        decal.SetSize(c.size);
        EXPECT_EQ(decal.Size, c.expected) << c.size;
        EXPECT_FALSE(decal.SetSize(c.size)); // the size it has already
    }
    Decal placed(&wide, math::vec3(1, 2, 3), 10.0f, 0.5f);
    EXPECT_EQ(placed.Size, math::vec2(4.0f, 2.0f));
    EXPECT_EQ(placed.GetLocalBox().Size.x, 2.0f);
    EXPECT_EQ(placed.GetLocalBox().Size.z, 1.0f);
    EXPECT_EQ(placed.GetTransform().GetTranslation(), math::vec3(1, 2, 3));
}

// A flat square of terrain made of two triangles over x, z in [x0, x1] at height y.
geometry::Mesh FlatGround(float x0, float x1, float y,
                          const math::vec3& normal = math::vec3::UNIT_Y) {
    geometry::Mesh mesh;
    mesh.Reset(map::ModifierVertex::FVF, geometry::TriangleList, 4, 6);
    const math::vec3 corners[4] = {{x0, y, x0}, {x1, y, x0}, {x1, y, x1}, {x0, y, x1}};
    for (const math::vec3& corner : corners) {
        map::ModifierVertex v;
        v.Position = corner;
        v.Normal = normal;
        const std::uint32_t at = mesh.GetVertexBuffer().Grow(1);
        std::memcpy(mesh.GetVertexBuffer().GetVertex(at), &v, sizeof v);
    }
    mesh.GetIndexBuffer().AddTriangle(0, 1, 2);
    mesh.GetIndexBuffer().AddTriangle(0, 2, 3);
    return mesh;
}

std::vector<DecalVertex> Vertices(const Decal& decal) {
    const geometry::VertexBuffer& buffer = decal.Mesh.GetVertexBuffer();
    std::vector<DecalVertex> out(buffer.GetSize());
    if (!out.empty()) std::memcpy(out.data(), buffer.GetData(), out.size() * sizeof(DecalVertex));
    return out;
}

std::vector<DecalVertex> Cut(Decal& decal, const geometry::Mesh& ground) {
    DecalCutter cutter(decal);
    cutter.FeedMesh(ground);
    EXPECT_TRUE(cutter.Finish());
    EXPECT_EQ(decal.Mesh.GetIndexBuffer().GetSize(), 0u);
    EXPECT_EQ(decal.Mesh.GetSubset().PrimitiveCount,
              static_cast<std::int32_t>(decal.Mesh.GetVertexBuffer().GetSize() / 3));
    return Vertices(decal);
}

TEST(DecalCutter, TrianglesInsideAtACornerAndOutside) {
    DecalDesc desc;
    Decal decal(&desc, math::vec3(0, 0, 0), 4.0f, 0.0f);
    desc.SizeRange = math::vec2(0.0f, 100.0f);
    decal.SetSize(4.0f);
    // Wholly inside: one triangle each.
    EXPECT_EQ(Cut(decal, FlatGround(-1.0f, 1.0f, 2.0f)).size(), 6u);
    // Wholly outside: nothing.
    EXPECT_TRUE(Cut(decal, FlatGround(10.0f, 12.0f, 2.0f)).empty());
    // A triangle over the decal's corner is clipped to a polygon and fanned.
    geometry::Mesh corner;
    corner.Reset(map::ModifierVertex::FVF, geometry::TriangleList, 3, 3);
    const math::vec3 points[3] = {{1, 0, 1}, {5, 0, 1}, {1, 0, 5}};
    for (const math::vec3& p : points) {
        map::ModifierVertex v;
        v.Position = p;
        v.Normal = math::vec3::UNIT_Y;
        std::memcpy(corner.GetVertexBuffer().GetVertex(corner.GetVertexBuffer().Grow(1)), &v,
                    sizeof v);
    }
    corner.GetIndexBuffer().AddTriangle(0, 1, 2);
    const auto fan = Cut(decal, corner);
    // The square (1, 1) .. (2, 2) inside the triangle: four corners, two triangles.
    ASSERT_EQ(fan.size(), 6u);
    for (const DecalVertex& v : fan) {
        EXPECT_GE(v.Position.x, 1.0f - 1e-4f);
        EXPECT_LE(v.Position.x, 2.0f + 1e-4f);
        EXPECT_LE(v.Position.x + v.Position.z, 6.0f + 1e-4f);
    }
}

TEST(DecalCutter, LiftTextureCoordinatesAndTangents) {
    DecalDesc desc;
    desc.TexOrigin = math::vec2(0.25f, 0.5f);
    desc.TexSize = math::vec2(0.5f, 0.25f);
    desc.SizeRange = math::vec2(0.0f, 100.0f);
    Decal decal(&desc, math::vec3(10, 0, 20), 0.0f, 0.0f);
    decal.Size = math::vec2(4.0f, 2.0f);
    // Ground larger than the decal: the cut is the decal's rectangle.
    geometry::Mesh ground = FlatGround(0.0f, 40.0f, 3.0f);
    const auto vertices = Cut(decal, ground);
    ASSERT_FALSE(vertices.empty());
    for (const DecalVertex& v : vertices) {
        EXPECT_FLOAT_EQ(v.Position.y, 3.05f);
        EXPECT_EQ(v.Tangent, math::vec3(1, 0, 0));
        // u runs from TexOrigin.x at the -x edge to TexOrigin.x + TexSize.x at the +x edge;
        // v from TexOrigin.y + TexSize.y at the -z edge to TexOrigin.y at the +z edge.
        const float expectedU = 0.25f + (v.Position.x - 8.0f) / 4.0f * 0.5f;
        const float expectedV = 0.75f - (v.Position.z - 19.0f) / 2.0f * 0.25f;
        EXPECT_NEAR(v.U, expectedU, 1e-5f);
        EXPECT_NEAR(v.V, expectedV, 1e-5f);
        EXPECT_GE(v.Position.x, 8.0f - 1e-4f);
        EXPECT_LE(v.Position.x, 12.0f + 1e-4f);
    }

    // Slanted ground: the tangent is the decal's x axis less its part along the normal; a
    // normal along that axis gives the axis itself.
    const math::vec3 slanted = math::Normalized(math::vec3(1, 1, 0));
    for (const DecalVertex& v : Cut(decal, FlatGround(0.0f, 40.0f, 3.0f, slanted))) {
        EXPECT_NEAR(v.Tangent.x, std::sqrt(0.5f), 1e-5f);
        EXPECT_NEAR(v.Tangent.y, -std::sqrt(0.5f), 1e-5f);
    }
    for (const DecalVertex& v :
         Cut(decal, FlatGround(0.0f, 40.0f, 3.0f, math::vec3(0.995f, 0.0998f, 0)))) {
        EXPECT_EQ(v.Tangent, math::vec3(1, 0, 0));
    }
}

TEST(DecalCutter, AnEdgeInAPlaneAddsNoPoint) {
    // The ground's edges at x = -2 lie in the decal's -x side plane.
    DecalDesc desc;
    desc.SizeRange = math::vec2(0.0f, 100.0f);
    Decal decal(&desc, math::vec3(0, 0, 0), 4.0f, 0.0f);
    for (const DecalVertex& v : Cut(decal, FlatGround(-2.0f, 0.0f, 0.0f))) {
        EXPECT_FALSE(std::isnan(v.Position.x));
        EXPECT_FALSE(std::isnan(v.U));
    }
    EXPECT_EQ(Cut(decal, FlatGround(-2.0f, 0.0f, 0.0f)).size(), 6u);
    // Edges along the +x and +z sides, 0.002 inside: both ends on one side, no crossing.
    const auto near = Cut(decal, FlatGround(0.0f, 1.998f, 0.0f));
    EXPECT_EQ(near.size(), 6u);
    for (const DecalVertex& v : near) {
        EXPECT_TRUE(std::isfinite(v.Position.x) && std::isfinite(v.Position.z));
        EXPECT_LE(v.Position.x, 1.998f + 1e-5f);
        EXPECT_LE(v.Position.z, 1.998f + 1e-5f);
    }
}

TEST(DecalCutter, FedByAPatchWithItsModifiers) {
    map_test::ScopedMapParameters parameters(map_test::TerrainPatches());
    map::ReliefPatch patch(1);
    patch.SetOrigin(math::box(math::vec3(4, 0, 4), math::vec3(4, 10, 4)));
    patch.GetHeightMap().Fill(1.0f);
    patch.ComputeVariance();
    patch.Tessellate(0, 0.0f);
    patch.BuildMesh();
    auto road = std::make_unique<map::Modifier>();
    road->GetMesh().CopyMesh(FlatGround(3.0f, 5.0f, 2.0f));
    patch.GetModifiers().Add(std::move(road));
    DecalDesc desc;
    desc.SizeRange = math::vec2(0.0f, 100.0f);
    Decal decal(&desc, math::vec3(4, 0, 4), 1.0f, 0.0f);
    DecalCutter cutter(decal);
    patch.GatherTriangles(cutter);
    cutter.Finish();
    // The relief's four triangles meet at the centre; with the road's two, some lie at 2.
    const auto vertices = Vertices(decal);
    ASSERT_FALSE(vertices.empty());
    bool ground = false, onRoad = false;
    for (const DecalVertex& v : vertices) {
        ground = ground || std::fabs(v.Position.y - 1.05f) < 0.01f;
        onRoad = onRoad || std::fabs(v.Position.y - 2.05f) < 0.01f;
    }
    EXPECT_TRUE(ground);
    EXPECT_TRUE(onRoad);
}

TEST(DecalDesc, RefusesNamesOutsideItsFolder) {
    DecalDesc desc;
    for (const wchar_t* name :
         {L"../secret.dcd", L"a/../../b.dcd", L"/etc/passwd", L"C:x.dcd", L"\\root.dcd", L""}) {
        EXPECT_THROW(desc.Load(name), common::failure) << std::wstring(name).size();
    }
}

} // namespace
