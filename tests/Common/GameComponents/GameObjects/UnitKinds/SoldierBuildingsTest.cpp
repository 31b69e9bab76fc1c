// A soldier and buildings: storming an enemy garrison, won and lost, entering a friendly one,
// firing from a window after its delay, and the target a garrisoned soldier picks while it
// counts the fighters around.
#include <vector>

#include "../Units/UnitWorld.h"
#include "../World/HouseWorld.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/GameObjects/World/House.h"

#include <gtest/gtest.h>

namespace {

using house_testing::HouseCleanup;
using house_testing::HouseWorld;
using objects::GameObjectCommand;
using objects::GameObjectCommandPtr;
using objects::House;
using objects::Soldier;
using State = objects::GameObjectCommand::State;

// Runs soldiers' orders against houses, tanks and a cannon by calling Execute by hand, then checks
// how each order ended and who holds, owns or targets whom. The constructor sets up two opposing
// players, and Barn and Rifleman make objects for either side and list them in cleanup_. Most
// tests loop over a table of cases within one world, so objects from earlier cases stay there
// while later ones run.
class SoldierBuildings : public ::testing::Test {
protected:
    SoldierBuildings() {
        own_ = object_testing::ObjectWorld::AddPlayer(1, 1);
        enemy_ = object_testing::ObjectWorld::AddPlayer(2, 2);
        // Set again for each test, so a test draws the same numbers whichever tests ran before it.
        // Cases inside one test share the sequence: the second case carries on where the first
        // left the generator.
        math::GetGameRandom().SetState(1);
    }

    boost::intrusive_ptr<House> Barn(const boost::intrusive_ptr<objects::Player>& side) {
        const auto house = HouseWorld::MakeHouse(HouseWorld::kBarn);
        house->SetPlayer(side);
        cleanup_.objects.push_back(house);
        return house;
    }
    // Without a position the soldier stands at the origin, and tests that need no walking leave
    // him there.
    boost::intrusive_ptr<Soldier> Rifleman(const boost::intrusive_ptr<objects::Player>& side,
                                           const math::vec3& at = {}) {
        const auto soldier = HouseWorld::MakeSoldier(at);
        soldier->SetPlayer(side);
        cleanup_.objects.push_back(soldier);
        return soldier;
    }
    // The order is not put in a unit's queue. The tests pass the soldier or truck to Execute
    // themselves, which also lets them hand the order to a unit that must be refused.
    static GameObjectCommandPtr Storm(const objects::GameObjectPtr& house) {
        return new objects::StormHouseCommand(22, {house}, objects::order_types::kScript);
    }
    // Runs the order until it ends or the calls are used up; the calls made.
    static int RunOrder(GameObjectCommand& order, Soldier& soldier, int calls) {
        // An order that ends on its third call gives 3, and one already ended gives 0. A result
        // equal to the limit does not tell whether the order ended on the last call or is still
        // running, so callers check the state as well.
        int made = 0;
        while (made < calls &&
               (order.GetState() == State::New || order.GetState() == State::Running)) {
            order.Execute(soldier);
            ++made;
        }
        return made;
    }

