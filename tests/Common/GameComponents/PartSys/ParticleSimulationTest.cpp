// Running live emitters over game time: the particles they make follow the emission schedule,
// age out, and the emitter dies once nothing is left to emit or show.
#include <cmath>

#include "PartSysTestSupport.h"

namespace partsys_test {
namespace {

using partsys::Emitter;
using partsys::EmitterPtr;
using partsys::ParticleSystem;
using partsys::ParticleSystemPtr;

class ParticleSimulation : public ParticleFolderTest {
protected:
    // Steps the manager's live emitters from the current time to the end.
    void RunUntil(float end, float step, const std::function<void(float)>& check = nullptr) {
        for (float now = time_ + step; now <= end + 1e-4f; now += step) {
            time_ = now;
            SetGameTime(now);
            PartSysManager::Instance().Update(now);
            if (check) check(now);
        }
    }

    // A file of one emitter made by the function, and a live copy of it started at time 0.
    ParticleSystemPtr LiveCopy(const std::function<void(Emitter&)>& setUp) {
        ParticleSystem prototype;
        EmitterPtr emitter(new Emitter(L"e"));
        setUp(*emitter);
        emitter->BuildEmitSchedule();
        prototype.AddEmitter(emitter);
        partsys::SaveParticleSystemFile(prototype, L"one.psy");
        return PartSysManager::Instance().CreateParticleSystem(L"one.psy");
    }

    float time_ = 0.0f;
};

// The default emitter: 5 particles a second from its start, one cycle a second, looping.
TEST_F(ParticleSimulation, ALoopingEmitterMakesItsRateCycleAfterCycle) {
    const ParticleSystemPtr system = LiveCopy([](Emitter& e) { e.ParticleLife = 100.0f; });
    const Emitter& emitter = *system->GetEmitter(0);
    // Steps of 1/16 s keep the game time exact.
    RunUntil(3.0f, 0.0625f, [&](float now) {
        // Particles are due at 0, 0.2, 0.4 ... seconds.
        const int expected = static_cast<int>(std::floor(now * 5.0f)) + 1;
        EXPECT_EQ(expected, emitter.GetParticles().GetCount()) << now;
    });
    EXPECT_EQ(16, emitter.GetParticles().GetCount());
    EXPECT_TRUE(system->IsAlive());
}

// EmitFunc (0, 0) (0.5, 1) (1, 0) over 2 s at 10 a second: the integral of the rate is 5 t^2
// in the first second and 10 in all; one particle is due at the start and at each whole
// count the integral passes within a segment.
TEST_F(ParticleSimulation, ARiseAndFallEmitsItsIntegralOnceThenDies) {
    const ParticleSystemPtr system = LiveCopy([](Emitter& e) {
        math::LinearFunc<float>::Nodes nodes = {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}};
        e.EmitFunc.SetNodes(nodes);
        e.Life = 2.0f;
        e.EmitSpeed = 10.0f;
        e.Loop = false;
        e.ParticleLife = 0.5f;
    });
    const Emitter& emitter = *system->GetEmitter(0);
    int born = 0;
    float lastBirth = -1.0f;
    RunUntil(3.0f, 0.01f, [&](float now) {
        for (const partsys::Particle& p : emitter.GetParticles()) {
            if (p.BirthTime > lastBirth) {
                ++born;
                lastBirth = p.BirthTime;
            }
        }
        if (now < 0.995f) {
            // Born at every due time t_k = sqrt(k / 5) passed, plus the one at the start.
            const int due = static_cast<int>(std::floor(5.0f * now * now)) + 1;
            EXPECT_NEAR(due, born, 1) << now;
        }
        // Life 0.5 s: nothing older stays.
        for (const partsys::Particle& p : emitter.GetParticles())
            EXPECT_LT(now - p.BirthTime, 0.5f + 1e-4f);
    });
    EXPECT_EQ(10, born);
    EXPECT_EQ(0, emitter.GetParticles().GetCount());
    EXPECT_FALSE(emitter.IsAlive());
    EXPECT_TRUE(emitter.IsFinished());
    EXPECT_FALSE(system->IsAlive());
    EXPECT_TRUE(partsys::IsParticleSystemFinished(system));
}

TEST_F(ParticleSimulation, EmissionWaitsForEmitStartAndStopsWithTheSystem) {
    const ParticleSystemPtr system = LiveCopy([](Emitter& e) {
        e.EmitStart = 1.0f;
        e.ParticleLife = 0.3f;
    });
    const Emitter& emitter = *system->GetEmitter(0);
    RunUntil(0.9f, 0.1f);
    EXPECT_EQ(0, emitter.GetParticles().GetCount());
    RunUntil(1.5f, 0.1f);
    EXPECT_GT(emitter.GetParticles().GetCount(), 0);
    system->Stop();
    EXPECT_TRUE(system->IsStopping());
    EXPECT_TRUE(system->IsAlive()); // its last particles still show
    RunUntil(2.0f, 0.1f);
    EXPECT_EQ(0, emitter.GetParticles().GetCount());
    EXPECT_FALSE(system->IsAlive());
}

TEST_F(ParticleSimulation, AFullStorageDropsWhatFallsDueMeanwhile) {
    const ParticleSystemPtr system = LiveCopy([](Emitter& e) {
        e.MaxParticles = 3;
        e.EmitSpeed = 100.0f;
        e.ParticleLife = 0.5f;
    });
    const Emitter& emitter = *system->GetEmitter(0);
    RunUntil(2.0f, 0.05f, [&](float) { EXPECT_LE(emitter.GetParticles().GetCount(), 3); });
    EXPECT_EQ(3, emitter.GetParticles().GetCount());
}

TEST_F(ParticleSimulation, AnEmitCurveWithoutKeysNeverEmits) {
    const ParticleSystemPtr system = LiveCopy([](Emitter& e) { e.EmitFunc.SetNodes({}); });
    RunUntil(2.0f, 0.1f);
    EXPECT_EQ(0, system->GetEmitter(0)->GetParticles().GetCount());
}

// The manager lets go of an emitter once its system is gone and its particles died.
TEST_F(ParticleSimulation, DetachedEmittersLeaveTheManagerOnceTheirParticlesDied) {
    ParticleSystemPtr system = LiveCopy([](Emitter& e) { e.ParticleLife = 0.5f; });
    RunUntil(0.3f, 0.1f);
    const EmitterPtr emitter = system->GetEmitter(0);
    system = nullptr;
    EXPECT_TRUE(emitter->IsDetached());
    EXPECT_EQ(nullptr, emitter->GetOwner());
    ASSERT_EQ(1u, PartSysManager::Instance().GetLiveEmitters().size());
    RunUntil(0.6f, 0.1f);
    EXPECT_EQ(1u, PartSysManager::Instance().GetLiveEmitters().size());
    RunUntil(1.0f, 0.1f);
    EXPECT_TRUE(PartSysManager::Instance().GetLiveEmitters().empty());
}

} // namespace
} // namespace partsys_test
