// Ground heights of a relief patch: the tree descent and its mesh fallback, modifiers, the
// precomputed grid, and the terrain word of a point.
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/PatchCallbacks.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Common/GameComponents/Map/TerrainLayer.h"
#include "LogCapture.h"
#include "MapTestSupport.h"
#include "ReliefTestPatches.h"
#include "Support/TempDir.h"

namespace {

using map::Modifier;
using map::ReliefPatch;

// The patch over x, z 0 .. 8.
const math::box kHeightsLeaf(math::vec3(4, 0, 4), math::vec3(4, 50, 4));

// A tessellated patch whose ground rises one metre per metre along x (h = x).
std::unique_ptr<ReliefPatch> SlopedPatch() {
    return map_test::MakeReliefPatch(kHeightsLeaf, [](float x, float) { return x; });
}

// Flat ground at 1 m.
std::unique_ptr<ReliefPatch> FlatPatch() {
    return map_test::MakeReliefPatch(kHeightsLeaf, [](float, float) { return 1.0f; });
}

std::unique_ptr<Modifier> Road(float height, std::int32_t word) {
    return map_test::MakeRoad(height, word);
}

class ReliefHeights : public ::testing::Test {
protected:
    map_test::ScopedMapParameters parameters_{map_test::TerrainPatches()};
    map_test::LogCapture log_;
};

TEST_F(ReliefHeights, TreeDescentAndMeshFallback) {
    const auto patch = SlopedPatch();
    float h = -1.0f;
    ASSERT_TRUE(patch->GetBaseHeight(math::vec3(3.0f, 99.0f, 5.0f), h));
    EXPECT_NEAR(h, 3.0f, 0.01f);
    EXPECT_NEAR(patch->GetTriangleHeight(6.5f, 1.0f), 6.5f, 0.01f);
    EXPECT_TRUE(log_.Lines().empty());

    // Outside the patch no triangle takes the point, and the mesh has nothing there either.
    h = -1.0f;
    EXPECT_FALSE(patch->GetBaseHeight(math::vec3(20.0f, 0.0f, 5.0f), h));
    EXPECT_EQ(h, -1.0f);
    EXPECT_EQ(patch->GetTriangleHeight(20.0f, 5.0f), 0.0f);
    EXPECT_EQ(log_.Lines(), std::vector<std::string>{
                                "ReleifPatch::GetBaseHeight Not found intersect with triangles"});

    // A patch read for play has only its mesh.
    ReliefPatch played;
    played.SetOrigin(kHeightsLeaf);
    played.ReliefMesh().CopyMesh(patch->GetRelief());
    ASSERT_TRUE(played.GetBaseHeight(math::vec3(3.0f, 0.0f, 5.0f), h));
    EXPECT_NEAR(h, 3.0f, 0.01f);
    EXPECT_EQ(played.GetTriangleHeight(3.0f, 5.0f), 0.0f);
    EXPECT_EQ(log_.Lines().back(), "ReliefPatch::GetBaseHeight used on non editing patch");
}

TEST_F(ReliefHeights, ModifiersRaiseTheGroundUnlessStale) {
    const auto patch = FlatPatch();
    patch->GetModifiers().Add(Road(5.0f, 0x40000011));
    patch->GetModifiers().Add(Road(3.0f, 0x40000012));
    const math::vec3 onRoad(4.0f, 0.0f, 3.0f), offRoad(4.0f, 0.0f, 6.0f);
    float h = 0.0f;
    ASSERT_TRUE(patch->GetSplineHeight(onRoad, h));
    EXPECT_EQ(h, 5.0f);
    h = -7.0f;
    EXPECT_FALSE(patch->GetSplineHeight(offRoad, h));
    EXPECT_EQ(h, -7.0f);
    ASSERT_TRUE(patch->GetGroundHeight(onRoad, h));
    EXPECT_EQ(h, 5.0f);
    ASSERT_TRUE(patch->GetGroundHeight(offRoad, h));
    EXPECT_NEAR(h, 1.0f, 0.01f);
    patch->SetDirty(ReliefPatch::ModifiersStale);
    ASSERT_TRUE(patch->GetGroundHeight(onRoad, h));
    EXPECT_NEAR(h, 1.0f, 0.01f);
}

TEST_F(ReliefHeights, TerrainWordsOfRoadsSeaAndLayers) {
    struct LayerScope {
        LayerScope() {
            map::TerrainLayer layer;
            layer.LayerId = 1;
            layer.TerrainId = 0x40000004;
            map::GameMap::Instance().GetTerrainLayers().GetLayers() = {layer};
            map::GameMap::Instance().GetTerrainLayers().RebuildIndex();
        }
        ~LayerScope() { map::GameMap::Instance().GetTerrainLayers().Clear(); }
    } layers;
    const auto patch = FlatPatch();
    patch->InitFlat(1.0f, 1);
    patch->Tessellate(0, 0.0f);
    patch->BuildMesh();
    patch->GetModifiers().Add(Road(5.0f, 0x40000011));
    // The road's first face answers its run's word; its second face lies beyond the runs.
    EXPECT_EQ(patch->GetTerrainInfo(math::vec3(7.0f, 0.0f, 2.5f)), 0x40000011);
    EXPECT_EQ(patch->GetTerrainInfo(math::vec3(1.0f, 0.0f, 3.5f)), -1);
    EXPECT_EQ(patch->GetTerrainInfo(math::vec3(4.0f, 0.0f, 6.0f)), 0x40000004);
    // Nothing to decide with: the placeholder word and a log line naming the point.
    map::GameMap::Instance().GetTerrainLayers().Clear();
    EXPECT_EQ(patch->GetTerrainInfo(math::vec3(4.0f, 0.0f, 6.0f)), 0x40000007);
    EXPECT_EQ(log_.Lines().back(),
              "can't determine terrain type and passability for point 4, 0, 6");
    // No height map: undetermined.
    ReliefPatch played;
    EXPECT_EQ(played.GetTerrainInfo(math::vec3(4.0f, 0.0f, 6.0f)), 0x40000007);

    map::MapInfoData flooded = map_test::TerrainPatches();
    flooded.SeaLevel = 6.0f;
    map_test::ScopedMapParameters sea(flooded);
    // Under the sea even on the road, whose surface is below it too.
    EXPECT_EQ(patch->GetTerrainInfo(math::vec3(7.0f, 0.0f, 2.5f)), 9);
}

TEST_F(ReliefHeights, PrecomputedGridAtAndBeyondItsEdges) {
    ReliefPatch patch;
    patch.SetOrigin(kHeightsLeaf);
    float h = 5.0f;
    EXPECT_FALSE(patch.GetPrecomputedHeight(math::vec3(1, 0, 1), h));
    EXPECT_EQ(h, 5.0f);
    common::SimpleArray<float>& grid = patch.GetPrecomputed();
    grid.Resize(81);
    for (int i = 0; i < 9; ++i) {
        for (int j = 0; j < 9; ++j)
            grid[i * 9 + j] = 10.0f * i + j; // row i along z, column j along x
    }
    struct Case {
        float x, z, expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},   {3.5f, 2.0f, 23.5f},   {8.0f, 8.0f, 88.0f}, {20.0f, 30.0f, 88.0f},
        {-1.0f, -1.0f, 0.0f}, {-5.0f, 4.25f, 42.5f}, {8.0f, 0.5f, 13.0f},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(patch.GetPrecomputedHeight(math::vec3(c.x, 0.0f, c.z), h));
        EXPECT_FLOAT_EQ(h, c.expected) << c.x << ", " << c.z;
    }
    patch.SetModified(false);
    patch.ReleasePrecomputedHeights();
    EXPECT_TRUE(grid.Empty());
    EXPECT_TRUE(patch.IsModified());
}

