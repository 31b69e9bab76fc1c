// How an airplane dies: shot down in flight it falls (once: a second death only logs), parked it
// dies on its seat; touching land it rests there as a wreck, touching the sea it makes the
// desc's explosion at the surface while its smoke burns and sinks to the bottom; a collision
// kills it without the fall's start and its die event waits for the ground.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AirplaneWorld.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"

namespace {

namespace of = objects::object_flags;

// The two heights lie on either side of the water surface, which the tests put at 0: an airplane
// coming down over the sea columns crosses that surface 5 above the bottom it will rest on.
constexpr float kLand = 2.0f;
constexpr float kSeaBottom = -5.0f;

// The detonations made while a test runs.
std::vector<objects::GameObjectPtr>& AdSplashes() {
    // A function-local static, because the creator registered below is a plain function and cannot
    // reach a fixture's members. It outlives the single test, so the fixture empties it at both
    // ends.
    static std::vector<objects::GameObjectPtr> made;
    return made;
}

// Stands in for the creator of detonations: it makes the real object through Detonation::Create
// and keeps a second reference, so a test can still read the placement after the code under test
// has let go of its own.
objects::GameObjectPtr AdRecordSplash(const std::wstring& descName, std::int32_t id,
                                      const objects::Transformation& transform) {
    objects::GameObjectPtr object = objects::Detonation::Create(descName, id, transform);
    AdSplashes().push_back(object);
    return object;
}

// Fixture with half land, half sea, and a record of the detonations made. The tests tell two
// stages of death apart by flag: kDead is an airplane killed but still falling or sinking, kDying
// one that has come to rest; a wreck at rest carries kDying and no longer kDead.
class AirplaneDeath : public airplane_testing::AirplaneWorld {
protected:
    AirplaneDeath() {
        // Land in the columns 0 to 2, sea in 3 to 5.
        for (int column = 0; column < kDimension; ++column) {
            for (int row = 0; row < kDimension; ++row) {
                map::Cell& cell = CellAt(column, row);
                const float height = column < 3 ? kLand : kSeaBottom;
                // Cells store heights as whole hundredths, so land becomes 200 and the sea bottom
                // -500. Equal minimum and maximum make each cell flat, which lets the tests expect
                // exact resting heights.
                cell.MinHeight = cell.MaxHeight = static_cast<std::int16_t>(height * 100.0f);
            }
        }
        FighterDesc().BoundingRadius = 3.0f;
        AdSplashes().clear();
        // Registered under the type name, so detonations the airplane asks the manager for pass
        // through the recorder without the airplane knowing of it.
        managers::ObjectManager::Instance().RegisterCreator(L"Detonation", &AdRecordSplash);
    }
    // The event store is a singleton and would carry raised events into the next test. The
    // recorded objects are released here too, before the base fixture's destructor runs.
    ~AirplaneDeath() override {
        ScriptEventStore::Instance().Clear();
        AdSplashes().clear();
    }

    // A fighter with its die event named after it.
    boost::intrusive_ptr<Airplane> Named(const math::vec3& at) {
        auto plane = Fighter(at);
        // The id makes the name differ from airplane to airplane, so in a loop of cases an event
        // raised by an earlier one cannot be taken for this one's.
        plane->DieEventName = L"down" + std::to_wstring(plane->Id);
        return plane;
    }
    static bool DieEventRaised(const Airplane& plane) {
        return ScriptEventStore::Instance().IsEventPresent(plane.DieEventName);
    }
    // The places of the detonations made since the last call.
    static std::vector<math::vec3> TakeSplashes() {
        std::vector<math::vec3> places;
        for (const objects::GameObjectPtr& splash : AdSplashes()) {
            // The explosion must stand upright with zero heading however steeply the airplane was
            // diving; checking it here covers every test that takes its splashes through this
            // method.
            EXPECT_EQ(splash->NextState().Transformation.GetUp(), math::vec3::UNIT_Y);
            EXPECT_EQ(splash->NextState().Transformation.GetHeading(), 0.0f);
            places.push_back(splash->NextState().Transformation.GetPosition());
        }
        // Emptied after reading, so a splash from one case cannot be counted in the next.
        AdSplashes().clear();
        return places;
    }
};

TEST_F(AirplaneDeath, ShotDownInFlightItFallsBurningAndASecondDeathOnlyLogs) {
    const auto plane = Named(CellPoint(1, 1) + math::vec3(0, 60, 0));
    GiveSmoke(*plane);
    Flight(*plane).ActionState = objects::AAS_Attack;
    // The test holds its own reference to the order, so its state can still be read after the
    // dying airplane has dropped it.
    const objects::GameObjectCommandPtr order(new objects::AttackPlaceCommand(
        16, objects::PositionPayload{{0, 0, 0}}, objects::order_types::kScript));
    order->Add(*plane, objects::AddMode::Replace);
    // Tracing goes on only after the order is given, and the capture starts right before the
    // death, so the first captured line belongs to the death itself.
    plane->GameObjectFlags |= of::kTrace;
    const testing_support::LogCapture log;

    plane->Die(objects::GameObject::Remains::With);
    EXPECT_TRUE(plane->GameObjectFlags & of::kDead);
    EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_Cruising);
    EXPECT_EQ(order->GetState(), objects::GameObjectCommand::State::Interrupted);
    EXPECT_TRUE(plane->FallSmoke->GetEmitter(0)->IsEmitting()) << "the smoke burns";
    EXPECT_TRUE(DieEventRaised(*plane));
    EXPECT_EQ(At(*plane).y, CellPoint(1, 1).y + 60.0f) << "it falls from where it was";

