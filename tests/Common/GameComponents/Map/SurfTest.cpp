// Shore surf: the surf object's record and strip mesh, and cutting the strip onto relief.
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/Engine/Texture.h"
#include "Common/Engine/TextureData.h"
#include "Common/GameComponents/Map/SurfCutter.h"
#include "Common/GameComponents/Map/SurfObject.h"
#include "MapTestSupport.h"
#include "Platform/Win32/CRand.h"

namespace {

using map::SurfCutter;
using map::SurfObject;
using map::SurfVertex;

// Alpha keys (time, value).
math::LinearFunc<float> SurfAlpha(std::initializer_list<std::pair<float, float>> keys) {
    // Each key becomes a node with its time in x and its value in y. Callers list the keys by
    // rising time, from the back line (0) to the front line (1).
    math::LinearFunc<float> alpha;
    math::LinearFunc<float>::Nodes nodes;
    for (const auto& key : keys)
        nodes.emplace_back(key.first, key.second);
    alpha.SetNodes(nodes);
    return alpha;
}

// The object of the surf-object fixtures.
std::unique_ptr<SurfObject> FixtureSurf() {
    // These values must agree with both stored fixtures byte for byte; a change here needs both of
    // them made anew. The numeric settings differ from one another, so two swapped fields would
    // show. BuildMesh is not called, so the mesh seen after a read comes from the reading.
    auto surf = std::make_unique<SurfObject>();
    surf->Id = 7;
    surf->Height = 2.0f;
    surf->Scale = 0.5f;
    surf->Texture = new render::Texture(L"Textures/surf.dds");
    surf->Speed = 4.0f;
    surf->Interval = 3.0f;
    surf->StartTime = 1.5f;
    surf->Alpha = SurfAlpha({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.25f}});
    surf->Transform.SetTranslation(math::vec3(10.0f, 0.0f, 20.0f));
    surf->FrontLine = {{0, 0, 2}, {4, 0, 2}};
    surf->BackLine = {{0, 0, 0}, {4, 0, 0}};
    surf->Patches = {3, 4};
    // Centre and half extents in world space: the lines span x 0 to 4 and z 0 to 2, and the
    // translation (10, 0, 20) takes them to x 10 to 14 and z 20 to 22.
    surf->Box = math::box(math::vec3(12, 1, 21), math::vec3(2, 1, 1));
    return surf;
}

std::string SurfBinary(const SurfObject* surf) {
    return map_test::WriteBinary([&](poly::BinaryOArchive& ar) {
        ar << boost::serialization::make_nvp("SurfObject", surf);
    });
}

// A failed read leaves the object it had made in the pointer: it goes with the error.
template <class Read>
std::unique_ptr<SurfObject> SurfAdopted(const Read& read) {
    // Starts as null so that the delete below does nothing when the read fails before it has made
    // an object.
    SurfObject* raw = nullptr;
    try {
        read(raw);
    } catch (...) {
        delete raw;
        // Passes on the same exception, so the tests can still tell an archive error from
        // common::failure.
        throw;
    }
    return std::unique_ptr<SurfObject>(raw);
}

std::unique_ptr<SurfObject> SurfFromBinary(const std::string& bytes) {
    return SurfAdopted([&](SurfObject*& raw) {
        map_test::ReadBinary(bytes, [&](poly::BinaryIArchive& ar) {
            ar >> boost::serialization::make_nvp("SurfObject", raw);
        });
    });
}

std::string SurfXml(const SurfObject* surf) {
    map_test::EnsureRegistered();
    std::ostringstream out;
    {
        // The archive ends with this block, before the text is taken from the stream, so whatever
        // its destructor writes is part of the result.
        poly::XmlOArchive archive(out);
        archive << boost::serialization::make_nvp("SurfObject", surf);
    }
    return out.str();
}

std::unique_ptr<SurfObject> SurfFromXml(const std::string& text) {
    map_test::EnsureRegistered();
    return SurfAdopted([&](SurfObject*& raw) {
        poly::XmlIArchive archive(text.data(), text.size());
        archive >> boost::serialization::make_nvp("SurfObject", raw);
    });
}

