// Soldiers and trenches, driven tick by tick from generator state 1: two soldiers for one place
// (one refused at once, one losing the place on its way), the stand-up for the posture's time,
// leaving the place (also into a truck), a trench gone under a walk or under a soldier in it,
// and whom a trench calls in.
#include <vector>

#include "../Units/UnitWorld.h"
#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TrenchDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "SoldierWorld.h"

#include <gtest/gtest.h>

namespace {

using objects::GameObjectCommand;
using objects::GameObjectCommandPtr;
using objects::Trench;
using soldier_testing::Soldier;
using State = GameObjectCommand::State;

class SoldierTrenches : public soldier_testing::SoldierWorld {
protected:
    static constexpr const wchar_t* kLine = L"Trenches/line.dsc";
    static constexpr const wchar_t* kGunner = L"Units/gunner.dsc";
    static constexpr const wchar_t* kHut = L"Houses/hut.dsc";
    static constexpr float kDepth = 1.5f;

    SoldierTrenches() {
        managers::ObjectManager::Instance().RegisterCreator(L"Trench", &Trench::Create);
        boost::intrusive_ptr<objects::TrenchDesc> line(new objects::TrenchDesc);
        line->BoundingRadius = 3.0f;
        world_.WriteDesc(kLine, line);
        const boost::intrusive_ptr<objects::SoldierDesc> gunner = MakeTrooperDesc();
        gunner->CanBeCrew = true;
        world_.WriteDesc(kGunner, gunner);
        object_testing::LandUnitWorld::GiveLuModel(kGunner, TrooperShape());
    }

