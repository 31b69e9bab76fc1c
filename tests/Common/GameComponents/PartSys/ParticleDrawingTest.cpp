// Particles filled into the manager's buffers for drawing, and the grass effect's shadow, on the
// console renderer.
#include <cmath>
#include <vector>

#include "Common/Engine/Camera.h"
#include "Common/Engine/ConsoleRenderer.h"
#include "Common/Engine/EngineTestSupport.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/PartSys/PartBuffer.h"
#include "Common/GameComponents/PartSys/PartEffect.h"
#include "Common/GameComponents/PartSys/Particle.h"
#include "PartSysTestSupport.h"

namespace partsys_test {
namespace {

using partsys::Emitter;
using partsys::EmitterPtr;
using partsys::MakeParticleQuad;
using partsys::PartVertex;
using partsys::QuadAxes;

// Born at 10 s for 4 s at (1, 2, 3), size 2, still.
partsys::Particle StillParticle() {
    // Fields not set here keep their defaults, and the tests add spin, drift or an image to their
    // own copy. At 12 s this particle is (12 - 10) / 4 = 0.5 through its life, which float holds
    // exactly.
    partsys::Particle p;
    p.Position = math::vec3(1.0f, 2.0f, 3.0f);
    p.Size = 2.0f;
    p.BirthTime = 10.0f;
    p.Life = 4.0f;
    return p;
}

// Compares component by component with a small tolerance, because the positions come out of float
// sums and turns. A failure is reported at a line in here, not at the caller's.
void ExpectNear(const math::vec3& expected, const math::vec3& actual) {
    EXPECT_NEAR(expected.x, actual.x, 1e-5f);
    EXPECT_NEAR(expected.y, actual.y, 1e-5f);
    EXPECT_NEAR(expected.z, actual.z, 1e-5f);
}

TEST(ParticleQuad, SizeColourAndPlaneAtTheParticlesAge) {
    Emitter emitter(L"e");
    // At age 0.5 this curve gives 2, which multiplies the particle's own size of 2 into a side of
    // 4. The colour curve gives 0.5 per channel, and 0.5 * 255 = 127.5 is cut down to 0x7f.
    emitter.SizeFunc.SetNodes({{0.0f, 1.0f}, {1.0f, 3.0f}});
    emitter.ColorFunc.SetNodes(
        {{0.0f, math::color4(1, 1, 1, 1)}, {1.0f, math::color4(0, 0, 0, 0)}});
    emitter.PlaneType = 1; // the ground plane: right -Z, up X
    // The corners run top left, top right, bottom right, bottom left. With right (0, 0, -1) and up
    // (1, 0, 0), the top left is (1, 2, 3) + (0, 0, 2) + (2, 0, 0) = (3, 2, 5).
    PartVertex corners[4];
    ASSERT_TRUE(MakeParticleQuad(emitter, StillParticle(), 12.0f, QuadAxes(), corners));
    // Half way through its life: size 2 x 2, half of it 2 each way.
    ExpectNear(math::vec3(3, 2, 5), corners[0].Position);
    ExpectNear(math::vec3(3, 2, 1), corners[1].Position);
    ExpectNear(math::vec3(-1, 2, 1), corners[2].Position);
    ExpectNear(math::vec3(-1, 2, 5), corners[3].Position);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(0x7f7f7f7fu, corners[k].Color) << k;
        EXPECT_EQ(uv[k][0], corners[k].U) << k;
        EXPECT_EQ(uv[k][1], corners[k].V) << k;
        EXPECT_EQ(0.5f, corners[k].Age) << k;
        EXPECT_EQ(0.0f, corners[k].Image) << k;
    }
    // A colour curve beyond 0..1 keeps each channel within its byte.
    emitter.ColorFunc.SetNodes({{0.0f, math::color4(2, -1, 0.5f, 1.5f)}});
    // The one node at 0 also holds at age 0.5. Its channels differ, so the packing shows too:
    // alpha 1.5 gives ff, red 2 gives ff, green -1 gives 00 and blue 0.5 gives 7f, with alpha in
    // the top byte.
    ASSERT_TRUE(MakeParticleQuad(emitter, StillParticle(), 12.0f, QuadAxes(), corners));
    EXPECT_EQ(0xffff007fu, corners[0].Color);
}

TEST(ParticleQuad, TurnedByItsAngleAndRotationInTheCamerasPlanes) {
    Emitter emitter(L"e");
    partsys::Particle p = StillParticle();
    // The turn is the angle plus the speed times the seconds since birth: (pi / 2 - 0.5) + 0.25 *
    // 2 = pi / 2.
    p.RotationSpeed = 0.25f; // 2 s after birth: a quarter turn of pi / 2 in all
    p.Angle = static_cast<float>(M_PI / 2.0) - 0.5f;
    render::Camera camera;
    // Right and up lie along world axes, so the corners can be worked out by hand. Unturned, the
    // top right corner would be (1, 2, 3) + (0, 0, 1) + (1, 0, 0) = (2, 2, 4) and the top left (2,
    // 2, 2).
    camera.Right = math::vec3(0, 0, 1);
    camera.Up = math::vec3(1, 0, 0);
    const QuadAxes axes(&camera);
    PartVertex corners[4];
    // The view plane: the top right corner turns to the top left.
    ASSERT_TRUE(MakeParticleQuad(emitter, p, 12.0f, axes, corners));
    ExpectNear(math::vec3(2, 2, 2), corners[1].Position);
    ExpectNear(math::vec3(0, 2, 2), corners[0].Position);
    // Plane 2: world up and the camera's right; a type outside 0..2 draws in the view plane.
    emitter.PlaneType = 2;
    ASSERT_TRUE(MakeParticleQuad(emitter, p, 12.0f, axes, corners));
    // With world up (0, 1, 0) and right (0, 0, 1) the same quarter turn takes the top right corner
    // to centre + up - right = (1, 3, 2).
    ExpectNear(math::vec3(1, 3, 2), corners[1].Position);
    emitter.PlaneType = 7;
    ASSERT_TRUE(MakeParticleQuad(emitter, p, 12.0f, axes, corners));
    ExpectNear(math::vec3(2, 2, 2), corners[1].Position);
}

TEST(ParticleQuad, MovingImagesAndLife) {
    Emitter emitter(L"e");
    partsys::Particle p = StillParticle();
    p.Drift = math::vec3(0.0f, -2.0f, 0.0f);
    p.Offset = math::vec3(0.0f, -3.0f, 1.0f);
    p.ImageIndex = 3;
    PartVertex corners[4];
    ASSERT_TRUE(MakeParticleQuad(emitter, p, 11.0f, QuadAxes(), corners));
    // The four corner offsets cancel out, so the mean of the corners is the quad's centre.
    // PositionAt takes seconds since birth, here 11 - 10 = 1.
    math::vec3 centre;
    for (const PartVertex& v : corners)
        centre = centre + v.Position * 0.25f;
    ExpectNear(p.PositionAt(1.0f), centre);

    struct Case {
        std::int32_t textureType;
        bool fixed;
        float image;
    };
    // At 11 s the age is 0.25, so the curve gives image 1. That value is expected only for texture
    // type 1 without a fixed image; with a fixed one, ImageIndex 3 gives 2, and type 0 gives 0
    // whatever the index.
    emitter.ImageFunc.SetNodes({{0.0f, 0.0f}, {1.0f, 4.0f}});
    for (const Case c : {Case{0, true, 0.0f}, Case{1, true, 2.0f}, Case{1, false, 1.0f}}) {
        emitter.TextureType = c.textureType;
        emitter.FixedImage = c.fixed;
        ASSERT_TRUE(MakeParticleQuad(emitter, p, 11.0f, QuadAxes(), corners));
        EXPECT_EQ(c.image, corners[0].Image) << c.textureType << c.fixed;
    }

    // Not yet born, at the end of its life, and without any: nothing to draw.
    for (const float now : {9.5f, 14.0f, 20.0f})
        EXPECT_FALSE(MakeParticleQuad(emitter, p, now, QuadAxes(), corners)) << now;
    // Tested at the very moment of birth, where the age would be 0 / 0. The quad has to be refused
    // before that division matters.
    p.Life = 0.0f;
    EXPECT_FALSE(MakeParticleQuad(emitter, p, 10.0f, QuadAxes(), corners));
}

// The console back end keeping what reaches its render queue.
class ParticleDrawRecorder : public render::ConsoleRenderer {
public:
    // Mesh is an owning reference, so a recorded draw keeps its buffer's mesh alive until Draws is
    // cleared. Instance is a bare address, good for comparing while the buffer exists.
    struct Draw {
        render::RenderMeshPtr Mesh;
        render::MeshSubset Subset;
        const render::EffectInstance* Instance;
    };
    // Does not pass the draw on to the base class, so the call order in Draws is the whole result
    // of a frame.
    void QueueDraw(render::RenderMeshPtr mesh, const render::MeshSubset& subset,
                   render::EffectInstance& instance) override {
        Draws.push_back({std::move(mesh), subset, &instance});
    }
    std::vector<Draw> Draws;
};

class ParticleDrawing : public ParticleFolderTest {
protected:
    void SetUp() override {
        ParticleFolderTest::SetUp();
        // The renderer goes in before the manager is reset, so a pool left by an earlier test is
        // dropped and the next is made on this one. The fixture only borrows the pointer;
        // DeleteRenderer ends its life.
        renderer_ = static_cast<ParticleDrawRecorder*>(
            InstallRenderer(std::make_unique<ParticleDrawRecorder>()));
        SetGameTime(5.0f);
        PartSysManager::Instance().Reset();
    }
    void TearDown() override {
        // The systems are let go while the renderer still exists, and the renderer is deleted
        // last. After that renderer_ must not be used.
        systems_.clear();
        ParticleFolderTest::TearDown();
        DeleteRenderer();
    }