std::vector<SurfVertex> SurfVertices(const geometry::Mesh& mesh) {
    const geometry::VertexBuffer& buffer = mesh.GetVertexBuffer();
    std::vector<SurfVertex> out(buffer.GetSize());
    // An empty mesh is left out because memcpy must not be given null pointers, even for zero
    // bytes. The copy counts on the buffer's stride being the size of SurfVertex.
    if (!out.empty()) std::memcpy(out.data(), buffer.GetData(), out.size() * sizeof(SurfVertex));
    return out;
}

std::vector<std::uint16_t> SurfIndices(const geometry::Mesh& mesh) {
    const geometry::IndexBuffer& indices = mesh.GetIndexBuffer();
    return std::vector<std::uint16_t>(indices.GetData(), indices.GetData() + indices.GetSize());
}

// The ASSERT lines leave only this function, not the test that called it. They guard the lines
// after them, which follow the texture pointer and take alpha node 2.
void ExpectFixtureSurf(const SurfObject& surf) {
    EXPECT_EQ(surf.Id, 7);
    EXPECT_EQ(surf.Height, 2.0f);
    EXPECT_EQ(surf.Scale, 0.5f);
    ASSERT_NE(surf.Texture, nullptr);
    EXPECT_EQ(surf.Texture->GetData()->GetName(), L"Textures/surf.dds");
    EXPECT_EQ(surf.Speed, 4.0f);
    EXPECT_EQ(surf.Interval, 3.0f);
    EXPECT_EQ(surf.StartTime, 1.5f);
    ASSERT_EQ(surf.Alpha.GetNodes().size(), 3u);
    EXPECT_EQ(surf.Alpha.GetNodes()[2].y, 0.25f);
    EXPECT_EQ(surf.Transform.GetTranslation(), math::vec3(10, 0, 20));
    // The inverse of a plain shift is the shift negated. FixtureSurf sets only Transform and never
    // updates the inverse, so the value found here comes with the reading.
    EXPECT_EQ(surf.GetInverseTransform().GetTranslation(), math::vec3(-10, 0, -20));
    EXPECT_EQ(surf.FrontLine, (std::vector<math::vec3>{{0, 0, 2}, {4, 0, 2}}));
    EXPECT_EQ(surf.BackLine, (std::vector<math::vec3>{{0, 0, 0}, {4, 0, 0}}));
    EXPECT_EQ(surf.Patches, (std::vector<std::int32_t>{3, 4}));
    EXPECT_EQ(surf.Box, math::box(math::vec3(12, 1, 21), math::vec3(2, 1, 1)));
    // Built on reading: three columns of two points, two cells of two triangles.
    EXPECT_EQ(surf.GetMesh().GetVertexBuffer().GetSize(), 6u);
    EXPECT_EQ(surf.GetMesh().GetSubset().PrimitiveCount, 4);
}

// Checks writing, reading and writing again against one stored record. The first object has no
// mesh built and the one read back has, yet both must give the same bytes, so the mesh does not
// enter the record.
TEST(SurfObjectRecord, BinaryWritesTheFixtureAndReadsItBack) {
    const std::string fixture = map_test::ReadHexFixture("surf-object.hex");
    const auto made = FixtureSurf();
    EXPECT_EQ(SurfBinary(made.get()), fixture);
    const auto read = SurfFromBinary(fixture);
    ASSERT_NE(read, nullptr);
    ExpectFixtureSurf(*read);
    EXPECT_EQ(SurfBinary(read.get()), fixture);
}

TEST(SurfObjectRecord, XmlWritesTheFixtureAndReadsItBack) {
    const std::string fixture =
        testing_support::ReadFileBytes(std::string(HV3_TEST_DATA_DIR) + "/map/surf-object.xml");
    // An empty fixture stops the test here, before the comparison and the parsing below.
    ASSERT_FALSE(fixture.empty());
    const auto made = FixtureSurf();
    EXPECT_EQ(SurfXml(made.get()), fixture);
    const auto read = SurfFromXml(fixture);
    ASSERT_NE(read, nullptr);
    ExpectFixtureSurf(*read);
    EXPECT_EQ(SurfXml(read.get()), fixture);
}