    // The first event has to be taken out of the store; otherwise it would still be present after
    // the second death and hide whether that one raised another.
    ScriptEventStore::Instance().TakeEvent(plane->DieEventName);
    plane->Die(objects::GameObject::Remains::With);
    EXPECT_FALSE(DieEventRaised(*plane));
    const std::vector<std::string> lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Airplane state 5");
    EXPECT_EQ(lines.back(), "Already dead!!!");

    // Untraced, the second death says nothing.
    plane->GameObjectFlags &= ~of::kTrace;
    // The line list saved above is compared with the log after this third call: equal lists mean
    // that not one line was added.
    plane->Die(objects::GameObject::Remains::With);
    EXPECT_EQ(log.Lines(), lines);
}

// A parked airplane has nowhere to fall, so it goes straight to kDying and keeps its parked state.
// Both propeller groups are hidden, the turning and the standing one, and the die event comes at
// once rather than on a later ground contact.
TEST_F(AirplaneDeath, ParkedItDiesOnItsSeatWithoutFalling) {
    const auto field = Field(CellPoint(1, 1));
    const auto plane = Named(CellPoint(1, 1));
    field->AddPassenger(plane, -1);
    plane->Activate();
    ASSERT_EQ(plane->LeafNextState().ActionState, objects::AAS_Parked);
    plane->Die(objects::GameObject::Remains::Without);
    EXPECT_TRUE(plane->GameObjectFlags & of::kDying);
    EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_Parked);
    const objects::AirplaneDesc& desc = plane->GetAirplaneDesc();
    EXPECT_FALSE(plane->GetModel().IsGroupVisible(desc.PropellerStartedGroup));
    EXPECT_FALSE(plane->GetModel().IsGroupVisible(desc.PropellerStoppedGroup));
    EXPECT_TRUE(DieEventRaised(*plane));
}

