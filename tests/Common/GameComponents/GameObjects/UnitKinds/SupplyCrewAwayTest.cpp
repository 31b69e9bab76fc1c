// The crew member out with the goods when his carrier leaves play, on the tick driver (game
// generator at state 1): an ammunition truck or a gun destroyed, or made to disappear by a script,
// lets him go as a free soldier, who takes the player's orders and a trench place; a box gone
// from under the gun's fetch sends him back to his seat. A gun's fetch loaded without its links
// ends and lets its man go, while crew members their carrier knows stay its own, and one killed
// or removed out there is let go at the carrier's next tick; a gun sends one man for rounds at a
// time, by its own look or on the player's order. A trench order given to the man out with the
// goods ends at once and leaves the place free. A carrier handed to another side takes the man
// away along to it.
#include <cstdint>
#include <tuple>

#include "CannonWorld.h"
#include "Common/GameComponents/GameObjects/Descs/TrenchDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/Supply.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/VisibilityMap.h"

#include <gtest/gtest.h>

namespace {

using cannon_testing::Cannon;
using State = objects::GameObjectCommand::State;
namespace of = objects::object_flags;

class SupplyCrewAway : public cannon_testing::CannonWorld {
protected:
    static constexpr const wchar_t* kLine = L"Trenches/line.dsc";

    SupplyCrewAway() {
        // The truck's crew member is a soldier of the land units, who walks and fights.
        SupplierOf(kAmmoTruck).CrewDescName = kCrewman;
        boost::intrusive_ptr<objects::TrenchDesc> line(new objects::TrenchDesc);
        line->BoundingRadius = 3.0f;
        world_.WriteDesc(kLine, line);
    }

