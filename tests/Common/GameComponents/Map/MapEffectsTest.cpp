// The map's effects on the recording Direct3D back end: one of each kind per renderer, found
// through the registry and gone with its last holder; the war-fog parameters from the loaded
// map; what each Begin sets in the renderer's three drawing modes; the decals' detail switch;
// and how the instances merge and what they apply.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/Engine/ApplyLightEffect.h"
#include "Common/Engine/D3DTextureTestSupport.h"
#include "Common/Engine/EngineTestSupport.h"
#include "Common/Engine/Light.h"
#include "Common/Engine/ResourceRegistry.h"
#include "Common/Engine/SeaEffectFiles.h"
#include "Common/Engine/SharedEffect.h"
#include "Common/Engine/SurfEffect.h"
#include "Common/Engine/Texture2DEffect.h"
#include "Common/Engine/VertexColoringEffect.h"
#include "Common/Engine/WaterEffect.h"
#include "Common/Engine/d3dEffect.h"
#include "Common/GameComponents/Map/DecalEffect.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/LayerAlphaBlendEffect.h"
#include "Common/GameComponents/Map/SplineEffect.h"
#include "Common/GameComponents/Map/TerrainEffects.h"
#include "Common/GameComponents/Map/WarFogSeaEffects.h"
#include "MapTestSupport.h"
#include "Platform/D3DX9/FakeD3DX9.h"

namespace {

using render::BasicEffectPtr;

// The parameters every war-fogged, shadowed effect declares.
const std::string kMapEffectsFogAndShadow = R"(
float3 WarFogParams;
texture WarFogTexture;
texture tShadowMap;
float4x4 matLightViewProj;
float4x4 matShadowTexProj;
)";

// One source serves the four terrain kinds, which are told apart by the technique they select. The
// passes are empty because the tests look at parameter and technique calls, not at drawing.
const std::string kMapTerrainEffectFile = kMapEffectsFogAndShadow + R"(
float4x4 matViewProj;
float fDepthBias;
float3 vLightDir;
float3 cLightDiffuse;
float3 cLightAmbient;
texture tBlendMap;
float2 vParams;
float4x4 matLayer;
texture tLayerTex;
texture tAlphaMask;
texture tColorMap;
technique TechShadeTerrain { pass P0 { } }
technique TechLayerBlend { pass P0 { } }
technique TechHighlightLayer { pass P0 { } }
technique TechDeferLightDef { pass P0 { } }
)";

// Here vLightDir has four components, against three in the terrain and spline sources: the decals
// carry the depth bias in the last one.
const std::string kMapDecalEffectFile = kMapEffectsFogAndShadow + R"(
float4x4 matViewProj;
float4 vLightDir;
float3 cLightDiffuse;
float3 cLightAmbient;
float3 vEyePos;
texture tBaseTexture;
texture tBumpTexture;
technique TechDrawSimple { pass P0 { } }
technique TechDrawBump { pass P0 { } }
)";

// The splines carry the depth bias in the fourth component of cLightAmbient instead. TechDraw has
// two passes: an instance sets the base texture and alpha switch for the first, the colour texture
// and origin for the second.
const std::string kMapSplineEffectFile = kMapEffectsFogAndShadow + R"(
float4x4 matViewProj;
float3 vLightDir;
float3 cLightDiffuse;
float4 cLightAmbient;
texture tBaseTexture;
texture tColorTexture;
bool bEnableAlpha;
float4 vOrigin;
technique TechDraw { pass P0 { } pass P1 { } }
technique TechDeferLightDef { pass P0 { } }
)";

// The sea's effects with the war fog's two parameters.
const std::string kMapEffectsWarFog = R"(
float3 WarFogParams;
texture WarFogTexture;
)";
// The fog declarations are put in front of the engine's own source, so the same file can serve
// both the plain and the war-fogged kind.
const std::string kMapWaterEffectFile = kMapEffectsWarFog + engine_test::kWaterEffectFile;
const std::string kMapSurfEffectFile = kMapEffectsWarFog + engine_test::kSurfEffectFile;

