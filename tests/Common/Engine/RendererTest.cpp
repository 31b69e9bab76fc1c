/*
 * Exercises the behaviour that the renderer base class supplies by itself, through a subclass that
 * fills in just the pure operations. The tests cover the defaults, the operations that throw until
 * a back end overrides them, the effect macros, the hand-over of draws to the queue, the screen
 * log and the user data. A draw goes from DrawMesh() or QueueDraw() to the render queue if there
 * is one, and the reference count of the mesh tells whether it was kept or dropped.
 */
#include "Common/Engine/Renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Common/BaseComponents/Lua/LuaTestSupport.h"
#include "Common/Engine/EffectInstance.h"
#include "Common/Engine/RenderErrors.h"
#include "Common/Engine/RenderQueue.h"
#include "EngineTestSupport.h"

namespace {

using engine_test::Journal;
using engine_test::RecordingEffectImpl;
using engine_test::RecordingMesh;

// The base alone: only the two operations every back end must give.
class BaseRenderer : public render::Renderer {
public:
    // Without the flag the queue pointer stays null, which is the state the tests of defaults and
    // of dropped draws need.
    explicit BaseRenderer(bool withQueue = false) {
        if (withQueue) renderQueue_ = std::make_unique<render::RenderQueue>();
    }
    void ClearView(std::uint32_t, const math::color4&, float, std::uint32_t) override {}
    const render::Viewport* GetViewport() const override { return nullptr; }
    // Counts how often the base hands its macros on, so a test can tell a real change from a call
    // without effect.
    void UpdateEffectMacros() override { ++macroUpdates; }