    // A trench of the world's player with places at the points (world).
    boost::intrusive_ptr<Trench> Line(const std::vector<math::vec3>& places) {
        auto trench = Place<Trench>(CellPoint(2, 2) + math::vec3(0.0f, 0.0f, 10.0f), 0.0f, kLine);
        trench->SetPlayer(owner_);
        trench->Depth = kDepth;
        for (const math::vec3& point : places) {
            objects::TrenchPosition place;
            place.Position = point;
            trench->Positions.push_back(place);
        }
        return trench;
    }
    static GameObjectCommandPtr BoardTo(const boost::intrusive_ptr<Trench>& trench, int place,
                                        objects::Unit& soldier) {
        return Give<objects::BoardToTrenchCommand>(soldier, 36, objects::GameObjectPtr(trench),
                                                   place);
    }
    // The soldier sits in its place: entered by the order.
    void Settle(Soldier& soldier, const boost::intrusive_ptr<Trench>& trench, int place) {
        const GameObjectCommandPtr order = BoardTo(trench, place, soldier);
        RunUntilEnded(*order, 60);
        ASSERT_EQ(order->GetState(), State::Done);
        ASSERT_TRUE(soldier.IsInTrench());
    }
};

TEST_F(SoldierTrenches, TwoSoldiersForOnePlace) {
    const math::vec3 here = CellPoint(2, 2);
    const auto trench = Line({here + math::vec3(3.5f, 0.0f, 0.0f)});
    const auto first = Trooper(here);
    const auto second = Trooper(here + math::vec3(0.0f, 0.0f, 2.0f));
    const GameObjectCommandPtr walk = BoardTo(trench, 0, *first);
    driver_.Step();
    ASSERT_EQ(walk->GetState(), State::Running);
    EXPECT_EQ(trench->Positions[0].ObjectId, -first->Id) << "reserved on the way";
    EXPECT_EQ(first->MicroAIState, 10);

    const GameObjectCommandPtr late = BoardTo(trench, 0, *second);
    driver_.Step();
    EXPECT_EQ(late->GetState(), State::Failed) << "the place is reserved";

    RunUntilEnded(*walk, 60);
    EXPECT_EQ(walk->GetState(), State::Done);
    EXPECT_EQ(first->GetHolder(), objects::GameObjectPtr(trench));
    EXPECT_EQ(trench->Positions[0].ObjectId, first->Id);
    EXPECT_EQ(trench->CountFreePositions(), 0);
    EXPECT_FLOAT_EQ(first->NextState().Transformation.GetPosition().y, -kDepth);
    EXPECT_FLOAT_EQ(first->ViewFactor, 0.8f);
    EXPECT_EQ(first->Trench.TrenchId, 0) << "the place record is emptied once inside";
    EXPECT_EQ(first->MicroAIState, objects::Unit::MAS_Free);
}

TEST_F(SoldierTrenches, APlaceTakenMeanwhileEndsTheWalkWithoutFailing) {
    const math::vec3 here = CellPoint(2, 2);
    const auto trench = Line({here + math::vec3(0.0f, 0.0f, 12.0f)});
    const auto walker = Trooper(here);
    const auto other = Trooper(here + math::vec3(3.0f, 0.0f, 12.0f));
    const GameObjectCommandPtr walk = BoardTo(trench, 0, *walker);
    driver_.Step();
    ASSERT_EQ(walk->GetState(), State::Running);
    math::vec3 point;
    ASSERT_FALSE(trench->OccupyPosition(other, 0, point)) << "reserved for the walker";
    trench->Positions[0].ObjectId = 0;
    ASSERT_TRUE(trench->OccupyPosition(other, 0, point));
    driver_.Step();
    EXPECT_EQ(walk->GetState(), State::Done);
    EXPECT_EQ(walker->MoveResult, Soldier::kMoveNone);
    EXPECT_FALSE(walker->IsInTrench());
    EXPECT_EQ(trench->Positions[0].ObjectId, other->Id) << "the other keeps its place";
    EXPECT_FALSE(walker->MovingFlags & objects::moving_flags::kMoving);
}

TEST_F(SoldierTrenches, StandingUpHoldsForTheChangePositionTime) {
    const math::vec3 here = CellPoint(2, 2);
    const auto trench = Line({here + math::vec3(2.0f, 0.0f, 0.0f)});
    const auto soldier = Trooper(here);
    Settle(*soldier, trench, 0);
    soldier->PostureTimer = 1000; // no posture decision meanwhile
    soldier->SoldierBehaviour = 2;
    soldier->SetMovementPosture(Soldier::MP_Sitting);
    soldier->StandUpInTrench();
    EXPECT_EQ(soldier->MovementPosture, Soldier::MP_Running);
    EXPECT_EQ(soldier->PostureCooldown, TrooperDesc().ChangePositionTime);
    // The fire posture of a soldier told to keep low comes back once the time has passed.
    std::vector<int> postures;
    for (int tick = 0; tick < 8; ++tick) {
        driver_.Step();
        soldier->LeaveFirePosition(true);
        postures.push_back(soldier->MovementPosture);
    }
    const int r = Soldier::MP_Running;
    const int s = Soldier::MP_Sitting;
    EXPECT_EQ(postures, (std::vector<int>{r, r, r, r, r, s, s, s}));

    const auto outside = Trooper(here + math::vec3(0.0f, 0.0f, 6.0f));
    outside->SetMovementPosture(Soldier::MP_Sitting);
    outside->StandUpInTrench();
    EXPECT_EQ(outside->MovementPosture, Soldier::MP_Sitting) << "only in a trench";
}

TEST_F(SoldierTrenches, LeavingTheTrenchFreesThePlace) {
    const math::vec3 here = CellPoint(2, 2);
    struct Case {
        const char* name;
        std::int32_t behaviour;
        bool deactivate;
        int posture;
    };
    const Case cases[] = {{"moving away", 3, false, Soldier::MP_Running},
                          {"a crawler moving away", 1, false, Soldier::MP_Crawling},
                          {"taken out of the game", 3, true, Soldier::MP_Running}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto trench = Line({here + math::vec3(2.0f, 0.0f, 0.0f)});
        const auto soldier = Trooper(here);
        Settle(*soldier, trench, 0);
        soldier->SoldierBehaviour = c.behaviour;
        if (c.deactivate) {
            soldier->Deactivate();
        } else {
            soldier->StartMoving(here, 1.0f, false);
        }
        EXPECT_FALSE(soldier->GetHolder());
        EXPECT_EQ(trench->CountFreePositions(), 1);
        EXPECT_EQ(soldier->MovementPosture, c.posture);
        Remove(trench);
    }
}

// A soldier taken from his place into a truck beside it, fetched by the truck's load order or
// boarding it himself, by a script's order or the player's: the place is given up as he gets
// in, and the next soldier sent there takes it.
TEST_F(SoldierTrenches, ASoldierTakenIntoATruckFromHisPlaceGivesItUp) {
    struct Case {
        const char* what;
        bool fetched; // else he boards
        std::int32_t origin;
    };
    const Case cases[] = {
        {"fetched, a script's order", true, objects::order_types::kScript},
        {"fetched, the player's order", true, objects::order_types::kInterface},
        {"boarding, a script's order", false, objects::order_types::kScript},
        {"boarding, the player's order", false, objects::order_types::kInterface},
    };
    const math::vec3 here = CellPoint(2, 2);
    const math::vec3 place = here + math::vec3(0.0f, 0.0f, 4.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto trench = Line({place});
        const auto soldier = Trooper(here);
        Settle(*soldier, trench, 0);
        const auto truck = Tank(place + math::vec3(1.0f, 0.0f, 0.0f));
        const objects::GameObjectPtr target = c.fetched ? objects::GameObjectPtr(soldier) : truck;
        objects::Unit& given = c.fetched ? static_cast<objects::Unit&>(*truck) : *soldier;
        GameObjectCommandPtr order;
        if (c.fetched)
            order = new objects::LoadCommand(23, {target}, c.origin);
        else
            order = new objects::BoardCommand(21, {target}, c.origin);
        order->Add(given, objects::AddMode::Append);
        RunUntilEnded(*order, 20);
        ASSERT_EQ(order->GetState(), State::Done);
        EXPECT_EQ(soldier->GetHolder(), objects::GameObjectPtr(truck));
        EXPECT_TRUE(truck->Passengers.Contains(soldier.get()));
        EXPECT_FALSE(soldier->IsInTrench());
        EXPECT_EQ(trench->Positions[0].ObjectId, 0) << "the place is free";
        EXPECT_FALSE(trench->Positions[0].Object);

        const auto next = Trooper(place + math::vec3(0.0f, 0.0f, 3.0f));
        const GameObjectCommandPtr walk = BoardTo(trench, 0, *next);
        RunUntilEnded(*walk, 60);
        EXPECT_EQ(walk->GetState(), State::Done);
        EXPECT_EQ(next->GetHolder(), objects::GameObjectPtr(trench));
        EXPECT_EQ(trench->Positions[0].ObjectId, next->Id);
        for (const objects::GameObjectPtr& object :
             std::vector<objects::GameObjectPtr>{trench, truck, soldier, next})
            Drop(object);
    }
}

// A wounded soldier in his place whom an ambulance beside the trench takes aboard, by its heal
// order or by itself, gives the place up as every boarder does: while he rides the trench lists
// him no more, and once he is put out healed, or has died aboard, the next soldier sent there
// takes it.
TEST_F(SoldierTrenches, APatientTakenAboardFromHisPlaceGivesItUp) {
    struct Case {
        const char* what;
        bool byOrder; // else the ambulance's own heal
        bool diesAboard;
    };
    const Case cases[] = {
        {"a heal order, healed", true, false},
        {"its own heal, healed", false, false},
        {"a heal order, dead aboard", true, true},
    };
    // The tanks of this world heal as ambulances: 10 points every fifth tick.
    objects::VehicleDesc& ambulanceDesc = unit_testing::UnitWorld::TruckDesc();
    ambulanceDesc.SupplyType = 4;
    ambulanceDesc.SupplyingRate = 2.0f;
    ambulanceDesc.AlarmRange = 40.0f;
    ambulanceDesc.Armament.Ammo2 = 10;
    const math::vec3 here = CellPoint(2, 2);
    const math::vec3 place = here + math::vec3(0.0f, 0.0f, 4.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto trench = Line({place});
        const auto patient = Trooper(here);
        Settle(*patient, trench, 0);
        patient->Health = 40.0f;
        const auto ambulance = Tank(place + math::vec3(2.0f, 0.0f, 0.0f));
        ambulance->CheckSupplyTimeout = 1000;
        GameObjectCommandPtr heal;
        if (c.byOrder) {
            heal = Give<objects::HealCommand>(*ambulance, 31, objects::GameObjectPtr(patient));
        } else {
            ambulance->StartSupplyWith(patient);
        }
        for (int tick = 0; tick < 30 && !ambulance->Passengers.Contains(patient.get()); ++tick)
            driver_.Step();
        ASSERT_TRUE(ambulance->Passengers.Contains(patient.get()));
        EXPECT_EQ(patient->GetHolder(), objects::GameObjectPtr(ambulance));
        EXPECT_FALSE(patient->IsInTrench());
        EXPECT_EQ(trench->Positions[0].ObjectId, 0) << "the place is free while he rides";
        EXPECT_FALSE(trench->Positions[0].Object);
        EXPECT_FALSE(patient->Trench.Trench);

        if (c.diesAboard) {
            patient->Die(objects::GameObject::Remains::With);
            driver_.Step();
        } else {
            for (int tick = 0; tick < 300 && ambulance->Passengers.Contains(patient.get()); ++tick)
                driver_.Step();
            ASSERT_FALSE(ambulance->Passengers.Contains(patient.get()));
            EXPECT_EQ(patient->Health, patient->GetMaxHealth());
            EXPECT_FALSE(patient->GetHolder());
        }
        if (heal) { EXPECT_EQ(heal->GetState(), State::Done); }
        EXPECT_EQ(trench->Positions[0].ObjectId, 0);
        EXPECT_FALSE(trench->Positions[0].Object);

        const auto next = Trooper(place + math::vec3(0.0f, 0.0f, 3.0f));
        const GameObjectCommandPtr walk = BoardTo(trench, 0, *next);
        RunUntilEnded(*walk, 60);
        EXPECT_EQ(walk->GetState(), State::Done);
        EXPECT_EQ(next->GetHolder(), objects::GameObjectPtr(trench));
        EXPECT_EQ(trench->Positions[0].ObjectId, next->Id);
        for (const objects::GameObjectPtr& object :
             std::vector<objects::GameObjectPtr>{trench, ambulance, patient, next})
            Drop(object);
    }
}

// A soldier on his way to a place when the trench is destroyed, or removed by a script: his
// order ends with him outside, and the trench keeps no reservation for him.
TEST_F(SoldierTrenches, AWalkToATrenchThatIsGoneEndsWithTheReservation) {
    const math::vec3 here = CellPoint(2, 2);
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "removed");
        const auto trench = Line({here + math::vec3(0.0f, 0.0f, 12.0f)});
        const auto walker = Trooper(here);
        const GameObjectCommandPtr walk = BoardTo(trench, 0, *walker);
        driver_.Run(3);
        ASSERT_EQ(walk->GetState(), State::Running);
        ASSERT_EQ(trench->Positions[0].ObjectId, -walker->Id);
        if (destroyed)
            trench->Die(objects::GameObject::Remains::Without);
        else
            trench->Disappear();
        EXPECT_EQ(trench->Positions[0].ObjectId, 0) << "the reservation goes with the trench";
        driver_.Step();
        EXPECT_EQ(walk->GetState(), State::Done);
        EXPECT_FALSE(walker->Trench.Trench);
        EXPECT_EQ(walker->Trench.TrenchId, 0);
        EXPECT_EQ(walker->MicroAIState, objects::Unit::MAS_Free);
        // He neither walks on nor gets into the place.
        driver_.Run(40);
        EXPECT_FALSE(walker->GetHolder());
        EXPECT_FALSE(walker->IsInTrench());
        EXPECT_GT((walker->GetPosition() - trench->Positions[0].Position).Length(), 6.0f);
        EXPECT_EQ(trench->Positions[0].ObjectId, 0);
        Drop(walker);
        Drop(trench);
    }
}

