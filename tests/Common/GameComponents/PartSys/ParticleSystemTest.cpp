// A particle system's own operations: placing its light, starting, stopping and the alive
// test, with and without emitters and light.
#include "PartSysTestSupport.h"

namespace partsys_test {
namespace {

using partsys::ParticleSystem;
using partsys::ParticleSystemPtr;

class ParticleSystemTest : public ParticleFolderTest {};

TEST_F(ParticleSystemTest, ASystemWithoutEmittersOrLightIsNotAliveAndIgnoresItsOperations) {
    ParticleSystem system;
    EXPECT_FALSE(system.IsAlive());
    system.Start();
    system.Restart();
    system.SetVisible(false);
    system.Stop();
    EXPECT_TRUE(system.IsStopping());
    EXPECT_FALSE(system.IsAlive());
    EXPECT_EQ(ReadHexFixture("empty-system.hex"), SaveRecord<poly::BinaryOArchive>(system));
}

TEST_F(ParticleSystemTest, TheLightFollowsTheTransformAndItsFlagsTheSystem) {
    ParticleSystem system;
    system.SetLight(new render::DynamicPointLight(), math::vec3(1.0f, 2.0f, 3.0f));
    math::mat4x4 transform;
    transform.SetTranslation(math::vec3(10.0f, 0.0f, 0.0f));
    system.SetTransform(transform);
    const render::DynamicPointLightPtr light = system.GetLight();
    EXPECT_EQ(math::vec3(11.0f, 2.0f, 3.0f), light->Position);
    system.SetVisible(false);
    EXPECT_EQ(0u, light->Flags & 0x4);
    system.SetVisible(true);
    EXPECT_EQ(0x4u, light->Flags & 0x4);
    SetGameTime(2.0f);
    system.Start();
    EXPECT_FLOAT_EQ(2.0f, light->StartTime);
    EXPECT_EQ(0xAu, light->Flags & 0xA);
    // Stopping lets the light finish its period: it keeps running, but no longer loops.
    system.Stop();
    EXPECT_EQ(0x2u, light->Flags & 0xA);
    EXPECT_TRUE(system.IsAlive());
}

// A copy of a system whose emitter stopped emitting stays alive while the emitter's last
// particles show; a restart starts every emitter over.
TEST_F(ParticleSystemTest, StopLetsTheParticlesLiveOnAndRestartStartsOver) {
    partsys::SaveParticleSystemFile(*SmokeSystem(), L"smoke.psy");
    const ParticleSystemPtr copy = PartSysManager::Instance().CreateParticleSystem(L"smoke.psy");
    const partsys::EmitterPtr emitter = copy->GetEmitter(0);
    emitter->EmitParticle();
    copy->Stop();
    EXPECT_FALSE(emitter->IsEmitting());
    EXPECT_TRUE(copy->IsAlive());
    copy->Start();
    EXPECT_TRUE(emitter->IsEmitting());
    SetGameTime(5.0f);
    copy->Restart();
    EXPECT_FLOAT_EQ(5.5f, emitter->GetStartTime());
    // The same storage size: the particle made before is kept.
    EXPECT_EQ(1, emitter->GetParticles().GetCount());
}

} // namespace
} // namespace partsys_test
