/*
 * Checks how the group manager stores its groups and how it reads and writes them in binary and
 * XML form. Groups go in through Add, which refuses a taken name, and are written in name order
 * whatever the order of adding. Reading replaces the groups held before, but only when the whole
 * record is good; a damaged one throws and leaves them as they were. The record tests reset the
 * shared ObjectManager before and after each run.
 */
#include "Common/GameComponents/Scripts/Group.h"

#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/ObjectRecordSupport.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/Scripts/ScriptArchiveTypes.h"

#include <gtest/gtest.h>

// The group manager's record ("Groups" of the mission file) against fixtures made by hand from
// the layout, and its refusals.
namespace {

using managers::GroupManager;
using object_testing::Form;
using scripts::Group;

boost::intrusive_ptr<Group> MakeGroup(std::int32_t id, const wchar_t* name) {
    boost::intrusive_ptr<Group> group(new Group);
    group->Id = id;
    group->Name = name;
    return group;
}

class GroupManagerRecord : public testing::TestWithParam<Form> {
protected:
    GroupManagerRecord() {
        // The constructor runs for every test, while the static makes the registration happen once
        // per process.
        static const bool registered = (scripts::RegisterArchiveTypes(), true);
        (void)registered;
        managers::ObjectManager::Instance().Reset();
    }
    ~GroupManagerRecord() override { managers::ObjectManager::Instance().Reset(); }
};

// Two groups added out of name order: "Bravo" (id 4) and "Alpha" (id 3), no counters.
void BuildFixtureGroups(GroupManager& groups) {
    // A failed ASSERT returns from this helper only; the calling test carries on with the groups
    // added so far.
    ASSERT_TRUE(groups.Add(MakeGroup(4, L"Bravo")));
    ASSERT_TRUE(groups.Add(MakeGroup(3, L"Alpha")));
}

TEST_P(GroupManagerRecord, WritesGroupsInNameOrderAndReadsThemBack) {
    GroupManager groups;
    BuildFixtureGroups(groups);
    const std::string fixture = object_testing::ReadFixture(GetParam(), "groups");
    EXPECT_EQ(fixture, object_testing::Save(GetParam(), "Groups", groups));

    GroupManager read;
    // This group is absent from the record, so its disappearance shows that reading replaces and
    // does not merge.
    read.Add(MakeGroup(9, L"Stale"));
    object_testing::Load(GetParam(), fixture, "Groups", read);
    ASSERT_EQ(read.GetGroups().size(), 2u);
    EXPECT_EQ(read.Find(L"Stale"), nullptr) << "reading replaces the groups";
    ASSERT_NE(read.Find(L"Alpha"), nullptr);
    EXPECT_EQ(read.Find(L"Alpha")->Id, 3);
    EXPECT_EQ(read.Find(L"Bravo")->Id, 4);
    EXPECT_EQ(read.Find(L"alpha"), nullptr) << "names compare exactly";
    EXPECT_EQ(fixture, object_testing::Save(GetParam(), "Groups", read));
}

INSTANTIATE_TEST_SUITE_P(Forms, GroupManagerRecord, testing::Values(Form::Binary, Form::Xml),
                         [](const testing::TestParamInfo<Form>& info) {
                             return object_testing::FormName(info.param);
                         });

// This and the next test use the parameterised fixture without a parameter, so they must name the
// form themselves and never call GetParam.
TEST_F(GroupManagerRecord, ARepeatedNameKeepsTheFirstGroup) {
    GroupManager read;
    const std::string fixture = object_testing::ReadFixture(Form::Xml, "groups");
    std::string repeated = fixture;
    // The searched text is 18 characters long. Alpha comes first in the record with id 3, so the
    // renamed Bravo with id 4 is the one dropped, and the load still succeeds.
    repeated.replace(repeated.find("<Name>Bravo</Name>"), 18, "<Name>Alpha</Name>");
    object_testing::Load(Form::Xml, repeated, "Groups", read);
    ASSERT_EQ(read.GetGroups().size(), 1u);
    EXPECT_EQ(read.Find(L"Alpha")->Id, 3);
}

// Truncations, lying counts and a broken group among three fail with the archive's error,
// leave the groups held before, and a broken group is logged with its name.
TEST_F(GroupManagerRecord, DamagedRecordsFailAndChangeNothing) {
    GroupManager three;
    BuildFixtureGroups(three);
    three.Add(MakeGroup(5, L"Charlie"));
    const std::string bytes = object_testing::Save(Form::Binary, "Groups", three);
    // The cuts start after the first 35 bytes, so each of them hits the groups' own record and not
    // what stands before it.
    const std::size_t header = 35;
    std::vector<std::string> damaged;
    for (std::size_t size = header; size < bytes.size(); ++size)
        damaged.push_back(bytes.substr(0, size));
    // The record holds three groups. A count of 4, low byte first, is just one too many; the other
    // two are the largest unsigned and signed 32-bit numbers. The length 4 is passed to replace
    // because the bytes contain zeros, at which a plain C string would end.
    for (const char* count : {"\xff\xff\xff\xff", "\x04\x00\x00\x00", "\xff\xff\xff\x7f"}) {
        std::string lying = bytes;
        lying.replace(header + 2, 4, count, 4);
        damaged.push_back(lying);
    }
    // The second group ("Bravo") claims 32 counters.
    std::string broken = bytes;
    // The name is stored with two bytes per character, and the length 10 keeps the zeros in the
    // search text. The four bytes skipped after the name lead to the number of counters.
    const std::string bravo("B\0r\0a\0v\0o\0", 10);
    const std::size_t counters = broken.find(bravo) + bravo.size() + 4;
    broken[counters] = 32;
    damaged.push_back(broken);
    for (const std::string& input : damaged) {
        GroupManager read;
        read.Add(MakeGroup(9, L"Kept"));
        EXPECT_THROW(object_testing::Load(Form::Binary, input, "Groups", read),
                     boost::archive::archive_exception)
            << input.size();
        // The group held before must survive each failure, so a reader may not let go of the old
        // groups until all the new ones have been read.
        ASSERT_EQ(read.GetGroups().size(), 1u);
        EXPECT_NE(read.Find(L"Kept"), nullptr);
    }

    // The capture starts only now because the loop above has already loaded the same broken
    // record. One load gives exactly one line, for Bravo alone.
    testing_support::LogCapture log;
    GroupManager read;
    EXPECT_THROW(object_testing::Load(Form::Binary, broken, "Groups", read),
                 boost::archive::archive_exception);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Error loading group(Bravo): Unknown!"}));
}

TEST(GroupManager, ClearReleasesEveryGroup) {
    GroupManager groups;
    // This pointer keeps the group alive after the manager lets go of it, so its fields can still
    // be looked at. Clear has to reset the group itself, not just drop it from the list.
    boost::intrusive_ptr<Group> group = MakeGroup(1, L"Alpha");
    group->UnitCounters = std::make_unique<std::int32_t[]>(Group::kUnitCounterCount);
    group->UnitCountersNum = Group::kUnitCounterCount;
    group->CrewCounter = 2;
    group->CargoCounter = 3;
    groups.Add(group);
    EXPECT_FALSE(groups.Add(MakeGroup(2, L"Alpha"))) << "the name is taken";
    EXPECT_EQ(groups.Find(L"Alpha"), group);
    groups.Clear();
    EXPECT_TRUE(groups.GetGroups().empty());
    EXPECT_EQ(groups.Find(L"Alpha"), nullptr);
    EXPECT_EQ(group->UnitCounters, nullptr);
    EXPECT_EQ(group->UnitCountersNum, 0);
    EXPECT_EQ(group->CrewCounter, 0);
    EXPECT_EQ(group->CargoCounter, 0);
}

} // namespace