// A place beyond the map's edge, where no walk ends: the soldier walks to the edge, his path
// requests fail there and the order fails, the place free again, instead of starting the walk
// again for ever.
TEST_F(SoldierTrenches, AWalkToAPlaceOffTheMapFailsOnceItFails) {
    const math::vec3 offMap(500.0f, 0.0f, CellPoint(2, 2).z);
    ASSERT_FALSE(map::GameMap::Instance().IsInside(offMap));
    const auto trench = Line({offMap});
    const auto walker = Trooper(CellPoint(2, 2));
    // The player's order: the soldier shows himself boarding while he walks.
    const GameObjectCommandPtr walk(new objects::BoardToTrenchCommand(
        36, {objects::GameObjectPtr(trench), 0}, objects::order_types::kInterface));
    walk->Add(*walker, objects::AddMode::Append);
    driver_.Step();
    ASSERT_EQ(walk->GetState(), State::Running);
    ASSERT_TRUE(walker->RuntimeFlags & objects::runtime_flags::kConnecting);
    RunUntilEnded(*walk, 1000);
    EXPECT_EQ(walk->GetState(), State::Failed);
    EXPECT_GT(walker->GetPosition().x, CellPoint(2, 2).x) << "he walked toward the edge first";
    EXPECT_EQ(trench->Positions[0].ObjectId, 0) << "the place is free again";
    EXPECT_EQ(walker->Trench.TrenchId, 0);
    EXPECT_FALSE(walker->RuntimeFlags & objects::runtime_flags::kConnecting);
    EXPECT_FALSE(walker->MovingFlags & objects::moving_flags::kMoving);
    EXPECT_EQ(walker->MicroAIState, objects::Unit::MAS_Free);
}

