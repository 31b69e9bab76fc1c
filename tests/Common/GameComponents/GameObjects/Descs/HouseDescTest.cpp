// The house desc: its Lua table (with the older timeout key) and what binding to a model derives:
// window locators, the entrance and the damage zones with their health shares.
#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "DescTestSupport.h"
#include "ModelFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace desc_testing;
using objects::HouseDesc;

class HouseDescLua : public ::testing::Test {
protected:
    // Runs for every test of this fixture, but the registration behind it happens just once.
    HouseDescLua() { RegisterDescTypes(); }
    Lua lua_;
};

// The expected ticks also show the constructor's values: a minimum of 20 and a maximum of 50,
// which are 2 and 5 seconds.
TEST_F(HouseDescLua, TheOlderTimeoutKeySetsTheMaximumUnlessTheNewerKeyIsThere) {
    struct Case {
        const char* chunk;
        int minTicks;
        int maxTicks;
    };
    // In the first case the newer key is removed, so the older one's 7 seconds give 70 ticks. In
    // the second both are present and the newer one wins with 30. In the third 0.25 seconds are
    // 2.5 ticks, cut to 2. In the last both values have the wrong type, so the constructor's
    // values stay.
    for (const Case& c : {
             Case{"d.MicroAIMaxTimeout = nil; d.MicroAITimeout = 7", 20, 70},
             Case{"d.MicroAITimeout = 7; d.MicroAIMaxTimeout = 3", 20, 30},
             Case{"d.MicroAIMinTimeout = 0.25", 2, 50},
             Case{"d.MicroAIMinTimeout = 'soon'; d.MicroAITimeout = {}", 20, 50},
         }) {
        SCOPED_TRACE(c.chunk);
        boost::intrusive_ptr<HouseDesc> desc(new HouseDesc);
        // A new desc is exported in each round, which replaces "d" and with it the edits of the
        // case before.
        ExportToGlobal(lua_, *desc);
        RunLua(lua_, c.chunk);
        ImportFromGlobal(lua_, *desc);
        EXPECT_EQ(desc->MicroAIMinTimeout, c.minTicks);
        EXPECT_EQ(desc->MicroAIMaxTimeout, c.maxTicks);
    }
    // Held as ticks, shown as seconds; the older key is never written.
    boost::intrusive_ptr<HouseDesc> desc(new HouseDesc);
    desc->MicroAIMinTimeout = 2;
    ExportToGlobal(lua_, *desc);
    // Two ticks are 0.2 seconds, which has no exact binary form, so the comparison is made in
    // float. The 5.0 of the next line is exact.
    EXPECT_FLOAT_EQ(static_cast<float>(LuaNumber(lua_, "d.MicroAIMinTimeout")), 0.2f);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.MicroAIMaxTimeout"), 5.0);
    EXPECT_TRUE(LuaIsNil(lua_, "d.MicroAITimeout"));
}

// The alarm range is left out in both directions: the export does not write it, and the import
// ignores it even when a chunk adds it to the table.
TEST_F(HouseDescLua, ATableReadBackKeepsEveryFieldButTheAlarmRange) {
    boost::intrusive_ptr<HouseDesc> desc(new HouseDesc);
    desc->Garrison = 6;
    desc->DestructionRules = L"rules";
    desc->AdjustVisibilityRange = 1.5f;
    desc->AlarmRange = 80.0f;
    desc->MicroAIMinTimeout = 30;
    desc->MicroAIMaxTimeout = 90;
    desc->RoofBreakEffect = L"Effects/roof.dsc";
    desc->WallBreakEffect = L"Effects/wall.dsc";
    desc->SmokeHouseEffect = L"Effects/smoke.dsc";
    desc->DeadDecal = L"spot_01.dcd";
    desc->DamageToInside = 0.25f;
    desc->AshesPerHit = 0.05f;
    desc->RadarRadius = 400.0f;
    desc->RadarSector = 0.5f;
    desc->RadarAlarm = L"alarm";
    desc->RadarAlarmVoice = L"voice";
    desc->RadarAlarmShip = L"ship";
    desc->Armament.Ammo1 = 40;
    ExportToGlobal(lua_, *desc);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.Garrison"), 6.0);
    // The sector is held in radians and shown in degrees: 0.5 * 180 / pi is about 28.6479. Reading
    // converts it back, hence the tolerance on that field further down.
    EXPECT_NEAR(LuaNumber(lua_, "d.RadarSector"), 28.6479, 1e-3);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.Armament.Ammo1"), 40.0);
    EXPECT_EQ(LuaString(lua_, "d.Class"), "House");
    EXPECT_TRUE(LuaIsNil(lua_, "d.AlarmRange"));

    boost::intrusive_ptr<HouseDesc> read(new HouseDesc);
    // Three different values tell the sources apart: 80 in the exported desc, 99 in the table and
    // 33 here. Only 33 may remain.
    read->AlarmRange = 33.0f;
    RunLua(lua_, "d.AlarmRange = 99");
    ImportFromGlobal(lua_, *read);
    EXPECT_EQ(read->Garrison, 6);
    EXPECT_EQ(read->DestructionRules, L"rules");
    EXPECT_EQ(read->AdjustVisibilityRange, 1.5f);
    EXPECT_EQ(read->AlarmRange, 33.0f);
    EXPECT_EQ(read->MicroAIMinTimeout, 30);
    EXPECT_EQ(read->MicroAIMaxTimeout, 90);
    EXPECT_EQ(read->RoofBreakEffect, L"Effects/roof.dsc");
    EXPECT_EQ(read->WallBreakEffect, L"Effects/wall.dsc");
    EXPECT_EQ(read->SmokeHouseEffect, L"Effects/smoke.dsc");
    EXPECT_EQ(read->DeadDecal, L"spot_01.dcd");
    EXPECT_EQ(read->DamageToInside, 0.25f);
    EXPECT_EQ(read->AshesPerHit, 0.05f);
    EXPECT_EQ(read->RadarRadius, 400.0f);
    EXPECT_NEAR(read->RadarSector, 0.5f, 1e-6f);
    EXPECT_EQ(read->RadarAlarm, L"alarm");
    EXPECT_EQ(read->RadarAlarmVoice, L"voice");
    EXPECT_EQ(read->RadarAlarmShip, L"ship");
    EXPECT_EQ(read->Armament.Ammo1, 40);

    // Values of the wrong type leave the fields as they were.
    RunLua(lua_, "d.Garrison = 'many'; d.DeadDecal = 4; d.RadarRadius = true");
    // The same desc is read into a second time. The garrison, decal and radar radius it got from
    // the first import must survive the wrongly typed values.
    ImportFromGlobal(lua_, *read);
    EXPECT_EQ(read->Garrison, 6);
    EXPECT_EQ(read->DeadDecal, L"spot_01.dcd");
    EXPECT_EQ(read->RadarRadius, 400.0f);
}

