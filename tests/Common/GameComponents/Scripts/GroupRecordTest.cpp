/*
 * Checks the saved form of a Group in the binary and the XML archive. Each parameterised test
 * reads a fixture, compares it with what Save writes, then loads it and checks the fields, in two
 * tests saving again to show that loading lost nothing. Damaged input is tested too: records cut
 * short and a false counter count must end in an archive_exception. The tests share the
 * ObjectManager singleton, so the test class resets it before and after each one.
 */
#include "Common/GameComponents/Scripts/Group.h"

#include <cstring>
#include <string>

#include <boost/archive/archive_exception.hpp>

#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/ObjectRecordSupport.h"
#include "Common/GameComponents/GameObjects/Player.h"

#include <gtest/gtest.h>

// A group's record byte for byte against fixtures made by hand from the layout, without and
// with a counter snapshot.
namespace {

using object_testing::Form;
using scripts::Group;

class GroupRecord : public ::testing::TestWithParam<Form> {
protected:
    // Player 1 has to be known to the manager before a record is loaded: the owner in
    // "group-counters" must come back as this very object, not as a copy or the null player.
    GroupRecord() {
        managers::ObjectManager::Instance().Reset();
        player_ = new objects::Player;
        player_->Id = 1;
        managers::ObjectManager::Instance().AddPlayer(player_);
    }
    ~GroupRecord() override { managers::ObjectManager::Instance().Reset(); }

    // Loads into a new Group, so a field the record does not set shows its constructed value. An
    // archive error passes through to the caller, which the truncation test relies on.
    static boost::intrusive_ptr<Group> LoadGroupRecord(Form form, const std::string& bytes) {
        boost::intrusive_ptr<Group> group(new Group);
        object_testing::Load(form, bytes, "Group", *group);
        return group;
    }

    boost::intrusive_ptr<objects::Player> player_;
};

TEST_P(GroupRecord, AGroupWithoutSnapshotStoresNoCounters) {
    const Form form = GetParam();
    const std::string expected = object_testing::ReadFixture(form, "group-no-counters");
    Group group;
    group.Id = 3;
    group.Name = L"Alpha";
    // A count without an array is no snapshot.
    group.UnitCountersNum = 31;
    // Set but not expected in the record, because the counters go with the array and there is
    // none.
    group.CrewCounter = 4;
    EXPECT_EQ(object_testing::Save(form, "Group", group), expected);

    const auto loaded = LoadGroupRecord(form, expected);
    EXPECT_EQ(loaded->Id, 3);
    EXPECT_EQ(loaded->Name, L"Alpha");
    // An owner that was never set loads as the null player object, not as a null pointer.
    EXPECT_EQ(loaded->Owner, objects::GetNullPlayer());
    EXPECT_EQ(loaded->UnitCounters, nullptr);
    EXPECT_EQ(loaded->MicroAIBehaviour, 2);
    EXPECT_EQ(object_testing::Save(form, "Group", *loaded), expected);
}

TEST_P(GroupRecord, ASnapshotStoresItsCountsAsOneBlock) {
    const Form form = GetParam();
    const std::string expected = object_testing::ReadFixture(form, "group-counters");
    Group group;
    group.Id = 4;
    group.Name = L"Bravo";
    group.Owner = player_;
    group.UnitCounters = std::make_unique<std::int32_t[]>(Group::kUnitCounterCount);
    // Slot i holds i, so a shifted or shortened block would show up; the last slot, 30, must read
    // 30 after loading.
    for (std::int32_t i = 0; i < Group::kUnitCounterCount; ++i)
        group.UnitCounters[i] = i;
    group.UnitCountersNum = Group::kUnitCounterCount;
    group.CrewCounter = 2;
    group.CargoCounter = 1;
    group.MicroAIBehaviour = 3;
    group.AIFlags = 5;
    EXPECT_EQ(object_testing::Save(form, "Group", group), expected);

    const auto loaded = LoadGroupRecord(form, expected);
    EXPECT_EQ(loaded->Owner, player_);
    ASSERT_EQ(loaded->UnitCountersNum, 31);
    ASSERT_NE(loaded->UnitCounters, nullptr);
    EXPECT_EQ(loaded->UnitCounters[30], 30);
    EXPECT_EQ(loaded->CrewCounter, 2);
    EXPECT_EQ(loaded->CargoCounter, 1);
    EXPECT_EQ(loaded->AIFlags, 5u);
    EXPECT_EQ(object_testing::Save(form, "Group", *loaded), expected);
}

// Here the record is loaded over a group already in use. A record without counters must leave the
// array, its size and the cargo count as they were, not clear them.
TEST_P(GroupRecord, LoadingWithoutCountersKeepsTheGroupsSnapshot) {
    const Form form = GetParam();
    Group group;
    group.UnitCounters = std::make_unique<std::int32_t[]>(Group::kUnitCounterCount);
    group.UnitCounters[5] = 9;
    group.UnitCountersNum = Group::kUnitCounterCount;
    group.CargoCounter = 3;
    object_testing::Load(form, object_testing::ReadFixture(form, "group-no-counters"), "Group",
                         group);
    ASSERT_NE(group.UnitCounters, nullptr);
    EXPECT_EQ(group.UnitCounters[5], 9);
    EXPECT_EQ(group.UnitCountersNum, 31);
    EXPECT_EQ(group.CargoCounter, 3);
}

TEST_P(GroupRecord, EveryTruncationFailsWithTheArchiveError) {
    const Form form = GetParam();
    for (const char* name : {"group-no-counters", "group-counters"}) {
        SCOPED_TRACE(name);
        const std::string fixture = object_testing::ReadFixture(form, name);
        // An XML cut past the closing tag still holds the whole record, so failure is demanded
        // only up to the cut that lacks the final ">". In the binary form even the last byte is
        // needed.
        const std::size_t end = form == Form::Binary
                                    ? fixture.size()
                                    : fixture.find("</Group>") + std::strlen("</Group>");
        for (std::size_t size = 0; size < end; ++size) {
            EXPECT_THROW(LoadGroupRecord(form, fixture.substr(0, size)),
                         boost::archive::archive_exception)
                << "cut at " << size;
            if (HasFailure()) break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothForms, GroupRecord, ::testing::Values(Form::Binary, Form::Xml),
                         [](const auto& info) {
                             return std::string(object_testing::FormName(info.param));
                         });

// A snapshot is never larger than 31 counts: a larger count, up to one far beyond the input,
// fails before anything is allocated for it.
TEST(GroupRecordDamage, ACounterCountAboveTheSnapshotSizeFails) {
    const std::string fixture = object_testing::ReadFixture(Form::Binary, "group-counters");
    // The length is given because the text holds zero bytes; without it the string would end after
    // the first byte. The stored counts run from 0 to 30, so none of them can be mistaken for this
    // 31.
    const std::string count("\x1f\x00\x00\x00", 4);
    // 32 is the first count above the limit, 0x7fffffff the largest that is still positive as a
    // signed 32-bit number.
    for (const std::uint32_t lying : {32u, 0x7fffffffu}) {
        SCOPED_TRACE(lying);
        std::string bytes = fixture;
        const std::size_t at = bytes.find(count);
        ASSERT_NE(at, std::string::npos);
        std::memcpy(bytes.data() + at, &lying, 4);
        Group group;
        EXPECT_THROW(object_testing::Load(Form::Binary, bytes, "Group", group),
                     boost::archive::archive_exception);
        EXPECT_EQ(group.UnitCounters, nullptr);
    }
}

} // namespace
