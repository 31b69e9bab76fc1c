// The skinned-mesh and skinned-billboard effects on the recording Direct3D fakes with effect
// files of the tests: the technique and parameters of each draw mode, and what an instance
// uploads for its subset.
#include <algorithm>
#include <string>
#include <vector>

#include "Common/Engine/Camera.h"
#include "Common/Engine/D3DTextureTestSupport.h"
#include "Common/Engine/Light.h"
#include "Common/Engine/d3dEffect.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Models/ModelEffectInstance.h"
#include "Common/GameComponents/Models/ModelState.h"
#include "Common/GameComponents/Models/SkinEffects.h"
#include "ModelTestSupport.h"
#include "Platform/D3DX9/FakeD3DX9.h"

namespace {

using models::SkinEffectPtr;
using render::Renderer;

// What both effect files declare; the mesh adds its damage texture, the billboard its axes.
const char* const kSkinCommon = R"(
float4x4 arrBones[36];
float4 arrFrames[80];
float4 vParams;
float4 cMatAmbient;
float4 cMatDiffuse;
float4 cLightDiffuse;
float4 cLightAmbient;
float4 vLightDir;
texture tBaseTexture;
float4x4 matViewProj;
float4x4 matWorld;
float3 WarFogParams;
texture WarFogTexture;
texture tShadowMap;
float4x4 matLightViewProj;
float4x4 matShadowTexProj;
technique TechDraw { pass P0 { } }
technique TechShadow { pass P0 { } }
technique TechDeferLightDef { pass P0 { } }
)";

class SkinEffectsTest : public d3d_test::InstalledRendererTest {
protected:
    void SetUp() override {
        InstalledRendererTest::SetUp();
        WriteEffect("mskin.fx", std::string(kSkinCommon) + "texture tDamageTexture;\n");
        WriteEffect("bbskin.fx",
                    std::string(kSkinCommon) + "float4 vBillBrdUp;\n" + "float4 vBillBrdRight;\n");
        camera_.Up = math::vec3(0.0f, 1.0f, 0.0f);
        camera_.Right = math::vec3(1.0f, 0.0f, 0.0f);
        light_.Dir = math::vec3(0.0f, -1.0f, 0.0f);
        light_.Up = math::vec3(0.0f, 0.0f, 1.0f);
        light_.Right = math::vec3(-1.0f, 0.0f, 0.0f);
        light_.Diffuse = math::color4(0.5f, 0.25f, 1.0f, 1.0f);
        light_.Ambient = math::color4(0.1f, 0.2f, 0.3f, 1.0f);
        GameTimer::Instance().GetClock().SetTime(7.5f);
    }
    void TearDown() override {
        GameTimer::Instance().GetClock().SetTime(0.0f);
        InstalledRendererTest::TearDown();
    }

    Renderer& InstallWithCameras() {
        Renderer& renderer = Install();
        renderer.SetCamera(&camera_);
        renderer.SetLightCamera(&light_);
        return renderer;
    }

    static platform::FakeEffect& Fake(const render::BasicEffect& effect) {
        return dynamic_cast<platform::FakeEffect&>(
            *dynamic_cast<render::d3dRender::d3dEffect&>(*effect.GetImpl()).GetD3DEffect());
    }

    // The journal shortened to what a mode chooses: "SetTechnique(Name)", "Begin" and the
    // name of each parameter set, in order.
    static std::vector<std::string> StepsOf(const platform::FakeEffect& fake) {
        std::vector<std::string> steps;
        for (const std::string& line : fake.Journal()) {
            if (line.rfind("SetTechnique(", 0) == 0) {
                steps.push_back(line);
            } else if (line.rfind("Begin(", 0) == 0) {
                steps.push_back("Begin");
            } else if (line.rfind("Set", 0) == 0) {
                const std::size_t open = line.find('(');
                steps.push_back(line.substr(open + 1, line.find_first_of(",)", open) - open - 1));
            }
        }
        return steps;
    }

    render::Camera camera_;
    render::DirLight light_;
};

