/*
 * Runs the renderer against a fake Direct3D 9 device and checks it through what that device
 * recorded. The fixture writes the effect and font files and focuses a window before each test,
 * and Init() then builds a renderer whose calls land in the device's journal and state. Tests
 * about adapter capabilities change the fake environment first and build a renderer of their own,
 * since the choices under test are made during initialisation. Later tests clear the journal after
 * Init() so that only the calls they provoke are left to match. The fake environment is shared,
 * which is why loops over capabilities reset it for each case.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/D3DTestSupport.h"
#include "Common/Engine/EffectInstance.h"
#include "Common/Engine/EngineTestSupport.h"
#include "Common/Engine/Mesh.h"
#include "Common/Engine/RenderErrors.h"
#include "Common/Engine/RenderQueue.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/d3dEffect.h"
#include "Common/Engine/d3dMesh.h"
#include "Common/Engine/d3dView.h"

namespace {

using namespace platform;
using d3d_test::D3DRendererTest;
using render::d3dRender::d3dRenderer;
using render::d3dRender::d3dStateManager;

TEST_F(D3DRendererTest, InitMakesTheDeviceWritesTheDefaultStatesAndLoadsTheColoringEffect) {
    d3dRenderer& renderer = Init();
    FakeDevice9& device = Device();
    EXPECT_EQ(0x42u, device.Behaviour());
    EXPECT_EQ(&windowRecord_, device.FocusWindow());
    EXPECT_TRUE(renderer.IsInitialized());

    // The 103 render states in their order, then the cache and the device agree.
    const std::vector<std::string> states = d3d_test::Starting(device.Journal(), "SetRenderState(");
    // The journal's i-th call must be for the i-th state of this list, so both the set of states
    // and their order are fixed. The two sizes are asserted first because the loop indexes both
    // lists with one counter.
    const std::vector<std::uint32_t>& order = d3dStateManager::DefaultStateOrder();
    ASSERT_EQ(103u, order.size());
    ASSERT_EQ(103u, states.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // A result of 0 means the line starts with this text. The comma after the number matters:
        // without it state 7 would also accept a line for state 70.
        EXPECT_EQ(0u, states[i].find("SetRenderState(" + std::to_string(order[i]) + ", "))
            << states[i];
        const auto state = static_cast<D3DRENDERSTATETYPE>(order[i]);
        // The cache drops sets that match its own value, so a default it holds but the device
        // lacks would never be corrected by a later set of that same value.
        EXPECT_EQ(device.State().RenderStates[state],
                  renderer.GetStateManager().GetRenderState(state))
            << order[i];
    }
    EXPECT_EQ(1u, renderer.GetStateManager().GetRenderState(D3DRS_ZENABLE));
    // The counts follow the adapter's limits: 13 sampler states for each simultaneous texture and,
    // below, 18 stage states for each blend stage. A default added to either list changes its
    // factor here.
    EXPECT_EQ(13u * Env().Caps.MaxSimultaneousTextures,
              d3d_test::Starting(device.Journal(), "SetSamplerState(").size());
    EXPECT_EQ(18u * Env().Caps.MaxTextureBlendStages,
              d3d_test::Starting(device.Journal(), "SetTextureStageState(").size());

    ASSERT_TRUE(renderer.GetAuxEffect());
    EXPECT_EQ(L"Effects/Coloring.fx", renderer.GetAuxEffect()->GetName());
    // Comparing pointers shows that the renderer and the registry share one effect object instead
    // of each loading its own.
    EXPECT_EQ(renderer.GetAuxEffect().get(),
              renderer.GetEffectRegistry().Find(L"Effects/Coloring.fx"));
    EXPECT_NE(nullptr, renderer.GetEffectRegistry().Find(L"Effects/auxtext.fx"))
        << "the text drawer's";
    // One compile for the coloring effect and one for the text drawer's; a third would mean that a
    // file was compiled twice or that a new default effect was added.
    EXPECT_EQ(2, platform::GetFakeD3DX().Compiles);
    ASSERT_NE(nullptr, renderer.GetTextDrawImpl());
    EXPECT_EQ(1u, renderer.GetFontTable().GetEntries().count(L"Default")) << "the font table reset";
}

// SetUp has already written the effect file, so it is removed here before the renderer first looks
// for it. The failure has to show in three places: the exception's text, the debug output and the
// renderer's own state.
TEST_F(D3DRendererTest, AMissingColoringEffectFailsTheInitialisation) {
    std::filesystem::remove(dir_ / "Effects/Coloring.fx");
    engine_test::DebugOutputCapture debug;
    // The Init() helper is not used because the call to Init must sit inside the try block.
    // Keeping the renderer in the fixture's member lets it outlive the exception, so its state can
    // be asked afterwards.
    renderer_ = std::make_unique<d3dRenderer>();
    try {
        renderer_->Init(&window_, settings_);
        // FAIL() returns from the test, so the checks after the try block run only when the
        // exception was thrown.
        FAIL() << "initialised without the coloring effect";
    } catch (const common::failure& error) {
        EXPECT_NE(std::wstring::npos, error.GetText().find(L"Error Initialization Default Effects"))
            << error.what();
    }
    EXPECT_NE(std::wstring::npos, debug.Text().find(L"can't load coloring effect"));
    EXPECT_FALSE(renderer_->IsInitialized());
}

TEST_F(D3DRendererTest, MissingCapabilitiesAreListedInOrder) {
    struct Case {
        const char* name;
        // Both arguments are needed because format support is set on the environment and not in
        // the caps. The lambdas capture nothing, which lets them convert to this plain function
        // pointer.
        void (*change)(D3DCAPS9& caps, FakeD3DEnvironment& env);
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"R32F only",
         [](D3DCAPS9&, FakeD3DEnvironment& env) {
             env.SetFormatSupported(D3DUSAGE_RENDERTARGET_, D3DRTYPE_TEXTURE, D3DFMT_R32F, false);
         },
         L"Direct3D doesn't support:\n- Render to format R32F"},
        {"several",
         [](D3DCAPS9& caps, FakeD3DEnvironment&) {
             // Each value falls short of what the message asks for: a height of 1024 against 2048,
             // 1 stream against 2, pixel shader 1.4 against 2.0. All four shortages must appear in
             // one message, so the check may not stop at the first.
             caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE_;
             caps.MaxTextureHeight = 1024;
             caps.MaxStreams = 1;
             caps.PixelShaderVersion = D3DPS_VERSION_(1, 4);
         },
         L"Direct3D doesn't support:\n- Immediate present interval\n- Texture Height 2048\n"
         L"- 2 Streams\n- Pixel shader 2.0\n"},
        {"not a HAL device",
         [](D3DCAPS9& caps, FakeD3DEnvironment&) { caps.DeviceType = D3DDEVTYPE_REF; },
         L"Direct3D doesn't support:\n- HAL D3D Device\n"},
    };
    for (const Case& one : cases) {
        // The reset must come before the change. The last case expects its HAL line directly under
        // the heading, which holds only when the shortages of the case before are gone.
        ResetFakeD3D();
        one.change(Env().Caps, Env());
        d3dRenderer renderer;
        try {
            renderer.Init(&window_, settings_);
            // ADD_FAILURE records the missing exception but lets the loop go on, so one bad case
            // does not hide the others.
            ADD_FAILURE() << one.name;
        } catch (const common::failure& error) {
            const std::wstring text = error.GetText();
            // Only the end of the text is compared, so whatever stands before the heading is left
            // open. As the heading is part of the expected text, an extra capability in the list
            // still fails the case.
            EXPECT_EQ(std::wstring(one.expected),
                      text.substr(text.size() - std::wstring(one.expected).size()))
                << one.name << ": " << error.what();
        }
    }
}

// The macro must appear only when both versions reach 3; either one at 2 is enough to leave it
// out. The answer is read in three ways that have to agree: the macro table, IsShaderModel3() and
// the array handed to the effect compiler.
TEST_F(D3DRendererTest, ShaderModelThreeNeedsBothShadersAtThree) {
    const struct {
        std::uint32_t vertex, pixel;
        bool defined;
    } cases[] = {{3, 3, true}, {2, 3, false}, {3, 2, false}};
    for (const auto& one : cases) {
        ResetFakeD3D();
        Env().Caps.VertexShaderVersion = D3DVS_VERSION_(one.vertex, 0);
        Env().Caps.PixelShaderVersion = D3DPS_VERSION_(one.pixel, 0);
        d3dRenderer renderer;
        renderer.Init(&window_, settings_);
        const auto found = renderer.FindEffectMacro(L"SHADERS_3_0");
        EXPECT_EQ(one.defined, found != renderer.GetEffectMacros().end())
            << one.vertex << one.pixel;
        EXPECT_EQ(one.defined, renderer.IsShaderModel3());
        bool inArray = false;
        // The array has no count: an entry with a null Name ends it. Entries may have a null
        // Definition, so the loop must not stop on that field.
        for (const D3DXMACRO* macro = renderer.GetEffectMacroArray(); macro->Name; ++macro) {
            if (std::string(macro->Name) == "SHADERS_3_0") {
                inArray = true;
                EXPECT_EQ(nullptr, macro->Definition) << "an empty value";
            }
        }
        EXPECT_EQ(one.defined, inArray);
    }
}

// Mode 0 takes no multisampling whatever is offered, and mode 2 takes 8 from {2, 4, 8}. Mode 1
// takes 2 from {2, 4, 8} but 4 once 16 is offered too, so its choice depends on the whole list and
// is not simply the lowest entry. An empty list gives 0.
TEST_F(D3DRendererTest, MultisampleChoices) {
    const struct {
        std::int32_t mode;
        std::vector<std::uint32_t> offered;
        std::uint32_t chosen;
    } cases[] = {
        {1, {2, 4, 8}, 2}, {1, {2, 4, 8, 16}, 4}, {1, {}, 0}, {2, {2, 4, 8}, 8}, {0, {2, 4}, 0},
    };
    for (const auto& one : cases) {
        ResetFakeD3D();
        // The same list is offered for windowed and full-screen use, so both choices below must
        // come out equal. The format is the one the fixture's settings select for the back buffer.
        Env().SetMultiSampleTypes(D3DFMT_X8R8G8B8, true, one.offered);
        Env().SetMultiSampleTypes(D3DFMT_X8R8G8B8, false, one.offered);
        settings_.MultisampleMode = one.mode;
        d3dRenderer renderer;
        renderer.Init(&window_, settings_);
        EXPECT_EQ(one.chosen, renderer.GetMultiSampleChoice().Windowed) << one.mode;
        EXPECT_EQ(one.chosen, renderer.GetMultiSampleChoice().FullScreen) << one.mode;
        const auto* device = static_cast<FakeDevice9*>(renderer.GetDevice());
        EXPECT_EQ(one.chosen, device->PresentParameters().MultiSampleType);
        // Direct3D 9 accepts multisampling only with the discard swap effect, so a non-zero choice
        // must bring that effect with it.
        if (one.chosen != 0) {
            EXPECT_EQ(D3DSWAPEFFECT_DISCARD, device->PresentParameters().SwapEffect);
        }
    }
}

TEST_F(D3DRendererTest, PresentationParametersFromDisplaySettings) {
    using render::d3dRender::MakePresentParameters;
    const render::d3dRender::MultiSampleChoice none;
    struct Case {
        const char* name;
        void (*change)(render::DisplaySettings&);
        void (*check)(const D3DPRESENT_PARAMETERS&);
    };
    // Each case changes a few fields of the common windowed settings and checks only the
    // parameters that depend on them. Numbers outside the known formats and swap effects must give
    // a defined result and not pass through unchanged.
    const Case cases[] = {
        {"zero size becomes 1", [](render::DisplaySettings& s) { s.Width = s.Height = 0; },
         [](const D3DPRESENT_PARAMETERS& p) {
             // Direct3D 9 reads a zero size in windowed mode as the size of the window's client
             // area, so raising it to 1 changes what is created.
             EXPECT_EQ(1u, p.BackBufferWidth);
             EXPECT_EQ(1u, p.BackBufferHeight);
         }},
        {"unknown colour format", [](render::DisplaySettings& s) { s.BackBufferFormat = 2; },
         [](const D3DPRESENT_PARAMETERS& p) { EXPECT_EQ(D3DFMT_UNKNOWN, p.BackBufferFormat); }},
        {"R5G6B5", [](render::DisplaySettings& s) { s.BackBufferFormat = 11; },
         [](const D3DPRESENT_PARAMETERS& p) { EXPECT_EQ(D3DFMT_R5G6B5, p.BackBufferFormat); }},
        {"no depth buffer", [](render::DisplaySettings& s) { s.DepthStencilFormat = 51; },
         [](const D3DPRESENT_PARAMETERS& p) {
             // Format 51 turns the automatic depth buffer off but still names D16, while format 38
             // further down turns it off and leaves the format unknown. Code that wants to know
             // whether there is a depth buffer must therefore look at the enable flag.
             EXPECT_EQ(0, p.EnableAutoDepthStencil);
             EXPECT_EQ(D3DFMT_D16, p.AutoDepthStencilFormat);
         }},
        {"D32", [](render::DisplaySettings& s) { s.DepthStencilFormat = 39; },
         [](const D3DPRESENT_PARAMETERS& p) {
             EXPECT_EQ(1, p.EnableAutoDepthStencil);
             EXPECT_EQ(D3DFMT_D32, p.AutoDepthStencilFormat);
         }},
        {"other depth", [](render::DisplaySettings& s) { s.DepthStencilFormat = 38; },
         [](const D3DPRESENT_PARAMETERS& p) {
             EXPECT_EQ(0, p.EnableAutoDepthStencil);
             EXPECT_EQ(D3DFMT_UNKNOWN, p.AutoDepthStencilFormat);
         }},
        {"flip", [](render::DisplaySettings& s) { s.SwapEffect = 1; },
         [](const D3DPRESENT_PARAMETERS& p) { EXPECT_EQ(D3DSWAPEFFECT_FLIP, p.SwapEffect); }},
        {"unknown swap effect", [](render::DisplaySettings& s) { s.SwapEffect = 7; },
         [](const D3DPRESENT_PARAMETERS& p) { EXPECT_EQ(0u, p.SwapEffect); }},
        {"full screen with vsync",
         [](render::DisplaySettings& s) {
             s.Windowed = 0;
             s.RefreshRate = 75;
             s.VerticalSync = 1;
         },
         [](const D3DPRESENT_PARAMETERS& p) {
             EXPECT_EQ(0, p.Windowed);
             EXPECT_EQ(75u, p.FullScreen_RefreshRateInHz);
             EXPECT_EQ(D3DPRESENT_INTERVAL_ONE_, p.PresentationInterval);
         }},
        {"windowed ignores the refresh rate",
         [](render::DisplaySettings& s) { s.RefreshRate = 75; },
         [](const D3DPRESENT_PARAMETERS& p) {
             // A windowed device must be created with a refresh rate of 0, so the 75 from the
             // settings is dropped here although the full-screen case keeps it.
             EXPECT_EQ(0u, p.FullScreen_RefreshRateInHz);
             EXPECT_EQ(D3DPRESENT_INTERVAL_IMMEDIATE_, p.PresentationInterval);
         }},
    };
    for (const Case& one : cases) {
        // The checks are plain functions that do not know which case they serve; the trace adds
        // the case's name to their failures.
        SCOPED_TRACE(one.name);
        render::DisplaySettings settings = d3d_test::WindowedSettings();
        one.change(settings);
        one.check(MakePresentParameters(settings, none, &windowRecord_));
    }
}

TEST_F(D3DRendererTest, ClearPacksTheColourAndMasksTheFlags) {
    d3dRenderer& renderer = Init();
    Device().ClearJournal();
    renderer.Clear(0xFF, math::color4(1.0f, 0.5f, 0.0f, 1.0f), 1.0f, 3);
    const std::vector<std::string> clears = Device().Calls("Clear");
    ASSERT_EQ(1u, clears.size());
    // 0xFF is cut to 0x7, the target, depth and stencil bits. The colour is packed as alpha, red,
    // green, blue: 0.5 x 255 = 127.5 is cut down to 0x7f, which gives 0xffff7f00.
    EXPECT_EQ("Clear(0, 0x7, 0xffff7f00, 1, 3)", clears[0]);
}

TEST_F(D3DRendererTest, BlendCullAndFogTranslations) {
    d3dRenderer& renderer = Init();
    // Blend numbers are one lower than Direct3D's, so 0 becomes 1 and 14 becomes 15. Numbers just
    // outside the range on either side, -1 and 15, give 0.
    const std::pair<std::int32_t, std::int32_t> blends[] = {
        {0, 1}, {4, 5}, {14, 15}, {15, 0}, {-1, 0}};
    for (const auto& blend : blends)
        EXPECT_EQ(blend.second, renderer.ToApiBlend(blend.first));
    // Cull modes 1 to 3 keep their number, and the unknown 0 falls back to 3, counter-clockwise
    // culling.
    const std::pair<std::int32_t, std::int32_t> culls[] = {{1, 1}, {2, 2}, {3, 3}, {0, 3}};
    for (const auto& cull : culls)
        EXPECT_EQ(cull.second, renderer.ToApiCullMode(cull.first));

    // Formula 1 puts the mode into the table fog state and formula 0 into the vertex fog state.
    // The last field lists the states that must be written exactly once: start and end for linear
    // fog, density for the rest, including the unknown mode 7.
    struct FogCase {
        std::int32_t mode, formula;
        D3DRENDERSTATETYPE modeState;
        std::uint32_t fogMode;
        std::vector<D3DRENDERSTATETYPE> set;
    };
    const FogCase fogs[] = {
        {0, 1, D3DRS_FOGTABLEMODE, D3DFOG_LINEAR, {D3DRS_FOGSTART, D3DRS_FOGEND}},
        {1, 0, D3DRS_FOGVERTEXMODE, D3DFOG_EXP, {D3DRS_FOGDENSITY}},
        {2, 1, D3DRS_FOGTABLEMODE, D3DFOG_EXP2, {D3DRS_FOGDENSITY}},
        {7, 0, D3DRS_FOGVERTEXMODE, D3DFOG_NONE, {D3DRS_FOGDENSITY}},
    };
    for (const FogCase& one : fogs) {
        // Several cases use the same density, which the cache would otherwise filter out, leaving
        // no call to count. The journal is cleared after this reset so that calls made by the
        // reset are not counted either.
        renderer.ResetStateCache();
        render::FogParameters fog;
        fog.Enable = true;
        fog.Mode = one.mode;
        fog.Formula = one.formula;
        fog.PackedColor = 0x00123456;
        fog.Start = 5;
        fog.End = 50;
        fog.Density = 0.25f;
        Device().ClearJournal();
        renderer.SetFog(fog);
        EXPECT_EQ(one.fogMode, Device().State().RenderStates[one.modeState]) << one.mode;
        EXPECT_EQ(0x00123456u, Device().State().RenderStates[D3DRS_FOGCOLOR]);
        for (const auto state : one.set) {
            EXPECT_EQ(1u, d3d_test::Starting(Device().Journal(),
                                             "SetRenderState(" + std::to_string(state) + ",")
                              .size())
                << one.mode << " " << state;
        }
        EXPECT_TRUE(renderer.IsFogEnabled());
    }
    render::FogParameters off;
    renderer.SetFog(off);
    EXPECT_FALSE(renderer.IsFogEnabled());
}

TEST_F(D3DRendererTest, GammaAndVideoMemory) {
    d3dRenderer& renderer = Init();
    render::GammaRamp ramp;
    ramp.Red[1] = 7;
    EXPECT_FALSE(renderer.SetGammaRamp(ramp, true)) << "windowed";

    // This is a reference to the live settings, so the failures set further down act on the same
    // object while the totals compared against stay as they were.
    const VideoMemorySettings& memory = GetVideoMemorySettings();
    const render::VideoMemoryInfo info = renderer.GetVideoMemoryInfo();
    EXPECT_EQ(static_cast<std::int32_t>(memory.TextureTotal), info.TextureTotal);
    EXPECT_EQ(static_cast<std::int32_t>(memory.LocalFree), info.LocalFree);
    // Non-local memory is not asked for but derived: the texture total less the local total, and
    // the same for the free amounts.
    EXPECT_EQ(static_cast<std::int32_t>(memory.TextureTotal - memory.LocalTotal),
              info.NonLocalTotal);
    EXPECT_EQ(static_cast<std::int32_t>(memory.TextureFree - memory.LocalFree), info.NonLocalFree);
    EXPECT_EQ(0, GetLiveDirectDrawObjects());

    // A failed local query costs only the local figures; the texture total is still reported. When
    // the DirectDraw object itself cannot be created, as set next, the figures come back as zero
    // and nothing is thrown.
    GetVideoMemorySettings().LocalQueryResult = E_FAIL_;
    const render::VideoMemoryInfo partial = renderer.GetVideoMemoryInfo();
    EXPECT_EQ(0, partial.LocalTotal);
    EXPECT_EQ(static_cast<std::int32_t>(memory.TextureTotal), partial.TextureTotal);
    GetVideoMemorySettings().CreateResult = REGDB_E_CLASSNOTREG_;
    const render::VideoMemoryInfo none = renderer.GetVideoMemoryInfo();
    EXPECT_EQ(0, none.TextureTotal);
    EXPECT_EQ(0, none.NonLocalFree);
}

// The factory hands out a raw pointer and keeps the same renderer for GetRenderer(), so the test
// ends it through DeleteRenderer() and must not delete it itself. Making a renderer does not
// initialise it.
TEST_F(D3DRendererTest, TheFactoryMakesTheDirect3DRendererForKindOne) {
    render::Renderer* made = CreateRenderer(render::Direct3DRendererKind);
    ASSERT_NE(nullptr, dynamic_cast<d3dRenderer*>(made));
    EXPECT_FALSE(made->IsInitialized());
    EXPECT_EQ(made, GetRenderer());
    DeleteRenderer();
}

} // namespace