TEST_F(AirplaneDeath, TouchingTheGroundItRestsOnLandAndSinksToTheSeaBottom) {
    const float sea = 0.0f;
    struct Case {
        const char* what;
        int column;
        float height;
        bool dead, smoke;
        const wchar_t* explosion;
        bool exploded; // at the sea's surface
        bool rests;    // a wreck on the ground or the sea bottom
        bool falling;  // dead in the air still
    };
    // Contact with land or the sea surface is reckoned from the height plus 1, with a margin of
    // 0.03: at -0.98 over the sea, 0.02 is within it. The bottom is met by the height itself:
    // -4.98 lies within 0.03 of -5, while -3 is still sinking. An explosion needs three things
    // together: a dead airplane reaching the sea, smoke still attached and a named desc.
    const Case cases[] = {
        {"high over land", 1, 30.0f, true, true, kSplash, false, false, true},
        {"touching land", 1, kLand - 1.0f, true, true, kSplash, false, true, false},
        {"touching the sea with its smoke", 4, sea - 0.98f, true, true, kSplash, true, false, true},
        {"touching the sea without smoke", 4, sea - 0.98f, true, false, kSplash, false, false,
         true},
        {"touching the sea, no explosion named", 4, sea - 0.98f, true, true, L"", false, false,
         true},
        {"sinking on", 4, -3.0f, true, false, kSplash, false, false, true},
        {"on the sea bottom", 4, kSeaBottom + 0.02f, true, false, kSplash, false, true, false},
        {"alive and touching land: shot down by the ground", 1, kLand - 1.0f, false, true, kSplash,
         false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FighterDesc().ExplosionDescName = c.explosion;
        const math::vec3 here = CellPoint(c.column, 2);
        const auto plane = Named(here + math::vec3(0, 60, 0));
        if (c.smoke) GiveSmoke(*plane);
        if (c.dead) plane->GameObjectFlags |= of::kDead;
        Lift(*plane, c.height);
        // Set beforehand so that the check after the call proves the flag is cleared in every
        // case, even high in the air where nothing is touched.
        plane->GameObjectFlags |= of::kPlacementRenderPending;
        plane->CheckGroundContact();

        EXPECT_FALSE(plane->GameObjectFlags & of::kPlacementRenderPending);
        // The splash belongs on the surface straight above or below the airplane, at height 0, not
        // at the airplane's own -0.98.
        const std::vector<math::vec3> splashes =
            c.exploded ? std::vector<math::vec3>{{here.x, sea, here.z}} : std::vector<math::vec3>{};
        EXPECT_EQ(TakeSplashes(), splashes);
        const bool touched = c.height + 1.0f <= (c.column < 3 ? kLand : sea) + 0.03f;
        // Releasing the smoke on first contact is also what keeps the splash single: later
        // contacts on the way to the bottom find no smoke and, as the cases without smoke show,
        // make no explosion.
        EXPECT_EQ(plane->FallSmoke == nullptr, !c.smoke || touched) << "released on touching";
        EXPECT_EQ((plane->GameObjectFlags & of::kDying) != 0, c.rests);
        EXPECT_EQ((plane->GameObjectFlags & of::kDead) != 0, c.falling);
        if (c.rests) {
            const float ground = c.column < 3 ? kLand : kSeaBottom;
            // The wreck is set exactly on the ground, not left where contact was noticed: from 1
            // up to 2 on land, from -4.98 down to -5 on the sea bottom.
            EXPECT_EQ(At(*plane), (math::vec3{here.x, ground, here.z}));
            EXPECT_EQ(plane->NextState().Transformation.GetUp(), math::vec3::UNIT_Y);
            // The current state's drawn placement must already equal the next state's resting one,
            // so that blending between the two ticks has nothing left to move.
            EXPECT_EQ(plane->CurrentUnitState().RenderTransform.GetMatrix(),
                      plane->NextState().Transformation.GetMatrix());
            const objects::AirplaneDesc& desc = plane->GetAirplaneDesc();
            EXPECT_FALSE(plane->GetModel().IsGroupVisible(desc.PropellerStartedGroup));
            EXPECT_FALSE(plane->GetModel().IsGroupVisible(desc.WheelsGroup));
        }
        if (c.falling) { EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_Cruising); }
        if (!c.rests) Remove(plane);
    }
    FighterDesc().ExplosionDescName = kSplash;
}

// A desc name that leads nowhere must cost only the explosion. Exactly one line is logged, the
// smoke is released as on a normal splash, and the airplane keeps sinking until a second contact
// at the bottom turns it into a wreck.
TEST_F(AirplaneDeath, AnExplosionThatCannotBeMadeIsLoggedAndTheCrashGoesOn) {
    FighterDesc().ExplosionDescName = L"Detonations/none.dsc";
    const math::vec3 here = CellPoint(4, 2);
    const auto plane = Named(here + math::vec3(0, 60, 0));
    GiveSmoke(*plane);
    plane->GameObjectFlags |= of::kDead;
    Lift(*plane, -0.98f);
    const testing_support::LogCapture log;
    plane->CheckGroundContact();
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"Incorrect ExplosionDescName(Detonations/none.dsc) in " +
                                        std::string("Units/fighter.dsc!")}));
    EXPECT_FALSE(plane->FallSmoke);
    EXPECT_TRUE(plane->GameObjectFlags & of::kDead) << "sinking on";
    Lift(*plane, kSeaBottom);
    plane->CheckGroundContact();
    EXPECT_TRUE(plane->GameObjectFlags & of::kDying) << "a wreck on the bottom";
    FighterDesc().ExplosionDescName = kSplash;
}