// Bridges over x < 2 at 3 m.
class BridgeHeights : public map::PrecomputeFunctor {
public:
    bool GetHeight(float& height, float x, float) override {
        if (x >= 2.0f) return false;
        height = 3.0f;
        return true;
    }
};

TEST_F(ReliefHeights, PrecomputeHeightsOnceWithBridgesAndModifiers) {
    const auto patch = FlatPatch();
    patch->GetModifiers().Add(Road(5.0f, 0));
    BridgeHeights bridges;
    float low = 2.0f, high = 2.0f;
    ASSERT_TRUE(patch->PrecomputeHeights(bridges, low, high));
    const common::SimpleArray<float>& grid = patch->GetPrecomputed();
    ASSERT_EQ(grid.Size(), 81u);
    for (int i = 0; i < 9; ++i) {
        for (int j = 0; j < 9; ++j) {
            // The road over z 2 .. 4 takes rows trunc(2) + 1 = 3 to trunc(4) = 4, and over
            // x 0 .. 8 columns 1 to 8: column 0 keeps the bridge.
            const bool road = (i == 3 || i == 4) && j >= 1;
            const float expected = road ? 5.0f : (j < 2 ? 3.0f : 1.0f);
            ASSERT_NEAR(grid[i * 9 + j], expected, 0.01f) << i << ", " << j;
        }
    }
    EXPECT_NEAR(low, 1.0f, 0.01f);
    EXPECT_EQ(high, 5.0f);
    // A second run changes nothing.
    float low2 = 0.0f, high2 = 0.0f;
    EXPECT_FALSE(patch->PrecomputeHeights(bridges, low2, high2));
    EXPECT_EQ(low2, 0.0f);
    EXPECT_EQ(high2, 0.0f);
    // A range that already held every sample is not widened.
    patch->ReleasePrecomputedHeights();
    float wide = -10.0f, top = 10.0f;
    EXPECT_FALSE(patch->PrecomputeHeights(bridges, wide, top));
}