// The engine's effects of the registry table.
const std::string kMapVertexColorEffectFile = R"(
float4 avParams;
float4x4 matWorld;
float4x4 matViewProj;
technique TechVertexColor { pass P0 { } }
)";
const std::string kMapDynLightEffectFile = R"(
texture tScene;
float4x4 mInvViewProj;
technique TechApplyLight { pass P0 { } }
)";
const std::string kMapGuiSimpleEffectFile = R"(
float4 TLParameters;
texture tTexture;
technique TechTexture { pass P0 { } }
)";

// A texture of its own: no two of them are the same texture.
render::TexturePtr MapEffectsTexture(std::int32_t side) {
    // The returned TexturePtr takes hold of the new texture. The side only varies the description;
    // two calls with the same side still give textures that compare as different.
    return new render::Texture(engine_test::TextureDescOf(
        render::TexturePlain, render::UsageDynamic, side, side, 1, 1, render::FormatA8R8G8B8));
}

// A renderer whose detail switch can be turned to the lowest detail.
class MapEffectsRenderer : public render::d3dRender::d3dRenderer {
public:
    // Writes the inherited index directly. The bump decal test calls it between two Begins, and
    // the second one already follows the new detail.
    void SetLowestDetail() { detailMacroIndex_ = 0; }
};

// Names of the parameters a journal sets, and the techniques it selects.
struct MapEffectsCalls {
    // Sets drop the order and the repeats of calls, so a test states which names were set and not
    // how often.
    std::set<std::string> techniques;
    std::set<std::string> parameters;
};

// Reduces journal lines to the first argument of each Set call. SetTechnique arguments go to the
// techniques, the other ones to the parameters.
MapEffectsCalls MapEffectsSetCalls(const std::vector<std::string>& journal) {
    MapEffectsCalls calls;
    for (const std::string& line : journal) {
        // With a start position of 0, rfind is a prefix test. SetStateManager is left out because
        // it names neither a parameter nor a technique.
        if (line.rfind("Set", 0) != 0 || line.rfind("SetStateManager", 0) == 0) continue;
        const std::size_t open = line.find('(');
        // The name ends at the first comma or closing bracket, whichever comes first. In
        // "SetTechnique(TechDraw)" open is 12 and end is 21, so 21 - 12 - 1 = 8 characters are
        // taken: "TechDraw".
        const std::size_t end = line.find_first_of(",)", open);
        const std::string argument = line.substr(open + 1, end - open - 1);
        if (line.rfind("SetTechnique", 0) == 0) {
            calls.techniques.insert(argument);
        } else {
            calls.parameters.insert(argument);
        }
    }
    return calls;
}

class MapEffectsTest : public d3d_test::InstalledRendererTest {
protected:
    // Undoes what outlasts a test. The war-fog switch is global, so a test that turned it off must
    // not affect the next one. The renderer points at the fixture's light and has to let go of it
    // before the base class tears down; installed_ is null when no renderer was installed.
    void TearDown() override {
        render::EnableWarFog(true);
        if (installed_ != nullptr) installed_->SetLightCamera(nullptr);
        InstalledRendererTest::TearDown();
    }
    // Eight files cover the fifteen kinds of the table, as several kinds share a file. Until this
    // has run, asking for a kind throws, which the registry test relies on.
    void WriteMapEffects() {
        WriteEffect("terrain.fx", kMapTerrainEffectFile);
        WriteEffect("decals.fx", kMapDecalEffectFile);
        WriteEffect("splines.fx", kMapSplineEffectFile);
        WriteEffect("Water.fx", kMapWaterEffectFile);
        WriteEffect("surf.fx", kMapSurfEffectFile);
        WriteEffect("vertexcolor.fx", kMapVertexColorEffectFile);
        WriteEffect("dynlight.fx", kMapDynLightEffectFile);
        WriteEffect("guisimple.fx", kMapGuiSimpleEffectFile);
    }
    // Installs the renderer first, then writes the files and sets the light, so the effects can be
    // created right after it returns. The light's components are exact binary fractions, which
    // lets the tests compare floats for equality.
    MapEffectsRenderer& InstallWithLight() {
        MapEffectsRenderer& renderer = Install<MapEffectsRenderer>();
        WriteMapEffects();
        light_.Dir = math::vec3(0.0f, -1.0f, 0.0f);
        light_.Ambient = math::color4(0.25f, 0.5f, 0.75f, 1.0f);
        light_.Diffuse = math::color4(1.0f, 0.5f, 0.0f, 1.0f);
        // The renderer gets a pointer to the fixture's light, so TearDown must set it back to
        // null.
        renderer.SetLightCamera(&light_);
        return renderer;
    }
    // Goes from the effect through its Direct3D implementation down to the recording fake. The
    // casts are to references, so an effect of another back end throws std::bad_cast instead of
    // giving a null pointer.
    static platform::FakeEffect& Fake(const render::BasicEffect& effect) {
        return dynamic_cast<platform::FakeEffect&>(
            *dynamic_cast<render::d3dRender::d3dEffect&>(*effect.GetImpl()).GetD3DEffect());
    }
    // The calls of one Begin and End of the effect.
    static MapEffectsCalls Begin(render::BasicEffect& effect) {
        platform::FakeEffect& fake = Fake(effect);
        // Clearing first drops the calls made while the effect was created or used earlier. The
        // parameter values stay readable from the fake after End, and the tests check them there.
        fake.ClearJournal();
        effect.Begin();
        effect.End();
        return MapEffectsSetCalls(fake.Journal());
    }