    // The carrier with its crew member sent out: an ammunition truck serving a tank short of
    // rounds, or a gun fetching rounds from a box beside it; the tank or the box is the partner.
    objects::UnitPtr CarrierWithCrewAway(bool gun, const math::vec3& here,
                                         objects::GameObjectPtr& partner) {
        objects::UnitPtr carrier;
        objects::GameObjectCommandPtr order;
        if (gun) {
            carrier = Gun(here);
            carrier->Armament.Ammo1 = 0;
            const auto box =
                Place<objects::Supply>(here + math::vec3(4.0f, 0.0f, 0.0f), 0.0f, kAmmoBox);
            box->Ammo = 100;
            partner = box;
            order = new objects::SupplyFromCommand(34, objects::ObjectPayload{box},
                                                   objects::order_types::kScript);
        } else {
            carrier = Supplier(kAmmoTruck, here);
            const auto tank = Customer(here + math::vec3(8.0f, 0.0f, 0.0f));
            tank->Armament.Ammo1 = 0;
            partner = tank;
            order = new objects::SupplyCommand(30, objects::ObjectPayload{tank},
                                               objects::order_types::kScript);
        }
        order->Add(*carrier, objects::AddMode::Replace);
        for (int tick = 0; tick < 10 && !carrier->GetUnloadedCrewRef(); ++tick)
            driver_.Step();

        return carrier;
    }
    static bool IsOver(const objects::GameObjectCommand& order) {
        return order.GetState() != State::New && order.GetState() != State::Running;
    }
    // A gun out of rounds beside a full box, about to look for rounds by itself.
    boost::intrusive_ptr<Cannon> GunOutOfRounds(const math::vec3& here,
                                                objects::GameObjectPtr& box) {
        const auto gun = Gun(here);
        const auto supply =
            Place<objects::Supply>(here + math::vec3(4.0f, 0.0f, 0.0f), 0.0f, kAmmoBox);
        supply->Ammo = 100;
        box = supply;
        gun->Armament.Ammo1 = 0;
        gun->CheckSupplyTimeout = 0;
        return gun;
    }
    // Gives the soldier the player's order; ticks until it has ended, at most the limit.
    objects::GameObjectCommandPtr RunPlayerOrder(objects::Unit& soldier,
                                                 objects::GameObjectCommand* order, int limit) {
        const objects::GameObjectCommandPtr given(order);
        given->Add(soldier, objects::AddMode::Replace);
        for (int tick = 0; tick < limit &&
                           (given->GetState() == State::New || given->GetState() == State::Running);
             ++tick)
            driver_.Step();
        return given;
    }
};

TEST_F(SupplyCrewAway, ACarrierLeavingPlayLetsItsCrewMemberAwayGoAsAFreeSoldier) {
    struct Case {
        const char* name;
        bool gun;
        bool disappears;
    };
    const Case cases[] = {{"an ammunition truck destroyed", false, false},
                          {"an ammunition truck made to disappear", false, true},
                          {"a gun destroyed", true, false},
                          {"a gun made to disappear", true, true}};
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const math::vec3 here = CellPoint(2, 1 + row++);
        objects::GameObjectPtr partner;
        const objects::UnitPtr carrier = CarrierWithCrewAway(c.gun, here, partner);
        const objects::UnitPtr crewman = carrier->GetUnloadedCrewRef();
        ASSERT_TRUE(crewman);
        ASSERT_TRUE(crewman->GameObjectFlags & of::kCrew);
        ASSERT_FALSE(crewman->GameObjectFlags & of::kSelectable);
        ASSERT_EQ(crewman->MicroAIState, objects::Unit::MAS_Crew);
        if (c.disappears)
            carrier->Disappear();
        else
            carrier->Die(objects::GameObject::Remains::With);
        EXPECT_FALSE(carrier->GetUnloadedCrewRef());
        // A while on, through the resets of his micro-AI: still his own man.
        driver_.Run(30);
        EXPECT_FALSE(crewman->IsDyingOrDead());
        EXPECT_FALSE(crewman->GameObjectFlags & of::kCrew);
        EXPECT_TRUE(crewman->GameObjectFlags & of::kSelectable);
        EXPECT_EQ(crewman->MicroAIState, objects::Unit::MAS_Free);
        EXPECT_FALSE(crewman->MicroAIFlags & objects::microai_flags::kUnloadingBoxes);
        auto* soldier = dynamic_cast<objects::Soldier*>(crewman.get());
        ASSERT_NE(soldier, nullptr);
        EXPECT_NE(soldier->ActionState, objects::Soldier::SAS_Supply) << "he carries nothing";

        // He walks where the player sends him, and takes a place in a trench.
        const math::vec3 goal = here + math::vec3(0.0f, 0.0f, 12.0f);
        const auto walk = RunPlayerOrder(*soldier,
                                         new objects::ChangeDislocationCommand(
                                             11, {goal, 0.0f}, objects::order_types::kInterface),
                                         120);
        EXPECT_EQ(walk->GetState(), State::Done);
        EXPECT_LT((soldier->GetPosition() - goal).Length(), 1.5f);
        EXPECT_EQ(soldier->MicroAIState, objects::Unit::MAS_Free);
        const auto trench =
            Place<objects::Trench>(goal + math::vec3(6.0f, 0.0f, 0.0f), 0.0f, kLine);
        trench->SetPlayer(own_);
        objects::TrenchPosition place;
        place.Position = goal + math::vec3(4.0f, 0.0f, 0.0f);
        trench->Positions.push_back(place);
        const auto board = RunPlayerOrder(
            *soldier,
            new objects::BoardToTrenchCommand(36, {objects::GameObjectPtr(trench), 0},
                                              objects::order_types::kInterface),
            120);
        EXPECT_EQ(board->GetState(), State::Done);
        EXPECT_TRUE(soldier->IsInTrench());
    }
}