TEST_F(ReliefHeights, PrecomputeKeepsThePreviousSampleWhereTheGroundIsMissing) {
    ReliefPatch played; // no trees, no mesh: no sample is found
    played.SetOrigin(kHeightsLeaf);
    BridgeHeights bridges;
    float low = 0.0f, high = 0.0f;
    played.PrecomputeHeights(bridges, low, high);
    EXPECT_EQ(played.GetPrecomputed()[0], 3.0f);
    EXPECT_EQ(played.GetPrecomputed()[2], 3.0f); // the bridge ends, the last height stays
    const auto lines = log_.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "BaseHeight for 0, 0, 0 not found"),
              lines.end());
}

TEST_F(ReliefHeights, EditorDataWithMoreOrFewerSurfMappings) {
    map_test::EnsureRegistered();
    testing_support::TempDir dir;
    const poly::PolyContext folder(poly::CreateDiskContext(dir.Path().wstring() + L"/"));
    ReliefPatch source(1);
    source.GetHeightMap().Fill(2.0f);
    source.ComputeVariance();
    source.GetSurf().resize(2);
    source.GetSurf()[0].Subsets = {{7, 3, 3}};
    source.GetSurf()[1].Subsets = {{8, 6, 9}, {9, 3, 3}};
    source.SaveEditorData(folder, L"hm0001.dat");

    ReliefPatch fewer;
    fewer.GetSurf().resize(3);
    fewer.LoadEditorData(folder, L"hm0001.dat");
    ASSERT_EQ(fewer.GetSurf().size(), 2u);
    EXPECT_EQ(fewer.GetSurf()[1].Subsets.size(), 2u);
    EXPECT_EQ(fewer.GetSurf()[1].Subsets[1].Id, 9);
    EXPECT_EQ(fewer.GetHeightMap().GetHeights(), source.GetHeightMap().GetHeights());

    ReliefPatch more;
    more.GetSurf().resize(1);
    more.LoadEditorData(folder, L"hm0001.dat");
    ASSERT_EQ(more.GetSurf().size(), 1u);
    EXPECT_EQ(more.GetSurf()[0].Subsets[0].Id, 7);

    // Read once: a patch with heights keeps them.
    more.GetHeightMap().Fill(9.0f);
    more.LoadEditorData(folder, L"hm0001.dat");
    EXPECT_NEAR(more.GetHeightMap().GetHeight(0, 0), 9.0f, 0.01f);

    ReliefPatch missing;
    try {
        missing.LoadEditorData(folder, L"hm0002.dat");
        FAIL() << "read a missing file";
    } catch (const common::failure& error) {
        EXPECT_NE(error.GetText().find(L"Missing editor data (hm0002.dat ("), std::wstring::npos);
        EXPECT_NE(error.GetText().find(L"). Load map unavailable"), std::wstring::npos);
    }
}

} // namespace
