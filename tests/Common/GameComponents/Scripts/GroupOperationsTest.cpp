/*
 * Runs a group against real units in a small test world. Units enter and leave through their own
 * JoinGroup, which takes the crew and passengers along, and the group then hands its owner and
 * behaviour down to all of them. The counters and the centre are not kept up to date by joining:
 * they change when UpdateUnitCounters, UpdateCentre or Refresh is called. Release undoes the
 * membership from the group's side, and the fixture also calls it after each test.
 */
#include "Common/GameComponents/Scripts/Group.h"

#include <string>
#include <vector>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"

#include <gtest/gtest.h>

// A group working on its members: joining and leaving, owner and behaviour handed down, the
// counter snapshot by unit type, the centre of the members able to move, and the release.
namespace {

using scripts::Group;
using unit_testing::UnitWorld;
namespace of = objects::object_flags;

class GroupOperations : public ::testing::Test {
protected:
    // The descs are shared by all units of their kind, and one test leaves the rifleman's type out
    // of range. Setting both types for each test keeps the tests independent of their order.
    GroupOperations() : group_(new Group) {
        group_->Name = L"Alpha";
        UnitWorld::TruckDesc().UnitType = 5;
        UnitWorld::RiflemanDesc().UnitType = 2;
    }
    // The members are let go before the units are deactivated. A test may already have released
    // the group, so Release has to work on an empty group too.
    ~GroupOperations() override {
        group_->Release();
        for (const objects::GameObjectPtr& unit : made_)
            unit->Deactivate();
    }

    boost::intrusive_ptr<unit_testing::TestVehicle> Truck(const math::vec3& at) {
        auto truck = UnitWorld::MakeTruck(at);
        made_.push_back(truck);
        return truck;
    }
    boost::intrusive_ptr<unit_testing::TestSoldier> Soldier(const math::vec3& at) {
        auto soldier = UnitWorld::MakeSoldier(at);
        made_.push_back(soldier);
        return soldier;
    }

