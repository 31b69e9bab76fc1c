// An airplane's attack order: when it starts, waits or fails, how it ends, the pass planned again
// after a moving target, and whole passes flown through the tick driver, at a place and at
// targets that move, die or vanish on the way, begun from afar, close by, flying away or again
// at a pass's exit.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "AirplaneCombatWorld.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airfield.h"
#include "Common/GameComponents/GameObjects/Units/Armament.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"

namespace {

using airplane_testing::AirplaneCombatWorld;

// Plans attack passes and flies them. Some tests process an order by hand and inspect the path it
// lays. Others add the order and step a tick driver until it is neither new nor running. A dive's
// path has four points, and the number still ahead tells the leg: 4 on the approach, 3 on the
// run-in, 2 on the dive, 1 on the way out. The outcome is read from the airplane's patrol circle,
// its bombs-released flag, its guns and its bomb count.
class AirplaneAttack : public AirplaneCombatWorld {
protected:
    // Processes the order once straight after adding it, so the state the caller sees is that of
    // the first attempt, before a tick has moved the airplane.
    static GameObjectCommandPtr AttackPlace(Airplane& plane, const math::vec3& point) {
        GameObjectCommandPtr order(
            new objects::AttackPlaceCommand(16, {point}, objects::order_types::kKindRoutine));
        order->Add(plane, objects::AddMode::Replace);
        order->Process(plane);
        return order;
    }
    // On the map and in the game at x on the x axis, its nose turned off +x by the heading.
    boost::intrusive_ptr<Airplane> HeadedFighter(float x, float heading) {
        // The current and the next state get the same place and heading, so the airplane does not
        // start with two states that disagree.
        const auto plane = Fighter({x, 100, 0});
        for (objects::GameObjectState* state : {&plane->CurrentStateRef(), &plane->NextStateRef()})
            state->Transformation.Set({x, 100, 0}, math::vec3::UNIT_Y, heading);
        map::GameMap::Instance().RegisterObject(plane);
        plane->Activate();
        return plane;
    }
    // Their truck at the origin, on the map and in the game.
    boost::intrusive_ptr<objects::Unit> TruckAtOrigin() {
        const auto truck = Keep(unit_testing::UnitWorld::MakeTruck({0, 10, 0}));
        truck->SetPlayer(theirs_);
        map::GameMap::Instance().RegisterObject(truck);
        truck->Activate();
        return truck;
    }
    // After a pass at the origin: aimed at it, the bursts of bombs fell over it, and the
    // airplane cruises free again.
    static void ExpectPassedOverOrigin(const Airplane& plane, std::int32_t bursts,
                                       const math::vec3& released) {
        // The airplane starts with 8 bombs, so the count left shows how many bursts fell in total:
        // two passes must have used twice kBombShots.
        EXPECT_EQ(plane.Armament.Ammo2, 8 - bursts * kBombShots) << "a burst of bombs a pass";
        // The centre may lie off the target by up to this distance, because a followed target that
        // moves less than that does not cause a new plan.
        EXPECT_LE(std::hypot(plane.PatrolCentre.x, plane.PatrolCentre.z),
                  Desc().DistanceToDestination)
            << "aimed at the target";
        // Measured from the origin, where the target is, and not from the patrol centre. The
        // caller passes the airplane's place at the first tick it saw the bombs-released flag.
        EXPECT_LE(std::hypot(released.x, released.z), plane.PatrolRadius)
            << "the bombs fell over it";
        EXPECT_FALSE(plane.GetFollowUnitRef());
        EXPECT_EQ(plane.LeafNextState().ActionState, objects::AAS_Cruising);
    }
};

TEST_F(AirplaneAttack, ThePassIsPlannedOnlyOnceTheAirplaneCruisesFree) {
    struct Case {
        const char* what;
        std::int32_t actionState;
        bool holder;
        // The number of points handed to GivePath before the order is given. An airplane that
        // already has points to fly keeps the order waiting, as with 1 point while cruising.
        std::int32_t path;
        float assaultAngle;
        State state;
    };
    // Three outcomes are told apart. Running means the pass was planned at once, New means the
    // order waits for the airplane to be free, and Failed means it gave up. The two parked cases
    // differ in the holder alone: with an airfield the order waits, without one the airplane
    // counts as flying.
    const Case cases[] = {
        {"cruising free", objects::AAS_Cruising, false, 0, kAssaultAngle, State::Running},
        {"on the ground without its airfield: it flies on", objects::AAS_Parked, false, 0,
         kAssaultAngle, State::Running},
        {"parked", objects::AAS_Parked, true, 0, kAssaultAngle, State::New},
        {"climbing out", objects::AAS_Climbing, false, 0, kAssaultAngle, State::New},
        {"on a pass", objects::AAS_Attack, false, 3, kAssaultAngle, State::New},
        {"cruising a path", objects::AAS_Cruising, false, 1, kAssaultAngle, State::New},
        {"returning", objects::AAS_Returning, false, 0, kAssaultAngle, State::Failed},
        {"a dive too flat to reach the ground", objects::AAS_Cruising, false, 0, 0.0f,
         State::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written for each case before its airplane is made, as the description outlives the
        // single case. At an angle of 0 the dive loses no height, so no pass can be worked out and
        // the order fails.
        Desc().AssaultAngle = c.assaultAngle;
        const auto plane = Fighter({-1000, 100, 0});
        Flight(*plane).ActionState = c.actionState;
        if (c.holder)
            plane->SetContainer(Keep(SeaAirWorld::Make<objects::Airfield>(SeaAirWorld::kAirfield)));
        GivePath(*plane, c.path);
        const GameObjectCommandPtr order = AttackPlace(*plane, {0, 0, 0});
        EXPECT_EQ(order->GetState(), c.state);
        if (c.holder) plane->ClearContainer();
        if (c.state != State::Running) {
            // An order that waits or fails must leave the airplane's action state as it was.
            EXPECT_EQ(plane->LeafNextState().ActionState, c.actionState);
            continue;
        }
        EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_Attack);
        ASSERT_TRUE(plane->GetPathRef());
        // Works out the pass a second time for comparison. This gives the same points because no
        // tick has run since the order was processed, so the airplane is still where it planned
        // from. What is checked is that the points reach the path complete and in this order, not
        // their geometry.
        Airplane::AttackPass pass;
        ASSERT_TRUE(plane->ComputeAttackPass({0, 0, 0}, pass));
        const std::vector<math::vec3> expected = {pass.Approach, pass.DiveStart, pass.PullOut,
                                                  pass.Exit};
        std::vector<math::vec3> points;
        for (const map::PathPoint& point : plane->GetPathRef()->GetPoints())
            points.push_back(point.Position);
        EXPECT_EQ(points, expected);
        // The route leads to the start of the dive, which is the second point of the path and not
        // the first.
        EXPECT_EQ(plane->LeafNextState().RouteDestination, pass.DiveStart);
        // The order was given at height 0, but the centre comes out at 10, so its height is taken
        // from the ground and not from the order.
        EXPECT_EQ(plane->PatrolCentre, math::vec3(0, 10, 0)) << "on the ground";
        EXPECT_FLOAT_EQ(plane->PatrolRadius, pass.ReleaseRadius);
    }
}

TEST_F(AirplaneAttack, ThePassEndsInterruptedDeadOrFlownWithItsGunsStopped) {
    struct Case {
        const char* what;
        bool interrupt;
        bool dead;
        bool pathFlown;
    };
    const Case cases[] = {
        {"interrupted", true, false, false},
        {"shot down", false, true, false},
        {"the path flown", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plane = Fighter({-1000, 100, 0});
        const auto truck = Keep(unit_testing::UnitWorld::MakeTruck({0, 10, 0}));
        truck->SetPlayer(theirs_);
        GameObjectCommandPtr order(new objects::AttackObjectCommand(
            15, {truck, math::vec3::ZERO}, objects::order_types::kKindRoutine));
        order->Add(*plane, objects::AddMode::Replace);
        order->Process(*plane);
        ASSERT_EQ(order->GetState(), State::Running);
        EXPECT_EQ(plane->GetFollowUnitRef(), truck) << "the target is followed";
        // The gun is armed and the bombs marked as released by hand, so that the checks after the
        // second Process show them being reset. Otherwise they would hold without any clean-up.
        plane->Armament.Guns[kGun].GunFlags |= objects::Armament::GunArmed;
        plane->MovingFlags |= Airplane::kBombsReleasedFlag;
        if (c.interrupt) order->MarkInterrupted();
        if (c.dead) plane->GameObjectFlags |= objects::object_flags::kDead;
        // Taking the path away is how the test plays a pass flown to its end: a running attack
        // without a path is over.
        if (c.pathFlown) plane->SetPath(nullptr);
        order->Process(*plane);
        EXPECT_EQ(order->GetState(), State::Done);
        // The end of the order disarms the gun outright. On the last leg of a pass still under way
        // the gun merely gets its burst cut to 1 and stays armed.
        EXPECT_FALSE(plane->Armament.Guns[kGun].GunFlags & objects::Armament::GunArmed);
        EXPECT_EQ(plane->Armament.Guns[kGun].BurstCount, 1);
        EXPECT_FALSE(plane->MovingFlags & Airplane::kBombsReleasedFlag);
        EXPECT_FALSE(plane->GetFollowUnitRef());
        plane->GameObjectFlags &= ~objects::object_flags::kDead;
    }
}

TEST_F(AirplaneAttack, AFollowedTargetThatMovesOffTheCentreIsAttackedWhereItIsNow) {
    const auto plane = Fighter({-1000, 100, 0});
    const auto truck = Keep(unit_testing::UnitWorld::MakeTruck({0, 10, 0}));
    truck->SetPlayer(theirs_);
    // The follow and the centre are set by hand in place of an order, so that FollowAttackTarget
    // can be called alone and its effect seen without a tick.
    plane->SetFollowUnit(truck, 0.0f);
    plane->PatrolCentre = {0, 10, 0};
    ASSERT_TRUE(plane->PlanAttackPass());
    const math::vec3 before = plane->GetPathRef()->GetPoints().back().Position;

    const float d = Desc().DistanceToDestination;
    auto moveTruck = [&truck](const math::vec3& point) {
        // Moving the current state is enough, as the follow takes the target's place from there.
        truck->CurrentStateRef().Transformation.SetPosition(point);
    };
    // Exactly the allowed distance: the bound itself still counts as near enough, so neither the
    // centre nor the path may change. One unit more, below, brings a new plan.
    moveTruck({d, 10, 0});
    plane->FollowAttackTarget();
    EXPECT_EQ(plane->PatrolCentre, math::vec3(0, 10, 0)) << "within D: the pass stands";
    EXPECT_EQ(plane->GetPathRef()->GetPoints().back().Position, before);

    moveTruck({0, 10, d + 1});
    plane->FollowAttackTarget();
    EXPECT_EQ(plane->PatrolCentre, math::vec3(0, 10, d + 1));
    EXPECT_NE(plane->GetPathRef()->GetPoints().back().Position, before);
}

TEST_F(AirplaneAttack, APassUnderWayTakesItsCentreAgainFromItsPath) {
    struct Case {
        const char* what;
        float minHeight; // the cruising height 100 for a level run
        // Points left on the path when the centre is taken again. For a dive, 4 leaves the whole
        // pass and 1 leaves the exit point alone, from which the centre must still be found.
        std::int32_t legs;
        math::vec3 place;
    };
    const Case cases[] = {
        {"a dive on its approach", 20.0f, 4, {150, 0, -70}},
        {"a dive on its run-in", 20.0f, 3, {150, 0, -70}},
        {"a dive diving", 20.0f, 2, {150, 0, -70}},
        {"a dive on its way out", 20.0f, 1, {150, 0, -70}},
        {"a level run", 100.0f, 2, {-40, 0, 260}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The minimum height picks the kind of pass: 20 lets the airplane dive, while 100, its
        // cruising height, leaves nothing to dive and gives a level run.
        Desc().AssaultMinHeight = c.minHeight;
        const auto plane = Fighter({-1000, 100, 300});
        plane->PatrolCentre = c.place;
        ASSERT_TRUE(plane->PlanAttackPass());
        // Kept as planned, before the circle is wiped below, to compare with what
        // RetakePatrolCentre finds.
        const math::vec3 centre = plane->PatrolCentre;
        const float radius = plane->PatrolRadius;
        // Drops the points already flown from the front. With 2 legs wanted, a dive's approach and
        // dive start go, and the pull-out and the exit remain.
        while (plane->GetPathRef()->GetCount() > c.legs)
            plane->GetPathRef()->PopFront();
        // As a load leaves it: the pass's path and route, no circle.
        plane->PatrolCentre = math::vec3::ZERO;
        plane->PatrolRadius = 0.0f;
        plane->RetakePatrolCentre();
        // The centre is worked back from the path, so x and z get a small tolerance. The height
        // comes from the ground and must match exactly.
        EXPECT_NEAR(plane->PatrolCentre.x, centre.x, 1e-3f);
        EXPECT_EQ(plane->PatrolCentre.y, centre.y) << "on the ground";
        EXPECT_NEAR(plane->PatrolCentre.z, centre.z, 1e-3f);
        EXPECT_FLOAT_EQ(plane->PatrolRadius, radius);
    }
    // An airplane that has a path but flies no pass must keep its centre: the path alone is no
    // sign of an attack.
    const auto cruising = Fighter({-1000, 100, 0});
    GivePath(*cruising, 2);
    cruising->PatrolCentre = {5, 5, 5};
    cruising->RetakePatrolCentre();
    EXPECT_EQ(cruising->PatrolCentre, math::vec3(5, 5, 5)) << "no pass under way";
}

TEST_F(AirplaneAttack, APassFlownThroughTheTickDriverBombsOnlyInsideTheCircle) {
    testing_support::TickDriver driver;
    // A fixed random state makes the flight the same on every run.
    testing_support::TickDriver::SetRandomState(1);
    const auto plane = FlyingFighter({-1000, 100, 0});
    const GameObjectCommandPtr order = AttackPlace(*plane, {0, 0, 0});
    ASSERT_EQ(order->GetState(), State::Running);
    // Read before the flight, while the circle is certainly that of this pass.
    const float radius = plane->PatrolRadius;
    std::int32_t releaseTick = -1;
    std::int32_t strafeTicks = 0;
    std::vector<std::int32_t> legs;
    // The bound turns an order that does not end into a failed check below instead of an endless
    // loop.
    for (std::int32_t tick = 1; tick <= 1000 && order->GetState() == State::Running; ++tick) {
        driver.Step();
        const std::int32_t left = plane->GetPathRef() ? plane->GetPathRef()->GetCount() : 0;
        if (legs.empty() || legs.back() != left) legs.push_back(left);
        if (plane->Armament.Guns[kGun].GunFlags & objects::Armament::GunArmed) ++strafeTicks;
        // Has to be caught during the flight, because the end of the order clears the flag again.
        // The first tick that shows it gives the place of release.
        if (releaseTick < 0 && (plane->MovingFlags & Airplane::kBombsReleasedFlag)) {
            releaseTick = tick;
            const math::vec3 at = plane->GetPosition();
            EXPECT_LE(std::hypot(at.x, at.z), radius) << "released inside the circle";
            EXPECT_LE(left, 2) << "on the dive or after";
        }
    }
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_GT(releaseTick, 0) << "the bombs fell";
    EXPECT_GT(strafeTicks, 0) << "the gun strafed the dive";
    EXPECT_EQ(plane->Armament.Ammo2, 8 - kBombShots) << "one burst of bombs";
    // The list has an entry by now: the order was running before the loop, so at least one tick
    // was stepped.
    EXPECT_EQ(legs.front(), 4);
}

TEST_F(AirplaneAttack, AMovingTargetIsFollowedToTheDiveAttackedAndTheOrderEndsDone) {
    enum class Fate { Drives, Dies, Vanishes };
    struct Case {
        const char* what;
        float speed; // a tick, along the heading
        math::vec3 heading;
        math::vec3 start;
        std::int32_t origin;
        Fate fate;
    };
    const math::vec3 across(0, 0, 1);
    const math::vec3 away(1, 0, 0);
    const math::vec3 toward(-1, 0, 0);
    // Far out ahead of the airplane at (-1000, 100, 0); or where its approach point would lie
    // under it, so that the pass first sets it out behind.
    const math::vec3 out(0, 10, -600);
    const math::vec3 near(-570, 10, 0);
    constexpr std::int32_t kByScript = objects::order_types::kScript;
    constexpr std::int32_t kByPlayer = objects::order_types::kInterface;
    // The speeds set how far the target gets before the run-in. At 0.25 a tick it covers 15 in 60
    // ticks, at 2.0 it covers 120. The last two cases take the target away while the airplane is
    // still following it, and the pass must be flown all the same.
    const Case cases[] = {
        {"standing", 0.0f, across, out, kByScript, Fate::Drives},
        {"creeping across", 0.25f, across, out, kByScript, Fate::Drives},
        {"driving across", 0.5f, across, out, kByScript, Fate::Drives},
        {"fast across", 1.0f, across, out, kByScript, Fate::Drives},
        {"racing across", 2.0f, across, out, kByScript, Fate::Drives},
        {"racing away", 2.0f, away, out, kByScript, Fate::Drives},
        {"racing toward it", 2.0f, toward, out, kByScript, Fate::Drives},
        {"the player's order", 1.0f, across, out, kByPlayer, Fate::Drives},
        {"at its approach point", 1.0f, across, near, kByScript, Fate::Drives},
        {"killed on the approach", 1.0f, across, out, kByScript, Fate::Dies},
        {"gone on the approach", 1.0f, across, out, kByScript, Fate::Vanishes},
    };
    // Long enough for the slowest pass, a target running away, twice over.
    constexpr std::int32_t kBound = 2000;
    // Must fall before the run-in, as the target is no longer followed after that. The check on
    // runIn at the end of those cases makes sure it did.
    constexpr std::int32_t kFateTick = 60;
    const float d = Desc().DistanceToDestination;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TickDriver driver;
        testing_support::TickDriver::SetRandomState(1);
        const auto plane = FlyingFighter({-1000, 100, 0});
        const auto truck = Keep(unit_testing::UnitWorld::MakeTruck(c.start));
        truck->SetPlayer(theirs_);
        map::GameMap::Instance().RegisterObject(truck);
        truck->Activate();
        const GameObjectCommandPtr order(
            new objects::AttackObjectCommand(15, {truck, math::vec3::ZERO}, c.origin));
        order->Add(*plane, objects::AddMode::Replace);

        std::int32_t runIn = -1; // the tick the run-in began, the follow over
        float missed = -1.0f;    // how far from the target the pass then aimed
        math::vec3 lastSeen;     // where the target was when it died or vanished
        std::int32_t strafeTicks = 0;
        std::int32_t tick = 1;
        // A new order counts as going on too, since it may wait some ticks before its pass is
        // planned.
        auto running = [&order] {
            return order->GetState() == State::New || order->GetState() == State::Running;
        };
        for (; tick <= kBound && running(); ++tick) {
            if (tick == kFateTick && c.fate != Fate::Drives) {
                // Taken before the truck dies or vanishes, because the finished pass is compared
                // with this place.
                lastSeen = truck->GetPosition();
                if (c.fate == Fate::Dies) truck->Die(objects::GameObject::Remains::With);
                if (c.fate == Fate::Vanishes) truck->Disappear();
            }
            if (!truck->IsDyingOrDead()) {
                const math::vec3 to = truck->GetPosition() + c.heading * c.speed;
                // The truck has no order and is moved by hand before the step. Both states get the
                // new place, so the tick starts with the two in agreement.
                truck->CurrentStateRef().Transformation.SetPosition(to);
                truck->NextStateRef().Transformation.SetPosition(to);
            }
            driver.Step();
            const std::int32_t legs = plane->GetPathRef() ? plane->GetPathRef()->GetCount() : 0;
            // The first tick with three points left: the approach point is behind and the follow
            // has ended, so the centre no longer moves with the target. The distance between them
            // is measured now, before the truck drives on.
            if (runIn < 0 && legs == 3) {
                runIn = tick;
                const math::vec3 off = plane->PatrolCentre - truck->GetPosition();
                missed = std::hypot(off.x, off.z);
            }
            if (plane->Armament.Guns[kGun].GunFlags & objects::Armament::GunArmed) ++strafeTicks;
        }
        EXPECT_EQ(order->GetState(), State::Done) << "after " << tick << " ticks";
        EXPECT_GT(runIn, 0) << "the run-in began";
        EXPECT_GT(strafeTicks, 0) << "the gun strafed the dive";
        EXPECT_EQ(plane->Armament.Ammo2, 8 - kBombShots) << "one burst of bombs";
        EXPECT_FALSE(plane->GetFollowUnitRef());
        EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_Cruising);
        if (c.fate == Fate::Drives) {
            // At most one follow check behind the target.
            EXPECT_LE(missed, d + 10.0f * c.speed) << "the pass lined up on the target";
        } else {
            // If the run-in had begun by tick 60, the target's end would have come too late to
            // disturb the follow and the case would test nothing.
            ASSERT_GT(runIn, kFateTick);
            const math::vec3 off = plane->PatrolCentre - lastSeen;
            EXPECT_LE(std::hypot(off.x, off.z), d + 10.0f * c.speed)
                << "the pass flown where the target was last seen";
        }
        // Out of the next case's play.
        plane->RemoveFromMap();
        // A truck that has vanished is out of play already and is not taken off the map a second
        // time.
        if (c.fate != Fate::Vanishes) truck->RemoveFromMap();
    }
}

TEST_F(AirplaneAttack, AnAttackBegunCloseByFliesOutTurnsBackAndEndsDone) {
    enum class Fate { Stands, Dies, Vanishes };
    struct Case {
        const char* what;
        float start;   // x of the airplane; the target stands at the origin
        float heading; // 0 toward the target, pi away from it
        bool truck;    // else the place
        std::int32_t origin;
        Fate fate;
    };
    constexpr float kAway = 3.1415927f;
    constexpr std::int32_t kByScript = objects::order_types::kScript;
    constexpr std::int32_t kByPlayer = objects::order_types::kInterface;
    // The approach distance is 214: the dive starts that far out.
    const Case cases[] = {
        {"right above the place", 0.0f, 0.0f, false, kByScript, Fate::Stands},
        {"within the approach distance of the place", -100.0f, 0.0f, false, kByScript,
         Fate::Stands},
        {"within the approach distance of a truck", -100.0f, 0.0f, true, kByScript, Fate::Stands},
        {"within it, flying away", -100.0f, kAway, true, kByScript, Fate::Stands},
        {"within it, the player's order", -100.0f, 0.0f, true, kByPlayer, Fate::Stands},
        {"between one and two approach distances", -300.0f, 0.0f, true, kByScript, Fate::Stands},
        {"between them, flying away", -300.0f, kAway, false, kByScript, Fate::Stands},
        {"the truck killed on the way out", -100.0f, 0.0f, true, kByScript, Fate::Dies},
        {"the truck gone on the way out", -100.0f, 0.0f, true, kByScript, Fate::Vanishes},
        {"from twice the approach distance, as ever", -600.0f, 0.0f, true, kByScript, Fate::Stands},
    };
    // Out to four approach distances, round and back in takes under 1,000 ticks.
    constexpr std::int32_t kBound = 1500;
    constexpr std::int32_t kFateTick = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TickDriver driver;
        testing_support::TickDriver::SetRandomState(1);
        const auto plane = HeadedFighter(c.start, c.heading);
        // Stays null when a place is attacked. The cases where the target dies or vanishes all set
        // the truck flag, so the loop may use the pointer there without a check.
        boost::intrusive_ptr<objects::Unit> truck;
        GameObjectCommandPtr order;
        if (c.truck) {
            truck = TruckAtOrigin();
            order = new objects::AttackObjectCommand(15, {truck, math::vec3::ZERO}, c.origin);
        } else {
            order = new objects::AttackPlaceCommand(16, {math::vec3::ZERO}, c.origin);
        }
        order->Add(*plane, objects::AddMode::Replace);

        math::vec3 released;
        bool bombed = false;
        std::int32_t strafeTicks = 0;
        std::int32_t tick = 1;
        auto running = [&order] {
            return order->GetState() == State::New || order->GetState() == State::Running;
        };
        for (; tick <= kBound && running(); ++tick) {
            if (tick == kFateTick && c.fate == Fate::Dies)
                truck->Die(objects::GameObject::Remains::With);
            if (tick == kFateTick && c.fate == Fate::Vanishes) truck->Disappear();
            driver.Step();
            // Keeps the place of the first release. Later ticks with the flag still set must not
            // overwrite it, as the airplane has flown on by then.
            if (!bombed && (plane->MovingFlags & Airplane::kBombsReleasedFlag)) {
                bombed = true;
                released = plane->GetPosition();
            }
            if (plane->Armament.Guns[kGun].GunFlags & objects::Armament::GunArmed) ++strafeTicks;
        }
        EXPECT_EQ(order->GetState(), State::Done) << "after " << tick << " ticks";
        EXPECT_GT(strafeTicks, 0) << "the gun strafed the dive";
        ExpectPassedOverOrigin(*plane, 1, released);
        plane->RemoveFromMap();
        if (truck && c.fate != Fate::Vanishes) truck->RemoveFromMap();
    }
}