// What one zone should look like after binding. The group and locator numbers are positions in the
// lists of the test's model shape, and -1 means that none was found. The zone's own index is not
// listed, because it has to equal the position in the table.
struct HouseZoneExpectation {
    std::wstring name;
    int kind;
    float health;
    int frameGroup;
    int debrisGroup;
    int debrisLocator;
};

void ExpectHouseZones(const HouseDesc& desc, const std::vector<HouseZoneExpectation>& zones) {
    // Ends the helper when the counts differ, so the loop cannot read past the desc's zones.
    ASSERT_EQ(desc.DamageZones.size(), zones.size());
    for (std::size_t i = 0; i < zones.size(); ++i) {
        SCOPED_TRACE(i);
        const HouseDesc::DamageZoneRecord& zone = desc.DamageZones[i];
        EXPECT_EQ(zone.Name, zones[i].name);
        EXPECT_EQ(zone.Kind, zones[i].kind);
        EXPECT_FLOAT_EQ(zone.Health, zones[i].health);
        EXPECT_EQ(zone.ModelZone, static_cast<int>(i));
        EXPECT_EQ(zone.FrameGroup, zones[i].frameGroup);
        EXPECT_EQ(zone.DebrisGroup, zones[i].debrisGroup);
        EXPECT_EQ(zone.DebrisLocator, zones[i].debrisLocator);
    }
}

boost::intrusive_ptr<HouseDesc> BoundHouse(float health, const ModelShape& shape) {
    boost::intrusive_ptr<HouseDesc> desc(new HouseDesc);
    // The health has to be set before the model is taken, since binding divides it among the
    // zones.
    desc->Health = health;
    desc->ModelFile = shape.name;
    desc->TakeModel(MakeModel(shape));
    return desc;
}

// Walls share 70 percent of the health, corners 30 and roofs 1, split evenly within a kind, while
// a basement holds all of it. With 1000 that is 700 / 2 = 350 for each wall, 300 for the single
// corner, 10 for the roof and 1000 for the basement.
TEST(HouseDescBinding, WallsCornersAndRoofsShareTheirPartsOfTheHealth) {
    ModelShape shape;
    shape.name = L"house.xmdl";
    // The part after "damagezone_" decides the kind: a number is a wall, a number with a letter is
    // a corner, and the words stand for themselves. It also names the frame group, so "1a" looks
    // for "corner_1a".
    shape.damageZones = {L"damagezone_1", L"damagezone_2", L"damagezone_1a", L"damagezone_roof",
                         L"damagezone_basement"};
    shape.groups = {L"wall_1",   L"wall_2",   L"corner_1a",  L"roof",
                    L"basement", L"debris_2", L"debris_roof"};
    // Debris is found by the same suffix, either as a group or as a locator: zone 2 gets group 5,
    // "debris_2", and zone 1a gets locator 0.
    shape.locators = {{L"locator_debris_1a"}, {L"locator_debris_basement"}};
    testing_support::LogCapture log;
    const auto desc = BoundHouse(1000.0f, shape);
    ExpectHouseZones(*desc, {
                                {L"wall_1", HouseDesc::ZoneWall, 350.0f, 0, -1, -1},
                                {L"wall_2", HouseDesc::ZoneWall, 350.0f, 1, 5, -1},
                                {L"corner_1a", HouseDesc::ZoneCorner, 300.0f, 2, -1, 0},
                                {L"roof", HouseDesc::ZoneRoof, 10.0f, 3, 6, -1},
                                {L"basement", HouseDesc::ZoneBasement, 1000.0f, 4, -1, 1},
                            });
    EXPECT_TRUE(log.Lines().empty());
}

