// The map's render members on the console renderer: asked for by Load and made on first use,
// given to the patches the loaders read, released by Clear; a water texture the data lack is
// logged once; and what a relief patch queues and draws for its passes.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/EngineTestSupport.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/LayerAlphaBlendEffect.h"
#include "Common/GameComponents/Map/MapCamera.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/MapRenderCache.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Common/GameComponents/Map/TerrainEffects.h"
#include "LogCapture.h"
#include "MapTestSupport.h"
#include "ReliefTestPatches.h"
#include "Support/MapFolderFixture.h"

namespace {

// The console back end keeping the draws queued and the debug lines drawn.
class PatchPassRecorder : public render::ConsoleRenderer {
public:
    // The mesh is held by reference, but the instance is a bare pointer that is compared and read
    // while the map still owns it.
    struct Queued {
        render::RenderMeshPtr Mesh;
        geometry::MeshSubset Range;
        const render::EffectInstance* Instance;
    };
    // The base is not called, so the draw is only recorded, in the order of the calls; the
    // expected lists below depend on that order.
    void QueueDraw(render::RenderMeshPtr mesh, const render::MeshSubset& subset,
                   render::EffectInstance& instance) override {
        Draws.push_back({std::move(mesh), subset, &instance});
    }
    // The matrix is ignored: the points are kept as they were passed, before any transform.
    void AuxDrawLine(const math::vec3& from, const math::vec3& to, const math::color4& color,
                     const math::mat4x4&) override {
        Lines.push_back({from, to, color});
    }
    struct Line {
        math::vec3 From, To;
        math::color4 Color;
    };
    std::vector<Queued> Draws;
    std::vector<Line> Lines;
};

class MapRenderResourcesTest : public ::testing::Test {
protected:
    // The members, dir_ among them, are complete before this body runs, so the folder can be
    // filled here.
    MapRenderResourcesTest() {
        map_test::EnsureRegistered();
        poly::CreateFileSystem();
        testing_support::MakeMapFolder(dir_.Path());
    }
    ~MapRenderResourcesTest() override {
        // The map is the process-wide instance and outlives the fixture. It must release its
        // meshes and effects here in the body, while renderer_ still exists.
        map_.Clear();
        // The file system is made anew while the temporary folder is still there, so the next test
        // does not start with this one's context.
        poly::CreateFileSystem();
    }
    // The cast holds because renderer_ is constructed with a PatchPassRecorder.
    PatchPassRecorder& Recorder() { return static_cast<PatchPassRecorder&>(*renderer_); }
    map::MapLeaf& Leaf(std::int32_t index) { return map_.GetPatchTree().GetLeaf(index); }
    void Load() { map_.Load(poly::CreateDiskContext(dir_.Path().wstring() + L"/")); }
    // What the console renderer's registries hold: meshes, effect implementations, shared
    // effects, textures.
    std::vector<std::size_t> Registered() {
        // The tests pick entries by position, 0 for meshes and 2 for shared effects, so the order
        // must stay as it is.
        return {renderer_->GetMeshRegistry().GetUnnamed().size(),
                renderer_->GetEffectRegistry().GetNamed().size(),
                renderer_->GetResourceRegistry().GetNamed().size(),
                renderer_->GetTextureRegistry().GetUnnamed().size() +
                    renderer_->GetTextureRegistry().GetNamed().size()};
    }