    // A member rather than a local of InstallWithLight, because the renderer keeps using it
    // through the whole test.
    render::DirLight light_;
};

// Every effect kind of the map and of the engine below it.
struct MapEffectKind {
    const char* label;
    // Gives the shared effect of this kind, creating it if nobody holds one. It throws
    // common::failure when the effect file is missing and returns null for a null renderer.
    std::function<BasicEffectPtr(render::Renderer*)> get;
    // The registry key. It is not unique in the table: the plain and war-fogged water share one
    // name, and so do the two surfs, so a test has to release one kind before it asks for the
    // next.
    const wchar_t* name;
    std::int32_t priority;
};

template <class Effect>
BasicEffectPtr MapEffectsShared(render::Renderer* renderer) {
    // Wraps the template in a plain function of the renderer, so the engine's kinds fit the same
    // table column as the map's own getters.
    return render::SharedEffect<Effect>(renderer);
}

std::vector<MapEffectKind> AllMapEffectKinds() {
    return {
        {"terrain shade", map::GetTerrainShadeEffect, L"TSE", 12},
        {"layer blend", map::GetLayerAlphaBlendEffect, L"LAE", 10},
        {"layer highlight", map::GetLayerHighlightEffect, L"LHE", 9500},
        {"terrain deferred light", map::GetTerrainDeferLightEffect, L"TDLE", 15},
        {"war-fog water", map::GetWarFogWaterEffect, L"WaterEffect", 500},
        {"war-fog surf", map::GetWarFogSurfEffect, L"SurfEffect", 1200},
        {"decal", map::GetDecalEffect, L"DecalEffect", 15},
        {"bump decal", map::GetBumpDecalEffect, L"BumpDecalEffect", 15},
        {"spline", map::GetSplineEffect, L"SplineEffect", 15},
        {"spline deferred light", map::GetSplineDeferLightEffect, L"SDLE", 16},
        {"water", MapEffectsShared<render::WaterEffect>, L"WaterEffect", 500},
        {"surf", MapEffectsShared<render::SurfEffect>, L"SurfEffect", 1200},
        {"vertex coloring", MapEffectsShared<render::VertexColoringEffect>, L"VertexColoringEffect",
         1200},
        {"applied light", MapEffectsShared<render::ApplyLightEffect>, L"ALE", 600},
        {"texture 2D", MapEffectsShared<render::Texture2DEffect>, L"Texture2DEffect", 1020},
    };
}

