// The Lua tables of the tank, cannon and soldier descs: what they add to the unit's table,
// what reading takes back, and the soldier's posture tracks and zones found on its model.
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "DescTestSupport.h"
#include "ModelFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace desc_testing;

// The state belongs to the fixture, and googletest builds a new fixture for each test, so the
// global table d that ExportToGlobal fills cannot carry keys from one test into the next.
class LandUnitDescLua : public ::testing::Test {
protected:
    // Runs again for each test of the fixture, so registering the desc types must stand being
    // repeated within one process.
    LandUnitDescLua() { RegisterDescTypes(); }
    Lua lua_;
};

TEST_F(LandUnitDescLua, ATankShowsItsTrackParticlesAndReadsOnlyAString) {
    boost::intrusive_ptr<objects::TankDesc> desc(new objects::TankDesc);
    desc->TrackParticles = L"Particles/tracks.psy";
    // Health is set beside the tank's own key to see that both land in the same table rather than
    // one replacing the other.
    desc->Health = 90.0f;
    ExportToGlobal(lua_, *desc);
    EXPECT_EQ(LuaString(lua_, "d.TrackParticles"), "Particles/tracks.psy");
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.Health"), 90.0);
    EXPECT_EQ(LuaString(lua_, "d.Class"), "Tank");

    RunLua(lua_, "d.TrackParticles = 'Particles/mud.psy'; d.Health = 70");
    ImportFromGlobal(lua_, *desc);
    EXPECT_EQ(desc->TrackParticles, L"Particles/mud.psy");
    EXPECT_EQ(desc->Health, 70.0f);
    // Neither a missing value nor a table is a string, so each import must leave the field at the
    // last good value, mud.psy. A reader that cleared it on a wrong type would fail in the first
    // round already.
    for (const char* chunk : {"d.TrackParticles = nil", "d.TrackParticles = {}"}) {
        SCOPED_TRACE(chunk);
        RunLua(lua_, chunk);
        ImportFromGlobal(lua_, *desc);
        EXPECT_EQ(desc->TrackParticles, L"Particles/mud.psy");
    }
}

TEST_F(LandUnitDescLua, ACannonShowsItsDraggingButNotItsDeathAnimation) {
    boost::intrusive_ptr<objects::CannonDesc> desc(new objects::CannonDesc);
    // The defaults are checked first because -1 stands for no animation index; 0 would name the
    // first entry of a list.
    EXPECT_EQ(desc->DeadAnimation, -1);
    EXPECT_EQ(desc->MinDragging, -1);
    EXPECT_EQ(desc->DraggingRange, 0.0f);
    desc->MinDragging = 3;
    desc->DraggingRange = 25.5f;
    // A value other than the default -1, so that the checks after each import can tell a field
    // that was kept from one that was reset.
    desc->DeadAnimation = 4;
    ExportToGlobal(lua_, *desc);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.MinDragging"), 3.0);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.DraggingRange"), 25.5);
    EXPECT_TRUE(LuaIsNil(lua_, "d.DeadAnimation"));

    // The same table reads back unchanged.
    ImportFromGlobal(lua_, *desc);
    EXPECT_EQ(desc->MinDragging, 3);
    EXPECT_EQ(desc->DraggingRange, 25.5f);
    EXPECT_EQ(desc->DeadAnimation, 4);

    // Three ways to change nothing: text where a number belongs, a key removed, and a key the
    // import does not look at. DeadAnimation stays 4 although the table now says 9.
    RunLua(lua_, "d.MinDragging = 'two'; d.DraggingRange = nil; d.DeadAnimation = 9");
    ImportFromGlobal(lua_, *desc);
    EXPECT_EQ(desc->MinDragging, 3);
    EXPECT_EQ(desc->DraggingRange, 25.5f);
    EXPECT_EQ(desc->DeadAnimation, 4);
    // Proper numbers for the same two keys are taken, so the refusals above came from the values
    // and not from keys that are ignored.
    RunLua(lua_, "d.MinDragging = 2; d.DraggingRange = 12");
    ImportFromGlobal(lua_, *desc);
    EXPECT_EQ(desc->MinDragging, 2);
    EXPECT_EQ(desc->DraggingRange, 12.0f);
}

TEST_F(LandUnitDescLua, ACannonFindsItsTransitionTracksOnItsModel) {
    boost::intrusive_ptr<objects::CannonDesc> desc(new objects::CannonDesc);
    ModelShape shape;
    // A track's index is its place in this list: fire is 0, Battle_To_March 1, march_to_battle 2.
    // The capitals are there because the lookup must ignore case.
    shape.tracks = {L"fire", L"Battle_To_March", L"march_to_battle"};
    desc->TakeModel(MakeModel(shape));
    EXPECT_EQ(desc->MarchToBattleTrack, 2);
    EXPECT_EQ(desc->BattleToMarchTrack, 1);
    // The second model has no tracks, so both indices must return to -1. Left at 2 and 1 they
    // would point past the end of an empty track list.
    desc->TakeModel(MakeModel(ModelShape()));
    EXPECT_EQ(desc->MarchToBattleTrack, -1);
    EXPECT_EQ(desc->BattleToMarchTrack, -1);
}

