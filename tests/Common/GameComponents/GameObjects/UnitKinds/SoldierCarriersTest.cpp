// A soldier and the trucks that fetch him or that he boards, driven tick by tick from generator
// state 1: he is held by one carrier at a time. Another truck's load order for him ends once he
// is in, and leaves him where he is; a board order given to him aboard ends the same way. Put
// out towards a point above or below his carrier, he stands on the ground where he gets out.
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "SoldierWorld.h"

#include <gtest/gtest.h>

namespace {

using objects::GameObjectCommand;
using objects::GameObjectCommandPtr;
using objects::GameObjectPtr;
using soldier_testing::Soldier;
using State = GameObjectCommand::State;
using TruckPtr = boost::intrusive_ptr<path_testing::PwVehicle>;

class SoldierCarriers : public soldier_testing::SoldierWorld {
protected:
    static constexpr const wchar_t* kGunner = L"Units/gunner.dsc";
    static constexpr const wchar_t* kHut = L"Houses/hut.dsc";

    SoldierCarriers() {
        // Trucks that drive on the trooper's ground, right up to whom they fetch.
        objects::VehicleDesc& truck = unit_testing::UnitWorld::TruckDesc();
        truck.TerrainDescriptors[0].MaxSpeed = 0.5f;
        truck.TerrainDescriptors[0].MaxAcceleration = 0.1f;
        truck.DistanceToDestination = 2.0f;
        const boost::intrusive_ptr<objects::SoldierDesc> gunner = MakeTrooperDesc();
        gunner->CanBeCrew = true;
        world_.WriteDesc(kGunner, gunner);
        object_testing::LandUnitWorld::GiveLuModel(kGunner, TrooperShape());
    }