// Replaces the one run of bytes in the fixture.
std::string SurfPatched(std::string bytes, const std::string& from, const std::string& to) {
    // The pattern must occur exactly once, or some other field might be altered unnoticed. The
    // second search starts one byte on, so it finds overlapping matches too. The error thrown is
    // not an archive_exception, so a pattern that no longer fits fails the test instead of passing
    // for a refused record.
    const std::size_t at = bytes.find(from);
    if (at == std::string::npos || bytes.find(from, at + 1) != std::string::npos)
        throw std::runtime_error("the run is not in the fixture once");
    return bytes.replace(at, from.size(), to);
}

TEST(SurfObjectRecord, DamagedRecordsAreRefused) {
    const std::string fixture = map_test::ReadHexFixture("surf-object.hex");
    for (const std::string& cut : map_test::Truncations(fixture)) {
        SCOPED_TRACE(cut.size());
        EXPECT_THROW(SurfFromBinary(cut), boost::archive::archive_exception);
    }
    // "FrontLine" claims two billion points; "Alpha" two billion keys.
    const std::string frontCount = std::string("\x02\0\0\0\0\0\0\0\0\0", 10) +
                                   std::string(8, '\0') + std::string("\0\0\0\x40", 4);
    EXPECT_THROW(
        SurfFromBinary(SurfPatched(fixture, frontCount, "\xff\xff\xff\x7f" + frontCount.substr(4))),
        boost::archive::archive_exception);
    const std::string keyCount("\x03\0\0\0\0\0\0\0", 8);
    EXPECT_THROW(
        SurfFromBinary(SurfPatched(fixture, keyCount, "\xff\xff\xff\x7f" + keyCount.substr(4))),
        boost::archive::archive_exception);

    // A back line of one point for two front points has no strip to build.
    auto uneven = FixtureSurf();
    uneven->BackLine.pop_back();
    // The record itself is well formed, so the error is not the archive's but common::failure,
    // raised when the object builds its mesh from lines of unequal length.
    EXPECT_THROW(SurfFromBinary(SurfBinary(uneven.get())), common::failure);
    EXPECT_THROW(SurfFromXml(SurfXml(uneven.get())), common::failure);

    const std::string xml = SurfXml(FixtureSurf().get());
    // Takes a cut every 29 characters rather than at each length. The condition keeps at least 31
    // characters missing from the longest cut, so no cut comes close to the complete text. The
    // first, at n 0, is an empty text, which must be refused as well.
    for (std::size_t n = 0; n + 30 < xml.size(); n += 29) {
        SCOPED_TRACE(n);
        EXPECT_THROW(SurfFromXml(xml.substr(0, n)), boost::archive::archive_exception);
    }
}

// A strip along x at z 0 (back) .. 2 (front), the given points along x, untransformed.
std::unique_ptr<SurfObject> StraightSurf(std::initializer_list<float> xs,
                                         math::LinearFunc<float> alpha) {
    // Leaves the mesh unbuilt, so a test can still change the transform, start time or lines
    // before it calls BuildMesh. The settings give a width of 4, a speed of 6 and a spacing of 30.
    auto surf = std::make_unique<SurfObject>();
    for (const float x : xs) {
        surf->BackLine.emplace_back(x, 0.0f, 0.0f);
        surf->FrontLine.emplace_back(x, 0.0f, 2.0f);
    }
    surf->Alpha = std::move(alpha);
    surf->Scale = 2.0f;
    surf->Speed = 3.0f;
    surf->Interval = 5.0f;
    surf->StartTime = 2.0f;
    return surf;
}

