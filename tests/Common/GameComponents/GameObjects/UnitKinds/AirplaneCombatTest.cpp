// An airplane's weapons on an attack pass (strafing guns on the dive, bombs once inside the
// circle, the end of the pass) and its free fire at enemies in reach; neither its bombs falling
// nor its service gives it the rotate order.
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "AirplaneCombatWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airfield.h"
#include "Common/GameComponents/GameObjects/Units/Armament.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"

namespace {

using airplane_testing::AirplaneCombatWorld;
using objects::Armament;

// The bit that Armed reads, and that the tests set or clear by hand to put a weapon in the middle
// of a burst or at its end.
constexpr std::uint32_t kArmed = Armament::GunArmed;

// Checks single decisions of an airplane's weapons without a tick driver. A test puts the airplane
// in the air, sets the patrol circle, flags, path or visible enemies by hand, then calls
// UpdateAttackWeapons or SearchAndAttack and looks at the guns. UpdateAttackWeapons is given the
// legs left on the path, 2 being the dive and 1 the last leg, and returns true once the pass is
// over. kGun is the forward gun and kBombs the bombs, both in the same armament.
class AirplaneCombat : public AirplaneCombatWorld {
protected:
    static bool Armed(const Airplane& plane, std::int32_t gun) {
        return (plane.Armament.Guns[gun].GunFlags & kArmed) != 0;
    }
};

TEST_F(AirplaneCombat, StrafingGunsOpenFireAbove098AndStopBelow09) {
    struct Case {
        const char* what;
        float cosine; // of the target off the gun's axis
        bool firing;
        bool firingAfter;
    };
    // Opening fire and stopping have different bounds, so a gun near one of them does not flicker.
    // At 0.95 a firing gun goes on, though a silent one would need more than 0.98 to begin.
    const Case cases[] = {
        {"straight ahead: fire", 1.0f, false, true},
        {"just inside: fire", 0.985f, false, true},
        {"just outside: hold", 0.975f, false, false},
        {"between the bounds: firing goes on", 0.95f, true, true},
        {"turned away: stop", 0.89f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plane = Fighter({0, 100, 0});
        const float sine = std::sqrt(1.0f - c.cosine * c.cosine);
        // Puts the target 100 away at the airplane's own height, so the angle lies wholly in the
        // level plane. A cosine of 0.985 gives x = 98.5 and z of about 17.3.
        plane->PatrolCentre = {100 * c.cosine, 100, 100 * sine};
        Armament::Gun& gun = plane->Armament.Guns[kGun];
        if (c.firing) gun.GunFlags |= kArmed;
        EXPECT_FALSE(plane->UpdateAttackWeapons(2));
        EXPECT_EQ(Armed(*plane, kGun), c.firingAfter);
        if (c.firingAfter && !c.firing) {
            EXPECT_EQ(gun.Next.State, Armament::GS_Aimed);
            EXPECT_TRUE(gun.GunFlags & Armament::GunFirstOfBurst);
            EXPECT_EQ(gun.BurstCount, 200) << "the whole first counter";
            EXPECT_EQ(gun.BurstShots, 200);
        }
        if (c.firingAfter) { EXPECT_EQ(gun.TargetPosition, plane->PatrolCentre); }
        if (c.firing && !c.firingAfter) { EXPECT_EQ(gun.BurstCount, 1); }
        EXPECT_FALSE(Armed(*plane, kBombs)) << "outside the circle";
    }
}

TEST_F(AirplaneCombat, GunsStrafeOnlyOnTheDiveLegAndNotFromABomber) {
    struct Case {
        const char* what;
        std::int32_t legs;
        std::int32_t type;
        bool firing;
    };
    const Case cases[] = {
        {"the dive", 2, 0, true},
        {"the approach", 3, 0, false},
        {"the pull-out", 1, 0, false},
        {"a bomber's dive", 2, kBomberType, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Desc().AirplaneType = c.type;
        const auto plane = Fighter({0, 100, 0});
        // Straight ahead, a cosine of 1, so the gun bears in all four cases and just the leg and
        // the airplane's type decide.
        plane->PatrolCentre = {100, 100, 0};
        plane->UpdateAttackWeapons(c.legs);
        EXPECT_EQ(Armed(*plane, kGun), c.firing);
    }
}

TEST_F(AirplaneCombat, BombsFallOncePerPassOnlyInsideTheCircle) {
    struct Case {
        const char* what;
        float offset; // of the target, horizontally
        std::int32_t legs;
        std::int32_t bombs;
        bool released; // already on this pass
        bool firing;   // the firing bit
        bool drop;
    };
    // The circle has a radius of 50 and includes its edge: an offset of 50 drops, 50.5 does not.
    // The last four cases lie in the middle of the circle, so each is held back by its own reason
    // and not by the distance.
    const Case cases[] = {
        {"inside the circle on the dive", 30, 2, 8, false, false, true},
        {"inside the circle on the last leg", 30, 1, 8, false, false, true},
        {"at the circle's edge", 50, 2, 8, false, false, true},
        {"outside the circle", 50.5f, 2, 8, false, false, false},
        {"on the approach", 0, 3, 8, false, false, false},
        {"no bombs left", 0, 2, 0, false, false, false},
        {"released already", 0, 2, 8, true, false, false},
        {"a gun sequence runs", 0, 2, 8, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plane = Fighter({0, 100, 0});
        // Far below: the forward gun never bears on it.
        plane->PatrolCentre = {0, -1000, c.offset};
        plane->PatrolRadius = 50;
        plane->Armament.Ammo2 = c.bombs;
        if (c.released) plane->MovingFlags |= Airplane::kBombsReleasedFlag;
        // The firing bit belongs to the whole armament, not to one gun. While it is set no bombs
        // are dropped, and a drop sets it in turn.
        if (c.firing) plane->Armament.ArmamentFlags |= Armament::Firing;
        EXPECT_FALSE(plane->UpdateAttackWeapons(c.legs));
        EXPECT_EQ(Armed(*plane, kBombs), c.drop);
        if (!c.drop) continue;
        const Armament::Gun& bombs = plane->Armament.Guns[kBombs];
        EXPECT_TRUE(plane->MovingFlags & Airplane::kBombsReleasedFlag);
        EXPECT_TRUE(plane->Armament.ArmamentFlags & Armament::Firing);
        EXPECT_EQ(bombs.Next.State, Armament::GS_Aimed);
        EXPECT_EQ(bombs.BurstCount, kBombShots);
        // The aim point has the airplane's own x and z, even when the target lies 30 or 50 to the
        // side.
        EXPECT_EQ(bombs.TargetPosition, math::vec3(0, 99 - 1000, 0)) << "straight down";
    }
}

TEST_F(AirplaneCombat, ThePassEndsOnTheLastLegOnceTheBombsHaveFallen) {
    const auto plane = Fighter({0, 100, 0});
    plane->PatrolCentre = {100, 100, 0};
    // A first call on the dive arms the gun, so that the later calls have a burst to cut short.
    plane->UpdateAttackWeapons(2);
    ASSERT_TRUE(Armed(*plane, kGun));
    plane->SetFollowUnit(Keep(unit_testing::UnitWorld::MakeTruck({500, 0, 0})), 0.0f);
    EXPECT_FALSE(plane->UpdateAttackWeapons(3));
    EXPECT_FALSE(plane->GetFollowUnitRef()) << "the target is no longer followed";

    EXPECT_FALSE(plane->UpdateAttackWeapons(1)) << "no bombs fell yet";
    const Armament::Gun& gun = plane->Armament.Guns[kGun];
    // The burst is cut to its last shot but the gun stays armed, so it stops by firing that shot
    // and not in the middle of it.
    EXPECT_EQ(gun.BurstCount, 1) << "the guns finish their shot";
    EXPECT_TRUE(Armed(*plane, kGun));

    // The pass needs two things to end on the last leg: the bombs marked as released and the bomb
    // gun no longer armed. They are set up one after the other here, and the call returns true
    // when both hold.
    plane->MovingFlags |= Airplane::kBombsReleasedFlag;
    plane->Armament.Guns[kBombs].GunFlags |= kArmed;
    EXPECT_FALSE(plane->UpdateAttackWeapons(1)) << "the bombs are still falling";
    plane->Armament.Guns[kBombs].GunFlags &= ~kArmed;
    EXPECT_TRUE(plane->UpdateAttackWeapons(1));
}

// An airplane never turns on the spot: neither its bombs falling nor what it takes on parked
// (fuel, bombs) give it the rotate ability or order, while it may still be sent anywhere.
TEST_F(AirplaneCombat, NoBombFallingNorServiceLetsItTurnOnTheSpot) {
    namespace ob = objects::order_bits;
    namespace af = objects::ability_flags;
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*event)(Airplane& plane);
    };
    const Case cases[] = {
        {"its bombs fell", [](Airplane& plane) { plane.ConsumeAmmo2(kBombShots); }},
        {"refuelled", [](Airplane& plane) { plane.AddFuel(10.0f); }},
        {"given a bomb", [](Airplane& plane) { plane.AddAmmo2(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plane = Fighter({0, 100, 0});
        // The order must be available but not enabled beforehand. Otherwise the checks after the
        // event would prove nothing about it.
        ASSERT_TRUE(plane->AvailableOrders & ob::kRotate) << "a turn speed in its desc";
        ASSERT_FALSE(plane->EnabledOrders & ob::kRotate);
        c.event(*plane);
        EXPECT_FALSE(plane->AbilityFlags & af::kCanRotate);
        EXPECT_FALSE(plane->EnabledOrders & ob::kRotate);
        EXPECT_TRUE(plane->AbilityFlags & af::kCanMove);
        // Compared with the whole mask, so that every bit of the move order must be enabled and
        // not just one of them.
        EXPECT_EQ(plane->EnabledOrders & ob::kMove, ob::kMove);
    }
}

TEST_F(AirplaneCombat, FreeFirePicksTheWorthiestEnemyAGunFaces) {
    struct Enemy {
        math::vec3 position;
        std::int32_t cost;
        bool theirs;
    };
    struct Case {
        const char* what;
        std::vector<Enemy> enemies;
        std::int32_t current; // index of the current target, -1 none
        std::int32_t chosen;  // -1 none
    };
    // The 60 degrees are measured level, without the height. From the airplane, 100 ahead and 170
    // aside is about 59.5 degrees and is taken, while 180 aside is about 60.9 and is not. Both are
    // within 230, so reach plays no part, whereas the enemy at 301 fails by reach alone.
    const Case cases[] = {
        {"the nearer of two alike", {{{200, 100, 0}, 10, true}, {{100, 100, 0}, 10, true}}, -1, 1},
        {"worth more from farther", {{{100, 100, 0}, 10, true}, {{250, 100, 0}, 30, true}}, -1, 1},
        {"the current target keeps a bonus",
         {{{100, 100, 0}, 10, true}, {{110, 100, 0}, 10, true}},
         1,
         1},
        {"beyond three alarm ranges", {{{301, 100, 0}, 10, true}}, -1, -1},
        {"within 60 degrees of the gun", {{{100, 0, 170}, 10, true}}, -1, 0},
        {"off the gun's side", {{{100, 0, 180}, 10, true}}, -1, -1},
        {"behind", {{{-100, 100, 0}, 10, true}}, -1, -1},
        {"our own side", {{{100, 100, 0}, 10, false}}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plane = Fighter({0, 100, 0});
        Flight(*plane).ActionState = objects::AAS_Attack;
        // With the wait at 0 the search runs on this very call. A timer still counting would skip
        // it.
        plane->CheckMicroAITimeout = 0;
        ours_->VisibleEnemies.clear();
        std::vector<objects::GameObjectPtr> enemies;
        for (const Enemy& e : c.enemies) {
            const auto truck = Keep(unit_testing::UnitWorld::MakeTruck(e.position));
            truck->SetPlayer(e.theirs ? theirs_ : ours_);
            truck->TargetCost = e.cost;
            // A truck of our own goes into the list as well, so it is the search itself that has
            // to pass it over.
            ours_->VisibleEnemies.push_back(truck);
            enemies.push_back(truck);
        }
        if (c.current >= 0) plane->MicroAITarget = enemies[c.current];
        plane->SearchAndAttack();
        ASSERT_EQ(plane->MicroAITarget, c.chosen >= 0 ? enemies[c.chosen] : nullptr);
        const Armament::Gun& gun = plane->Armament.Guns[kGun];
        if (c.chosen < 0) continue;
        EXPECT_EQ(gun.TargetObject, enemies[c.chosen]) << "the forward gun, never the bombs";
        EXPECT_EQ(gun.Next.State, Armament::GS_Aimed) << "reloaded at once, no turning";
        EXPECT_TRUE(gun.GunFlags & kArmed);
    }
    ours_->VisibleEnemies.clear();
}

TEST_F(AirplaneCombat, NoFreeFireWhileWaitingParkedBombingOrCruisingToItsLastPoints) {
    struct Case {
        const char* what;
        std::int32_t timer;
        bool parked;
        bool bombing;
        std::int32_t actionState;
        std::int32_t points;
    };
    // The enemy is the same throughout, 100 straight ahead and worth 10, which the free fire test
    // shows to be a target. Each case adds one reason not to fire.
    const Case cases[] = {
        {"the micro-AI waits", 3, false, false, objects::AAS_Attack, 0},
        {"on its airfield", 0, true, false, objects::AAS_Attack, 0},
        {"its bombs fall", 0, false, true, objects::AAS_Attack, 0},
        {"cruising its last two points", 0, false, false, objects::AAS_Cruising, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plane = Fighter({0, 100, 0});
        const auto truck = Keep(unit_testing::UnitWorld::MakeTruck({100, 100, 0}));
        truck->SetPlayer(theirs_);
        truck->TargetCost = 10;
        ours_->VisibleEnemies = {truck};
        plane->CheckMicroAITimeout = c.timer;
        if (c.parked)
            plane->SetContainer(Keep(SeaAirWorld::Make<objects::Airfield>(SeaAirWorld::kAirfield)));
        if (c.bombing) plane->MovingFlags |= Airplane::kBombsReleasedFlag;
        Flight(*plane).ActionState = c.actionState;
        GivePath(*plane, c.points);
        plane->SearchAndAttack();
        EXPECT_FALSE(plane->MicroAITarget);
        EXPECT_FALSE(plane->Armament.Guns[kGun].TargetObject);
        if (c.parked) plane->ClearContainer();
    }
    // The list belongs to the player and not to the case, so it must not keep the last truck.
    ours_->VisibleEnemies.clear();
}

} // namespace