TEST_F(MapEffectsTest, OneEffectOfAKindWhileHeldNoneForAMissingFile) {
    // Installed without effect files, so the first loop meets them missing.
    render::Renderer& renderer = Install();
    const render::ResourceRegistry& registry = renderer.GetResourceRegistry();
    const std::vector<MapEffectKind> kinds = AllMapEffectKinds();
    for (const MapEffectKind& kind : kinds) {
        SCOPED_TRACE(kind.label);
        EXPECT_THROW(kind.get(&renderer), common::failure) << "no effect file yet";
        // A failed creation must leave no entry behind, or the second loop would find a broken
        // effect under that name.
        EXPECT_EQ(registry.Find(kind.name), nullptr);
    }
    WriteMapEffects();
    for (const MapEffectKind& kind : kinds) {
        SCOPED_TRACE(kind.label);
        BasicEffectPtr first = kind.get(&renderer);
        ASSERT_TRUE(first);
        BasicEffectPtr second = kind.get(&renderer);
        EXPECT_EQ(first, second);
        // Compared with the raw pointer: the registry finds the effect but does not keep it alive,
        // as the resets below show.
        EXPECT_EQ(registry.Find(kind.name), first.get());
        EXPECT_EQ(first->GetName(), kind.name);
        EXPECT_EQ(first->GetPriority(), kind.priority);
        // One of two holders goes, and the entry must stay; it disappears with the second. This
        // also frees the name for a later kind that uses the same one.
        first.reset();
        EXPECT_EQ(registry.Find(kind.name), second.get()) << "still held";
        second.reset();
        EXPECT_EQ(registry.Find(kind.name), nullptr);
        EXPECT_FALSE(kind.get(nullptr)) << "no renderer, no effect";
    }
}

TEST_F(MapEffectsTest, WarFogComesFromTheLoadedMapUnlessSwitchedOff) {
    MapEffectsRenderer& renderer = InstallWithLight();
    map::MapInfoData data = map_test::SmallPatches();
    // These sizes give the expected fog parameters: 1 / 1024 as the first and 512, half the map
    // size, as the second.
    data.MapSize = 1024.0f;
    data.PatchSize = 128.0f;
    // Must stay in scope to the end of the test, since the map is set up and the fog parameters
    // are computed while it is in force.
    const map_test::ScopedMapParameters parameters(data);
    map::GameMap& map = map::GameMap::Instance();
    // The visibility map is sized from the parameters above before its texture is created from it.
    map.GetVisibilityMap().Resize();
    map.GetVisibilityMap().CreateTexture();
    ASSERT_TRUE(map.GetWarFogTexture());

    const std::vector<BasicEffectPtr> fogged = {
        map::GetTerrainShadeEffect(&renderer), map::GetDecalEffect(&renderer),
        map::GetBumpDecalEffect(&renderer),    map::GetSplineEffect(&renderer),
        map::GetWarFogWaterEffect(&renderer),  map::GetWarFogSurfEffect(&renderer)};
    for (const BasicEffectPtr& effect : fogged) {
        SCOPED_TRACE(effect->GetName().size());
        Begin(*effect);
        EXPECT_EQ(Fake(*effect).Floats("WarFogParams"),
                  (std::vector<float>{1.0f / 1024.0f, 512.0f, 0.5f}));
        EXPECT_EQ(Fake(*effect).Texture("WarFogTexture"),
                  renderer.ResolveTexture(map.GetWarFogTexture()));
        // Guards the check before it: if the fog texture resolved to the fallback, the equality
        // alone would still hold.
        EXPECT_NE(Fake(*effect).Texture("WarFogTexture"), renderer.ResolveTexture(nullptr));
    }
    // The same effect objects are used again, so this shows that the switch is read at Begin and
    // not when an effect is created.
    render::EnableWarFog(false);
    for (const BasicEffectPtr& effect : fogged) {
        Begin(*effect);
        EXPECT_EQ(Fake(*effect).Floats("WarFogParams"),
                  (std::vector<float>{0.0f, 10000.0f, 10000.0f}));
        // No texture: the device gets the renderer's fallback.
        EXPECT_EQ(Fake(*effect).Texture("WarFogTexture"), renderer.ResolveTexture(nullptr));
    }
    // The map is a single instance shared by the whole program, so its state is cleared before the
    // next test.
    map.Clear();
}