// A place in ground closed to infantry, on the map: the soldier walks as near as he can, and his
// walk, halted there as its way is searched again and again, is given up once he has got no
// nearer for the bound, the place free again, instead of starting the walk again for ever.
TEST_F(SoldierTrenches, AWalkToAPlaceNoWayLeadsToFailsWhereItGetsNoNearer) {
    for (int column = 3; column <= 5; ++column) {
        for (int row = 3; row <= 5; ++row)
            CellAt(column, row).HumanPassability = 100;
    }
    const auto trench = Line({CellPoint(4, 4)});
    const auto walker = Trooper(CellPoint(0, 0));
    const GameObjectCommandPtr walk = BoardTo(trench, 0, *walker);
    driver_.Step();
    ASSERT_EQ(walk->GetState(), State::Running);
    RunUntilEnded(*walk, 1500);
    EXPECT_EQ(walk->GetState(), State::Failed);
    EXPECT_EQ(trench->Positions[0].ObjectId, 0) << "the place is free again";
    EXPECT_FALSE(walker->IsInTrench());
    EXPECT_FALSE(walker->MovingFlags & objects::moving_flags::kMoving);
}

// A soldier sitting in his place when the trench is destroyed or removed from the game (a
// script's RemoveObject takes it so) stands up on the ground where he was, out of any trench and
// free of its marks, and stays there.
TEST_F(SoldierTrenches, ASoldierInATrenchThatIsGoneStandsUpOnTheGround) {
    const math::vec3 here = CellPoint(2, 2);
    struct Case {
        const char* what;
        bool destroyed; // else it disappears
        std::int32_t behaviour;
        int posture;
    };
    const Case cases[] = {
        {"removed, running", false, 3, Soldier::MP_Running},
        {"removed, keeping low", false, 2, Soldier::MP_Sitting},
        {"destroyed, crawling", true, 1, Soldier::MP_Crawling},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto trench = Line({here + math::vec3(2.0f, 0.0f, 0.0f)});
        const auto soldier = Trooper(here);
        Settle(*soldier, trench, 0);
        soldier->SetSoldierBehaviour(c.behaviour);
        if (c.behaviour != 3) soldier->MicroAIFlags |= Soldier::kKeepLowInTrench;
        ASSERT_FLOAT_EQ(soldier->NextState().Transformation.GetPosition().y, -kDepth);
        const math::vec3 sunk = soldier->GetPosition();
        if (c.destroyed)
            trench->Die(objects::GameObject::Remains::Without);
        else
            trench->Disappear();
        const float ground = map::GameMap::Instance().GetCellHeight(sunk);
        EXPECT_FALSE(soldier->GetHolder());
        EXPECT_FALSE(soldier->IsInTrench());
        EXPECT_EQ(trench->Positions[0].ObjectId, 0);
        EXPECT_FALSE(soldier->MicroAIFlags & Soldier::kKeepLowInTrench);
        EXPECT_EQ(soldier->MovementPosture, c.posture);
        driver_.Run(20);
        const math::vec3 at = soldier->NextState().Transformation.GetPosition();
        EXPECT_NEAR(at.y, ground, 0.05f) << "on the ground, not at the trench's depth";
        EXPECT_NEAR(at.x, sunk.x, 0.01f) << "where he was";
        EXPECT_NEAR(at.z, sunk.z, 0.01f);
        EXPECT_FALSE(soldier->IsDyingOrDead());
        EXPECT_FALSE(soldier->GetHolder());
        Drop(soldier);
        Drop(trench);
    }
}

