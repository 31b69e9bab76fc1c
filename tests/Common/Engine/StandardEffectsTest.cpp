// The standard effects: one per renderer through the registry, their parameters, their
// instances' merging in the render queue, and the shadow and screen-space helpers.
#include "Common/Engine/ApplyLightEffect.h"
#include "Common/Engine/Camera.h"
#include "Common/Engine/ColoringEffect.h"
#include "Common/Engine/EffectHelpers.h"
#include "Common/Engine/Texture2DEffect.h"
#include "Common/Engine/VertexColoringEffect.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/Engine/RenderQueue.h"
#include "EngineTestSupport.h"

namespace {

using math::color4;
using math::mat4x4;
using math::vec4;

using engine_test::ParameterRecorder;

// The process-wide console renderer with its render queue.
class StandardEffects : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so this member is constructed before
    // the test body starts and destroyed after the body's locals. Effects, instances and queues
    // made in a test are therefore gone before the renderer is.
    engine_test::ProcessRenderer renderer_;
};

TEST_F(StandardEffects, EachExistsOncePerRendererUnderItsName) {
    // One row per standard effect. The getters return four different pointer types, so each
    // captureless lambda converts its result to BasicEffectPtr, which lets a plain function
    // pointer hold any of them.
    struct Case {
        const char* kind;
        render::BasicEffectPtr (*get)(render::Renderer&);
        const wchar_t* name;
        const wchar_t* file;
        std::int32_t priority;
    } cases[] = {
        {"coloring",
         [](render::Renderer& r) -> render::BasicEffectPtr { return r.GetColoringEffect(); },
         L"ColoringEffect", L"Effects/Coloring", 1000},
        {"vertex coloring",
         [](render::Renderer& r) -> render::BasicEffectPtr { return r.GetVertexColoringEffect(); },
         L"VertexColoringEffect", L"Effects/vertexcolor", 1200},
        {"applied light",
         [](render::Renderer& r) -> render::BasicEffectPtr { return r.GetApplyLightEffect(); },
         L"ALE", L"Effects/dynlight", 600},
        {"texture 2D",
         [](render::Renderer& r) -> render::BasicEffectPtr { return r.GetTexture2DEffect(); },
         L"Texture2DEffect", L"Effects/guisimple", 1020},
    };
    render::ResourceRegistry& registry = renderer_->GetResourceRegistry();
    for (const Case& c : cases) {
        // The only reference the test keeps. The lifetime checks below depend on nothing else
        // holding the effect.
        render::BasicEffectPtr effect = c.get(*renderer_);
        ASSERT_TRUE(effect) << c.kind;
        EXPECT_EQ(c.name, effect->GetName());
        EXPECT_TRUE(effect->HasName());
        EXPECT_EQ(c.priority, effect->GetPriority());
        EXPECT_EQ(c.file, effect->GetImpl()->GetName()) << "loaded from its effect file";
        EXPECT_EQ(effect.get(), registry.Find(c.name));
        EXPECT_EQ(effect, c.get(*renderer_)) << c.kind << ": shared";

        // The temporary from the sharing check above is already released, so this reset drops the
        // last reference. A registry that owned its entries would keep the effect alive and fail
        // the next check.
        effect.reset();
        EXPECT_EQ(nullptr, registry.Find(c.name)) << c.kind << ": gone with its last holder";
        // Asking again after the effect has died must build and register a new one. The result is
        // compared with the registry and not with the earlier address, because the allocator may
        // hand out the same address again.
        effect = c.get(*renderer_);
        EXPECT_TRUE(effect);
        EXPECT_EQ(effect.get(), registry.Find(c.name));
    }
}

TEST_F(StandardEffects, TheAppliedLightEffectOwnsItsSceneTexture) {
    const render::ApplyLightEffectPtr effect = renderer_->GetApplyLightEffect();
    ASSERT_TRUE(effect->GetSceneTexture());
    const render::TextureDesc desc = effect->GetSceneTexture()->GetDescription();
    EXPECT_EQ(render::TexturePlain, desc.Type);
    EXPECT_EQ(render::UsageRenderTarget, desc.Usage);
    EXPECT_EQ(512, desc.Width);
    EXPECT_EQ(512, desc.Height);
    EXPECT_EQ(42, desc.Depth) << "the depth-stencil format D24S8";
    EXPECT_EQ(1, desc.MipLevels);
    EXPECT_EQ(33, desc.Format);

    // The instance is given no effect and has to find one itself. Since the local above is still
    // held, it must come back with that same object and not a second effect with its own scene
    // texture.
    const render::ApplyLightEffectInstance instance;
    EXPECT_EQ(effect, instance.GetEffect());
    EXPECT_EQ(4u, instance.GetQuad().GetVertexBuffer().GetSize());
    EXPECT_EQ(0xA0202u, instance.GetQuad().GetVertexBuffer().GetFVF());
    EXPECT_EQ(44u, instance.GetQuad().GetVertexBuffer().GetStride());
    EXPECT_EQ(0, instance.Counter);
}