TEST_F(MapEffectsTest, EachBeginSetsItsParametersInEveryDrawingMode) {
    MapEffectsRenderer& renderer = InstallWithLight();
    const std::set<std::string> fogAndShadow = {"WarFogParams", "WarFogTexture", "tShadowMap",
                                                "matLightViewProj", "matShadowTexProj"};
    // Takes the kind's own names by value and adds the fog and shadow names to that copy.
    const auto with = [&](std::set<std::string> own) {
        own.insert(fogAndShadow.begin(), fogAndShadow.end());
        return own;
    };
    struct Case {
        const char* label;
        BasicEffectPtr effect;
        std::string technique;
        std::set<std::string> parameters;
    };
    // The position of the rows matters: the value checks below pick terrain shade as 0, decal as 4
    // and spline as 6. The kinds without the added set are the layer, deferred-light and surf
    // effects, of which surf still takes the two fog parameters.
    const Case cases[] = {
        {"terrain shade", map::GetTerrainShadeEffect(&renderer), "TechShadeTerrain",
         with({"fDepthBias", "matViewProj"})},
        {"layer blend",
         map::GetLayerAlphaBlendEffect(&renderer),
         "TechLayerBlend",
         {"matViewProj", "vLightDir", "cLightAmbient", "cLightDiffuse", "tBlendMap"}},
        {"layer highlight",
         map::GetLayerHighlightEffect(&renderer),
         "TechHighlightLayer",
         {"matViewProj"}},
        {"terrain deferred light",
         map::GetTerrainDeferLightEffect(&renderer),
         "TechDeferLightDef",
         {"matViewProj"}},
        {"decal", map::GetDecalEffect(&renderer), "TechDrawSimple",
         with({"vLightDir", "matViewProj", "cLightAmbient", "cLightDiffuse"})},
        {"bump decal", map::GetBumpDecalEffect(&renderer), "TechDrawBump",
         with({"vLightDir", "matViewProj", "cLightAmbient", "cLightDiffuse", "vEyePos"})},
        {"spline", map::GetSplineEffect(&renderer), "TechDraw",
         with({"vLightDir", "matViewProj", "cLightAmbient", "cLightDiffuse"})},
        {"spline deferred light",
         map::GetSplineDeferLightEffect(&renderer),
         "TechDeferLightDef",
         {"matViewProj"}},
        {"war-fog surf",
         map::GetWarFogSurfEffect(&renderer),
         "TechSurf",
         {"matViewProj", "vTime", "WarFogParams", "WarFogTexture"}},
    };
    struct Mode {
        const char* label;
        std::uint32_t renderModeFlags;
        std::uint32_t shadowFlags;
    };
    // The shadow-map pass needs both the renderer's mode flag and the flag of the shadow state, so
    // a mode holds the two.
    const Mode modes[] = {{"normal", 0, 0},
                          {"shadow-map pass", render::Renderer::ShadowPass, 1},
                          {"deferred lighting", render::Renderer::DeferredLighting, 0}};
    // The expected names do not depend on the mode: these kinds must select the same technique and
    // set the same parameters in all three.
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.label);
        renderer.SetRenderModeFlags(mode.renderModeFlags);
        renderer.GetShadowState().Flags = mode.shadowFlags;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            const MapEffectsCalls calls = Begin(*c.effect);
            // Comparing whole sets also catches an extra technique or parameter, not just one that
            // is left out.
            EXPECT_EQ(calls.techniques, std::set<std::string>{c.technique});
            EXPECT_EQ(calls.parameters, c.parameters);
        }
    }
    // The flags stay on the renderer, so they are put back before the value checks, which run in
    // normal mode.
    renderer.SetRenderModeFlags(0);
    renderer.GetShadowState().Flags = 0;

    // The light goes in whole, the depth bias where each effect carries it.
    Begin(*cases[0].effect);
    EXPECT_EQ(Fake(*cases[0].effect).Floats("fDepthBias"), std::vector<float>{0.001f});
    Begin(*cases[4].effect);
    // The direction fills the first three components and the depth bias, 0.001, the fourth.
    EXPECT_EQ(Fake(*cases[4].effect).Floats("vLightDir"),
              (std::vector<float>{0.0f, -1.0f, 0.0f, 0.001f}));
    EXPECT_EQ(Fake(*cases[4].effect).Floats("cLightAmbient"),
              (std::vector<float>{0.25f, 0.5f, 0.75f}));
    Begin(*cases[6].effect);
    // The fourth component is the depth bias, not the light's own alpha, which is 1. The diffuse
    // colour below has three components, so its alpha is dropped.
    EXPECT_EQ(Fake(*cases[6].effect).Floats("cLightAmbient"),
              (std::vector<float>{0.25f, 0.5f, 0.75f, 0.001f}));
    EXPECT_EQ(Fake(*cases[6].effect).Floats("cLightDiffuse"),
              (std::vector<float>{1.0f, 0.5f, 0.0f}));
    EXPECT_EQ(Fake(*cases[6].effect).Floats("vLightDir"), (std::vector<float>{0.0f, -1.0f, 0.0f}));

    // The water keeps its own deferred mode and adds the war fog to both.
    const auto water = map::GetWarFogWaterEffect(&renderer);
    // Water is checked apart from the table because its technique changes with the mode:
    // TechDefault normally, TechDeferLightDef in deferred lighting.
    MapEffectsCalls calls = Begin(*water);
    EXPECT_EQ(calls.techniques, std::set<std::string>{"TechDefault"});
    EXPECT_TRUE(calls.parameters.count("WarFogParams"));
    EXPECT_TRUE(calls.parameters.count("tBumpTex"));
    renderer.SetRenderModeFlags(render::Renderer::DeferredLighting);
    calls = Begin(*water);
    EXPECT_EQ(calls.techniques, std::set<std::string>{"TechDeferLightDef"});
    // The full set is compared here: apart from the fog, deferred water sets nothing but the
    // view-projection matrix.
    EXPECT_EQ(calls.parameters,
              (std::set<std::string>{"matViewProj", "WarFogParams", "WarFogTexture"}));
    renderer.SetRenderModeFlags(0);
}

