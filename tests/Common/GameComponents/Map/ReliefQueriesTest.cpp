// What a relief patch answers about lines and places: ray and segment hits on its ground, a
// road and the water in the four query modes, the walk over the precomputed grid, the ground
// under a footprint, the triangles in a volume, and lines laid onto the ground.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/GameComponents/Map/PatchCallbacks.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "LogCapture.h"
#include "MapTestSupport.h"
#include "ReliefTestPatches.h"

namespace {

using map::IntersectMode;
using map::ReliefPatch;

// The patch over x, z 0 .. 8.
const math::box kQueryLeaf(math::vec3(4, 0, 4), math::vec3(4, 50, 4));

void ExpectPointNear(const math::vec3& actual, const math::vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// No bridges over the patch.
class NoBridgesHere : public map::PrecomputeFunctor {
public:
    bool GetHeight(float&, float, float) override { return false; }
};

class ReliefQueries : public ::testing::Test {
protected:
    // Ground falling from 4 m at x = 8 to -4 m at x = 0 (h = x - 4), under the sea west of
    // x = 4, with a road at 5 m over z 2 .. 4.
    ReliefQueries() {
        patch_ = map_test::MakeReliefPatch(kQueryLeaf, [](float x, float) { return x - 4.0f; });
        patch_->GetModifiers().Add(map_test::MakeRoad(5.0f, 0x40000011));
    }

    map_test::ScopedMapParameters parameters_{map_test::TerrainPatches()};
    map_test::LogCapture log_;
    std::unique_ptr<ReliefPatch> patch_;
};

TEST_F(ReliefQueries, RoadGroundAndWaterByMode) {
    ASSERT_TRUE(patch_->HasOcean());
    const math::ray overRoad(math::vec3(6, 50, 3), math::vec3(0, -1, 0));
    const math::ray overWater(math::vec3(2, 50, 6), math::vec3(0, -1, 0));
    const math::ray overDryGround(math::vec3(6, 50, 6), math::vec3(0, -1, 0));
    struct Case {
        const char* name;
        math::ray r;
        IntersectMode mode;
        math::vec3 expected;
    };
    const Case cases[] = {
        {"road, nearest", overRoad, IntersectMode::Nearest, {6, 5, 3}},
        {"road, ground and modifiers", overRoad, IntersectMode::NoWater, {6, 5, 3}},
        {"road, ground only", overRoad, IntersectMode::GroundOnly, {6, 2, 3}},
        {"road, water only: the sea plane over the patch",
         overRoad,
         IntersectMode::WaterOnly,
         {6, 0, 3}},
        {"water, nearest", overWater, IntersectMode::Nearest, {2, 0, 6}},
        {"water, water only", overWater, IntersectMode::WaterOnly, {2, 0, 6}},
        {"water, ground only: the ground under it",
         overWater,
         IntersectMode::GroundOnly,
         {2, -2, 6}},
        {"water, ground and modifiers", overWater, IntersectMode::NoWater, {2, -2, 6}},
        {"dry ground, nearest", overDryGround, IntersectMode::Nearest, {6, 2, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        math::vec3 point;
        ASSERT_TRUE(patch_->IntersectRay(c.r, point, c.mode));
        ExpectPointNear(point, c.expected, 0.01f);
        // The same along a segment, and in the patch's box over the mesh.
        ASSERT_TRUE(patch_->IntersectSegment(c.r.Origin, c.r.GetPoint(100.0f), point, c.mode));
        ExpectPointNear(point, c.expected, 0.01f);
        ASSERT_TRUE(patch_->IntersectRayInBox(kQueryLeaf, c.r, point, c.mode));
        ExpectPointNear(point, c.expected, 0.01f);
    }
}

TEST_F(ReliefQueries, SegmentsShortOfTheGroundAndDryQueriesUnderTheSea) {
    math::vec3 point(7, 7, 7);
    // Ends 0.5 m above the ground at 2 m: no hit; 0.5 m below it: the ground.
    EXPECT_FALSE(patch_->IntersectSegment({6, 50, 6}, {6, 2.5f, 6}, point, IntersectMode::Nearest));
    EXPECT_EQ(point, math::vec3(7, 7, 7));
    ASSERT_TRUE(patch_->IntersectSegment({6, 50, 6}, {6, 1.5f, 6}, point, IntersectMode::Nearest));
    ExpectPointNear(point, {6, 2, 6}, 0.01f);

    // Without water the ground under the sea level is no hit in the nearest mode, whichever
    // way the ground is found.
    patch_->SetHasOcean(false);
    const math::vec3 from(2, 20, 6), to(2, -20, 6);
    EXPECT_FALSE(
        patch_->IntersectSegmentInBox(kQueryLeaf, from, to, point, IntersectMode::Nearest));
    ASSERT_TRUE(
        patch_->IntersectSegmentInBox(kQueryLeaf, from, to, point, IntersectMode::GroundOnly));
    ExpectPointNear(point, {2, -2, 6}, 0.01f);
    NoBridgesHere bridges;
    float low = 0.0f, high = 0.0f;
    patch_->PrecomputeHeights(bridges, low, high);
    EXPECT_FALSE(
        patch_->IntersectSegmentInBox(kQueryLeaf, from, to, point, IntersectMode::Nearest));
    ASSERT_TRUE(patch_->IntersectSegmentInBox(kQueryLeaf, from, to, point, IntersectMode::NoWater));
    ExpectPointNear(point, {2, -2, 6}, 0.01f);
    // The precomputed grid carries the road.
    ASSERT_TRUE(patch_->IntersectSegmentInBox(kQueryLeaf, {6, 20, 3}, {6, -20, 3}, point,
                                              IntersectMode::Nearest));
    ExpectPointNear(point, {6, 5, 3}, 0.01f);
}

TEST_F(ReliefQueries, BadInputHitsNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto mode = [](int value) { return static_cast<IntersectMode>(value); };
    const math::vec3 kept(7, 7, 7);
    struct Case {
        const char* name;
        math::vec3 origin, direction;
        IntersectMode mode;
    };
    const Case cases[] = {
        {"no direction / no length", {6, 50, 6}, {0, 0, 0}, IntersectMode::Nearest},
        {"not a number", {6, nan, 6}, {0, -1, 0}, IntersectMode::Nearest},
        {"infinite direction",
         {6, 50, 6},
         {0, -std::numeric_limits<float>::infinity(), 0},
         IntersectMode::Nearest},
        {"mode 4", {6, 50, 6}, {0, -1, 0}, mode(4)},
        {"mode -1", {6, 50, 6}, {0, -1, 0}, mode(-1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const math::ray r(c.origin, c.direction);
        math::vec3 point = kept;
        EXPECT_FALSE(patch_->IntersectRay(r, point, c.mode));
        EXPECT_FALSE(patch_->IntersectRayInBox(kQueryLeaf, r, point, c.mode));
        const math::vec3 end = c.origin + c.direction * 100.0f;
        EXPECT_FALSE(patch_->IntersectSegment(c.origin, end, point, c.mode));
        EXPECT_FALSE(patch_->IntersectSegmentInBox(kQueryLeaf, c.origin, end, point, c.mode));
        EXPECT_EQ(point, kept);
    }
    // A patch read without trees or meshes has nothing to hit and nothing to hand.
    ReliefPatch empty;
    empty.SetOrigin(kQueryLeaf);
    math::vec3 point = kept;
    EXPECT_FALSE(empty.IntersectRay({{6, 50, 6}, {0, -1, 0}}, point, IntersectMode::Nearest));
    EXPECT_EQ(point, kept);
}

// Ground on a plane sloping along both axes, whose heights are exact in the 16-bit height
// codes: the walk over the precomputed grid and the test against the mesh see one surface.
TEST(ReliefGridWalk, AgreesWithTheMeshOnPlanarGround) {
    map::MapInfoData data;
    data.MapSize = 64.0f;
    data.PatchSize = 32.0f;
    data.ReliefDetail = 4.0f;
    data.TerrainDetail = 2.0f;
    data.MinHeight = -512.0f; // a height code of 1/64 m
    data.MaxHeight = -512.0f + 65535.0f / 64.0f;
    const map_test::ScopedMapParameters parameters(data);
    const map_test::LogCapture log;
    const math::box leaf(math::vec3(16, 0, 16), math::vec3(16, 40, 16));
    const auto patch = map_test::MakeReliefPatch(
        leaf, [](float x, float z) { return 3.0f + 0.5f * x + 0.25f * z; });
    NoBridgesHere bridges;
    float low = 0.0f, high = 0.0f;
    ASSERT_TRUE(patch->PrecomputeHeights(bridges, low, high));

    std::mt19937 random(29);
    std::uniform_real_distribution<float> across(-4.0f, 36.0f);
    std::uniform_real_distribution<float> above(0.0f, 40.0f);
    int hits = 0, misses = 0;
    for (int k = 0; k < 1000; ++k) {
        const math::vec3 start(across(random), 30.0f + above(random), across(random));
        // Every tenth segment nearly vertical.
        const math::vec3 end =
            k % 10 == 0 ? start + math::vec3(0.00005f, -80.0f, -0.00003f)
                        : math::vec3(across(random), above(random) - 10.0f, across(random));
        math::vec3 walked(1, 1, 1), meshed(2, 2, 2);
        // Without modifiers the grid (NoWater) and the mesh (GroundOnly) hold one ground.
        const bool onGrid =
            patch->IntersectSegmentInBox(leaf, start, end, walked, IntersectMode::NoWater);
        const bool onMesh =
            patch->IntersectSegmentInBox(leaf, start, end, meshed, IntersectMode::GroundOnly);
        ASSERT_EQ(onGrid, onMesh) << "segment " << k;
        if (!onGrid) {
            ++misses;
            continue;
        }
        ++hits;
        ExpectPointNear(walked, meshed, 1e-3f);
    }
    EXPECT_GT(hits, 300);
    EXPECT_GT(misses, 100);
}

TEST(ReliefSampleGround, FlatGroundAndASlope) {
    const map_test::ScopedMapParameters parameters(map_test::TerrainPatches());
    const map_test::LogCapture log;
    struct Case {
        const char* name;
        float ground; // height at x = 0 ...
        float rise;   // ... rising so much per metre along x
        float minimum, maximum, depth;
        math::vec3 normal;
    };
    const float diagonal = 1.0f / std::sqrt(2.0f);
    const Case cases[] = {
        {"flat at 10", 10.0f, 0.0f, 10.0f, 10.0f, 0.0f, {0, 1, 0}},
        {"flat at -3, under the sea", -3.0f, 0.0f, -3.0f, -3.0f, 3.0f, {0, 1, 0}},
        {"rising along x", -4.0f, 1.0f, -1.0f, 1.0f, 0.0f, {-diagonal, diagonal, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto patch = map_test::MakeReliefPatch(
            kQueryLeaf, [&c](float x, float) { return c.ground + c.rise * x; });
        float low = 0, high = 0, depth = -1;
        math::vec3 normal;
        std::int32_t terrain = 1234;
        patch->SampleGround(4.0f, 4.0f, 1.0f, low, high, normal, depth, terrain,
                            map::TerrainRequest::Skip);
        EXPECT_NEAR(low, c.minimum, 1e-2f);
        EXPECT_NEAR(high, c.maximum, 1e-2f);
        EXPECT_NEAR(depth, c.depth, 1e-2f);
        ExpectPointNear(normal, c.normal, 1e-3f);
        EXPECT_EQ(terrain, 1234) << "not asked for";
    }
    // Off the patch every height is 0, and a footprint of no size has no normal.
    const auto patch = map_test::MakeReliefPatch(kQueryLeaf, [](float, float) { return 10.0f; });
    float low = 0, high = 0, depth = -1;
    math::vec3 normal(1, 1, 1);
    std::int32_t terrain = 0;
    patch->SampleGround(40.0f, 40.0f, 0.0f, low, high, normal, depth, terrain,
                        map::TerrainRequest::Want);
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, 0.0f);
    EXPECT_EQ(depth, 0.0f);
    EXPECT_EQ(normal, math::vec3(0, 0, 0));
    EXPECT_EQ(terrain, patch->GetTerrainInfo(math::vec3(40.0f, 0.0f, 40.0f)));
}

// Triangles in an axis-aligned box given in its own space (centred on the origin): the
// collector's transform carries world points there.
class BoxCollector : public map::TriangleCollector {
public:
    using Triangle = std::array<math::vec3, 3>;

    BoxCollector(const math::vec3& centre, const math::vec3& halfSize)
        : TriangleCollector(Into(centre)), box_(math::vec3(0, 0, 0), halfSize) {}

    bool Overlaps(const math::vec3& a, const math::vec3& b, const math::vec3& c) const override {
        return box_.OverlapsTriangle(a, b, c);
    }
    void Receive(const math::vec3& a, const math::vec3& b, const math::vec3& c) override {
        Received.push_back({a, b, c});
    }

    std::vector<Triangle> Received;

private:
    static math::mat4x4 Into(const math::vec3& centre) {
        math::mat4x4 m;
        m.SetTranslation(-centre);
        return m;
    }
    math::box box_;
};

bool TriangleBefore(const BoxCollector::Triangle& a, const BoxCollector::Triangle& b) {
    const auto key = [](const BoxCollector::Triangle& t) {
        return std::array<float, 9>{t[0].x, t[0].y, t[0].z, t[1].x, t[1].y,
                                    t[1].z, t[2].x, t[2].y, t[2].z};
    };
    return key(a) < key(b);
}

TEST_F(ReliefQueries, CollectTrianglesHandsExactlyThoseInTheBox) {
    // A bumpy patch: the trees split down to the finest triangles in places.
    patch_ = map_test::MakeReliefPatch(
        kQueryLeaf, [](float x, float z) { return x == 4.0f && z == 4.0f ? 6.0f : 0.25f * x; });
    patch_->GetModifiers().Add(map_test::MakeRoad(5.0f, 0));
    const auto leaves = patch_->GetLeafTriangles(ReliefPatch::Tree::Relief);
    ASSERT_GT(leaves.size(), 2u);
    const map::HeightMap& heights = patch_->GetHeightMap();
    const auto at = [&](const int corner[2]) {
        return patch_->GetOrigin() + heights.GetPosition(corner[0], corner[1]);
    };
    // Tall enough to hold every height: a triangle is in it when its x-z shadow is.
    const math::vec3 centre(2.5f, 0.0f, 5.5f), halfSize(2.0f, 60.0f, 1.0f);
    const math::box world(centre, halfSize);
    for (const map::ModifierTriangles modifiers :
         {map::ModifierTriangles::Skip, map::ModifierTriangles::Include}) {
        std::vector<BoxCollector::Triangle> expected;
        for (const ReliefPatch::GridTriangle& t : leaves) {
            const BoxCollector::Triangle corners{at(t.Left), at(t.Apex), at(t.Right)};
            if (world.OverlapsTriangle(corners[0], corners[1], corners[2]))
                expected.push_back(corners);
        }
        // The road (z 2 .. 4) lies outside the box: the same triangles with the modifiers.
        BoxCollector collector(centre, halfSize);
        patch_->CollectTriangles(collector, modifiers);
        std::sort(expected.begin(), expected.end(), TriangleBefore);
        std::sort(collector.Received.begin(), collector.Received.end(), TriangleBefore);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(collector.Received, expected);
    }
    // A box over the road takes its two faces as well.
    BoxCollector onRoad(math::vec3(4, 5, 3), math::vec3(1, 0.5f, 0.5f));
    patch_->CollectTriangles(onRoad, map::ModifierTriangles::Include);
    const std::size_t withRoad = onRoad.Received.size();
    BoxCollector groundOnly(math::vec3(4, 5, 3), math::vec3(1, 0.5f, 0.5f));
    patch_->CollectTriangles(groundOnly, map::ModifierTriangles::Skip);
    EXPECT_EQ(withRoad, groundOnly.Received.size() + 2);

    // Without trees no relief triangle is handed, only the road's when asked.
    ReliefPatch played;
    played.SetOrigin(kQueryLeaf);
    played.ReliefMesh().CopyMesh(patch_->GetRelief());
    played.GetModifiers().Add(map_test::MakeRoad(5.0f, 0));
    BoxCollector everything(math::vec3(4, 0, 4), math::vec3(10, 60, 10));
    played.CollectTriangles(everything, map::ModifierTriangles::Include);
    EXPECT_EQ(everything.Received.size(), 2u);
}

TEST_F(ReliefQueries, DropOntoGroundLiftsPointsAboveTheGround) {
    std::vector<std::vector<math::vec3>> lines = {
        {{6, 40, 6}, {2, -9, 6}}, // dry ground at 2 m; ground at -2 m under the water
        {{6, 0, 3}},              // on the road at 5 m
        {{20, 7, 20}, {-1, 3, 4}} // off the patch: above their own heights
    };
    patch_->DropOntoGround(lines);
    EXPECT_NEAR(lines[0][0].y, 2.2f, 0.01f);
    EXPECT_NEAR(lines[0][1].y, -1.8f, 0.01f);
    EXPECT_NEAR(lines[1][0].y, 5.2f, 0.01f);
    EXPECT_FLOAT_EQ(lines[2][0].y, 7.2f);
    EXPECT_FLOAT_EQ(lines[2][1].y, 3.2f);
    EXPECT_EQ(lines[2][0].x, 20.0f);
}

} // namespace
