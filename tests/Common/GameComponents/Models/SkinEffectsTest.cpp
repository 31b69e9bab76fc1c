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
#include "Common/GameComponents/Models/SkinInstancingEffects.h"
#include "InstancingTestSupport.h"
#include "ModelTestSupport.h"
#include "Platform/D3DX9/FakeD3DX9.h"

namespace {

using models::SkinEffectPtr;
using render::Renderer;

// Puts both effects on fake Direct3D objects and reads back what they sent. The effect files must
// be on disk before a test installs the renderer and asks for an effect. The camera and light are
// fixture members because the renderer is given their addresses.
class SkinEffectsTest : public d3d_test::InstalledRendererTest {
protected:
    void SetUp() override {
        InstalledRendererTest::SetUp();
        // Both files declare what both effects and their instancing variants look up.
        WriteEffect("mskin.fx", instancing_test::SkinEffectFileText());
        WriteEffect("bbskin.fx", instancing_test::SkinEffectFileText());
        // The camera's axes differ from the light's, up (0, 1, 0) against (0, 0, 1) and right (1,
        // 0, 0) against (-1, 0, 0), so the uploaded billboard axes tell which of the two they came
        // from.
        camera_.Up = math::vec3(0.0f, 1.0f, 0.0f);
        camera_.Right = math::vec3(1.0f, 0.0f, 0.0f);
        light_.Dir = math::vec3(0.0f, -1.0f, 0.0f);
        light_.Up = math::vec3(0.0f, 0.0f, 1.0f);
        light_.Right = math::vec3(-1.0f, 0.0f, 0.0f);
        // Both colours have an alpha of 1, while the tests expect 0 as the fourth float, so an
        // upload that passed the alpha on would be noticed.
        light_.Diffuse = math::color4(0.5f, 0.25f, 1.0f, 1.0f);
        light_.Ambient = math::color4(0.1f, 0.2f, 0.3f, 1.0f);
        // The time is expected again as the fourth float of vBillBrdRight.
        GameTimer::Instance().GetClock().SetTime(7.5f);
    }
    void TearDown() override {
        // The game timer is shared by the whole process, so the clock goes back to 0 for the tests
        // that follow.
        GameTimer::Instance().GetClock().SetTime(0.0f);
        InstalledRendererTest::TearDown();
    }

    Renderer& InstallWithCameras() {
        Renderer& renderer = Install();
        renderer.SetCamera(&camera_);
        renderer.SetLightCamera(&light_);
        return renderer;
    }

    // Goes from the effect through its Direct3D implementation to the fake underneath. The casts
    // to references throw std::bad_cast on another type, so a wrong set-up fails at once instead
    // of giving a null pointer.
    static platform::FakeEffect& Fake(const render::BasicEffect& effect) {
        return dynamic_cast<platform::FakeEffect&>(
            *dynamic_cast<render::d3dRender::d3dEffect&>(*effect.GetImpl()).GetD3DEffect());
    }

