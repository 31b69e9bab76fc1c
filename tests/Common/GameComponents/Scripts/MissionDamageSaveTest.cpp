// A mission of real unit kinds saved while its tanks are hit (one burning with a track down,
// one only damaged) is loaded and saved by the built tool as it was saved here, and loaded
// again here with the damage where it was: the parts, their timers, the looks.
#include <cstdint>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

using objects::DamagePartKind;
namespace rf = objects::runtime_flags;

constexpr const wchar_t* kMdsTank = L"Units/tank.dsc";
// Groups and zones of desc_testing::TankShape.
constexpr int kMdsTrack = 5;
// Group 5 is expected to be hidden, and group 6 shown in its place, once the left track is broken.
constexpr int kMdsTrackDestroyed = 6;
// The zone tells OnDirectHit where the tank is struck: here a hit on the back reaches the engine,
// and one on the left reaches the track.
constexpr int kMdsBack = 1;
constexpr int kMdsLeft = 2;

class MissionDamageSave : public mission_testing::ToolResaveWorld {
protected:
    // A tank of health 1000 and armour 1 (a direct hit within 10 does half its power).
    void SetUp() override {
        world_.SaveModel(L"tank.xmdl", desc_testing::TankShape());
        boost::intrusive_ptr<objects::VehicleDesc> tank(new objects::VehicleDesc);
        tank->Name = L"Tank";
        tank->Health = 1000.0f;
        tank->Fuel = 40;
        tank->Armour = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
        tank->ModelFile = L"tank.xmdl";
        WriteDesc(kMdsTank, tank);
    }

    // Holds plain copied values, so a snapshot taken before the save can still be compared after
    // the mission has been loaded again.
    struct PartsSeen {
        float health;
        float engineDamage;
        float trackDamage;
        float hullDamage;
        std::int32_t fireTimer;
        std::int32_t trackTimer;
        std::uint32_t flags;
        bool trackShown;
        bool brokenTrackShown;
        float ashes;
    };
    static PartsSeen Seen(objects::Unit& tank) {
        objects::UnitDamageParts& parts = tank.PartDamage;
        const objects::ObjectModel& model = tank.GetModel();
        // The initialiser below is positional, so its order must match the fields of PartsSeen.
        // RuntimeFlags is masked to the two flags the hits should set, which keeps unrelated flags
        // out of the comparison.
        return {tank.Health,
                parts.FindPart(DamagePartKind::Engine)->Damage,
                parts.FindPart(DamagePartKind::LeftTrack)->Damage,
                parts.FindPart(DamagePartKind::Hull)->Damage,
                parts.Timers[objects::UnitDamageParts::EngineFireTimer],
                parts.Timers[objects::UnitDamageParts::LeftTrackTimer],
                tank.RuntimeFlags & (rf::kEngineOnFire | rf::kLeftTrackDestroyed),
                model.IsGroupVisible(kMdsTrack),
                model.IsGroupVisible(kMdsTrackDestroyed),
                parts.AshesValue};
    }
    // Floats are compared exactly, since a load should bring back the stored values and not near
    // ones. EXPECT rather than ASSERT lets one run report every field that differs.
    static void ExpectSame(const PartsSeen& seen, const PartsSeen& expected) {
        EXPECT_EQ(seen.health, expected.health);
        EXPECT_EQ(seen.engineDamage, expected.engineDamage);
        EXPECT_EQ(seen.trackDamage, expected.trackDamage);
        EXPECT_EQ(seen.hullDamage, expected.hullDamage);
        EXPECT_EQ(seen.fireTimer, expected.fireTimer);
        EXPECT_EQ(seen.trackTimer, expected.trackTimer);
        EXPECT_EQ(seen.flags, expected.flags);
        EXPECT_EQ(seen.trackShown, expected.trackShown);
        EXPECT_EQ(seen.brokenTrackShown, expected.brokenTrackShown);
        EXPECT_EQ(seen.ashes, expected.ashes);
    }
};

TEST_F(MissionDamageSave, TheToolKeepsEveryByteAndTheDamageStaysWhereItWas) {
    WriteMission([](const PlayerPtr& player) {
        return std::vector<objects::GameObjectPtr>{MakeObject(kMdsTank, {10, 0, 10}, player),
                                                   MakeObject(kMdsTank, {30, 0, 10}, player)};
    });
    Load();
    const auto burning = UnitById(1);
    const auto damaged = UnitById(2);
    ASSERT_TRUE(burning && damaged);
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    driver.Run(5);
    // 30 sets the engine (limit 20) on fire, 110 breaks the left track (limit 100).
    burning->OnDirectHit(nullptr, 60.0f, 0.0f, kMdsBack, {}, 5.0f);
    burning->OnDirectHit(nullptr, 220.0f, 0.0f, kMdsLeft, {}, 5.0f);
    // A loss of 40 out of 1000 health is 0.04, the AshesValue looked for at the end.
    damaged->TakeDamage(nullptr, 40.0f);
    driver.Run(20);
    const PartsSeen played = Seen(*burning);
    // These asserts stop the test if the tank is not burning with its track down, since comparing
    // an unhurt tank after the load would prove little.
    ASSERT_EQ(played.flags, rf::kEngineOnFire | rf::kLeftTrackDestroyed);
    // The 20 ticks since the hit have already run off the timer: 580 fits a start of 600 less one
    // a tick. A load that started the fire afresh would not give this value.
    ASSERT_EQ(played.fireTimer, 580);
    ASSERT_FALSE(played.trackShown);
    ASSERT_TRUE(played.brokenTrackShown);
    const float damagedHealth = damaged->Health;

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    // Looked up by id again, as burning and damaged still point at the units from before the
    // reload.
    const auto reloaded = UnitById(1);
    ASSERT_TRUE(reloaded);
    ExpectSame(Seen(*reloaded), played);
    EXPECT_FALSE(reloaded->CanMove());
    EXPECT_EQ(UnitById(2)->Health, damagedHealth);
    // 0.04 has no exact float, so a few rounding steps are allowed here, while the health above is
    // compared with the very value recorded.
    EXPECT_FLOAT_EQ(UnitById(2)->PartDamage.AshesValue, 0.04f);
}

} // namespace
