// The particle-system manager: prototypes of every file of "Particles/", live copies, the
// trace line, replacing prototypes, and what reset and shutdown keep.
#include <boost/archive/archive_exception.hpp>

#include "../Map/LogCapture.h"
#include "PartSysTestSupport.h"

namespace partsys_test {
namespace {

using partsys::ParticleSystem;
using partsys::ParticleSystemPtr;

// Exercises the manager against real files in a temporary folder. Fixture bytes are written under
// "Particles/", and the manager turns each readable file into a prototype keyed by its path below
// that folder, either all at once in Reset or one by one when a copy is asked for.
// CreateParticleSystem clones the prototype, starts the clone and lists its emitters and light as
// live. The manager is a singleton, so the base fixture shuts it down before and after each test.
class PartSysManagerTest : public ParticleFolderTest {
protected:
    void SetUp() override {
        ParticleFolderTest::SetUp();
        smoke_ = ReadHexFixture("smoke-system.hex");
        empty_ = ReadHexFixture("empty-system.hex");
    }

    PartSysManager& Manager() { return PartSysManager::Instance(); }

    // File bytes of a system with one emitter; a prefix of them serves as a broken file.
    std::string smoke_;
    // File bytes of a system with no emitter, which can be told from the other by its emitter
    // count.
    std::string empty_;
};

TEST_F(PartSysManagerTest, ResetMakesAPrototypeOfEveryFileNamedBelowTheFolder) {
    WriteParticleFile("smoke.psy", smoke_);
    WriteParticleFile("fx/fire.psy", smoke_);
    WriteParticleFile("fx/deep/empty.dat", empty_);
    WriteParticleFile("fx/broken.psy", smoke_.substr(0, 60));
    WriteParticleFile("notes.txt", "not a particle system");
    // Reset passes over files it cannot read without throwing, so one bad file does not keep the
    // others from loading.
    Manager().Reset();
    std::vector<std::wstring> names;
    for (const auto& entry : Manager().GetPrototypes()) {
        names.push_back(entry.first);
        EXPECT_TRUE(entry.second->IsPrototype());
    }
    // Sub-folders and broken files are not loaded; any extension is.
    const std::vector<std::wstring> expected = {L"fx/deep/empty.dat", L"fx/fire.psy", L"smoke.psy"};
    // The prototypes come in the order of their names, with forward slashes between folders.
    EXPECT_EQ(expected, names);
    EXPECT_EQ(1, Manager().GetPrototypes().at(L"fx/fire.psy")->GetEmitterCount());
    // The broken file is read again when asked for, and says why it fails.
    EXPECT_THROW(Manager().CreateParticleSystem(L"fx/broken.psy"),
                 boost::archive::archive_exception);
    // A missing file and a damaged one fail with different exceptions.
    EXPECT_THROW(Manager().CreateParticleSystem(L"missing.psy"), common::io_error);
    // A failed creation leaves no entry behind, so a later call tries the file again.
    EXPECT_EQ(0u, Manager().GetPrototypes().count(L"fx/broken.psy"));
    EXPECT_EQ(0u, Manager().GetPrototypes().count(L"missing.psy"));
}

TEST_F(PartSysManagerTest, TwoCopiesOfOnePrototypeAreIndependentAndStarted) {
    SetGameTime(4.0f);
    WriteParticleFile("fx/smoke.psy", smoke_);
    // No reset came before this: the first request loads the prototype itself.
    const ParticleSystemPtr first = Manager().CreateParticleSystem(L"fx/smoke.psy");
    // Loaded once: the file may go now.
    std::filesystem::remove(ParticlePath("fx/smoke.psy"));
    const ParticleSystemPtr second = Manager().CreateParticleSystem(L"fx/smoke.psy");
    ASSERT_NE(first, second);
    EXPECT_FALSE(first->IsPrototype());
    EXPECT_TRUE(first->IsRegistered());
    const ParticleSystemPtr prototype = Manager().GetPrototypes().at(L"fx/smoke.psy");
    ASSERT_EQ(1, first->GetEmitterCount());
    const partsys::EmitterPtr a = first->GetEmitter(0);
    const partsys::EmitterPtr b = second->GetEmitter(0);
    EXPECT_NE(a, b);
    EXPECT_NE(prototype->GetEmitter(0), a);
    EXPECT_EQ(first.get(), a->GetOwner());
    EXPECT_EQ(second.get(), b->GetOwner());
    // Started at once, EmitStart 0.5 s later.
    EXPECT_FLOAT_EQ(4.5f, a->GetStartTime());
    // Starting the copy made room for the fixture's 64 particles; the prototype, never started,
    // still has none below.
    EXPECT_EQ(64, a->GetParticles().GetCapacity());
    // Only the texture object is shared.
    EXPECT_EQ(a->GetTexture(), b->GetTexture());
    // One copy moving, emitting and stopping leaves the other as it was.
    math::mat4x4 away;
    away.SetTranslation(math::vec3(100.0f, 0.0f, 0.0f));
    first->SetTransform(away);
    a->EmitParticle();
    // Stopping ends the emission but keeps the particle already made.
    first->Stop();
    EXPECT_EQ(1, a->GetParticles().GetCount());
    EXPECT_EQ(0, b->GetParticles().GetCount());
    EXPECT_FALSE(a->IsEmitting());
    EXPECT_TRUE(b->IsEmitting());
    EXPECT_EQ(math::mat4x4(), second->GetTransform());
    EXPECT_EQ(0, prototype->GetEmitter(0)->GetParticles().GetCapacity());
    // Both copies' emitters are live in the manager, in order.
    const PartSysManager::LiveEmitters expected = {a, b};
    EXPECT_EQ(expected, Manager().GetLiveEmitters());
}

TEST_F(PartSysManagerTest, ACopyClonesTheLightAndPlacesItByItsTransform) {
    SetGameTime(1.0f);
    // The system is built in memory and saved, so the light also passes through the file before it
    // is cloned.
    ParticleSystem withLight;
    render::DynamicPointLightPtr light(new render::DynamicPointLight());
    light->Life = 2.0f;
    withLight.SetLight(light, math::vec3(0.0f, 1.0f, 0.0f));
    partsys::SaveParticleSystemFile(withLight, L"lit.psy");
    const ParticleSystemPtr copy = Manager().CreateParticleSystem(L"lit.psy");
    ASSERT_NE(nullptr, copy->GetLight());
    EXPECT_NE(Manager().GetPrototypes().at(L"lit.psy")->GetLight(), copy->GetLight());
    // Only the copy's light is live; the prototype's is not listed.
    ASSERT_EQ(1u, Manager().GetLights().size());
    EXPECT_EQ(copy->GetLight(), Manager().GetLights()[0]);
    // The light's life counts from the creation of the copy, not from when it was saved or loaded.
    EXPECT_FLOAT_EQ(1.0f, copy->GetLight()->StartTime);
    math::mat4x4 transform;
    transform.SetTranslation(math::vec3(5.0f, 0.0f, 2.0f));
    copy->SetTransform(transform);
    // SetTransform moves the light at once: its offset (0, 1, 0) plus the translation (5, 0, 2).
    EXPECT_EQ(math::vec3(5.0f, 1.0f, 2.0f), copy->GetLight()->Position);
    // The light alone keeps a system without emitters alive until it goes out.
    EXPECT_TRUE(copy->IsAlive());
    // Started at 1 s with a life of 2 s, the light goes out at 3 s, so 3.5 s is past its end. The
    // clock and the update are given the same time.
    SetGameTime(3.5f);
    Manager().Update(3.5f);
    EXPECT_FALSE(copy->IsAlive());
}

// Of the four creations only the middle two happen while the event is set, so two lines are
// expected.
TEST_F(PartSysManagerTest, TheCreateTraceIsWrittenOnlyWhileItsScriptEventIsSet) {
    WriteParticleFile("smoke.psy", smoke_);
    map_test::LogCapture log;
    Manager().CreateParticleSystem(L"smoke.psy");
    // Setting the event with a null value is enough: its presence is what counts.
    ScriptEventStore::Instance().SetEvent(L"log.particles.Create", nullptr);
    Manager().CreateParticleSystem(L"smoke.psy");
    Manager().CreateParticleSystem(L"smoke.psy");
    ScriptEventStore::Instance().ClearEvent(L"log.particles.Create");
    Manager().CreateParticleSystem(L"smoke.psy");
    const std::vector<std::string> expected = {"Create PartSys(smoke.psy)",
                                               "Create PartSys(smoke.psy)"};
    EXPECT_EQ(expected, log.Lines());
}

TEST_F(PartSysManagerTest, LoadingAPrototypeAgainReplacesItForLaterCopiesOnly) {
    WriteParticleFile("fx.psy", smoke_);
    const ParticleSystemPtr before = Manager().CreateParticleSystem(L"fx.psy");
    WriteParticleFile("fx.psy", empty_);
    // A failed load keeps the prototype there is.
    WriteParticleFile("fx.psy", smoke_.substr(0, 100));
    EXPECT_THROW(Manager().LoadPrototype(L"fx.psy"), boost::archive::archive_exception);
    // The stored prototype is replaced only once the new one has loaded completely.
    EXPECT_EQ(1, Manager().GetPrototypes().at(L"fx.psy")->GetEmitterCount());
    WriteParticleFile("fx.psy", empty_);
    Manager().LoadPrototype(L"fx.psy");
    // No emitter means the copy came from the new file, not from the old prototype.
    EXPECT_EQ(0, Manager().CreateParticleSystem(L"fx.psy")->GetEmitterCount());
    // A copy has its own emitters, so replacing its prototype does not touch it.
    EXPECT_EQ(1, before->GetEmitterCount());
}

TEST_F(PartSysManagerTest, ResetKeepsTheLiveEmittersAndShutdownLetsThemGo) {
    WriteParticleFile("smoke.psy", smoke_);
    Manager().Reset();
    const ParticleSystemPtr copy = Manager().CreateParticleSystem(L"smoke.psy");
    // The second reset rebuilds the prototypes from the folder, which gives one entry again, while
    // the live list still holds just the copy's emitter.
    Manager().Reset();
    EXPECT_EQ(1u, Manager().GetLiveEmitters().size());
    EXPECT_EQ(1u, Manager().GetPrototypes().size());
    Manager().Shutdown();
    EXPECT_TRUE(Manager().GetLiveEmitters().empty());
    EXPECT_TRUE(Manager().GetPrototypes().empty());
    // The copy still holds its own emitter; creating works without a reset.
    EXPECT_EQ(1, copy->GetEmitterCount());
    // After a shutdown the prototype is simply loaded again on request.
    EXPECT_EQ(1, Manager().CreateParticleSystem(L"smoke.psy")->GetEmitterCount());
}

// Uses a store of its own, so events set in the shared one play no part.
TEST(ScriptEventStoreTest, EventsAreFoundByTheirExactNameAndNeverByTheEmptyOne) {
    ScriptEventStore store;
    EXPECT_FALSE(store.IsEventPresent(L"a"));
    store.SetEvent(L"a", nullptr);
    // Setting the empty name is accepted but has no effect that a lookup can see.
    store.SetEvent(L"", nullptr);
    EXPECT_TRUE(store.IsEventPresent(L"a"));
    // Names are case-sensitive.
    EXPECT_FALSE(store.IsEventPresent(L"A"));
    EXPECT_FALSE(store.IsEventPresent(L""));
    store.ClearEvent(L"a");
    EXPECT_FALSE(store.IsEventPresent(L"a"));
}

} // namespace
} // namespace partsys_test