TEST_F(MapEffectsTest, BumpDecalsDrawSimplyWithTheDetailSwitchOff) {
    MapEffectsRenderer& renderer = InstallWithLight();
    const auto effect = map::GetBumpDecalEffect(&renderer);
    map::BumpDecalEffectInstance decal(effect);
    decal.BaseTexture = MapEffectsTexture(4);
    decal.BumpTexture = MapEffectsTexture(8);
    platform::FakeEffect& fake = Fake(*effect);

    // Begin comes before Apply because it settles whether the effect draws with bump maps, and
    // Apply sets its textures accordingly.
    Begin(*effect);
    decal.Apply();
    EXPECT_EQ(fake.Texture("tBumpTexture"), renderer.ResolveTexture(decal.BumpTexture));
    EXPECT_NE(fake.Texture("tBumpTexture"), nullptr);

    renderer.SetLowestDetail();
    // Takes back the bump texture from the first half, so that the second half starts without it.
    effect->SetBumpTexture(nullptr);
    const MapEffectsCalls simple = Begin(*effect);
    EXPECT_EQ(simple.techniques, std::set<std::string>{"TechDrawSimple"});
    EXPECT_FALSE(simple.parameters.count("vEyePos"));
    // Drops the calls of Begin, leaving those of Apply alone to be compared.
    fake.ClearJournal();
    decal.Apply();
    // The instance still holds its bump texture, yet just the base texture is set, because the
    // last Begin chose the simple technique.
    EXPECT_EQ(MapEffectsSetCalls(fake.Journal()).parameters, std::set<std::string>{"tBaseTexture"});
    EXPECT_EQ(fake.Texture("tBaseTexture"), renderer.ResolveTexture(decal.BaseTexture));
    EXPECT_FALSE(effect->IsDrawingBump());
}