// The gun still in play calls its crew member back to his seat when the box he went to is
// gone, by a script's Disappear or destroyed.
TEST_F(SupplyCrewAway, AGunWhoseBoxIsGoneCallsItsCrewMemberBack) {
    for (const bool disappears : {true, false}) {
        SCOPED_TRACE(disappears ? "the box disappears" : "the box is destroyed");
        const math::vec3 here = CellPoint(2, disappears ? 1 : 2);
        objects::GameObjectPtr box;
        const objects::UnitPtr gun = CarrierWithCrewAway(true, here, box);
        const objects::UnitPtr crewman = gun->GetUnloadedCrewRef();
        ASSERT_TRUE(crewman);
        if (disappears)
            box->Disappear();
        else
            box->Die(objects::GameObject::Remains::Without);
        driver_.Run(3);
        EXPECT_FALSE(gun->GetUnloadedCrewRef());
        EXPECT_TRUE(gun->Crew.Contains(crewman.get()));
        EXPECT_TRUE(crewman->GameObjectFlags & of::kCrew);
        EXPECT_FALSE(crewman->MicroAIFlags & objects::microai_flags::kUnloadingBoxes);
        EXPECT_EQ(gun->Crew.GetCount(), 3);
    }
}

// A crew member out with the goods who is killed there, or removed from the game, is let go by
// his carrier at its next tick, whatever sent him: a truck's service, a gun's own fetch or the
// player's order to fetch. The gun's fetch ends with him, and short of rounds it sends another.
TEST_F(SupplyCrewAway, ACrewMemberAwayKilledOrRemovedIsLetGoAtTheCarriersNextTick) {
    enum class Sent { Truck, GunsOwnFetch, GunOrder };
    struct Case {
        const char* name;
        Sent sent;
        bool removed; // else killed
    };
    const Case cases[] = {
        {"an ammunition truck's man killed", Sent::Truck, false},
        {"a gun's own fetch, its man killed", Sent::GunsOwnFetch, false},
        {"a gun's own fetch, its man removed", Sent::GunsOwnFetch, true},
        {"the player's order to fetch, its man killed", Sent::GunOrder, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const math::vec3 here = CellPoint(2, 1 + row++);
        objects::GameObjectPtr partner;
        objects::UnitPtr carrier;
        boost::intrusive_ptr<Cannon> gun;
        objects::GameObjectCommandPtr order;
        if (c.sent == Sent::Truck) {
            carrier = CarrierWithCrewAway(false, here, partner);
        } else {
            gun = GunOutOfRounds(here, partner);
            carrier = gun;
            if (c.sent == Sent::GunOrder) {
                order = new objects::SupplyFromCommand(34, objects::ObjectPayload{partner},
                                                       objects::order_types::kInterface);
                order->Add(*carrier, objects::AddMode::Replace);
            }
            for (int tick = 0; tick < 10 && !carrier->GetUnloadedCrewRef(); ++tick)
                driver_.Step();
        }
        const objects::UnitPtr man = carrier->GetUnloadedCrewRef();
        ASSERT_TRUE(man);
        driver_.Run(2);
        ASSERT_EQ(carrier->GetUnloadedCrewRef(), man) << "still out";
        if (c.removed)
            man->Disappear();
        else
            man->Die(objects::GameObject::Remains::With);

        driver_.Step();
        EXPECT_FALSE(carrier->GetUnloadedCrewRef()) << "let go at the next tick";
        EXPECT_FALSE(carrier->Crew.Contains(man.get()));
        EXPECT_EQ(carrier->Crew.GetCount() + 1, carrier->GetUnitDesc().Crew);
        if (!gun) continue;
        EXPECT_FALSE(gun->Callbacks & objects::callback_kinds::kSupply);
        EXPECT_FALSE(gun->SupplySource);
        if (order) { EXPECT_TRUE(IsOver(*order)); }

        // Short of rounds again, it sends another of its crew, and is filled up.
        gun->Armament.Ammo1 = 0;
        gun->CheckSupplyTimeout = 0;
        bool sent = false;
        for (int tick = 0; tick < 300 && gun->Armament.Ammo1 < gun->GetMaxAmmo1(); ++tick) {
            driver_.Step();
            const objects::UnitPtr out = gun->GetUnloadedCrewRef();
            sent = sent || (out && out != man);
        }
        EXPECT_TRUE(sent);
        EXPECT_EQ(gun->Armament.Ammo1, gun->GetMaxAmmo1());
    }
}

// A gun keeps no stored link to its crew member out fetching rounds, nor to the box: loaded
// mid-way, it holds only the fetch's callback, and he stands crew-marked outside any seat,
// without his carrying mark. With the next tick the fetch ends and he goes free; the gun sends
// for rounds again when it runs short. One killed out there stays dead.
TEST_F(SupplyCrewAway, AGunFetchLoadedWithoutItsLinksEndsAndTheGunFetchesAgain) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the man killed at the box" : "the man alive");
        const math::vec3 here = CellPoint(2, killed ? 2 : 1);
        objects::GameObjectPtr box;
        const auto gun = GunOutOfRounds(here, box);
        for (int tick = 0; tick < 10 && !gun->GetUnloadedCrewRef(); ++tick)
            driver_.Step();
        const objects::UnitPtr man = gun->GetUnloadedCrewRef();
        ASSERT_TRUE(man) << "the gun sent for rounds by itself";
        ASSERT_TRUE(gun->Callbacks & objects::callback_kinds::kSupply);
        // What a load leaves of it.
        gun->SupplySource.reset();
        gun->UnloadedCrew.reset();
        man->MicroAIFlags = 0;
        if (killed) man->Die(objects::GameObject::Remains::With);

        driver_.Step();
        EXPECT_FALSE(gun->Callbacks & objects::callback_kinds::kSupply);
        if (killed) {
            EXPECT_TRUE(man->IsDyingOrDead());
            EXPECT_FALSE(man->GameObjectFlags & of::kSelectable);
        } else {
            EXPECT_FALSE(man->GameObjectFlags & of::kCrew);
            EXPECT_TRUE(man->GameObjectFlags & of::kSelectable);
            EXPECT_EQ(man->MicroAIState, objects::Unit::MAS_Free);
            auto* soldier = dynamic_cast<objects::Soldier*>(man.get());
            ASSERT_NE(soldier, nullptr);
            EXPECT_NE(soldier->ActionState, objects::Soldier::SAS_Supply) << "he carries nothing";
        }

        // Short of rounds again, it sends one of its crew for them, and is filled up.
        gun->Armament.Ammo1 = 0;
        gun->CheckSupplyTimeout = 0;
        bool sent = false;
        for (int tick = 0; tick < 200 && gun->Armament.Ammo1 < gun->GetMaxAmmo1(); ++tick) {
            driver_.Step();
            sent = sent || gun->GetUnloadedCrewRef();
        }
        EXPECT_TRUE(sent);
        EXPECT_EQ(gun->Armament.Ammo1, gun->GetMaxAmmo1());
    }
}

