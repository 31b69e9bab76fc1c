// The micro-AI driven tick by tick: its timers, the target search, the reaction to attacks, the
// firing callbacks and a transport in assault mode.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/VisibilityMap.h"
#include "MicroAIWorld.h"

namespace {

using microai_testing::PwVehicle;
namespace mf = objects::microai_flags;

// A soldier kind that says whether it sits in a trench.
class MaTrenchSoldier
    : public objects::GameObjectLeaf<MaTrenchSoldier, objects::Unit, unit_testing::TestUnitState,
                                     unit_testing::TestUnitSave, objects::SoldierDesc, 14> {
public:
    using Leaf =
        objects::GameObjectLeaf<MaTrenchSoldier, objects::Unit, unit_testing::TestUnitState,
                                unit_testing::TestUnitSave, objects::SoldierDesc, 14>;
    MaTrenchSoldier(const std::wstring& descName, std::int32_t id,
                    const objects::Transformation& transform)
        : Leaf(descName, id, transform, 0, objects::object_flags::kSoldier, 0) {}
    // Answers from a field the test sets, so a case needs no real trench on the map.
    bool IsInTrench() const override { return InTrench; }
    bool InTrench = false;
};

// Some tests let the driver run whole ticks, others call ReactToAttack or OnCallback directly to
// see one step of the logic alone. The player own_, the driver and the map are used by all cases
// of a test, so what a case changes on them has to be undone before the next.
class MicroAI : public microai_testing::MicroAIWorld {
protected:
    // The unit searches on the next tick.
    static void SearchNow(objects::Unit& unit) { unit.CheckMicroAITimeout = 0; }
};

TEST_F(MicroAI, TheTimersAreArmedByWhatTheUnitDoes) {
    struct Case {
        const char* name;
        std::function<void(PwVehicle&)> setUp;
        std::int32_t expected;
    };
    // The expected values are the waits in ticks after the timer has run out: 20 with nothing to
    // do, 5 with an enemy in view and 40 under a player's order.
    const Case cases[] = {
        {"nothing seen: the longest wait", [](PwVehicle&) {}, 20},
        {"an enemy seen: the shortest",
         [this](PwVehicle& tank) {
             SeeEnemies({Enemy(tank.GetPosition() + math::vec3(40, 0, 0))});
         },
         5},
        {"a player's move order: the move's wait",
         [this](PwVehicle& tank) {
             const objects::GameObjectCommandPtr order(new objects::ChangeDislocationCommand(
                 11, {CellPoint(4, 4), 0.0f}, objects::order_types::kInterface));
             // The order is queued and then given one tick to start, so the unit is already
             // carrying it out when its timers run out.
             order->Add(tank, objects::AddMode::Replace);
             driver_.Step();
         },
         40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tank = Tank(CellPoint(1, 1));
        c.setUp(*tank);
        // Both timers are set to their last tick only after the set-up, because the order case
        // runs a tick of its own. The next step lets them run out and arms them anew.
        tank->CheckMicroAITimeout = 1;
        tank->CheckSupplyTimeout = 1;
        driver_.Step();
        EXPECT_EQ(tank->CheckMicroAITimeout, c.expected);
        EXPECT_EQ(tank->CheckSupplyTimeout, 70);
        // Otherwise the enemies of this case would still be seen in the next one and shorten its
        // wait.
        driver_.SetPlayerListsHook({});
        own_->VisibleEnemies.clear();
        Remove(tank);
    }
}

TEST_F(MicroAI, TheRecruitingTimerDrawsNothingWithoutAMaximum) {
    auto tank = Tank(CellPoint(1, 1));
    // Longer than the six ticks of this test, so the target search does not come due in between.
    tank->CheckMicroAITimeout = 50;
    // With a maximum of 0 nothing random is added: the wait is the fixed part, 2 × 5 = 10, in
    // every round.
    unit_testing::UnitWorld::TruckDesc().MicroAIMaxTimeout = 0;
    for (int round = 0; round < 3; ++round) {
        tank->CheckGroupMAITimeout = 1;
        driver_.Step();
        EXPECT_EQ(tank->CheckGroupMAITimeout, 2 * 5);
    }
    // Now a random part from 0 up to but not including 20 goes on top of the 10, which gives 10 to
    // 29.
    unit_testing::UnitWorld::TruckDesc().MicroAIMaxTimeout = 20;
    std::vector<std::int32_t> drawn;
    for (int round = 0; round < 3; ++round) {
        tank->CheckGroupMAITimeout = 1;
        driver_.Step();
        drawn.push_back(tank->CheckGroupMAITimeout);
        EXPECT_GE(drawn.back(), 10);
        EXPECT_LT(drawn.back(), 30);
    }
    // Two equal draws can happen by chance, so only three alike count as a failure.
    EXPECT_FALSE(drawn[0] == drawn[1] && drawn[1] == drawn[2]) << "a random part is drawn";
}

TEST_F(MicroAI, TheSearchChoosesTheBestTargetItCanFireAt) {
    // The line of fire is traced over the visibility grid of this map.
    map_.GetVisibilityMap().Resize();
    const math::vec3 at = CellPoint(1, 1);
    struct Case {
        const char* name;
        // The enemies, the zenith targets, the index in all of them of the current target
        // (-1: none) and of the one chosen (-1: none), and the enemies counted.
        std::vector<math::vec3> enemies;
        std::vector<math::vec3> zenith;
        // The indices run through the enemies first and the zenith targets after them: with one
        // enemy, index 1 is the first zenith target.
        int current;
        int chosen;
        int counted;
        bool withoutZones = false;
        bool walled = false;
        // A wall across the map at this x, as high as the walled map's cells.
        std::optional<float> wallAtX = std::nullopt;
    };
    // The offsets are measured from the tank. A current target at 60 holds against one at 52, 8
    // nearer, but loses to one at 45, 15 nearer. The zenith target at 80 wins over an enemy at 30
    // and is not counted itself. In the last case the wall runs along z between the tank and the
    // enemy at x + 30, while the enemy at z + 90 shares the tank's x and stays in the open.
    const Case cases[] = {
        {"the first of equals", {{60, 0, 0}, {60, 0, 0}}, {}, -1, 0, 2},
        {"the nearer one", {{60, 0, 0}, {40, 0, 0}}, {}, -1, 1, 2},
        {"the current target keeps its place", {{52, 0, 0}, {60, 0, 0}}, {}, 1, 1, 2},
        {"but not against a much nearer one", {{45, 0, 0}, {60, 0, 0}}, {}, 1, 0, 2},
        {"beyond the alarm range: not even counted", {{130, 0, 0}}, {}, -1, -1, 0},
        {"a zenith target ends the search", {{30, 0, 0}}, {{80, 0, 0}}, -1, 1, 1},
        {"no damage zone on the ray: not counted", {{40, 0, 0}}, {}, -1, -1, 0, true},
        {"a blocked line of fire: counted, not fired at", {{40, 0, 0}}, {}, -1, -1, 1, false, true},
        {"the nearer one behind a wall gives way to a farther one in the open",
         {{30, 0, 0}, {0, 0, 90}},
         {},
         -1,
         1,
         2,
         false,
         false,
         -40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tank = Tank(at);
        std::vector<objects::GameObjectPtr> enemies;
        std::vector<objects::GameObjectPtr> zenith;
        std::vector<objects::GameObjectPtr> all;
        for (const math::vec3& offset : c.enemies) {
            auto enemy = Enemy(at + offset);
            // Without a model the enemy has no damage zones for the ray to meet, so the search
            // passes it over entirely.
            if (c.withoutZones) enemy->GetModel().SetModel(nullptr);
            enemies.push_back(enemy);
            all.push_back(enemy);
        }
        for (const math::vec3& offset : c.zenith) {
            auto enemy = Enemy(at + offset);
            zenith.push_back(enemy);
            all.push_back(enemy);
        }
        // The tank gets the ability to fire at zenith targets only in the case that has some.
        if (!zenith.empty()) tank->AbilityFlags |= objects::ability_flags::kZenithFireGun;
        // Set before the search, which then weighs the others against the target already held.
        if (c.current >= 0) tank->MicroAITarget = all[std::size_t(c.current)];
        // A reference into the map itself: what a case writes here stays until it is cleared at
        // the end of the loop.
        auto& cells = map_.GetGridMap().GetVMData();
        // Every cell is raised, so the line of fire is blocked in whatever direction the enemy
        // stands.
        if (c.walled) cells.Data.assign(64 * 64, map::GridMap::VMCell{10.0f, 0.0f});
        if (c.wallAtX) {
            const map::VisibilityMap& visibility = map_.GetVisibilityMap();
            // The row length comes from the visibility map, which is why the test resizes it at
            // the start. The cells lie row by row, z × row + x, and raising one x in each row
            // builds a wall right across the map.
            const int row = visibility.GetRowLength();
            cells.Data.assign(std::size_t(row * row), map::GridMap::VMCell{});
            for (int z = 0; z < row; ++z)
                cells.Data[std::size_t(z * row + visibility.CellIndex(*c.wallAtX))].Height = 10.0f;
        }
        SeeEnemies(enemies, zenith);
        // The enemies are listed first, then the search is made due, and a single tick carries it
        // out.
        SearchNow(*tank);
        driver_.Step();
        // Being counted and being chosen are separate: behind the blocked line of fire the count
        // is 1 and the target stays null.
        EXPECT_EQ(tank->VisibleEnemyCount, c.counted);
        const objects::GameObject* expected =
            c.chosen >= 0 ? all[std::size_t(c.chosen)].get() : nullptr;
        EXPECT_EQ(tank->MicroAITarget.get(), expected);
        if (expected != nullptr) {
            EXPECT_EQ(tank->Armament.Guns[0].TargetObject.get(), expected)
                << "the turret gun, of the higher priority, fires";
        }
        // The cells, the player lists and the units all go, so the next case starts on an open map
        // with nobody in sight.
        cells.Data.clear();
        driver_.SetPlayerListsHook({});
        own_->VisibleEnemies.clear();
        own_->ZenithTargets.clear();
        for (const auto& enemy : all)
            Remove(enemy);
        Remove(tank);
    }
}

// The attacker stands along +x, so the whole reaction shows in the x of the route's destination.
TEST_F(MicroAI, AFreeUnitStepsTowardOrAwayFromItsAttacker) {
    const math::vec3 at = CellPoint(2, 2);
    struct Case {
        const char* name;
        float distance;
        std::int32_t behaviour;
        std::int32_t firing;
        float step; // along the attacker's direction; 0: no reaction
        bool cannon = false;
        bool trench = false;
    };
    // The step depends on the behaviour and not on the distance: 16 forward when aggressive, at
    // 155 as at 50, 8 forward when normal and 8 back when cautious. The reach of 155 still counts,
    // 155.05 no longer does. Firing behaviour 1 holds fire, which keeps a normal unit in place but
    // not a cautious one.
    const Case cases[] = {
        {"aggressive, at 155", 155.0f, objects::Unit::MAIB_Agressive, 2, 16.0f},
        {"just beyond 155", 155.05f, objects::Unit::MAIB_Agressive, 2, 0.0f},
        {"normal", 50.0f, objects::Unit::MAIB_Normal, 2, 8.0f},
        {"normal but holding fire", 50.0f, objects::Unit::MAIB_Normal, 1, 0.0f},
        {"cautious steps back even holding fire", 50.0f, objects::Unit::MAIB_Cautious, 1, -8.0f},
        {"a cannon stays", 50.0f, objects::Unit::MAIB_Agressive, 2, 0.0f, true},
        {"a normal soldier in a trench stays", 50.0f, objects::Unit::MAIB_Normal, 2, 0.0f, false,
         true},
        {"an aggressive soldier leaves its trench", 50.0f, objects::Unit::MAIB_Agressive, 2, 16.0f,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        objects::UnitPtr unit;
        if (c.cannon)
            unit = Place<path_testing::PwCannon>(at);
        else if (c.trench)
            unit = Place<MaTrenchSoldier>(at, 0.0f, kRifleman);
        else
            unit = Truck(at);
        // The cast gives null for the cannon and the truck, so only the soldier is put in a
        // trench. It is also made able to move; otherwise it might stay for that reason and the
        // trench would prove nothing.
        if (auto* soldier = dynamic_cast<MaTrenchSoldier*>(unit.get())) {
            soldier->InTrench = true;
            soldier->AbilityFlags |= objects::ability_flags::kCanMove;
        }
        unit->SetPlayer(own_);
        unit->MicroAIBehaviour = c.behaviour;
        unit->FiringBehaviour = c.firing;
        auto attacker = Enemy(at + math::vec3(c.distance, 0, 0));
        // No tick runs between here and the reaction, so the attack must be stamped with this very
        // number.
        const std::int32_t tick = driver_.GetTick();
        unit->ReactToAttack(attacker, attacker->GetPosition());
        // The attack is noted in every case, also where the unit does not move.
        EXPECT_EQ(unit->LastAttackedTick, tick);
        EXPECT_TRUE(unit->IsRecentlyAttacked());
        const bool moves = (unit->MovingFlags & objects::moving_flags::kMoving) != 0;
        EXPECT_EQ(moves, c.step != 0.0f);
        if (moves) {
            const math::vec3 goal = unit->NextUnitState().RouteDestination;
            EXPECT_NEAR(goal.x, at.x + c.step, 1e-3f);
            EXPECT_NEAR(goal.z, at.z, 1e-3f);
        }
        Remove(attacker);
        Remove(unit);
    }
}

// Each case changes one thing that keeps the unit from reacting. The attacker stands at 40, well
// within the reach of a reaction, so distance is not what holds the unit back.
TEST_F(MicroAI, NoReactionToAFriendOrWhileBusy) {
    const math::vec3 at = CellPoint(2, 2);
    struct Case {
        const char* name;
        std::function<void(objects::Unit&)> setUp;
        bool friendly;
    };
    const Case cases[] = {
        {"a friend's blast", [](objects::Unit&) {}, true},
        {"an order queued",
         [](objects::Unit& unit) {
             const objects::GameObjectCommandPtr order(
                 new objects::RotateCommand(9, {CellPoint(4, 4)}, objects::order_types::kScript));
             // The order is only queued, as no tick runs here; its waiting in the queue is already
             // enough to hold the reaction back.
             order->Add(unit, objects::AddMode::Replace);
         },
         false},
        {"enemies in sight", [](objects::Unit& unit) { unit.VisibleEnemyCount = 1; }, false},
        {"moving only by order", [](objects::Unit& unit) { unit.MovingBehaviour = 1; }, false},
        // The owner's flag alone: no script event "mcloud" is needed.
        {"an owner whose units keep their health",
         [this](objects::Unit&) { own_->Flags |= objects::player_flags::kHealthKept; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto unit = Truck(at);
        unit->SetPlayer(own_);
        c.setUp(*unit);
        // The last argument makes the attacker hostile, so the friendly case passes false.
        auto attacker = Target<PwVehicle>(at + math::vec3(40, 0, 0), !c.friendly);
        unit->ReactToAttack(attacker, attacker->GetPosition());
        EXPECT_FALSE(unit->MovingFlags & objects::moving_flags::kMoving);
        // The flag belongs to the player, who outlives the case; left set, it would stop the units
        // of later cases too.
        own_->Flags &= ~objects::player_flags::kHealthKept;
        Remove(attacker);
        Remove(unit);
    }
}

// Callback 2 reports that the gun aims, 3 that it still does, 4 the end of the burst and 5 a
// failure. The first suspends the move, and either of the last two releases it and leaves its own
// flag behind.
TEST_F(MicroAI, FiringCallbacksHoldAMoveWhileTheGunAims) {
    struct Case {
        const char* name;
        std::int32_t end;
        std::uint32_t flag;
    };
    const Case cases[] = {
        {"the burst ended", 4, mf::kFireDone},
        {"the firing failed", 5, mf::kFireFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tank = Tank(CellPoint(1, 1));
        // The move has to be under way first, so that there is something to suspend.
        tank->StartMoving(CellPoint(4, 1), 0.0f, true);
        tank->Callbacks |= objects::callback_kinds::kFiring;
        tank->OnCallback(objects::callback_kinds::kFiring, 2, 0);
        EXPECT_TRUE(tank->MicroAIFlags & mf::kMovingSuspendedByGun);
        EXPECT_EQ(tank->SuspendCount, 1);
        tank->OnCallback(objects::callback_kinds::kFiring, 3, 0);
        // A second suspension would raise the count to 2, and the single release at the end would
        // leave the unit held.
        EXPECT_EQ(tank->SuspendCount, 1) << "still aiming changes nothing";
        tank->OnCallback(objects::callback_kinds::kFiring, c.end, 0);
        // Masking all three flags also checks that the suspension is gone and that the other
        // outcome was not reported.
        EXPECT_EQ(tank->MicroAIFlags &
                      (mf::kMovingSuspendedByGun | mf::kFireDone | mf::kFireFailed),
                  c.flag);
        // The end of the firing uses up the registration as well.
        EXPECT_FALSE(tank->Callbacks & objects::callback_kinds::kFiring);
        EXPECT_EQ(tank->SuspendCount, 0);
        Remove(tank);
    }
}

// The same callback 2 as in the test before, but under an assault order: the move is marked as
// failed instead of suspended, so no count is left to release.
TEST_F(MicroAI, AnAimedGunStopsAnAssaultInsteadOfHoldingIt) {
    auto tank = Tank(CellPoint(1, 1));
    const objects::GameObjectCommandPtr order(
        new objects::AssaultCommand(12, {CellPoint(4, 1), 0.0f}, objects::order_types::kScript));
    order->Add(*tank, objects::AddMode::Replace);
    driver_.Step();
    // One tick has started the assault's move; without it the callback would have nothing to stop.
    ASSERT_TRUE(tank->MovingFlags & objects::moving_flags::kMoving);
    tank->Callbacks |= objects::callback_kinds::kFiring;
    tank->OnCallback(objects::callback_kinds::kFiring, 2, 0);
    EXPECT_TRUE(tank->MicroAIFlags & mf::kMoveFailed);
    EXPECT_FALSE(tank->MicroAIFlags & mf::kMovingSuspendedByGun);
    EXPECT_EQ(tank->SuspendCount, 0);
}

TEST_F(MicroAI, AnAssaultingTransportThatSeesEnemiesUnloadsItsPassengersToAssault) {
    auto truck = Tank(CellPoint(1, 1));
    truck->Passengers.SetCapacity(2);
    // The riders are kept in a list of their own, because the truck's passenger list is expected
    // to be empty afterwards.
    std::vector<objects::UnitPtr> riders;
    for (int i = 0; i < 2; ++i) {
        auto rider = PlaceSoldier(CellPoint(1, 1));
        rider->SetPlayer(own_);
        truck->AddPassenger(rider, -1);
        riders.push_back(rider);
    }
    const math::vec3 goal = CellPoint(4, 1);
    const objects::GameObjectCommandPtr order(
        new objects::AssaultCommand(12, {goal, 0.0f}, objects::order_types::kScript));
    order->Add(*truck, objects::AddMode::Replace);
    driver_.Step();
    // The assault must be running before the enemy appears, since it is the sight of one during
    // the assault that unloads the truck.
    ASSERT_TRUE(truck->RuntimeFlags & objects::runtime_flags::kAssault);
    SeeEnemies({Enemy(CellPoint(1, 1) + math::vec3(60, 0, 30))});
    SearchNow(*truck);
    driver_.Step();
    EXPECT_EQ(truck->Passengers.GetCount(), 0);
    for (const objects::UnitPtr& rider : riders) {
        EXPECT_FALSE(rider->GameObjectFlags & objects::object_flags::kPassenger);
        // An assertion, not an expectation: back() on an empty list is undefined, so the test has
        // to end here.
        ASSERT_FALSE(rider->MicroAICommands.empty());
        // The cast gives null for any other kind of command, which the next assertion catches.
        const auto* assault =
            dynamic_cast<const objects::AssaultCommand*>(rider->MicroAICommands.back().get());
        ASSERT_NE(assault, nullptr);
        // The rider's order keeps the id 12 of the truck's order, but its type changes from script
        // to unit logic.
        EXPECT_EQ(assault->GetCmdId(), 12);
        EXPECT_EQ(assault->GetOrderType(), objects::order_types::kUnitLogic);
        // Each rider gets a goal of its own around the truck's: up to 10 to either side in x and
        // z, at the same height. For a truck bound for x = 100 that is 90 to 110.
        const math::vec3 offset = assault->Dislocation - truck->Dislocation;
        EXPECT_EQ(offset.y, 0.0f);
        EXPECT_LE(std::fabs(offset.x), 10.0f);
        EXPECT_LE(std::fabs(offset.z), 10.0f);
    }
}

} // namespace