TEST_F(SkinEffectsTest, BeginTakesEachModesTechniqueAndParameters) {
    Renderer& renderer = InstallWithCameras();
    using Steps = std::vector<std::string>;
    const Steps shadowMaps = {"matLightViewProj", "matShadowTexProj", "tShadowMap"};
    const Steps shadowPass = {"matLightViewProj", "tShadowMap"};
    const Steps warFog = {"WarFogParams", "WarFogTexture"};
    auto join = [](std::initializer_list<Steps> parts) {
        Steps all;
        for (const Steps& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const Steps axes = {"vBillBrdUp", "vBillBrdRight"};
    const Steps light = {"vLightDir", "cLightDiffuse", "cLightAmbient"};
    struct Case {
        const char* name;
        SkinEffectPtr (*get)();
        std::uint32_t modeFlags;
        Steps steps;
    };
    const Case cases[] = {
        {"mesh, normal", models::GetSkinMeshEffect, 0,
         join({{"SetTechnique(TechDraw)", "Begin"}, warFog, shadowMaps, light, {"matViewProj"}})},
        {"mesh, shadow map", models::GetSkinMeshEffect, Renderer::ShadowPass,
         join({{"SetTechnique(TechShadow)", "Begin"}, shadowPass})},
        {"mesh, deferred",
         models::GetSkinMeshEffect,
         Renderer::DeferredLighting,
         {"SetTechnique(TechDeferLightDef)", "matViewProj", "Begin"}},
        {"billboard, normal", models::GetSkinBillboardEffect, 0,
         join({{"SetTechnique(TechDraw)", "Begin"}, warFog, axes, light, {"matViewProj"}})},
        {"billboard, shadow map", models::GetSkinBillboardEffect, Renderer::ShadowPass,
         join({{"SetTechnique(TechShadow)", "Begin", "WarFogTexture"}, shadowPass, axes})},
        {"billboard, deferred", models::GetSkinBillboardEffect, Renderer::DeferredLighting,
         join({{"SetTechnique(TechDeferLightDef)"}, axes, {"matViewProj", "Begin"}})},
    };
    for (const Case& c : cases) {
        const SkinEffectPtr effect = c.get();
        renderer.SetRenderModeFlags(c.modeFlags);
        platform::FakeEffect& fake = Fake(*effect);
        fake.ClearJournal();
        EXPECT_EQ(1, effect->Begin()) << c.name;
        effect->End();
        EXPECT_EQ(c.steps, StepsOf(fake)) << c.name;
    }
    renderer.SetRenderModeFlags(0);

    // The values: the light's direction with the mesh's depth bias, or with 0 for the
    // billboard, whose right axis carries the game time.
    const SkinEffectPtr mesh = models::GetSkinMeshEffect();
    mesh->Begin();
    mesh->End();
    EXPECT_EQ((std::vector<float>{0.0f, -1.0f, 0.0f, 0.005f}), Fake(*mesh).Floats("vLightDir"));
    EXPECT_EQ((std::vector<float>{0.5f, 0.25f, 1.0f, 0.0f}), Fake(*mesh).Floats("cLightDiffuse"));
    EXPECT_EQ((std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f}), Fake(*mesh).Floats("cLightAmbient"));
    const SkinEffectPtr billboard = models::GetSkinBillboardEffect();
    billboard->Begin();
    billboard->End();
    platform::FakeEffect& fake = Fake(*billboard);
    EXPECT_EQ((std::vector<float>{0.0f, -1.0f, 0.0f, 0.0f}), fake.Floats("vLightDir"));
    EXPECT_EQ((std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}), fake.Floats("vBillBrdUp"));
    EXPECT_EQ((std::vector<float>{1.0f, 0.0f, 0.0f, 7.5f}), fake.Floats("vBillBrdRight"));
    // In the shadow-map pass the billboards turn to the light.
    renderer.SetRenderModeFlags(Renderer::ShadowPass);
    billboard->Begin();
    billboard->End();
    EXPECT_EQ((std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}), fake.Floats("vBillBrdUp"));
    EXPECT_EQ((std::vector<float>{-1.0f, 0.0f, 0.0f, 7.5f}), fake.Floats("vBillBrdRight"));
    renderer.SetRenderModeFlags(0);
    renderer.SetCamera(nullptr);
    renderer.SetLightCamera(nullptr);
}

