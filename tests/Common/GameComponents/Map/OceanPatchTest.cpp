// The ocean patch: a flat square of sea over a floor 200 m down, and its patch file.
#include "Common/GameComponents/Map/OceanPatch.h"

#include <memory>

#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "MapTestSupport.h"

namespace {

using map::OceanPatch;
using map_test::ScopedMapParameters;

// Fills in only the sea level. Every other field keeps its MapInfoData default, so a result in
// these tests that moves with the 12 comes from SeaLevel alone.
map::MapInfoData SeaAt(float level) {
    map::MapInfoData data;
    data.SeaLevel = level;
    return data;
}

// The leaf x 128..256, z -128..0 of the default map.
const math::box kLeaf(math::vec3(192.0f, 0.0f, -64.0f), math::vec3(64.0f, 100.0f, 64.0f));

TEST(OceanPatch, SetOriginLaysTheSquareAtTheSeaLevel) {
    ScopedMapParameters sea(SeaAt(12.0f));
    OceanPatch patch;
    // Before SetOrigin the vertices are all zero, depth included, so the values checked below must
    // come from that call and not from the constructor.
    for (const map::WaterVertex& v : patch.GetVertices()) {
        EXPECT_EQ(v.Position, math::vec3());
        EXPECT_EQ(v.Depth, 0.0f);
    }
    patch.SetOrigin(kLeaf);
    // X and z are the leaf's own, but y becomes the sea level instead of the leaf's 0. Sizes are
    // half extents: the leaf's 100 in y shrinks to 0.5.
    EXPECT_EQ(patch.GetBox().Origin, math::vec3(192.0f, 12.0f, -64.0f));
    EXPECT_EQ(patch.GetBox().Size, math::vec3(64.0f, 0.5f, 64.0f));
    // Centre 192 ± 64 gives x 128..256, and -64 ± 64 gives z -128..0. The corners run round the
    // rim and the centre comes last, at index 4; kIndices depends on this order.
    const math::vec3 expected[5] = {
        {128, 12, -128}, {256, 12, -128}, {256, 12, 0}, {128, 12, 0}, {192, 12, -64}};
    for (int i = 0; i < 5; ++i) {
        const map::WaterVertex& v = patch.GetVertices()[i];
        EXPECT_EQ(v.Position, expected[i]) << i;
        EXPECT_EQ(v.Normal, math::vec3::UNIT_Y);
        EXPECT_EQ(v.Depth, 200.0f);
        EXPECT_EQ(v.Tangent, math::vec3::UNIT_X);
    }
    // Four triangles around the centre, each wound the same way round it.
    for (int t = 0; t < 4; ++t) {
        // Each triple is a rim corner, the centre, then the corner that opens the next triple. The
        // modulus closes the fan: for t = 3, entry 11 is compared with entry 0.
        EXPECT_EQ(OceanPatch::kIndices[3 * t + 1], 4);
        EXPECT_EQ(OceanPatch::kIndices[3 * t + 2], OceanPatch::kIndices[(3 * t + 3) % 12]);
    }
}

TEST(OceanPatch, AnswersEveryGroundQueryWithTheSea) {
    ScopedMapParameters sea(SeaAt(12.0f));
    OceanPatch patch(1);
    patch.SetOrigin(kLeaf);
    const math::vec3 anywhere(150.0f, 40.0f, -20.0f);
    float h = 0.0f;
    EXPECT_TRUE(patch.GetBaseHeight(anywhere, h));
    EXPECT_EQ(h, 12.0f - 200.0f);
    // Cleared before each query, so that one which returns true without writing its result can't
    // pass on the previous answer.
    h = 0.0f;
    EXPECT_TRUE(patch.GetGroundHeight(anywhere, h));
    EXPECT_EQ(h, 12.0f - 200.0f);
    h = 0.0f;
    EXPECT_TRUE(patch.GetPrecomputedHeight(anywhere, h));
    EXPECT_EQ(h, 12.0f - 200.0f);
    // A refused query must leave the caller's value alone, hence a start value other than 0.
    h = 3.0f;
    EXPECT_FALSE(patch.GetSplineHeight(anywhere, h));
    EXPECT_EQ(h, 3.0f);
    EXPECT_EQ(patch.GetTerrainInfo(anywhere), 9);
    // The point x = 0 lies outside the leaf's 128..256 and is still answered: the water level
    // doesn't depend on the position.
    EXPECT_EQ(patch.GetWaterLevel(0.0f, 0.0f), 12.0f);
    EXPECT_EQ(patch.GetTriangleHeight(150.0f, -20.0f), 12.0f);
    float low = 0.0f, high = 0.0f;
    patch.GetHeightRange(low, high);
    // The range hugs the surface, from 1 below to 0.5 above the sea level of 12; the floor at -188
    // is not part of it.
    EXPECT_EQ(low, 11.0f);
    EXPECT_EQ(high, 12.5f);

    float minHeight = 0.0f, maxHeight = 0.0f, depth = 0.0f;
    math::vec3 normal;
    std::int32_t terrain = 0;
    patch.SampleGround(150.0f, -20.0f, 30.0f, minHeight, maxHeight, normal, depth, terrain,
                       map::TerrainRequest::Skip);
    // These heights don't include the sea level: -200 here, where the height queries above give 12
    // - 200 = -188.
    EXPECT_EQ(minHeight, -200.0f);
    EXPECT_EQ(maxHeight, -200.0f);
    EXPECT_EQ(normal, math::vec3::UNIT_Y);
    EXPECT_EQ(depth, 200.0f);
    EXPECT_EQ(terrain, 9);
}

TEST(OceanPatch, RaysAndSegmentsHitTheSeaOnlyAboveTheLeaf) {
    ScopedMapParameters sea(SeaAt(12.0f));
    OceanPatch patch;
    patch.SetOrigin(kLeaf);
    const math::vec3 above(200.0f, 50.0f, -30.0f);
    const math::vec3 outside(300.0f, 50.0f, -30.0f);
    const math::box anyBox;
    math::vec3 hit(1, 1, 1);
    // Both modes must give the same hit, since the sea stands in for the ground as well.
    for (const auto mode : {map::IntersectMode::Nearest, map::IntersectMode::GroundOnly}) {
        hit = math::vec3(1, 1, 1);
        ASSERT_TRUE(patch.IntersectRay(math::ray(above, math::vec3::NEG_UNIT_Y), hit, mode));
        EXPECT_EQ(hit, math::vec3(200.0f, 12.0f, -30.0f));
        EXPECT_TRUE(
            patch.IntersectRayInBox(anyBox, math::ray(above, math::vec3::NEG_UNIT_Y), hit, mode));
        EXPECT_EQ(hit, math::vec3(200.0f, 12.0f, -30.0f));
    }
    // The ray crosses the sea plane, but outside the leaf.
    hit = math::vec3(1, 1, 1);
    EXPECT_FALSE(patch.IntersectRay(math::ray(outside, math::vec3::NEG_UNIT_Y), hit,
                                    map::IntersectMode::Nearest));
    EXPECT_EQ(hit, math::vec3(1, 1, 1));
    // A slanted ray entering the leaf's column but meeting the sea beyond it.
    const math::ray slanted =
        math::ray::FromDirection(math::vec3(250.0f, 50.0f, -30.0f), math::vec3(1.0f, -0.5f, 0.0f));
    // From y 50 down to 12 is a drop of 38. At half a unit down per unit of x the ray travels 76,
    // so it meets the plane at x = 326, past the leaf's edge at 256.
    EXPECT_FALSE(patch.IntersectRay(slanted, hit, map::IntersectMode::Nearest));
    // Pointing away from the sea.
    EXPECT_FALSE(
        patch.IntersectRay(math::ray(above, math::vec3::UNIT_Y), hit, map::IntersectMode::Nearest));

    EXPECT_TRUE(patch.IntersectSegment(above, math::vec3(200.0f, -50.0f, -30.0f), hit,
                                       map::IntersectMode::Nearest));
    EXPECT_EQ(hit, math::vec3(200.0f, 12.0f, -30.0f));
    // The segment ends at y = 13, one above the sea; the ray along the same line would hit, so the
    // end point has to count.
    EXPECT_FALSE(patch.IntersectSegment(above, math::vec3(200.0f, 13.0f, -30.0f), hit,
                                        map::IntersectMode::Nearest));
    EXPECT_FALSE(patch.IntersectSegmentInBox(anyBox, outside, math::vec3(300.0f, -50.0f, -30.0f),
                                             hit, map::IntersectMode::Nearest));
}

std::unique_ptr<map::BasePatch> Read(const std::string& bytes) {
    std::unique_ptr<map::BasePatch> patch;
    // Exceptions from ReadPatch pass through to the caller, which the damaged-file test relies on.
    map_test::ReadBinary(bytes, [&](poly::BinaryIArchive& ar) { patch = map::ReadPatch(ar); });
    return patch;
}

std::string Write(const map::BasePatch& patch) {
    return map_test::WriteBinary([&](poly::BinaryOArchive& ar) { map::WritePatch(ar, patch); });
}

TEST(OceanPatchFile, WritesTheFixtureAndReadsItBack) {
    const std::string fixture = map_test::ReadHexFixture("ocean-patch.hex");
    OceanPatch patch;
    patch.SetOrigin(kLeaf); // nothing of it is stored
    // Compared byte for byte, so any change to what is stored, or to its order, fails here.
    EXPECT_EQ(Write(patch), fixture);
    const std::unique_ptr<map::BasePatch> read = Read(fixture);
    // The cast also gives null for a null pointer, so this has to be an ASSERT placed before read
    // is dereferenced.
    ASSERT_NE(dynamic_cast<OceanPatch*>(read.get()), nullptr);
    EXPECT_EQ(read->GetKind(), 1);
    EXPECT_EQ(Write(*read), fixture);
}

std::string Replace(std::string bytes, const std::string& from, const std::string& to) {
    const std::size_t at = bytes.find(from);
    // Without the throw, a missing pattern would hand back undamaged bytes. A runtime_error is no
    // archive_exception, so the caller's EXPECT_THROW reports it as a failure.
    if (at == std::string::npos) throw std::runtime_error("fixture lacks " + from);
    return bytes.replace(at, from.size(), to);
}

TEST(OceanPatchFile, DamagedFilesAreRefused) {
    const std::string fixture = map_test::ReadHexFixture("ocean-patch.hex");
    for (const std::string& cut : map_test::Truncations(fixture)) {
        SCOPED_TRACE(cut.size());
        EXPECT_THROW(Read(cut), boost::archive::archive_exception);
    }
    // The replacement has the same length, so the rest of the file stays in place and only the
    // class key is unknown.
    EXPECT_THROW(Read(Replace(fixture, "OceanPatch", "OceanPatcH")),
                 boost::archive::archive_exception);
    const std::string header = fixture.substr(0, 35);
    // A null pointer is no patch; a bare base patch (class 0 without a key) names the
    // abstract class, of which the archive can make nothing.
    EXPECT_THROW(Read(header + std::string("\xff\xff", 2)), common::failure);
    // The explicit length is needed: built from the bare literal, the string would end at its
    // first zero byte and the test would only repeat a truncated file.
    EXPECT_THROW(Read(header + std::string("\0\0\1\0\0\0\0\0", 8)),
                 boost::archive::archive_exception);
}

} // namespace