TEST_F(AirplaneAttack, AnAttackBegunFlyingAwayOrAtAPassExitTurnsRoundDivesAndEndsDone) {
    struct Case {
        const char* what;
        float start;   // x of the airplane; the place or truck lies at the origin
        float heading; // off the bearing to the target
        bool bomber;   // a bomber's level run, else the fighter's dive
        bool truck;    // else the place
        std::int32_t passes;
    };
    // Turns degrees into the radians the heading is given in, so 135 degrees becomes about 2.36.
    constexpr float kDegree = 3.1415927f / 180.0f;
    // The approach point lies behind the airplane's beam, too near for it to turn onto: it
    // would circle it for good.
    const Case cases[] = {
        {"500 out, flying 135 degrees off", -500.0f, 135.0f * kDegree, false, false, 1},
        {"500 out, flying away", -500.0f, 180.0f * kDegree, false, true, 1},
        {"700 out, flying 135 degrees off", -700.0f, 135.0f * kDegree, false, false, 1},
        {"700 out, flying away", -700.0f, 180.0f * kDegree, false, false, 1},
        {"a bomber 600 out, flying across", -600.0f, 90.0f * kDegree, true, false, 1},
        {"a second attack at the first one's exit", -1000.0f, 0.0f, false, true, 2},
    };
    // Round and back in within 1,000 ticks a pass.
    constexpr std::int32_t kBound = 1500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Type and minimum height are both written for each case before the airplane is made, so a
        // bomber's settings do not reach the next fighter. A minimum height equal to the flying
        // height makes the pass a level run.
        Desc().AirplaneType = c.bomber ? kBomberType : 0;
        Desc().AssaultMinHeight = c.bomber ? Desc().FlyingHeight : 20.0f;
        testing_support::TickDriver driver;
        testing_support::TickDriver::SetRandomState(1);
        const auto plane = HeadedFighter(c.start, c.heading);
        const boost::intrusive_ptr<objects::Unit> truck = c.truck ? TruckAtOrigin() : nullptr;
        // Takes the order as an argument, since a second pass puts a new order in the same
        // variable.
        auto running = [](const GameObjectCommandPtr& order) {
            return order->GetState() == State::New || order->GetState() == State::Running;
        };

        GameObjectCommandPtr order;
        math::vec3 released;
        std::int32_t strafeTicks = 0;
        std::int32_t tick = 1;
        // The next order is given on the spot where the last one ended, with no ticks between, so
        // the second pass starts from the first one's exit. The strafing ticks and the release
        // place then describe the last pass, while the bomb count adds up over both.
        for (std::int32_t pass = 1; pass <= c.passes; ++pass) {
            if (c.truck)
                order = new objects::AttackObjectCommand(15, {truck, math::vec3::ZERO},
                                                         objects::order_types::kScript);
            else
                order = new objects::AttackPlaceCommand(16, {math::vec3::ZERO},
                                                        objects::order_types::kScript);
            order->Add(*plane, objects::AddMode::Replace);
            bool bombed = false;
            strafeTicks = 0;
            for (tick = 1; tick <= kBound && running(order); ++tick) {
                driver.Step();
                if (!bombed && (plane->MovingFlags & Airplane::kBombsReleasedFlag)) {
                    bombed = true;
                    released = plane->GetPosition();
                }
                if (plane->Armament.Guns[kGun].GunFlags & objects::Armament::GunArmed)
                    ++strafeTicks;
            }
        }
        EXPECT_EQ(order->GetState(), State::Done) << "after " << tick << " ticks";
        // A bomber does not strafe, so its armed ticks are not asked for.
        if (!c.bomber) { EXPECT_GT(strafeTicks, 0) << "the gun strafed the dive"; }
        ExpectPassedOverOrigin(*plane, c.passes, released);
        plane->RemoveFromMap();
        if (truck) truck->RemoveFromMap();
    }
}

} // namespace