    map_test::ScopedMapParameters parameters_;
    engine_test::ProcessRenderer renderer_{new PatchPassRecorder};
    testing_support::TempDir dir_;
    // Being shared by all tests of the process, the map may hold something from before; the tests
    // that count registry entries clear it first.
    map::GameMap& map_ = map::GameMap::Instance();
};

TEST_F(MapRenderResourcesTest, LoadMakesThemTheLoadersHandThemOutClearReleasesThem) {
    map_.Clear();
    const std::vector<std::size_t> before = Registered();
    map_test::LogCapture log;
    Load();
    ASSERT_NE(map_.GetFlags() & map::MapLoaded, 0u);
    // The getter on a map that is not const makes the cache on its first call, and those below
    // make their instances. The registries are therefore counted after these lines.
    ASSERT_NE(map_.GetRenderCache(), nullptr);
    EXPECT_NE(map_.GetTerrainShadeInstance(), nullptr);
    EXPECT_NE(map_.GetTerrainDeferLightInstance(), nullptr);
    EXPECT_NE(map_.GetLayerBlendInstance(), nullptr);
    EXPECT_TRUE(map_.GetWarFogTexture());
    const std::vector<std::size_t> loaded = Registered();
    // 18 is the sum of the cache's first buffers: 2, 1, 4, 5, 5 and 1.
    EXPECT_EQ(loaded[0], before[0] + 18u) << "the cache's buffers";
    EXPECT_GT(loaded[2], before[2]) << "the map's effects";

    // Both loaders give their patches the cache's highlight instance.
    render::EffectInstance* highlight = map_.GetHighlightInstance();
    ASSERT_EQ(highlight, map_.GetRenderCache()->GetHighlightInstance());
    map_.LoadPatch(Leaf(26));
    EXPECT_EQ(static_cast<map::ReliefPatch&>(*Leaf(26).Patch).GetHighlightEffect(), highlight);
    map_.LoadEditablePatch(Leaf(27));
    EXPECT_EQ(static_cast<map::ReliefPatch&>(*Leaf(27).Patch).GetHighlightEffect(), highlight);

    // The fixture's water textures (and the low-detail one) are not in the data: the water
    // reports each once, when it is first drawn; a tool that only loads maps reports nothing.
    const auto reported = [&log] {
        std::vector<std::string> lines;
        for (const std::string& line : log.Lines()) {
            // The search is limited to position 0, so only lines that begin with these words count
            // and other messages of the load are left out.
            if (line.rfind("Water texture ", 0) == 0) lines.push_back(line);
        }
        return lines;
    };
    // The cache and the terrain instances exist by now, yet no water texture has been looked for.
    EXPECT_TRUE(reported().empty());
    const std::vector<std::string> expected = {"Water texture r.dds not found",
                                               "Water texture g.tga not found",
                                               "Water texture WaterTextures/wasser.dds not found"};
    map::MapRenderCache& cache = *map_.GetRenderCache();
    // The result is dropped; the call matters because the first one looks for the textures and
    // logs those it cannot find.
    cache.GetWaterInstance();
    EXPECT_EQ(reported(), expected);
    cache.GetWaterInstance();
    // The whole list is compared again, so a second report of a texture would make it longer and
    // fail.
    EXPECT_EQ(reported(), expected);

    map_.Clear();
    // With no map loaded even the making getter returns null, so a late call after Clear does not
    // bring the cache back.
    EXPECT_EQ(map_.GetRenderCache(), nullptr);
    EXPECT_EQ(map_.GetTerrainShadeInstance(), nullptr);
    EXPECT_FALSE(map_.GetWarFogTexture());
    // All four registries must be back at their old counts, so a single mesh, effect or texture
    // left behind fails here.
    EXPECT_EQ(Registered(), before);
}

TEST_F(MapRenderResourcesTest, TheCacheAndTheInstancesWaitForTheirFirstUse) {
    map_.Clear();
    const std::vector<std::size_t> before = Registered();
    // Being const, this reference selects the getter that only looks. Asking through map_ would
    // make the cache and spoil the checks that it is not there yet.
    const map::GameMap& seen = map_; // looks without making
    Load();
    EXPECT_EQ(seen.GetRenderCache(), nullptr);
    EXPECT_EQ(Registered()[0], before[0]) << "a load makes no buffers";
    EXPECT_EQ(Registered()[2], before[2]) << "nor effects";

    // The first draw makes every buffer and instance the cache is made with.
    map::MapCamera camera;
    map::ViewCache& view = map_.GetCache(map_.AddCache(camera));
    // Counted after the view is added, so meshes the view may register itself are not taken for
    // the cache's 18.
    const std::size_t viewed = Registered()[0];
    map_.RenderView(view);
    ASSERT_NE(seen.GetRenderCache(), nullptr);
    EXPECT_EQ(Registered()[0], viewed + 18u);
    const map::MapRenderCache& cache = *seen.GetRenderCache();
    const std::vector<std::size_t> buffers = {
        cache.GetPatchBuffers().size(),    cache.GetOceanBuffers().size(),
        cache.GetModifierBuffers().size(), cache.GetDecalBuffers().size(),
        cache.GetGrassBuffers().size(),    cache.GetSurfBuffers().size()};
    EXPECT_EQ(buffers, (std::vector<std::size_t>{2, 1, 4, 5, 5, 1}));
    EXPECT_EQ(map_.GetHighlightInstance(), cache.GetHighlightInstance());
    EXPECT_EQ(map_.GetRenderCache(), &cache) << "made once";
    // The terrain instances, each on its own shared effect, once.
    const std::size_t effects = Registered()[2];
    map::TerrainShadeEffectInstance* shade = map_.GetTerrainShadeInstance();
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(map_.GetTerrainShadeInstance(), shade);
    EXPECT_NE(map_.GetTerrainDeferLightInstance(), nullptr);
    EXPECT_NE(map_.GetLayerBlendInstance(), nullptr);
    EXPECT_EQ(Registered()[2], effects + 3u);

    // A map loaded and cleared without a draw leaves nothing; a cleared one makes none.
    map_.Clear();
    Load();
    map_.Clear();
    EXPECT_EQ(map_.GetRenderCache(), nullptr);
    EXPECT_EQ(map_.GetHighlightInstance(), nullptr);
    EXPECT_EQ(map_.GetTerrainShadeInstance(), nullptr);
    EXPECT_EQ(Registered(), before);
}

TEST_F(MapRenderResourcesTest, AReliefQueuesItsRangeForItsPasses) {
    Load();
    map::MapLeaf& leaf = Leaf(26);
    // The relief is made by hand with a function returning x, not read by a loader, so the
    // highlight instance has to be set by hand as well, further down.
    auto made = map_test::MakeReliefPatch(leaf.Box, [](float x, float) { return x; });
    map::ReliefPatch& patch = *made;
    auto road = map_test::MakeRoad(1.0f, 7);
    patch.GetModifiers().Add(std::move(road));
    PatchPassRecorder& recorder = Recorder();

    // Nothing to queue before the cache took the relief.
    patch.RenderWithEffect(map_.GetTerrainShadeInstance());
    // The patch gets its mesh and range from the cache; until then a render call is a quiet no-op.
    EXPECT_TRUE(recorder.Draws.empty());

    map::MapRenderCache& cache = *map_.GetRenderCache();
    cache.Begin();
    patch.AddToRenderCache(cache);
    cache.End();
    // From here on the patch holds the shared buffer's mesh, together with the range it was given
    // there.
    ASSERT_TRUE(patch.GetRenderProxy());
    EXPECT_EQ(patch.GetDrawParams().VertexCount,
              static_cast<std::int32_t>(patch.GetRelief().GetVertexBuffer().GetSize()));
    EXPECT_EQ(cache.GetModifierDrawCount(), 1u);
    const map::MapInfo& info = map::MapInfo::Instance();
    // The vector packs the patch's x and z with two scales of the map info, in this order, and
    // reaches the instance unchanged.
    EXPECT_EQ(cache.GetModifierDraws()[0].Instance->Origin,
              math::vec4(patch.GetOrigin().x, patch.GetOrigin().z, info.TexelScale(),
                         info.TerrainCellStep()));

    struct Case {
        const char* label;
        std::uint32_t flags;
        std::vector<const render::EffectInstance*> queued;
        bool normals;
    };
    const render::EffectInstance* shade = map_.GetTerrainShadeInstance();
    patch.SetHighlightEffect(map_.GetHighlightInstance());
    // The rows show the flags bit by bit: 0x10 queues the shade instance, 0x20 the highlight and
    // 0x40 draws the normals. Bit 0x01 must be set for any of them, so 0x70 gives nothing although
    // the other three bits are on.
    const Case cases[] = {
        {"layers", 0x11, {shade}, false},
        {"highlight overlay", 0x21, {map_.GetHighlightInstance()}, false},
        {"all three", 0x71, {shade, map_.GetHighlightInstance()}, true},
        {"without the first bit", 0x70, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both records are emptied for each case, or the draws of the last one would be counted
        // again.
        recorder.Draws.clear();
        recorder.Lines.clear();
        patch.RenderPasses(c.flags);
        std::vector<const render::EffectInstance*> queued;
        for (const PatchPassRecorder::Queued& draw : recorder.Draws) {
            // The passes share one mesh and one range; only the instance differs from draw to
            // draw.
            EXPECT_EQ(draw.Mesh, patch.GetRenderProxy());
            EXPECT_EQ(draw.Range, patch.GetDrawParams());
            queued.push_back(draw.Instance);
        }
        EXPECT_EQ(queued, c.queued);
        // One line per vertex: those of the relief and the 4 of the road.
        const std::size_t normals = patch.GetRelief().GetVertexBuffer().GetSize() + 4u;
        EXPECT_EQ(recorder.Lines.size(), c.normals ? normals : 0u) << "relief and road normals";
    }

    // The highlight of a layer used on the patch, through its mask; none for another layer.
    recorder.Draws.clear();
    // Only layer 5 is added here, so the request for layer 4 finds no data and queues nothing.
    patch.GetTerrainMap().AddLayerData(5, 0xFF);
    patch.RenderLayerHighlight(4);
    EXPECT_TRUE(recorder.Draws.empty());
    patch.RenderLayerHighlight(5);
    ASSERT_EQ(recorder.Draws.size(), 1u);
    const auto* layer =
        dynamic_cast<const map::LayerHighlightEffectInstance*>(recorder.Draws[0].Instance);
    // The cast gives null for an instance of another kind, so this must be asserted before the
    // mask is read.
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->AlphaMask, patch.GetTerrainMap().GetHighlightMask(5));

    // One white line down from every precomputed sample; none without them.
    recorder.Lines.clear();
    patch.DrawPrecomputedHeights();
    EXPECT_TRUE(recorder.Lines.empty());
    const std::int32_t side = info.CornerStride();
    // The samples form a square with CornerStride() on each side, and one line is expected for
    // each of them.
    patch.GetPrecomputed().Resize(static_cast<std::uint32_t>(side * side));
    std::fill(patch.GetPrecomputed().begin(), patch.GetPrecomputed().end(), 2.0f);
    patch.DrawPrecomputedHeights();
    ASSERT_EQ(recorder.Lines.size(), static_cast<std::size_t>(side * side));
    const PatchPassRecorder::Line& last = recorder.Lines.back();
    // The last sample lies side - 1 units from the origin in both x and z, so the samples are one
    // unit apart.
    const math::vec3 corner =
        patch.GetOrigin() + math::vec3(float(side - 1), 0.0f, float(side - 1));
    // Each line starts 0.1 above its sample, 2.0 giving 2.1, and ends at the fixed height of -100.
    EXPECT_EQ(last.From, math::vec3(corner.x, 2.1f, corner.z));
    EXPECT_EQ(last.To, math::vec3(corner.x, -100.0f, corner.z));
    EXPECT_EQ(last.Color, math::color4(1, 1, 1, 1));
}

} // namespace
