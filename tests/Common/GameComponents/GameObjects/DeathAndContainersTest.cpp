// The base death and its last step, collisions with units, containers, unloading and towing.
#include <algorithm>
#include <cmath>
#include <string>

#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "Common/GameComponents/GameObjects/World/Stand.h"
#include "Common/GameComponents/GameObjects/World/WorldKinds.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"

#include <gtest/gtest.h>

namespace {

using object_testing::ObjectWorld;
using object_testing::WorldKinds;
using objects::GameObject;
using objects::GameObjectPtr;
using Remains = objects::GameObject::Remains;
namespace of = objects::object_flags;
namespace cf = objects::class_flags;
namespace rf = objects::render_flags;

// A house as far as containers see one: leaf id 8, no entrance unless its model has one.
class DcTestHouse
    : public objects::GameObjectLeaf<DcTestHouse, GameObject, objects::GameObjectState,
                                     objects::GameObjectSaveState, objects::HouseDesc, 8> {
public:
    // Passes the desc name, id and place straight on to the leaf base, which is what Create needs
    // to build one.
    DcTestHouse(const std::wstring& descName, std::int32_t id,
                const objects::Transformation& transform)
        : LeafBase(descName, id, transform, 4, 0, 0) {}
};

// Gives each test a world with a house desc in it and an empty script event store. The store is a
// singleton, so it is cleared at both ends: events of earlier tests must not satisfy a check here,
// and events raised here must not reach later tests.
class DeathAndContainers : public ::testing::Test {
protected:
    // world_ is a member and so exists before this body runs. The desc has to be written before
    // MakeHouse asks for a house by the same name.
    DeathAndContainers() {
        boost::intrusive_ptr<objects::HouseDesc> house(new objects::HouseDesc);
        world_.WriteDesc(kHouse, house);
        ScriptEventStore::Instance().Clear();
    }
    ~DeathAndContainers() override { ScriptEventStore::Instance().Clear(); }

    static boost::intrusive_ptr<DcTestHouse> MakeHouse(const math::vec3& position = {}) {
        objects::Transformation place;
        place.SetPosition(position);
        // The shared id counter is raised before it is read, so the house takes an id past the
        // last one handed out there.
        const GameObjectPtr house =
            DcTestHouse::Create(kHouse, ++managers::ObjectManager::Instance().ObjectIds, place);
        // boost::intrusive_ptr keeps its count in the object, so wrapping the raw pointer again
        // shares ownership with the pointer above instead of starting a second count. The cast
        // holds because Create was called on DcTestHouse.
        return boost::intrusive_ptr<DcTestHouse>(static_cast<DcTestHouse*>(house.get()));
    }

    // Sets the translation and leaves the rest of the matrix as its default constructor made it.
    // The container tests use it for the place where a unit ends up on entering or leaving.
    static math::mat4x4 PlacedAt(const math::vec3& position) {
        math::mat4x4 matrix;
        matrix.SetTranslation(position);
        return matrix;
    }

