/*
 * Checks that a unit can get its group by name through the mission's one GroupManager instance.
 * Groups added to that manager are found by UnitGroup::Find, which compares names exactly and
 * gives null for an unknown name. The instance is shared by the process, so each test clears it at
 * its start and its end.
 */
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/Scripts/Group.h"

#include <gtest/gtest.h>

// Units restore their group by name through the mission's group manager.
namespace {

boost::intrusive_ptr<scripts::Group> MakeLookupGroup(const wchar_t* name, std::int32_t id) {
    boost::intrusive_ptr<scripts::Group> group(new scripts::Group);
    group->Name = name;
    group->Id = id;
    return group;
}

TEST(GroupLookup, UnitsFindGroupsByTheirExactName) {
    managers::GroupManager& groups = managers::GroupManager::Instance();
    groups.Clear();
    groups.Add(MakeLookupGroup(L"Alpha", 1));
    groups.Add(MakeLookupGroup(L"Bravo", 2));

    const objects::UnitGroupPtr found = objects::UnitGroup::Find(L"Alpha");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetGroupId(), 1);
    EXPECT_EQ(found->GetGroupName(), L"Alpha");
    EXPECT_EQ(found->GetGroupOwner(), objects::GetNullPlayer());
    EXPECT_EQ(objects::UnitGroup::Find(L"alpha"), nullptr);
    EXPECT_EQ(objects::UnitGroup::Find(L"Charlie"), nullptr);
    groups.Clear();
    EXPECT_EQ(objects::UnitGroup::Find(L"Alpha"), nullptr);
}

TEST(GroupLookup, AManagerOfItsOwnGoesWithoutTakingTheMissionsLookup) {
    managers::GroupManager& groups = managers::GroupManager::Instance();
    groups.Clear();
    groups.Add(MakeLookupGroup(L"Alpha", 1));
    { const managers::GroupManager own; }
    // Destroying a separate manager must leave the lookup on the mission's instance in place.
    EXPECT_NE(objects::UnitGroup::Find(L"Alpha"), nullptr);
    groups.Clear();
}

} // namespace
