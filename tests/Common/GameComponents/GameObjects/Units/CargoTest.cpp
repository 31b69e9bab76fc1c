/*
 * Tests Cargo as an ordered list of members in its two modes. With free seats the list closes up
 * when a member leaves; with fixed seats the position is the seat and a null entry marks an empty
 * one. Several tests write Members and Capacity directly to reach states that Add and SetCapacity
 * would not produce, then check what the operations make of them. The later tests look at what
 * Cargo does to the members themselves: deactivating, marking, attaching and making them live.
 */
#include "Common/GameComponents/GameObjects/Units/Cargo.h"

#include <vector>

#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/Map/MapObjectFlags.h"

#include <gtest/gtest.h>

// The container of a unit's crew or passengers: seat order, capacity and fixed seats.
namespace {

using object_testing::ObjectWorld;
using object_testing::TestUnit;
using objects::Cargo;
using objects::GameObjectPtr;

class CargoOperations : public ::testing::Test {
protected:
    // Built before each test body and destroyed after it, so it outlives the units and cargoes the
    // tests hold as locals.
    ObjectWorld world_;

    std::vector<boost::intrusive_ptr<TestUnit>> MakeCargoUnits(int count) {
        std::vector<boost::intrusive_ptr<TestUnit>> units;
        for (int i = 0; i < count; ++i)
            units.push_back(ObjectWorld::MakeUnit());
        return units;
    }
};

// The list grows as u0, then u0 u1, since 5 lies past the end and appends just as -1 does. Index 0
// then puts u2 in front, and index 1 puts u3 between u2 and u0.
TEST_F(CargoOperations, AddInsertsBeforeAnIndexAndAppendsOutsideTheList) {
    const auto u = MakeCargoUnits(4);
    Cargo cargo;
    cargo.SetCapacity(4);
    cargo.Add(u[0], -1);
    cargo.Add(u[1], 5);
    cargo.Add(u[2], 0);
    cargo.Add(u[3], 1);
    const std::vector<GameObjectPtr> expected{u[2], u[3], u[0], u[1]};
    EXPECT_EQ(cargo.Members, expected);
    EXPECT_EQ(cargo.GetCount(), 4);
    EXPECT_EQ(cargo.GetFreeCount(), 0);
    EXPECT_TRUE(cargo.IsFull());
}

TEST_F(CargoOperations, FixedSeatsFillTheFirstEmptySeatAndKeepSeatsOnRemoval) {
    const auto u = MakeCargoUnits(3);
    Cargo cargo;
    cargo.SetFixedSeats(true);
    cargo.Capacity = 3;
    cargo.Members = {u[0], nullptr, u[1]};
    // The count skips the empty seat and gives 2, while the leading count stops at the first empty
    // seat and gives 1.
    EXPECT_EQ(cargo.GetCount(), 2);
    EXPECT_EQ(cargo.GetLeadingCount(), 1);
    EXPECT_FALSE(cargo.IsFull());

    // The index is ignored on fixed seats: asked for seat 0, which is taken, u2 goes to the first
    // empty one, seat 1.
    cargo.Add(u[2], 0);
    EXPECT_EQ(cargo.Members, (std::vector<GameObjectPtr>{u[0], u[2], u[1]}));
    EXPECT_TRUE(cargo.IsFull());
    // A full fixed list takes nobody.
    const auto extra = ObjectWorld::MakeUnit();
    cargo.Add(extra, -1);
    EXPECT_EQ(cargo.Members.size(), 3u);

    // Remove leaves a null in place so that the others keep their seats. EraseAll below takes the
    // entry out entirely, which moves u1 from seat 2 to seat 1.
    cargo.Remove(u[0].get());
    EXPECT_EQ(cargo.Members, (std::vector<GameObjectPtr>{nullptr, u[2], u[1]}));
    EXPECT_EQ(cargo.GetLeadingCount(), 0);
    cargo.EraseAll(u[2].get());
    EXPECT_EQ(cargo.Members, (std::vector<GameObjectPtr>{nullptr, u[1]}));
}

TEST_F(CargoOperations, FullnessFollowsTheCapacity) {
    const auto u = MakeCargoUnits(1);
    struct Case {
        const char* name;
        std::int32_t capacity;
        int members;
        bool full;
    };
    for (const Case& c :
         {Case{"no seats, nobody", 0, 0, true}, Case{"one seat free", 1, 0, false},
          Case{"one seat taken", 1, 1, true}, Case{"negative capacity", -3, 0, true}}) {
        SCOPED_TRACE(c.name);
        Cargo cargo;
        // Written directly because SetCapacity turns a negative value into 0, and IsFull has to
        // cope with -3 as well: nobody aboard already counts as full.
        cargo.Capacity = c.capacity;
        for (int i = 0; i < c.members; ++i)
            cargo.Add(u[0], -1);
        EXPECT_EQ(cargo.IsFull(), c.full);
    }
}

TEST_F(CargoOperations, RemovalCutsAndCapacityNeverGoesNegative) {
    const auto u = MakeCargoUnits(3);
    Cargo cargo;
    // u0 is listed twice on purpose: on free seats Remove takes out every entry of the object and
    // closes the gaps.
    cargo.Members = {u[0], u[1], u[0], u[2]};
    cargo.Remove(u[0].get());
    EXPECT_EQ(cargo.Members, (std::vector<GameObjectPtr>{u[1], u[2]}));
    // Asking for more than the two members left empties the list instead of failing.
    cargo.RemoveLast(5);
    EXPECT_TRUE(cargo.Members.empty());

    cargo.Members = {u[0], u[1], u[2]};
    cargo.RemoveLast(1);
    EXPECT_EQ(cargo.Members, (std::vector<GameObjectPtr>{u[0], u[1]}));
    // Lowering the capacity cuts members from the end, so the first to board stays.
    cargo.SetCapacity(1);
    EXPECT_EQ(cargo.Members, (std::vector<GameObjectPtr>{u[0]}));
    cargo.SetCapacity(-2);
    EXPECT_EQ(cargo.Capacity, 0);
    EXPECT_TRUE(cargo.Members.empty());
}

// Object lookups never answer a null pointer for a stranger but the shared null object, so callers
// can use the result without a check; locator lookups answer -1.
TEST_F(CargoOperations, LookupsAnswerTheNullObjectOrMinusOneForStrangers) {
    const auto u = MakeCargoUnits(3);
    u[0]->Id = 11;
    u[1]->Id = 12;
    u[2]->Id = 13;
    Cargo cargo;
    EXPECT_EQ(cargo.GetLastMember(), objects::GetNullGameObject());
    cargo.Members = {u[0], u[1]};
    EXPECT_EQ(cargo.GetLastMember(), u[1]);
    EXPECT_EQ(cargo.FindById(12), u[1]);
    EXPECT_EQ(cargo.FindById(13), objects::GetNullGameObject());
    EXPECT_TRUE(cargo.Contains(u[0].get()));
    EXPECT_FALSE(cargo.Contains(u[2].get()));

    objects::CargoDescription hidden;
    objects::CargoDescription seat;
    seat.Locator = 4;
    const std::vector<objects::CargoDescription> oneSeat{seat};
    // A member's position in the list picks the descriptor: u0 at 0 reads the only seat, while u1
    // at 1 has none.
    EXPECT_EQ(cargo.GetSeatLocator(oneSeat, u[0].get()), 4);
    // A member beyond the descriptors and a stranger have no locator.
    EXPECT_EQ(cargo.GetSeatLocator(oneSeat, u[1].get()), -1);
    EXPECT_EQ(cargo.GetSeatLocator({hidden, seat}, u[2].get()), -1);
}

TEST_F(CargoOperations, ClearDeactivatesOrRemovesMembersAndKeepsTheCapacity) {
    for (const bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "fixed seats" : "free seats");
        const auto u = MakeCargoUnits(2);
        Cargo cargo;
        cargo.SetFixedSeats(fixed);
        cargo.Capacity = 3;
        // The empty entry in the middle checks that Clear passes over nulls, with free seats too.
        cargo.Members = {u[0], nullptr, u[1]};
        cargo.Clear();
        EXPECT_TRUE(cargo.Members.empty());
        EXPECT_EQ(cargo.Capacity, 3);
        for (const auto& unit : u) {
            // Exactly one deactivation in either mode; the fixed seats add the dying flag on top
            // of it and do not replace it.
            EXPECT_EQ(unit->Deactivations, 1);
            // Only a member of a fixed seat is made to disappear.
            EXPECT_EQ((unit->GameObjectFlags & objects::object_flags::kDying) != 0, fixed);
        }
    }
}