TEST_F(LandUnitDescLua, AFreshSoldierDescShowsNoMineAbilitiesAndZeroTimes) {
    boost::intrusive_ptr<objects::SoldierDesc> desc(new objects::SoldierDesc);
    ExportToGlobal(lua_, *desc);
    // Times are ticks in memory and seconds in the table, ten ticks to the second, so -0.1 stands
    // for -1 tick. The literal is a float because the number shown is a float widened to double,
    // and the double -0.1 differs from it.
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.SapperDescription.MineScanTime"), -0.1f);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.SapperDescription.SetMineTime"), -0.1f);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.SapperDescription.MineAmmoIndex"), 1.0);
    EXPECT_EQ(LuaString(lua_, "d.SapperDescription.MineDescName"), "");
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.SapperDescription.MineDisarmChance.TankDisarmChance"), 0.0);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.BinocularSector"), 0.0);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.ChangePositionTime"), 0.0);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.FirePosition"), 0.0);
    EXPECT_TRUE(LuaIsNil(lua_, "d.SoldierType"));
    // The table's key is SapperDescription; the C++ field name SapperDesc must not show up as a
    // second key.
    EXPECT_TRUE(LuaIsNil(lua_, "d.SapperDesc"));
    EXPECT_EQ(LuaString(lua_, "d.Class"), "Soldier");
}

TEST_F(LandUnitDescLua, ASoldierReadsItsKeysInGameUnits) {
    boost::intrusive_ptr<objects::SoldierDesc> desc(new objects::SoldierDesc);
    desc->Type = objects::SoldierDesc::Officer;
    ExportToGlobal(lua_, *desc);
    // SapperDescription is replaced by a new table here, not edited key by key, so the sapper
    // values checked below come from this script and not from the earlier export.
    RunLua(lua_, R"(d.CanBeCrew = true; d.CanBePilot = true; d.Experience = 500
        d.FirePosition = 2; d.ChangePositionTime = 1.25; d.BinocularDistance = 300
        d.BinocularSector = 30; d.SoldierType = 1
        d.SapperDescription = { MineScanTime = 2.5, SetMineTime = 4, MineScanRadius = 6,
            MineAmmoIndex = 0, MineAmmoAmount = 2, MineDescName = "Mines/teller.dsc",
            MineDisarmChance = { TankDisarmChance = 0.25, PersonnelDisarmChance = 0.75 } })");
    ImportFromGlobal(lua_, *desc);
    EXPECT_TRUE(desc->CanBeCrew);
    EXPECT_TRUE(desc->CanBePilot);
    EXPECT_EQ(desc->Experience, 500.0f);
    // The key's 2 means crawling, yet the posture arrays in the last test hold crawling at index
    // 3, so this number must not be used as an index into them.
    EXPECT_EQ(desc->Position, objects::SoldierDesc::Crawling);
    // 1.25 seconds are 12 ticks, shown again as 1.2.
    EXPECT_EQ(desc->ChangePositionTime, 12);
    EXPECT_EQ(desc->BinocularDistance, 300.0f);
    // 30 degrees times pi/180 is 0.5235988. The sector is kept as an angle in radians, unlike a
    // unit's VisibleSector, which is kept as a cosine.
    EXPECT_FLOAT_EQ(desc->BinocularSector, 0.5235988f);
    EXPECT_EQ(desc->Type, objects::SoldierDesc::Officer);
    // A reference into the desc, so the checks after later imports see the current record without
    // fetching it again.
    const objects::SoldierDesc::SapperDescription& sapper = desc->SapperDesc;
    EXPECT_EQ(sapper.MineScanTime, 25);
    EXPECT_EQ(sapper.SetMineTime, 40);
    EXPECT_EQ(sapper.MineScanRadius, 6.0f);
    EXPECT_EQ(sapper.MineAmmoIndex, 0);
    EXPECT_EQ(sapper.MineAmmoAmount, 2);
    EXPECT_EQ(sapper.MineDescName, L"Mines/teller.dsc");
    EXPECT_EQ(sapper.DisarmChance.TankDisarmChance, 0.25f);
    EXPECT_EQ(sapper.DisarmChance.PersonnelDisarmChance, 0.75f);

    ExportToGlobal(lua_, *desc);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.ChangePositionTime"), 1.2f);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.BinocularSector"), 30.0f);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.SapperDescription.MineScanTime"), 2.5);

    // A negative sector is the marker -1 either way; values of another type change nothing.
    RunLua(lua_, R"(d.BinocularSector = -5; d.Experience = "much"; d.CanBeCrew = 1
        d.SapperDescription.MineDescName = 7; d.SapperDescription.MineDisarmChance = 0.5
        d.SapperDescription.MineScanRadius = "far")");
    // MineDisarmChance is now a number instead of a table, so the import must skip the nested
    // record whole and keep both chances.
    ImportFromGlobal(lua_, *desc);
    EXPECT_EQ(desc->BinocularSector, -1.0f);
    EXPECT_EQ(desc->Experience, 500.0f);
    EXPECT_TRUE(desc->CanBeCrew);
    EXPECT_EQ(sapper.MineDescName, L"Mines/teller.dsc");
    EXPECT_EQ(sapper.DisarmChance.TankDisarmChance, 0.25f);
    EXPECT_EQ(sapper.MineScanRadius, 6.0f);
    ExportToGlobal(lua_, *desc);
    // The marker goes out as it is. Converted like an angle, -1 radian would show as about -57.3.
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.BinocularSector"), -1.0);

    // A sapper table that is not a table keeps the record.
    RunLua(lua_, "d.SapperDescription = 'none'");
    ImportFromGlobal(lua_, *desc);
    EXPECT_EQ(sapper.SetMineTime, 40);
}

