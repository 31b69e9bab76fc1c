/*
 * Checks that a way point manager writes its points in the form of the stored fixtures, reads them
 * back unchanged and turns down damaged input. BuildWayPoints fills a manager by hand, the
 * record_forms helpers save or load it under the root name "Waypoints", and Find then looks the
 * points up by name. The parameterised suite runs for the binary and the XML form; the plain tests
 * after it work mainly on the binary form or on a manager alone.
 */
#include "Common/GameComponents/Scripts/WayPoint.h"

#include <string>

#include <boost/archive/archive_exception.hpp>

#include "../RecordForms.h"

#include <gtest/gtest.h>

namespace {

using managers::WayPointManager;
using scripts::WayPoint;

// ASSERT_TRUE needs a function returning void, and on failure it leaves just this helper: the
// calling test goes on with a manager lacking the point.
void AddWayPoint(WayPointManager& manager, const wchar_t* name, math::vec3 coords,
                 std::int32_t flags) {
    WayPoint point;
    point.Name = name;
    point.Coords = coords;
    point.Flags = flags;
    ASSERT_TRUE(manager.Add(point));
}

// The way points of the fixtures waypoints.hex and waypoints.xml, added out of order.
void BuildWayPoints(WayPointManager& manager) {
    // "depot" and "Depot" differ in one letter's case, and Add has to accept both as separate
    // points.
    AddWayPoint(manager, L"depot", {100, 10, -100}, 6);
    AddWayPoint(manager, L"Depot", {1, 2, 3}, 0);
    AddWayPoint(manager, L"bridge", {-5, 0, 7.5f}, 1);
}

class WayPointRecord : public testing::TestWithParam<record_forms::Form> {};

TEST_P(WayPointRecord, WritesTheFixtureInNameOrderAndReadsItBackIdentically) {
    WayPointManager manager;
    BuildWayPoints(manager);
    const std::string fixture = record_forms::ReadFixture(GetParam(), "mission", "waypoints");
    EXPECT_EQ(fixture, record_forms::Save(GetParam(), "Waypoints", manager));

    WayPointManager read;
    // A point that the fixture lacks: if loading added to the list instead of replacing it, the
    // size below would be 4, not 3.
    AddWayPoint(read, L"stale", {}, 0);
    record_forms::Load(GetParam(), fixture, "Waypoints", read);
    ASSERT_EQ(read.GetWayPoints().size(), 3u);
    EXPECT_EQ(read.Find(L"stale"), nullptr) << "reading replaces the way points";
    const WayPoint* depot = read.Find(L"Depot");
    ASSERT_NE(depot, nullptr);
    EXPECT_EQ(depot->Coords, math::vec3(1, 2, 3));
    EXPECT_EQ(depot->Flags, 0);
    ASSERT_NE(read.Find(L"depot"), nullptr);
    EXPECT_EQ(read.Find(L"depot")->Flags, 6);
    EXPECT_EQ(read.Find(L"DEPOT"), nullptr) << "names compare exactly";
    // Saving what was read also covers what the lookups above skip, such as the fields of
    // "bridge".
    EXPECT_EQ(fixture, record_forms::Save(GetParam(), "Waypoints", read));
}

INSTANTIATE_TEST_SUITE_P(Forms, WayPointRecord,
                         testing::Values(record_forms::Form::Binary, record_forms::Form::Xml),
                         [](const testing::TestParamInfo<record_forms::Form>& info) {
                             return record_forms::FormName(info.param);
                         });

TEST(WayPointManager, ARepeatedNameKeepsTheFirstWayPoint) {
    WayPointManager manager;
    record_forms::Load(
        record_forms::Form::Binary,
        record_forms::ReadFixture(record_forms::Form::Binary, "mission", "waypoints-repeated-name"),
        "Waypoints", manager);
    // Two names are left, and the coordinates (1, 2, 3) tell which of the points sharing a name
    // was kept.
    ASSERT_EQ(manager.GetWayPoints().size(), 2u);
    ASSERT_NE(manager.Find(L"Depot"), nullptr);
    EXPECT_EQ(manager.Find(L"Depot")->Coords, math::vec3(1, 2, 3));
    EXPECT_NE(manager.Find(L"bridge"), nullptr);
}

TEST(WayPointManager, ClearForgetsEveryWayPoint) {
    WayPointManager manager;
    BuildWayPoints(manager);
    manager.Clear();
    EXPECT_EQ(manager.Find(L"Depot"), nullptr);
    EXPECT_EQ(manager.Find(L"bridge"), nullptr);
    EXPECT_TRUE(manager.GetWayPoints().empty());
}

TEST(WayPointManager, DamagedRecordsAreRefusedAndChangeNothing) {
    const std::string fixture =
        record_forms::ReadFixture(record_forms::Form::Binary, "mission", "waypoints");
    // The count of the way points, with its item version.
    const std::size_t countAt = fixture.find(std::string("\x03\0\0\0\0\0\0\0", 8));
    ASSERT_NE(countAt, std::string::npos);
    std::string lyingCount = fixture;
    // The count is stored lowest byte first, so changing one byte turns 3 into 4 while three
    // points follow.
    lyingCount[countAt] = '\x04';
    std::string hugeCount = fixture;
    // Four bytes, lowest first, make 0x7fffffff; the item version behind them stays as it was.
    hugeCount.replace(countAt, 4, "\xff\xff\xff\x7f");

    std::vector<std::pair<std::string, std::string>> cases = {{"count 4 of 3", lyingCount},
                                                              {"count 2^31 - 1", hugeCount}};
    // Lengths from 0 to one below the full size, so the empty input is a case and the whole
    // fixture is not.
    for (std::size_t n = 0; n < fixture.size(); ++n)
        cases.emplace_back("cut at " + std::to_string(n), fixture.substr(0, n));
    for (const auto& c : cases) {
        WayPointManager manager;
        // Loading replaces the points when it succeeds, so finding this one afterwards shows that
        // a failed load did not touch the list, even when the cut comes late in the record.
        AddWayPoint(manager, L"kept", {}, 0);
        EXPECT_THROW(record_forms::Load(record_forms::Form::Binary, c.second, "Waypoints", manager),
                     boost::archive::archive_exception)
            << c.first;
        EXPECT_NE(manager.Find(L"kept"), nullptr) << c.first;
        EXPECT_EQ(manager.GetWayPoints().size(), 1u) << c.first;
    }

    const std::string xml =
        record_forms::ReadFixture(record_forms::Form::Xml, "mission", "waypoints");
    WayPointManager manager;
    // The value 1 is the flags of "bridge"; under another tag name the XML reader must fail, not
    // skip the field.
    EXPECT_THROW(
        record_forms::Load(record_forms::Form::Xml,
                           record_forms::ReplaceOnce(xml, "<Flags>1</Flags>", "<Flag>1</Flag>"),
                           "Waypoints", manager),
        boost::archive::archive_exception);
}

} // namespace