// Death by collision differs from being shot down in when the event comes: the airplane is marked
// kDead at once, but its die event is held back until ground contact. The action state alone
// cannot tell the two apart, since Cruising is expected after both.
TEST_F(AirplaneDeath, ACollisionKillsWithoutTheFallAndTheDieEventWaitsForTheGround) {
    using path_testing::PwBridge;
    using path_testing::PwSoldier;
    using path_testing::PwTree;
    using path_testing::PwVehicle;
    struct Case {
        const char* what;
        bool hits;
    };
    const math::vec3 here = CellPoint(1, 1) + math::vec3(0, kLand, 0);
    for (const Case& c : {Case{"a truck", true}, Case{"a tree", true}, Case{"a bridge", false},
                          Case{"a soldier", false}, Case{"another airplane", false}}) {
        SCOPED_TRACE(c.what);
        const std::string what = c.what;
        objects::GameObjectPtr other;
        // Points into the struck object's own list of hits; the object stays alive through other
        // after the branch's local pointer is gone. It stays null for the second airplane, where
        // only the flags are checked.
        std::vector<objects::GameObject*>* hitBy = nullptr;
        if (what == "a truck") {
            auto truck = Truck(here);
            hitBy = &truck->HitBy;
            other = truck;
        } else if (what == "a tree") {
            auto tree = PlaceThing<PwTree>(here);
            hitBy = &tree->HitBy;
            other = tree;
        } else if (what == "a bridge") {
            auto bridge = PlaceThing<PwBridge>(here);
            hitBy = &bridge->HitBy;
            other = bridge;
        } else if (what == "a soldier") {
            auto soldier = PlaceSoldier(here);
            hitBy = &soldier->HitBy;
            other = soldier;
        } else {
            other = Fighter(here);
        }
        const auto plane = Named(here + math::vec3(0.5f, 0.5f, 0));
        plane->CheckCollisions();
        EXPECT_EQ((plane->GameObjectFlags & of::kDead) != 0, c.hits);
        if (hitBy != nullptr) { EXPECT_EQ(hitBy->size(), c.hits ? 1u : 0u); }
        EXPECT_FALSE(DieEventRaised(*plane)) << "not before the ground";
        if (c.hits) {
            EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_Cruising)
                << "no fall started";
            // A dead airplane collides no more; on the ground the event comes.
            plane->CheckCollisions();
            if (hitBy != nullptr) { EXPECT_EQ(hitBy->size(), 1u); }
            Lift(*plane, kLand - 1.0f);
            plane->CheckGroundContact();
            EXPECT_TRUE(plane->GameObjectFlags & of::kDying);
            EXPECT_TRUE(DieEventRaised(*plane));
        } else {
            Remove(plane);
        }
        // Each case uses the same spot, so the obstacle has to go before the next one is placed
        // there.
        Remove(other);
    }
}

// Rebuilding from the desc must not bring a dead airplane back to its approach: it is put back to
// Cruising. The living one beside it is the control, whose Approach has to survive the same call.
TEST_F(AirplaneDeath, ADeadAirplaneMadeAgainFromItsDescFallsOn) {
    const auto plane = Fighter(CellPoint(1, 1) + math::vec3(0, 60, 0));
    Flight(*plane).ActionState = objects::AAS_Approach;
    plane->GameObjectFlags |= of::kDead;
    plane->ReinitializeFromDesc();
    EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_Cruising);

    const auto alive = Fighter(CellPoint(1, 2) + math::vec3(0, 60, 0));
    Flight(*alive).ActionState = objects::AAS_Approach;
    alive->ReinitializeFromDesc();
    EXPECT_EQ(alive->LeafNextState().ActionState, objects::AAS_Approach);
}

} // namespace