// Vertices are stored column by column: 0 to 2 are the back line, 3 to 5 the front line. With N
// points, the cell at point i takes the indices i, i + N, i + N + 1 and i + N + 1, i + 1, i. For N
// 3 and i 1 that is 1, 4, 5, 5, 2, 1.
TEST(SurfObjectMesh, TwoKeysMakeTwoColumns) {
    auto surf = StraightSurf({0.0f, 4.0f, 6.0f}, SurfAlpha({{0.0f, 0.5f}, {1.0f, 0.25f}}));
    surf->Transform.SetTranslation(math::vec3(100.0f, 1.0f, 0.0f));
    surf->BuildMesh();
    const auto vertices = SurfVertices(surf->GetMesh());
    ASSERT_EQ(vertices.size(), 6u);
    EXPECT_EQ(surf->GetMesh().GetSubset().PrimitiveCount, 4); // 2 (N - 1)
    EXPECT_EQ(SurfIndices(surf->GetMesh()),
              (std::vector<std::uint16_t>{0, 3, 4, 4, 1, 0, 1, 4, 5, 5, 2, 1}));
    // Where the along coordinate begins is known only to lie within 0 to 1, so the later points
    // are checked by their distance from it.
    const float along0 = vertices[0].Attributes[0];
    EXPECT_GE(along0, 0.0f);
    EXPECT_LE(along0, 1.0f);
    // width = mean distance 2 x Scale; speed = Speed x Scale; spacing = Interval x Speed x Scale.
    const float back[] = {along0, 4.0f, 0.5f, 0.0f, 4.0f, 6.0f, 30.0f, 2.0f};
    const float front[] = {along0, 0.0f, 0.25f, 0.0f, 4.0f, 6.0f, 30.0f, 2.0f};
    for (int k = 0; k < SurfVertex::kAttributeCount; ++k) {
        EXPECT_FLOAT_EQ(vertices[0].Attributes[k], back[k]) << k;
        EXPECT_FLOAT_EQ(vertices[3].Attributes[k], front[k]) << k;
    }
    // Positions are stored with the transform applied: x 0 becomes 100 here and x 6 becomes 106
    // below, both lifted by 1.
    EXPECT_EQ(vertices[0].Position, math::vec3(100, 1, 0));
    EXPECT_EQ(vertices[5].Position, math::vec3(106, 1, 2));
    // Inner points have the end factor 1; along grows by Scale x the mean segment length.
    EXPECT_EQ(vertices[1].Attributes[3], 1.0f);
    EXPECT_EQ(vertices[2].Attributes[3], 0.0f);
    // The first segment is 4 m long on both lines and adds 2 x 4 = 8. The second is 2 m long and
    // adds 4 more, which makes 12 at the last point.
    EXPECT_FLOAT_EQ(vertices[1].Attributes[0], along0 + 8.0f);
    EXPECT_FLOAT_EQ(vertices[5].Attributes[0], along0 + 12.0f);
}

TEST(SurfObjectMesh, InnerColumnsSitAtTheirKeyTimes) {
    // The middle key lies off centre on purpose. Columns spaced evenly would put it at z 1, while
    // its time of 0.25 over a 2 m strip puts it at z 0.5, with across at 4 x 0.75 = 3.
    auto surf = StraightSurf({0.0f, 4.0f}, SurfAlpha({{0.0f, 0.0f}, {0.25f, 0.9f}, {1.0f, 0.0f}}));
    surf->BuildMesh();
    const auto vertices = SurfVertices(surf->GetMesh());
    ASSERT_EQ(vertices.size(), 6u);
    EXPECT_EQ(surf->GetMesh().GetSubset().PrimitiveCount, 4);
    // Column 1 (vertices 2 and 3) a quarter of the way from the back to the front line.
    EXPECT_EQ(vertices[3].Position, math::vec3(4.0f, 0.0f, 0.5f));
    EXPECT_FLOAT_EQ(vertices[2].Attributes[1], 3.0f); // across: 4 at the back, 0 at the front
    // Exact comparison: a column carries the value of its own key.
    EXPECT_EQ(vertices[2].Alpha(), 0.9f);
    EXPECT_EQ(vertices[4].Alpha(), 0.0f);
}

