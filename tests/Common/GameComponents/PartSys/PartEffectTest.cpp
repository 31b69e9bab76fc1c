// The particle effects, their shared table (filled when first looked at after a reset), the
// per-draw instances and the manager's pool of particle buffers, on the console renderer.
#include "Common/GameComponents/PartSys/PartEffect.h"
#include "Common/Engine/Camera.h"
#include "Common/Engine/ConsoleRenderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/PartSys/PartBuffer.h"
#include "PartSysTestSupport.h"

namespace partsys_test {
namespace {

using partsys::GetPartEffect;
using partsys::PartEffect;
using partsys::PartEffectInstance;
using partsys::PartEffectPtr;

// Runs the particle effects on the console renderer, with the folder fixture supplying the file
// system and an empty manager. The manager's Reset only asks for the effect table; the first
// GetPartEffect after it makes the three effects, and Shutdown empties the table again. Draw
// instances and the manager's buffers take their effect from that table, while the renderer's
// registry finds effects by name without keeping them alive. Teardown therefore goes from the
// users to the renderer: effects, then the manager with its buffers, then the renderer.
class PartEffectTest : public ParticleFolderTest {
protected:
    void SetUp() override {
        ParticleFolderTest::SetUp();
        CreateRenderer(render::ConsoleRendererKind);
    }
    void TearDown() override {
        // The effects go while the renderer whose registry lists them still exists.
        partsys::ReleasePartEffects();
        ParticleFolderTest::TearDown();
        DeleteRenderer();
    }
};

// Each getter returns the effect already registered under its name, if there is one, and makes it
// otherwise.
TEST_F(PartEffectTest, TheThreeEffectsAreRegisteredOnceByNameWithTheirPriorities) {
    struct Case {
        PartEffectPtr (*get)();
        const wchar_t* name;
        std::int32_t priority, technique;
    };
    const Case cases[] = {{partsys::GetPartEffectReplace, L"PER", 710, 0},
                          {partsys::GetPartEffectAdd, L"PEA", 700, 1},
                          {partsys::GetPartEffectGrass, L"PEG", 690, 2}};
    for (const Case& c : cases) {
        const PartEffectPtr effect = c.get();
        ASSERT_NE(nullptr, effect);
        EXPECT_EQ(c.name, effect->GetName());
        EXPECT_EQ(c.priority, effect->GetPriority());
        EXPECT_EQ(c.technique, effect->GetTechniqueIndex());
        // The same object comes back because the local pointer still holds it.
        EXPECT_EQ(effect, c.get());
        EXPECT_EQ(effect.get(), GetRenderer()->GetResourceRegistry().Find(c.name));
        // The three effects are one file used with different techniques.
        EXPECT_EQ(PartEffect::kFile, effect->GetImpl()->GetName());
    }
    // A destroyed effect leaves the registry; the next one asked for is new.
    EXPECT_EQ(nullptr, GetRenderer()->GetResourceRegistry().Find(L"PER"));
}

TEST_F(PartEffectTest, TheTableIsFilledByTheManagersResetAndEmptiedByItsShutdown) {
    // Without a reset, looking at the table does not fill it.
    EXPECT_EQ(nullptr, GetPartEffect(0));
    PartSysManager::Instance().Reset();
    EXPECT_EQ(L"PER", GetPartEffect(0)->GetName());
    EXPECT_EQ(L"PEA", GetPartEffect(1)->GetName());
    EXPECT_EQ(L"PEG", GetPartEffect(2)->GetName());
    // Places outside 0 to 2 give null on both sides, so callers can pass an index unchecked.
    EXPECT_EQ(nullptr, GetPartEffect(3));
    EXPECT_EQ(nullptr, GetPartEffect(-1));
    const PartEffectPtr replace = GetPartEffect(0);
    partsys::CreatePartEffects(); // the places filled stay
    EXPECT_EQ(replace, GetPartEffect(0));

    const PartSysManager::Buffers& buffers = PartSysManager::Instance().GetBuffers();
    ASSERT_EQ(50u, buffers.size());
    const render::MeshParams params = buffers[0]->GetMeshParams();
    EXPECT_EQ(0x20142u, params.VertexFormat);
    EXPECT_EQ(32, params.Stride);
    // The vertex and index counts match 2048 quads, with four vertices and six indices each: 2048
    // * 4 = 8192 and 2048 * 6 = 12288.
    EXPECT_EQ(8192, params.VertexCount);
    EXPECT_EQ(12288, params.IndexCount);
    EXPECT_EQ(4, params.PrimitiveType);
    EXPECT_EQ(1, params.Location);
    ASSERT_NE(nullptr, buffers[0]->GetRenderMesh());
    EXPECT_EQ(8192, buffers[0]->GetRenderMesh()->GetVertexCount());
    // A new buffer's instance uses the effect in place 0.
    EXPECT_EQ(replace, buffers[0]->GetInstance().GetEffect());

    PartSysManager::Instance().Shutdown();
    // The table is empty although the local pointer still keeps that effect alive.
    EXPECT_EQ(nullptr, GetPartEffect(0));
    EXPECT_TRUE(PartSysManager::Instance().GetBuffers().empty());
}

// Effects are made late: the reset leaves a request behind, and the first look at any place serves
// it for the whole table.
TEST_F(PartEffectTest, TheResetsTableIsFilledAtTheFirstLookAtIt) {
    const render::ResourceRegistry& registry = GetRenderer()->GetResourceRegistry();
    PartSysManager::Instance().Reset();
    for (const wchar_t* name : {L"PER", L"PEA", L"PEG"})
        EXPECT_EQ(nullptr, registry.Find(name)) << "a reset makes no effect";
    // A look at one place fills the three, each the registered one.
    ASSERT_NE(nullptr, GetPartEffect(2));
    EXPECT_EQ(registry.Find(L"PEG"), GetPartEffect(2).get());
    EXPECT_EQ(registry.Find(L"PER"), GetPartEffect(0).get());
    EXPECT_EQ(registry.Find(L"PEA"), GetPartEffect(1).get());
    // A default instance has effect type 0 and so finds the effect in place 0.
    EXPECT_EQ(GetPartEffect(0), PartEffectInstance().GetEffect());

    // The shutdown ends the request.
    PartSysManager::Instance().Shutdown();
    // A look after the shutdown must not fill the table again.
    EXPECT_EQ(nullptr, GetPartEffect(0));
    // The table held the last references, so emptying it also removed the effects from the
    // registry.
    EXPECT_EQ(nullptr, registry.Find(L"PER"));
}

TEST_F(PartEffectTest, InstancesBatchByTextureInTheFirstPassOnly) {
    // Made before the table is filled, an instance has no effect, and asking for it gives null
    // instead of failing.
    PartEffectInstance empty;
    EXPECT_EQ(nullptr, empty.GetEffect()); // the table is empty
    partsys::CreatePartEffects();
    PartEffectInstance a, b, c;
    EXPECT_EQ(GetPartEffect(0), a.GetEffect());
    EXPECT_EQ(0, a.GetEffectType());
    const render::TexturePtr smoke(new render::Texture(L"smoke.dds"));
    a.SetTexture(smoke);
    b.SetTexture(new render::Texture(*smoke)); // another object over the same data
    c.SetTexture(new render::Texture(L"fire.dds"));
    // Textures are compared by the data behind them, not by object, so two texture objects over
    // one image still share a batch.
    EXPECT_TRUE(a.Equals(0, b));
    // The textures still match here; the pass alone rules out batching.
    EXPECT_FALSE(a.Equals(1, b));
    EXPECT_FALSE(a.Equals(0, c));
    EXPECT_EQ(1, a.PassType(0));
    EXPECT_EQ(4, a.PassType(1));
    // Changing the type also changes which place of the table the effect comes from.
    b.SetEffectType(2);
    EXPECT_EQ(2, b.GetEffectType());
    EXPECT_EQ(GetPartEffect(2), b.GetEffect());
    // Nothing is checked after these two calls: they only have to run on the console renderer.
    a.Apply();
    a.SetPassParameters(0);
}

TEST_F(PartEffectTest, BeginTakesTheCameraAxesForTheViewPlanes) {
    render::Camera camera;
    // Up and right are moved off their usual axes, so axes taken from the camera can be told from
    // a default view.
    camera.Up = math::vec3(0.0f, 0.0f, 1.0f);
    camera.Right = math::vec3(0.0f, 1.0f, 0.0f);
    GetRenderer()->SetCamera(&camera);
    for (const PartEffectPtr& effect :
         {partsys::GetPartEffectReplace(), partsys::GetPartEffectGrass()}) {
        effect->Begin();
        effect->End();
        // Camera axes are stored as directions, with w = 0.
        EXPECT_EQ(math::vec4(0.0f, 0.0f, 1.0f, 0.0f), effect->GetUpAxes()[0]);
        EXPECT_EQ(math::vec4(1.0f, 0.0f, 0.0f, 0.0f), effect->GetUpAxes()[1]);
        EXPECT_EQ(math::vec4(0.0f, 1.0f, 0.0f, 0.0f), effect->GetUpAxes()[2]);
        EXPECT_EQ(math::vec4(0.0f, 1.0f, 0.0f, 0.0f), effect->GetRightAxes()[0]);
        EXPECT_EQ(math::vec4(0.0f, 0.0f, -1.0f, 0.0f), effect->GetRightAxes()[1]);
        EXPECT_EQ(math::vec4(0.0f, 1.0f, 0.0f, 0.0f), effect->GetRightAxes()[2]);
    }
    // The renderer holds the address of a local camera, so it is cleared before the camera goes
    // out of scope.
    GetRenderer()->SetCamera(nullptr);
    // The console renderer has no fog: Begin and End leave it off.
    EXPECT_FALSE(GetRenderer()->IsFogEnabled());
}

} // namespace
} // namespace partsys_test