TEST_F(StandardEffects, ColoringSetsItsParametersAndTheCameraMatrix) {
    // The recorder goes to the effect's constructor and the test does not delete it. The raw
    // pointer is kept to read what was recorded, and is used only while the effect is alive.
    auto* impl = new ParameterRecorder;
    const render::ColoringEffectPtr effect(new render::ColoringEffect(impl));
    render::Camera camera;
    camera.SetView(math::vec3(1, 2, 3), math::vec3(0, 0, 1), math::vec3(0, 1, 0));
    // The camera has to be set before Begin, which uploads the view-projection matrix of the
    // renderer's current camera.
    renderer_->SetCamera(&camera);
    EXPECT_EQ(1, effect->Begin());
    // The exact order matters here: the technique is chosen first, then the effect begins, then
    // the camera matrix is set.
    const std::vector<std::string> begin = {"technique 0", "Begin", "set parameter matViewProj"};
    EXPECT_EQ(begin, impl->calls);
    EXPECT_EQ(camera.GetViewProjection(), impl->matrices["parameter matViewProj"]);

    // The rows spell out how the flags become avParams: x stays 3, y follows Flag1, z needs both
    // Flag1 and Flag2, and w follows AlphaBlend. The third row shows the dependency: Flag2 is 1
    // but Flag1 is 0, so z is 0 and the result is (3, 0, 0, 0).
    struct Case {
        std::uint8_t alphaBlend, flag1, flag2;
        vec4 parameters;
    } cases[] = {
        {0, 1, 1, vec4(3, 1, 1, 0)},
        {1, 1, 0, vec4(3, 1, 0, 1)},
        {0, 0, 1, vec4(3, 0, 0, 0)},
        {1, 0, 0, vec4(3, 0, 0, 1)},
    };
    // An identity matrix except for 7, 8, 9 in its last four values, so a world matrix left at
    // identity would not pass.
    const mat4x4 world(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1);
    for (const Case& c : cases) {
        render::AuxState state;
        state.AlphaBlend = c.alphaBlend;
        state.Flag1 = c.flag1;
        state.Flag2 = c.flag2;
        effect->SetParameters(color4(0.5f, 0.25f, 1, 1), world, state);
        EXPECT_EQ(c.parameters, impl->vectors["parameter avParams"]);
        EXPECT_EQ(vec4(0.5f, 0.25f, 1, 1), impl->vectors["parameter vColor"]);
        EXPECT_EQ(world, impl->matrices["parameter matWorld"]);
    }
    // The renderer was given the address of a local camera and outlives it, so the pointer is
    // cleared before the camera goes out of scope. The checks above are EXPECTs, which carry on
    // after a failure, so this line is still reached.
    renderer_->SetCamera(nullptr);
}

TEST_F(StandardEffects, InstancesSetTheParametersOfEachDepth) {
    auto* impl = new ParameterRecorder;
    // Registration has to come before the instance is constructed, because the instance takes its
    // effect from the registry. That is how the recorder gets underneath an instance that accepts
    // no effect as an argument.
    renderer_->GetResourceRegistry().Register(*new render::ColoringEffect(impl));
    render::ColoringEffectInstance coloring;
    ASSERT_EQ(impl, coloring.GetEffect()->GetImpl().get()) << "the registered effect is used";
    EXPECT_EQ(color4(1, 1, 1, 1), coloring.Color);
    // The same vector as the first row of the previous test: no alpha blending, with both flags
    // set.
    EXPECT_EQ(vec4(3, 1, 1, 0), coloring.Parameters);
    EXPECT_EQ(mat4x4(), coloring.World);
    // The pass type depends on the depth: 1 at depth 0, and 4 at depth 1. Vertex colouring
    // instances answer 1 and 4 in the same way, while the applied light gives 4 already at depth
    // 0.
    EXPECT_EQ(1, coloring.PassType(0));
    EXPECT_EQ(4, coloring.PassType(1));

    coloring.Color = color4(0, 1, 0, 1);
    coloring.World.SetTranslation(math::vec3(1, 1, 1));
    // Drops whatever was recorded so far, so that the list below holds nothing but the calls made
    // by the three passes.
    impl->calls.clear();
    coloring.SetPassParameters(0);
    coloring.SetPassParameters(1);
    coloring.SetPassParameters(2);
    // The list covers all three depths together: colour and parameters come before the world
    // matrix, and no parameter is set twice.
    const std::vector<std::string> passes = {"set parameter vColor", "set parameter avParams",
                                             "set parameter matWorld"};
    EXPECT_EQ(passes, impl->calls);
    impl->calls.clear();
    coloring.Apply();
    // Apply sets the same three parameters in one call, but with the world matrix ahead of
    // avParams. The comparison is of whole lists, so a change of order fails as well.
    const std::vector<std::string> apply = {"set parameter vColor", "set parameter matWorld",
                                            "set parameter avParams"};
    EXPECT_EQ(apply, impl->calls);
    EXPECT_EQ(coloring.World, impl->matrices["parameter matWorld"]);
}

