// Soldiers leaving a house by the unload orders and on the ring around a house without an
// entrance, and storming soldiers taking a house whose garrison is gone.
#include <cmath>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "HouseWorld.h"

#include <gtest/gtest.h>

namespace {

using house_testing::HouseCleanup;
using house_testing::HouseWorld;
using objects::GameObjectCommand;
using objects::GameObjectCommandPtr;
using objects::GameObjectPtr;
using objects::House;
using objects::Soldier;
using State = GameObjectCommand::State;

// A barn whose model has no entrance.
constexpr const wchar_t* kHgHut = L"Houses/hut.dsc";

// Drives the unload and storming code by hand: a test calls Execute or UpdateAssaultGroup once for
// each step instead of running ticks, so it can look at the house between two steps.
class HouseGarrison : public ::testing::Test {
protected:
    // Destroyed after cleanup_, which is declared below it, so houses and soldiers go while their
    // world still exists.
    HouseWorld world_;
    HouseCleanup cleanup_;

    HouseGarrison() {
        // Free flat land around the origin, so that soldiers may stand wherever they are put.
        map_test::BuildGrid(map::GameMap::Instance().GetGridMap(), 16, 8);
        // With a delay of 2 an unload order needs three calls of Execute: one that picks the
        // soldier and two that wait, the last of which puts him out.
        HouseWorld::HouseDescOf(HouseWorld::kBarn).UnloadDelay = 2;
    }