    // The world is declared first and so destroyed last, after the group and the list of units
    // made in it.
    UnitWorld world_;
    boost::intrusive_ptr<Group> group_;
    std::vector<objects::GameObjectPtr> made_;
};

// The ids come in the order of the group's list, so comparing them also checks who joined first.
std::vector<std::int32_t> GroupIds(const Group& group) {
    std::vector<std::int32_t> ids;
    for (const auto& unit : group.GetUnits())
        ids.push_back(unit->Id);
    return ids;
}

TEST_F(GroupOperations, MembersJoinWithTheGroupsBehaviourAndLeaveByTheirOwnJoin) {
    // Set before anyone joins, so the 3 found on the truck can only have been handed over by the
    // join.
    group_->MicroAIBehaviour = 3;
    const auto truck = Truck({});
    truck->JoinGroup(group_);
    const objects::GameObjectPtr driver = truck->Crew.GetMember(0);
    EXPECT_EQ(GroupIds(*group_), (std::vector<std::int32_t>{truck->Id, driver->Id}))
        << "the crew joins with its unit";
    EXPECT_EQ(truck->MicroAIBehaviour, 3);

    group_->SetMicroAIBehaviour(1);
    EXPECT_EQ(group_->MicroAIBehaviour, 1);
    EXPECT_EQ(truck->MicroAIBehaviour, 1);
    EXPECT_EQ(objects::AsUnit(driver.get())->MicroAIBehaviour, 1);

    // Joining no group is how a unit leaves. The driver goes with the truck, which is why the list
    // ends up empty.
    truck->JoinGroup(nullptr);
    EXPECT_TRUE(group_->GetUnits().empty());
}

TEST_F(GroupOperations, ANewOwnerTakesTheGroupAndItsMembersAlong) {
    const auto side = UnitWorld::AddPlayer(1, 1);
    const auto truck = Truck({});
    truck->JoinGroup(group_);
    group_->SetPlayer(side);
    EXPECT_EQ(group_->GetGroupOwner(), side);
    EXPECT_EQ(truck->GetPlayer(), side);
    EXPECT_EQ(truck->Crew.GetMember(0)->GetPlayer(), side);
    EXPECT_EQ(truck->GetGroupRef(), group_) << "owned as its group, it stays";
    EXPECT_EQ(group_->GetUnits().size(), 2u);
    // A null owner is turned into the null player object, so GetGroupOwner does not give a null
    // pointer here.
    group_->SetPlayer(nullptr);
    EXPECT_EQ(group_->GetGroupOwner(), objects::GetNullPlayer());
}

TEST_F(GroupOperations, TheSnapshotCountsFreeMembersByTypeAndTheOthersAsCrewOrCargo) {
    const auto truck = Truck({});
    const auto rider = Soldier({});
    truck->InsertPassenger(rider);
    const auto walker = Soldier({});
    // Only the truck and the walker are told to join; the driver and the rider follow the truck.
    for (const auto& unit : {objects::UnitPtr(truck), objects::UnitPtr(walker)})
        unit->JoinGroup(group_);
    ASSERT_EQ(group_->GetUnits().size(), 4u) << "truck, its driver, its rider, the walker";
    EXPECT_EQ(group_->UnitCounters, nullptr);

    group_->UpdateUnitCounters();
    ASSERT_EQ(group_->UnitCountersNum, Group::kUnitCounterCount);
    for (std::int32_t type = 0; type < Group::kUnitCounterCount; ++type) {
        // The rider is a soldier of type 2 like the walker, yet counter 2 stands at 1: those
        // inside a vehicle are left out of the type counters. The driver goes to CrewCounter and
        // the rider to CargoCounter.
        const std::int32_t expected = type == 5 || type == 2 ? 1 : 0;
        EXPECT_EQ(group_->UnitCounters[type], expected) << type;
    }
    EXPECT_EQ(group_->CrewCounter, 1);
    EXPECT_EQ(group_->CargoCounter, 1);

    // A recount starts from zero.
    walker->JoinGroup(nullptr);
    group_->UpdateUnitCounters();
    EXPECT_EQ(group_->UnitCounters[2], 0);
    EXPECT_EQ(group_->UnitCounters[5], 1);
}

TEST_F(GroupOperations, AUnitTypeOffTheTableFailsTheSnapshotNamingTheDesc) {
    const auto walker = Soldier({});
    walker->JoinGroup(group_);
    // One type lies below the table and one past its top. Both must be refused before they are
    // used as an index, and the text names the desc to correct.
    for (const int type : {-1, 31}) {
        UnitWorld::RiflemanDesc().UnitType = type;
        try {
            group_->UpdateUnitCounters();
            FAIL() << "no failure for " << type;
        } catch (const common::failure& failure) {
            const std::string text = common::ToUtf8(failure.GetText());
            EXPECT_NE(
                text.find("Incorrect UnitType(" + std::to_string(type) + ") in Units/rifleman.dsc"),
                std::string::npos)
                << text;
        }
    }
}

TEST_F(GroupOperations, TheCentreIsTheMeanOfTheFreeMembersAbleToMove) {
    const auto east = Truck({10, 0, 0});
    const auto west = Truck({-10, 0, 4});
    const auto stuck = Truck({100, 0, 100});
    // The flag makes this truck unable to move. The centre is then the mean of (10, 0, 0) and
    // (-10, 0, 4), which is (0, 0, 2); counting the third truck would pull it far to one side.
    stuck->MovingFlags |= objects::moving_flags::kSwitching;
    for (const auto& unit : {east, west, stuck})
        unit->JoinGroup(group_);
    // The drivers ride inside at their trucks' places: they do not count.
    group_->Centre = math::vec3(1, 1, 1);
    group_->UpdateCentre();
    EXPECT_EQ(group_->PreviousCentre, (math::vec3{1, 1, 1}));
    EXPECT_EQ(group_->Centre, (math::vec3{0, 0, 2}));

    // Nobody able to move: the centre stays, the previous one catches up.
    east->MovingFlags |= objects::moving_flags::kSwitching;
    west->MovingFlags |= objects::moving_flags::kSwitching;
    group_->UpdateCentre();
    EXPECT_EQ(group_->Centre, (math::vec3{0, 0, 2}));
    EXPECT_EQ(group_->PreviousCentre, (math::vec3{0, 0, 2}));

    east->MovingFlags = 0;
    group_->PreviousCentre = math::vec3(7, 7, 7);
    // Only the east truck can move now, so its place becomes the centre. Refresh also overwrites
    // the previous centre, where UpdateCentre would have kept the old one, and it takes the
    // counter snapshot.
    group_->Refresh();
    EXPECT_EQ(group_->Centre, (math::vec3{10, 0, 0}));
    EXPECT_EQ(group_->PreviousCentre, group_->Centre) << "no step at the start";
    EXPECT_EQ(group_->UnitCountersNum, Group::kUnitCounterCount);
}

TEST_F(GroupOperations, ReleaseLetsEveryMemberGoAndForgetsTheSnapshot) {
    const auto truck = Truck({});
    truck->JoinGroup(group_);
    group_->UpdateUnitCounters();
    group_->Release();
    EXPECT_TRUE(group_->GetUnits().empty());
    EXPECT_EQ(truck->GetGroupRef(), nullptr);
    EXPECT_EQ(objects::AsUnit(truck->Crew.GetMember(0).get())->GetGroupRef(), nullptr);
    EXPECT_EQ(group_->UnitCounters, nullptr);
    EXPECT_EQ(group_->UnitCountersNum, 0);
    EXPECT_EQ(group_->CrewCounter, 0);
    EXPECT_EQ(group_->CargoCounter, 0);
    // The one reference left is the fixture's own pointer. A higher count would mean that a unit
    // still holds the group.
    EXPECT_EQ(group_->GetRefCount(), 1) << "no member holds the group any more";
}

} // namespace
