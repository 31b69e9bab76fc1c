// Terrain layers on a patch: the terrain word of a point, painting, optimising, layer names.
#include "Common/GameComponents/Map/TerrainMap.h"

#include <gtest/gtest.h>

#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/LayerAlphaBlendEffect.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Common/GameComponents/Map/TerrainLayer.h"
#include "Common/GameComponents/Map/TextureTexels.h"
#include "LogCapture.h"
#include "MapTestSupport.h"

namespace {

using map::TerrainLayer;
using map::TerrainLayerContainer;
using map::TerrainMap;

// The word comes in unsigned so that tests can write flags such as 0x80000003 directly. The cast
// to the signed TerrainId keeps the bit pattern.
TerrainLayer MakeLayer(std::int32_t id, std::uint32_t word, const wchar_t* name = L"Layer") {
    TerrainLayer layer;
    layer.LayerId = id;
    layer.TerrainId = static_cast<std::int32_t>(word);
    layer.Name = name;
    return layer;
}

// The map's layer list for one test, emptied again afterwards.
class ScopedLayers {
public:
    // The layers go into the one container owned by the GameMap singleton, so two live instances
    // would overwrite each other. The list is replaced through a plain reference, so the index has
    // to be rebuilt afterwards to match it.
    explicit ScopedLayers(std::vector<TerrainLayer> layers) {
        Container().GetLayers() = std::move(layers);
        Container().RebuildIndex();
    }
    ~ScopedLayers() { Container().Clear(); }
    static TerrainLayerContainer& Container() {
        return map::GameMap::Instance().GetTerrainLayers();
    }
};

class TerrainMapTest : public ::testing::Test {
protected:
    // Built before each test body, so the patches and terrain maps a test creates already see
    // these parameters.
    map_test::ScopedMapParameters parameters_{map_test::TerrainPatches()};
};

TEST_F(TerrainMapTest, TerrainWordTable) {
    struct Case {
        const char* what;
        std::uint32_t topWord;
        std::uint8_t topMask;
        std::uint32_t bottomWord;
        std::uint8_t bottomMask;
        std::int32_t expected;
    };
    // An expected value joins a type with the passability bit 0x40000000, each taken from the
    // topmost layer that decides it. In the first row the top layer gives 0x40000000 and the
    // bottom one gives 5, together 0x40000005. In the fourth row the top layer decides both, so
    // the bottom layer's passability is dropped and plain 3 remains. The fallback in the last two
    // rows yields the type alone.
    const Case cases[] = {
        {"type from below, passability from the top", 0x50000000, 255, 5, 255, 0x40000005},
        {"passability from below, type from the top", 0x80000003, 255, 0x40000005, 255, 0x40000003},
        {"a mask of 50 does not count", 3, 50, 0x40000005, 255, 0x40000005},
        {"a mask of 51 does", 3, 51, 0x40000005, 255, 3},
        {"nothing decides: the bottom layer's type", 0x90000002, 255, 0x90000009, 255, 9},
        {"unpainted: the bottom layer's type", 3, 0, 0x40000005, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedLayers layers({MakeLayer(1, c.bottomWord), MakeLayer(2, c.topWord)});
        TerrainMap terrain;
        // The value fills the whole mask, so the point sampled below has no influence on the
        // result.
        terrain.AddLayerData(1, c.bottomMask);
        terrain.AddLayerData(2, c.topMask);
        EXPECT_EQ(terrain.GetTerrainInfo(3.0f, 5.0f, ScopedLayers::Container()), c.expected);
    }
    // Without layer data there is no bottom layer to fall back on, so the answer is -1 instead of
    // a terrain word.
    TerrainMap none;
    EXPECT_EQ(none.GetTerrainInfo(1.0f, 1.0f, TerrainLayerContainer()), -1);
}

// The 8 m patch spans texels 1 and 2, each 4 m wide, so the texel is 1 + floor(x / 4) limited to 0
// .. 3. Positions off the patch land in the border texels 0 and 3. 1e30 does not fit in an int, so
// the limit must be applied before the conversion.
TEST_F(TerrainMapTest, TexelsCoverThePatchInsideAOneTexelBorder) {
    EXPECT_EQ(TerrainMap::TexelOf(0.0f), 1);
    EXPECT_EQ(TerrainMap::TexelOf(3.9f), 1);
    EXPECT_EQ(TerrainMap::TexelOf(4.0f), 2);
    EXPECT_EQ(TerrainMap::TexelOf(7.9f), 2);
    EXPECT_EQ(TerrainMap::TexelOf(8.0f), 3);
    EXPECT_EQ(TerrainMap::TexelOf(-100.0f), 0);
    EXPECT_EQ(TerrainMap::TexelOf(1e30f), 3);
}

TEST_F(TerrainMapTest, InitFlatGivesOneFullLayerAndGreyColours) {
    ScopedLayers layers({MakeLayer(4, 7)});
    map::ReliefPatch patch(1);
    // Cleared first, so that the modified flag checked at the end can only come from InitFlat.
    patch.SetModified(false);
    patch.InitFlat(3.0f, 4);
    const TerrainMap& terrain = patch.GetTerrainMap();
    ASSERT_EQ(terrain.GetLayerDataCount(), 1);
    ASSERT_EQ(terrain.GetLayers().count(4), 1u);
    EXPECT_TRUE(terrain.GetLayers().at(4).Used);
    for (int v = 0; v < 4; ++v) {
        for (int u = 0; u < 4; ++u) {
            EXPECT_EQ(terrain.GetMaskValue(4, u, v), 255);
            EXPECT_EQ(terrain.GetColor(u, v), 0x40808080u);
        }
    }
    ASSERT_EQ(terrain.GetBlendEffects().size(), 1u);
    EXPECT_EQ(terrain.GetBlendEffects()[0]->GetLayer()->LayerId, 4);
    // Compares the mask objects themselves, not their texels: the effect has to use the layer's
    // own mask.
    EXPECT_EQ(terrain.GetBlendEffects()[0]->GetAlphaMask(), terrain.GetLayers().at(4).Mask);
    // Comparing with the full constant requires every bit of MeshDirty; a test against zero would
    // accept just some of them.
    EXPECT_EQ(patch.GetDirty() & map::ReliefPatch::MeshDirty, map::ReliefPatch::MeshDirty);
    EXPECT_TRUE(patch.IsModified());
    EXPECT_NEAR(patch.GetHeightMap().GetHeight(1, 1), 3.0f, 0.01f);
}

// Sets every texel it visits to one value; records where it was asked.
class FillBrush : public map::LayerBrush {
public:
    FillBrush(std::int32_t layer, std::uint8_t value, bool mayCreate)
        : layer_(layer), value_(value), mayCreate_(mayCreate) {}
    std::int32_t GetLayerId() const override { return layer_; }
    bool MayCreateLayer() const override { return mayCreate_; }
    // Called once for each texel in range, so the length of the recorded lists also tells how many
    // texels were visited.
    std::uint8_t Paint(std::uint8_t, float x, float z, std::uint8_t before) override {
        centres.emplace_back(x, z);
        befores.push_back(before);
        return value_;
    }
    std::vector<math::vec2> centres;
    std::vector<std::uint8_t> befores;

private:
    std::int32_t layer_;
    std::uint8_t value_;
    bool mayCreate_;
};

// The patch at x, z 0 .. 8 (the leaf with its centre at 4, 4).
std::unique_ptr<map::ReliefPatch> MakeFlatPatch(std::int32_t baseLayer) {
    auto patch = std::make_unique<map::ReliefPatch>(1);
    // The box takes a centre and half extents: 4 - 4 = 0 to 4 + 4 = 8 on x and z.
    patch->SetOrigin(math::box(math::vec3(4, 0, 4), math::vec3(4, 10, 4)));
    patch->InitFlat(1.0f, baseLayer);
    // InitFlat marks the patch as modified; clearing that lets a test see what painting alone
    // does.
    patch->SetModified(false);
    return patch;
}

// The steps share one patch and build on each other: layer 2 is refused, created, erased and then
// purged, so their order matters.
TEST_F(TerrainMapTest, PaintingALayer) {
    ScopedLayers layers({MakeLayer(1, 7), MakeLayer(2, 3)});
    auto patch = MakeFlatPatch(1);
    // A brush that may not create the layer changes nothing.
    FillBrush refused(2, 200, false);
    // The area covers x, z 1 .. 3, well inside the patch, so only the missing layer data can make
    // this fail.
    EXPECT_FALSE(
        patch->PaintLayer(math::box(math::vec3(2, 0, 2), math::vec3(1, 1, 1)), refused, nullptr));
    EXPECT_EQ(patch->GetLayerDataCount(), 1);
    EXPECT_FALSE(patch->IsModified());

    // x, z 2 .. 6 (with the half-metre margin 1.5 .. 6.5): texel 1 on both axes, the range
    // ending before texel 2.
    const math::box area(math::vec3(4, 0, 4), math::vec3(2, 1, 2));
    FillBrush brush(2, 200, true);
    const auto before = patch->GetUndoSnapshot(1, 2);
    // The other calls pass nullptr as the snapshot, so a null one here would go unnoticed without
    // this check.
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(patch->PaintLayer(area, brush, before.get()));
    EXPECT_TRUE(patch->IsModified());
    EXPECT_NE(patch->GetDirty() & map::ReliefPatch::TerrainChanged, 0u);
    const TerrainMap& terrain = patch->GetTerrainMap();
    EXPECT_EQ(terrain.GetMaskValue(2, 1, 1), 200);
    EXPECT_EQ(terrain.GetMaskValue(2, 0, 0), 0);
    EXPECT_EQ(terrain.GetMaskValue(2, 2, 2), 0);
    // One visit only, at the centre of texel 1, which spans 0 .. 4. The value before is 0 because
    // the layer's mask was just created empty.
    EXPECT_EQ(brush.centres, std::vector<math::vec2>{math::vec2(2.0f, 2.0f)});
    EXPECT_EQ(brush.befores, std::vector<std::uint8_t>{0});
    EXPECT_EQ(terrain.GetBlendEffects().size(), 2u);

    // Painted back to zero: unused, its effect gone, its data kept until purged.
    FillBrush eraser(2, 0, false);
    EXPECT_TRUE(patch->PaintLayer(area, eraser, nullptr));
    EXPECT_FALSE(terrain.GetLayers().at(2).Used);
    EXPECT_EQ(terrain.GetBlendEffects().size(), 1u);
    EXPECT_EQ(patch->GetLayerDataCount(), 2);
    std::vector<std::wstring> names;
    std::int32_t count = 0;
    patch->GetLayerNames(names, count);
    // Both layers carry the default name; the parentheses mark the unused one, which the count
    // leaves out.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Layer", L"(Layer)"}));
    EXPECT_EQ(count, 1);
    patch->PurgeUnusedLayers();
    EXPECT_EQ(patch->GetLayerDataCount(), 1);

    // A brush area beyond the patch touches nothing.
    FillBrush far(1, 9, true);
    EXPECT_FALSE(
        patch->PaintLayer(math::box(math::vec3(50, 0, 50), math::vec3(1, 1, 1)), far, nullptr));
}

TEST_F(TerrainMapTest, LayerNamesShowLayersTheMapNoLongerHas) {
    ScopedLayers layers({MakeLayer(1, 7, L"Grass")});
    TerrainMap terrain;
    terrain.AddLayerData(1, 255);
    // Layer 8 has a full mask but no entry in the map's list, so it gets a placeholder name with
    // its id and is not counted.
    terrain.AddLayerData(8, 255);
    std::vector<std::wstring> names;
    std::int32_t count = 0;
    terrain.GetLayerNames(names, count, ScopedLayers::Container());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Grass", L"***Invalid Layer 8***"}));
    EXPECT_EQ(count, 1);
}

TEST_F(TerrainMapTest, OptimizeLayersClearsTexelsUnderFullyPaintedLayers) {
    // With 4 x 4 masks every window reaches past the mask, whose outside counts as painted:
    // a lower texel goes exactly when the whole upper mask is 255.
    struct Case {
        const char* what;
        std::uint32_t upperWord;
        std::uint8_t upperFill;
        bool lowerGone;
    };
    const Case cases[] = {
        {"an upper layer painted everywhere hides the lower one", 3, 255, true},
        {"one texel short of full hides nothing", 3, 254, false},
        {"an upper layer that is not drawn hides nothing", 0x20000003, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedLayers layers({MakeLayer(1, 7), MakeLayer(2, c.upperWord)});
        TerrainMap terrain;
        terrain.AddLayerData(1, 128);
        terrain.AddLayerData(2, c.upperFill);
        // The result reports whether anything changed. A lower layer whose texels are all cleared
        // loses its data entirely, while the upper layer stays in each case.
        EXPECT_EQ(terrain.OptimizeLayers(ScopedLayers::Container()), c.lowerGone);
        EXPECT_EQ(terrain.GetLayers().count(1), c.lowerGone ? 0u : 1u);
        EXPECT_EQ(terrain.GetLayers().count(2), 1u);
    }
    // Data of a layer the map no longer has goes too.
    ScopedLayers layers({MakeLayer(1, 7)});
    TerrainMap terrain;
    terrain.AddLayerData(1, 255);
    terrain.AddLayerData(5, 255);
    EXPECT_TRUE(terrain.OptimizeLayers(ScopedLayers::Container()));
    EXPECT_EQ(terrain.GetLayerDataCount(), 1);
    // A second run finds nothing left to remove, so it must report no change.
    EXPECT_FALSE(terrain.OptimizeLayers(ScopedLayers::Container()));
}

TEST_F(TerrainMapTest, OptimizeLayersLooksTwelveTexelsAround) {
    // Cells of 0.25 m: 32 x 32 texels. One unpainted upper texel at (20, 20) keeps the lower
    // texels within 12 of it in both directions, and only those.
    map::MapInfoData fine = map_test::TerrainPatches();
    fine.TerrainDetail = 0.25f;
    // Has to precede the terrain map, whose mask size follows from these parameters. It is
    // destroyed before the fixture's own parameters.
    map_test::ScopedMapParameters parameters(fine);
    ScopedLayers layers({MakeLayer(1, 7), MakeLayer(2, 3)});
    TerrainMap terrain;
    terrain.AddLayerData(1, 128);
    terrain.AddLayerData(2, 255);
    {
        // The inner scope ends the write lock before OptimizeLayers reads the mask.
        map::TextureTexels upper(*terrain.GetLayers().at(2).Mask, render::LockWrite);
        *upper.Texel(20, 20) = 254;
    }
    EXPECT_TRUE(terrain.OptimizeLayers(ScopedLayers::Container()));
    for (int v = 0; v < 32; ++v) {
        for (int u = 0; u < 32; ++u) {
            // 20 - 12 = 8 and 20 + 12 = 32 is past the last texel, so texels 8 .. 31 on both axes
            // keep their 128: 576 of the 1024.
            const bool near = std::abs(u - 20) <= 12 && std::abs(v - 20) <= 12;
            ASSERT_EQ(terrain.GetMaskValue(1, u, v), near ? 128 : 0) << u << ", " << v;
        }
    }
    EXPECT_TRUE(terrain.GetLayers().at(1).Used);
}

} // namespace