TEST_F(MapEffectsTest, InstancesMergeAsTheirKindsAllow) {
    MapEffectsRenderer& renderer = InstallWithLight();
    const render::TexturePtr one = MapEffectsTexture(4);
    const render::TexturePtr other = MapEffectsTexture(8);
    const auto decalEffect = map::GetDecalEffect(&renderer);
    const auto bumpEffect = map::GetBumpDecalEffect(&renderer);
    const auto splineEffect = map::GetSplineEffect(&renderer);

    const auto decal = [&](const render::TexturePtr& base) {
        auto made = std::make_unique<map::DecalEffectInstance>(decalEffect);
        made->BaseTexture = base;
        return made;
    };
    const auto bump = [&](const render::TexturePtr& base, const render::TexturePtr& bumpMap) {
        auto made = std::make_unique<map::BumpDecalEffectInstance>(bumpEffect);
        made->BaseTexture = base;
        made->BumpTexture = bumpMap;
        return made;
    };
    const auto spline = [&](const render::TexturePtr& base, std::uint8_t alpha) {
        auto made = std::make_unique<map::SplineEffectInstance>(splineEffect);
        made->BaseTexture = base;
        made->EnableAlpha = alpha;
        return made;
    };
    // Calls the maker twice to get two separate instances with the same contents. The first one is
    // still alive when the second is made, so both use the same shared effect.
    const auto alike = [&](auto make) { return std::pair(make(), make()); };
    struct Case {
        const char* label;
        std::unique_ptr<render::EffectInstance> a, b;
        // Whether the two instances may merge in pass 0, and below it whether they may in later
        // passes. The two types are what PassType gives for pass 0 and pass 1.
        bool equalAtZero;
        bool equalLater;
        std::int32_t typeAtZero;
        std::int32_t typeLater;
    };
    std::vector<Case> cases;
    const auto add = [&](const char* label, std::unique_ptr<render::EffectInstance> a,
                         std::unique_ptr<render::EffectInstance> b, bool zero, bool later,
                         std::int32_t typeZero, std::int32_t typeLater) {
        // The instances are held by unique pointers, so a row can be moved into the vector but not
        // copied.
        cases.push_back({label, std::move(a), std::move(b), zero, later, typeZero, typeLater});
    };
    {
        auto [a, b] = alike([&] {
            return std::make_unique<map::WarFogWaterEffectInstance>(
                map::GetWarFogWaterEffect(&renderer));
        });
        add("water", std::move(a), std::move(b), true, true, 4, 4);
    }
    {
        auto [a, b] = alike([&] {
            return std::make_unique<map::TerrainShadeEffectInstance>(
                map::GetTerrainShadeEffect(&renderer));
        });
        add("terrain shade", std::move(a), std::move(b), true, true, 4, 4);
    }
    {
        auto [a, b] = alike([&] {
            return std::make_unique<map::TerrainDeferLightEffectInstance>(
                map::GetTerrainDeferLightEffect(&renderer));
        });
        add("terrain deferred light", std::move(a), std::move(b), true, true, 4, 4);
    }
    {
        auto [a, b] = alike([&] {
            return std::make_unique<map::SplineDeferLightEffectInstance>(
                map::GetSplineDeferLightEffect(&renderer));
        });
        add("spline deferred light", std::move(a), std::move(b), true, true, 4, 4);
    }
    {
        auto [a, b] = alike([&] {
            auto made = std::make_unique<map::WarFogSurfEffectInstance>(
                map::GetWarFogSurfEffect(&renderer));
            made->Texture = one;
            return made;
        });
        // With one texture the surf merges in the later passes too, unlike the decals and splines
        // below, though its pass types are the same as theirs.
        add("surf, one texture", std::move(a), std::move(b), true, true, 1, 4);
    }
    {
        auto [a, b] = alike([&] {
            return std::make_unique<map::LayerAlphaBlendEffectInstance>(
                map::GetLayerAlphaBlendEffect(&renderer));
        });
        // Layer instances never compare equal here, not even two made alike, so each layer has to
        // be drawn on its own.
        add("layer blend", std::move(a), std::move(b), false, false, 4, 4);
    }
    {
        auto [a, b] = alike([&] {
            return std::make_unique<map::LayerHighlightEffectInstance>(
                map::GetLayerHighlightEffect(&renderer));
        });
        add("layer highlight", std::move(a), std::move(b), false, false, 4, 4);
    }
    // Decals and splines merge in pass 0 when all they hold agrees, and in no later pass even
    // then.
    add("decals, one texture", decal(one), decal(one), true, false, 1, 4);
    add("decals, two textures", decal(one), decal(other), false, false, 1, 4);
    add("bump decals, both alike", bump(one, other), bump(one, other), true, false, 1, 4);
    // The base textures are the same, so the bump map alone must keep the two apart.
    add("bump decals, two bump maps", bump(one, other), bump(one, one), false, false, 1, 4);
    add("splines, alike", spline(one, 1), spline(one, 1), true, false, 1, 4);
    // The texture is shared and just the alpha switch differs, which is enough to prevent a merge.
    add("splines, alpha differs", spline(one, 1), spline(one, 0), false, false, 1, 4);
    add("splines, two textures", spline(one, 0), spline(other, 0), false, false, 1, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.a->Equals(0, *c.b), c.equalAtZero);
        EXPECT_EQ(c.a->Equals(1, *c.b), c.equalLater);
        // Pass 2 is asked as well, to show that the later answer is not special to pass 1.
        EXPECT_EQ(c.a->Equals(2, *c.b), c.equalLater);
        EXPECT_EQ(c.a->PassType(0), c.typeAtZero);
        EXPECT_EQ(c.a->PassType(1), c.typeLater);
    }
}

