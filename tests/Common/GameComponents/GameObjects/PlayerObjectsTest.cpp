/*
 * Builds units in a test world, adds them to players, removes them, hands them over or reports
 * them lost, then compares the player's list, its loss records and the global active count. An
 * object enters a list by AddObject on the player or by SetPlayer on the unit, which also takes it
 * out of the former owner's list. The per-type loss counters exist only after ResetLostCounters,
 * so the loss tests call it first where they need them.
 */
#include "Common/GameComponents/GameObjects/Player.h"

#include <string>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "ObjectWorld.h"

#include <gtest/gtest.h>

// What players keep of the objects they own, lose and destroy.
namespace {

using managers::ObjectManager;
using object_testing::ObjectWorld;
using object_testing::TestUnit;
using objects::Player;
namespace of = objects::object_flags;

class PlayerObjects : public ::testing::Test {
protected:
    // The tests compare the global active count with absolute numbers, such as 1 after a first
    // AddObject, so each needs a world that starts with none counted; gtest builds a new fixture
    // for every test.
    ObjectWorld world_;
};

TEST_F(PlayerObjects, AStatisticsRecordCountsEachObjectUnderOneClass) {
    using Stat = Player::PlayerStat;
    // The rows overlap on purpose: 0x4205 holds every bit of the ship's 0x5 and still counts as
    // strategic, and flags 0x1 end in three different counters depending on the target type.
    // Changing the order in which Add tests the classes can therefore move a unit to another
    // counter.
    const struct {
        const char* kind;
        std::uint32_t flags;
        int targetType;
        std::int32_t Stat::*counter;
    } cases[] = {
        {"soldier", 0x4009, 2, &Stat::Soldiers},       {"airfield", 0x201, 2, &Stat::Strategics},
        {"harbor", 0x4205, 2, &Stat::Strategics},      {"ship", 0x5, 2, &Stat::Ships},
        {"airplane", 0x3, 2, &Stat::Planes},           {"tank", 0x1, 2, &Stat::Tanks},
        {"target type 3", 0x1, 3, &Stat::TargetType3}, {"truck", 0x1, 5, &Stat::Transports},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ObjectWorld::Desc(ObjectWorld::kTank).TargetType = c.targetType;
        auto unit = ObjectWorld::MakeUnit();
        unit->GameObjectFlags = c.flags;
        Stat stat;
        stat.Add(*unit);
        Stat expected;
        expected.Score = 30;
        expected.Total = 1;
        // The member pointer picks the one counter this row may raise; the rest of the record
        // stays as default constructed, so a unit counted under two classes fails the comparison.
        expected.*c.counter = 1;
        EXPECT_EQ(stat, expected);
    }
}

TEST_F(PlayerObjects, ALossCountsTwiceWhenReportedTwice) {
    const auto owner = ObjectWorld::AddPlayer(1, 1);
    owner->ResetLostCounters();
    auto unit = ObjectWorld::MakeUnit();
    owner->AddLoss(*unit);
    owner->AddLoss(*unit);
    // AddLoss does not remember which units it has seen, so the caller must report a loss once.
    EXPECT_EQ(owner->LostStat.Total, 2);
    EXPECT_EQ(owner->GetLostCounter(4), 2);
}

TEST_F(PlayerObjects, ALossOfAnUncountedUnitTypeIsLoggedAndKeepsTheStatistics) {
    const struct {
        const char* name;
        bool counters;
        int unitType;
    } cases[] = {{"before the counters exist", false, 4},
                 {"negative type", true, -1},
                 {"type past the counters", true, 31}};
    // Type 31 is the first index past the counters, which run from 0 to 30. Each case gets its own
    // log capture and player, so one line and a total of 1 are exact.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::LogCapture log;
        boost::intrusive_ptr<Player> owner(new Player);
        owner->AllianceId = 1;
        if (c.counters) owner->ResetLostCounters();
        ObjectWorld::Desc(ObjectWorld::kTank).UnitType = c.unitType;
        auto unit = ObjectWorld::MakeUnit();
        EXPECT_NO_THROW(owner->AddLoss(*unit));
        // The loss still enters the total; only the counter by type is left out.
        EXPECT_EQ(owner->LostStat.Total, 1);
        for (int type = 0; type < owner->LostCountersNum; ++type)
            EXPECT_EQ(owner->GetLostCounter(type), 0);
        const auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("Incorrect UnitType(" + std::to_string(c.unitType) +
                                ") in Units/tank.dsc"),
                  std::string::npos);
    }
}