namespace {

// Adds whole falls, tick by tick through the driver, to the single contact checks of its base,
// whose terrain and detonation recorder it reuses.
class AirplaneFall : public AirplaneDeath {
protected:
    // Ticks until the airplane lies as a wreck, at most the limit; -1 when it never does.
    std::int32_t TicksToTheGround(const Airplane& plane, std::int32_t limit) {
        // Counting starts at 1, so the result is the number of steps taken and cannot be 0; a
        // positive value therefore means that the wreck was seen within the limit.
        for (std::int32_t tick = 1; tick <= limit; ++tick) {
            driver_.Step();
            if (plane.GameObjectFlags & of::kDying) return tick;
        }
        return -1;
    }
};

TEST_F(AirplaneFall, ShotDownItDivesFasterAndFasterOntoLandOrIntoTheSea) {
    struct Case {
        const char* what;
        math::vec3 from;
        bool smoke;
        float ground;
        std::vector<math::vec3> splashes;
    };
    // Of a listed splash only the count is compared. The x of 0 is a placeholder: the test asks
    // just for height 0 and a point further along x than the start at 5.
    const Case cases[] = {
        {"over land", {-115, kLand + 20.0f, -20}, true, kLand, {}},
        {"into the sea", {5, 15, -20}, true, kSeaBottom, {{0, 0, -20}}},
        {"into the sea without fall smoke", {5, 15, -20}, false, kSeaBottom, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plane = Named(c.from);
        if (c.smoke) GiveSmoke(*plane);
        Flight(*plane).CurrentSpeed = 3.0f;
        plane->Die(objects::GameObject::Remains::With);
        ASSERT_TRUE(DieEventRaised(*plane));
        // Taken out here so that the check at the end can show that hitting the ground raised no
        // second event.
        ScriptEventStore::Instance().TakeEvent(plane->DieEventName);

        std::vector<float> heights = {At(*plane).y};
        for (std::int32_t tick = 0; tick < 200 && !(plane->GameObjectFlags & of::kDying); ++tick) {
            driver_.Step();
            heights.push_back(At(*plane).y);
        }
        const std::size_t ticks = heights.size() - 1;
        // Once its nose is down it drops further every tick, until the wreck comes to rest.
        bool faster = true;
        // heights[i] is the height after tick i, so each round compares the drop of tick i + 1
        // with that of tick i. The first five ticks are left out while the nose comes down, and so
        // is the last, which ends on the ground and may be cut short. With 12 ticks, i runs from 6
        // to 10 and tick 11 is the last drop compared.
        for (std::size_t i = 6; i + 1 < ticks; ++i)
            faster = faster && heights[i] - heights[i + 1] >= heights[i - 1] - heights[i] - 1e-4f;
        ASSERT_TRUE(plane->GameObjectFlags & of::kDying) << "down after " << ticks << " ticks";
        EXPECT_TRUE(faster) << "it speeds up as it falls";
        EXPECT_FLOAT_EQ(At(*plane).y, c.ground);
        EXPECT_FALSE(DieEventRaised(*plane)) << "the event came once, when it was shot down";
        const std::vector<math::vec3> splashes = TakeSplashes();
        ASSERT_EQ(splashes.size(), c.splashes.size());
        if (!splashes.empty()) {
            EXPECT_EQ(splashes[0].y, 0.0f) << "on the surface";
            EXPECT_GT(splashes[0].x, c.from.x) << "ahead, where it hit the water";
        }
    }
}

TEST_F(AirplaneFall, OutOfFuelInTheAirItFalls) {
    FighterDesc().FuelRate = 1.0f;
    const auto plane = Named({-115, kLand + 30.0f, -20});
    plane->SetFuel(2.0f);
    objects::AirplaneState& flight = Flight(*plane);
    // The destination is far ahead at the starting height, so the route itself does not lead down
    // and the later descent comes from the empty tank.
    flight.RouteDestination = {100, kLand + 30.0f, -20};
    plane->SetMovingState(flight, objects::UMS_Pathfinding);
    std::int32_t flown = 0;
    // Waits for kDead rather than for a fuel value, bounded by 200 ticks so that an airplane that
    // flies on fails the test instead of hanging it.
    while (flown < 200 && !(plane->GameObjectFlags & of::kDead)) {
        driver_.Step();
        ++flown;
    }
    ASSERT_TRUE(plane->GameObjectFlags & of::kDead) << "still flying after " << flown;
    EXPECT_LE(plane->Fuel, 0.0f);
    EXPECT_TRUE(DieEventRaised(*plane));
    EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_Cruising);
    // The fall is counted separately from the flight. The resting height checked next is that of
    // land, so the airplane has to come down before it reaches the sea columns.
    EXPECT_GT(TicksToTheGround(*plane, 200), 0);
    EXPECT_FLOAT_EQ(At(*plane).y, kLand);
}

} // namespace
