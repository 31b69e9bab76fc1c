// The house: its zones and order bits from the desc, manning and taking over garrisons, the
// owner following the garrison, visibility points, "Room", the save record's zone healths and
// the radar targets of a house leaving its owner, and its muzzle flashes showing with it.
#include <cstdint>
#include <string>
#include <vector>

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/ArmamentFixture.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "Common/GameComponents/PartSys/Emitter.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"
#include "HouseWorld.h"

#include <gtest/gtest.h>

namespace {

using house_testing::HouseCleanup;
using house_testing::HouseWorld;
using objects::GameObjectPtr;
using objects::House;
using objects::Soldier;
namespace of = objects::object_flags;
namespace ob = objects::order_bits;

// Tests run against the descs and players set up by world_. cleanup_ is declared after it, so it
// is destroyed first, while world_ still exists; keep that order. The helpers below enter what
// they make in cleanup_.objects, while a test that calls HouseWorld's makers directly has to do so
// itself.
class HouseCore : public ::testing::Test {
protected:
    HouseWorld world_;
    HouseCleanup cleanup_;

    // Tests that alter the barn's desc or model do so before this call, because the values they
    // check are those the house was built with.
    boost::intrusive_ptr<House> Barn(const math::vec3& position = {}) {
        const auto house = HouseWorld::MakeHouse(HouseWorld::kBarn, position);
        cleanup_.objects.push_back(house);
        return house;
    }
    // The soldier has a side but no holder yet; a test puts him into a garrison or an assault
    // group itself.
    boost::intrusive_ptr<Soldier> Rifleman(const boost::intrusive_ptr<objects::Player>& side) {
        const auto soldier = HouseWorld::MakeSoldier();
        soldier->SetPlayer(side);
        cleanup_.objects.push_back(soldier);
        return soldier;
    }
};

// Centres are expected in world space: with the house at (10, 0, 20), wall_1 at (11, 2, 23) lies
// (1, 2, 3) from the house's position.
TEST_F(HouseCore, ZonesComeFromTheDescWithTheirSharesAndPlacedCentres) {
    const auto house = Barn({10.0f, 0.0f, 20.0f});
    struct Zone {
        const wchar_t* name;
        int kind;
        float health;
        math::vec3 centre;
    };
    // The order of the rows matters: the loop compares by index, and a zone's FrameGroup must
    // equal its place in the list.
    const Zone expected[] = {
        {L"wall_1", objects::HouseDesc::ZoneWall, 350.0f, {11.0f, 2.0f, 23.0f}},
        {L"wall_2", objects::HouseDesc::ZoneWall, 350.0f, {9.0f, 2.0f, 23.0f}},
        {L"corner_1a", objects::HouseDesc::ZoneCorner, 300.0f, {10.0f, 2.0f, 17.0f}},
        {L"roof", objects::HouseDesc::ZoneRoof, 10.0f, {10.0f, 9.0f, 20.0f}},
        {L"basement", objects::HouseDesc::ZoneBasement, 1000.0f, {10.0f, 0.0f, 20.0f}},
    };
    // An assertion rather than an expectation, since the loop indexes Zones and a shorter list
    // would be read past its end.
    ASSERT_EQ(house->Zones.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const House::ZoneState& zone = house->Zones[i];
        EXPECT_EQ(zone.Name, expected[i].name);
        EXPECT_EQ(zone.Kind, expected[i].kind);
        EXPECT_FLOAT_EQ(zone.Health, expected[i].health);
        EXPECT_EQ(zone.FrameGroup, static_cast<int>(i));
        EXPECT_EQ(zone.Centre, expected[i].centre);
        EXPECT_FALSE(zone.Broken);
        EXPECT_EQ(zone.DamageLook, 0.0f);
    }
    EXPECT_EQ(house->IntactZones, 5);
    EXPECT_EQ(house->FiringPositions, std::vector<std::int32_t>{0});
    EXPECT_EQ(house->Category, 4);
    EXPECT_EQ(house->ClassFlags & 0x47u, 0x47u); // occupiable, selectable, special, standing
    EXPECT_TRUE(house->GameObjectFlags & of::kUpright);
}

TEST_F(HouseCore, CountdownsAreDrawnFromTheGameGenerator) {
    objects::HouseDesc& desc = HouseWorld::HouseDescOf(HouseWorld::kBarn);
    desc.MicroAIMinTimeout = 20;
    desc.MicroAIMaxTimeout = 50;
    // A second generator with the same state predicts the draws, so the test needs no fixed
    // numbers.
    math::RandomGenerator expected(7);
    // Set immediately before the house is made, because any other draw from the shared game
    // generator in between would shift both countdowns.
    math::GetGameRandom().SetState(7);
    const auto house = Barn();
    // The two draws must be repeated in the order the house makes them: the decision countdown
    // first, then the occupation countdown. Swapping these lines would swap the random values and
    // fail the test.
    const int decision = expected.Next(50);
    const int occupation = 20 + expected.Next(50);
    EXPECT_EQ(house->DecisionCountdown, decision);
    EXPECT_EQ(house->OccupationCountdown, occupation);
    EXPECT_EQ(house->FiringBehaviour, 2);
    EXPECT_EQ(house->MicroAIBehaviour, 2);
    EXPECT_EQ(house->MicroAIState, House::HouseFree);
}

// With a capacity of 0 the house must lose everything tied to a garrison: the unload order, the
// two lowest class flags, and room for a crew assigned to it.
TEST_F(HouseCore, AHouseWithoutPlacesTakesNobodyAndOffersNoUnloading) {
    const auto shed = HouseWorld::MakeHouse(HouseWorld::kShed);
    cleanup_.objects.push_back(shed);
    const auto side = HouseWorld::AddPlayer(1, 1);
    EXPECT_EQ(shed->Garrison.Capacity, 0);
    EXPECT_EQ(shed->AvailableOrders & ob::kUnload, 0u);
    EXPECT_EQ(shed->ClassFlags & 0x3u, 0u);
    shed->AssignCrew({HouseWorld::kRifleman}, side);
    EXPECT_EQ(shed->Garrison.GetCount(), 0);
    // The enabled orders are looked at after a tick has ended, so that the regular update is also
    // shown not to switch unloading on.
    shed->EndTick();
    EXPECT_EQ(shed->EnabledOrders & ob::kUnload, 0u);
    Lua lua;
    // GetValue returns how many values it pushed, and the result is then read from the top of the
    // Lua stack at index -1.
    ASSERT_EQ(shed->GetValue(lua, "Room"), 1);
    EXPECT_EQ(lua.ToInteger(-1), 0);
}

TEST_F(HouseCore, AssignCrewMansTheHouseWithSoldiersOnly) {
    const auto house = Barn();
    const auto side = HouseWorld::AddPlayer(1, 1);
    // The list mixes a truck, a name no soldier can be made from, and three riflemen for two
    // places. The first two names must not use up places, otherwise no rifleman would get in.
    house->AssignCrew({HouseWorld::kTruck, L"Houses/none.dsc", HouseWorld::kRifleman,
                       HouseWorld::kRifleman, HouseWorld::kRifleman},
                      side);
    // The neutral house takes the given side; two soldiers fit.
    EXPECT_EQ(house->GetPlayer(), side);
    ASSERT_EQ(house->Garrison.GetCount(), 2);
    for (const GameObjectPtr& member : house->Garrison.Members) {
        EXPECT_NE(dynamic_cast<Soldier*>(member.get()), nullptr);
        // Comparing the masked flags with the whole mask demands that each of the marks is set; a
        // plain truth test would pass with just one of them.
        EXPECT_EQ(member->GameObjectFlags & House::kMemberMarks, House::kMemberMarks);
        EXPECT_EQ(member->GetHolder(), house);
        EXPECT_EQ(member->GetPlayer(), side);
        EXPECT_EQ(house->FindContained(member->Id), member);
    }
    // An id that is not inside gives an object with id 0 rather than a null pointer, so the result
    // can be dereferenced here.
    EXPECT_EQ(house->FindContained(999)->Id, 0);
    EXPECT_TRUE(house->EnabledOrders & ob::kUnload);
    EXPECT_EQ(house->GetFreePlaces(), 0);
    // The truck made for the first name was let go, with its own crew.
    const auto& created = side->GetObjects();
    EXPECT_EQ(created.size(), 3u); // the house and its two soldiers

    // Manning an owned house keeps its owner.
    const auto other = HouseWorld::AddPlayer(2, 2);
    // This pointer keeps the old soldier alive after the garrison is replaced, so that his holder
    // can still be examined.
    const GameObjectPtr old = house->Garrison.GetMember(0);
    // The house is full at this point, yet the new rifleman gets in: AssignCrew replaces the
    // garrison instead of adding to it. He joins the house's owner, not the player passed in.
    house->AssignCrew({HouseWorld::kRifleman}, other);
    EXPECT_EQ(house->GetPlayer(), side);
    EXPECT_EQ(house->Garrison.GetMember(0)->GetPlayer(), side);
    EXPECT_EQ(old->GetHolder(), nullptr); // the old garrison was deactivated
}

TEST_F(HouseCore, TheOwnerFollowsTheGarrison) {
    const auto house = Barn();
    const auto side = HouseWorld::AddPlayer(1, 1);
    const auto soldier = Rifleman(side);
    house->SetPlayer(side);
    house->AddToGarrison(soldier);
    house->AddToGarrison(soldier); // once only
    EXPECT_EQ(house->Garrison.GetCount(), 1);
    EXPECT_EQ(soldier->GameObjectFlags & House::kMemberMarks, House::kMemberMarks);
    EXPECT_EQ(house->GameObjectFlags & House::kGarrisonChanged, House::kGarrisonChanged);
    EXPECT_TRUE(house->EnabledOrders & ob::kUnload);

    // The last soldier gone, the house is neutral again and offers no unloading.
    house->Garrison.Remove(soldier.get());
    // Removing a member is followed by UpdateGarrison, which brings owner and orders into line
    // with who is left. Code that edits the garrison directly needs this second step.
    house->UpdateGarrison();
    // Neutral is a real player with id 0, not a null pointer.
    EXPECT_EQ(house->GetPlayer()->Id, 0);
    EXPECT_EQ(house->PlayerId, 0);
    EXPECT_EQ(house->EnabledOrders & ob::kUnload, 0u);
    // Only the house changes hands; the soldier who left keeps his side.
    EXPECT_EQ(soldier->GetPlayer(), side);
}

TEST_F(HouseCore, BehavioursPassToTheGarrison) {
    const auto house = Barn();
    const auto side = HouseWorld::AddPlayer(1, 1);
    house->AssignCrew({HouseWorld::kRifleman, HouseWorld::kRifleman}, side);
    // Both new values, 1 and 3, differ from the default of 2, so the members cannot pass the
    // checks below without having been told.
    house->SetFiringBehaviour(1);
    house->SetMicroAIBehaviour(3);
    for (const GameObjectPtr& member : house->Garrison.Members) {
        const auto* soldier = objects::AsUnit(member.get());
        ASSERT_NE(soldier, nullptr);
        EXPECT_EQ(soldier->FiringBehaviour, 1);
        EXPECT_EQ(soldier->MicroAIBehaviour, 3);
    }
    // A reset from the desc brings the house back to the defaults.
    house->ResetFromDesc(0);
    EXPECT_EQ(house->FiringBehaviour, 2);
    EXPECT_EQ(house->MicroAIBehaviour, 2);
    // The reset touches the house's settings but does not turn out the soldiers inside.
    EXPECT_EQ(house->Garrison.GetCount(), 2);
}

TEST_F(HouseCore, TakingOverStopsWhenFullAndLeavesTheRestWithTheSource) {
    // The shed has no places by default. The desc is changed before the house is made, so that it
    // is built with three.
    HouseWorld::HouseDescOf(HouseWorld::kShed).Garrison = 3;
    const auto big = HouseWorld::MakeHouse(HouseWorld::kShed);
    cleanup_.objects.push_back(big);
    const auto side = HouseWorld::AddPlayer(1, 1);
    big->AssignCrew({HouseWorld::kRifleman, HouseWorld::kRifleman, HouseWorld::kRifleman}, side);
    // A copy, not a reference: taking over the crew changes the source's member list, and the
    // original order is needed for the checks afterwards.
    const std::vector<GameObjectPtr> soldiers = big->Garrison.Members;
    ASSERT_EQ(soldiers.size(), 3u);

    const auto barn = Barn();
    barn->TakeOverCrew(*big);
    ASSERT_EQ(barn->Garrison.GetCount(), 2);
    // Members move in the order they were listed, so the first two of three get the two places and
    // the last is left behind.
    EXPECT_EQ(barn->Garrison.GetMember(0), soldiers[0]);
    EXPECT_EQ(barn->Garrison.GetMember(1), soldiers[1]);
    EXPECT_EQ(barn->GetPlayer(), side);
    for (const GameObjectPtr& member : barn->Garrison.Members) {
        EXPECT_EQ(member->GetHolder(), barn);
        EXPECT_EQ(member->GetPlayer(), side); // none deactivated inside
    }
    // The third found no place and stays in the first house, which keeps its owner.
    ASSERT_EQ(big->Garrison.GetCount(), 1);
    EXPECT_EQ(big->Garrison.GetMember(0), soldiers[2]);
    EXPECT_EQ(soldiers[2]->GetHolder(), big);
    EXPECT_EQ(big->GetPlayer(), side);

    // A unit's crew moves in the same way, and the unit keeps who did not fit.
    const auto truck = HouseWorld::MakeTruck();
    cleanup_.objects.push_back(truck);
    truck->SetPlayer(side);
    // The truck comes with a driver already in its crew; he is the one expected to move into the
    // barn.
    const GameObjectPtr driver = truck->Crew.GetMember(0);
    barn->Garrison.Remove(soldiers[1].get());
    // Taking this soldier out frees one of the barn's two places. He is then in no garrison and
    // was never entered in the cleanup list, so the test deactivates him itself.
    soldiers[1]->Deactivate();
    barn->TakeOverCrew(*truck);
    EXPECT_EQ(barn->Garrison.GetMember(1), driver);
    // One comparison checks two things: the member marks must all be set, and kCrew, which is in
    // the mask but not in the expected value, must be cleared.
    EXPECT_EQ(driver->GameObjectFlags & (of::kCrew | House::kMemberMarks), House::kMemberMarks);
    EXPECT_EQ(truck->Crew.GetCount(), 0);

    // Anything else brings nobody.
    const auto other = Barn();
    other->TakeOverCrew(*HouseWorld::MakeUnit());
    EXPECT_EQ(other->Garrison.GetCount(), 0);
}

TEST_F(HouseCore, AnEmptiedSourceHouseTurnsNeutral) {
    const auto side = HouseWorld::AddPlayer(1, 1);
    const auto from = Barn();
    from->AssignCrew({HouseWorld::kRifleman}, side);
    const auto into = Barn();
    into->TakeOverCrew(*from);
    EXPECT_EQ(into->Garrison.GetCount(), 1);
    EXPECT_EQ(into->GetPlayer(), side);
    EXPECT_EQ(from->Garrison.GetCount(), 0);
    // The source turns neutral within TakeOverCrew itself; nothing here calls UpdateGarrison or
    // ends a tick for it.
    EXPECT_EQ(from->GetPlayer()->Id, 0);
    EXPECT_EQ(from->EnabledOrders & ob::kUnload, 0u);
}

TEST_F(HouseCore, AUnitTakesTheGarrisonWhileSeatsAreFree) {
    const auto side = HouseWorld::AddPlayer(1, 1);
    const auto house = Barn();
    house->AssignCrew({HouseWorld::kRifleman, HouseWorld::kRifleman}, side);
    const std::vector<GameObjectPtr> soldiers = house->Garrison.Members;
    const auto truck = HouseWorld::MakeTruck();
    cleanup_.objects.push_back(truck);
    const GameObjectPtr oldDriver = truck->Crew.GetMember(0);
    truck->TakeOverCrew(*house);
    // The truck's one seat is emptied (its driver not deactivated) and taken by the first.
    ASSERT_EQ(truck->Crew.GetCount(), 1);
    EXPECT_EQ(truck->Crew.GetMember(0), soldiers[0]);
    // The mask 0x1C00 covers the bits 0x400, 0x800 and 0x1000. The expected 0x1400 means that the
    // first and last are set and 0x800 is clear.
    EXPECT_EQ(soldiers[0]->GameObjectFlags & 0x1C00u, 0x1400u);
    EXPECT_EQ(soldiers[0]->GetHolder(), truck);
    // The displaced driver still names the truck as his holder although he is no longer in its
    // crew list.
    EXPECT_EQ(oldDriver->GetHolder(), truck);
    // The second stays in the house, which keeps its owner.
    ASSERT_EQ(house->Garrison.GetCount(), 1);
    EXPECT_EQ(house->Garrison.GetMember(0), soldiers[1]);
    EXPECT_EQ(house->GetPlayer(), side);
    // He is in neither a crew nor the cleanup list by now, so nothing else in this test would let
    // him go.
    oldDriver->Deactivate();
}

TEST_F(HouseCore, VisibilityPointsFollowTheBoxSize) {
    struct Case {
        math::vec3 halfExtents;
        std::vector<math::vec3> points; // in the house's frame, the house at (100, 0, 200)
    };
    // A small box gives one point. Larger ones give four corners, at the height of the box's
    // centre, and then side midpoints: those on the x sides appear with half height 15 but not 5,
    // those on the z sides with half width 20 but not 8. The order is part of the expectation,
    // since points are compared by index.
    const Case cases[] = {
        {{2.0f, 5.0f, 2.0f}, {{0.0f, 0.0f, 0.0f}}},
        {{20.0f, 5.0f, 20.0f},
         {{-20.0f, 1.0f, -20.0f},
          {-20.0f, 1.0f, 20.0f},
          {20.0f, 1.0f, -20.0f},
          {20.0f, 1.0f, 20.0f},
          {0.0f, 1.0f, -20.0f},
          {0.0f, 1.0f, 20.0f}}},
        {{20.0f, 15.0f, 20.0f},
         {{-20.0f, 1.0f, -20.0f},
          {-20.0f, 1.0f, 20.0f},
          {20.0f, 1.0f, -20.0f},
          {20.0f, 1.0f, 20.0f},
          {-20.0f, 1.0f, 0.0f},
          {20.0f, 1.0f, 0.0f},
          {0.0f, 1.0f, -20.0f},
          {0.0f, 1.0f, 20.0f}}},
        // Tall but narrow: the two x-side midpoints only.
        {{8.0f, 15.0f, 8.0f},
         {{-8.0f, 1.0f, -8.0f},
          {-8.0f, 1.0f, 8.0f},
          {8.0f, 1.0f, -8.0f},
          {8.0f, 1.0f, 8.0f},
          {-8.0f, 1.0f, 0.0f},
          {8.0f, 1.0f, 0.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.points.size()));
        HouseWorld::GiveHouseModel(HouseWorld::kBarn,
                                   {math::box({0.0f, 1.0f, 0.0f}, c.halfExtents), {}, {}, {}, {}});
        const auto house = Barn({100.0f, 0.0f, 200.0f});
        // The points are read only after activation, with the house in its place.
        house->Activate();
        ASSERT_EQ(house->VisibilityPoints.size(), c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            // Points are stored in world space: the corner (-20, 1, -20) of a house at (100, 0,
            // 200) is expected at (80, 1, 180).
            const math::vec3 world = c.points.size() == 1
                                         ? math::vec3(100.0f, 0.0f, 200.0f)
                                         : c.points[i] + math::vec3(100.0f, 0.0f, 200.0f);
            EXPECT_EQ(house->VisibilityPoints[i], world) << i;
        }
    }
}

TEST_F(HouseCore, SeenWhenAnyOfItsVisibilityPointsIsSeen) {
    map::MapInfoData data;
    data.MapSize = 1024.0f;
    const map_test::ScopedMapParameters parameters(data);
    map::VisibilityMap& visibility = map::GameMap::Instance().GetVisibilityMap();
    // The grid is sized from the map parameters, so this has to come after they are set.
    visibility.Resize();
    HouseWorld::GiveHouseModel(
        HouseWorld::kBarn, {math::box({0.0f, 1.0f, 0.0f}, {20.0f, 5.0f, 20.0f}), {}, {}, {}, {}});
    const auto house = Barn({100.0f, 0.0f, 200.0f});
    house->Activate();
    ASSERT_EQ(house->VisibilityPoints.size(), 6u);
    // Marks one cell as seen by alliance 1. The grid is a flat array by rows: the cell of z times
    // the row length, plus the cell of x.
    const auto see = [&](const math::vec3& point) {
        visibility.MakeAllianceGrid(
            1)[std::size_t(visibility.CellIndex(point.z)) * std::size_t(visibility.GetRowLength()) +
               std::size_t(visibility.CellIndex(point.x))] = 1;
    };
    EXPECT_FALSE(house->IsVisibleTo(1)) << "no grid";
    // Its middle is none of its points.
    see(house->GetPosition());
    EXPECT_FALSE(house->IsVisibleTo(1));
    // Point 4 is the middle of a z side, at (100, 1, 180), which is 20 away from the house's
    // middle marked before.
    see(house->VisibilityPoints[4]);
    EXPECT_TRUE(house->IsVisibleTo(1));
    EXPECT_FALSE(house->IsVisibleTo(2));
    // The visibility map belongs to the single GameMap instance and outlives this test, so the
    // marks must not be left for the next one.
    visibility.Clear();
}

TEST_F(HouseCore, RoomCountsFreePlacesAndCannotBeWritten) {
    const auto house = Barn();
    const auto side = HouseWorld::AddPlayer(1, 1);
    Lua lua;
    ASSERT_EQ(house->GetValue(lua, "Room"), 1);
    EXPECT_EQ(lua.ToInteger(-1), 2);
    house->AssignCrew({HouseWorld::kRifleman}, side);
    ASSERT_EQ(house->GetValue(lua, "Room"), 1);
    EXPECT_EQ(lua.ToInteger(-1), 1);
    // The value a write would take from the stack. The refusal of a known but read-only name must
    // differ from the answer to an unknown one.
    lua.PushInteger(5);
    EXPECT_EQ(house->SetValue(lua, "Room"), objects::GameObject::kValueWriteProtected);
    EXPECT_EQ(house->SetValue(lua, "Crowd"), objects::GameObject::kValueUnknown);
    // For an unknown name nothing may be left on the stack: the returned count of 0 has to match
    // the unchanged top.
    const int top = lua.GetTop();
    EXPECT_EQ(house->GetValue(lua, "Crowd"), 0);
    EXPECT_EQ(lua.GetTop(), top);
}

TEST_F(HouseCore, TheSaveRecordCarriesZoneHealthsOnlyWhenAZoneIsDamaged) {
    const auto house = Barn();
    house->FillSaveState();
    const auto* whole = dynamic_cast<const objects::HouseSaveState*>(house->GetSaveState());
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->HouseFlags, 0u);
    EXPECT_TRUE(whole->Damages.empty());

    // Zone 3 is the roof, with a full health of 10. One damaged zone is enough for the healths of
    // all five to be written, so an entry's index is also its zone's index.
    house->Zones[3].Health = 4.5f;
    house->FillSaveState();
    const auto* damaged = dynamic_cast<const objects::HouseSaveState*>(house->GetSaveState());
    ASSERT_NE(damaged, nullptr);
    EXPECT_EQ(damaged->HouseFlags, objects::HouseSaveState::kDamages);
    EXPECT_EQ(damaged->Damages, (std::vector<float>{350.0f, 350.0f, 300.0f, 4.5f, 1000.0f}));
}

TEST_F(HouseCore, RestoredHealthsCoverTheZonesTheListHolds) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::vector<float> damages;
        std::vector<float> healths;
    };
    // Healths are matched to zones by index. Zones beyond a short list keep the value from the
    // desc, entries beyond the last zone are ignored, and without the flag the list is not read
    // even if it holds values.
    const Case cases[] = {
        {"full list", 1, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}},
        {"short list", 1, {1.0f, 2.0f}, {1.0f, 2.0f, 300.0f, 10.0f, 1000.0f}},
        {"long list", 1, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}},
        {"not flagged", 0, {1.0f, 2.0f}, {350.0f, 350.0f, 300.0f, 10.0f, 1000.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto house = Barn();
        auto record = std::make_unique<objects::HouseSaveState>();
        record->HouseFlags = c.flags;
        record->Damages = c.damages;
        // The house takes ownership of the record, so it must be filled in before this call.
        house->SetSaveState(std::move(record));
        house->RestoreFromSaveState();
        std::vector<float> healths;
        for (const House::ZoneState& zone : house->Zones)
            healths.push_back(zone.Health);
        EXPECT_EQ(healths, c.healths);
    }
}