TEST_F(PlayerObjects, TheActiveCountFollowsListedObjectsThatAreNotCrew) {
    std::int32_t& active = ObjectManager::Instance().ActiveObjectCount;
    const auto owner = ObjectWorld::AddPlayer(1, 1);
    auto unit = ObjectWorld::MakeUnit();
    auto crew = ObjectWorld::MakeUnit();
    crew->GameObjectFlags |= of::kCrew;
    auto stranger = ObjectWorld::MakeUnit();

    owner->AddObject(unit.get());
    owner->AddObject(unit.get());
    EXPECT_EQ(active, 1);
    owner->AddObject(crew.get());
    EXPECT_EQ(active, 1);
    // The second AddObject of the same unit added no entry, while the crew member is listed
    // without being counted: two entries, one active.
    EXPECT_EQ(owner->GetObjects().size(), 2u);
    owner->RemoveObject(stranger.get());
    EXPECT_EQ(active, 1);
    // A crew member never raised the count, so leaving lowers nothing.
    owner->RemoveObject(crew.get());
    EXPECT_EQ(active, 1);
    // One counted as crew that later became a plain unit still lowers nothing.
    crew->GameObjectFlags &= ~of::kCrew;
    owner->AddObject(crew.get());
    EXPECT_EQ(active, 2);
    crew->GameObjectFlags |= of::kCrew;
    owner->RemoveObject(crew.get());
    // It was a plain unit when added, which raised the count to 2, so its removal takes that one
    // back although it carries the crew flag by now.
    EXPECT_EQ(active, 1);
    owner->RemoveObject(unit.get());
    EXPECT_EQ(active, 0);
    EXPECT_TRUE(owner->GetObjects().empty());
}

TEST_F(PlayerObjects, ObjectsOfIdZeroAreNotListedAndListsStaySortedById) {
    const auto owner = ObjectWorld::AddPlayer(1, 1);
    auto late = ObjectWorld::MakeUnit();
    auto early = ObjectWorld::MakeUnit();
    // The ids are set before AddObject, which places by id: 30 goes in first, then 4 lands in
    // front of it.
    late->Id = 30;
    early->Id = 4;
    auto unnumbered = ObjectWorld::MakeUnit();
    unnumbered->Id = 0;
    owner->AddObject(late.get());
    owner->AddObject(unnumbered.get());
    owner->AddObject(early.get());
    ASSERT_EQ(owner->GetObjects().size(), 2u);
    EXPECT_EQ(owner->GetObjects()[0]->Id, 4);
    EXPECT_EQ(owner->GetObjects()[1]->Id, 30);
    owner->Reset();
}

TEST_F(PlayerObjects, ResetDeactivatesEachOwnedObjectOnce) {
    const auto owner = ObjectWorld::AddPlayer(1, 1);
    boost::intrusive_ptr<TestUnit> units[] = {ObjectWorld::MakeUnit(), ObjectWorld::MakeUnit()};
    for (const auto& unit : units)
        unit->SetPlayer(owner);
    ASSERT_EQ(owner->GetObjects().size(), 2u);
    owner->Reset();
    EXPECT_TRUE(owner->GetObjects().empty());
    for (const auto& unit : units) {
        EXPECT_EQ(unit->Deactivations, 1);
        EXPECT_EQ(unit->GetPlayer(), objects::GetNullPlayer());
        EXPECT_EQ(unit->PlayerId, 0);
    }
}

TEST_F(PlayerObjects, ChangingOwnerMovesTheObjectBetweenLists) {
    const auto first = ObjectWorld::AddPlayer(1, 1);
    const auto second = ObjectWorld::AddPlayer(2, 2);
    auto unit = ObjectWorld::MakeUnit();
    unit->SetPlayer(first);
    EXPECT_EQ(unit->PlayerId, 1);
    unit->SetPlayer(second);
    EXPECT_TRUE(first->GetObjects().empty());
    ASSERT_EQ(second->GetObjects().size(), 1u);
    EXPECT_EQ(second->GetObjects()[0], unit);
    // Leaving the first list and entering the second cancel out, so the count stays at 1.
    EXPECT_EQ(ObjectManager::Instance().ActiveObjectCount, 1);
    EXPECT_NE(unit->GameObjectFlags & of::kValuesChanged, 0u);
    second->Reset();
}

} // namespace
