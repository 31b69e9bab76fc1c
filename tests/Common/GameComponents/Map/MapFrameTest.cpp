// One frame of the map: four relief patches with water, a road, two decals, grass and surf,
// gathered by a full view update and queued by RenderView. On the recording Direct3D back end
// the frame's draws name each cached range with the technique of its instance, in the render
// queue's priority order; on the console back end the same draws are queued.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "../Models/InstancingTestSupport.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/Engine/D3DTextureTestSupport.h"
#include "Common/Engine/EngineTestSupport.h"
#include "Common/Engine/SeaEffectFiles.h"
#include "Common/GameComponents/Map/Decal.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/Grass.h"
#include "Common/GameComponents/Map/MapCamera.h"
#include "Common/GameComponents/Map/MapRenderCache.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Common/GameComponents/PartSys/PartEffect.h"
#include "MapObjectFake.h"
#include "MapTestSupport.h"
#include "ReliefTestPatches.h"
#include "Support/MapFolderFixture.h"

namespace {

// Every technique sets its own stencil reference, so that the device's state at a draw names
// the technique that drew it.
const std::string kFrameFogAndShadow = R"(
float3 WarFogParams;
texture WarFogTexture;
texture tShadowMap;
float4x4 matLightViewProj;
float4x4 matShadowTexProj;
float4x4 matViewProj;
float fDepthBias;
float4 vLightDir;
float3 cLightDiffuse;
float4 cLightAmbient;
float3 vEyePos;
)";

const std::string kFrameTerrainFile = kFrameFogAndShadow + R"(
texture tBlendMap;
float2 vParams;
float4x4 matLayer;
texture tLayerTex;
texture tAlphaMask;
texture tColorMap;
technique TechShadeTerrain { pass P0 { StencilRef = 1; } }
technique TechLayerBlend { pass P0 { StencilRef = 2; } }
technique TechHighlightLayer { pass P0 { StencilRef = 3; } }
technique TechDeferLightDef { pass P0 { StencilRef = 4; } }
)";

const std::string kFrameSplineFile = kFrameFogAndShadow + R"(
texture tBaseTexture;
texture tColorTexture;
bool bEnableAlpha;
float4 vOrigin;
technique TechDraw { pass P0 { StencilRef = 5; } }
technique TechDeferLightDef { pass P0 { StencilRef = 6; } }
)";

const std::string kFrameDecalFile = kFrameFogAndShadow + R"(
texture tBaseTexture;
texture tBumpTexture;
technique TechDrawSimple { pass P0 { StencilRef = 7; } }
technique TechDrawBump { pass P0 { StencilRef = 8; } }
)";

const std::string kFrameWaterFile = kFrameFogAndShadow + R"(
textureCUBE tCubeEnvMap;
texture tGradientTex;
texture tBumpTex;
float4 vBumpSpeed;
float4 vParams;
technique TechDefault { pass P0 { StencilRef = 9; } }
technique TechDeferLightDef { pass P0 { StencilRef = 10; } }
)";

const std::string kFrameSurfFile = kFrameFogAndShadow + R"(
float2 vTime;
texture tTexture;
technique TechSurf { pass P0 { StencilRef = 11; } }
)";

const std::string kFrameParticleFile = kFrameFogAndShadow + R"(
texture tPartTex;
float4 vUpAxis[3];
float4 vRightAxis[3];
float fTime;
technique TechReplace { pass P0 { StencilRef = 12; } }
technique TechAdd { pass P0 { StencilRef = 13; } }
technique TechGrass { pass P0 { StencilRef = 14; } }
)";

// The technique each effect draws the normal frame with, by the stencil reference above.
const std::map<std::wstring, std::uint32_t> kFrameTechniques = {
    {L"TSE", 1},         {L"SplineEffect", 5}, {L"DecalEffect", 7},
    {L"WaterEffect", 9}, {L"SurfEffect", 11},  {L"PEG", 14},
};