    static constexpr const wchar_t* kHouse = L"Houses/barn.dsc";
    WorldKinds world_;
};

// Death -----------------------------------------------------------------------------------

TEST_F(DeathAndContainers, TheBaseDeathMarksDyingAndDeactivatesAndTheLastStepRaisesTheEvent) {
    auto unit = ObjectWorld::MakeUnit();
    unit->DieEventName = L"TankLost";
    unit->ClassFlags |= cf::kSelectable;
    // Set beforehand so that the check after Die shows the flag being taken off. A dying unit is
    // not dead yet, even if it was marked so.
    unit->GameObjectFlags |= of::kDead;
    unit->Die(Remains::With);
    EXPECT_TRUE(unit->GameObjectFlags & of::kDying);
    EXPECT_FALSE(unit->GameObjectFlags & of::kDead);
    EXPECT_TRUE(unit->GameObjectFlags & of::kValuesChanged);
    EXPECT_EQ(unit->Deactivations, 1);
    // Die must not raise the event; scripts hear of the loss when the last step has run.
    EXPECT_FALSE(ScriptEventStore::Instance().IsEventPresent(L"TankLost"));

    // The last step is called by hand here. It turns dying into dead, ends selection and raises
    // the event named in DieEventName.
    unit->CompleteDeath();
    EXPECT_TRUE(unit->GameObjectFlags & of::kDead);
    EXPECT_FALSE(unit->ClassFlags & cf::kSelectable);
    const scripts::EventPtr event = ScriptEventStore::Instance().GetEvent(L"TankLost");
    // Stops the test here on a missing event, since the next line reads through the pointer.
    ASSERT_NE(event, nullptr);
    // The event carries the id of the lost unit as a number, which tells a script which unit it
    // was.
    EXPECT_EQ(event->GetValue().GetNumber(), static_cast<double>(unit->Id));
}

TEST_F(DeathAndContainers, ADeathWithoutAnEventNameRaisesNone) {
    auto unit = ObjectWorld::MakeUnit();
    // Runs without a Die before it: the last step marks the unit dead by itself and does not
    // depend on the dying flag.
    unit->CompleteDeath();
    EXPECT_TRUE(unit->GameObjectFlags & of::kDead);
    EXPECT_FALSE(ScriptEventStore::Instance().IsEventPresent(L""));
}

// Collisions ------------------------------------------------------------------------------

TEST_F(DeathAndContainers, AUnitBreaksWhatItRunsIntoOnlyWithEnoughPassability) {
    // A reference to the desc that stands are made from, so the values set here and in the loop
    // apply to the stands made below. The two limits differ, 50 for vehicles and 30 for humans, so
    // that a soldier and a tank are held to different ones.
    objects::GameObjectDesc& fence = WorldKinds::Desc(WorldKinds::kStand);
    fence.VehiclePassability = 50;
    fence.HumanPassability = 30;
    fence.CollisionType = 1;
    WorldKinds::GiveModel(WorldKinds::kStand, {L"", {}, {L"all"}});
    // Casting to a reference throws if the desc is of another type, which fails the test at once
    // instead of leaving a null pointer to write through.
    auto& tank = dynamic_cast<objects::UnitDesc&>(WorldKinds::Desc(ObjectWorld::kTank));
    struct Case {
        const char* name;
        int maxPassability;
        bool soldier;
        int collisionType;
        bool breaks;
    };
    const Case cases[] = {
        {"soldier below the human passability", 20, true, 1, false},
        {"soldier above both", 60, true, 1, true},
        {"tank below the passability", 40, false, 1, false},
        {"tank with enough", 60, false, 1, true},
        {"collision type 2", 100, false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both descs are adjusted before the unit and the stand of this row are made. In the third
        // row the tank gets 40 against the fence's 50 and the stand holds; in the fourth it gets
        // 60 and the stand breaks.
        tank.MaxPassability = c.maxPassability;
        fence.CollisionType = c.collisionType;
        // The unit is on the negative side of x, so a fall away from it has a positive x. The
        // check of the up vector below relies on this.
        auto unit = ObjectWorld::MakeUnit({-5.0f, 0.0f, 0.0f});
        // Soldiers and tanks share the tank desc here; the flag alone makes the difference.
        if (c.soldier) unit->GameObjectFlags |= of::kSoldier;
        auto stand = WorldKinds::Make<objects::Stand>(WorldKinds::kStand);
        // Counted just before the collision, so that ruins left by earlier rows do not count for
        // this one.
        const std::size_t ruins = WorldKinds::CreatedOf<objects::Ruin>().size();
        stand->OnCollision(*unit);
        EXPECT_EQ(stand->IsDyingOrDead(), c.breaks);
        EXPECT_EQ(WorldKinds::CreatedOf<objects::Ruin>().size(), ruins + (c.breaks ? 1 : 0));
        if (c.breaks) {
            // Away from the unit: the ruin tips towards +x.
            auto ruin = WorldKinds::CreatedOf<objects::Ruin>().back();
            ASSERT_TRUE(ruin->IsFalling());
            // The ruin needs a tick to begin tilting before its up vector can show the direction.
            WorldKinds::Tick(1, {ruin.get()});
            EXPECT_GT(ruin->CurrentState().Transformation.GetUp().x, 0.0f);
        }
    }
}

TEST_F(DeathAndContainers, OnlyUnitsBreakThingsAndNothingBreaksTwice) {
    // With a limit of 0 a stand that holds is held by the kind of the object that hit it, not by a
    // lack of passability.
    WorldKinds::Desc(WorldKinds::kStand).VehiclePassability = 0;
    WorldKinds::GiveModel(WorldKinds::kStand, {L"", {}, {L"all"}});
    auto stand = WorldKinds::Make<objects::Stand>(WorldKinds::kStand);
    auto other = WorldKinds::Make<objects::Stand>(WorldKinds::kStand);
    stand->OnCollision(*other);
    EXPECT_FALSE(stand->IsDyingOrDead());
    auto unit = ObjectWorld::MakeUnit();
    stand->OnCollision(*unit);
    EXPECT_TRUE(stand->IsDyingOrDead());
    // Counts objects of every kind, so that anything a second collision created would show, not
    // just another ruin.
    const std::size_t created = WorldKinds::Created().size();
    stand->OnCollision(*unit);
    EXPECT_EQ(WorldKinds::Created().size(), created);
}

// Containers ------------------------------------------------------------------------------

bool DcQueued(const objects::MapObjectList& list, const objects::GameObjectPtr& object) {
    // The list holds map object pointers, so the game object is wrapped as one first. The search
    // compares pointers and finds this very object, not one with equal values.
    return std::find(list.begin(), list.end(), map::MapObjectPtr(object)) != list.end();
}

TEST_F(DeathAndContainers, AFriendlySoldierEnteringAHouseStaysShownAndLeavesTheMapIndex) {
    auto house = MakeHouse({10.0f, 0.0f, 0.0f});
    auto soldier = ObjectWorld::MakeUnit();
    // Must be set before entering: a soldier without it loses kPickable on the way in, as the next
    // test shows.
    soldier->ClassFlags |= cf::kFriendly;
    // Assigned rather than added, which clears kJump, so finding that flag later proves that
    // entering the house set it.
    soldier->RenderFlags = rf::kShown | rf::kPickable;
    soldier->EnterContainer(PlacedAt({10.0f, 1.0f, 0.0f}), house);
    EXPECT_EQ(soldier->GetHolder(), house);
    EXPECT_TRUE(soldier->RenderFlags & rf::kShown);
    EXPECT_TRUE(soldier->RenderFlags & rf::kPickable);
    EXPECT_TRUE(soldier->RenderFlags & rf::kJump);
    EXPECT_EQ(soldier->GetPosition(), (math::vec3{10.0f, 1.0f, 0.0f}));
    // The position has moved to the given place, yet the transform is not reported as changed.
    // kJump is set instead, in contrast to the airplane further down.
    EXPECT_FALSE(soldier->GameObjectFlags & of::kTransformChanged);
    EXPECT_GE(soldier->VisibilityChanges, 1);
    EXPECT_TRUE(DcQueued(map::GameMap::Instance().GetRemovedObjects(), soldier))
        << "queued to leave the map while inside";
    EXPECT_TRUE(soldier->GameObjectFlags & of::kRemoved);
}

// The soldier has no friendly flag and so counts as an enemy. What the player sees after the exit
// depends on whether the house itself is shown at that moment.
TEST_F(DeathAndContainers, AnEnemySoldierLeavingAShownHouseIsShownTwentyNineTicks) {
    auto house = MakeHouse();
    auto soldier = ObjectWorld::MakeUnit();
    soldier->EnterContainer(PlacedAt({0.0f, 1.0f, 0.0f}), house);
    EXPECT_FALSE(soldier->RenderFlags & rf::kPickable);
    // Set by hand so that the checks after the exit can see ExitContainer take both flags off.
    soldier->GameObjectFlags |= of::kPassenger | of::kInContainer;
    house->RenderFlags |= rf::kShown;
    soldier->ExitContainer(PlacedAt({3.0f, 0.0f, 0.0f}), house);
    EXPECT_EQ(soldier->GetHolder(), nullptr);
    EXPECT_FALSE(soldier->GameObjectFlags & (of::kPassenger | of::kInContainer));
    EXPECT_EQ(soldier->GetPosition(), (math::vec3{3.0f, 0.0f, 0.0f}));
    EXPECT_EQ(soldier->GetVisibilityCountdown(), 29);
    EXPECT_TRUE(DcQueued(map::GameMap::Instance().GetAddedObjects(), soldier))
        << "queued to come back onto the map";
    // The flag is checked before each tick, so the soldier is still shown ahead of the
    // twenty-ninth and is hidden once that tick has run.
    for (int tick = 1; tick <= 29; ++tick) {
        EXPECT_TRUE(soldier->RenderFlags & rf::kShown) << tick;
        WorldKinds::Tick(tick, {soldier.get()});
    }
    EXPECT_FALSE(soldier->RenderFlags & rf::kShown);

    // Leaving a hidden house hides it at once.
    house->RenderFlags &= ~rf::kShown;
    // The same soldier goes in and out again. With the house hidden no countdown may start, and
    // the one that ran out above must not leave anything behind.
    soldier->EnterContainer(PlacedAt({0.0f, 1.0f, 0.0f}), house);
    soldier->ExitContainer(PlacedAt({3.0f, 0.0f, 0.0f}), house);
    EXPECT_FALSE(soldier->RenderFlags & rf::kShown);
    EXPECT_EQ(soldier->GetVisibilityCountdown(), 0);
}

TEST_F(DeathAndContainers, AnAirplaneEnteringAnAirfieldOnlyMarksItsTransformChanged) {
    auto airfield = MakeHouse();
    auto plane = ObjectWorld::MakeUnit();
    plane->GameObjectFlags |= of::kAir;
    // Starting from no flags at all shows that entering adds kRefreshTransform and does not add
    // kShown.
    plane->RenderFlags = 0;
    plane->EnterContainer(PlacedAt({0.0f, 5.0f, 0.0f}), airfield);
    EXPECT_TRUE(plane->GameObjectFlags & of::kTransformChanged);
    EXPECT_TRUE(plane->RenderFlags & rf::kRefreshTransform);
    EXPECT_FALSE(plane->RenderFlags & rf::kShown); // air objects keep what they show
    EXPECT_FALSE(DcQueued(map::GameMap::Instance().GetRemovedObjects(), plane))
        << "a carried airplane stays on the map";
    // The way out mirrors the way in: the plane was not queued to leave the map, so it must not be
    // queued to come back.
    plane->ExitContainer(PlacedAt({0.0f, 5.0f, 0.0f}), airfield);
    EXPECT_FALSE(DcQueued(map::GameMap::Instance().GetAddedObjects(), plane));
}

// Unloading -------------------------------------------------------------------------------

math::RandomGenerator DcAfterDraws(std::uint32_t seed, int draws) {
    // Steps a separate generator from the same seed. The values are thrown away, because the
    // caller compares the final states to learn how many draws the game generator made.
    math::RandomGenerator expected(seed);
    for (int i = 0; i < draws; ++i)
        expected.Next(32767);
    return expected;
}

TEST_F(DeathAndContainers, UnloadingDamagedLeavesHalfToAllOfTheUnitsHealth) {
    auto truck = ObjectWorld::MakeUnit();
    for (std::uint32_t seed : {1u, 2u, 99u, 12345u}) {
        SCOPED_TRACE(seed);
        // Fixed seeds make the random loss of health repeatable while still trying four different
        // draws.
        math::GetGameRandom().SetState(seed);
        auto passenger = ObjectWorld::MakeUnit();
        passenger->Health = 80.0f;
        truck->UnloadUnit(passenger, GameObject::UnloadHealth::Damaged,
                          GameObject::UnloadSide::Beside, {5.0f, 0.0f, 5.0f},
                          GameObject::UnloadTarget::Point);
        // Half of the 80 set above is the lower limit, and the full 80 is the upper one.
        EXPECT_GE(passenger->Health, 40.0f);
        EXPECT_LE(passenger->Health, 80.0f);
        EXPECT_TRUE(passenger->GameObjectFlags & of::kValuesChanged);
        // Comparing the masked flags with the mask itself demands all three of its bits, 19, 23
        // and 24. A plain truth test would pass with one of them. They are set on the truck, not
        // on the passenger.
        EXPECT_EQ(truck->GameObjectFlags & 0x1880000u, 0x1880000u);
        EXPECT_EQ(passenger->GetHolder(), nullptr);
    }
}

TEST_F(DeathAndContainers, AUnitUnloadedOffTheMapTriesNinePlacesAroundItsCarrier) {
    // The map is empty: every exit point lies outside it.
    auto truck = ObjectWorld::MakeUnit({20.0f, 0.0f, 20.0f});
    for (const auto side : {GameObject::UnloadSide::Beside, GameObject::UnloadSide::Behind}) {
        // Seeded again for each side, so both counts start from state 7. The passenger is made
        // after this, so a draw made while creating it would upset the count too.
        math::GetGameRandom().SetState(7);
        auto passenger = ObjectWorld::MakeUnit();
        truck->UnloadUnit(passenger, GameObject::UnloadHealth::Intact, side, {30.0f, 0.0f, 20.0f},
                          GameObject::UnloadTarget::Point);
        // Two draws for the angle and distance, one more behind, nine retries, and the
        // unit's idle-sound timer armed again as it leaves.
        const int draws = 2 + (side == GameObject::UnloadSide::Behind ? 1 : 0) + 9 + 1;
        // Equal states stand for equal numbers of draws: 2 + 0 + 9 + 1 = 12 beside the truck and 2
        // + 1 + 9 + 1 = 13 behind it.
        EXPECT_EQ(math::GetGameRandom().GetState(), DcAfterDraws(7, draws).GetState());
        // The requested point is 10 away from the truck, but the passenger ends up about 1 away,
        // so the place comes from the retries around the carrier. The extra 1e-4 allows for float
        // rounding.
        const float distance = (passenger->GetPosition() - truck->GetPosition()).Length();
        EXPECT_GE(distance, 0.9f - 1e-4f);
        EXPECT_LE(distance, 1.1f + 1e-4f);
    }
}

// Towing ----------------------------------------------------------------------------------

TEST_F(DeathAndContainers, ConnectingTakesTheTowedObjectAndTheUnloadDelay) {
    WorldKinds::Desc(ObjectWorld::kTank).UnloadDelay = 12;
    auto tractor = ObjectWorld::MakeUnit();
    auto gun = ObjectWorld::MakeUnit();
    EXPECT_FALSE(tractor->IsConnected());
    // Disconnecting with nothing in tow must be harmless.
    tractor->Disconnect();
    EXPECT_FALSE(tractor->IsConnected());
    // Cleared first, so that the flag found below comes from Connect.
    gun->RenderFlags &= ~rf::kJump;
    tractor->Connect(gun);
    EXPECT_TRUE(tractor->IsConnected());
    EXPECT_EQ(tractor->GetTowed(), gun);
    EXPECT_TRUE(gun->RenderFlags & rf::kJump);
    // Connecting starts the timer at the UnloadDelay of the tractor's desc, set to 12 above.
    EXPECT_EQ(tractor->UnloadTimer, 12);
    tractor->Disconnect();
    EXPECT_EQ(tractor->GetTowed(), nullptr);
    // FindContained answers with the shared null object where GetTowed gives a null pointer, so
    // callers have to test the two differently.
    EXPECT_EQ(tractor->FindContained(), objects::GetNullGameObject());
}

} // namespace