TEST_F(StandardEffects, ColoringInstancesMergeWithinEpsilon) {
    // Parameters are compared with a tolerance: x and z may each be off by half an EPSILON and the
    // instances still merge, while 3 * EPSILON in w alone keeps them apart. In the last row the
    // alpha value alone separates them.
    struct Case {
        const char* what;
        color4 color;
        vec4 parameters;
        bool merged;
    } cases[] = {
        {"equal", color4(1, 1, 1, 1), vec4(3, 1, 1, 0), true},
        {"parameters within EPSILON", color4(1, 1, 1, 1),
         vec4(3 + math::EPSILON / 2, 1, 1 - math::EPSILON / 2, 0), true},
        {"parameters apart", color4(1, 1, 1, 1), vec4(3, 1, 1, 3 * math::EPSILON), false},
        {"another colour", color4(1, 1, 1, 0.999f), vec4(3, 1, 1, 0), false},
    };
    for (const Case& c : cases) {
        // Locals are destroyed in reverse order, so the journal and both instances, declared ahead
        // of the queue, outlive it and the meshes handed to it.
        engine_test::Journal journal;
        render::ColoringEffectInstance first, second;
        second.Color = c.color;
        second.Parameters = c.parameters;
        render::RenderQueue queue;
        queue.Add(new engine_test::RecordingMesh(journal, "a"),
                  render::MakeWholeSubset(geometry::TriangleList, 3, 0), first);
        queue.Add(new engine_test::RecordingMesh(journal, "b"),
                  render::MakeWholeSubset(geometry::TriangleList, 3, 0), second);
        // Two different meshes are queued, so one node means that the effect instances were merged
        // and not that the same mesh was added twice. The queue and a direct call of Equals must
        // agree on each row.
        EXPECT_EQ(c.merged ? 1u : 2u, queue.GetInstanceNodeCount()) << c.what;
        EXPECT_EQ(c.merged, first.Equals(0, second)) << c.what;
        EXPECT_FALSE(first.Equals(1, second)) << "only at depth 0";
    }
}

TEST_F(StandardEffects, VertexColoringAndAppliedLightInstancesMerge) {
    render::VertexColoringEffectInstance a, b;
    // Half an EPSILON stays within the tolerance, and the world matrix is moved as well: a
    // difference in World must not keep instances apart at depth 0.
    b.Parameters.y += math::EPSILON / 2;
    b.World.SetTranslation(math::vec3(5, 0, 0));
    EXPECT_TRUE(a.Equals(0, b));
    EXPECT_TRUE(a.Equals(1, b)) << "below depth 0 always";
    // The offsets add up: EPSILON / 2 from before plus EPSILON * 2 makes 2.5 * EPSILON, which is
    // past the tolerance.
    b.Parameters.y += math::EPSILON * 2;
    EXPECT_FALSE(a.Equals(0, b));
    EXPECT_EQ(1, a.PassType(0));
    EXPECT_EQ(4, a.PassType(3));

    const render::ApplyLightEffectInstance light, other;
    EXPECT_TRUE(light.Equals(0, other));
    EXPECT_TRUE(light.Equals(2, other));
    EXPECT_EQ(4, light.PassType(0));
}