TEST_F(CargoOperations, AttachingMarksMembersByRoleExceptOnFixedSeats) {
    struct Case {
        const char* name;
        objects::CargoRole role;
        bool fixed;
        std::uint32_t marks;
    };
    using namespace objects::object_flags;
    for (const Case& c :
         {Case{"crew", objects::CargoRole::Crew, false, kInContainer | kCrew},
          Case{"passenger", objects::CargoRole::Passenger, false, kInContainer | kPassenger},
          Case{"deck", objects::CargoRole::Passenger, true, 0}}) {
        SCOPED_TRACE(c.name);
        const auto carrier = ObjectWorld::MakeUnit();
        const auto member = ObjectWorld::MakeUnit();
        // The marks are cleared first, so those found afterwards can only come from AttachMembers.
        member->GameObjectFlags &= ~(kInContainer | kCrew | kPassenger);
        member->SetSaveState(std::make_unique<objects::GameObjectSaveState>());
        // The record has no fixed placement: applying it clears the bit.
        member->GameObjectFlags |= kFixedPlacement;
        Cargo cargo;
        cargo.SetFixedSeats(c.fixed);
        cargo.Members = {member};
        // An empty seat ahead of the member makes sure that attaching skips nulls and still
        // reaches those behind them.
        if (c.fixed) cargo.Members.insert(cargo.Members.begin(), nullptr);
        cargo.AttachMembers(carrier, c.role);
        EXPECT_EQ(member->GameObjectFlags & (kInContainer | kCrew | kPassenger), c.marks);
        // The holder is set in all three cases, so on fixed seats only the marks are left out, not
        // the link to the carrier.
        EXPECT_EQ(member->GetHolder(), carrier);
        EXPECT_EQ(member->GameObjectFlags & kFixedPlacement, 0u);
    }
}