// One draw: the render mesh, its range and what drew it (an effect's registry name, or the
// technique's stencil reference written as a number).
using FrameDraw = std::tuple<const render::RenderMesh*, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t, std::wstring>;

FrameDraw MakeFrameDraw(const render::RenderMesh* mesh, const geometry::MeshSubset& range,
                        const std::wstring& by) {
    return {mesh, range.StartIndex, range.PrimitiveCount, range.StartVertex, range.VertexCount, by};
}

std::vector<FrameDraw> Sorted(std::vector<FrameDraw> draws) {
    std::sort(draws.begin(), draws.end());
    return draws;
}

// The console back end keeping what reaches its render queue.
class FrameQueueRecorder : public render::ConsoleRenderer {
public:
    void QueueDraw(render::RenderMeshPtr mesh, const render::MeshSubset& subset,
                   render::EffectInstance& instance) override {
        Draws.push_back(MakeFrameDraw(mesh.get(), subset, instance.GetEffect()->GetName()));
    }
    std::vector<FrameDraw> Draws;
};

// The Direct3D back end noting every draw of the frame with the technique that drew it.
class FrameDrawRecorder : public render::d3dRender::d3dRenderer {
public:
    void DrawSubset(render::RenderMesh& mesh, const render::MeshSubset& subset) override {
        d3dRenderer::DrawSubset(mesh, subset);
        const auto& device = *static_cast<platform::FakeDevice9*>(GetDevice());
        const std::uint32_t technique = device.State().RenderStates[platform::D3DRS_STENCILREF];
        Draws.push_back(MakeFrameDraw(&mesh, subset, std::to_wstring(technique)));
    }
    std::vector<FrameDraw> Draws;
};

// The map folder fixture (64 m in leaves of 8 m) as the process's map, with four relief
// leaves over x, z in 0..16 made in memory: ground rising along x from below the sea, a road
// and a shore strip on the first, a decal on two of them and grass on one. The camera looks
// straight down on them.
class FrameScene {
public:
    explicit FrameScene(const std::filesystem::path& dir) : map_(map::GameMap::Instance()) {
        map_test::EnsureRegistered();
        testing_support::MakeMapFolder(dir);
        map_.Load(poly::CreateDiskContext(common::FromUtf8(dir.string()) + L"/"));
        const float centres[4][2] = {{4, 4}, {12, 4}, {4, 12}, {12, 12}};
        for (const auto& centre : centres) {
            map::MapLeaf& leaf = *map_.GetPatchTree().FindLeaf(centre[0], centre[1]);
            auto patch =
                map_test::MakeReliefPatch(leaf.Box, [](float x, float) { return x - 4.0f; });
            relief_.push_back(patch.get());
            leaves_.push_back(map_.GetLeafIndex(leaf));
            leaf.Patch = std::move(patch);
            // Pending unload: the view revives it without reading a file.
            leaf.State = map::StateUnloadPending;
            map_.GetResidentLeaves().push_back(&leaf);
        }
        map::ReliefPatch& first = *relief_[0];
        auto road = map_test::MakeRoad(1.0f, 7);
        road->SetTexture(FrameTexture());
        first.GetModifiers().Add(std::move(road));
        const auto strip =
            map_test::MakeShoreStrip(3, 0.0f, 8.0f, 0.0f, 8.0f, 1.0f, FrameTexture());
        first.AddSurf(*strip);

        desc_.TextureObject = FrameTexture();
        for (int i = 0; i < 2; ++i) {
            decals_.push_back(std::make_unique<map::Decal>(&desc_));
            geometry::Mesh& mesh = decals_.back()->Mesh;
            mesh.GetVertexBuffer().Grow(3 * (i + 1));
            map_.GetDecals().AddToLeaf(*decals_.back(), leaves_[static_cast<std::size_t>(i)]);
        }
        kind_->TextureObject = FrameTexture();
        map::Grass tuft;
        tuft.Pos = math::vec3(12.0f, 8.0f, 4.0f);
        map_.GetGrass().GetPatch(leaves_[1]).Add(kind_).Elements.assign(2, tuft);

        camera_.SetPerspective(2.0f * std::atan(7.5f / 40.0f), 1.0f, 200.0f);
        camera_.SetView(math::vec3(8, 40, 8), math::vec3(0, -1, 0), math::vec3(0, 0, 1));
        camera_.Update();
        view_ = &map_.GetCache(map_.AddCache(camera_));
    }
    ~FrameScene() { map_.Clear(); }