// The phase, attribute 7, is StartTime itself when that is zero or more. A negative StartTime asks
// for a random phase between 0 and its absolute value, so -2 may give anything from 0 to 2.
TEST(SurfObjectMesh, PhasesAndTooFewKeys) {
    struct Case {
        float startTime;
        float low;
        float high;
    };
    for (const Case c : {Case{2.0f, 2.0f, 2.0f}, Case{0.0f, 0.0f, 0.0f}, Case{-2.0f, 0.0f, 2.0f}}) {
        auto surf = StraightSurf({0.0f, 4.0f}, SurfAlpha({{0.0f, 1.0f}, {1.0f, 0.0f}}));
        surf->StartTime = c.startTime;
        surf->BuildMesh();
        const float phase = SurfVertices(surf->GetMesh())[0].Attributes[7];
        EXPECT_GE(phase, c.low) << c.startTime;
        EXPECT_LE(phase, c.high) << c.startTime;
    }
    // A random phase is the first draw of the runtime generator.
    auto drawn = StraightSurf({0.0f, 4.0f}, SurfAlpha({{0.0f, 1.0f}, {1.0f, 0.0f}}));
    drawn->StartTime = -2.0f;
    // The generator is seeded twice with the same number, so the draw made here and the one inside
    // BuildMesh agree. If BuildMesh drew anything else before the phase, the sequence would shift
    // and the check fail. Vertex 3 is on the front line, so the phase is seen to reach that column
    // too.
    platform::crt_srand(5);
    const float expected = 2.0f * math::RandomFloat();
    platform::crt_srand(5);
    drawn->BuildMesh();
    EXPECT_FLOAT_EQ(SurfVertices(drawn->GetMesh())[3].Attributes[7], expected);

    // Each key makes one column and a cell needs two, so no key or a single key gives an empty
    // mesh and not an error.
    for (const auto& keys : {SurfAlpha({}), SurfAlpha({{0.5f, 1.0f}})}) {
        auto surf = StraightSurf({0.0f, 4.0f, 8.0f}, keys);
        surf->BuildMesh();
        EXPECT_EQ(surf->GetMesh().GetVertexBuffer().GetSize(), 0u);
        EXPECT_EQ(surf->GetMesh().GetIndexBuffer().GetSize(), 0u);
        EXPECT_EQ(surf->GetMesh().GetSubset().PrimitiveCount, 0);
    }
}

TEST(SurfObjectMesh, AStripBeyondSixteenBitIndicesIsRefused) {
    auto surf = StraightSurf({}, SurfAlpha({{0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}}));
    for (int i = 0; i < 21846; ++i) { // three columns of 21846 points: 65538 vertices
        surf->BackLine.emplace_back(static_cast<float>(i), 0.0f, 0.0f);
        surf->FrontLine.emplace_back(static_cast<float>(i), 0.0f, 2.0f);
    }
    EXPECT_THROW(surf->BuildMesh(), common::failure);
    // One point less on each line makes 3 x 21845 = 65535 vertices, the last count accepted. The
    // lines are shortened together because BuildMesh refuses unequal ones.
    surf->BackLine.pop_back();
    surf->FrontLine.pop_back();
    surf->BuildMesh(); // 65535 vertices fit
    EXPECT_EQ(surf->GetMesh().GetVertexBuffer().GetSize(), 65535u);
    // A cell's last index is its own first vertex. The last cell starts in the middle column at
    // point 21843, which gives 21845 + 21843 = 43688.
    EXPECT_EQ(SurfIndices(surf->GetMesh()).back(), 43688u);
}

// Relief sloping down across the strip: y = 1.5 - z over x 0 .. 4, z 0 .. 2.
geometry::Mesh SlopingRelief(float x0 = 0.0f, float x1 = 4.0f) {
    // The ground meets the sea level of 0.5 at z 1, halfway across the strip, so half of it
    // becomes shore band and half water surface. The normals point straight up and do not follow
    // the slope.
    geometry::Mesh mesh;
    mesh.Reset(map::ModifierVertex::FVF, geometry::TriangleList, 4, 6);
    const math::vec3 corners[4] = {{x0, 1.5f, 0}, {x1, 1.5f, 0}, {x1, -0.5f, 2}, {x0, -0.5f, 2}};
    for (const math::vec3& corner : corners) {
        map::ModifierVertex v;
        v.Position = corner;
        v.Normal = math::vec3::UNIT_Y;
        // Grow returns the position of the new vertex and runs before GetVertex, so the pointer is
        // taken after any move of the buffer.
        std::memcpy(mesh.GetVertexBuffer().GetVertex(mesh.GetVertexBuffer().Grow(1)), &v, sizeof v);
    }
    mesh.GetIndexBuffer().AddTriangle(0, 3, 2);
    mesh.GetIndexBuffer().AddTriangle(2, 1, 0);
    return mesh;
}