TEST_F(MapEffectsTest, InstancesApplyWhatTheyHold) {
    MapEffectsRenderer& renderer = InstallWithLight();
    const render::TexturePtr base = MapEffectsTexture(4);
    const render::TexturePtr colour = MapEffectsTexture(8);

    map::SplineEffectInstance spline(map::GetSplineEffect(&renderer));
    spline.BaseTexture = base;
    spline.EnableAlpha = 1;
    // The four numbers must arrive unchanged in vOrigin when pass 1 is set.
    spline.SetColorTexture(colour, math::vec4(64.0f, 0.0f, 128.0f, 1.0f));
    platform::FakeEffect& splines = Fake(*spline.GetEffect());
    splines.ClearJournal();
    // Called without a Begin, so the journal holds what the instance sets itself and none of the
    // effect's own parameters.
    spline.SetPassParameters(0);
    EXPECT_EQ(MapEffectsSetCalls(splines.Journal()).parameters,
              (std::set<std::string>{"tBaseTexture", "bEnableAlpha"}));
    EXPECT_EQ(splines.Texture("tBaseTexture"), renderer.ResolveTexture(base));
    // The switch is a bool in the effect source, but the fake reports it as an integer, 1 for on.
    EXPECT_EQ(splines.Ints("bEnableAlpha"), std::vector<std::int32_t>{1});
    // Cleared again so that the names of pass 0 cannot hide in the result of pass 1.
    splines.ClearJournal();
    spline.SetPassParameters(1);
    EXPECT_EQ(MapEffectsSetCalls(splines.Journal()).parameters,
              (std::set<std::string>{"tColorTexture", "vOrigin"}));
    EXPECT_EQ(splines.Floats("vOrigin"), (std::vector<float>{64.0f, 0.0f, 128.0f, 1.0f}));
    EXPECT_EQ(splines.Texture("tColorTexture"), renderer.ResolveTexture(colour));

    map::LayerHighlightEffectInstance highlight(map::GetLayerHighlightEffect(&renderer));
    highlight.AlphaMask = base;
    // A pass number other than 0 shows that the alpha mask is not tied to the first pass, as the
    // decal's base texture is.
    highlight.SetPassParameters(3);
    EXPECT_EQ(Fake(*highlight.GetEffect()).Texture("tAlphaMask"), renderer.ResolveTexture(base));

    map::DecalEffectInstance decal(map::GetDecalEffect(&renderer));
    decal.BaseTexture = colour;
    platform::FakeEffect& decals = Fake(*decal.GetEffect());
    decals.ClearJournal();
    // Pass 1 is tried before pass 0, while the journal is still empty, so any call at all would
    // show.
    decal.SetPassParameters(1);
    EXPECT_TRUE(decals.Journal().empty()) << "later passes set nothing";
    decal.SetPassParameters(0);
    EXPECT_EQ(decals.Texture("tBaseTexture"), renderer.ResolveTexture(colour));
}

} // namespace