    ParticleDrawRecorder* renderer_ = nullptr;

    // The emitter of a live copy of the file's system, with that many particles emitted now.
    // Each file is a system of one emitter of the technique whose texture is the file's own;
    // copies of one file share it.
    EmitterPtr LiveEmitter(const std::wstring& file, std::int32_t technique,
                           std::int32_t particles) {
        // Only the first call for a file builds its prototype, so that call fixes the technique
        // and the particle limit. Later calls should ask for no more particles than the first,
        // since MaxParticles stays at its number.
        if (PartSysManager::Instance().GetPrototypes().count(file) == 0) {
            partsys::ParticleSystem prototype;
            EmitterPtr emitter(new Emitter(L"e"));
            emitter->Technique = technique;
            emitter->MaxParticles = particles;
            emitter->TextureName = file + L".dds";
            prototype.AddEmitter(emitter);
            partsys::SaveParticleSystemFile(prototype, file);
            PartSysManager::Instance().LoadPrototype(file);
        }
        // Keeping the system here stops the emitter from being detached when this function
        // returns.
        systems_.push_back(PartSysManager::Instance().CreateParticleSystem(file));
        EmitterPtr live = systems_.back()->GetEmitter(0);
        for (std::int32_t i = 0; i < particles; ++i)
            live->EmitParticle();
        return live;
    }