// With a single zone there is nothing to share. By the usual parts the roof would hold just 8 of
// the 800 and the corner 240.
TEST(HouseDescBinding, ALoneZoneHoldsTheWholeHealthWhateverItsKind) {
    for (const wchar_t* zone : {L"damagezone_roof", L"damagezone_interior", L"damagezone_1a"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(zone)));
        ModelShape shape;
        shape.damageZones = {zone};
        // A matching frame group is there for each of the three zones, so the one model shape
        // serves all rounds.
        shape.groups = {L"roof", L"interior", L"corner_1a"};
        const auto desc = BoundHouse(800.0f, shape);
        ASSERT_EQ(desc->DamageZones.size(), 1u);
        EXPECT_FLOAT_EQ(desc->DamageZones[0].Health, 800.0f);
    }
}

// Of 300 the interior gets 0.333, which is 99.9, and the one wall gets 210. The two roofs split
// their 1 percent, 3, into 1.5 each. The parts are not meant to add up to the whole.
TEST(HouseDescBinding, TheInteriorKeepsAThirdAndMissingGroupsAreLogged) {
    ModelShape shape;
    shape.name = L"barn.xmdl";
    shape.damageZones = {L"damagezone_interior", L"damagezone_12", L"damagezone_roof_a",
                         L"damagezone_roof_b"};
    // There is no group for wall_12 or roof_b. Those zones are still created and keep their health
    // share, but have a frame group of -1 and a log line each, in zone order.
    shape.groups = {L"interior", L"debris_interior", L"roof_a"};
    testing_support::LogCapture log;
    const auto desc = BoundHouse(300.0f, shape);
    ExpectHouseZones(*desc, {
                                {L"interior", HouseDesc::ZoneInterior, 99.9f, 0, 1, -1},
                                {L"wall_12", HouseDesc::ZoneWall, 210.0f, -1, -1, -1},
                                {L"roof_a", HouseDesc::ZoneRoof, 1.5f, 2, -1, -1},
                                {L"roof_b", HouseDesc::ZoneRoof, 1.5f, -1, -1, -1},
                            });
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "Damagezone (wall_12) at model (barn.xmdl) has no frame group",
                               "Damagezone (roof_b) at model (barn.xmdl) has no frame group",
                           }));
}

TEST(HouseDescBinding, AZoneNameNoLongerThanThePrefixGivesAnEmptySuffix) {
    ModelShape shape;
    // "zone" is shorter than the prefix and "damagezone_" is exactly as long, so neither has
    // characters left for a suffix. Cutting at the prefix length without a check would go past the
    // end of "zone".
    shape.damageZones = {L"zone", L"damagezone_", L"damagezone_7"};
    shape.groups = {L"wall_", L"wall_7"};
    testing_support::LogCapture log;
    const auto desc = BoundHouse(90.0f, shape);
    // Both short names are walls named by an empty suffix, sharing the walls' part with the
    // third.
    ExpectHouseZones(*desc, {
                                {L"wall_", HouseDesc::ZoneWall, 21.0f, 0, -1, -1},
                                {L"wall_", HouseDesc::ZoneWall, 21.0f, 0, -1, -1},
                                {L"wall_7", HouseDesc::ZoneWall, 21.0f, 1, -1, -1},
                            });
    EXPECT_TRUE(log.Lines().empty());
}

TEST(HouseDescBinding, WindowsAreTheLocatorsNamedAfterTheFirePositionPrefix) {
    ModelShape shape;
    // Positions 0 and 3 begin with the prefix, and the bare prefix counts too. Position 2 has it
    // in the middle and position 4 is cut short, so neither is a window.
    shape.locators = {{L"locator_fireposition_wall_1_a"},
                      {L"locator_entrance"},
                      {L"my_locator_fireposition"},
                      {L"locator_fireposition"},
                      {L"locator_firepos"}};
    boost::intrusive_ptr<HouseDesc> desc(new HouseDesc);
    // The garrison is larger than the number of windows, and the list still holds just the two
    // locators found.
    desc->Garrison = 4;
    desc->TakeModel(MakeModel(shape));
    EXPECT_EQ(desc->FiringPositions, (std::vector<std::int32_t>{0, 3}));
    EXPECT_EQ(desc->EntranceLocator, 1);
    EXPECT_TRUE(desc->DamageZones.empty());

    // Binding again replaces the tables: no windows and no entrance.
    desc->TakeModel(MakeModel(ModelShape()));
    EXPECT_TRUE(desc->FiringPositions.empty());
    EXPECT_EQ(desc->EntranceLocator, -1);
}

} // namespace