    static GameObjectCommandPtr Give(objects::Unit& unit, GameObjectCommand* order) {
        const GameObjectCommandPtr held(order);
        held->Add(unit, objects::AddMode::Append);
        return held;
    }
    static GameObjectCommandPtr Load(objects::Unit& truck, const GameObjectPtr& soldier,
                                     std::int32_t origin) {
        return Give(truck, new objects::LoadCommand(23, {soldier}, origin));
    }
    static GameObjectCommandPtr Board(objects::Unit& soldier, const GameObjectPtr& truck,
                                      std::int32_t origin) {
        return Give(soldier, new objects::BoardCommand(21, {truck}, origin));
    }
    // Which of the trucks list the soldier, crew or passenger: "A", "B".
    static std::string ListedBy(const Soldier& soldier, const TruckPtr& a, const TruckPtr& b) {
        std::string listed;
        for (const auto& [name, truck] : {std::pair{"A", a}, std::pair{"B", b}}) {
            if (truck->Crew.Contains(&soldier) || truck->Passengers.Contains(&soldier))
                listed += name;
        }
        return listed;
    }
    static bool IsFree(const Soldier& soldier) {
        return soldier.IsOutside() && !soldier.GetHolder() &&
               !(soldier.GameObjectFlags & objects::object_flags::kInContainer);
    }
};

// Truck A is sent for soldier S; before A gets him he is in truck B. A's order ends within a few
// ticks, S stays in B alone, and when B lets him go (putting him out or dying) A does not hold
// him either.
TEST_F(SoldierCarriers, ASoldierGotIntoOneTruckIsLeftThereByTheOtherTrucksLoadOrder) {
    enum How { HisBoardOrder, BsLoadOrder, BsLoadOrderInTheSameTick };
    struct Case {
        const char* what;
        How how;
        std::int32_t origin; // of A's order
        bool holderDies;     // else B unloads everybody
    };
    const Case cases[] = {
        {"his own board order, A's order a script's", HisBoardOrder, objects::order_types::kScript,
         false},
        {"B's load order, A's order the player's", BsLoadOrder, objects::order_types::kInterface,
         true},
        {"B's load order in the tick of A's", BsLoadOrderInTheSameTick,
         objects::order_types::kScript, false},
    };
    const math::vec3 here = CellPoint(2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // B beside him; A far off, or beside him too when both arrive in the same tick.
        const TruckPtr b = Tank(here + math::vec3(2.0f, 0.0f, 0.0f));
        const math::vec3 aAt(c.how == BsLoadOrderInTheSameTick ? -2.0f : -20.0f, 0.0f, 0.0f);
        const TruckPtr a = Tank(here + aAt);
        const auto soldier = Trooper(here);
        ASSERT_FALSE(a->CanAcceptCrew(*soldier)) << "the trooper rides as a passenger";

        const GameObjectCommandPtr fetch = Load(*a, soldier, c.origin);
        const GameObjectCommandPtr other = c.how == HisBoardOrder
                                               ? Board(*soldier, b, objects::order_types::kScript)
                                               : Load(*b, soldier, objects::order_types::kScript);
        RunUntilEnded(*other, 20);
        ASSERT_EQ(other->GetState(), State::Done);
        EXPECT_EQ(soldier->GetHolder(), GameObjectPtr(b));
        RunUntilEnded(*fetch, 3);
        EXPECT_EQ(fetch->GetState(), State::Done) << "A's order ends as for a soldier lost";
        EXPECT_FALSE(a->GetFollowUnitRef());
        // Time enough for A to come for him.
        driver_.Run(100);
        EXPECT_EQ(ListedBy(*soldier, a, b), "B");
        EXPECT_EQ(soldier->GetHolder(), GameObjectPtr(b));
        EXPECT_EQ(a->Passengers.GetCount(), 0);

        if (c.holderDies) {
            b->Die(objects::GameObject::Remains::Without);
        } else {
            const GameObjectCommandPtr unload =
                Give(*b, new objects::UnloadAllCommand(25, {}, objects::order_types::kScript));
            RunUntilEnded(*unload, 20);
            ASSERT_EQ(unload->GetState(), State::Done);
        }
        EXPECT_TRUE(IsFree(*soldier));
        EXPECT_FALSE(soldier->IsDyingOrDead());
        EXPECT_EQ(ListedBy(*soldier, a, b), "");
        for (const GameObjectPtr& object : std::vector<GameObjectPtr>{a, b, soldier})
            Drop(object);
    }
}

// A soldier riding in truck A or sitting in a house: a board order for truck B beside him, as a
// passenger or into a free crew seat, and B's load order for him end within a few ticks, by a
// script or by the player, and leave him where he is.
TEST_F(SoldierCarriers, ASoldierAboardOrInAHouseIsLeftWhereHeIs) {
    // Passengers sit on the seats of the model, and live there: their orders run.
    unit_testing::UnitWorld::TruckDesc().PassengersDescriptors[0].Locator = 0;
    unit_testing::UnitWorld::TruckDesc().PassengersDescriptors[1].Locator = 1;
    boost::intrusive_ptr<objects::HouseDesc> hut(new objects::HouseDesc);
    hut->Health = 500.0f;
    hut->Garrison = 2;
    world_.WriteDesc(kHut, hut);
    struct Case {
        const char* what;
        bool inHouse; // else in truck A
        bool loaded;  // by B's order, else his own board order
        const wchar_t* desc;
        std::int32_t origin;
    };
    const Case cases[] = {
        {"aboard, boarding as a passenger, a script's order", false, false, kTrooper,
         objects::order_types::kScript},
        {"aboard, boarding into a crew seat, the player's order", false, false, kGunner,
         objects::order_types::kInterface},
        {"in a house, boarding, a script's order", true, false, kTrooper,
         objects::order_types::kScript},
        {"in a house, fetched, the player's order", true, true, kTrooper,
         objects::order_types::kInterface},
    };
    const math::vec3 here = CellPoint(2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TruckPtr a = Tank(here + math::vec3(0.0f, 0.0f, 6.0f));
        const TruckPtr b = Tank(here + math::vec3(2.0f, 0.0f, 0.0f));
        // B has a free crew seat.
        const GameObjectPtr gone = b->Crew.GetLastMember();
        b->Crew.Remove(gone.get());
        gone->Deactivate();
        ASSERT_TRUE(b->HasFreeCrewSeat());
        auto soldier = Place<Soldier>(here, 0.0f, c.desc);
        soldier->SetPlayer(owner_);
        objects::GameObjectPtr holder;
        if (c.inHouse) {
            const auto house = Place<objects::House>(here, 0.0f, kHut);
            house->SetPlayer(owner_);
            house->AddToGarrison(soldier);
            // As his boarding of the house leaves him.
            soldier->MicroAIState = objects::Unit::MAS_Passenger;
            holder = house;
        } else {
            a->InsertPassenger(soldier);
            soldier->EnterContainer(a->GetCurrentMatrix(), a);
            holder = a;
        }
        ASSERT_EQ(soldier->GetHolder(), holder);

        const GameObjectCommandPtr order =
            c.loaded ? Load(*b, soldier, c.origin) : Board(*soldier, b, c.origin);
        driver_.Run(3);
        EXPECT_EQ(order->GetState(), State::Done);
        driver_.Run(20);
        EXPECT_EQ(soldier->GetHolder(), holder);
        EXPECT_EQ(ListedBy(*soldier, a, b), c.inHouse ? "" : "A");
        EXPECT_EQ(soldier->MicroAIState, objects::Unit::MAS_Passenger) << "at rest inside";
        EXPECT_FALSE(soldier->GetFollowUnitRef());
        EXPECT_FALSE(b->GetFollowUnitRef());
        for (const GameObjectPtr& object : std::vector<GameObjectPtr>{a, b, soldier})
            Drop(object);
        if (c.inHouse) Drop(holder);
    }
}

// The tank stands walled in where no infantry gets near it, with a free crew seat. The gunner
// told to board it walks as near as he can and gives the order up there, instead of following
// the tank for good; one who can get to it takes the seat.
TEST_F(SoldierCarriers, ASoldierBoardingIntoACrewSeatGivesUpACarrierNoWayLeadsTo) {
    // Far beyond the hemmed-in bound of a boarder that gets no nearer.
    constexpr int kLongWait = 1500;
    const struct {
        const char* name;
        bool walled;
    } cases[] = {{"walled in", true}, {"in the open", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = c.walled ? 2 : 4;
        if (c.walled) {
            for (int column = 1; column <= 3; ++column) {
                for (int r = row - 1; r <= row + 1; ++r) {
                    if (column != 2 || r != row) CellAt(column, r).HumanPassability = 100;
                }
            }
        }
        const TruckPtr tank = Tank(CellPoint(2, row));
        const GameObjectPtr gone = tank->Crew.GetLastMember();
        tank->Crew.Remove(gone.get());
        gone->Deactivate();
        ASSERT_TRUE(tank->HasFreeCrewSeat());
        auto gunner = Place<Soldier>(CellPoint(5, row), 0.0f, kGunner);
        gunner->SetPlayer(owner_);
        ASSERT_TRUE(tank->CanAcceptCrew(*gunner)) << "he boards into the crew seat";

        const GameObjectCommandPtr board = Board(*gunner, tank, objects::order_types::kInterface);
        const int ticks = RunUntilEnded(*board, kLongWait);
        EXPECT_LT(ticks, kLongWait);
        EXPECT_EQ(board->GetState(), c.walled ? State::Failed : State::Done);
        EXPECT_EQ(tank->Crew.Contains(gunner.get()), !c.walled);
        EXPECT_FALSE(gunner->GetFollowUnitRef());
        if (c.walled) {
            EXPECT_TRUE(IsFree(*gunner));
            EXPECT_FALSE(gunner->MovingFlags & objects::moving_flags::kMoving);
            EXPECT_LT(gunner->GetPosition().x, CellPoint(5, row).x) << "he walked near first";
        }
        for (const GameObjectPtr& object : std::vector<GameObjectPtr>{tank, gunner})
            Drop(object);
    }
}

// A soldier running from a blast, a script's board order pushed in front of his escape: the
// boarding takes him over, he walks to the truck and gets in, instead of the flight's mark
// holding him from the walk while the escape waits behind.
TEST_F(SoldierCarriers, ABoardPushedInFrontOfHisFlightTakesTheSoldierOver) {
    const math::vec3 here = CellPoint(2, 2);
    const TruckPtr truck = Tank(here + math::vec3(-10.0f, 0.0f, 0.0f));
    const auto soldier = Trooper(here);
    ASSERT_FALSE(truck->CanAcceptCrew(*soldier)) << "the trooper rides as a passenger";
    soldier->EscapeFrom(CellPoint(4, 2));
    driver_.Run(5);
    ASSERT_TRUE(soldier->MovingFlags & objects::moving_flags::kHeld) << "on the run";

    const GameObjectCommandPtr board(
        new objects::BoardCommand(21, {truck}, objects::order_types::kScript));
    board->Add(*soldier, objects::AddMode::PushFront);
    const int ticks = RunUntilEnded(*board, 1500);
    EXPECT_EQ(board->GetState(), State::Done) << ticks;
    EXPECT_EQ(soldier->GetHolder(), GameObjectPtr(truck));
    for (const GameObjectPtr& object : std::vector<GameObjectPtr>{truck, soldier})
        Drop(object);
}

// A truck puts its passenger out towards a point that lies below it (on a sea bottom, say) or
// above it: he gets out between the two, and stands on the ground there, not at a height
// between the truck's and the point's.
TEST_F(SoldierCarriers, ASoldierPutOutTowardsAPointAboveOrBelowStandsOnTheGround) {
    using Unload = objects::GameObject;
    const math::vec3 here = CellPoint(2, 2);
    for (const float pointHeight : {-3.0f, 3.0f}) {
        SCOPED_TRACE(pointHeight);
        const TruckPtr truck = Tank(here);
        const auto soldier = Trooper(here + math::vec3(0.0f, 0.0f, 6.0f));
        truck->InsertPassenger(soldier);
        soldier->EnterContainer(truck->GetCurrentMatrix(), truck);
        ASSERT_TRUE(soldier->GameObjectFlags & objects::object_flags::kInContainer);

        truck->UnloadUnit(soldier, Unload::UnloadHealth::Intact, Unload::UnloadSide::Beside,
                          here + math::vec3(8.0f, pointHeight, 0.0f), Unload::UnloadTarget::Point);
        ASSERT_TRUE(IsFree(*soldier));
        const math::vec3 at = soldier->NextState().Transformation.GetPosition();
        EXPECT_GT(at.x, here.x) << "out towards the point";
        EXPECT_FLOAT_EQ(at.y, map::GameMap::Instance().GetCellHeight(at));
        EXPECT_FLOAT_EQ(soldier->CurrentState().Transformation.GetPosition().y, at.y);
        for (const GameObjectPtr& object : std::vector<GameObjectPtr>{truck, soldier})
            Drop(object);
    }
}

} // namespace
