/*
 * Checks how a ZoneContainer keeps its name index and leaf table in step with its zones, when they
 * are inserted, loaded, cleared or read from a damaged record. Zones built by hand are saved and
 * compared with stored fixtures in binary and XML form, then loaded into a container that already
 * holds another zone. The last test goes through GameMap, which finds zones by name and by point.
 * Tests that load records or build a map first set map parameters for a 4 x 4 leaf map.
 */
#include "Common/GameComponents/Map/Zone.h"

#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>

#include "../RecordForms.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "MapTestSupport.h"

#include <gtest/gtest.h>

namespace {

using map::Zone;
using map::ZoneContainer;

// 128 m of map: 4 object leaves per side, 16 in all.
map::MapInfoData FourLeavesPerSide() {
    map::MapInfoData data;
    data.MapSize = 128.0f;
    data.PatchSize = 32.0f;
    return data;
}

// The default colour is the one a default-constructed Zone has, as the DefaultZone test checks.
Zone MakeZone(std::int32_t id, const wchar_t* name, std::vector<std::int32_t> leaves,
              math::color4 color = {0.0f, 1.0f, 0.0f, 1.0f}) {
    Zone zone(id);
    zone.Name = name;
    zone.Leaves = std::move(leaves);
    zone.Color = color;
    return zone;
}

// The zones of the fixtures zones.hex and zones.xml, inserted out of id order.
void BuildFixtureZones(ZoneContainer& zones) {
    ASSERT_TRUE(zones.Insert(MakeZone(2, L"Ford", {5}, {1.0f, 0.5f, 0.0f, 1.0f}), 4));
    ASSERT_TRUE(zones.Insert(MakeZone(0, L"North", {0, 5}), 4));
    // Set by hand to one past the highest id. It is part of the record: the test below expects 3
    // again after loading.
    zones.NextFreeId = 3;
}

std::vector<std::int32_t> FixtureLeafTable() {
    // One entry per leaf holding the id of its zone, or -1 for none.
    std::vector<std::int32_t> table(16, -1);
    table[0] = 0;
    table[5] = 2; // named by both zones: the higher id owns it
    return table;
}

class ZoneRecord : public testing::TestWithParam<record_forms::Form> {};

TEST_P(ZoneRecord, WritesTheFixtureInIdOrderAndRebuildsIndexAndLeafTableOnReading) {
    map_test::ScopedMapParameters parameters(FourLeavesPerSide());
    ZoneContainer zones;
    BuildFixtureZones(zones);
    const std::string fixture = record_forms::ReadFixture(GetParam(), "mission", "zones");
    EXPECT_EQ(fixture, record_forms::Save(GetParam(), "Zones", zones));

    ZoneContainer read;
    // Leaf 1 belongs to no fixture zone, so its table entry must be -1 again after loading; a
    // table that was only added to would still name zone 7.
    read.Insert(MakeZone(7, L"Stale", {1}), 4);
    record_forms::Load(GetParam(), fixture, "Zones", read);
    EXPECT_EQ(read.NextFreeId, 3);
    ASSERT_EQ(read.GetZones().size(), 2u);
    EXPECT_EQ(read.GetZone(7), nullptr) << "reading replaces the zones";
    EXPECT_EQ(read.GetZoneId(L"Stale"), -1);
    EXPECT_EQ(read.GetZoneId(L"North"), 0);
    EXPECT_EQ(read.GetZoneId(L"Ford"), 2);
    EXPECT_EQ(read.GetZoneId(L"ford"), -1) << "names compare exactly";
    EXPECT_EQ(read.GetLeafTable(), FixtureLeafTable());
    const Zone* ford = read.GetZone(2);
    ASSERT_NE(ford, nullptr);
    EXPECT_EQ(ford->Color, math::color4(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(read.GetZone(0)->Leaves, (std::vector<std::int32_t>{0, 5}))
        << "both zones still list the shared leaf";
    EXPECT_EQ(read.GetLeafZone(5), ford);
    // Saving what was read must give the fixture again, so nothing is lost or reordered on the way
    // through.
    EXPECT_EQ(fixture, record_forms::Save(GetParam(), "Zones", read));
}

INSTANTIATE_TEST_SUITE_P(Forms, ZoneRecord,
                         testing::Values(record_forms::Form::Binary, record_forms::Form::Xml),
                         [](const testing::TestParamInfo<record_forms::Form>& info) {
                             return record_forms::FormName(info.param);
                         });

TEST(ZoneContainer, ARepeatedIdKeepsTheFirstZoneRead) {
    map_test::ScopedMapParameters parameters(FourLeavesPerSide());
    // Turns Ford's id into North's. North comes first in the record, so Ford is the one dropped,
    // and its name must not reach the index either.
    const std::string fixture = record_forms::ReplaceOnce(
        record_forms::ReadFixture(record_forms::Form::Xml, "mission", "zones"), "<Id>2</Id>",
        "<Id>0</Id>");
    ZoneContainer read;
    record_forms::Load(record_forms::Form::Xml, fixture, "Zones", read);
    ASSERT_EQ(read.GetZones().size(), 1u);
    EXPECT_EQ(read.GetZone(0)->Name, L"North");
    EXPECT_EQ(read.GetZoneId(L"Ford"), -1);
}

TEST(ZoneContainer, IndexAndLeafTableRules) {
    ZoneContainer zones;
    EXPECT_EQ(zones.GetZoneId(L"North"), -1) << "a map without zones";
    for (std::int32_t leaf : {-1, 0, 15, 16})
        EXPECT_EQ(zones.GetLeafZone(leaf), nullptr) << leaf;

    // A shared name stays with the lower id; leaves outside the 4 x 4 table are ignored.
    zones.Insert(MakeZone(4, L"Hill", {3, 16, -1}), 4);
    // Names and leaves follow opposite rules. Zone 1 comes second, yet takes the name Hill from
    // zone 4 because its id is lower; leaf 3, listed by both, stays with zone 4 because its id is
    // higher.
    zones.Insert(MakeZone(1, L"Hill", {3, 15}), 4);
    zones.Insert(MakeZone(9, L"hill", {}), 4);
    // A refused insertion must leave no trace, so the name Other is looked up below and must be
    // unknown.
    EXPECT_FALSE(zones.Insert(MakeZone(4, L"Other", {}), 4)) << "the id is taken";
    EXPECT_EQ(zones.GetZoneId(L"Hill"), 1);
    EXPECT_EQ(zones.GetZoneId(L"hill"), 9);
    EXPECT_EQ(zones.GetZoneId(L"Other"), -1);
    ASSERT_EQ(zones.GetLeafTable().size(), 16u);
    EXPECT_EQ(zones.GetLeafZone(3)->Id, 4);
    EXPECT_EQ(zones.GetLeafZone(15)->Id, 1);
    EXPECT_EQ(zones.GetLeafZone(16), nullptr);
    EXPECT_EQ(zones.GetLeafZone(2), nullptr);

    // Given a value other than 0 so that the reset by Clear can be seen.
    zones.NextFreeId = 10;
    zones.Clear();
    EXPECT_EQ(zones.NextFreeId, 0);
    EXPECT_TRUE(zones.GetZones().empty());
    EXPECT_TRUE(zones.GetLeafTable().empty());
    EXPECT_EQ(zones.GetZoneId(L"Hill"), -1);
}

TEST(ZoneContainer, DefaultZone) {
    const Zone zone;
    EXPECT_EQ(zone.Id, -1);
    EXPECT_TRUE(zone.Name.empty());
    EXPECT_TRUE(zone.Leaves.empty());
    EXPECT_EQ(zone.Color, math::color4(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(Zone(6).Id, 6);
}

// Every shorter prefix of the binary record, and counts that lie, fail with the archive's
// error and leave the zones read before as they were.
TEST(ZoneContainer, DamagedRecordsFailAndChangeNothing) {
    map_test::ScopedMapParameters parameters(FourLeavesPerSide());
    const std::string fixture =
        record_forms::ReadFixture(record_forms::Form::Binary, "mission", "zones");
    const std::size_t header = 35; // signature length, signature, version, sizes, the int 1
    std::vector<std::string> damaged;
    // The shortest cut keeps the header alone and the longest lacks just the last byte; the whole
    // fixture is never among them.
    for (std::size_t size = header; size < fixture.size(); ++size)
        damaged.push_back(fixture.substr(0, size));
    // The fixture holds two zones, so a reader that believes a count of 64 runs out of data.
    std::string lyingZones = fixture;
    lyingZones[header + 8] = '\x40'; // zone count 64
    damaged.push_back(lyingZones);
    std::string lyingLeaves = fixture;
    lyingLeaves[fixture.size() - 12] = '\x7f'; // last zone's leaf count 127
    damaged.push_back(lyingLeaves);
    for (const std::string& bytes : damaged) {
        ZoneContainer read;
        // This zone has to survive the failed load, so a reader may replace the container's
        // contents only once the whole record has been read.
        read.Insert(MakeZone(7, L"Kept", {1}), 4);
        EXPECT_THROW(record_forms::Load(record_forms::Form::Binary, bytes, "Zones", read),
                     boost::archive::archive_exception)
            << bytes.size();
        EXPECT_EQ(read.GetZones().size(), 1u);
        EXPECT_EQ(read.GetZoneId(L"Kept"), 7);
    }
}

TEST(GameMapZones, FindByNameAndPointAndClearedWithTheMap) {
    // Declared before gameMap, so the parameters are in place when the map is made and outlive it.
    map_test::ScopedMapParameters parameters(FourLeavesPerSide());
    map::GameMap gameMap;
    gameMap.BuildTrees();
    const math::vec3 inside(10.0f, 0.0f, 20.0f);
    const map::ObjectLeaf* leaf = gameMap.GetObjectTree().FindLeaf(inside.x, inside.z);
    ASSERT_NE(leaf, nullptr);
    // The leaf index is asked of the tree, not written down, so the test does not depend on how
    // leaves are numbered. The trees must be built before this.
    const std::int32_t index = gameMap.GetObjectTree().GetLeafIndex(*leaf);
    // The map's own leaf count goes where the other tests pass 4, so that the zone's table matches
    // the tree's leaves.
    gameMap.GetZones().Insert(MakeZone(3, L"Camp", {index}), map::GameMap::GetObjectLeafCount());

    ASSERT_NE(gameMap.FindZone(L"Camp"), nullptr);
    EXPECT_EQ(gameMap.FindZone(L"Camp")->Id, 3);
    EXPECT_EQ(gameMap.FindZone(L"camp"), nullptr);
    ASSERT_NE(gameMap.FindZoneAt(inside), nullptr);
    EXPECT_EQ(gameMap.FindZoneAt(inside)->Id, 3);
    // Mirrored through the origin, this point must not fall into Camp's leaf.
    EXPECT_EQ(gameMap.FindZoneAt({-10.0f, 0.0f, -20.0f}), nullptr);
    EXPECT_EQ(gameMap.FindZoneAt({1000.0f, 0.0f, 0.0f}), nullptr) << "off the map";

    gameMap.Clear();
    EXPECT_EQ(gameMap.FindZone(L"Camp"), nullptr);
    EXPECT_EQ(gameMap.GetZones().NextFreeId, 0);
}

} // namespace