// Crew members the carrier still knows, out with the goods or in their seats, are left as they
// are.
TEST_F(SupplyCrewAway, ACrewMemberHisCarrierKnowsStaysItsOwn) {
    struct Case {
        const char* name;
        bool gun;
        bool seated;
    };
    const Case cases[] = {{"an ammunition truck's man out with the goods", false, false},
                          {"a gun's man out for rounds", true, false},
                          {"a gun's man in his seat", true, true}};
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        objects::GameObjectPtr partner;
        const objects::UnitPtr carrier =
            CarrierWithCrewAway(c.gun, CellPoint(2, 1 + row++), partner);
        const objects::UnitPtr member = c.seated ? objects::AsUnitPtr(carrier->Crew.GetLastMember())
                                                 : carrier->GetUnloadedCrewRef();
        ASSERT_TRUE(member);
        const auto marks = [&] {
            return std::make_tuple(member->GameObjectFlags & (of::kCrew | of::kSelectable),
                                   member->MicroAIState,
                                   member->MicroAIFlags & objects::microai_flags::kUnloadingBoxes,
                                   member->GetHolder(), carrier->GetUnloadedCrewRef());
        };
        const auto before = marks();
        ASSERT_TRUE(std::get<0>(before) & of::kCrew);
        driver_.Run(3);
        EXPECT_EQ(marks(), before);
    }
}