TEST_F(HouseCore, AnEmptyGarrisonLoadedKeepsTheHousesOwner) {
    // Play changes an empty house's owner only as someone gets in or out: a load keeps it.
    const auto side = HouseWorld::AddPlayer(1, 1);
    const auto house = Barn();
    // Only the id is written, as after a load, and not through SetPlayer. The player object itself
    // is checked after the tick has ended.
    house->PlayerId = 1;
    house->RestoreFromSaveState();
    EXPECT_EQ(house->PlayerId, 1);
    house->EndTick();
    EXPECT_EQ(house->GetPlayer(), side);
    EXPECT_EQ(house->PlayerId, 1);
    EXPECT_EQ(house->EnabledOrders & ob::kUnload, 0u);

    // A garrison loaded is attached to the house and keeps the owner.
    const auto manned = Barn();
    const auto soldier = HouseWorld::MakeSoldier();
    soldier->PlayerId = 1;
    // Pushed straight into the list, bypassing AddToGarrison, so the soldier has no holder until
    // RestoreFromSaveState attaches him.
    manned->Garrison.Members.push_back(soldier);
    manned->PlayerId = 1;
    manned->RestoreFromSaveState();
    EXPECT_EQ(manned->PlayerId, 1);
    EXPECT_EQ(soldier->GetHolder(), manned);
    EXPECT_EQ(soldier->GetPlayer(), side);
    manned->EndTick();
    EXPECT_EQ(manned->GetPlayer(), side);
    EXPECT_TRUE(manned->EnabledOrders & ob::kUnload);
}

