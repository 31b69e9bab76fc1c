// Detonations, effects and shells as the game drives them, ticked by Live then ApplyChanges.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/Descs/EffectDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ShellDesc.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/GameObjects/World/Effect.h"
#include "Common/GameComponents/GameObjects/World/Shell.h"
#include "Common/GameComponents/GameObjects/World/Stand.h"
#include "Common/GameComponents/GameObjects/World/Trigger.h"
#include "Common/GameComponents/Map/DebugShapeBatch.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"
#include "Common/GameComponents/PartSys/ParticleSystemFile.h"
#include "WorldKinds.h"

#include <gtest/gtest.h>

namespace {

using object_testing::WorldKinds;
using Remains = objects::GameObject::Remains;
namespace of = objects::object_flags;

// Tests change the descs in place and do not put them back, so they count on each fixture's world_
// starting from fresh ones: one test sets a detonation's TimeToLive to 20 while another expects
// the 2 that a plain desc gives.
class TransientKinds : public ::testing::Test {
protected:
    WorldKinds world_;

    // Hands out the desc itself, so an assignment through it reaches the detonations that use that
    // desc. The cast is unchecked: kDetonation has to name a detonation's desc.
    static objects::DetonationDesc& DetonationDesc() {
        return static_cast<objects::DetonationDesc&>(WorldKinds::Desc(WorldKinds::kDetonation));
    }
};

// Detonation ------------------------------------------------------------------------------

TEST_F(TransientKinds, ADetonationOfNoLifetimeExplodesAndDiesOnItsSecondTick) {
    // With the plain desc both counters start at 2. The first tick takes TimeToDamage to 1 and
    // leaves the detonation alive; the second takes it to 0, which sets off the blast and marks
    // the object as dying.
    auto detonation = WorldKinds::Make<objects::Detonation>(WorldKinds::kDetonation);
    EXPECT_EQ(detonation->TimeToDamage, 2);
    EXPECT_EQ(detonation->TimeToLive, 2);
    EXPECT_EQ(detonation->Caliber, -1.0f);
    EXPECT_EQ(detonation->Category, 1);
    detonation->Start(nullptr, 3, 40.0f);
    WorldKinds::Tick(1, {detonation.get()});
    EXPECT_EQ(detonation->TimeToDamage, 1);
    EXPECT_FALSE(detonation->IsDyingOrDead());
    WorldKinds::Tick(2, {detonation.get()});
    EXPECT_EQ(detonation->TimeToDamage, 0);
    EXPECT_TRUE(detonation->GameObjectFlags & of::kDying);
    // The blast credited the detonation itself and let go of it.
    EXPECT_EQ(detonation->Attacker, nullptr);
}

TEST_F(TransientKinds, SetTimeToDamageTakesAtLeastOneTickAndStretchesTheLifetime) {
    DetonationDesc().TimeToLive = 20;
    struct Case {
        std::int32_t ticks;
        std::int32_t damage;
        std::int32_t life;
    };
    // The ticks are raised to at least 1, so 0 and -5 both give 1. The lifetime then grows only if
    // the damage would come after it: 50 lifts the life from 20 to 50, while 7 leaves it at 20.
    for (const Case c : {Case{0, 1, 20}, Case{-5, 1, 20}, Case{50, 50, 50}, Case{7, 7, 20}}) {
        SCOPED_TRACE(c.ticks);
        // A new detonation for each case, because a stretched lifetime stays: after the case of 50
        // the next one would start from 50 instead of 20.
        auto detonation = WorldKinds::Make<objects::Detonation>(WorldKinds::kDetonation);
        detonation->SetTimeToDamage(c.ticks);
        EXPECT_EQ(detonation->TimeToDamage, c.damage);
        EXPECT_EQ(detonation->TimeToLive, c.life);
    }
}

TEST_F(TransientKinds, TheTerrainTypePicksTheParticlesOfItsEntryOrTheObjectOnes) {
    // Particle files that do not exist: Start fails on the one it picked, before the terrain
    // type is taken.
    DetonationDesc().Terrains[11].ParticleSystems = {L"Terrain11.ps"};
    // The fallback list. Type 11 has an entry with particles of its own, while 14 and -1 have none
    // and so use this one; -1 also shows that a negative type must not be used as an index.
    DetonationDesc().ObjectParticles = {L"Object.ps"};
    struct Case {
        std::int32_t terrain;
        const char* picked;
    };
    for (const Case c : {Case{11, "Terrain11.ps"}, Case{14, "Object.ps"}, Case{-1, "Object.ps"}}) {
        SCOPED_TRACE(c.terrain);
        auto detonation = WorldKinds::Make<objects::Detonation>(WorldKinds::kDetonation);
        try {
            detonation->Start(nullptr, c.terrain, -1.0f);
            ADD_FAILURE() << "the particle system loaded";
        } catch (const common::exception& error) {
            // The error text names the file that could not be loaded, and that is how the test
            // learns which list Start chose.
            EXPECT_NE(std::string(error.what()).find(c.picked), std::string::npos) << error.what();
        }
        EXPECT_EQ(detonation->TerrainType, 0);
    }
    // An entry without particles starts without any, and takes the terrain type.
    auto plain = WorldKinds::Make<objects::Detonation>(WorldKinds::kDetonation);
    // Read after Make, so that a changed state can only come from the draw in Start.
    const std::uint32_t before = math::GetGameRandom().GetState();
    plain->Start(nullptr, 4, 12.5f);
    EXPECT_NE(math::GetGameRandom().GetState(), before); // drawn even so
    EXPECT_EQ(plain->TerrainType, 4);
    EXPECT_EQ(plain->Caliber, 12.5f);
    EXPECT_TRUE(plain->RenderFlags & objects::render_flags::kShown);
    EXPECT_TRUE(plain->GetParticleSystems().empty());
}

// The player's alliance decides whether the shooter is credited. With alliance 0 the detonation
// keeps neither attacker nor player; with alliance 7 it takes both from the shooter.
TEST_F(TransientKinds, AnAttackerWithoutAllianceLeavesTheDetonationItsOwnOwner) {
    auto neutral = object_testing::ObjectWorld::AddPlayer(1, 0);
    auto allied = object_testing::ObjectWorld::AddPlayer(2, 7);
    auto shooter = object_testing::ObjectWorld::MakeUnit();
    shooter->SetPlayer(neutral);
    auto first = WorldKinds::Make<objects::Detonation>(WorldKinds::kDetonation);
    first->Start(shooter, 0, -1.0f);
    EXPECT_EQ(first->Attacker, nullptr);
    EXPECT_EQ(first->GetPlayer(), objects::GetNullPlayer());

    shooter->SetPlayer(allied);
    auto second = WorldKinds::Make<objects::Detonation>(WorldKinds::kDetonation);
    second->Start(shooter, 0, -1.0f);
    EXPECT_EQ(second->Attacker, shooter);
    EXPECT_EQ(second->GetPlayer(), allied);
    // Deactivate has to drop the attacker, or the detonation would go on holding a reference to
    // the shooter after it has left play.
    second->Deactivate();
    EXPECT_EQ(second->Attacker, nullptr);
}

TEST_F(TransientKinds, TheSplashHurtsTheZonesTheSphereTouchesByTheirCloseness) {
    WorldKinds::GiveModel(WorldKinds::kStand, {L"", {}, {L"all"}, {L"zone"}});
    auto stand = WorldKinds::Make<objects::Stand>(WorldKinds::kStand);
    // Handed to Splash together with the near stand, so its untouched health shows that Splash
    // tests the distance itself and does not rely on its caller to choose the objects.
    auto far = WorldKinds::Make<objects::Stand>(WorldKinds::kStand, {40.0f, 0.0f, 0.0f});
    auto detonation =
        WorldKinds::Make<objects::Detonation>(WorldKinds::kDetonation, {0.0f, 0.0f, 2.0f});
    // Closeness is one minus distance over radius: the nearest point is 1 away and the radius is
    // 10, so 0.9 of the 100 damage lands and the stand is left with 10 health.
    detonation->Splash({stand, far});
    // The zone's nearest point (0, 0, 1) lies a tenth of the radius from the centre.
    EXPECT_NEAR(stand->Health, 100.0f - 0.9f * 100.0f, 1e-3f);
    EXPECT_EQ(far->Health, 100.0f);
    // The radius is read from the desc at the time of the splash. With a radius of zero there is
    // no closeness to work out, and the stand must keep its 10 health instead of taking a NaN or a
    // second hit.
    DetonationDesc().Radius = 0.0f;
    detonation->Splash({stand});
    EXPECT_NEAR(stand->Health, 10.0f, 1e-3f);
}

TEST_F(TransientKinds, UnderTheRingFlagADetonationShowsItsBlastRadius) {
    DetonationDesc().Radius = 6.0f;
    auto detonation =
        WorldKinds::Make<objects::Detonation>(WorldKinds::kDetonation, {10.0f, 1.0f, 2.0f});
    map::DebugShapeBatch batch;
    detonation->RenderDebugInfo(batch);
    EXPECT_TRUE(batch.GetLineMeshes().empty()) << "nothing without the flag";
    // The flags are global and looked at on each render, so the same detonation that drew nothing
    // a moment ago now adds its ring to the same batch.
    objects::DebugFlags() = objects::debug_flags::kDetonationRings;
    detonation->RenderDebugInfo(batch);
    ASSERT_EQ(batch.GetLineMeshes().size(), 1u);
    const geometry::Mesh& ring = batch.GetLineMeshes()[0];
    // Ten points joined into a closed ring make ten lines of two indices each, hence 20. The first
    // point lies one radius along x from the centre: 10 + 6 = 16, with y and z unchanged.
    ASSERT_EQ(ring.GetVertexBuffer().GetSize(), 10u);
    EXPECT_EQ(ring.GetIndexBuffer().GetSize(), 20u);
    EXPECT_EQ(ring.GetVertexBuffer().GetPosition(0), (math::vec3{16.0f, 1.0f, 2.0f}));
    std::uint32_t colour = 0;
    // The colour follows the three position floats, so it starts 12 bytes into the vertex. Copying
    // the bytes avoids reading an integer through a pointer of another type. Vertex 9 is the last
    // one, so the colour is known to reach the end of the ring.
    std::memcpy(&colour, ring.GetVertexBuffer().GetVertex(9) + 12, 4);
    EXPECT_EQ(colour, 0xFFFF0000u);
    objects::DebugFlags() = 0;
}

// Effect ----------------------------------------------------------------------------------

TEST_F(TransientKinds, AnEffectWithThreeTicksTickedFromOneHundredAndOneDiesAtOneHundredThree) {
    auto effect = WorldKinds::Make<objects::Effect>(WorldKinds::kEffect);
    effect->Activate();
    // Placed on the map at tick 100.
    effect->CurrentStateRef().Epoch = 100;
    // Both states get the epoch, so that tick 101 counts as one tick passed and not as a hundred
    // and one, which would use up the lifetime at once.
    effect->NextStateRef().Epoch = 100;
    for (std::int32_t tick = 101; tick <= 103; ++tick) {
        // Asked before the tick, so the last pass still finds the effect alive after tick 102.
        // TimeToLive runs 2, 1, 0 over the ticks 101, 102 and 103.
        EXPECT_FALSE(effect->IsDyingOrDead()) << tick;
        WorldKinds::Tick(tick, {effect.get()});
        EXPECT_EQ(effect->TimeToLive, 103 - tick);
    }
    EXPECT_TRUE(effect->GameObjectFlags & of::kDying);
    // The one created object is the effect itself.
    EXPECT_EQ(WorldKinds::Created().size(), 1u); // no remains
}

TEST_F(TransientKinds, AnEffectOfNoLifetimeNeverDiesByItself) {
    // Zero means no limit here, not an end on the first tick.
    static_cast<objects::EffectDesc&>(WorldKinds::Desc(WorldKinds::kEffect)).TimeToLive = 0;
    auto effect = WorldKinds::Make<objects::Effect>(WorldKinds::kEffect);
    for (std::int32_t tick = 1; tick <= 50; ++tick)
        WorldKinds::Tick(tick, {effect.get()});
    EXPECT_FALSE(effect->IsDyingOrDead());
}

TEST_F(TransientKinds, AnEffectWhoseOnlyParticleNameIsEmptyAttachesNothing) {
    static_cast<objects::EffectDesc&>(WorldKinds::Desc(WorldKinds::kEffect)).ParticleSystems = {
        L""};
    // Read before Make, unlike in the detonation's test: an effect picks its particles while it is
    // being made, with no separate Start, and it draws a random number even when the picked name
    // is empty.
    const std::uint32_t before = math::GetGameRandom().GetState();
    auto effect = WorldKinds::Make<objects::Effect>(WorldKinds::kEffect);
    EXPECT_TRUE(effect->GetParticleSystems().empty());
    EXPECT_NE(math::GetGameRandom().GetState(), before);
}

// Shell -----------------------------------------------------------------------------------

TEST_F(TransientKinds, AShellLaunchedAlongXReachesItsTargetsHeightAfterItsFlightTime) {
    auto gun = object_testing::ObjectWorld::MakeUnit();
    // The launch tick is taken from the gun's current epoch, so 42 has to come back from
    // GetLaunchTick.
    gun->CurrentStateRef().Epoch = 42;
    auto shell = WorldKinds::Make<objects::Shell>(WorldKinds::kShell, {0.0f, 4.0f, 0.0f});
    EXPECT_EQ(shell->GetHalfGravity(), (math::vec3{0.0f, -0.5f, 0.0f}));
    // The shell was made at height 4 and yet its flight starts at 5, one unit higher; the target
    // is laid out from that start so that both ends are level.
    const math::vec3 start{0.0f, 5.0f, 0.0f};
    const math::vec3 target = start + math::vec3{100.0f, 0.0f, 0.0f};
    shell->Launch(gun, WorldKinds::kDetonation, {1.0f, 0.0f, 0.0f}, target, {});
    EXPECT_EQ(shell->GetStart(), start);
    EXPECT_EQ(shell->GetLaunchTick(), 42);
    // Launch replaces the half gravity the shell was made with, -0.5, by -0.25, and the arc below
    // is worked out with the new value.
    EXPECT_EQ(shell->GetHalfGravity(), (math::vec3{0.0f, -0.25f, 0.0f}));
    EXPECT_EQ(shell->GetExplosionDesc(), WorldKinds::kDetonation);
    EXPECT_EQ(shell->Attacker, gun);
    EXPECT_TRUE(shell->GameObjectFlags & of::kStateChanged);
    // Launch writes the velocity into the next state. The flight lasts 100 / 15 = 6.67 ticks, and
    // to end at its starting height the shell must climb with 0.25 x 6.67 = 1.6667 per tick.
    const math::vec3 velocity = shell->LeafNextState().Velocity;
    EXPECT_FLOAT_EQ(velocity.x, 15.0f);
    EXPECT_NEAR(velocity.y, 1.6667f, 1e-4f);
    const float flight = 100.0f / 15.0f;
    EXPECT_NEAR(flight, 6.67f, 0.01f);
    // The flight's path: start + (velocity + half gravity x t) x t.
    const math::vec3 landing = start + (velocity + shell->GetHalfGravity() * flight) * flight;
    EXPECT_NEAR(landing.y, start.y, 1e-4f);
    EXPECT_NEAR(landing.x, target.x, 1e-3f);
}

// The flight time is the horizontal distance over the horizontal speed. In both cases that speed
// is zero, so no time can be worked out, and Launch sets off the explosion at the target instead
// of starting a flight.
TEST_F(TransientKinds, AShellWithoutHorizontalFlightGoesOffAtOnceAtItsTarget) {
    auto gun = object_testing::ObjectWorld::MakeUnit();
    struct Case {
        const char* name;
        float speed;
        math::vec3 direction;
    };
    const Case cases[] = {
        {"straight down", 15.0f, {0.0f, -1.0f, 0.0f}},
        {"no speed", 0.0f, {1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        static_cast<objects::ShellDesc&>(WorldKinds::Desc(WorldKinds::kShell)).Speed = c.speed;
        auto shell = WorldKinds::Make<objects::Shell>(WorldKinds::kShell);
        // Detonations of earlier cases are still listed, so the test compares against the count
        // before this launch.
        const std::size_t before = WorldKinds::CreatedOf<objects::Detonation>().size();
        shell->Launch(gun, WorldKinds::kDetonation, c.direction, {3.0f, 0.0f, 9.0f}, {});
        EXPECT_TRUE(shell->GameObjectFlags & of::kDying);
        const auto detonations = WorldKinds::CreatedOf<objects::Detonation>();
        ASSERT_EQ(detonations.size(), before + 1);
        EXPECT_EQ(detonations.back()->GetPosition(), (math::vec3{3.0f, 0.0f, 9.0f}));
        // A division by the zero speed would show up here as a NaN in the climb.
        EXPECT_FALSE(std::isnan(shell->LeafNextState().Velocity.y));
    }
}

TEST_F(TransientKinds, ADetonatingShellStartsItsExplosionByWhatItHit) {
    auto gun = object_testing::ObjectWorld::MakeUnit();
    auto house = WorldKinds::Make<objects::Trigger>(object_testing::ObjectWorld::kTrigger);
    // The house and the other object are both triggers, so the category alone makes the difference
    // between kinds 11 and 14.
    house->Category = 4;
    auto other = WorldKinds::Make<objects::Trigger>(object_testing::ObjectWorld::kTrigger);
    struct Case {
        const char* name;
        objects::GameObjectPtr hit;
        std::int32_t kind;
    };
    // What was hit becomes the terrain type of the explosion. The null object counts as ground
    // just like a null pointer, although it is a real object and would otherwise fall under 14.
    const Case cases[] = {
        {"unit", gun, 10},           {"house", house, 11},
        {"other object", other, 14}, {"the null object", objects::GetNullGameObject(), 0},
        {"ground", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shell = WorldKinds::Make<objects::Shell>(WorldKinds::kShell, {1.0f, 2.0f, 3.0f});
        shell->Launch(gun, WorldKinds::kDetonation, {1.0f, 0.0f, 0.0f}, {50.0f, 2.0f, 3.0f}, {});
        // The explosion appears where the shell is, at (1, 2, 3), and not at the target it was
        // launched towards.
        shell->Detonate(gun, c.hit);
        EXPECT_TRUE(shell->GameObjectFlags & of::kDying);
        const auto detonation = WorldKinds::CreatedOf<objects::Detonation>().back();
        EXPECT_EQ(detonation->TerrainType, c.kind);
        EXPECT_EQ(detonation->GetPosition(), (math::vec3{1.0f, 2.0f, 3.0f}));
    }
}

// Each trace of a shell's desc drags a trail at its locator; traces need a model that has the
// locators.
TEST_F(TransientKinds, AShellDragsATrailAtEachTracesLocatorOfItsModel) {
    auto& desc = static_cast<objects::ShellDesc&>(WorldKinds::Desc(WorldKinds::kShell));
    desc.Traces = {{0, L"trail.ps", L"locator_trail"}};
    // Gives the text of the error that making a shell ends with. If none is thrown it gives
    // "(made)", which holds neither of the expected messages, so a shell that is made by mistake
    // fails the check.
    const auto failure = [] {
        try {
            WorldKinds::Make<objects::Shell>(WorldKinds::kShell);
        } catch (const common::failure& error) { return common::ToUtf8(error.GetText()); }
        return std::string("(made)");
    };
    EXPECT_NE(failure().find("Shells/shell.dsc should be model object"), std::string::npos);
    desc.ModelFile = L"shell.xmdl";
    // A model without locators gets past the first check and fails on the second, which names the
    // trace by its index.
    WorldKinds::GiveModel(WorldKinds::kShell, {});
    EXPECT_NE(failure().find("Incorrect TraceLocator(0) in Shells/shell.dsc"), std::string::npos);

    WorldKinds::GiveModel(WorldKinds::kShell, {L"", {{L"locator_trail", -1, {0.0f, 0.0f, -1.0f}}}});
    // The trail is loaded from disk as the shell is made, so the folder and the file have to be
    // there before Make.
    std::filesystem::create_directories(world_.Root() / "Media/Particles");
    partsys::SaveParticleSystemFile(partsys::ParticleSystem(), L"trail.ps");
    auto shell = WorldKinds::Make<objects::Shell>(WorldKinds::kShell);
    ASSERT_EQ(shell->GetTrails().size(), 1u);
    math::mat4x4 pose;
    pose.SetTranslation({5.0f, 0.0f, 0.0f});
    // The trail sits at its locator as moved by the pose: (0, 0, -1) shifted by (5, 0, 0) gives
    // (5, 0, -1).
    shell->UpdateAttachedParticles(pose);
    EXPECT_EQ(shell->GetTrails()[0]->GetTransform().GetTranslation(),
              (math::vec3{5.0f, 0.0f, -1.0f}));
}

TEST_F(TransientKinds, ShellExplosionErrorsAreLogged) {
    auto gun = object_testing::ObjectWorld::MakeUnit();
    struct Case {
        const wchar_t* explosion;
        const char* line;
    };
    const Case cases[] = {
        {L"", "Empty ExplosionDesc"},
        {L"Detonations/missing.dsc", "Incorrect ExplosionDesc(Detonations/missing.dsc): "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new capture for each case, so that a line logged by the first cannot satisfy the
        // second. It opens before Launch and so covers both Launch and Detonate.
        testing_support::LogCapture log;
        auto shell = WorldKinds::Make<objects::Shell>(WorldKinds::kShell);
        shell->Launch(gun, c.explosion, {1.0f, 0.0f, 0.0f}, {50.0f, 0.0f, 0.0f}, {});
        // A bad explosion name costs the explosion only: nothing is thrown, and the shell still
        // has to die.
        shell->Detonate(gun, nullptr);
        EXPECT_NE(log.Text().find(c.line), std::string::npos) << log.Text();
        EXPECT_TRUE(shell->GameObjectFlags & of::kDying);
    }
}

} // namespace