TEST_F(StandardEffects, TextureQuadsMergeWhenTheirTexturesShareCreationData) {
    engine_test::DiskFolder folder;
    folder.Write("ui.dds", "bytes");
    folder.Write("other.dds", "other bytes");
    const render::TexturePtr ui(new render::Texture(L"ui.dds", folder.Context()));
    const render::TexturePtr again(new render::Texture(L"ui.dds", folder.Context()));
    const render::TexturePtr other(new render::Texture(L"other.dds", folder.Context()));
    // Two separate objects made from one file. If the pointers were equal, the comparison of ui
    // with again would only repeat that of ui with itself.
    ASSERT_NE(ui, again);

    EXPECT_TRUE(render::SameTexture(ui, ui));
    EXPECT_TRUE(render::SameTexture(ui, again));
    EXPECT_FALSE(render::SameTexture(ui, other));
    EXPECT_FALSE(render::SameTexture(ui, nullptr));
    EXPECT_TRUE(render::SameTexture(nullptr, nullptr));
    // Textures created as failed have no creation data, and two of them do not count as the same,
    // although two null pointers do. Both name a file that exists, so the name alone must not make
    // them equal.
    const render::TexturePtr failedA(
        new render::Texture(L"ui.dds", folder.Context(), render::TextureCreation::Fail));
    const render::TexturePtr failedB(
        new render::Texture(L"ui.dds", folder.Context(), render::TextureCreation::Fail));
    EXPECT_FALSE(render::SameTexture(failedA, failedB)) << "no creation data to share";

    engine_test::Journal journal;
    render::Texture2DEffectInstance a, b, c;
    a.Texture = ui;
    b.Texture = again;
    c.Texture = other;
    EXPECT_TRUE(a.Equals(0, b));
    EXPECT_FALSE(a.Equals(0, c));
    // Even an instance compared with itself is unequal at depth 1, unlike a vertex colouring
    // instance, which is equal there.
    EXPECT_FALSE(a.Equals(1, a)) << "never below depth 0";
    render::RenderQueue queue;
    for (render::Texture2DEffectInstance* instance : {&a, &b, &c}) {
        queue.Add(new engine_test::RecordingMesh(journal, "quad"),
                  render::MakeWholeSubset(geometry::TriangleList, 3, 0), *instance);
    }
    // Three quads give two nodes: a and b share one through their common creation data, and c has
    // its own.
    EXPECT_EQ(2u, queue.GetInstanceNodeCount());
}

TEST_F(StandardEffects, ShadowHelperSetsTheShadowStateAndGivesItsBias) {
    // The helper takes the recorder by reference, so it can live on the stack here, unlike the
    // recorders that are handed to effects.
    ParameterRecorder impl;
    const render::ShadowHelper helper(impl);
    render::ShadowState& shadow = renderer_->GetShadowState();
    // The three matrices are moved along different axes, so a parameter filled from the wrong one
    // would not match.
    shadow.LightViewProjection.SetTranslation(math::vec3(1, 0, 0));
    shadow.TextureProjection001.SetTranslation(math::vec3(0, 1, 0));
    shadow.TextureProjection005.SetTranslation(math::vec3(0, 0, 1));
    // The map is created before Apply, because the checks compare the texture parameter with the
    // map held in the shadow state.
    renderer_->CreateShadowMap();

    // Each way of applying pairs a projection with its own bias: TextureProjection001 goes with
    // 0.001 and TextureProjection005 with 0.005. Both write matShadowTexProj, so the later call
    // replaces the matrix of the earlier one.
    EXPECT_EQ(0.001f, helper.Apply(impl));
    EXPECT_EQ(shadow.LightViewProjection, impl.matrices["parameter matLightViewProj"]);
    EXPECT_EQ(shadow.TextureProjection001, impl.matrices["parameter matShadowTexProj"]);
    EXPECT_EQ(shadow.ShadowMap, impl.textures["parameter tShadowMap"]);

    EXPECT_EQ(0.005f, helper.ApplyAlternate(impl));
    EXPECT_EQ(shadow.TextureProjection005, impl.matrices["parameter matShadowTexProj"]);

    // Has to run after the calls above, which put the shadow map into the parameter; otherwise
    // there would be nothing to clear.
    helper.ApplyShadowPass(impl);
    EXPECT_FALSE(impl.textures["parameter tShadowMap"]) << "no shadow map while drawing it";
}

TEST_F(StandardEffects, ScreenSpaceAndDeferredLightingHelpers) {
    render::DisplaySettings settings;
    settings.Width = 640;
    settings.Height = 480;
    // The screen size must be known before Begin, which sends the renderer's TLParameters to the
    // effect. Their x is the reciprocal of the width: 1 / 640 = 0.0015625.
    renderer_->Init(nullptr, settings);
    auto* impl = new ParameterRecorder;
    const render::Texture2DEffectPtr effect(new render::Texture2DEffect(impl));
    effect->Begin();
    EXPECT_EQ(renderer_->GetTLParams(), impl->vectors["parameter TLParameters"]);
    EXPECT_FLOAT_EQ(1.0f / 640, impl->vectors["parameter TLParameters"].x);

    ParameterRecorder techniques;
    EXPECT_EQ(render::PointLightHelper::kNoTechnique,
              render::PointLightHelper(techniques, render::PointLightHelper::Technique::NotWanted)
                  .GetTechnique());
    EXPECT_NE(render::PointLightHelper::kNoTechnique,
              render::PointLightHelper(techniques, render::PointLightHelper::Technique::Wanted)
                  .GetTechnique());
    // This static query takes no renderer, so it answers for the process-wide one. It is asked
    // before and after the flag is set, so a constant answer would fail one of the two.
    EXPECT_FALSE(render::PointLightHelper::IsDeferredLighting());
    renderer_->SetRenderModeFlags(render::Renderer::DeferredLighting);
    EXPECT_TRUE(render::PointLightHelper::IsDeferredLighting());
}

} // namespace