TEST_F(HouseCore, ARadarHouseLeavingItsOwnerLetsGoOfItsTargets) {
    // The radius is set before the house is made, and the house enters its owner's radar list once
    // a crew has given it an owner.
    HouseWorld::HouseDescOf(HouseWorld::kBarn).RadarRadius = 300.0f;
    const auto side = HouseWorld::AddPlayer(1, 1);
    const auto house = Barn();
    house->AssignCrew({HouseWorld::kRifleman}, side);
    ASSERT_EQ(side->GetRadarHouses().size(), 1u);
    const auto target = HouseWorld::MakeUnit();
    cleanup_.objects.push_back(target);
    house->AddRadarTarget(target);
    // Adding the same target again must not create a second entry.
    house->AddRadarTarget(target);
    EXPECT_EQ(house->RadarTargets.size(), 1u);
    // Cleared here so that the final check can pass only if losing the house sets the flag again.
    side->Flags &= ~objects::player_flags::kRadarHousesChanged;

    // Emptied, the house returns to nobody and its radar's findings go with the old owner.
    house->Garrison.Clear();
    house->UpdateGarrison();
    EXPECT_TRUE(side->GetRadarHouses().empty());
    EXPECT_TRUE(house->RadarTargets.empty());
    EXPECT_TRUE(side->Flags & objects::player_flags::kRadarHousesChanged);
}

} // namespace