class SurfCutting : public ::testing::Test {
protected:
    SurfCutting() : parameters_(SeaAtHalf()) {}

    // Static because the constructor calls it to set up parameters_, before the fixture has any
    // member to work with.
    static map::MapInfoData SeaAtHalf() {
        map::MapInfoData data = map_test::TerrainPatches();
        data.SeaLevel = 0.5f;
        return data;
    }

    // Two points 4 m apart, alpha 1 at the back and 0.5 at the front, fading over 1 m, the
    // box's top at 2.5.
    std::unique_ptr<SurfObject> Strip() {
        auto surf = StraightSurf({0.0f, 4.0f}, SurfAlpha({{0.0f, 1.0f}, {1.0f, 0.5f}}));
        // With the sea at 0.5, a fading height of 1 brings alpha to 0 where the ground reaches
        // 1.5, which on SlopingRelief is exactly the back line at z 0. No transform is set, so
        // strip coordinates are world coordinates.
        surf->Height = 1.0f;
        surf->Box = math::box(math::vec3(2.0f, 1.0f, 1.0f), math::vec3(2.0f, 1.5f, 1.0f));
        surf->BuildMesh();
        return surf;
    }

    map_test::ScopedMapParameters parameters_;
};

// Runs a cutter through its order of use: made over an output mesh, given relief with Cut, closed
// with Finish, and only then is the output read. The loop derives each vertex's expected values
// from its z alone.
TEST_F(SurfCutting, WaterSurfaceThenShoreBand) {
    const auto surf = Strip();
    geometry::Mesh output;
    SurfCutter cutter(*surf, output);
    cutter.Cut(SlopingRelief());
    EXPECT_TRUE(cutter.Finish());
    EXPECT_TRUE(cutter.GotPolygon());
    EXPECT_EQ(output.GetVertexBuffer().GetFVF(), SurfVertex::FVF);
    const auto vertices = SurfVertices(output);
    const auto indices = SurfIndices(output);
    ASSERT_FALSE(vertices.empty());
    ASSERT_EQ(indices.size() % 3, 0u);
    EXPECT_EQ(output.GetSubset().PrimitiveCount, static_cast<std::int32_t>(indices.size() / 3));
    for (const std::uint16_t i : indices)
        EXPECT_LT(i, vertices.size());

    bool water = false, band = false;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const SurfVertex& v = vertices[i];
        ASSERT_TRUE(std::isfinite(v.Position.x) && std::isfinite(v.Alpha()));
        EXPECT_GE(v.Position.x, -1e-4f);
        EXPECT_LE(v.Position.x, 4.0f + 1e-4f);
        const float ground = 1.5f - v.Position.z;
        // The strip's attributes where the vertex lies: across 4 at the back to 0 at the front,
        // alpha 1 to 0.5.
        const float t = v.Position.z / 2.0f;
        EXPECT_NEAR(v.Attributes[1], 4.0f * (1.0f - t), 1e-4f);
        EXPECT_NEAR(v.Attributes[6], 30.0f, 1e-4f);
        const float alpha = 1.0f - 0.5f * t;
        // A vertex right on the sea line goes to the other branch, where both rules agree: ground
        // 0.5 + 0.1 is 0.6 and nothing has faded yet. It does not set band either, so the water
        // surface's own edge cannot upset the order check.
        if (ground < 0.5f - 1e-4f) {
            // On the water every vertex sits 0.1 above the sea, whatever the ground.
            EXPECT_FLOAT_EQ(v.Position.y, 0.6f);
            EXPECT_NEAR(v.Alpha(), alpha, 1e-4f);
            EXPECT_FALSE(band) << "the water surface comes first, vertex " << i;
            water = true;
        } else {
            // On the shore 0.1 above the ground, fading out 1 m above the sea.
            EXPECT_NEAR(v.Position.y, ground + 0.1f, 1e-4f);
            // For example at z 0.5 the ground is 1.0, half a metre above the sea. The strip's
            // alpha there is 0.875, and half of it is left: 0.4375.
            EXPECT_NEAR(v.Alpha(), alpha * (1.0f - std::min(ground - 0.5f, 1.0f)), 1e-4f);
            band = band || ground > 0.5f + 1e-4f;
        }
    }
    // Without these two the loop could pass on output that holds only one of the parts.
    EXPECT_TRUE(water);
    EXPECT_TRUE(band);
    // At the back line, 1 m above the sea: alpha 0; at the sea line: its strip alpha.
    bool faded = false, kept = false;
    for (const SurfVertex& v : vertices) {
        faded = faded || (v.Position.z < 1e-4f && v.Alpha() == 0.0f);
        kept = kept || (std::fabs(v.Position.z - 1.0f) < 1e-4f &&
                        std::fabs(v.Alpha() - 0.75f) < 1e-4f && v.Position.y > 0.59f);
    }
    EXPECT_TRUE(faded);
    EXPECT_TRUE(kept);
}