// The gun's own fetch and the player's order to fetch never send two men at once: the order
// takes the fetch over, and the gun's own look for rounds waits while the order's man is out.
// Each man sent comes back to his seat.
TEST_F(SupplyCrewAway, AGunSendsOneManForRoundsWhicheverFetchComesFirst) {
    for (const bool orderFirst : {false, true}) {
        SCOPED_TRACE(orderFirst ? "the player's order, then the gun's own look"
                                : "the gun's own fetch, then the player's order");
        const math::vec3 here = CellPoint(2, orderFirst ? 2 : 1);
        objects::GameObjectPtr box;
        const auto gun = GunOutOfRounds(here, box);
        const objects::GameObjectCommandPtr order(new objects::SupplyFromCommand(
            34, objects::ObjectPayload{box}, objects::order_types::kInterface));
        if (orderFirst) {
            order->Add(*gun, objects::AddMode::Replace);
            driver_.Run(3);
        } else {
            for (int tick = 0; tick < 10 && !gun->GetUnloadedCrewRef(); ++tick)
                driver_.Step();
            ASSERT_TRUE(gun->Callbacks & objects::callback_kinds::kSupply);
            order->Add(*gun, objects::AddMode::Replace);
            driver_.Step();
        }
        ASSERT_TRUE(gun->GetUnloadedCrewRef());
        EXPECT_EQ(gun->Crew.GetCount(), 2) << "one man out";
        for (int tick = 0; tick < 200 && !IsOver(*order); ++tick)
            driver_.Step();
        EXPECT_EQ(order->GetState(), State::Done);
        driver_.Run(3);
        EXPECT_EQ(gun->Armament.Ammo1, gun->GetMaxAmmo1());
        EXPECT_FALSE(gun->GetUnloadedCrewRef());
        EXPECT_EQ(gun->Crew.GetCount(), 3) << "all back in their seats";
    }
}

// A script's Board order to a trench, as a group's Board gives it (the free place nearest,
// the soldier's orders replaced), to the crew member out with the goods ends at once and
// reserves no place: he carries on and comes back to his seat, and the place is free for the
// next soldier sent there.
TEST_F(SupplyCrewAway, ATrenchOrderToACrewMemberOutWithTheGoodsEndsAndLeavesThePlaceFree) {
    constexpr std::int32_t kSomebodyElse = 9999;
    for (const bool gun : {false, true}) {
        SCOPED_TRACE(gun ? "a gun's man out for rounds" : "an ammunition truck's man");
        const math::vec3 here = CellPoint(2, gun ? 2 : 1);
        objects::GameObjectPtr partner;
        const objects::UnitPtr carrier = CarrierWithCrewAway(gun, here, partner);
        const objects::UnitPtr crewman = carrier->GetUnloadedCrewRef();
        ASSERT_TRUE(crewman);
        const auto trench =
            Place<objects::Trench>(here + math::vec3(0.0f, 0.0f, 8.0f), 0.0f, kLine);
        trench->SetPlayer(own_);
        objects::TrenchPosition spot;
        spot.Position = here + math::vec3(0.0f, 0.0f, 6.0f);
        trench->Positions.push_back(spot);
        const std::int32_t place = trench->FindNearestFreePosition(crewman->GetPosition());
        ASSERT_EQ(place, 0);
        const objects::GameObjectCommandPtr board(new objects::BoardToTrenchCommand(
            36, {objects::GameObjectPtr(trench), place}, objects::order_types::kScript));
        board->Add(*crewman, objects::AddMode::Replace);
        driver_.Step();
        EXPECT_EQ(board->GetState(), State::Done);
        EXPECT_FALSE(trench->IsPositionTaken(place, kSomebodyElse)) << "nothing reserved";
        EXPECT_EQ(carrier->GetUnloadedCrewRef(), crewman) << "still out with the goods";
        EXPECT_TRUE(crewman->GameObjectFlags & of::kCrew);
        EXPECT_EQ(crewman->MicroAIState, objects::Unit::MAS_Crew);

        for (int tick = 0; tick < 200 && !carrier->Crew.Contains(crewman.get()); ++tick)
            driver_.Step();
        EXPECT_TRUE(carrier->Crew.Contains(crewman.get())) << "back in his seat";
        EXPECT_EQ(board->GetState(), State::Done);
        EXPECT_FALSE(trench->IsPositionTaken(place, kSomebodyElse));
        EXPECT_FALSE(static_cast<objects::Soldier&>(*crewman).IsInTrench());

        const auto next =
            Place<objects::Soldier>(here + math::vec3(4.0f, 0.0f, 6.0f), 0.0f, kCrewman);
        next->SetPlayer(own_);
        const auto taken = RunPlayerOrder(
            *next,
            new objects::BoardToTrenchCommand(36, {objects::GameObjectPtr(trench), place},
                                              objects::order_types::kScript),
            120);
        EXPECT_EQ(taken->GetState(), State::Done);
        EXPECT_TRUE(next->IsInTrench()) << "the place taken by the next one";
        Remove(next);
        Remove(trench);
    }
}

