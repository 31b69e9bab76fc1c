#pragma once
// A root file system whose "Particles/" is a fresh folder, the archive registrations of the
// particle classes, the game clock set by hand, and sample systems.
#include <filesystem>
#include <sstream>
#include <string>

#include <boost/serialization/nvp.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/EngineArchiveTypes.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/PartSys/PartSysArchiveTypes.h"
#include "Common/GameComponents/PartSys/PartSysManager.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"
#include "Common/GameComponents/PartSys/ParticleSystemFile.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"
#include "Support/HexText.h"
#include "Support/TempDir.h"

namespace partsys_test {

inline void EnsureRegistered() {
    static const bool registered = [] {
        render::RegisterArchiveTypes();
        partsys::RegisterArchiveTypes();
        return true;
    }();
    (void)registered;
}

// The game time the emitters read, in seconds.
inline void SetGameTime(float seconds) {
    GameTimer::Instance().GetClock().SetTime(seconds);
}

inline std::string ReadFixture(const std::string& name) {
    const std::string text =
        testing_support::ReadFileBytes(std::string(HV3_TEST_DATA_DIR) + "/partsys/" + name);
    if (text.empty()) throw std::runtime_error("missing fixture " + name);
    return text;
}

// The bytes of a fixture written as hex text.
inline std::string ReadHexFixture(const std::string& name) {
    return testing_support::DecodeHexText(ReadFixture(name), name);
}

// The system as the root item "ParticleSystem" of an in-memory archive, and back.
template <class Archive>
std::string SaveRecord(const partsys::ParticleSystem& system) {
    EnsureRegistered();
    std::ostringstream out;
    {
        Archive archive(out);
        archive << boost::serialization::make_nvp("ParticleSystem", system);
    }
    return out.str();
}

template <class Archive>
partsys::ParticleSystemPtr LoadRecord(const std::string& bytes) {
    EnsureRegistered();
    partsys::ParticleSystemPtr system(new partsys::ParticleSystem());
    Archive archive(bytes.data(), bytes.size());
    archive >> boost::serialization::make_nvp("ParticleSystem", *system);
    return system;
}

// One emitter "Smoke" whose items differ from the defaults where a mix-up would show: the
// spread and deviation are 90 and 30 degrees on file.
inline partsys::EmitterPtr SmokeEmitter() {
    partsys::EmitterPtr emitter(new partsys::Emitter(L"Smoke"));
    emitter->Type = 1;
    emitter->Form = 2;
    emitter->TextureName = L"smoke.dds";
    emitter->Technique = 1;
    emitter->Size = 2.0f;
    emitter->Center = math::vec3(1.0f, 2.0f, 3.0f);
    emitter->MaxParticles = 64;
    emitter->Life = 2.0f;
    emitter->EmitStart = 0.5f;
    emitter->Loop = false;
    emitter->EmitSpeed = 10.0f;
    emitter->EmitSpread = 1.5707964f;
    emitter->EmitDeviation = 0.5235988f;
    emitter->ParticleLife = 3.0f;
    emitter->GravityInfluence = 0.25f;
    emitter->Deceleration = 2.0f;
    emitter->RandomDirection = false;
    emitter->ParticleLifeSpread = 0.5f;
    emitter->ImageId = -1;
    emitter->WindInfluence = 0.75f;
    emitter->EmitFunc.AddNode(0.5f, 0.0f);
    emitter->UpdateAxes();
    emitter->BuildEmitSchedule();
    return emitter;
}

inline partsys::ParticleSystemPtr SmokeSystem() {
    partsys::ParticleSystemPtr system(new partsys::ParticleSystem());
    system->AddEmitter(SmokeEmitter());
    system->SetTimeScale(0.5f);
    return system;
}

// A root file system whose "Particles/" is a fresh folder on disk; the manager and the script
// events start empty.
class ParticleFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureRegistered();
        std::filesystem::create_directories(dir_ / "Particles");
        poly::CreateFileSystem();
        poly::GetFileSystem().Mount(L"Particles/", poly::CreateDiskContext(Root() + L"Particles/"));
        PartSysManager::Instance().Shutdown();
        ScriptEventStore::Instance().ClearEvent(L"log.particles.Create");
        SetGameTime(0.0f);
    }
    void TearDown() override {
        PartSysManager::Instance().Shutdown();
        ScriptEventStore::Instance().ClearEvent(L"log.particles.Create");
        poly::CreateFileSystem();
    }

    std::wstring Root() const { return common::FromUtf8(dir_.Path().string()) + L"/"; }
    std::filesystem::path ParticlePath(const std::string& name) const {
        return dir_ / "Particles" / name;
    }
    void WriteParticleFile(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(ParticlePath(name).parent_path());
        testing_support::WriteFileBytes(ParticlePath(name), bytes);
    }
    std::string ReadParticleFile(const std::string& name) const {
        return testing_support::ReadFileBytes(ParticlePath(name));
    }

    testing_support::TempDir dir_;
};

} // namespace partsys_test