// A soldier who left his place without climbing out (his walk started, and he has not gone a
// step yet), or whose body lies at a place, stands sunk in the dug trench. When the trench is
// destroyed or removed he is set on the ground where he is, as one still sitting in his place
// is; a soldier beside the trench on the ground stays as he is.
TEST_F(SoldierTrenches, ASoldierSunkOutOfHisPlaceStandsOnTheGroundWhenTheTrenchIsGone) {
    const math::vec3 here = CellPoint(2, 2);
    struct Case {
        const char* what;
        bool destroyed; // else it disappears
        bool dead;
    };
    const Case cases[] = {
        {"left his place, the trench removed", false, false},
        {"left his place, the trench destroyed", true, false},
        {"his body at the place, the trench removed", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const math::vec3 place = here + math::vec3(2.0f, 0.0f, 0.0f);
        const auto trench = Line({place});
        const auto soldier = Trooper(here);
        Settle(*soldier, trench, 0);
        const auto bystander = Trooper(place + math::vec3(0.0f, 0.0f, 4.0f));
        driver_.Step();
        const math::vec3 beside = bystander->NextState().Transformation.GetPosition();
        // Out of the place as a walk starts, still at the trench's depth.
        soldier->ClearContainer();
        if (c.dead) soldier->GameObjectFlags |= objects::object_flags::kDead;
        ASSERT_FALSE(soldier->GetHolder());
        const math::vec3 sunk = soldier->NextState().Transformation.GetPosition();
        const float ground = map::GameMap::Instance().GetCellHeight(sunk);
        ASSERT_NEAR(sunk.y, ground - kDepth, 0.01f);
        if (c.destroyed)
            trench->Die(objects::GameObject::Remains::Without);
        else
            trench->Disappear();
        driver_.Run(5);
        const math::vec3 at = soldier->NextState().Transformation.GetPosition();
        EXPECT_NEAR(at.y, ground, 0.05f) << "on the ground, not at the trench's depth";
        EXPECT_NEAR(at.x, sunk.x, 0.01f) << "where he was";
        EXPECT_NEAR(at.z, sunk.z, 0.01f);
        EXPECT_FALSE(soldier->IsInTrench());
        const math::vec3 still = bystander->NextState().Transformation.GetPosition();
        EXPECT_NEAR((still - beside).Length(), 0.0f, 0.01f) << "the one beside stays";
        Drop(bystander);
        Drop(soldier);
        Drop(trench);
    }
}

// A soldier on his way to a place who is taken into a holder before he gets there (a truck's
// load order fetches him, a house takes him into its garrison or its assault group) ends his
// walk there: his order ends done, whether or not he runs orders where he sits, he stays
// inside, and the place is free for another.
TEST_F(SoldierTrenches, ASoldierTakenInOnHisWayToAPlaceEndsTheWalkAndFreesIt) {
    enum class Into { Truck, Garrison, AssaultGroup };
    struct Case {
        const char* what;
        Into into;
        std::int32_t origin; // of the walk, and of the truck's order
    };
    const Case cases[] = {
        {"fetched by a truck, a script's orders", Into::Truck, objects::order_types::kScript},
        {"fetched by a truck, the player's orders", Into::Truck, objects::order_types::kInterface},
        {"taken into a house's garrison", Into::Garrison, objects::order_types::kScript},
        {"taken into a house's assault group", Into::AssaultGroup,
         objects::order_types::kInterface},
    };
    boost::intrusive_ptr<objects::HouseDesc> hut(new objects::HouseDesc);
    hut->Health = 500.0f;
    hut->Garrison = 2;
    world_.WriteDesc(kHut, hut);
    const math::vec3 here = CellPoint(2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto trench = Line({here + math::vec3(0.0f, 0.0f, 12.0f)});
        const auto walker = Trooper(here);
        const GameObjectCommandPtr walk(
            new objects::BoardToTrenchCommand(36, {objects::GameObjectPtr(trench), 0}, c.origin));
        walk->Add(*walker, objects::AddMode::Append);
        driver_.Run(3);
        ASSERT_EQ(walk->GetState(), State::Running);
        ASSERT_EQ(trench->Positions[0].ObjectId, -walker->Id);

        objects::GameObjectPtr holder;
        if (c.into == Into::Truck) {
            const auto truck = Tank(here + math::vec3(2.0f, 0.0f, 0.0f));
            const GameObjectCommandPtr load(
                new objects::LoadCommand(23, {objects::GameObjectPtr(walker)}, c.origin));
            load->Add(*truck, objects::AddMode::Append);
            RunUntilEnded(*load, 30);
            ASSERT_EQ(load->GetState(), State::Done);
            holder = truck;
        } else {
            const auto house =
                Place<objects::House>(here + math::vec3(0.0f, 0.0f, -6.0f), 0.0f, kHut);
            house->SetPlayer(owner_);
            if (c.into == Into::Garrison) {
                house->AddToGarrison(walker);
            } else {
                house->AddToAssaultGroup(walker);
            }
            walker->EnterContainer(house->CurrentState().Transformation.GetMatrix(), house);
            holder = house;
        }
        ASSERT_EQ(walker->GetHolder(), holder);
        EXPECT_EQ(walk->GetState(), State::Done) << "the walk ends as he is taken in";
        EXPECT_EQ(trench->Positions[0].ObjectId, 0) << "the place is free";
        EXPECT_FALSE(walker->Trench.Trench);
        EXPECT_FALSE(walker->RuntimeFlags & objects::runtime_flags::kConnecting);

        driver_.Run(30);
        EXPECT_EQ(walker->GetHolder(), holder) << "he stays inside";
        EXPECT_FALSE(walker->IsInTrench());
        EXPECT_EQ(trench->Positions[0].ObjectId, 0);
        const auto next = Trooper(here + math::vec3(3.0f, 0.0f, 12.0f));
        const GameObjectCommandPtr other = BoardTo(trench, 0, *next);
        RunUntilEnded(*other, 60);
        EXPECT_EQ(other->GetState(), State::Done);
        EXPECT_EQ(trench->Positions[0].ObjectId, next->Id);
        for (const objects::GameObjectPtr& object :
             std::vector<objects::GameObjectPtr>{trench, holder, walker, next})
            Drop(object);
    }
}

TEST_F(SoldierTrenches, TheRecruitingCandidateTest) {
    const math::vec3 here = CellPoint(2, 2);
    const auto trench = Line({here + math::vec3(2.0f, 0.0f, 0.0f)});
    const auto enemy = object_testing::ObjectWorld::AddPlayer(2, 2);
    const auto group =
        boost::intrusive_ptr<unit_testing::ListGroup>(new unit_testing::ListGroup(L"g"));
    constexpr std::int32_t kTick = 1000;
    GameTimer::Instance().SetCurrentTick(kTick);
    struct Case {
        const char* name;
        void (*change)(Soldier& soldier, const boost::intrusive_ptr<objects::Player>& enemy,
                       const objects::UnitGroupPtr& group);
        bool accepted;
    };
    using PlayerPtr = boost::intrusive_ptr<objects::Player>;
    using GroupPtr = objects::UnitGroupPtr;
    const Case cases[] = {
        {"idle", [](Soldier&, const PlayerPtr&, const GroupPtr&) {}, true},
        {"crew",
         [](Soldier& s, const PlayerPtr&, const GroupPtr&) {
             s.GameObjectFlags |= objects::object_flags::kCrew;
         },
         false},
        {"an order queued",
         [](Soldier& s, const PlayerPtr&, const GroupPtr&) {
             GameObjectCommandPtr order(
                 new objects::RotateCommand(14, {math::vec3()}, objects::order_types::kScript));
             s.MicroAICommands.push_back(order);
         },
         false},
        {"watching",
         [](Soldier& s, const PlayerPtr&, const GroupPtr&) {
             s.ActionState = Soldier::SAS_Binocular;
         },
         false},
        {"held in place",
         [](Soldier& s, const PlayerPtr&, const GroupPtr&) { s.MovingBehaviour = 1; }, false},
        {"busy", [](Soldier& s, const PlayerPtr&, const GroupPtr&) { s.MicroAIState = 11; }, false},
        {"aggressive and unthreatened",
         [](Soldier& s, const PlayerPtr&, const GroupPtr&) {
             s.MicroAIBehaviour = 1;
             s.LastAttackedTick = -100;
         },
         false},
        {"aggressive with an enemy in sight",
         [](Soldier& s, const PlayerPtr&, const GroupPtr&) {
             s.MicroAIBehaviour = 1;
             s.VisibleEnemyCount = 1;
         },
         true},
        {"of another side", [](Soldier& s, const PlayerPtr& e, const GroupPtr&) { s.SetPlayer(e); },
         false},
        {"a group keeping it out",
         [](Soldier& s, const PlayerPtr&, const GroupPtr& g) {
             static_cast<unit_testing::ListGroup&>(*g).AIFlags = 1u << 2;
             s.SetGroup(g);
         },
         false},
        {"a group sending it",
         [](Soldier& s, const PlayerPtr&, const GroupPtr& g) {
             static_cast<unit_testing::ListGroup&>(*g).AIFlags = 2u << 2;
             s.MicroAIBehaviour = 3;
             s.SetGroup(g);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto soldier = Trooper(here);
        soldier->MicroAIState = objects::Unit::MAS_Free;
        c.change(*soldier, enemy, group);
        EXPECT_EQ(trench->IsRecruitCandidate(*soldier, kTick), c.accepted);
        soldier->MicroAICommands.clear();
        soldier->LeaveGroup();
        Remove(soldier);
    }
    // Ordered lately: 200 ticks of a normal soldier must have passed.
    const auto soldier = Trooper(here);
    EXPECT_FALSE(trench->IsRecruitCandidate(*soldier, soldier->GetLastCommandTick() + 200));
    EXPECT_TRUE(trench->IsRecruitCandidate(*soldier, soldier->GetLastCommandTick() + 201));
    trench->SetPlayer(objects::GetNullPlayer());
    soldier->SetPlayer(enemy);
    EXPECT_TRUE(trench->IsRecruitCandidate(*soldier, kTick)) << "an ownerless trench takes anyone";
}

TEST_F(SoldierTrenches, TheTrenchCallsTheNearestWeightedSoldierFirstOfEquals) {
    const math::vec3 here = CellPoint(2, 2);
    struct Case {
        const char* name;
        float gunnerDistance; // along -x
        math::vec3 trooperOffset;
        bool trooperFirst; // made first, so first of equals
        bool gunnerChosen;
    };
    // Distances from the trench's own place.
    const Case cases[] = {
        {"a crew soldier counts twice as far", 5.0f, {6.0f, 0.0f, 0.0f}, false, false},
        {"unless it is much nearer", 3.0f, {6.0f, 0.0f, 0.0f}, false, true},
        {"equal values: the first collected", 2.0f, {2.0f, 0.0f, 2.0f}, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto trench = Line({here + math::vec3(0.0f, 0.0f, 12.0f)});
        const math::vec3 centre = trench->GetPosition();
        boost::intrusive_ptr<Soldier> trooper;
        if (c.trooperFirst) trooper = Trooper(centre + c.trooperOffset);
        auto gunner = Place<Soldier>(centre + math::vec3(-c.gunnerDistance, 0, 0), 0.0f, kGunner);
        gunner->SetPlayer(owner_);
        if (!c.trooperFirst) trooper = Trooper(centre + c.trooperOffset);
        GameTimer::Instance().SetCurrentTick(1000);
        trench->RecruitSoldiers();
        const auto called = c.gunnerChosen ? gunner : trooper;
        const auto left = c.gunnerChosen ? trooper : gunner;
        ASSERT_FALSE(called->MicroAICommands.empty());
        EXPECT_TRUE(dynamic_cast<objects::BoardToTrenchCommand*>(
                        called->MicroAICommands.front().get()) != nullptr);
        EXPECT_EQ(called->MicroAICommands.front()->GetOrderType(),
                  objects::order_types::kKindRoutine);
        EXPECT_TRUE(left->MicroAICommands.empty());
        // The next search waits 10 to 19 ticks.
        EXPECT_GE(trench->RecruitCountdown, 10);
        EXPECT_LT(trench->RecruitCountdown, 20);
        called->MicroAICommands.clear();
        Remove(trench);
        Remove(gunner);
        Remove(trooper);
    }
}

} // namespace
