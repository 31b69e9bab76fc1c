#include "Common/GameComponents/Scripts/Mission.h"

#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Scripts/MissionFile.h"
#include "MissionPlayWorld.h"

#include <gtest/gtest.h>

// A mission played until its tank burns with a track down, saved, and loaded again with the
// damage where it was: the parts, their timers, the looks; every further load and save gives
// the same bytes.
namespace {

using objects::DamagePartKind;
using unit_testing::UnitWorld;
namespace rf = objects::runtime_flags;

// The tank's model groups and zones, in model order.
enum MdsGroup { MdsAll, MdsBody, MdsBodyDestroyed, MdsTrack, MdsTrackDestroyed };
enum MdsZone { MdsFront, MdsBack, MdsLeft };

class MissionDamageSave : public mission_testing::MissionPlayWorld {
protected:
    // The truck's desc file made a tank's, with its model file.
    MissionDamageSave() {
        desc_testing::ModelShape shape;
        shape.groups = {L"all", L"body", L"body_destroyed", L"track_left", L"track_left_destroyed"};
        shape.damageZones = {L"damagezone_front", L"damagezone_back", L"damagezone_left"};
        world_.SaveModel(L"tank.xmdl", shape);
        boost::intrusive_ptr<objects::VehicleDesc> tank(&UnitWorld::TruckDesc());
        tank->Health = 1000.0f;
        tank->Armour = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
        tank->ModelFile = L"tank.xmdl";
        world_.WriteDesc(UnitWorld::kTruck, tank);
    }

    void WriteMission() {
        const boost::intrusive_ptr<objects::Player> player = StartMission();
        const auto tank = UnitWorld::MakeTruck({10, 0, 10});
        tank->SetPlayer(player);
        tankId_ = tank->Id;
        WriteMissionOf({tank});
    }

    boost::intrusive_ptr<objects::Unit> Tank() const { return UnitOnMap(tankId_); }

    struct PartsSeen {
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
        return {parts.FindPart(DamagePartKind::Engine)->Damage,
                parts.FindPart(DamagePartKind::LeftTrack)->Damage,
                parts.FindPart(DamagePartKind::Hull)->Damage,
                parts.Timers[objects::UnitDamageParts::EngineFireTimer],
                parts.Timers[objects::UnitDamageParts::LeftTrackTimer],
                tank.RuntimeFlags & (rf::kEngineOnFire | rf::kLeftTrackDestroyed),
                model.IsGroupVisible(MdsTrack),
                model.IsGroupVisible(MdsTrackDestroyed),
                parts.AshesValue};
    }
    static void ExpectSame(const PartsSeen& seen, const PartsSeen& expected) {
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

    std::int32_t tankId_ = 0;
};

TEST_F(MissionDamageSave, AMissionSavedWhileATankBurnsWithATrackDownLoadsWithItsDamage) {
    WriteMission();
    Load();
    const auto tank = Tank();
    ASSERT_TRUE(tank);
    map_test::BuildGrid(map::GameMap::Instance().GetGridMap(), 8, 8, 10.0f,
                        [](map::Cell& cell, std::int32_t, std::int32_t) {
                            cell.VehiclePassability = 10;
                            cell.HumanPassability = 10;
                        });
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    driver.Run(5);
    // Within 10 a direct hit on armour 1 does half its power: 30 sets the engine (limit 20)
    // on fire, 110 breaks the left track (limit 100).
    tank->OnDirectHit(nullptr, 60.0f, 0.0f, MdsBack, {}, 5.0f);
    tank->OnDirectHit(nullptr, 220.0f, 0.0f, MdsLeft, {}, 5.0f);
    driver.Run(20);
    const PartsSeen played = Seen(*tank);
    ASSERT_EQ(played.flags, rf::kEngineOnFire | rf::kLeftTrackDestroyed);
    ASSERT_EQ(played.fireTimer, 580);
    ASSERT_FALSE(played.trackShown);
    ASSERT_TRUE(played.brokenTrackShown);

    mission_.Save(true);
    const std::vector<std::string> files = {"mission.dat", "objects.dat", "edit/objects.xml"};
    std::vector<std::string> saved;
    for (const std::string& file : files)
        saved.push_back(FileBytes(file));

    mission_.Reset();
    ClearWorld();
    Load();
    const auto reloaded = Tank();
    ASSERT_TRUE(reloaded);
    ExpectSame(Seen(*reloaded), played);
    EXPECT_FALSE(reloaded->CanMove());

    // Saved right after loading, and after every further load, the files are the ones saved
    // in play.
    mission_.Save(true);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(FileBytes(files[i]), saved[i]) << files[i];
    mission_.Reset();
    ClearWorld();
    Load();
    ExpectSame(Seen(*Tank()), played);
    mission_.Save(true);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(FileBytes(files[i]), saved[i]) << files[i];
}

} // namespace