    void Update() { ASSERT_TRUE(map_.UpdateView(*view_)); }
    void Render() { map_.RenderView(*view_); }

    // What the frame should draw, by the effect that draws each range.
    std::vector<FrameDraw> Expected(bool deferred) const {
        std::vector<FrameDraw> draws;
        const map::MapRenderCache& cache = *map_.GetRenderCache();
        for (const map::ReliefPatch* patch : relief_) {
            draws.push_back(
                MakeFrameDraw(patch->GetRenderProxy().get(), patch->GetDrawParams(), L"TSE"));
            if (deferred) {
                draws.push_back(
                    MakeFrameDraw(patch->GetRenderProxy().get(), patch->GetDrawParams(), L"TDLE"));
            }
        }
        for (const auto& ocean : cache.GetOceanBuffers()) {
            if (ocean.Range.PrimitiveCount > 0)
                draws.push_back(MakeFrameDraw(ocean.Mesh.get(), ocean.Range, L"WaterEffect"));
        }
        for (std::size_t i = 0; i < cache.GetModifierDrawCount(); ++i) {
            const auto& draw = cache.GetModifierDraws()[i];
            draws.push_back(MakeFrameDraw(draw.Mesh.get(), draw.Range, L"SplineEffect"));
            if (deferred) draws.push_back(MakeFrameDraw(draw.Mesh.get(), draw.Range, L"SDLE"));
        }
        for (const auto& decal : cache.GetDecalBuffers()) {
            if (decal.Active != nullptr)
                draws.push_back(MakeFrameDraw(decal.Mesh.get(), decal.Range, L"DecalEffect"));
        }
        for (const auto& grass : cache.GetGrassBuffers()) {
            if (grass.Key >= 0)
                draws.push_back(MakeFrameDraw(grass.Mesh.get(), grass.Range, L"PEG"));
        }
        for (const auto& surf : cache.GetSurfBuffers()) {
            if (surf.Range.PrimitiveCount > 0)
                draws.push_back(MakeFrameDraw(surf.Mesh.get(), surf.Range, L"SurfEffect"));
        }
        return draws;
    }

    const map::MapRenderCache& Cache() const { return *map_.GetRenderCache(); }

private:
    static render::TexturePtr FrameTexture() {
        return new render::Texture(engine_test::TextureDescOf(
            render::TexturePlain, render::UsageDynamic, 4, 4, 1, 1, render::FormatA8R8G8B8));
    }

    map::GameMap& map_;
    std::vector<map::ReliefPatch*> relief_;
    std::vector<std::int32_t> leaves_;
    map::DecalDesc desc_;
    std::vector<std::unique_ptr<map::Decal>> decals_;
    map::GrassDescPtr kind_{new map::GrassDesc};
    map::MapCamera camera_;
    map::ViewCache* view_ = nullptr;
};

// The cache holds what the scene put there: one of each kind of draw at least.
void ExpectEveryKind(const std::vector<FrameDraw>& draws) {
    std::map<std::wstring, int> count;
    for (const FrameDraw& draw : draws)
        ++count[std::get<5>(draw)];
    EXPECT_EQ(count[L"TSE"], 4);
    EXPECT_EQ(count[L"WaterEffect"], 1) << "the patches' water in one range";
    EXPECT_EQ(count[L"SplineEffect"], 1);
    EXPECT_EQ(count[L"DecalEffect"], 1) << "both decals share their texture's buffer";
    EXPECT_EQ(count[L"PEG"], 1);
    EXPECT_EQ(count[L"SurfEffect"], 1);
}