    int macroUpdates = 0;
};

// An instance that answers one pass type at every depth and is equal to every other.
class PlainInstance : public render::EffectInstance {
public:
    using EffectInstance::EffectInstance;
    void Apply() override {}
    bool Equals(std::int32_t, const EffectInstance&) const override { return true; }
    // Type 2 at depth 0 turns a queued draw into a draw item, which is what the tests below count.
    std::int32_t PassType(std::int32_t depth) const override { return depth == 0 ? 2 : 4; }
    void SetPassParameters(std::int32_t) override {}
};

// Gives the text of a NotRealized error, or a marker that matches no expected text when the call
// returns normally. Any other exception passes through and fails the test.
std::wstring ThrownText(const std::function<void()>& call) {
    try {
        call();
    } catch (const render::NotRealized& error) { return error.GetText(); }
    return L"(nothing thrown)";
}

TEST(Renderer, AFreshRendererAnswersItsDefaults) {
    BaseRenderer renderer;
    EXPECT_EQ(2, renderer.GetDetailLevel());
    EXPECT_EQ(4096, renderer.GetMaxTextureWidth());
    EXPECT_FALSE(renderer.IsInitialized());
    EXPECT_FALSE(renderer.IsWindowed());
    EXPECT_EQ(nullptr, renderer.GetCamera());
    EXPECT_EQ(nullptr, renderer.GetLightCamera());
    EXPECT_EQ(nullptr, renderer.GetRenderQueue());
    EXPECT_EQ(nullptr, renderer.GetTextDrawImpl());
    // There is no device behind this renderer, yet the base reports the reset as successful.
    EXPECT_TRUE(renderer.TryResetDevice());
    EXPECT_FALSE(renderer.IsFogEnabled());
    EXPECT_EQ(0, renderer.CreateView(nullptr, render::DisplaySettings()));
    // The base has no views to choose from and answers 0 even for number 3.
    EXPECT_EQ(0, renderer.SelectView(3, true));
    EXPECT_EQ(1, renderer.GetDetailMacroIndex());
    EXPECT_EQ(1024, renderer.GetShadowState().Size);
    EXPECT_EQ(0u, renderer.GetRenderModeFlags());

    // One sum stands for six checks: with no negative amounts it is 0 only if each of them is 0.
    const render::VideoMemoryInfo memory = renderer.GetVideoMemoryInfo();
    EXPECT_EQ(0, memory.TextureTotal + memory.TextureFree + memory.LocalTotal + memory.LocalFree +
                     memory.NonLocalTotal + memory.NonLocalFree);
    // The detail macro is there from the start, with an empty value, before any call to
    // SetEffectMacro().
    EXPECT_EQ((render::Renderer::EffectMacros{{L"GRAPH_DETAIL_NORMAL", L""}}),
              renderer.GetEffectMacros());

    render::DisplaySettings settings;
    renderer.GetDisplaySettings(settings);
    EXPECT_EQ(0, settings.Width);
    EXPECT_EQ(1, settings.BackBufferCount);
    EXPECT_EQ(51, settings.BackBufferFormat);
    EXPECT_EQ(51, settings.DepthStencilFormat);
    EXPECT_EQ(60, settings.RefreshRate);
    EXPECT_EQ(1, settings.Windowed);
    EXPECT_EQ(0, settings.VerticalSync);
}

TEST(Renderer, DisplaySettingsAreCopiedInAndOutWhole) {
    BaseRenderer renderer;
    render::DisplaySettings in;
    in.Width = 800;
    in.Height = 600;
    in.SwapEffect = 2;
    in.MultisampleMode = 1;
    renderer.SetDisplaySettings(in);
    // A separate object receives the settings, so the values compared have gone through the
    // renderer and back.
    render::DisplaySettings out;
    renderer.GetDisplaySettings(out);
    EXPECT_EQ(800, out.Width);
    EXPECT_EQ(600, out.Height);
    EXPECT_EQ(2, out.SwapEffect);
    EXPECT_EQ(1, out.MultisampleMode);
}

TEST(Renderer, OperationsOfAGraphicsInterfaceThrowTheirTexts) {
    BaseRenderer renderer;
    // One texture serves all the cases. The lambdas capture it by reference, so they add nothing
    // to its count, which must be 1 after each call.
    render::TexturePtr texture(new render::Texture());
    render::SurfaceSelector layer;
    struct Case {
        const char* operation;
        std::function<void()> call;
        const wchar_t* text;
    };
    // The two texts differ only in the case of one letter. The comparison is exact, so each
    // operation has to be listed with the right one.
    const wchar_t* dependent = L"Realized in API Dependent";
    const wchar_t* lower = L"Realized in API dependent";
    const std::vector<Case> cases = {
        {"CreateTextureImpl",
         [&] { renderer.CreateTextureImpl(render::TextureDesc(), texture->GetData()); }, dependent},
        {"LoadTextureImpl",
         [&] { renderer.LoadTextureImpl(L"a.dds", nullptr, poly::PolyContext()); }, dependent},
        {"Reserved45", [&] { renderer.Reserved45(1); }, dependent},
        {"Reserved48", [&] { renderer.Reserved48(1); }, dependent},
        {"IsTextureFormatSupported", [&] { renderer.IsTextureFormatSupported(1); }, dependent},
        {"IsFormatSupportedForUsage", [&] { renderer.IsFormatSupportedForUsage(1); }, dependent},
        {"TraceTextureData", [&] { renderer.TraceTextureData(texture); }, dependent},
        {"CreateRenderMesh",
         [&] {
             // The owner exists only to satisfy the parameter type; the call is expected to throw,
             // so its empty mesh and default parameters serve no other purpose.
             struct Owner : render::MeshOwnerProxy {
                 void FillMesh(render::RenderMesh&) override {}
                 render::MeshParams GetMeshParams() const override { return {}; }
             } owner;
             renderer.CreateRenderMesh(owner);
         },
         lower},
        {"LockARGB", [&] { renderer.LockARGB(texture, nullptr, -1, -1, 2, layer); }, lower},
        {"CreateTextureFromData",
         [&] { renderer.CreateTextureFromData({texture}, render::TextureDesc()); }, lower},
        {"CopyTexture", [&] { renderer.CopyTexture(texture); }, lower},
        {"BeginShadowMap", [&] { renderer.BeginShadowMap(layer); },
         L"Begin ShadowMap : Realized in API Dependent"},
        {"EndShadowMap", [&] { renderer.EndShadowMap(); },
         L"End ShadowMap : Realized in API Dependent"},
        {"SetRenderTarget", [&] { renderer.SetRenderTarget(texture, layer); },
         L"SetRenderTarget : Realized in API Dependent"},
        {"RestoreRenderTarget", [&] { renderer.RestoreRenderTarget(); },
         L"RestoreRenderTarget : Realized in API Dependent"},
        {"CreateScreenShotView",
         [&] { renderer.CreateScreenShotView(nullptr, render::DisplaySettings()); },
         L"CreateScreenShotView : Realized in API Dependent"},
        {"GetRenderTargetData", [&] { renderer.GetRenderTargetData(texture, layer); },
         L"GetRenderTargetData : Realized in API dependent"},
        {"GetTLParams", [&] { renderer.GetTLParams(); }, L"GetTLParams: Realized in API Dependent"},
        {"LoadEffectImpl", [&] { renderer.LoadEffectImpl(L"Effects/Coloring"); },
         L"LoadEffectImpl: Calling a function of Basic Renderer"},
    };
    for (const Case& c : cases) {
        // The left side is a plain pointer and the right a std::wstring, so the characters are
        // compared and not the addresses.
        EXPECT_EQ(c.text, ThrownText(c.call)) << c.operation;
        // Some calls copy the pointer on the way, such as the list built for
        // CreateTextureFromData. Those copies must be gone once the exception has left the call.
        EXPECT_EQ(1, texture->GetRefCount()) << c.operation << " keeps no reference";
    }
}

TEST(Renderer, InsideAScriptCallAnOperationOfAGraphicsInterfaceIsAnUnknownException) {
    lua_test::AlertingLua lua;
    // LoadEffectImpl() throws, so the return is not reached. The exception crosses the script call
    // and ends as an alert that names the registered function but does not carry the error's own
    // text.
    lua.RegisterGlobalFunction("LoadEffect", [](Lua&) -> int {
        BaseRenderer renderer;
        renderer.LoadEffectImpl(L"Effects/Coloring");
        return 0;
    });
    lua_test::RunScript(lua, "LoadEffect()");
    ASSERT_EQ(1u, lua_test::Alerts().size());
    EXPECT_EQ("LoadEffect: Unknown exception when calling Lua", lua_test::Alerts()[0]);
}

TEST(Renderer, EffectMacrosAreSetReplacedAndRemovedButTheDetailMacroStays) {
    BaseRenderer renderer;
    renderer.SetEffectMacro(L"SHADERS_3_0", L"0");
    // Setting a name again replaces its value instead of adding an entry, yet it is handed on like
    // the first time. Hence two entries in the list and two updates.
    renderer.SetEffectMacro(L"SHADERS_3_0", L"1");
    EXPECT_EQ(
        (render::Renderer::EffectMacros{{L"GRAPH_DETAIL_NORMAL", L""}, {L"SHADERS_3_0", L"1"}}),
        renderer.GetEffectMacros());
    EXPECT_EQ(2, renderer.macroUpdates);

    // Four calls that must change nothing: setting an empty name, removing the protected detail
    // macro, removing a name that was not set, and removing an empty name.
    renderer.SetEffectMacro(L"", L"x");
    renderer.RemoveEffectMacro(L"GRAPH_DETAIL_NORMAL");
    renderer.RemoveEffectMacro(L"NOSHADOWS");
    renderer.RemoveEffectMacro(L"");
    EXPECT_EQ(2u, renderer.GetEffectMacros().size());
    EXPECT_EQ(2, renderer.macroUpdates) << "nothing changed, nothing handed on";

    renderer.RemoveEffectMacro(L"SHADERS_3_0");
    // A name that is not found gives the end of the collection, so callers must compare with it
    // before they read the result. The detail macro is still found, at the beginning.
    EXPECT_EQ(renderer.GetEffectMacros().end(), renderer.FindEffectMacro(L"SHADERS_3_0"));
    EXPECT_EQ(renderer.GetEffectMacros().begin(), renderer.FindEffectMacro(L"GRAPH_DETAIL_NORMAL"));
    EXPECT_EQ(3, renderer.macroUpdates);
}

TEST(Renderer, QueueDrawHandsOnlyDrawsWithVerticesAndPrimitivesToTheQueue) {
    Journal journal;
    BaseRenderer renderer(true);
    render::BasicEffectPtr effect(new render::BasicEffect(new RecordingEffectImpl(journal, 1)));
    PlainInstance instance(effect);
    render::RenderMeshPtr mesh(new RecordingMesh(journal, "A"));
    render::RenderMeshPtr empty(new RecordingMesh(journal, "Empty", 0));

    // A copy of the full subset with only the primitive count changed, so that the zero is the
    // sole reason for the drop.
    render::MeshSubset none = mesh->GetWholeSubset();
    none.PrimitiveCount = 0;
    renderer.QueueDraw(mesh, none, instance);
    // The last argument of this mesh is 0, which leaves its whole subset without vertices. The
    // call after it passes a null mesh, which must be dropped as well and not dereferenced.
    renderer.QueueDraw(empty, empty->GetWholeSubset(), instance);
    renderer.QueueDraw(nullptr, mesh->GetWholeSubset(), instance);
    EXPECT_EQ(0u, renderer.GetRenderQueue()->GetDrawItemCount());
    EXPECT_EQ(1, mesh->GetRefCount()) << "a dropped draw keeps no reference";

    // DrawMesh() reaches the same queue without a subset from the caller. The count of the mesh
    // rises from 1 to 2 and falls back to 1 when the queue is cleared.
    renderer.DrawMesh(mesh, instance);
    EXPECT_EQ(1u, renderer.GetRenderQueue()->GetDrawItemCount());
    EXPECT_EQ(2, mesh->GetRefCount()) << "the queue holds the mesh";
    renderer.GetRenderQueue()->Clear();
    EXPECT_EQ(1, mesh->GetRefCount());
}

TEST(Renderer, WithoutAQueueDrawsAreDropped) {
    Journal journal;
    BaseRenderer renderer;
    render::BasicEffectPtr effect(new render::BasicEffect(new RecordingEffectImpl(journal, 1)));
    PlainInstance instance(effect);
    render::RenderMeshPtr mesh(new RecordingMesh(journal, "A"));
    // With a null queue the call must return quietly and leave the mesh with its single reference.
    renderer.DrawMesh(mesh, instance);
    EXPECT_EQ(1, mesh->GetRefCount());
}

TEST(Renderer, TheScreenLogTakesMessagesOnlyWhenEnabled) {
    BaseRenderer renderer;
    // Logged while the log is still off, so it is lost for good: enabling the log afterwards does
    // not bring it back.
    renderer.ScreenLogError(L"lost");
    EXPECT_TRUE(renderer.GetScreenLog().GetMessages().empty());

    renderer.EnableScreenLog(true);
    renderer.ScreenLogError(L"error");
    // Colour index 6 is refused, while 4 is accepted. Of the four messages sent after enabling,
    // three therefore remain.
    renderer.ScreenLogColored(L"ignored", 6);
    renderer.ScreenLogColored(L"yellow", 4);
    // The new time applies to messages logged from here on. The first one keeps its 5 seconds, and
    // only the last gets 2.
    renderer.SetScreenLogTime(2.0f);
    renderer.ScreenLogMessage(L"later");
    const auto& messages = renderer.GetScreenLog().GetMessages();
    ASSERT_EQ(3u, messages.size());
    auto message = messages.begin();
    EXPECT_EQ(L"error", message->Text);
    EXPECT_EQ(5, message->ColorIndex);
    EXPECT_EQ(5.0f, message->TimeLeft);
    ++message;
    // Index 4 stands for opaque yellow: alpha, red and green are FF and blue is 00. Errors use
    // index 5 and plain messages index 0, as the checks around this one show.
    EXPECT_EQ(0xFFFFFF00u, renderer.GetScreenLog().GetColor(message->ColorIndex));
    ++message;
    EXPECT_EQ(2.0f, message->TimeLeft);
    EXPECT_EQ(0, message->ColorIndex);
}

TEST(Renderer, UserDataIsKept) {
    BaseRenderer renderer;
    int object = 0;
    renderer.SetUserData(&object, "host");
    // The object is compared by address, so the renderer hands back the caller's own pointer,
    // while the text is compared by its characters.
    EXPECT_EQ(&object, renderer.GetUserObject());
    EXPECT_STREQ("host", renderer.GetUserText());
}

} // namespace