    boost::intrusive_ptr<House> Make(const std::wstring& name) {
        const auto house = HouseWorld::MakeHouse(name);
        cleanup_.objects.push_back(house);
        return house;
    }
    // Makes a soldier who is already storming the house. He joins the assault group and enters the
    // house as a container, so he counts as inside without being a member of the garrison.
    boost::intrusive_ptr<Soldier> Stormer(const boost::intrusive_ptr<House>& house,
                                          const boost::intrusive_ptr<objects::Player>& side) {
        const auto soldier = HouseWorld::MakeSoldier({30.0f, 0.0f, 0.0f});
        soldier->SetPlayer(side);
        cleanup_.objects.push_back(soldier);
        house->AddToAssaultGroup(soldier);
        soldier->EnterContainer(house->CurrentState().Transformation.GetMatrix(), house);
        return soldier;
    }
};

// The soldier who is leaving is held as the towed object during the delay. He is still inside
// after the second call and out after the third, when the order is done.
TEST_F(HouseGarrison, UnloadPutsOneSoldierOutAfterTheDelay) {
    const auto side = HouseWorld::AddPlayer(1, 1);
    const auto barn = Make(HouseWorld::kBarn);
    barn->AssignCrew({HouseWorld::kRifleman, HouseWorld::kRifleman}, side);
    const GameObjectPtr leaving = barn->Garrison.GetMember(0);
    // The smart pointer takes over the new order, so nothing has to delete it.
    const GameObjectCommandPtr order = new objects::UnloadCommand(-1, {leaving}, 1);
    order->Execute(*barn);
    EXPECT_EQ(order->GetState(), State::Running);
    EXPECT_EQ(barn->GetTowed(), leaving);
    order->Execute(*barn);
    EXPECT_FALSE(HouseWorld::IsOut(*leaving));
    order->Execute(*barn);
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_TRUE(HouseWorld::IsOut(*leaving));
    EXPECT_FALSE(barn->IsConnected());
    EXPECT_EQ(barn->Garrison.GetCount(), 1);
    // Out of the door, walking five steps on.
    EXPECT_TRUE(AsUnit(leaving.get())->MovingFlags & objects::moving_flags::kMoving);
}

// The third call does two things: it puts the last member out and picks the next one. Two men
// therefore take 1 + 2 + 2 = 5 calls, not 6.
TEST_F(HouseGarrison, UnloadAllEmptiesTheHouseFromTheLastMemberOn) {
    const auto side = HouseWorld::AddPlayer(1, 1);
    const auto barn = Make(HouseWorld::kBarn);
    barn->AssignCrew({HouseWorld::kRifleman, HouseWorld::kRifleman}, side);
    // A copy, because the garrison's own list shrinks as the men leave.
    const std::vector<GameObjectPtr> members = barn->Garrison.Members;
    const GameObjectCommandPtr order = new objects::UnloadAllCommand(25, {}, 1);
    order->Execute(*barn);
    EXPECT_EQ(barn->GetTowed(), members[1]);
    order->Execute(*barn);
    order->Execute(*barn);
    EXPECT_TRUE(HouseWorld::IsOut(*members[1]));
    EXPECT_EQ(barn->GetTowed(), members[0]);
    order->Execute(*barn);
    order->Execute(*barn);
    EXPECT_TRUE(HouseWorld::IsOut(*members[0]));
    EXPECT_EQ(order->GetState(), State::Done);
    // The last one out leaves the house to nobody and without the unload order.
    EXPECT_EQ(barn->GetPlayer()->Id, 0);
    EXPECT_FALSE(barn->EnabledOrders & objects::order_bits::kUnload);

    // For an empty house the order is done at its first call, with no delay.
    const GameObjectCommandPtr none = new objects::UnloadAllCommand(25, {}, 1);
    none->Execute(*barn);
    EXPECT_EQ(none->GetState(), State::Done);
}

// Both orders are done after one call. The firing behaviour is checked on the house alone, the
// micro AI behaviour on the soldier inside as well.
TEST_F(HouseGarrison, BehaviourOrdersReachTheHouseAndItsGarrison) {
    const auto side = HouseWorld::AddPlayer(1, 1);
    const auto barn = Make(HouseWorld::kBarn);
    barn->AssignCrew({HouseWorld::kRifleman}, side);
    const auto member = boost::static_pointer_cast<Soldier>(barn->Garrison.GetMember(0));
    const GameObjectCommandPtr firing = new objects::ChangeFiringBehaviourCommand(-1, {3}, 1);
    const GameObjectCommandPtr microAI = new objects::ChangeMicroAIBehaviourCommand(-1, {1}, 1);
    firing->Execute(*barn);
    microAI->Execute(*barn);
    EXPECT_EQ(barn->FiringBehaviour, 3);
    EXPECT_EQ(barn->MicroAIBehaviour, 1);
    EXPECT_EQ(member->MicroAIBehaviour, 1);
    EXPECT_EQ(firing->GetState(), State::Done);
}

TEST_F(HouseGarrison, WithoutAnEntranceSoldiersAreTriedOnFourRingsOfSix) {
    world_.WriteDesc(kHgHut, HouseWorld::TwoPlaceHouseDesc(L"Hut", L"hut.xmdl"));
    // The last list of the shape is empty, which leaves the model without an entrance and sends
    // soldiers to the rings.
    HouseWorld::GiveHouseModel(kHgHut, {math::box({0.0f, 5.0f, 0.0f}, {20.0f, 5.0f, 20.0f}),
                                        {L"damagezone_1"},
                                        {{0.0f, 2.0f, 0.0f}},
                                        {L"wall_1"},
                                        {}});
    const auto side = HouseWorld::AddPlayer(1, 1);
    const auto house = Make(kHgHut);
    // The first ring lies 4 inside the radius (0.3 of it for the wounded); where nobody may
    // stand (the test land has no terrain speeds), the last point of the fourth ring, 6
    // further out, is taken.
    struct Case {
        objects::GameObject::UnloadHealth health;
        float share;
    };
    for (const Case& c : {Case{objects::GameObject::UnloadHealth::Intact, 1.0f},
                          Case{objects::GameObject::UnloadHealth::Damaged, 0.3f}}) {
        house->AssignCrew({HouseWorld::kRifleman}, side);
        // The pointer keeps the soldier alive when the garrison is cleared. Clearing also makes
        // the man of the next round member 0 again.
        const GameObjectPtr soldier = house->Garrison.GetMember(0);
        house->Garrison.Clear();
        // Each round starts from the same random state, so the points tried do not depend on what
        // ran before.
        math::GetGameRandom().SetState(1);
        house->UnloadUnit(soldier, c.health, objects::GameObject::UnloadSide::Beside, {},
                          objects::GameObject::UnloadTarget::WalkAway);
        cleanup_.objects.push_back(soldier);
        EXPECT_TRUE(HouseWorld::IsOut(*soldier));
        const math::vec3 at = soldier->GetPosition();
        // Measured from the origin, where the house must stand for this to be its distance; height
        // is left out.
        const float distance = std::sqrt(at.x * at.x + at.z * at.z);
        // With a radius of 20 the intact soldier ends near 20 - 4 + 6 = 22 and the wounded one
        // near 6 - 4 + 6 = 8. The checks allow 2 either way, so the two ranges, 20 to 24 and 6 to
        // 10, cannot be mixed up.
        const float ring = c.share * 20.0f - 4.0f + 6.0f;
        EXPECT_GE(distance, ring - 2.0f - 1e-3f);
        EXPECT_LE(distance, ring + 2.0f + 1e-3f);
    }
}

// With a single place, the stormer who joined first takes the house and comes out of the fight
// with 4 of his 8 health. The second finds no place and is put out with his health untouched. The
// assault group ends empty either way.
TEST_F(HouseGarrison, StormersTakeAnEmptiedHouseAsFarAsThereArePlaces) {
    HouseWorld::HouseDescOf(HouseWorld::kBarn).Garrison = 1;
    const auto defenders = HouseWorld::AddPlayer(1, 1);
    const auto attackers = HouseWorld::AddPlayer(2, 2);
    const auto barn = Make(HouseWorld::kBarn);
    barn->AssignCrew({HouseWorld::kRifleman}, defenders);
    const auto first = Stormer(barn, attackers);
    const auto second = Stormer(barn, attackers);
    first->Health = second->Health = 8.0f;

    // While a defender holds out the house stays his, and the capture sound plays.
    barn->UpdateAssaultGroup(1);
    EXPECT_EQ(barn->GetPlayer(), defenders);
    EXPECT_EQ(barn->AssaultGroup.size(), 2u);
    EXPECT_TRUE(barn->CaptureSoundPlaying);

    // Takes the defender out of the list without a fight, so the next update finds nobody holding
    // the house.
    barn->Garrison.Clear();
    barn->UpdateAssaultGroup(2);
    EXPECT_EQ(barn->GetPlayer(), attackers);
    ASSERT_EQ(barn->Garrison.GetCount(), 1);
    EXPECT_EQ(barn->Garrison.GetMember(0), first);
    EXPECT_EQ(first->Health, 4.0f);
    EXPECT_FALSE(HouseWorld::IsOut(*first));
    EXPECT_TRUE(HouseWorld::IsOut(*second));
    EXPECT_EQ(second->Health, 8.0f);
    EXPECT_TRUE(barn->AssaultGroup.empty());
    EXPECT_FALSE(barn->CaptureSoundPlaying);
    // Puts back the two places in the shared desc, which other tests here count on when they
    // assign two riflemen.
    HouseWorld::HouseDescOf(HouseWorld::kBarn).Garrison = 2;
}

} // namespace