TEST_F(SkinEffectsTest, InstancesUploadTheirPaletteFramesAndMaterial) {
    Renderer& renderer = InstallWithCameras();
    const auto model = models_test::MakeFullModel();
    model->PrepareModel();
    models::ModelState state;
    model->InitState(state);
    state.World = models_test::Translation(3.0f, 0.0f, 4.0f);

    // The billboard subset: palette bones 2 and 3, frames 1 and 2 (the second hidden).
    models::ModelEffectInstance& billboard = *state.GetEffectInstance(1);
    platform::FakeEffect& fake = Fake(*billboard.GetEffect());
    fake.ClearJournal();
    billboard.Apply();
    const std::vector<std::string>& journal = fake.Journal();
    for (const char* call : {"SetMatrixPointerArray(arrBones, 2)", "SetVectorArray(arrFrames, 2)"})
        EXPECT_EQ(1, std::count(journal.begin(), journal.end(), call))
            << call << ::testing::PrintToString(journal);
    EXPECT_EQ((std::vector<float>{1.0f, 3.0f, 0.0f, 0.0f}), fake.Floats("vParams"))
        << "StartFrame and the Direct3D cull mode";
    const std::vector<float> frames = fake.Floats("arrFrames");
    EXPECT_EQ((std::vector<float>{0, 0, 1, 0, 0, 0.25f, 0, 0}),
              std::vector<float>(frames.begin(), frames.begin() + 8));
    const std::vector<float> world = fake.Floats("matWorld");
    EXPECT_EQ(3.0f, world[12]);
    EXPECT_EQ(4.0f, world[14]);

    // A pose composed after Bind reaches the effect through the bone pointers.
    state.Bones[3].Transform = models_test::Translation(0.0f, 9.0f, 0.0f);
    billboard.SetInstanceParameters();
    EXPECT_EQ(9.0f, fake.Floats("arrBones")[16 + 13]);

    // The mesh's material: the colours and the damage texture only outside the shadow map.
    models::ModelEffectInstance& mesh = *state.GetEffectInstance(0);
    platform::FakeEffect& meshFake = Fake(*mesh.GetEffect());
    meshFake.ClearJournal();
    mesh.SetMaterial();
    EXPECT_EQ(
        (std::vector<std::string>{"tBaseTexture", "cMatDiffuse", "tDamageTexture", "cMatAmbient"}),
        StepsOf(meshFake));
    EXPECT_EQ((std::vector<float>{1.0f, 0.5f, 0.25f, 0.0f}), meshFake.Floats("cMatDiffuse"));
    for (const std::uint32_t mode : {Renderer::ShadowPass, Renderer::DeferredLighting}) {
        renderer.SetRenderModeFlags(mode);
        meshFake.ClearJournal();
        mesh.SetPassParameters(0);
        EXPECT_EQ(std::vector<std::string>{"tBaseTexture"}, StepsOf(meshFake)) << mode;
    }
    renderer.SetRenderModeFlags(0);
    renderer.SetCamera(nullptr);
    renderer.SetLightCamera(nullptr);
}

TEST_F(SkinEffectsTest, AnEffectFileThatCannotBeLoadedRegistersNothing) {
    std::filesystem::remove(dir_ / "Effects/mskin.fx");
    Renderer& renderer = Install();
    EXPECT_ANY_THROW(models::GetSkinMeshEffect());
    EXPECT_EQ(nullptr, renderer.GetResourceRegistry().Find(models::SkinMeshEffect::kName));
    // The other effect is not held back by it.
    EXPECT_NE(nullptr, models::GetSkinBillboardEffect());
}

} // namespace