// A script hands the carrier to another side while its crew member is out with the goods: an
// ammunition truck serving a tank, a gun fetching rounds by order or by itself. The man away
// takes the carrier's new owner with the crew aboard, keeps his view of the field, and comes
// back to his seat as one of a crew of one side.
TEST_F(SupplyCrewAway, ACarrierHandedToAnotherSideTakesItsCrewMemberAwayAlong) {
    struct Case {
        const char* name;
        bool gun;
        bool byItself;
    };
    const Case cases[] = {{"an ammunition truck serving", false, false},
                          {"a gun fetching rounds by order", true, false},
                          {"a gun fetching rounds by itself", true, true}};
    const map::VisibilityMap& visibility = map::GameMap::Instance().GetVisibilityMap();
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const math::vec3 here = CellPoint(2, 1 + row++);
        objects::GameObjectPtr partner;
        objects::UnitPtr carrier;
        if (c.byItself) {
            carrier = GunOutOfRounds(here, partner);
            for (int tick = 0; tick < 10 && !carrier->GetUnloadedCrewRef(); ++tick)
                driver_.Step();
        } else {
            carrier = CarrierWithCrewAway(c.gun, here, partner);
        }
        const objects::UnitPtr man = carrier->GetUnloadedCrewRef();
        ASSERT_TRUE(man);
        ASSERT_EQ(man->GetPlayer(), own_);
        const bool seeing = visibility.FindContour(man->Id) != nullptr;

        carrier->SetPlayer(enemy_);
        EXPECT_EQ(man->GetPlayer(), enemy_);
        EXPECT_TRUE(man->GameObjectFlags & of::kCrew);
        driver_.Step();
        // The truck's service ends at once: the tank is of the other side now. The gun's
        // fetch goes on, the man still away and seeing.
        if (c.gun) {
            ASSERT_EQ(carrier->GetUnloadedCrewRef(), man);
            EXPECT_EQ(visibility.FindContour(man->Id) != nullptr, seeing) << "he sees as before";
        }
        for (int tick = 0; tick < 300 && carrier->GetUnloadedCrewRef(); ++tick)
            driver_.Step();
        EXPECT_FALSE(carrier->GetUnloadedCrewRef());
        EXPECT_TRUE(carrier->Crew.Contains(man.get()));
        EXPECT_EQ(carrier->GetPlayer(), enemy_);
        carrier->Crew.ForEachMember([this](objects::GameObject& member) {
            EXPECT_EQ(member.GetPlayer(), enemy_) << "a crew of one side";
            EXPECT_TRUE(member.GameObjectFlags & of::kCrew);
        });
    }
}

// One killed out at the box is not handed over with the gun: he stays his side's loss.
TEST_F(SupplyCrewAway, ACrewMemberKilledAwayIsNotHandedOverWithHisCarrier) {
    objects::GameObjectPtr box;
    const objects::UnitPtr gun = CarrierWithCrewAway(true, CellPoint(2, 1), box);
    const objects::UnitPtr man = gun->GetUnloadedCrewRef();
    ASSERT_TRUE(man);
    man->Die(objects::GameObject::Remains::With);
    const auto owner = man->GetPlayer();
    gun->SetPlayer(enemy_);
    EXPECT_EQ(man->GetPlayer(), owner);
    EXPECT_NE(man->GetPlayer(), enemy_);
}

} // namespace
