// Particle systems: loading 1,000 generated particle-system files (the manager's reset), and
// simulating live copies of all of them over two seconds of game time in steps of 1/20 s.
// Load reports systems per second; the simulation, particles per second (the particles alive
// after each step, summed over the steps, per second of run time).
#include <filesystem>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/EngineArchiveTypes.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/PartSys/PartSysArchiveTypes.h"
#include "Common/GameComponents/PartSys/PartSysManager.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"
#include "Common/GameComponents/PartSys/ParticleSystemFile.h"
#include "Support/TempDir.h"

namespace {

// Writes a folder of generated particle-system files once, then measures how fast the manager
// loads them all and how fast it advances live copies of them. Both benchmarks ask for the folder
// first, because the files must be written and mounted before the manager can read them. They
// share the singleton manager, and the simulation also drives the singleton game clock, so each
// brings these to the state it needs before its measured work.
constexpr int kSystems = 1000;

// A folder of kSystems files "sys0000.psy" ... of one to four emitters with varied shapes,
// rates and lives, mounted as "Particles/".
class GeneratedParticles {
public:
    // Type registration and the mount come before the first save. The generator's seed is fixed,
    // so the files hold the same values from run to run of a build.
    GeneratedParticles() {
        render::RegisterArchiveTypes();
        partsys::RegisterArchiveTypes();
        std::filesystem::create_directories(dir_.Path());
        poly::CreateFileSystem();
        poly::GetFileSystem().Mount(
            L"Particles/", poly::CreateDiskContext(common::FromUtf8(dir_.Path().string()) + L"/"));
        std::mt19937 random(5);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < kSystems; ++i) {
            partsys::ParticleSystem system;
            // Systems have 1, 2, 3 and 4 emitters in turn, which makes 2,500 emitters in the 1,000
            // files.
            const int emitters = 1 + i % 4;
            for (int e = 0; e < emitters; ++e) {
                partsys::EmitterPtr emitter(new partsys::Emitter(L"emitter" + std::to_wstring(e)));
                emitter->Type = e % 2;
                emitter->Form = (i + e) % 6;
                emitter->TextureName = L"smoke.dds";
                emitter->Size = 0.5f + unit(random);
                // Emitters 0 to 3 get 64, 128, 256 and again 64.
                emitter->MaxParticles = 64 << (e % 3);
                emitter->Life = 0.5f + unit(random);
                emitter->EmitSpeed = 10.0f + 40.0f * unit(random);
                emitter->EmitSpread = 0.5f * unit(random);
                emitter->ParticleLife = 0.5f + 1.5f * unit(random);
                emitter->ParticleLifeSpread = 0.2f;
                emitter->ParticleSpeedSpread = 0.5f;
                emitter->GravityInfluence = unit(random);
                emitter->EmitFunc.AddNode(0.5f, 2.0f * unit(random));
                // Called once the fields and the EmitFunc node are set, so that both work from the
                // final values.
                emitter->UpdateAxes();
                emitter->BuildEmitSchedule();
                system.AddEmitter(emitter);
            }
            wchar_t name[16];
            // Four digits cover 0 to 999, and the 11 characters with their terminator fit in 16.
            // BM_SimulateSystems builds the same names, so the two formats must stay alike.
            std::swprintf(name, 16, L"sys%04d.psy", i);
            partsys::SaveParticleSystemFile(system, name);
        }
    }

private:
    testing_support::TempDir dir_;
};

GeneratedParticles& Particles() {
    static GeneratedParticles particles;
    return particles;
}

void BM_LoadSystems(benchmark::State& state) {
    Particles();
    for (auto _ : state) {
        PartSysManager::Instance().Reset();
        benchmark::DoNotOptimize(PartSysManager::Instance().GetPrototypes().size());
    }
    // This kind of rate multiplies the value by the iteration count: 1,000 systems in an iteration
    // of 50 ms show as 20,000 per second.
    state.counters["systems"] =
        benchmark::Counter(kSystems, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LoadSystems)->Unit(benchmark::kMillisecond);

void BM_SimulateSystems(benchmark::State& state) {
    Particles();
    PartSysManager& manager = PartSysManager::Instance();
    manager.Shutdown();
    manager.Reset();
    double particles = 0.0;
    for (auto _ : state) {
        // The setup is untimed. Shutting the manager down, setting the clock back to zero and
        // creating new copies keeps an iteration from carrying on with the particles of the one
        // before.
        state.PauseTiming();
        manager.Shutdown();
        GameTimer::Instance().GetClock().SetTime(0.0f);
        // Holds a pointer to each created system through all 40 steps.
        std::vector<partsys::ParticleSystemPtr> live;
        live.reserve(kSystems);
        for (int i = 0; i < kSystems; ++i) {
            wchar_t name[16];
            std::swprintf(name, 16, L"sys%04d.psy", i);
            live.push_back(manager.CreateParticleSystem(name));
        }
        state.ResumeTiming();
        for (int step = 1; step <= 40; ++step) {
            // Computed from the step number rather than summed, so rounding errors do not build
            // up; step 40 is 2.0 s. The clock is set before Update, so it agrees with the time
            // passed in.
            const float now = step * 0.05f;
            GameTimer::Instance().GetClock().SetTime(now);
            manager.Update(now);
            // A particle counts once for each step after which it is alive: 100 particles living
            // through all 40 steps add 4,000. This walk is part of the timed work.
            for (const partsys::EmitterPtr& emitter : manager.GetLiveEmitters())
                particles += emitter->GetParticles().GetCount();
        }
    }
    // The sum already covers all iterations, so a plain rate divides it by their total time, with
    // no iteration factor as in BM_LoadSystems.
    state.counters["particles"] = benchmark::Counter(particles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulateSystems)->Unit(benchmark::kMillisecond);

} // namespace