TEST_F(SurfCutting, OnlyWhatLiesInsideTheStripAndUnderTheBoxTop) {
    auto surf = Strip();
    // Relief beside the strip: nothing.
    {
        geometry::Mesh output;
        SurfCutter cutter(*surf, output);
        cutter.Cut(SlopingRelief(10.0f, 14.0f));
        // Finish answers true although nothing was laid, so GotPolygon is what tells whether the
        // strip met the relief.
        EXPECT_TRUE(cutter.Finish());
        EXPECT_FALSE(cutter.GotPolygon());
        EXPECT_EQ(output.GetVertexBuffer().GetSize(), 0u);
    }
    // Relief wider than the strip is cut to it; the box's top at 1 keeps the band below it.
    surf->Box = math::box(math::vec3(2.0f, 0.5f, 1.0f), math::vec3(2.0f, 0.5f, 1.0f));
    geometry::Mesh output;
    SurfCutter cutter(*surf, output);
    cutter.Cut(SlopingRelief(-4.0f, 8.0f));
    cutter.Finish();
    const auto vertices = SurfVertices(output);
    ASSERT_FALSE(vertices.empty());
    for (const SurfVertex& v : vertices) {
        EXPECT_GE(v.Position.x, -1e-4f);
        EXPECT_LE(v.Position.x, 4.0f + 1e-4f);
        EXPECT_LE(v.Position.y, 1.1f + 1e-4f);
        EXPECT_GE(v.Position.z, 0.5f - 1e-4f);
    }
    // An output already holding something is emptied by a new cutter.
    SurfCutter again(*surf, output);
    EXPECT_EQ(output.GetVertexBuffer().GetSize(), 0u);
    EXPECT_EQ(output.GetIndexBuffer().GetSize(), 0u);
}

TEST_F(SurfCutting, AStripWithoutAreaLaysNothing) {
    geometry::Mesh output;
    // Back and front lines on one another: every strip triangle is flat in plan.
    auto flat = StraightSurf({0.0f, 4.0f}, SurfAlpha({{0.0f, 1.0f}, {1.0f, 0.5f}}));
    // BuildMesh still has two points and two keys to work with, but each column falls on the same
    // line. The cutter has to pass over such triangles, even though the relief lies right beneath
    // them.
    flat->FrontLine = flat->BackLine;
    flat->BuildMesh();
    SurfCutter none(*flat, output);
    none.Cut(SlopingRelief());
    none.Finish();
    EXPECT_FALSE(none.GotPolygon());
    EXPECT_EQ(output.GetVertexBuffer().GetSize(), 0u);
}

} // namespace