    std::vector<partsys::ParticleSystemPtr> systems_;

    // Copies the vertices out before unlocking, because the locked pointer is valid only until
    // then. The count is in vertices, four to a quad.
    static std::vector<PartVertex> Vertices(const partsys::PartBuffer& buffer, int count) {
        render::RenderMesh& mesh = *buffer.GetRenderMesh();
        const render::VertexLock lock = mesh.LockVertices(0, count);
        const auto* first = static_cast<const PartVertex*>(lock.Data);
        std::vector<PartVertex> out(first, first + count);
        mesh.UnlockVertices();
        return out;
    }
    static std::vector<std::uint16_t> Indices(const partsys::PartBuffer& buffer, int count) {
        render::RenderMesh& mesh = *buffer.GetRenderMesh();
        const render::IndexLock lock = mesh.LockIndices(0, count);
        std::vector<std::uint16_t> out(lock.Data, lock.Data + count);
        mesh.UnlockIndices();
        return out;
    }
};

TEST_F(ParticleDrawing, EmittersOfOneEffectAndTextureShareABuffer) {
    const PartSysManager& manager = PartSysManager::Instance();
    const EmitterPtr a = LiveEmitter(L"smoke.psy", 1, 3);
    LiveEmitter(L"smoke.psy", 1, 2);
    LiveEmitter(L"dust.psy", 1, 4);
    LiveEmitter(L"fire.psy", 0, 1);
    LiveEmitter(L"odd.psy", 9, 5); // no effect of that kind: not drawn
    LiveEmitter(L"fire.psy", 0, 1)->SetVisible(false);
    // The sum is 3 + 2 + 4 + 1: the five particles of technique 9 and the hidden copy's one are
    // left out. Buffers are taken in the order the emitters were made, and dust gets its own
    // because its texture differs from smoke's.
    EXPECT_EQ(10, PartSysManager::Instance().QueueParticles(5.5f));
    const auto& buffers = manager.GetBuffers();
    const int quads[] = {5, 4, 1, 0};
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(quads[b], buffers[b]->GetQuadCount()) << b;
        EXPECT_FALSE(buffers[b]->IsFilling()) << b;
    }
    EXPECT_EQ(1, buffers[0]->GetInstance().GetEffectType());
    EXPECT_EQ(partsys::GetPartEffectAdd(), buffers[0]->GetInstance().GetEffect());
    EXPECT_EQ(a->GetTexture(), buffers[0]->GetInstance().GetTexture());
    EXPECT_EQ(L"dust.psy.dds", buffers[1]->GetInstance().GetTexture()->GetData()->GetName());
    EXPECT_EQ(partsys::GetPartEffectReplace(), buffers[2]->GetInstance().GetEffect());
    // One draw per buffer: its mesh, its quads' two triangles each, its instance.
    ASSERT_EQ(3u, renderer_->Draws.size());
    for (int b = 0; b < 3; ++b) {
        const ParticleDrawRecorder::Draw& draw = renderer_->Draws[b];
        EXPECT_EQ(buffers[b]->GetRenderMesh(), draw.Mesh);
        EXPECT_EQ(&buffers[b]->GetInstance(), draw.Instance);
        EXPECT_EQ(quads[b] * 2, draw.Subset.PrimitiveCount);
        EXPECT_EQ(quads[b] * 4, draw.Subset.VertexCount);
        EXPECT_EQ(geometry::TriangleList, draw.Subset.Type);
    }