    // Members are destroyed in reverse order, so cleanup_ goes while world_ still exists. Keep
    // world_ declared first.
    HouseWorld world_;
    HouseCleanup cleanup_;
    boost::intrusive_ptr<objects::Player> own_;
    boost::intrusive_ptr<objects::Player> enemy_;
};

// The two cases differ in the defender's health alone, 1 against 1000; the stormer's experience is
// the same in both, so health is what turns the result.
TEST_F(SoldierBuildings, AStormerFightsEveryThirtyCallsAndWinsOrDies) {
    struct Case {
        const char* name;
        float defenderHealth;
        bool won;
    };
    const Case cases[] = {{"a weak garrison", 1.0f, true}, {"a strong garrison", 1000.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto barn = Barn(enemy_);
        const auto defender = Rifleman(enemy_);
        barn->AddToGarrison(defender);
        defender->Health = c.defenderHealth;
        const auto stormer = Rifleman(own_);
        stormer->Experience = 10000.0f;
        const GameObjectCommandPtr order = Storm(barn);
        // This call starts the order and is not one of the thirty. RunOrder then makes 29, and the
        // single Execute after the checks is the 30th, 31 calls in all.
        order->Execute(*stormer);
        ASSERT_EQ(order->GetState(), State::Running);
        // The first call at the entrance joins the assault; the fight comes on the 30th.
        EXPECT_EQ(RunOrder(*order, *stormer, 29), 29);
        EXPECT_EQ(order->GetState(), State::Running);
        EXPECT_FALSE(defender->IsDyingOrDead());
        // While he waits for the fight the stormer is already held by the barn, but in its assault
        // group, with the garrison still alive.
        ASSERT_EQ(barn->AssaultGroup.size(), 1u);
        EXPECT_EQ(stormer->GetHolder(), objects::GameObjectPtr(barn));
        order->Execute(*stormer);
        // The order ends as Done in both cases, even when the stormer dies, so the state alone
        // does not tell who won.
        EXPECT_EQ(order->GetState(), State::Done);
        EXPECT_EQ(defender->IsDyingOrDead(), c.won);
        EXPECT_EQ(stormer->IsDyingOrDead(), !c.won);
        if (c.won) {
            EXPECT_EQ(barn->Garrison.GetCount(), 0);
        } else {
            // Any value from 30 to 39 passes, so the check does not depend on one exact timer
            // value.
            EXPECT_GE(stormer->StormTimer, 30);
            EXPECT_LT(stormer->StormTimer, 40);
        }
    }
}

// Two riflemen fill the barn, so a third of the same side is turned away on his first call instead
// of waiting for room.
TEST_F(SoldierBuildings, AFullFriendlyBuildingRefusesAndOnlySoldiersStorm) {
    const auto barn = Barn(own_);
    barn->AddToGarrison(Rifleman(own_));
    barn->AddToGarrison(Rifleman(own_));
    const auto late = Rifleman(own_);
    const GameObjectCommandPtr order = Storm(barn);
    order->Execute(*late);
    EXPECT_EQ(order->GetState(), State::Failed);

    const auto truck = HouseWorld::MakeTruck();
    cleanup_.objects.push_back(truck);
    // An empty enemy barn rules out the refusal for a full friendly one, so what fails here is the
    // truck as the one carrying out the order.
    const GameObjectCommandPtr other = Storm(Barn(enemy_));
    other->Execute(*truck);
    EXPECT_EQ(other->GetState(), State::Failed);
    const GameObjectCommandPtr window(new objects::AttackFromHouseCommand(
        15, {math::mat4x4(), math::vec3(), 3}, objects::order_types::kScript));
    window->Execute(*truck);
    EXPECT_EQ(window->GetState(), State::Failed);
}

// The delay is counted in calls: 3 ends the order on the third call, and 0 still takes the one
// call that does the work. An order from the interface skips the delay, so 3 gives one call there
// too.
TEST_F(SoldierBuildings, WindowFireStartsAfterTheSoldiersDelay) {
    // The desc gets its gun before any soldier is made from it; the check of the gun count in the
    // loop confirms that he has it.
    objects::ArmamentDesc& armament =
        static_cast<objects::UnitDesc&>(HouseWorld::Desc(HouseWorld::kRifleman)).Armament;
    armament.GunDescs = {objects::GunDescriptor()};
    armament.PriorityTable.assign(objects::ArmamentDesc::PriorityRows, {1.0f});
    struct Case {
        std::int32_t delay;
        std::int32_t origin;
        int calls;
    };
    const Case cases[] = {{3, objects::order_types::kScript, 3},
                          {0, objects::order_types::kScript, 1},
                          {3, objects::order_types::kInterface, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << " origin " << c.origin);
        const auto soldier = Rifleman(own_);
        ASSERT_EQ(soldier->Armament.GetGunCount(), 1);
        soldier->SetHouseFireDelay(c.delay);
        math::mat4x4 window;
        window.SetTranslation({1.0f, 3.0f, 2.0f});
        const math::vec3 point(40.0f, 0.0f, 7.0f);
        const GameObjectCommandPtr order(
            new objects::AttackFromHouseCommand(15, {window, point, 4}, c.origin));
        // The limit of 10 is well above the longest delay, so the number returned is the call on
        // which the order ended.
        EXPECT_EQ(RunOrder(*order, *soldier, 10), c.calls);
        EXPECT_EQ(order->GetState(), State::Done);
        const objects::Armament::Gun& gun = soldier->Armament.Guns[0];
        // The order is done once the gun is aimed, without waiting for the burst: all 4 shots are
        // still to come and the released flag is clear.
        EXPECT_EQ(gun.Next.State, objects::Armament::GS_Aimed);
        EXPECT_EQ(gun.TargetPosition, point);
        EXPECT_EQ(gun.BurstCount, 4);
        EXPECT_TRUE(gun.GunFlags & objects::Armament::GunFromWindow);
        EXPECT_FALSE(gun.GunFlags & objects::Armament::GunReleased);
        EXPECT_EQ(soldier->GetHouseFireTransform().GetTranslation(), window.GetTranslation());
    }
}

// The score is cost squared over distance squared, among enemies the gun can reach. Cost 30 at 40
// gives 900 / 1600 = 0.56, cost 10 at 20 gives 100 / 400 = 0.25. The enemy at 80 would score 10000
// / 6400 = 1.56 but lies beyond the gun's 60, and the one at 3 is inside its dead zone of 5.
TEST_F(SoldierBuildings, TheGarrisonTargetIsTheBestScoreInRangeAndTheCountsFeedThePosture) {
    objects::UnitDesc& desc =
        static_cast<objects::UnitDesc&>(HouseWorld::Desc(HouseWorld::kRifleman));
    desc.AlarmRange = 100.0f;
    objects::GunDescriptor rifle;
    rifle.DirectDeadZone = 5.0f;
    rifle.DirectMaxRadius = 60.0f;
    desc.Armament.GunDescs = {rifle};
    // Every row gets the same value and all the enemies are riflemen, so priority favours none of
    // them and cost and distance decide.
    desc.Armament.PriorityTable.assign(objects::ArmamentDesc::PriorityRows, {1.0f});
    const auto soldier = Rifleman(own_);
    ASSERT_TRUE(soldier->CanFire());
    Rifleman(own_, {30, 0, 0});

    struct Enemy {
        math::vec3 at;
        std::int32_t cost;
    };
    // Too near, tied (the first stays), better but farther, out of reach, beyond the alarm.
    const Enemy enemies[] = {{{3, 0, 0}, 100}, {{20, 0, 0}, 10},  {{0, 0, 20}, 10},
                             {{40, 0, 0}, 30}, {{0, 0, 80}, 100}, {{0, 0, 150}, 100}};
    std::vector<boost::intrusive_ptr<Soldier>> made;
    for (const Enemy& e : enemies) {
        made.push_back(Rifleman(enemy_, e.at));
        made.back()->TargetCost = e.cost;
        // The list is filled by hand, and its order matters: of two equal scores the earlier entry
        // is kept.
        own_->VisibleEnemies.push_back(made.back());
    }
    // A crew member is not counted.
    made[5]->GameObjectFlags |= objects::object_flags::kCrew;
    // At 150 this cost would give 1000000 / 22500 = 44, far above the rest, so he would be picked
    // if he were considered at all.
    made[5]->TargetCost = 1000;

    EXPECT_EQ(soldier->SelectHouseTarget(), objects::GameObjectPtr(made[3]))
        << "30^2 / 40^2 beats 10^2 / 20^2";
    // The enemies at 3 and at 80 count although the gun cannot hit them: the count goes by the
    // alarm range of 100, not by the gun's reach.
    EXPECT_EQ(soldier->HouseEnemies, 5);
    // Two own soldiers exist, the one choosing and the one at 30, so he counts himself.
    EXPECT_EQ(soldier->HouseFriends, 2);

    made[3]->TargetCost = 10; // now below the tie at 20
    // Now 100 / 1600 = 0.06 against 0.25 for both enemies at 20, and the first of those in the
    // list wins.
    EXPECT_EQ(soldier->SelectHouseTarget(), objects::GameObjectPtr(made[1]));

    soldier->MicroAIFlags |= objects::microai_flags::kAutoFireOff;
    EXPECT_EQ(soldier->SelectHouseTarget(), objects::GetNullGameObject()) << "counts only";
    EXPECT_EQ(soldier->HouseEnemies, 5);
    own_->VisibleEnemies.clear();
}

// The barn starts with behaviours 3 and 1, the soldier with 1 and 2, so the values show who took
// over whose. An ownerless barn takes the soldier's, while a soldier entering his own side's barn
// takes the barn's.
TEST_F(SoldierBuildings, BoardingABuildingByItsOwner) {
    enum class Owner { Nobody, Own, Enemy };
    struct Case {
        const char* name;
        Owner owner;
        bool full;
        State state;
        bool garrisoned;
    };
    const Case cases[] = {{"ownerless", Owner::Nobody, false, State::Done, true},
                          {"owned", Owner::Own, false, State::Done, true},
                          {"full", Owner::Own, true, State::Failed, false},
                          {"enemy", Owner::Enemy, false, State::Interrupted, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto barn = Barn(c.owner == Owner::Enemy ? enemy_
                               : c.owner == Owner::Own ? own_
                                                       : objects::GetNullPlayer());
        barn->SetMicroAIBehaviour(3);
        barn->SetFiringBehaviour(1);
        if (c.full) {
            barn->AddToGarrison(Rifleman(own_));
            barn->AddToGarrison(Rifleman(own_));
        }
        const auto soldier = Rifleman(own_);
        soldier->SetMicroAIBehaviour(1);
        soldier->SetFiringBehaviour(2);
        const GameObjectCommandPtr order(
            new objects::BoardCommand(21, {barn}, objects::order_types::kScript));
        // Here the order does go into the soldier's queue, because the enemy case checks that a
        // storm order is put ahead of it.
        order->Add(*soldier, objects::AddMode::Append);
        // Interrupted stops the loop too, so in the enemy case the new storm order is left in the
        // queue without being run.
        RunOrder(*order, *soldier, 3);
        EXPECT_EQ(order->GetState(), c.state);
        EXPECT_EQ(barn->Garrison.Contains(soldier.get()), c.garrisoned);
        if (c.owner == Owner::Enemy) {
            const objects::GameObjectCommandPtr front = soldier->GetFrontCommand();
            ASSERT_TRUE(front);
            EXPECT_TRUE(dynamic_cast<objects::StormHouseCommand*>(front.get()) != nullptr)
                << "the storm goes in front";
        }
        if (c.owner == Owner::Nobody) {
            EXPECT_EQ(barn->GetPlayer(), own_) << "captured";
            EXPECT_EQ(barn->MicroAIBehaviour, 1);
            EXPECT_EQ(barn->FiringBehaviour, 2);
        }
        if (c.owner == Owner::Own && !c.full) {
            EXPECT_EQ(soldier->MicroAIBehaviour, 3);
            EXPECT_EQ(soldier->FiringBehaviour, 1);
        }
        // RunOrder works past the queue, so what is left in it, such as the storm order, is
        // removed by hand before the next case.
        soldier->MicroAICommands.clear();
    }
}

// Unlike an enemy building, which the soldier turns to storm, an enemy tank with a free seat
// simply fails the order.
TEST_F(SoldierBuildings, BoardingACrewSeatByTheUnitsOwnerAndRoom) {
    using LU = object_testing::LandUnitWorld;
    enum class Kind {
        EmptyOwnerlessTank,
        OwnTankWithRoom,
        EnemyTankWithRoom,
        FullOwnTank,
        MarchingGun
    };
    struct Case {
        const char* name;
        Kind kind;
        State state;
    };
    const Case cases[] = {
        {"an empty ownerless tank is captured", Kind::EmptyOwnerlessTank, State::Done},
        {"an own tank with a free seat", Kind::OwnTankWithRoom, State::Done},
        {"an enemy tank", Kind::EnemyTankWithRoom, State::Failed},
        {"a full tank takes no passenger", Kind::FullOwnTank, State::Failed},
        {"an empty gun on the march", Kind::MarchingGun, State::Done}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const boost::intrusive_ptr<unit_testing::ListGroup> squad(
            new unit_testing::ListGroup(L"Squad", 1));
        const boost::intrusive_ptr<unit_testing::ListGroup> crew(
            new unit_testing::ListGroup(L"Crew", 3));
        boost::intrusive_ptr<objects::Unit> unit;
        if (c.kind == Kind::MarchingGun) {
            unit = LU::Make<objects::Cannon>(LU::kLuCannon);
            unit->UnitBattleState = objects::Unit::UBS_March;
        } else {
            unit = LU::Make<objects::Tank>(LU::kLuTank);
        }
        cleanup_.objects.push_back(unit);
        unit->ClearCrew(); // abandoned: no side, no group
        ASSERT_EQ(unit->GetPlayer()->AllianceId, 0);
        // The empty tank and the gun stay abandoned. For the others one man leaves a seat free and
        // two fill the tank, and its side comes from the men put in, as no player is set on it
        // directly.
        if (c.kind != Kind::EmptyOwnerlessTank && c.kind != Kind::MarchingGun) {
            unit->AddCrewMember(Rifleman(c.kind == Kind::EnemyTankWithRoom ? enemy_ : own_), -1);
            if (c.kind == Kind::FullOwnTank) unit->AddCrewMember(Rifleman(own_), -1);
            unit->SetGroup(crew);
            unit->SetMovingBehaviour(1);
            unit->SetFiringBehaviour(0);
        }
        const auto soldier = Rifleman(own_);
        soldier->SetGroup(squad);
        // These differ from the crew's 1 and 0, so the checks below can tell which side's
        // behaviour was kept.
        soldier->SetMovingBehaviour(3);
        soldier->SetFiringBehaviour(1);
        const GameObjectCommandPtr order(
            new objects::BoardCommand(21, {unit}, objects::order_types::kScript));
        RunOrder(*order, *soldier, 3);
        EXPECT_EQ(order->GetState(), c.state);
        EXPECT_EQ(unit->Crew.Contains(soldier.get()), c.state == State::Done);
        if (c.state != State::Done) continue;
        EXPECT_EQ(soldier->ActionState, Soldier::SAS_Crew);
        EXPECT_EQ(soldier->GetHolder(), objects::GameObjectPtr(unit));
        EXPECT_EQ(unit->GetPlayer(), own_);
        // A unit that already has a crew keeps its group and behaviours and the newcomer adopts
        // them; an abandoned one takes both from the soldier who captures it.
        if (c.kind == Kind::OwnTankWithRoom) {
            EXPECT_EQ(soldier->GetGroupRef(), objects::UnitGroupPtr(crew)) << "joins the crew";
            EXPECT_EQ(soldier->MovingBehaviour, 1);
            EXPECT_EQ(soldier->FiringBehaviour, 0);
        } else {
            EXPECT_EQ(unit->GetGroupRef(), objects::UnitGroupPtr(squad)) << "joins the squad";
            EXPECT_EQ(unit->MovingBehaviour, 3);
            EXPECT_EQ(unit->FiringBehaviour, 1);
        }
        // Manning a gun left on the march also starts it changing over to its battle state.
        if (c.kind == Kind::MarchingGun) {
            EXPECT_EQ(unit->UnitBattleState, objects::Unit::UBS_ToBattle);
        }
        // The unit and the soldier live on in cleanup_ after this case, while squad and crew are
        // local to it, so the ties between them are undone here.
        unit->ClearCrew();
        soldier->SetGroup(nullptr);
    }
}

} // namespace