TEST_F(CargoOperations, WalkingTheMembersSurvivesAnOperationThatEmptiesTheList) {
    const auto u = MakeCargoUnits(3);
    Cargo cargo;
    cargo.Members = {u[0], u[1], u[2]};
    int calls = 0;
    // The first call already empties Members, yet all three units are visited, so the walk must
    // not depend on the live list. Iterating over Members itself would be left with invalid
    // iterators here.
    cargo.ForEachMember([&](objects::GameObject&) {
        ++calls;
        cargo.Members.clear();
    });
    EXPECT_EQ(calls, 3);
}

// A carrier's tick makes the members on seats with a locator live, and nobody else: not a
// member beyond the seats, not one on a seat without a locator, nobody on fixed seats (they
// stand on the map and live on their own).
TEST_F(CargoOperations, MembersLiveOnlyOnVisibleSeats) {
    struct Case {
        const char* name;
        // One entry for each seat. A locator of 0 is a valid one and -1 stands for none, so the
        // border lies between them.
        std::vector<int> locators;
        int members;
        bool fixed;
        // What is expected of each member in list order; its length must match the number of
        // members, as the final loop indexes it by member.
        std::vector<bool> lived;
    };
    const Case cases[] = {
        {"nobody aboard", {0, 1}, 0, false, {}},
        {"every seat visible", {0, 3}, 2, false, {true, true}},
        {"a seat without a locator", {-1, 0, 1}, 3, false, {false, true, true}},
        {"more members than seats", {2}, 3, false, {true, false, false}},
        {"no seats", {}, 2, false, {false, false}},
        {"fixed seats", {0, 1}, 2, true, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto u = MakeCargoUnits(c.members);
        Cargo cargo;
        cargo.SetFixedSeats(c.fixed);
        // Added directly to the list, so the capacity plays no part and there can be more members
        // than seats.
        for (const auto& member : u)
            cargo.Members.push_back(member);
        std::vector<objects::CargoDescription> seats(c.locators.size());
        for (std::size_t i = 0; i < seats.size(); ++i)
            seats[i].Locator = c.locators[i];
        cargo.LiveMembers(seats, 7);
        // Members and seats are paired by position: with one seat and three members, only member 0
        // has lived.
        for (std::size_t i = 0; i < u.size(); ++i)
            EXPECT_EQ((u[i]->GameObjectFlags & objects::object_flags::kLived) != 0, c.lived[i])
                << "member " << i;
    }
}

} // namespace
