#include "Common/GameComponents/Scripts/GroupManager.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"

#include <gtest/gtest.h>

// The mission's groups by name, and the lookup units restore their group through.
namespace {

boost::intrusive_ptr<scripts::Group> MakeNamedGroup(const wchar_t* name, std::int32_t id) {
    boost::intrusive_ptr<scripts::Group> group(new scripts::Group);
    group->Name = name;
    group->Id = id;
    return group;
}

TEST(GroupManager, UnitsFindGroupsByTheirExactName) {
    managers::GroupManager& groups = managers::GroupManager::Instance();
    groups.Clear();
    groups.Add(MakeNamedGroup(L"Alpha", 1));
    groups.Add(MakeNamedGroup(L"Bravo", 2));
    // A second group of one name replaces the first.
    groups.Add(MakeNamedGroup(L"Bravo", 3));
    EXPECT_EQ(groups.GetGroups().size(), 2u);
    EXPECT_EQ(groups.Find(L"Bravo")->Id, 3);
    EXPECT_EQ(groups.Find(L"alpha"), nullptr);

    const objects::UnitGroupPtr found = objects::UnitGroup::Find(L"Alpha");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetGroupId(), 1);
    EXPECT_EQ(found->GetGroupName(), L"Alpha");
    EXPECT_EQ(found->GetGroupOwner(), objects::GetNullPlayer());
    EXPECT_EQ(objects::UnitGroup::Find(L"Charlie"), nullptr);
    groups.Clear();
    EXPECT_EQ(objects::UnitGroup::Find(L"Alpha"), nullptr);
}

} // namespace