    // The first buffer's quads: the first emitter's particles in order, two triangles each.
    const std::vector<PartVertex> vertices = Vertices(*buffers[0], 20);
    const partsys::Particle& first = a->GetParticles()[0];
    math::vec3 centre;
    for (int k = 0; k < 4; ++k)
        centre = centre + vertices[k].Position * 0.25f;
    ExpectNear(first.PositionAt(0.5f), centre);
    EXPECT_EQ(0.5f / first.Life, vertices[0].Age);
    // Each quad is split along its diagonal from corner 0 to corner 2, and the next quad's indices
    // are 4 higher.
    EXPECT_EQ((std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}),
              Indices(*buffers[0], 12));
}

TEST_F(ParticleDrawing, ThePoolIsMadeWhenTheFirstParticleIsDrawn) {
    PartSysManager& manager = PartSysManager::Instance();
    // The pool's meshes are unnamed, so the growth of this count is the number of buffers alive.
    // GetBuffers makes the pool itself, so it must not be called before the count is checked.
    const auto meshes = [this] { return renderer_->GetMeshRegistry().GetUnnamed().size(); };
    const std::size_t before = meshes();
    // Neither a reset nor a frame without particles makes the buffers.
    manager.Reset();
    EXPECT_EQ(0, manager.QueueParticles(5.5f));
    EXPECT_EQ(before, meshes());

    LiveEmitter(L"smoke.psy", 1, 3);
    EXPECT_EQ(3, manager.QueueParticles(5.5f));
    EXPECT_EQ(before + PartSysManager::kBufferCount, meshes());
    // A copy, not a reference: it keeps the old buffers alive across the reset below, so a new
    // buffer cannot turn up at an old address and look the same.
    PartSysManager::Buffers made = manager.GetBuffers();
    ASSERT_EQ(static_cast<std::size_t>(PartSysManager::kBufferCount), made.size());
    EXPECT_EQ(3, made[0]->GetQuadCount());
    EXPECT_EQ(made, manager.GetBuffers()) << "made once";

    // A reset lets the pool go; the one asked for next is new.
    renderer_->Draws.clear();
    manager.Reset();
    EXPECT_NE(made[0], manager.GetBuffers()[0]);
    // With the recorded draws cleared as well, this drops the last references to the old meshes.
    // The count then covers the new pool alone.
    made.clear();
    EXPECT_EQ(before + PartSysManager::kBufferCount, meshes());
}