namespace {

// Strength is weighed against health: 120 against 100 kills and leaves 20, while 120 against 150
// leaves -30 and a defender with 30 health. At 100 against 100 the defender survives with health
// 0, so the attacker must be strictly stronger to win.
TEST_F(HouseCore, StormingStrengthAgainstTheDefendersHealth) {
    struct Case {
        float strength;
        float defenderHealth;
        bool defenderDies;
        float strengthLeft;
    };
    const auto defenders = HouseWorld::AddPlayer(1, 1);
    const auto attackers = HouseWorld::AddPlayer(2, 2);
    for (const Case& c : {Case{120.0f, 100.0f, true, 20.0f}, Case{120.0f, 150.0f, false, -30.0f},
                          Case{100.0f, 100.0f, false, 0.0f}}) {
        SCOPED_TRACE(testing::PrintToString(c.defenderHealth));
        const auto house = Barn();
        house->AssignCrew({HouseWorld::kRifleman}, defenders);
        // Holding the defender here keeps him valid after a lost fight has taken him out of the
        // garrison.
        const auto defender = boost::static_pointer_cast<Soldier>(house->Garrison.GetMember(0));
        defender->Health = c.defenderHealth;
        const auto attacker = Rifleman(attackers);
        // Both start without experience; the winner gains 1000.
        defender->Experience = 0.0f;
        attacker->Experience = 0.0f;
        house->AddToAssaultGroup(attacker);
        EXPECT_EQ(attacker->GameObjectFlags & House::kMemberMarks, House::kMemberMarks);
        // Manning the house and adding the attacker come before this, so the mark is cleared to
        // show that the fight itself sets it.
        house->ClearFlags(House::kGarrisonChanged);

        // FightDefender changes the strength through a reference, so each case works on its own
        // copy.
        float strength = c.strength;
        EXPECT_EQ(house->FightDefender(*attacker, strength), c.defenderDies);
        EXPECT_EQ(strength, c.strengthLeft);
        if (c.defenderDies) {
            EXPECT_TRUE(defender->IsDyingOrDead());
            EXPECT_EQ(house->Garrison.GetCount(), 0);
            EXPECT_EQ(house->GameObjectFlags & House::kGarrisonChanged, House::kGarrisonChanged);
            EXPECT_EQ(attacker->Experience, 1000.0f);
            EXPECT_EQ(defender->Experience, 0.0f);
            // The house is taken later, by the assault group's update, not here.
            EXPECT_EQ(house->GetPlayer(), defenders);
        } else {
            EXPECT_FALSE(defender->IsDyingOrDead());
            // What the attacker lacked is what the defender keeps: a remainder of -30 means 30
            // health left.
            EXPECT_EQ(defender->Health, -c.strengthLeft);
            EXPECT_TRUE(defender->GameObjectFlags & of::kValuesChanged);
            EXPECT_EQ(defender->Experience, 1000.0f);
            EXPECT_EQ(attacker->Experience, 0.0f);
            EXPECT_EQ(house->Garrison.GetCount(), 1);
        }
        // Nobody left to defend: the attacker wins at once.
        house->Garrison.Clear();
        // With nobody to fight, the strength must come back untouched, ready for use elsewhere.
        float rest = 5.0f;
        EXPECT_TRUE(house->FightDefender(*attacker, rest));
        EXPECT_EQ(rest, 5.0f);
    }
}

TEST_F(HouseCore, AFrameTurnsTheHousesTurretsBetweenTheirAngles) {
    const auto house = Barn();
    // A model with a turret bone.
    house->GetModel().SetModel(armament_testing::ArmamentTestModel());
    objects::Armament::Turret turret;
    // The index refers to a bone of the model set above; the house's own model is replaced so that
    // this bone exists.
    turret.BaseBone = 1;
    turret.TurnAngle = 0.0f;
    turret.NextTurnAngle = 1.0f;
    house->Armament.Turrets.push_back(turret);
    // A quarter of the way from angle 0 to angle 1 is 0.25 radians, which the matrix below is
    // built to match.
    house->DoUpdateAnimation(0.25f);
    math::mat4x4 turned;
    turned.RotationAxis(math::vec3::UNIT_Y, 0.25f);
    math::mat4x4 local = house->GetModel().GetState().Bones.at(1).Local;
    // Only the rotation is compared. The bone's own offset is removed from this copy, since the
    // expected matrix has none.
    local.SetTranslation(math::vec3::ZERO);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(turned.data[row][column], local.data[row][column], 1e-5f);
    house->Armament.Turrets.clear();
}

TEST_F(HouseCore, ItsMuzzleFlashesShowAndHideWithTheHouse) {
    const auto house = Barn();
    const partsys::ParticleSystemPtr flash(new partsys::ParticleSystem);
    const partsys::EmitterPtr fire(new partsys::Emitter(L"Fire"));
    flash->AddEmitter(fire);
    // Set before the flash is handed over, so that it starts out visible and the first case, which
    // hides it, tests a real change.
    house->RenderFlags = objects::render_flags::kShown | objects::render_flags::kInView;
    house->KeepParticleSystem(flash);
    ASSERT_TRUE(fire->IsVisible());
    namespace rf = objects::render_flags;
    struct Case {
        const char* what;
        std::uint32_t objectFlags, renderFlags;
        bool visible;
    };
    // The flash may be seen only when kShown and kInView are both set and the house is not
    // removed; each failing row breaks just one of these conditions.
    const Case cases[] = {{"out of every view", 0, rf::kShown, false},
                          {"shown in a view", 0, rf::kShown | rf::kInView, true},
                          {"hidden by the fog", 0, rf::kInView, false},
                          {"removed", of::kRemoved, rf::kShown | rf::kInView, false}};
    for (const Case& c : cases) {
        // The mark is stripped before the case's own flags are added, so that no case inherits it
        // from the one before.
        house->GameObjectFlags = (house->GameObjectFlags & ~of::kRemoved) | c.objectFlags;
        house->RenderFlags = c.renderFlags;
        // The flags are written directly into the fields, so the house has to be told before it
        // passes the change on to its particle systems.
        house->OnVisibilityChanged();
        EXPECT_EQ(fire->IsVisible(), c.visible) << c.what;
    }
    // The last case leaves the house marked as removed; the mark is taken off before the fixture
    // cleans up.
    house->GameObjectFlags &= ~of::kRemoved;
}

} // namespace