TEST_F(LandUnitDescLua, ASoldierBindsItsPostureZonesAndTracksByName) {
    boost::intrusive_ptr<objects::SoldierDesc> desc(new objects::SoldierDesc);
    ModelShape shape;
    shape.name = L"rifleman.xmdl";
    // Prone comes before stand, so the indices expected below can only come from matching names,
    // not from the order of postures. The crouch zone is left out to provoke the log message.
    shape.damageZones = {L"damagezone_prone", L"damagezone_stand"};
    shape.tracks = {L"standing_idle_01",  L"standing_idle_02",  L"standing_idle_04",
                    L"move_walking",      L"move_crawling",     L"firesecondary_sitting_second",
                    L"mine_crawling",     L"cargo_crawling_03", L"supplying",
                    L"binocular_running", L"death_sitting",     L"crawling_idle_01"};
    // Must exist before TakeModel, because the message about the missing zone is written while the
    // model is being bound.
    testing_support::LogCapture log;
    desc->TakeModel(MakeModel(shape));
    // Slots 0 and 1 share the standing zone, slot 2 wants the absent crouch zone and gets -1, and
    // slot 3 is prone. A missing zone is logged, but the binding goes on.
    EXPECT_EQ(desc->PostureDamageZones[0], 1);
    EXPECT_EQ(desc->PostureDamageZones[1], 1);
    EXPECT_EQ(desc->PostureDamageZones[2], -1);
    EXPECT_EQ(desc->PostureDamageZones[3], 0);
    EXPECT_NE(log.Text().find("Incorrect damagezone(damagezone_crouch) for Model(rifleman.xmdl)"),
              std::string::npos)
        << log.Text();
    // Idle tracks end at the first gap: 01 and 02 of standing, none running, one crawling.
    EXPECT_EQ(desc->IdleTrackCounts[0], 2);
    // The values are indices into the model's tracks. standing_idle_04 at index 2 is left out
    // because there is no 03 before it.
    EXPECT_EQ(desc->IdleTracks[0][0], 0);
    EXPECT_EQ(desc->IdleTracks[0][1], 1);
    EXPECT_EQ(desc->IdleTrackCounts[1], 0);
    EXPECT_EQ(desc->IdleTrackCounts[3], 1);
    EXPECT_EQ(desc->MoveTracks[0], 3);
    EXPECT_EQ(desc->MoveTracks[1], -1);
    EXPECT_EQ(desc->MoveTracks[3], 4);
    // The first index is the posture, 2 for sitting, and the second tells the plain track from the
    // one ending in _second. Only the latter is on the model, so the plain slot stays -1.
    EXPECT_EQ(desc->SecondaryFireTracks[2][1], 5);
    EXPECT_EQ(desc->SecondaryFireTracks[2][0], -1);
    // Crawling is slot 1 here, not 3 as in MoveTracks: this array has a numbering of its own.
    EXPECT_EQ(desc->MineTracks[1], 6);
    EXPECT_EQ(desc->SeatTracks[8], 7);
    EXPECT_EQ(desc->SupplyingTrack, 8);
    // Binocular and death tracks follow the posture order again, with running at 1 and sitting at
    // 2.
    EXPECT_EQ(desc->BinocularTracks[1], 9);
    EXPECT_EQ(desc->DeathTracks[2], 10);
    EXPECT_EQ(desc->RefuelTrack, -1);
}

} // namespace