TEST_F(ParticleDrawing, TheParticlesBeyondThePoolWaitForTheNextFrame) {
    const int room = PartSysManager::kBufferCount * partsys::PartBuffer::kQuadCount;
    LiveEmitter(L"many.psy", 0, room + 100);
    // Drawn at the moment of birth, age 0. One emitter spills over into every buffer, and the 100
    // particles left over are not in the returned count.
    EXPECT_EQ(room, PartSysManager::Instance().QueueParticles(5.0f));
    for (const partsys::PartBufferPtr& buffer : PartSysManager::Instance().GetBuffers())
        EXPECT_TRUE(buffer->IsFull());
    EXPECT_EQ(static_cast<std::size_t>(PartSysManager::kBufferCount), renderer_->Draws.size());
    // Dead particles are not drawn.
    EXPECT_EQ(0, PartSysManager::Instance().QueueParticles(7.0f));
}

TEST_F(ParticleDrawing, TheGrassEffectReceivesTheShadowAndTheWarFogBeforeTheView) {
    render::Camera camera;
    GetRenderer()->SetCamera(&camera);
    render::ShadowState& shadow = GetRenderer()->GetShadowState();
    // The two matrices get different translations, so handing one to the other's parameter would
    // fail the comparison.
    shadow.LightViewProjection.SetTranslation(math::vec3(1, 0, 0));
    shadow.TextureProjection001.SetTranslation(math::vec3(0, 1, 0));
    GetRenderer()->CreateShadowMap();
    auto* grassImpl = new engine_test::ParameterRecorder;
    const partsys::PartEffectPtr grass(new partsys::PartEffectGrass(grassImpl));
    grass->Begin();
    grass->End();
    EXPECT_EQ(shadow.LightViewProjection, grassImpl->matrices["parameter matLightViewProj"]);
    EXPECT_EQ(shadow.TextureProjection001, grassImpl->matrices["parameter matShadowTexProj"]);
    EXPECT_EQ(shadow.ShadowMap, grassImpl->textures["parameter tShadowMap"]);
    EXPECT_EQ(5.0f, grassImpl->floats["parameter fTime"]);
    // The first recorded call is skipped and the rest compared to the end, so an added, missing or
    // reordered parameter fails. The fTime of 5 is the game time set in SetUp.
    const std::vector<std::string> order(grassImpl->calls.begin() + 1, grassImpl->calls.end());
    EXPECT_EQ((std::vector<std::string>{
                  "Begin", "set parameter matLightViewProj", "set parameter matShadowTexProj",
                  "set parameter tShadowMap", "set parameter WarFogParams",
                  "set parameter WarFogTexture", "set parameter matViewProj",
                  "set parameter vUpAxis", "set parameter vRightAxis", "set parameter fTime"}),
              order);

    auto* addImpl = new engine_test::ParameterRecorder;
    const partsys::PartEffectPtr add(new partsys::PartEffectAdd(addImpl));
    add->Begin();
    add->End();
    // Looks the key up with count, because operator[] would insert an empty matrix.
    EXPECT_EQ(0u, addImpl->matrices.count("parameter matLightViewProj"));
    // The renderer holds the address of a local camera, so it must forget it before the test
    // returns.
    GetRenderer()->SetCamera(nullptr);
}

} // namespace
} // namespace partsys_test
