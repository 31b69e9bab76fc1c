/*
 * Checks how a unit record behaves from construction to tow links, with a test world supplying a
 * truck, a rifleman and the descs they are made from. A typical test edits the shared truck desc,
 * lets MakeTruck build the unit and its crew from it, then changes the record by hand and calls an
 * update or setter. Desc edits that set-up is to see therefore come before MakeTruck. Trucks made
 * this way are handed to a guard that deactivates them when the scope ends, since a unit and its
 * members refer to one another.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Descs/SupplyDesc.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/LandUnitWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "UnitWorld.h"

#include <gtest/gtest.h>

// The unit record: construction, set-up from the desc with its crew, the desc checks, the
// abilities and order masks, manning and taking over crews, groups and view range.
namespace {

using objects::Unit;
using unit_testing::TestSoldier;
using unit_testing::TestVehicle;
using unit_testing::UnitWorld;
namespace of = objects::object_flags;
namespace ob = objects::order_bits;

// GoogleTest builds a new fixture for each test, so the world is new as well. The tests count on
// that: they change the shared descs through static UnitWorld calls and mostly leave them changed.
class UnitCore : public ::testing::Test {
protected:
    UnitWorld world_;
};

// Deactivation breaks the links between a unit and its members.
struct DeactivateOnExit {
    // Holds references to the objects, so they are still there to be deactivated after the test's
    // own later-declared pointers have gone.
    std::vector<objects::GameObjectPtr> objects;
    // Being a destructor, this also runs when a failed ASSERT returns from the test early. The
    // body finishes before the vector lets go of its references.
    ~DeactivateOnExit() {
        for (const auto& object : objects)
            object->Deactivate();
    }
};

using unit_testing::ListGroup;

TEST_F(UnitCore, ANewUnitHasTheDefaultsOfTheRecord) {
    // Made with plain new and no desc, so the values below come from construction alone.
    boost::intrusive_ptr<TestVehicle> unit(new TestVehicle);
    EXPECT_EQ(unit->MovingBehaviour, 2);
    EXPECT_EQ(unit->FiringBehaviour, 2);
    EXPECT_EQ(unit->SoldierBehaviour, 3);
    EXPECT_EQ(unit->MicroAIBehaviour, 2);
    EXPECT_EQ(unit->UnitBattleState, Unit::UBS_Battle);
    EXPECT_EQ(unit->FollowTimer, -1);
    EXPECT_EQ(unit->CheckGroupMAITimeout, 10);
    EXPECT_EQ(unit->TraceState, -1);
    EXPECT_FLOAT_EQ(unit->ExperienceViewFactor, 1.0f);
    EXPECT_FLOAT_EQ(unit->ContainerViewFactor, 1.0f);
    EXPECT_FLOAT_EQ(unit->SpeedFactor, 1.0f);
    EXPECT_FLOAT_EQ(unit->PathCostFactor, 1.0f);
    // Every unit is visibility-controlled, and a unit or mine, selectable and special.
    EXPECT_EQ(unit->GameObjectFlags, of::kFogged);
    EXPECT_EQ(unit->ClassFlags, 0x7u);
    EXPECT_TRUE(unit->IsUnit());
    boost::intrusive_ptr<TestSoldier> soldier(new TestSoldier);
    // Compared as a whole and not by mask: a new soldier has exactly one flag more than a new
    // vehicle.
    EXPECT_EQ(soldier->GameObjectFlags, of::kFogged | of::kSoldier);
}

TEST_F(UnitCore, RockingCoefficientsByTerrainType) {
    // Indexed by terrain type, 0 to 9.
    const float expected[] = {1.0f, 1.5f, 0.2f, 1.0f, 0.5f, 0.6f, 0.6f, 0.8f, 2.0f, 0.0f};
    for (int terrain = 0; terrain < 10; ++terrain)
        EXPECT_FLOAT_EQ(objects::GetTerrainRockFactor(terrain), expected[terrain]) << terrain;
    // Just outside the table on either side the factor is 0. Type 9 gives 0 too, so a caller
    // cannot tell a bad type from that one by the result.
    EXPECT_FLOAT_EQ(objects::GetTerrainRockFactor(-1), 0.0f);
    EXPECT_FLOAT_EQ(objects::GetTerrainRockFactor(10), 0.0f);
}

TEST_F(UnitCore, InitializeDrawsTheTimersFromTheGameGeneratorAndMansTheUnit) {
    struct Case {
        int maxTimeout;
        int minTimeout;
    };
    // The second case has a maximum of 0, so the draws must accept an empty range; its group timer
    // is then the third draw plus 2 * 7 = 14.
    for (const Case& c : {Case{50, 20}, Case{0, 7}}) {
        SCOPED_TRACE(c.maxTimeout);
        UnitWorld::TruckDesc().MicroAIMaxTimeout = c.maxTimeout;
        UnitWorld::TruckDesc().MicroAIMinTimeout = c.minTimeout;
        // The game's generator and the replay start from the same state, so the replay foretells
        // the timers only while set-up makes the same draws in the same order: micro-AI, supply,
        // group. A draw added ahead of these or a swap of two breaks the expectations.
        math::GetGameRandom().SetState(1);
        math::RandomGenerator replay(1);
        const int microAI = replay.Next(c.maxTimeout);
        const int supply = replay.Next(150);
        // The minimum counts twice and for the group timer only: in the first case the draw is
        // raised by 2 * 20 = 40.
        const int group = replay.Next(c.maxTimeout) + 2 * c.minTimeout;

        // Declared inside the loop, so the truck of one case is deactivated before the next case
        // seeds the generator again.
        DeactivateOnExit exit;
        const auto truck = UnitWorld::MakeTruck({3.0f, 0.0f, 4.0f});
        exit.objects.push_back(truck);
        EXPECT_EQ(truck->CheckMicroAITimeout, microAI);
        EXPECT_EQ(truck->CheckSupplyTimeout, supply);
        EXPECT_EQ(truck->CheckGroupMAITimeout, group);
        EXPECT_EQ(truck->Dislocation, (math::vec3{3.0f, 0.0f, 4.0f}));
        // The desc asks for battle order.
        EXPECT_EQ(truck->UnitBattleState, Unit::UBS_Battle);

        // One rifleman, made after the truck with the next id, on the seat's data.
        ASSERT_EQ(truck->Crew.GetCount(), 1);
        const auto* member = dynamic_cast<TestSoldier*>(truck->Crew.GetMember(0).get());
        ASSERT_NE(member, nullptr);
        // Ids are handed out in order of creation: the truck takes its own before its crew is
        // made.
        EXPECT_EQ(member->Id, truck->Id + 1);
        EXPECT_EQ(member->GameObjectFlags & (of::kCrew | of::kInContainer),
                  of::kCrew | of::kInContainer);
        EXPECT_EQ(member->GetHolder(), truck);
        EXPECT_EQ(member->SeatAnimation, 5);
        EXPECT_EQ(truck->Crew.Capacity, 1);
        EXPECT_EQ(truck->Passengers.Capacity, 2);
    }
}

TEST_F(UnitCore, AUnitInMarchOrderStartsInMarch) {
    // Has to be set before the truck is made, as the state is taken from the desc at set-up.
    UnitWorld::TruckDesc().UnitBattleState = 0;
    DeactivateOnExit exit;
    const auto truck = UnitWorld::MakeTruck();
    exit.objects.push_back(truck);
    EXPECT_EQ(truck->UnitBattleState, Unit::UBS_March);
}

TEST_F(UnitCore, DescFaultsNameTheirDesc) {
    world_.WriteDesc(L"Units/box.dsc", new objects::SupplyDesc);
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; their auto
        // parameters are settled by this signature.
        void (*spoil)(objects::VehicleDesc& truck, objects::SoldierDesc& rifleman);
        // Looked for as a part of the error text, letter for letter, so the wording must be that
        // of the thrown message while the text around it may differ.
        std::wstring message;
    };
    const Case cases[] = {
        {"crew seats", [](auto& truck, auto&) { truck.CrewDescriptors.resize(2); },
         L"Incorrect CrewLocators size in Units/truck.dsc"},
        {"passenger seats", [](auto& truck, auto&) { truck.PassengersDescriptors.clear(); },
         L"Incorrect PassengersLocators size in Units/truck.dsc"},
        {"crew of a vehicle kind",
         [](auto& truck, auto&) { truck.CrewDescName = L"Units/truck.dsc"; },
         L"Incorrect CrewDesc(Units/truck.dsc)"},
        {"soldier who may not man", [](auto&, auto& rifleman) { rifleman.CanBeCrew = false; },
         L"Soldier in (Units/rifleman.dsc) can't be crew"},
        {"box of another kind",
         [](auto& truck, auto&) {
             // The supply type goes with the box name: types 1 and 3 are the ones whose reserve
             // the supply test below reads from the box desc.
             truck.SupplyType = 3;
             truck.AmmoBoxesDesc = L"Units/rifleman.dsc";
         },
         L"Incorrect AmmoDoxesDesc(Units/rifleman.dsc) in Units/truck.dsc"},
        {"missing box",
         [](auto& truck, auto&) {
             truck.SupplyType = 1;
             truck.AmmoBoxesDesc = L"Units/none.dsc";
         },
         L"Can't load desc Units/none.dsc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil(UnitWorld::TruckDesc(), UnitWorld::RiflemanDesc());
        // Remembered before the attempt, to count afterwards how many ids it used up.
        const std::int32_t ids = managers::ObjectManager::Instance().ObjectIds;
        try {
            // Expected to throw, so the line after it is reached only when the desc fault went
            // unnoticed.
            UnitWorld::MakeTruck();
            ADD_FAILURE() << "the truck was made";
        } catch (const common::failure& error) {
            EXPECT_NE(error.GetText().find(c.message), std::wstring::npos)
                << common::ToUtf8(error.GetText());
        }
        // No crew member was made on top of the truck.
        EXPECT_EQ(managers::ObjectManager::Instance().ObjectIds, ids + 1);
        // The files are as written: the next fetch reads them again.
        DescManager::Instance().ReleaseDesc(UnitWorld::kTruck);
        // Released along with the truck because one case spoils the rifleman instead; otherwise
        // that fault would show up in the cases after it.
        DescManager::Instance().ReleaseDesc(UnitWorld::kRifleman);
    }
}

TEST_F(UnitCore, SupplyReservesComeFromTheBoxDesc) {
    boost::intrusive_ptr<objects::SupplyDesc> box(new objects::SupplyDesc);
    box->Fuel = 100;
    box->Ammo = 10;
    world_.WriteDesc(L"Units/box.dsc", box);
    // Type 1 carries fuel and type 3 ammunition. The box holds both, so the type alone decides
    // which reserve is checked.
    for (int type : {1, 3}) {
        SCOPED_TRACE(type);
        UnitWorld::TruckDesc().SupplyType = type;
        UnitWorld::TruckDesc().AmmoBoxesDesc = L"Units/box.dsc";
        DeactivateOnExit exit;
        const auto truck = UnitWorld::MakeTruck();
        exit.objects.push_back(truck);
        if (type == 1) {
            // Three tenths of the box's 100.
            EXPECT_FLOAT_EQ(truck->FuelReserve, 30.0f);
            EXPECT_EQ(truck->AvailableOrders & (ob::kRefuel | ob::kUnload),
                      ob::kRefuel | ob::kUnload);
        } else {
            // The same share as for the fuel: three tenths of 10, as a whole number.
            EXPECT_EQ(truck->AmmoReserve, 3);
            EXPECT_EQ(truck->AvailableOrders & (ob::kResupply | ob::kUnload),
                      ob::kResupply | ob::kUnload);
        }
    }
}

TEST_F(UnitCore, AbilitiesFollowCrewFuelAndDamage) {
    DeactivateOnExit exit;
    const auto truck = UnitWorld::MakeTruck();
    exit.objects.push_back(truck);
    // An assertion that ends the test, since losing the ability further down would prove nothing
    // if the truck never had it.
    ASSERT_TRUE(truck->AbilityFlags & objects::ability_flags::kCanMove);
    EXPECT_TRUE(truck->CanMove());
    // The desc's move and rotate orders are offered, and the passengers' unload.
    EXPECT_EQ(truck->AvailableOrders & (ob::kMove | ob::kRotate | ob::kUnload),
              ob::kMove | ob::kRotate | ob::kUnload);

    // Crew seats with nobody aboard or away: no moving, turning or firing.
    const objects::GameObjectPtr driver = truck->Crew.GetMember(0);
    // Emptied directly, without deactivating the driver: the pointer above keeps him alive, and he
    // is put back further down.
    truck->Crew.Members.clear();
    EXPECT_TRUE(truck->IsCrewEmpty());
    EXPECT_FALSE(truck->CanMove());
    EXPECT_FALSE(truck->CanRotate());
    // The crew member away still counts.
    truck->UnloadedCrew = objects::AsUnitPtr(driver);
    EXPECT_FALSE(truck->IsCrewEmpty());
    EXPECT_TRUE(truck->CanMove());
    // The seat of a crew member who is away stays taken: one seat, nobody in it, one man out, so
    // none is free.
    EXPECT_FALSE(truck->HasFreeCrewSeat());
    truck->UnloadedCrew.reset();
    // CanMove followed the empty crew without any update, but the stored ability bits and the
    // enabled orders are checked only after this call has worked them out again.
    truck->UpdateMoveAbility();
    EXPECT_EQ(truck->AbilityFlags & 0x3u, 0u);
    EXPECT_EQ(truck->EnabledOrders & ob::kMovementAndServices, 0u);
    // With the driver back, only fuel and damage decide the cases below.
    truck->Crew.Members.push_back(driver);

    struct Case {
        const char* name;
        float fuel;
        int descFuel;
        std::uint32_t runtime;
        bool moves;
    };
    // Fuel matters only when the desc has a figure for it: 0 in the tank stops a truck whose desc
    // says 50, but not one whose desc says 0. Any one of the three runtime flags stops it even
    // with fuel aboard.
    const Case cases[] = {
        {"fuelled", 10.0f, 50, 0, true},
        {"dry", 0.0f, 50, 0, false},
        {"no fuel needed", 0.0f, 0, 0, true},
        {"left track", 10.0f, 50, objects::runtime_flags::kLeftTrackDestroyed, false},
        {"right track", 10.0f, 50, objects::runtime_flags::kRightTrackDestroyed, false},
        {"immobilized", 10.0f, 50, objects::runtime_flags::kImmobilized, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Changed after the truck was made and still effective, because the update reads the desc
        // anew and keeps no copy of this figure from set-up.
        UnitWorld::TruckDesc().Fuel = c.descFuel;
        truck->Fuel = c.fuel;
        // Assigned, not added, so the damage of the case before is gone.
        truck->RuntimeFlags = c.runtime;
        // The same starting mask in each case, so that orders left over from the previous one
        // cannot decide the result.
        truck->EnabledOrders = ob::kBase;
        truck->UpdateMoveAbility();
        // True only when both low bits are set; one bit alone counts as not moving.
        EXPECT_EQ((truck->AbilityFlags & 0x3u) == 0x3u, c.moves);
        EXPECT_EQ((truck->EnabledOrders & ob::kMove) == ob::kMove, c.moves);
    }
}

TEST_F(UnitCore, AUnitWithoutCrewSeatsMovesWhenItMay) {
    UnitWorld::TruckDesc().Crew = 0;
    // The number of seat descriptors has to agree with the crew count, or set-up throws the
    // CrewLocators error tested above.
    UnitWorld::TruckDesc().CrewDescriptors.clear();
    DeactivateOnExit exit;
    const auto truck = UnitWorld::MakeTruck();
    exit.objects.push_back(truck);
    EXPECT_FALSE(truck->HasCrew());
    // An empty crew means seats with nobody in them. A unit without seats is not empty in this
    // sense, which is why it may still move.
    EXPECT_FALSE(truck->IsCrewEmpty());
    EXPECT_TRUE(truck->CanMove());
    EXPECT_FALSE(truck->CanFire());
}

TEST_F(UnitCore, AFuelTruckOffersFuelOnlyAboveOneTransfer) {
    boost::intrusive_ptr<objects::SupplyDesc> box(new objects::SupplyDesc);
    box->Fuel = 10;
    world_.WriteDesc(L"Units/box.dsc", box);
    objects::VehicleDesc& desc = UnitWorld::TruckDesc();
    desc.SupplyType = 1;
    desc.AmmoBoxesDesc = L"Units/box.dsc";
    desc.SupplyingRate = 5.0f;
    DeactivateOnExit exit;
    const auto truck = UnitWorld::MakeTruck();
    exit.objects.push_back(truck);
    // One transfer is the supplying rate, 5. The comparison is strict: a tank of exactly 5 offers
    // no fuel, 5.5 does.
    for (float fuel : {5.0f, 5.5f}) {
        truck->Fuel = fuel;
        truck->EnabledOrders = ob::kBase;
        truck->UpdateMoveAbility();
        EXPECT_EQ((truck->EnabledOrders & ob::kRefuel) != 0, fuel > 5.0f) << fuel;
    }
}

TEST_F(UnitCore, AResetRefillsEachAmmunitionOfTheArmamentByItsMaskBit) {
    UnitWorld::TruckDesc().Armament.Ammo1 = 7;
    UnitWorld::TruckDesc().Armament.Ammo2 = 9;
    DeactivateOnExit exit;
    const auto truck = UnitWorld::MakeTruck();
    exit.objects.push_back(truck);
    struct Case {
        std::uint32_t mask;
        std::int32_t ammo1, ammo2;
    };
    // Bit 0x80 stands for the first ammunition and 0x100 for the second; 0x180 has both, and with
    // 0 neither count is touched.
    for (const Case& c : {Case{0, 1, 2}, Case{0x80, 7, 2}, Case{0x100, 1, 9}, Case{0x180, 7, 9}}) {
        // Neither 1 nor 2 is a desc value, so a refill to 7 or 9 cannot be mistaken for a count
        // left alone.
        truck->Armament.Ammo1 = 1;
        truck->Armament.Ammo2 = 2;
        truck->ResetFromDesc(c.mask);
        EXPECT_EQ(truck->Armament.Ammo1, c.ammo1) << c.mask;
        EXPECT_EQ(truck->Armament.Ammo2, c.ammo2) << c.mask;
    }
}

// Without supplies of its own, a unit offers the unload while anybody rides in it.
TEST_F(UnitCore, AUnitThatSuppliesNothingOffersTheUnloadWhileItCarriesPassengers) {
    DeactivateOnExit exit;
    const auto truck = UnitWorld::MakeTruck();
    exit.objects.push_back(truck);
    // The order stays available to this truck throughout; what the passenger changes is whether it
    // is enabled.
    ASSERT_TRUE(truck->AvailableOrders & ob::kUnload);
    // Set by hand, so the update has to take the bit away and not merely leave it out.
    truck->EnabledOrders = ob::kUnload;
    truck->UpdateStatusFlags();
    EXPECT_FALSE(truck->EnabledOrders & ob::kUnload);
    truck->AddPassenger(UnitWorld::MakeSoldier(), -1);
    truck->EnabledOrders = ob::kBase;
    truck->UpdateStatusFlags();
    EXPECT_TRUE(truck->EnabledOrders & ob::kUnload);
}

TEST_F(UnitCore, ASoldierMannningAnAbandonedUnitCapturesIt) {
    const auto side = UnitWorld::AddPlayer(1, 1);
    const auto other = UnitWorld::AddPlayer(2, 2);
    DeactivateOnExit exit;
    const auto truck = UnitWorld::MakeTruck();
    exit.objects.push_back(truck);
    const objects::GameObjectPtr driver = truck->Crew.GetMember(0);
    truck->Crew.Members.clear();
    // He was taken off the list by hand, so he is deactivated separately: the guard only knows the
    // truck.
    driver->Deactivate();

    const auto first = UnitWorld::MakeSoldier();
    // His side is set before he boards, because the truck takes its owner from him at that moment.
    first->SetPlayer(side);
    truck->AddCrewMember(first, -1);
    EXPECT_EQ(truck->GetPlayer(), side);
    // Compared with the full mask, as its three bits must be set together.
    EXPECT_EQ(truck->GameObjectFlags & 0x1880000u, 0x1880000u);

    const auto second = UnitWorld::MakeSoldier();
    // A different side from the truck's, so that the change of owner on boarding can be seen.
    second->SetPlayer(other);
    truck->AddPassenger(second, -1);
    // A passenger serves the owner of the unit.
    EXPECT_EQ(second->GetPlayer(), side);
    EXPECT_EQ(second->GameObjectFlags & (of::kPassenger | of::kInContainer),
              of::kPassenger | of::kInContainer);
    EXPECT_EQ(truck->FindContained(second->Id), second);
    EXPECT_EQ(truck->FindContained(first->Id), first);
    // An unknown id gives an object with id 0 and not a null pointer, so callers have to test the
    // id.
    EXPECT_EQ(truck->FindContained(999)->Id, 0);
}

TEST_F(UnitCore, TakingOverACrewStopsWhenFullAndLeavesTheRestWithTheSource) {
    DeactivateOnExit exit;
    const auto from = UnitWorld::MakeTruck();
    const auto into = UnitWorld::MakeTruck();
    exit.objects = {from, into};
    for (int i = 0; i < 2; ++i)
        from->AddPassenger(UnitWorld::MakeSoldier(), -1);
    // Lowered on this one record, not in the desc the two trucks share, so the source keeps its
    // two places.
    into->Passengers.Capacity = 1;
    const objects::GameObjectPtr driver = from->Crew.GetMember(0);
    const objects::GameObjectPtr firstPassenger = from->Passengers.GetMember(0);
    const objects::GameObjectPtr secondPassenger = from->Passengers.GetMember(1);
    // Frees the only crew seat, without which the other truck's driver could not move in.
    into->Crew.Members.front()->Deactivate();

    // A driver and two passengers meet one crew seat and one passenger seat. The driver and the
    // first passenger cross over in list order, and the second finds no place.
    into->TakeOverCrew(*from);
    ASSERT_EQ(into->Crew.GetCount(), 1);
    EXPECT_EQ(into->Crew.GetMember(0), driver);
    EXPECT_EQ(driver->GetHolder(), into);
    EXPECT_EQ(from->Crew.GetCount(), 0);
    ASSERT_EQ(into->Passengers.GetCount(), 1);
    EXPECT_EQ(into->Passengers.GetMember(0), firstPassenger);
    // The one that did not fit stays where it was.
    ASSERT_EQ(from->Passengers.GetCount(), 1);
    EXPECT_EQ(from->Passengers.GetMember(0), secondPassenger);
    EXPECT_EQ(secondPassenger->GetHolder(), from);
}

TEST_F(UnitCore, AssignCrewSkipsDescsThatAreNoSoldier) {
    DeactivateOnExit exit;
    const auto truck = UnitWorld::MakeTruck();
    exit.objects.push_back(truck);
    const objects::GameObjectPtr old = truck->Crew.GetMember(0);
    const auto side = UnitWorld::AddPlayer(1, 1);
    // A vehicle's desc and one that does not exist come first on purpose. Both are passed over
    // without an error, unlike a missing box desc at set-up, and take up no seat.
    truck->AssignCrew(
        {UnitWorld::kTruck, L"Units/none.dsc", UnitWorld::kRifleman, UnitWorld::kRifleman}, side);
    // The unit had no side: it takes the given one.
    EXPECT_EQ(truck->GetPlayer(), side);
    // The old crew is deactivated; one seat takes the first soldier, the rest do not fit.
    EXPECT_EQ(old->GetHolder(), nullptr);
    ASSERT_EQ(truck->Crew.GetCount(), 1);
    const auto* member = dynamic_cast<TestSoldier*>(truck->Crew.GetMember(0).get());
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->SeatAnimation, 5);
    EXPECT_EQ(member->GetPlayer(), side);
    EXPECT_EQ(member->GameObjectFlags & 0x1400u, 0x1400u);

    // No names: the crew goes and the passengers too.
    truck->AddPassenger(UnitWorld::MakeSoldier(), -1);
    // An empty list is not a call without effect: it clears the unit out, passengers included,
    // whereas a list with names is only shown replacing the crew.
    truck->AssignCrew({}, side);
    EXPECT_EQ(truck->Crew.GetCount(), 0);
    EXPECT_EQ(truck->Passengers.GetCount(), 0);
}

TEST_F(UnitCore, GroupsTakeTheUnitItsCrewAndItsCargo) {
    // The second argument is the behaviour the group hands to its units, 3 here, which differs
    // from a new unit's 2.
    const boost::intrusive_ptr<ListGroup> alpha(new ListGroup(L"Alpha", 3));
    const boost::intrusive_ptr<ListGroup> bravo(new ListGroup(L"Bravo", 1));
    // Declared after the groups, so it is destroyed before them and the units are deactivated
    // while both groups still exist.
    DeactivateOnExit exit;
    const auto truck = UnitWorld::MakeTruck();
    exit.objects.push_back(truck);
    const auto passenger = UnitWorld::MakeSoldier();
    truck->AddPassenger(passenger, -1);
    // A raw pointer that stays good only as long as the truck's crew holds the soldier.
    auto* driver = objects::AsUnit(truck->Crew.GetMember(0).get());

    truck->JoinGroup(alpha);
    EXPECT_EQ(truck->GetGroupRef(), alpha);
    EXPECT_EQ(driver->GetGroupRef(), alpha);
    EXPECT_EQ(passenger->GetGroupRef(), alpha);
    // Truck, driver and passenger: one call on the truck enters all three.
    EXPECT_EQ(alpha->Units.size(), 3u);
    // The group hands out its behaviour.
    EXPECT_EQ(truck->MicroAIBehaviour, 3);

    // A dying unit leaves its old group's list but keeps the link; its crew still moves.
    truck->GameObjectFlags |= of::kDying;
    truck->SetGroup(bravo);
    EXPECT_EQ(truck->GetGroupRef(), alpha);
    EXPECT_EQ(std::count(alpha->Units.begin(), alpha->Units.end(), truck.get()), 0);
    EXPECT_EQ(driver->GetGroupRef(), bravo);
    // Taken off again so that leaving the group is tested on a living unit.
    truck->GameObjectFlags &= ~of::kDying;

    // Leaving drops the links and the groups' lists let go of them too.
    truck->LeaveGroup();
    EXPECT_EQ(truck->GetGroupRef(), nullptr);
    EXPECT_EQ(driver->GetGroupRef(), nullptr);
    EXPECT_EQ(passenger->GetGroupRef(), nullptr);
    // Driver and passenger are looked for in different lists, because the driver went over to the
    // second group above while the passenger was entered in the first.
    EXPECT_EQ(std::count(bravo->Units.begin(), bravo->Units.end(), driver), 0);
    EXPECT_EQ(std::count(alpha->Units.begin(), alpha->Units.end(), passenger.get()), 0);
    bravo->Units.clear();
    alpha->Units.clear();
}

TEST_F(UnitCore, ViewRangeTakesCrewExperienceAndTheHouse) {
    DeactivateOnExit exit;
    const auto truck = UnitWorld::MakeTruck();
    exit.objects.push_back(truck);
    const objects::GameObjectPtr member = truck->Crew.GetMember(0);
    auto* driver = dynamic_cast<TestSoldier*>(member.get());
    driver->Experience = 5000.0f;
    // Experience was written straight into the soldier, so the factor made from it has to be
    // worked out again before the range is read.
    truck->UpdateViewFactor();
    truck->SetViewRangeFactor(1.5f, true);
    // The range without the house, 110, times 1.5.
    EXPECT_NEAR(truck->GetViewRange(), 165.0f, 1e-3f);
    // The second argument switches the factor: with false the 1.5 passed in has no effect and the
    // range is back at 110.
    truck->SetViewRangeFactor(1.5f, false);
    EXPECT_NEAR(truck->GetViewRange(), 110.0f, 1e-3f);

    // Wounds teach the crew: the health removed times the desc's experience per wound.
    truck->DecreaseHealth(10.0f);
    // 10 health lost at 2 experience per point adds 20 to the 5000.
    EXPECT_FLOAT_EQ(driver->Experience, 5020.0f);
    // A unit without crew only refreshes its factor.
    truck->Crew.Members.clear();
    truck->AddCrewExperience(100.0f);
    // The 100 points reach nobody, and the factor falls back to the 1.0 of a unit with no
    // experienced crew.
    EXPECT_FLOAT_EQ(truck->ExperienceViewFactor, 1.0f);
    // Put back so that deactivating the truck on exit can still break the link between the two.
    truck->Crew.Members.push_back(member);
}

TEST_F(UnitCore, BattleStateTransitions) {
    boost::intrusive_ptr<TestVehicle> unit(new TestVehicle);
    struct Case {
        std::int32_t from;
        bool answer;
        std::int32_t after;
    };
    // The question also changes the record: asked while going over to battle, the unit completes
    // the change and answers yes. Going over to march it answers no and stays as it is.
    for (const Case& c : {Case{Unit::UBS_ToBattle, true, Unit::UBS_Battle},
                          Case{Unit::UBS_ToMarch, false, Unit::UBS_ToMarch},
                          Case{Unit::UBS_March, false, Unit::UBS_March}}) {
        unit->UnitBattleState = c.from;
        // Has to come before the check of the state, since this call is what moves it.
        EXPECT_EQ(unit->IsInBattleState(), c.answer) << c.from;
        EXPECT_EQ(unit->UnitBattleState, c.after) << c.from;
    }
}

TEST_F(UnitCore, AnOwnerOfTheSameIdChangesNothingNotEvenTheGroup) {
    const boost::intrusive_ptr<ListGroup> alpha(new ListGroup(L"Alpha"));
    DeactivateOnExit exit;
    const auto truck = UnitWorld::MakeTruck();
    exit.objects.push_back(truck);
    truck->SetGroup(alpha);
    // A marker: a real change of owner sets this back to 2, as seen below, so a 1 that survives
    // shows that nothing was reset.
    truck->MovingBehaviour = 1;
    // The truck was made without a side, so the null player is already its owner.
    truck->SetPlayer(objects::GetNullPlayer());
    EXPECT_EQ(truck->GetGroupRef(), alpha);
    EXPECT_EQ(truck->MovingBehaviour, 1);

    // A new owner takes the unit out of another owner's group; crew and cargo follow it.
    const auto side = UnitWorld::AddPlayer(1, 1);
    truck->SetPlayer(side);
    EXPECT_EQ(truck->GetGroupRef(), nullptr);
    EXPECT_EQ(truck->MovingBehaviour, 2);
    EXPECT_EQ(truck->Crew.GetMember(0)->GetPlayer(), side);
    alpha->Units.clear();
}

TEST_F(UnitCore, BehavioursPassToTheCrew) {
    DeactivateOnExit exit;
    const auto truck = UnitWorld::MakeTruck();
    exit.objects.push_back(truck);
    const auto passenger = UnitWorld::MakeSoldier();
    truck->AddPassenger(passenger, -1);
    auto* driver = objects::AsUnit(truck->Crew.GetMember(0).get());
    truck->SetMovingBehaviour(1);
    truck->SetFiringBehaviour(3);
    truck->SetSoldierBehaviour(0);
    truck->SetMicroAIBehaviour(1);
    EXPECT_EQ(driver->MovingBehaviour, 1);
    EXPECT_EQ(driver->FiringBehaviour, 3);
    // Still the default 3 although the truck was given 0: this behaviour is not passed on to the
    // crew.
    EXPECT_EQ(driver->SoldierBehaviour, 3);
    EXPECT_EQ(driver->MicroAIBehaviour, 1);
    // Passengers take the micro-AI behaviour only.
    EXPECT_EQ(passenger->MovingBehaviour, 2);
    EXPECT_EQ(passenger->MicroAIBehaviour, 1);
}

TEST_F(UnitCore, TowLinksAreDroppedOnBothSides) {
    DeactivateOnExit exit;
    const auto tower = UnitWorld::MakeTruck();
    const auto towed = UnitWorld::MakeTruck();
    exit.objects = {tower, towed};
    // The two ends of the link are separate fields and both are set by hand; the single call on
    // the tower below must clear them both.
    tower->SetChild(towed);
    towed->SetParent(tower);
    // Set beforehand so that detaching has something to clear on the towed unit.
    towed->MicroAIFlags |= objects::microai_flags::kNotReadyToFire;
    tower->DetachChild();
    EXPECT_EQ(tower->Child, nullptr);
    EXPECT_EQ(towed->Parent, nullptr);
    EXPECT_EQ(towed->MicroAIFlags & objects::microai_flags::kNotReadyToFire, 0u);
    // The former child is at once an obstacle of its tower.
    ASSERT_EQ(tower->NearbyUnits.size(), 1u);
    EXPECT_EQ(tower->NearbyUnits.front(), towed);
}

// The test world's kinds stand in for the real ones only while it exists: a later world of the
// same program makes real soldiers again.
TEST(UnitWorldCreators, TheRealKindsAreMadeAgainOnceTheTestWorldIsGone) {
    {
        // The inner block ends this world before the next one is built, so what its end puts back
        // is what the second world uses.
        UnitWorld units;
        // The soldier is a temporary that lives to the end of this statement, so the cast result
        // is only compared with null and not kept.
        EXPECT_NE(dynamic_cast<TestSoldier*>(UnitWorld::MakeSoldier().get()), nullptr);
    }
    object_testing::ObjectWorld world;
    object_testing::WriteLandUnitDescs(world);
    const auto soldier = object_testing::LandUnitWorld::Make<objects::Soldier>(
        object_testing::LandUnitWorld::kLuRifleman);
    EXPECT_NE(soldier, nullptr);
}

} // namespace