    // The journal shortened to what a mode chooses: "SetTechnique(Name)", "Begin" and the
    // name of each parameter set, in order.
    static std::vector<std::string> StepsOf(const platform::FakeEffect& fake) {
        std::vector<std::string> steps;
        for (const std::string& line : fake.Journal()) {
            // This prefix has to be tried before the plain "Set" below, which would also match it
            // and keep just the technique's name. rfind with position 0 tests for a prefix.
            if (line.rfind("SetTechnique(", 0) == 0) {
                steps.push_back(line);
            } else if (line.rfind("Begin(", 0) == 0) {
                steps.push_back("Begin");
            } else if (line.rfind("Set", 0) == 0) {
                const std::size_t open = line.find('(');
                // Takes the text between the bracket and the first comma or closing bracket. For
                // "SetMatrixPointerArray(arrBones, 2)" the bracket is at 21 and the comma at 30,
                // so 30 - 21 - 1 = 8 characters give "arrBones". Calls with other prefixes leave
                // no step.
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
    // The order counts as much as the names. Deferred mode sets matViewProj before Begin, normal
    // mode sets it last. The mesh takes shadow maps in normal mode where the billboard takes its
    // two axes, and in the shadow pass the billboard also needs the war fog texture.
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
        // The flags must be set before Begin, which picks the technique and the parameters by
        // them.
        renderer.SetRenderModeFlags(c.modeFlags);
        platform::FakeEffect& fake = Fake(*effect);
        // Drops whatever was recorded while the effect was made or used before, so that the steps
        // compared are those of this Begin and End.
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
    // The same effect object is begun again under other flags, so both axes must be sent anew: now
    // the light's up and right, with the game time still in the fourth float.
    billboard->Begin();
    billboard->End();
    EXPECT_EQ((std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}), fake.Floats("vBillBrdUp"));
    EXPECT_EQ((std::vector<float>{-1.0f, 0.0f, 0.0f, 7.5f}), fake.Floats("vBillBrdRight"));
    renderer.SetRenderModeFlags(0);
    // The renderer was handed plain addresses of the fixture's camera and light, so they are taken
    // back before those members go away.
    renderer.SetCamera(nullptr);
    renderer.SetLightCamera(nullptr);
}

TEST_F(SkinEffectsTest, InstancesUploadTheirPaletteFramesAndMaterial) {
    Renderer& renderer = InstallWithCameras();
    const auto model = models_test::MakeFullModel();
    model->PrepareModel();
    models::ModelState state;
    model->InitState(state);
    // World is changed after InitState and before Apply, so the matWorld checked below must be
    // read from the state at the time of the upload.
    state.World = models_test::Translation(3.0f, 0.0f, 4.0f);

    // The billboard subset: palette bones 2 and 3, frames 1 and 2 (the second hidden).
    models::ModelEffectInstance& billboard = *state.GetEffectInstance(1);
    platform::FakeEffect& fake = Fake(*billboard.GetEffect());
    fake.ClearJournal();
    billboard.Apply();
    const std::vector<std::string>& journal = fake.Journal();
    // The 2 in each call is the subset's own number of palette bones or frames, not the size of
    // the model, which has four bones and three frames. One call for each array is expected.
    for (const char* call : {"SetMatrixPointerArray(arrBones, 2)", "SetVectorArray(arrFrames, 2)"})
        EXPECT_EQ(1, std::count(journal.begin(), journal.end(), call))
            << call << ::testing::PrintToString(journal);
    EXPECT_EQ((std::vector<float>{1.0f, 3.0f, 0.0f, 0.0f}), fake.Floats("vParams"))
        << "StartFrame and the Direct3D cull mode";
    const std::vector<float> frames = fake.Floats("arrFrames");
    // Each frame takes four floats. The third is 1 for frame 1 and 0 for the hidden frame 2. Only
    // the first eight floats are compared, as two frames were uploaded.
    EXPECT_EQ((std::vector<float>{0, 0, 1, 0, 0, 0.25f, 0, 0}),
              std::vector<float>(frames.begin(), frames.begin() + 8));
    const std::vector<float> world = fake.Floats("matWorld");
    // The translation sits in the last row of a matrix stored row by row, so x is element 12 and z
    // is element 14.
    EXPECT_EQ(3.0f, world[12]);
    EXPECT_EQ(4.0f, world[14]);

    // A pose composed after Bind reaches the effect through the bone pointers.
    state.Bones[3].Transform = models_test::Translation(0.0f, 9.0f, 0.0f);
    billboard.SetInstanceParameters();
    // Bone 3 is the second palette entry, so its matrix starts at float 16, and element 13 of a
    // matrix is the y translation. The palette position counts here, not the bone's id.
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
    // SetPassParameters is called here in place of SetMaterial, and in both special modes just the
    // base texture may be sent. The instancing mesh effect further down differs: its SetMaterial
    // keeps the colours in deferred mode.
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
    // The file written by SetUp is removed before the renderer exists, so the first request for
    // the effect has to run into the missing file.
    std::filesystem::remove(dir_ / "Effects/mskin.fx");
    Renderer& renderer = Install();
    EXPECT_ANY_THROW(models::GetSkinMeshEffect());
    // A half-made effect left under this name could be found by a later request as if it had
    // loaded.
    EXPECT_EQ(nullptr, renderer.GetResourceRegistry().Find(models::SkinMeshEffect::kName));
    // The other effect is not held back by it.
    EXPECT_NE(nullptr, models::GetSkinBillboardEffect());
}

// ---- The instancing effects ----

TEST_F(SkinEffectsTest, InstancingEffectsBeginEachModeWithTheirDeclarationAndTechniques) {
    Renderer& renderer = InstallWithCameras();
    using Steps = std::vector<std::string>;
    const Steps shadowMaps = {"matLightViewProj", "matShadowTexProj", "tShadowMap"};
    const Steps shadowPass = {"matLightViewProj", "tShadowMap"};
    const Steps warFog = {"WarFogParams", "WarFogTexture"};
    const Steps axes = {"vBillBrdUp", "vBillBrdRight"};
    const Steps light = {"vLightDir", "cLightDiffuse", "cLightAmbient"};
    auto join = [](std::initializer_list<Steps> parts) {
        Steps all;
        for (const Steps& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // Index 1 is the variant registered as MSkin4, whose techniques end in 4. Both effects are
    // held for the whole test, and the tables below refer to these two variables rather than
    // copying them.
    const models::SkinInstancingEffectPtr mesh = models::GetSkinMeshInstancingEffect(1);
    const models::SkinInstancingEffectPtr billboard = models::GetSkinBillboardInstancingEffect1();
    struct Case {
        const char* name;
        const models::SkinInstancingEffectPtr& effect;
        std::uint32_t modeFlags;
        Steps steps;
    };
    // The three mesh cases must stay together and each group must begin with its normal case,
    // because the number of declarations expected below depends on which effect was used just
    // before.
    const Case cases[] = {
        {"mesh, normal", mesh, 0,
         join({{"SetTechnique(TechDrawInst4)", "Begin"},
               warFog,
               shadowMaps,
               light,
               {"matViewProj"}})},
        {"mesh, shadow map", mesh, Renderer::ShadowPass,
         join({{"SetTechnique(TechShadowInst4)", "Begin"}, shadowPass})},
        {"mesh, deferred",
         mesh,
         Renderer::DeferredLighting,
         {"SetTechnique(TechDeferLight4)", "matViewProj", "Begin"}},
        {"billboard, normal", billboard, 0,
         join({{"SetTechnique(TechDrawInst)", "Begin"}, warFog, axes, light, {"matViewProj"}})},
        {"billboard, shadow map", billboard, Renderer::ShadowPass,
         join({{"SetTechnique(TechShadowInst)", "Begin", "WarFogTexture"}, shadowPass, axes})},
        {"billboard, deferred", billboard, Renderer::DeferredLighting,
         join({{"SetTechnique(TechDeferLight1)"}, axes, {"matViewProj", "Begin"}})},
    };
    for (const Case& c : cases) {
        renderer.SetRenderModeFlags(c.modeFlags);
        platform::FakeEffect& fake = Fake(*c.effect);
        fake.ClearJournal();
        // The declaration goes to the device and not to the effect, so the device's journal needs
        // clearing as well.
        InstalledDevice().ClearJournal();
        EXPECT_EQ(1, c.effect->Begin()) << c.name;
        c.effect->End();
        EXPECT_EQ(c.steps, StepsOf(fake)) << c.name;
        // One call is expected where the effect changes: at the first mesh case, and at the first
        // billboard case after the mesh's. Those are the two cases with flags 0. The other four
        // follow a case of the same effect, so the declaration is already in place and nothing
        // reaches the device.
        const std::vector<std::string> declarations =
            InstalledDevice().Calls("SetVertexDeclaration");
        // Set first; the state cache passes it on when another effect's was set.
        EXPECT_EQ(c.modeFlags == 0 ? 1u : 0u, declarations.size()) << c.name;
    }
    renderer.SetRenderModeFlags(0);
    // Begins again in normal mode, since the last case of the loop left the billboard in deferred
    // mode. The mesh has 0.005 as the fourth float of the light's direction and the billboard has
    // 0, as with the effects without instancing.
    mesh->Begin();
    mesh->End();
    EXPECT_EQ((std::vector<float>{0.0f, -1.0f, 0.0f, 0.005f}), Fake(*mesh).Floats("vLightDir"));
    billboard->Begin();
    billboard->End();
    EXPECT_EQ((std::vector<float>{0.0f, -1.0f, 0.0f, 0.0f}), Fake(*billboard).Floats("vLightDir"));
    EXPECT_EQ((std::vector<float>{1.0f, 0.0f, 0.0f, 7.5f}),
              Fake(*billboard).Floats("vBillBrdRight"));

    // The material: the mesh's colours and damage texture outside the shadow map only, the
    // billboard's colours only when drawing normally.
    const auto model = instancing_test::RigidModel({{4}, {1, 1.0f, true}});
    // Subset 0 is a mesh of four frames, which fits the four-frame effect, and subset 1 is a
    // billboard of one frame.
    models::ModelState state;
    model->InitState(state);
    struct MaterialCase {
        const models::SkinInstancingEffectPtr& effect;
        std::size_t subset;
        std::uint32_t modeFlags;
        Steps steps;
    };
    const Steps meshColours = {"tBaseTexture", "cMatDiffuse", "tDamageTexture", "cMatAmbient"};
    // The billboard has no damage texture in any mode. In deferred mode the mesh keeps its colours
    // while the billboard drops to the base texture.
    const MaterialCase materials[] = {
        {mesh, 0, 0, meshColours},
        {mesh, 0, Renderer::DeferredLighting, meshColours},
        {mesh, 0, Renderer::ShadowPass, {"tBaseTexture"}},
        {billboard, 1, 0, {"tBaseTexture", "cMatDiffuse", "cMatAmbient"}},
        {billboard, 1, Renderer::DeferredLighting, {"tBaseTexture"}},
        {billboard, 1, Renderer::ShadowPass, {"tBaseTexture"}},
    };
    for (const MaterialCase& c : materials) {
        renderer.SetRenderModeFlags(c.modeFlags);
        // The effects are shared between the cases, so the steps of the case before have to be
        // cleared.
        Fake(*c.effect).ClearJournal();
        c.effect->SetMaterial(*state.GetEffectInstance(c.subset));
        EXPECT_EQ(c.steps, StepsOf(Fake(*c.effect))) << c.subset << " " << c.modeFlags;
    }
    renderer.SetRenderModeFlags(0);
    renderer.SetCamera(nullptr);
    renderer.SetLightCamera(nullptr);
}

TEST_F(SkinEffectsTest, InstancingEffectsDeclareTheirRecords) {
    Renderer& renderer = InstallWithCameras();
    struct Case {
        std::size_t index;
        const wchar_t* name;
        std::int32_t priority, size;
        std::size_t elements;
        // The sizes follow from 12 matrix floats (48 bytes), one float for each frame and, above
        // one frame, a StartFrame. MSkin16 has 48 + 64 + 4 = 116 bytes, and its last element
        // starts at 116 - 4 = 112. Its elements are 3 for the model vertex, 3 matrix columns, 16 /
        // 4 = 4 for the frames and 1 for StartFrame, 11 in all. The billboard's model vertex has 6
        // elements, hence 6 + 3 + 1 = 10.
        render::VertexElement last;
    };
    // Stream 0's model vertex, stream 1's three matrix columns, the frame values four to a
    // texture coordinate and last a float: the one frame value, or the StartFrame.
    const Case cases[] = {
        {0, L"MSkin1", 202, 52, 7, {1, 48, 0, 7, 4}},
        {1, L"MSkin4", 204, 68, 8, {1, 64, 0, 7, 5}},
        {2, L"MSkin16", 206, 116, 11, {1, 112, 0, 7, 8}},
        {3, L"MSkin24", 208, 148, 13, {1, 144, 0, 7, 10}},
        {4, L"MSkin32", 210, 180, 15, {1, 176, 0, 7, 12}},
        {5, L"BBSkin1", 214, 52, 10, {1, 48, 0, 7, 5}},
    };
    for (const Case& c : cases) {
        // Index 5 stands for the billboard in this table and is not passed to the mesh getter. The
        // pointer ends with each turn of the loop, which the registry check at the end of the test
        // relies on.
        const models::SkinInstancingEffectPtr effect =
            c.index < 5 ? models::GetSkinMeshInstancingEffect(c.index)
                        : models::GetSkinBillboardInstancingEffect1();
        EXPECT_EQ(c.name, effect->GetName());
        EXPECT_EQ(c.priority, effect->GetPriority());
        EXPECT_EQ(c.size, effect->GetInstanceSize());
        const std::vector<render::VertexElement>& elements = effect->GetVertexElements();
        // An ASSERT, because the code below reads the last element and one at a fixed place, which
        // needs a list of the expected length.
        ASSERT_EQ(c.elements, elements.size()) << c.index;
        const render::VertexElement& last = elements.back();
        EXPECT_EQ(c.last.Offset, last.Offset) << c.index;
        EXPECT_EQ(c.last.Type, last.Type) << c.index;
        EXPECT_EQ(c.last.Usage, last.Usage) << c.index;
        EXPECT_EQ(c.last.UsageIndex, last.UsageIndex) << c.index;
        // Stream 1 starts after the model vertex.
        EXPECT_EQ(1, elements[c.index < 5 ? 3 : 6].Stream) << c.index;
        EXPECT_EQ(effect.get(), renderer.GetResourceRegistry().Find(c.name));
    }
    // The mesh variants have indices 0 to 4, and the first one past them gives null instead of an
    // exception.
    EXPECT_EQ(nullptr, models::GetSkinMeshInstancingEffect(5));
    // Released, each leaves the registry.
    for (const wchar_t* name : {L"MSkin1", L"BBSkin1"})
        EXPECT_EQ(nullptr, renderer.GetResourceRegistry().Find(name)) << name;
}

TEST_F(SkinEffectsTest, InstanceRecordsMatchHandMadeLayouts) {
    InstallWithCameras();
    // A 1-frame mesh subset, a 3-frame one from frame 1 and a billboard.
    const auto model = instancing_test::RigidModel({{1}, {3}, {1, 1.0f, true}});
    models::ModelState state;
    model->InitState(state);
    state.World = models_test::Translation(1.0f, 2.0f, 3.0f);
    // The bone goes first: its translation adds to the world's.
    state.Bones[0].Transform = models_test::Translation(0.0f, 5.0f, 0.0f);
    // Three columns of four floats, with the constant fourth column left out. World moves by (1,
    // 2, 3) and the bone by (0, 5, 0), so the fourth floats are 1, 2 + 5 = 7 and 3.
    const std::vector<float> matrix = {1, 0, 0, 1, 0, 1, 0, 7, 0, 0, 1, 3};
    // Frame 0 belongs to the first subset, frames 1 to 3 to the second and frame 4 to the
    // billboard.
    state.Frames[0].Visible = false;
    state.Frames[0].Damage = 0.5f;
    state.Frames[1].Damage = 0.25f;
    state.Frames[2].Visible = false;
    state.Frames[3].Damage = 0.75f;
    state.Frames[4].Visible = false;
    // The flag is raised after the frames have been changed and before UpdateEffectInstances, and
    // again for the second change below.
    state.Flags |= models::ModelState::InstancesChanged;
    state.UpdateEffectInstances();

    auto record = [&](const models::SkinInstancingEffectPtr& effect, std::size_t subset) {
        // GetInstanceSize counts bytes, so dividing by 4 gives the number of floats that
        // WriteInstance may fill.
        std::vector<float> values(static_cast<std::size_t>(effect->GetInstanceSize()) / 4);
        effect->WriteInstance(values.data(), *state.GetEffectInstance(subset));
        return values;
    };
    auto with = [&](std::vector<float> tail) {
        std::vector<float> all = matrix;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // Hiding wins over damage: frame 0 has a Damage of 0.5, yet -1 is written.
    EXPECT_EQ(with({-1.0f}), record(models::GetSkinMeshInstancingEffect(0), 0)) << "frame 0 hidden";
    // Frames 1, 2 and 3 give 0.25, -1 for the hidden one and 0.75. The unused fourth place is
    // filled with -1 like a hidden frame, and the last 1 is the subset's StartFrame.
    EXPECT_EQ(with({0.25f, -1.0f, 0.75f, -1.0f, 1.0f}),
              record(models::GetSkinMeshInstancingEffect(1), 1))
        << "three frames, the fourth missing, then StartFrame";
    // A billboard marks a hidden frame with 0, where a mesh uses -1, and a visible one with 1, as
    // the last check shows.
    EXPECT_EQ(with({0.0f}), record(models::GetSkinBillboardInstancingEffect1(), 2))
        << "the billboard's frame hidden";
    state.Frames[4].Visible = true;
    state.Flags |= models::ModelState::InstancesChanged;
    state.UpdateEffectInstances();
    EXPECT_EQ(with({1.0f}), record(models::GetSkinBillboardInstancingEffect1(), 2));
}

} // namespace
