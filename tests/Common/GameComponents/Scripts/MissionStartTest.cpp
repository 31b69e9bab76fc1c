#include "Common/GameComponents/Scripts/Mission.h"

#include <algorithm>
#include <vector>

#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/Scripts/Group.h"

#include <gtest/gtest.h>

// The start of a loaded mission: every group counts its members afresh and takes its centre
// before the script runs, and the difficulty becomes the chosen one.
namespace {

using scripts::Group;
using unit_testing::UnitWorld;

class MissionStart : public ::testing::Test {
protected:
    MissionStart() {
        UnitWorld::TruckDesc().UnitType = 5;
        UnitWorld::RiflemanDesc().UnitType = 2;
    }
    ~MissionStart() override {
        managers::GroupManager::Instance().Clear();
        for (const objects::GameObjectPtr& unit : made_)
            unit->Deactivate();
    }

    boost::intrusive_ptr<Group> AddGroup(const wchar_t* name) {
        boost::intrusive_ptr<Group> group(new Group);
        group->Name = name;
        managers::GroupManager::Instance().Add(group);
        return group;
    }
    template <class UnitPtr>
    UnitPtr Made(UnitPtr unit) {
        made_.push_back(unit);
        return unit;
    }

    UnitWorld world_;
    std::vector<objects::GameObjectPtr> made_;
    Mission mission_;
};

TEST_F(MissionStart, EveryGroupCountsItsMembersAndTakesItsCentre) {
    // As a group comes from a mission file: counters stored by an earlier save, stale now.
    const auto alpha = AddGroup(L"Alpha");
    alpha->UnitCounters.reset(new std::int32_t[Group::kUnitCounterCount]());
    alpha->UnitCountersNum = Group::kUnitCounterCount;
    alpha->UnitCounters[7] = 9;
    alpha->CrewCounter = 4;
    alpha->Centre = math::vec3(50, 50, 50);
    const auto east = Made(UnitWorld::MakeTruck({10, 0, 0}));
    const auto west = Made(UnitWorld::MakeTruck({-2, 0, 4}));
    // Held in place, the walker counts but takes no part in the centre.
    const auto walker = Made(UnitWorld::MakeSoldier({100, 0, 100}));
    walker->MovingFlags |= objects::moving_flags::kHeld;
    for (const objects::UnitPtr& unit :
         {objects::UnitPtr(east), objects::UnitPtr(west), objects::UnitPtr(walker)})
        unit->JoinGroup(alpha);
    // A group stored without counters gets them too.
    const auto empty = AddGroup(L"Empty");
    mission_.SetChosenDifficulty(2);

    mission_.Start();

    std::vector<std::int32_t> expected(Group::kUnitCounterCount, 0);
    expected[5] = 2; // the trucks
    expected[2] = 1; // the walker; the trucks' drivers ride inside as crew
    ASSERT_EQ(alpha->UnitCountersNum, Group::kUnitCounterCount);
    EXPECT_EQ(std::vector<std::int32_t>(alpha->UnitCounters.get(),
                                        alpha->UnitCounters.get() + Group::kUnitCounterCount),
              expected);
    EXPECT_EQ(alpha->CrewCounter, 2);
    EXPECT_EQ(alpha->CargoCounter, 0);
    EXPECT_EQ(alpha->Centre, (math::vec3{4, 0, 2})) << "the mean of the trucks";
    EXPECT_EQ(alpha->PreviousCentre, alpha->Centre) << "no step at the start";

    ASSERT_EQ(empty->UnitCountersNum, Group::kUnitCounterCount);
    EXPECT_TRUE(std::all_of(empty->UnitCounters.get(),
                            empty->UnitCounters.get() + Group::kUnitCounterCount,
                            [](std::int32_t count) { return count == 0; }));
    EXPECT_EQ(mission_.GetDifficulty(), 2);
}

} // namespace