class MapFrameD3D : public d3d_test::InstalledRendererTest {
protected:
    void SetUp() override {
        InstalledRendererTest::SetUp();
        renderer_ = &Install<FrameDrawRecorder>();
        WriteEffect("terrain.fx", kFrameTerrainFile);
        WriteEffect("splines.fx", kFrameSplineFile);
        WriteEffect("decals.fx", kFrameDecalFile);
        WriteEffect("Water.fx", kFrameWaterFile);
        WriteEffect("surf.fx", kFrameSurfFile);
        WriteEffect("particles.fx", kFrameParticleFile);
        // The view's debug batch takes its vertex-colouring instance when the map stores it,
        // its instancing batch the instancing effects when it is made.
        WriteEffect("vertexcolor.fx", d3d_test::kColoringEffect);
        WriteEffect("mskin.fx", instancing_test::SkinEffectFileText());
        WriteEffect("bbskin.fx", instancing_test::SkinEffectFileText());
        partsys::CreatePartEffects();
    }
    void TearDown() override {
        partsys::ReleasePartEffects();
        InstalledRendererTest::TearDown();
    }

    map_test::ScopedMapParameters parameters_;
    map_test::ScopedNullObject null_;
    testing_support::TempDir mapDir_;
    FrameDrawRecorder* renderer_ = nullptr;
};

TEST_F(MapFrameD3D, TheFramesDrawsAreTheCachedRangesInPriorityOrder) {
    FrameScene scene(mapDir_.Path());
    scene.Update();
    scene.Render();
    renderer_->RenderFrame();

    const std::vector<FrameDraw> expected = scene.Expected(false);
    ExpectEveryKind(expected);
    std::vector<FrameDraw> named;
    for (FrameDraw draw : expected) {
        std::get<5>(draw) = std::to_wstring(kFrameTechniques.at(std::get<5>(draw)));
        named.push_back(draw);
    }
    EXPECT_EQ(Sorted(renderer_->Draws), Sorted(named));

    // The queue draws effect after effect by priority.
    const std::map<std::wstring, std::int32_t> priorities = {
        {L"1", 12}, {L"5", 15}, {L"7", 15}, {L"9", 500}, {L"14", 690}, {L"11", 1200}};
    std::int32_t last = 0;
    for (const FrameDraw& draw : renderer_->Draws) {
        const std::int32_t priority = priorities.at(std::get<5>(draw));
        EXPECT_GE(priority, last) << common::ToUtf8(std::get<5>(draw));
        last = priority;
    }
}

class MapFrameConsole : public ::testing::Test {
protected:
    map_test::ScopedMapParameters parameters_;
    map_test::ScopedNullObject null_;
    engine_test::ProcessRenderer renderer_{new FrameQueueRecorder};
    testing_support::TempDir mapDir_;
};

TEST_F(MapFrameConsole, TheSameFrameQueuesTheSameDrawsAndTheDeferredPasses) {
    auto& recorder = static_cast<FrameQueueRecorder&>(*renderer_);
    partsys::CreatePartEffects();
    {
        FrameScene scene(mapDir_.Path());
        scene.Update();
        scene.Render();
        const std::vector<FrameDraw> expected = scene.Expected(false);
        ExpectEveryKind(expected);
        EXPECT_EQ(Sorted(recorder.Draws), Sorted(expected));

        // With deferred lighting the relief and the roads draw once more in the light pass.
        recorder.Draws.clear();
        recorder.SetRenderModeFlags(render::Renderer::DeferredLighting);
        scene.Render();
        recorder.SetRenderModeFlags(0);
        EXPECT_EQ(Sorted(recorder.Draws), Sorted(scene.Expected(true)));
    }
    partsys::ReleasePartEffects();
}

} // namespace
