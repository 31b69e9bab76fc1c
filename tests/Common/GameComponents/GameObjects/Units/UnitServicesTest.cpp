// The service orders and the supply micro-AI through the tick driver (game generator at state
// 1): who serves whom, the crew member who carries the goods, the boxes a truck puts down.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/World/Supply.h"
#include "Common/GameComponents/GameObjects/World/WorldKinds.h"
#include "ServiceWorld.h"

namespace {

using State = objects::GameObjectCommand::State;

class Services : public service_testing::ServiceWorld {
protected:
    template <class Order>
    static objects::GameObjectCommandPtr
    Give(objects::Unit& unit, const objects::GameObjectPtr& target,
         std::int32_t orderType = objects::order_types::kScript) {
        objects::GameObjectCommandPtr order(
            new Order(30, objects::ObjectPayload{target}, orderType));
        order->Add(unit, objects::AddMode::Replace);
        return order;
    }
    static objects::GameObjectCommandPtr UnloadAll(objects::Unit& unit) {
        objects::GameObjectCommandPtr order(
            new objects::UnloadAllCommand(31, objects::NoPayload{}, objects::order_types::kScript));
        order->Add(unit, objects::AddMode::Replace);
        return order;
    }
    // Ticks until the order leaves its running states, at most the limit.
    void RunUntilOver(const objects::GameObjectCommandPtr& order, int limit) {
        for (int tick = 0; tick < limit &&
                           (order->GetState() == State::New || order->GetState() == State::Running);
             ++tick)
            driver_.Step();
    }

    // An ambulance of one passenger seat that heals a point every fifth tick, at the point;
    // it looks for patients only when told.
    boost::intrusive_ptr<service_testing::PwVehicle> Ambulance(const math::vec3& point) {
        objects::VehicleDesc& desc = SupplierOf(kAmbulance);
        desc.Passengers = 1;
        desc.PassengersDescriptors.resize(1);
        desc.SupplyingRate = 0.2f;
        // The heal orders want something in stock.
        desc.Armament.Ammo2 = 10;
        auto ambulance = Supplier(kAmbulance, point);
        ambulance->CheckSupplyTimeout = 1000;
        return ambulance;
    }
    // A soldier of the own side at 3 of his 10, not looking for anything himself.
    boost::intrusive_ptr<path_testing::PwSoldier> Wounded(const math::vec3& point) {
        auto soldier = PlaceSoldier(point);
        soldier->SetPlayer(own_);
        soldier->Health = 3.0f;
        soldier->CheckMicroAITimeout = 1000;
        soldier->CheckGroupMAITimeout = 1000;
        soldier->CheckSupplyTimeout = 1000;
        return soldier;
    }
    // What the script function RemoveObject does to an object.
    static void RemoveAsScriptDoes(objects::GameObject& object) {
        object.Deactivate();
        object.SetFlags(objects::object_flags::kDying);
        map::GameMap::Instance().RemoveObject(objects::GameObjectPtr(&object));
    }
};

TEST_F(Services, AnAmmunitionTruckServesACustomerThroughItsCrewMember) {
    auto truck = Supplier(kAmmoTruck, {0, 0, 0});
    auto tank = Customer({8, 0, 0});
    tank->Armament.Ammo1 = 17;
    const objects::UnitPtr crew = objects::AsUnitPtr(truck->Crew.GetLastMember());
    ASSERT_TRUE(crew);
    const auto order = Give<objects::SupplyCommand>(*truck, tank);
    driver_.Step();
    EXPECT_EQ(truck->MicroAIState, objects::Unit::MAS_Service);
    EXPECT_TRUE(tank->RuntimeFlags & objects::runtime_flags::kSupplying);
    // Within the follow distance at once: the crew member walks out with the goods.
    driver_.Step();
    EXPECT_EQ(truck->GetUnloadedCrewRef().get(), crew.get());
    EXPECT_TRUE(crew->GameObjectFlags & objects::object_flags::kCrew);
    EXPECT_TRUE(crew->MicroAIFlags & objects::microai_flags::kUnloadingBoxes);
    RunUntilOver(order, 20);
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_EQ(tank->GetAmmo1(), 20);
    EXPECT_EQ(truck->Ammo, 85);
    // Back aboard, the service over.
    EXPECT_FALSE(truck->GetUnloadedCrewRef());
    EXPECT_TRUE(truck->Crew.Contains(crew.get()));
    EXPECT_FALSE(tank->RuntimeFlags & objects::runtime_flags::kSupplying);
    EXPECT_FALSE(truck->SuppliedObject);
}

// The crew member out with the goods stays his truck's whatever order reaches him: an order that
// cancels his own leaves him marked as the truck's man out, and he comes back aboard.
TEST_F(Services, ACrewMemberOutWithTheGoodsStaysHisTrucksThroughACancel) {
    namespace of = objects::object_flags;
    float row = 40.0f;
    for (const std::int32_t origin :
         {objects::order_types::kScript, objects::order_types::kInterface}) {
        SCOPED_TRACE(origin == objects::order_types::kScript ? "by a script" : "by the player");
        row += 20.0f;
        auto truck = Supplier(kAmmoTruck, {0, 0, row});
        auto tank = Customer({8, 0, row});
        tank->Armament.Ammo1 = 17;
        const objects::UnitPtr crew = objects::AsUnitPtr(truck->Crew.GetLastMember());
        ASSERT_TRUE(crew);
        const auto order = Give<objects::SupplyCommand>(*truck, tank);
        driver_.Run(2);
        ASSERT_EQ(truck->GetUnloadedCrewRef().get(), crew.get());
        objects::GameObjectCommandPtr cancel(new objects::CancelCommand(7, {}, origin));
        cancel->Add(*crew, objects::AddMode::Replace);
        for (int tick = 0; tick < 3; ++tick) {
            driver_.Step();
            if (truck->GetUnloadedCrewRef().get() != crew.get()) break;
            EXPECT_TRUE(crew->GameObjectFlags & of::kCrew) << "tick " << tick;
            EXPECT_TRUE(crew->MicroAIFlags & objects::microai_flags::kUnloadingBoxes);
            EXPECT_EQ(crew->MicroAIState, objects::Unit::MAS_Crew);
        }
        RunUntilOver(order, 40);
        EXPECT_EQ(order->GetState(), State::Done);
        EXPECT_EQ(tank->GetAmmo1(), 20);
        EXPECT_FALSE(truck->GetUnloadedCrewRef());
        EXPECT_TRUE(truck->Crew.Contains(crew.get()));
        EXPECT_EQ(crew->GetHolder(), truck);
    }
}

// A unit refilling itself at a supplier sends a crew member over for the goods. However the
// refill ends before it is over, for fuel as for rounds, he comes back aboard and the unit lets
// go of the supplier.
TEST_F(Services, ARefillCutShortCallsItsCrewMemberBack) {
    enum class End { SupplierKilled, SupplierRemoved, Cancelled };
    struct Case {
        const char* name;
        bool fuel;
        End end;
    };
    const Case cases[] = {
        {"fuel, the supplier killed", true, End::SupplierKilled},
        {"fuel, the supplier removed", true, End::SupplierRemoved},
        {"fuel, the order cancelled", true, End::Cancelled},
        {"rounds, the supplier killed", false, End::SupplierKilled},
        {"rounds, the order cancelled", false, End::Cancelled},
    };
    float row = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        row += 20.0f;
        const auto supplier = Supplier(c.fuel ? kFuelTruck : kAmmoTruck, {0, 0, row});
        // A supply unit with a crew member to send, short of what it fetches: a repair truck of
        // fuel, an ammunition truck of its stock.
        const auto unit = Supplier(c.fuel ? kRepairTruck : kAmmoTruck, {8, 0, row});
        unit->CheckSupplyTimeout = 1000;
        if (c.fuel) {
            unit->SetFuel(100.0f);
        } else {
            unit->Ammo = 0;
        }
        const objects::UnitPtr man = objects::AsUnitPtr(unit->Crew.GetLastMember());
        ASSERT_TRUE(man);
        objects::GameObjectCommandPtr order;
        if (c.fuel) {
            order = Give<objects::RefuelFromCommand>(*unit, supplier);
        } else {
            order = Give<objects::SupplyFromCommand>(*unit, supplier);
        }
        for (int tick = 0; tick < 20 && !unit->GetUnloadedCrewRef(); ++tick)
            driver_.Step();
        ASSERT_EQ(unit->GetUnloadedCrewRef(), man);
        driver_.Step();
        ASSERT_EQ(order->GetState(), State::Running) << "still fetching";

        switch (c.end) {
            case End::SupplierKilled:
                supplier->Die(objects::GameObject::Remains::Without);
                break;
            case End::SupplierRemoved:
                RemoveAsScriptDoes(*supplier);
                break;
            case End::Cancelled: {
                objects::GameObjectCommandPtr cancel(
                    new objects::CancelCommand(7, {}, objects::order_types::kInterface));
                cancel->Add(*unit, objects::AddMode::Replace);
                break;
            }
        }
        driver_.Run(2);
        EXPECT_NE(order->GetState(), State::Running);
        EXPECT_FALSE(unit->GetUnloadedCrewRef());
        EXPECT_TRUE(unit->Crew.Contains(man.get())) << "back aboard";
        EXPECT_EQ(man->GetHolder(), unit);
        EXPECT_FALSE(man->MicroAIFlags & objects::microai_flags::kUnloadingBoxes);
        EXPECT_FALSE(unit->SuppliedObject);
    }
}

// An ambulance takes the patient aboard, healing him by itself or by order. However the heal
// ends, or however the ambulance leaves play, a living patient is put out where he stands,
// free and of his side, and another ambulance heals him; a dead or removed one only leaves his
// seat, and stays off the map.
TEST_F(Services, AnAmbulanceLetsGoOfThePatientItCarriesHoweverTheHealEnds) {
    namespace of = objects::object_flags;
    using End = std::function<void(objects::Unit & ambulance, objects::Unit & patient)>;
    const auto move = [](std::int32_t orderType) {
        return [orderType](objects::Unit& ambulance, objects::Unit&) {
            objects::GameObjectCommandPtr order(new objects::ChangeDislocationCommand(
                11, {ambulance.GetPosition() + math::vec3(100.0f, 0.0f, 0.0f), 0.0f}, orderType));
            order->Add(ambulance, objects::AddMode::Replace);
        };
    };
    struct Case {
        const char* name;
        End end;
        bool patientLives;
        bool ambulanceStays;
    };
    const Case cases[] = {
        {"the player moves the ambulance", move(objects::order_types::kInterface), true, true},
        {"a script moves the ambulance", move(objects::order_types::kScript), true, true},
        {"a script makes the ambulance disappear",
         [](objects::Unit& ambulance, objects::Unit&) { ambulance.Disappear(); }, true, false},
        {"a script removes the ambulance",
         [](objects::Unit& ambulance, objects::Unit&) { RemoveAsScriptDoes(ambulance); }, true,
         false},
        {"the ambulance is destroyed",
         [](objects::Unit& ambulance, objects::Unit&) {
             ambulance.Die(objects::GameObject::Remains::Without);
         },
         true, false},
        {"the patient is killed",
         [](objects::Unit&, objects::Unit& patient) {
             patient.Die(objects::GameObject::Remains::With);
         },
         false, true},
        {"a script makes the patient disappear",
         [](objects::Unit&, objects::Unit& patient) { patient.Disappear(); }, false, true},
        {"a script removes the patient",
         [](objects::Unit&, objects::Unit& patient) { RemoveAsScriptDoes(patient); }, false, true}};
    float row = -107.0f;
    for (const bool byOrder : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(byOrder ? "a heal order" : "its own heal");
            row += 12.0f;
            auto ambulance = Ambulance({-80, 0, row});
            auto patient = Wounded({-75, 0, row});
            if (byOrder) {
                Give<objects::HealCommand>(*ambulance, patient);
            } else {
                ambulance->StartSupplyWith(patient);
            }
            for (int tick = 0; tick < 5 && !ambulance->Passengers.Contains(patient.get()); ++tick)
                driver_.Step();
            ASSERT_TRUE(ambulance->Passengers.Contains(patient.get()));
            ASSERT_TRUE(patient->GameObjectFlags & of::kPassenger);

            c.end(*ambulance, *patient);
            driver_.Run(c.ambulanceStays ? 200 : 2);
            EXPECT_FALSE(ambulance->Passengers.Contains(patient.get()));
            EXPECT_EQ(ambulance->Passengers.GetCount(), 0);
            if (c.ambulanceStays) {
                EXPECT_FALSE(ambulance->SuppliedObject);
                EXPECT_FALSE(ambulance->CarriesSuppliedObject);
            }
            if (!c.patientLives) {
                EXPECT_TRUE(patient->IsDyingOrDead());
                EXPECT_FALSE(patient->GameObjectFlags & (of::kPassenger | of::kInContainer));
                EXPECT_FALSE(map_.GetAllObjects().Contains(*patient));
                continue;
            }
            EXPECT_FALSE(patient->IsDyingOrDead());
            EXPECT_FALSE(patient->GetHolder());
            EXPECT_FALSE(patient->GameObjectFlags &
                         (of::kPassenger | of::kInContainer | of::kCrew));
            EXPECT_EQ(patient->GetPlayer(), own_);
            EXPECT_TRUE(map_.GetAllObjects().Contains(*patient)) << "he stands on the map";
            if (c.ambulanceStays) {
                EXPECT_GT((ambulance->GetPosition() - patient->GetPosition()).Length(), 20.0f)
                    << "the ambulance drove off without him";
            }
            // Another ambulance heals him where he stands, and lets him go again.
            EXPECT_LT(patient->Health, patient->GetMaxHealth());
            auto other = Ambulance(patient->GetPosition() + math::vec3(5.0f, 0.0f, 0.0f));
            const auto heal = Give<objects::HealCommand>(*other, patient);
            RunUntilOver(heal, 200);
            EXPECT_EQ(heal->GetState(), State::Done);
            EXPECT_EQ(patient->Health, patient->GetMaxHealth());
            EXPECT_FALSE(other->Passengers.Contains(patient.get()));
            EXPECT_FALSE(patient->GameObjectFlags & of::kPassenger);
        }
    }
}

// An ambulance that takes its patient aboard, by itself or by order, is his container for as long
// as it lists him among its passengers: he stays on the map, at his seat, marked as inside, and a
// death or a removal aboard finds the holder to leave. Healed, he is put out with no holder.
TEST_F(Services, AnAmbulanceIsTheContainerOfThePatientItCarries) {
    namespace of = objects::object_flags;
    float row = -150.0f;
    for (const bool byOrder : {false, true}) {
        SCOPED_TRACE(byOrder ? "a heal order" : "its own heal");
        row += 12.0f;
        auto ambulance = Ambulance({-80, 0, row});
        auto patient = Wounded({-75, 0, row});
        if (byOrder) {
            Give<objects::HealCommand>(*ambulance, patient);
        } else {
            ambulance->StartSupplyWith(patient);
        }
        int aboard = 0;
        int held = 0;
        for (int tick = 0; tick < 200 && patient->Health < patient->GetMaxHealth(); ++tick) {
            driver_.Step();
            if (!ambulance->Passengers.Contains(patient.get())) continue;
            ++aboard;
            if (patient->GetHolder() == ambulance) ++held;
            EXPECT_TRUE(patient->GameObjectFlags & of::kInContainer);
            EXPECT_TRUE(map_.GetAllObjects().Contains(*patient)) << "he stays on the map";
            EXPECT_LT((patient->GetPosition() - ambulance->GetPosition()).Length(), 0.01f)
                << "at his seat";
        }
        EXPECT_GT(aboard, 0);
        EXPECT_EQ(held, aboard) << "the ambulance that lists him is his container";
        driver_.Run(2);
        EXPECT_EQ(patient->Health, patient->GetMaxHealth());
        EXPECT_FALSE(ambulance->Passengers.Contains(patient.get()));
        EXPECT_FALSE(patient->GetHolder());
        EXPECT_FALSE(patient->GameObjectFlags & (of::kPassenger | of::kInContainer));
    }
}

// An ambulance that chose a wounded soldier who then boards another carrier gives him up when it
// comes to him: it takes aboard nobody another holder holds, and its service ends.
TEST_F(Services, AnAmbulanceGivesUpAPatientWhoBoardedAnotherCarrier) {
    float row = 10.0f;
    for (const bool byOrder : {false, true}) {
        SCOPED_TRACE(byOrder ? "a heal order" : "its own heal");
        row += 20.0f;
        auto ambulance = Ambulance({-80, 0, row});
        auto patient = Wounded({-75, 0, row});
        auto carrier = Ambulance({-75, 0, row});
        objects::GameObjectCommandPtr heal;
        if (byOrder) {
            heal = Give<objects::HealCommand>(*ambulance, patient);
        } else {
            ambulance->StartSupplyWith(patient);
        }
        // He gets into the carrier as a finished boarding puts him.
        carrier->InsertPassenger(patient);
        patient->EnterContainer(carrier->GetCurrentMatrix(), carrier);
        for (int tick = 0; tick < 20; ++tick) {
            driver_.Step();
            ASSERT_FALSE(ambulance->Passengers.Contains(patient.get())) << "tick " << tick;
        }
        EXPECT_FALSE(ambulance->Passengers.Contains(patient.get()));
        EXPECT_TRUE(carrier->Passengers.Contains(patient.get()));
        EXPECT_EQ(patient->GetHolder(), carrier);
        EXPECT_FALSE(ambulance->SuppliedObject);
        EXPECT_FALSE(ambulance->CarriesSuppliedObject);
        if (byOrder) { EXPECT_NE(heal->GetState(), State::Running); }
    }
}

// An ambulance whose seats are taken heals the patient where he stands, by itself or by order:
// it carries no one beyond its seats.
TEST_F(Services, AFullAmbulanceHealsThePatientWhereHeStands) {
    float row = -60.0f;
    for (const bool byOrder : {false, true}) {
        SCOPED_TRACE(byOrder ? "a heal order" : "its own heal");
        row += 30.0f;
        auto ambulance = Ambulance({-80, 0, row});
        auto rider = Wounded({-80, 0, row});
        ambulance->InsertPassenger(rider);
        auto patient = Wounded({-75, 0, row});
        objects::GameObjectCommandPtr heal;
        if (byOrder) {
            heal = Give<objects::HealCommand>(*ambulance, patient);
        } else {
            ambulance->StartSupplyWith(patient);
        }
        const math::vec3 stands = patient->GetPosition();
        bool aboard = false;
        for (int tick = 0; tick < 100 && patient->Health < patient->GetMaxHealth(); ++tick) {
            driver_.Step();
            aboard = aboard || ambulance->Passengers.Contains(patient.get()) ||
                     (patient->GameObjectFlags & objects::object_flags::kPassenger);
        }
        EXPECT_FALSE(aboard);
        EXPECT_EQ(patient->Health, patient->GetMaxHealth());
        EXPECT_EQ(patient->GetPosition(), stands);
        EXPECT_EQ(ambulance->Passengers.GetCount(), 1);
        EXPECT_TRUE(ambulance->Passengers.Contains(rider.get()));
        driver_.Run(2);
        if (byOrder) {
            EXPECT_EQ(heal->GetState(), State::Done);
        } else {
            EXPECT_FALSE(ambulance->SuppliedObject);
        }
        EXPECT_EQ(ambulance->Passengers.GetCount(), 1);
    }
}

TEST_F(Services, ServingOrdersRefuseWhatTheyCannotServe) {
    auto fuelTruck = Supplier(kFuelTruck, {0, 0, 0});
    auto ammoTruck = Supplier(kAmmoTruck, {0, 0, 20});
    auto tank = Customer({8, 0, 0});
    struct Case {
        const char* name;
        objects::GameObjectCommandPtr order;
        State state;
    };
    // A full customer is served at once; the wrong supplier type and the supplier itself fail.
    const Case cases[] = {
        {"full tank", Give<objects::RefuelCommand>(*fuelTruck, tank), State::Done},
        {"wrong type", Give<objects::RefuelCommand>(*ammoTruck, tank), State::Failed},
        {"itself", Give<objects::SupplyCommand>(*tank, tank), State::Failed}};
    driver_.Step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.order->GetState(), c.state);
    }
    // The ended orders leave their queues (the tank's own order holds the tank).
    driver_.Step();
    EXPECT_TRUE(tank->MicroAICommands.empty());
}

TEST_F(Services, ASupplyUnitWithoutCrewRefusesInsteadOfThrowing) {
    const testing_support::LogCapture log;
    auto truck = Supplier(kAmmoTruck, {0, 0, 0});
    truck->Crew.Members.clear();
    auto tank = Customer({8, 0, 0});
    tank->Armament.Ammo1 = 10;
    const auto order = Give<objects::SupplyCommand>(*truck, tank);
    driver_.Run(3);
    EXPECT_EQ(order->GetState(), State::Failed);
    EXPECT_EQ(tank->GetAmmo1(), 10);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("Incorrect unload supplying crew: unit(", 0), 0u);

    // The automatic service stops and the truck is free again.
    auto other = Supplier(kAmmoTruck, {0, 0, 30});
    other->Crew.Members.clear();
    auto customer = Customer({8, 0, 30});
    other->StartSupplyWith(customer);
    other->OnCallback(objects::callback_kinds::kSupply, 2, 0);
    EXPECT_EQ(other->MicroAIState, objects::Unit::MAS_Free);
    EXPECT_FALSE(other->SuppliedObject);
}

TEST_F(Services, TheSupplyAIServesTheNearestCustomerInItsReach) {
    struct Case {
        const char* name;
        const wchar_t* supplier;
        std::int32_t behaviour;
        float distance;
        bool served;
    };
    // Repair reaches 25 / 50 / 75 by behaviour; the others the alarm range (40) x 1 / 2 / 3.
    const Case cases[] = {{"cautious repair", kRepairTruck, 3, 40.0f, false},
                          {"normal repair", kRepairTruck, 2, 40.0f, true},
                          {"normal repair far", kRepairTruck, 2, 60.0f, false},
                          {"aggressive repair", kRepairTruck, 1, 60.0f, true},
                          {"normal fuel", kFuelTruck, 2, 60.0f, true},
                          {"cautious fuel", kFuelTruck, 3, 60.0f, false}};
    float row = -100.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        row += 30.0f;
        auto truck = Supplier(c.supplier, {-100, 0, row});
        truck->MicroAIBehaviour = c.behaviour;
        truck->CheckSupplyTimeout = 0;
        auto tank = Customer({-100 + c.distance, 0, row});
        tank->Health = 10.0f;
        tank->Fuel = 1.0f;
        truck->UpdateSupplyAI();
        EXPECT_EQ(truck->SuppliedObject.get() == tank.get(), c.served);
        if (c.served) { EXPECT_EQ(truck->MicroAIState, objects::Unit::MAS_Service); }
        truck->StopSupplying();
        truck->MicroAIState = objects::Unit::MAS_Free;
        tank->Health = tank->GetMaxHealth();
        tank->Fuel = tank->GetMaxFuel();
    }
}

// The search visits only the player's units near its home, through the list's placement grid:
// among many customers, a few moved or damaged since it last looked and many at equal
// distances, it chooses what a walk of the whole list chooses, the nearest customer in need
// within reach and the first listed of equals.
TEST_F(Services, TheSupplyAIChoosesAsAWalkOfThePlayersWholeList) {
    auto truck = Supplier(kRepairTruck, {0, 0, 0});
    truck->MicroAIBehaviour = 2;
    const float reach = 50.0f;
    std::mt19937 random(23);
    // Mirrored points on a coarse lattice, so that equal distances are common.
    std::uniform_int_distribution<int> step(-6, 6);
    const auto anyPoint = [&] {
        return math::vec3(10.0f * static_cast<float>(step(random)), 0.0f,
                          10.0f * static_cast<float>(step(random)));
    };
    std::vector<objects::UnitPtr> customers;
    for (int i = 0; i < 60; ++i)
        customers.push_back(Customer(anyPoint()));
    const auto walkChoice = [&] {
        objects::GameObjectPtr best;
        float bestDistance = reach * reach;
        for (const objects::GameObjectPtr& object : own_->GetObjects()) {
            const bool customer =
                std::find(customers.begin(), customers.end(), object) != customers.end();
            if (!customer || !(object->Health < 0.9f * object->GetMaxHealth())) continue;
            const float distance = (object->GetPosition() - truck->Dislocation).LengthSquared();
            if (distance + math::EPSILON < bestDistance) {
                bestDistance = distance;
                best = object;
            }
        }
        return best;
    };
    std::uniform_int_distribution<std::size_t> pick(0, customers.size() - 1);
    std::bernoulli_distribution damaged(0.3);
    int served = 0;
    for (int trial = 0; trial < 150; ++trial) {
        for (int i = 0; i < 4; ++i) {
            objects::Unit& customer = *customers[pick(random)];
            customer.NextStateRef().Transformation.SetPosition(anyPoint());
            customer.MarkStateChanged();
            customer.ApplyChanges();
            customer.Health = damaged(random) ? 10.0f : customer.GetMaxHealth();
        }
        const objects::GameObjectPtr expected = walkChoice();
        truck->CheckSupplyTimeout = 0;
        truck->UpdateSupplyAI();
        EXPECT_EQ(truck->SuppliedObject, expected) << "trial " << trial;
        served += truck->SuppliedObject ? 1 : 0;
        truck->StopSupplying();
        truck->MicroAIState = objects::Unit::MAS_Free;
    }
    // The trials chose someone often, and not always.
    EXPECT_GT(served, 20);
    EXPECT_LT(served, 150);
}

TEST_F(Services, TheSupplyAIGoesHomeAndRefillsBeforeServing) {
    auto truck = Supplier(kAmmoTruck, {0, 0, 0});
    auto tank = Customer({10, 0, 0});
    tank->Armament.Ammo1 = 0;
    auto depot = Place<objects::Supply>({-15, 0, 0}, 0.0f, kAmmoBox);
    depot->Ammo = 5;
    // Beyond a quarter of the alarm range from home: it drives back first.
    truck->Dislocation = {-20, 0, 0};
    truck->CheckSupplyTimeout = 0;
    truck->UpdateSupplyAI();
    EXPECT_FALSE(truck->SuppliedObject);
    EXPECT_TRUE(truck->MovingFlags & objects::moving_flags::kMoving);
    truck->StopMoving();
    // At home with 10 % of its stock: the depot comes before the customer.
    truck->Dislocation = {0, 0, 0};
    truck->Ammo = 10;
    truck->UpdateSupplyAI();
    EXPECT_EQ(truck->SuppliedObject.get(), depot.get());
    truck->StopSupplying();
    truck->Ammo = 11;
    truck->UpdateSupplyAI();
    EXPECT_EQ(truck->SuppliedObject.get(), tank.get());
}

TEST_F(Services, AnAutomaticServiceEndsWhenTheCustomerStartsItsEngine) {
    auto truck = Supplier(kFuelTruck, {0, 0, 0});
    auto tank = Customer({8, 0, 0});
    tank->Fuel = 1.0f;
    truck->StartSupplyWith(tank);
    driver_.Run(3);
    EXPECT_GT(tank->Fuel, 1.0f);
    EXPECT_TRUE(truck->GetUnloadedCrewRef());
    tank->StartEngine();
    driver_.Step();
    EXPECT_FALSE(truck->SuppliedObject);
    EXPECT_EQ(truck->MicroAIState, objects::Unit::MAS_Free);
    EXPECT_FALSE(truck->GetUnloadedCrewRef());
}

TEST_F(Services, AMoveOrderEndsAPendingSupplyFirst) {
    auto truck = Supplier(kFuelTruck, {0, 0, 0});
    auto tank = Customer({30, 0, 0});
    tank->Fuel = 1.0f;
    truck->StartSupplyWith(tank);
    truck->MicroAIState = objects::Unit::MAS_MoveByOrder;
    driver_.Step();
    EXPECT_FALSE(truck->Callbacks & objects::callback_kinds::kSupply);
    EXPECT_FALSE(truck->SuppliedObject);
    EXPECT_EQ(truck->MicroAIState, objects::Unit::MAS_Free);
}

TEST_F(Services, ATruckPutsDownABoxOfWhatItCanSpareAndFillsIt) {
    struct Case {
        const wchar_t* truck;
        float fuel;
        std::int32_t ammo;
        float fuelLeft;
        std::int32_t ammoLeft;
    };
    // The ammunition box of 10 keeps 10 - trunc(7) = 3; the fuel box of 100 keeps 70. Then the
    // truck tops the box up at its rate, a whole portion even when the box takes less.
    for (const Case c :
         {Case{kAmmoTruck, 300.0f, 97, 300.0f, 89}, Case{kFuelTruck, 230.0f, 100, 200.0f, 100}}) {
        SCOPED_TRACE(c.fuel);
        auto truck = Supplier(c.truck, {0, 0, 0});
        const auto order = UnloadAll(*truck);
        driver_.Step();
        EXPECT_TRUE(truck->MicroAIFlags & objects::microai_flags::kUnloadingBoxes);
        driver_.Step();
        EXPECT_TRUE(truck->GetUnloadedCrewRef());
        driver_.Run(18);
        EXPECT_FALSE(truck->SuppliedObject);
        driver_.Step();
        ASSERT_TRUE(truck->SuppliedObject);
        const objects::GameObjectPtr box = truck->SuppliedObject;
        EXPECT_EQ(truck->Fuel, c.fuel);
        EXPECT_EQ(truck->Ammo, c.ammo);
        EXPECT_EQ(box->Fuel + float(box->Ammo), 300.0f - c.fuel + 100.0f - float(c.ammo));
        RunUntilOver(order, 40);
        EXPECT_EQ(order->GetState(), State::Done);
        EXPECT_EQ(truck->Fuel, c.fuelLeft);
        EXPECT_EQ(truck->Ammo, c.ammoLeft);
        EXPECT_EQ(box->Fuel, box->GetMaxFuel());
        EXPECT_EQ(box->Ammo, box->GetMaxAmmo());
        EXPECT_FALSE(truck->MicroAIFlags & objects::microai_flags::kUnloadingBoxes);
        EXPECT_FALSE(truck->GetUnloadedCrewRef());
        EXPECT_EQ(truck->Crew.GetCount(), 1);
        Remove(box);
        Remove(truck);
    }
}

TEST_F(Services, ABoxThatCannotBeMadeFailsTheOrder) {
    const testing_support::LogCapture log;
    auto truck = Supplier(kAmmoTruck, {0, 0, 0});
    SupplierOf(kAmmoTruck).AmmoBoxesDesc = L"Supplies/missing.dsc";
    const auto order = UnloadAll(*truck);
    driver_.Run(21);
    EXPECT_EQ(order->GetState(), State::Failed);
    EXPECT_EQ(truck->Ammo, 100);
    EXPECT_FALSE(truck->GetUnloadedCrewRef());
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(
        log.Lines().back().rfind("Incorrect AmmoBoxesDesc(Supplies/missing.dsc) for Unit(", 0), 0u);
}

// The boxes on the truck show its stock: when its cargo blows up with it, they are gone.
TEST_F(Services, AnAmmunitionTruckWhoseCargoBlowsUpShowsNoBoxes) {
    constexpr const wchar_t* kBlast = L"Detonations/cargo.dsc";
    world_.WriteDesc(kBlast, new objects::DetonationDesc);
    objects::VehicleDesc& desc = SupplierOf(kAmmoTruck);
    desc.CargoExplosionDesc = kBlast;
    desc.ModelFile = L"ammotruck.xmdl";
    desc_testing::ModelShape shape;
    shape.groups = {L"boxes_01", L"boxes_02", L"boxes_03", L"boxes_04"};
    object_testing::WorldKinds::GiveModel(kAmmoTruck, shape);
    auto truck = Supplier(kAmmoTruck, {0, 0, 0});
    const auto boxesShown = [&] {
        int shown = 0;
        for (const int group : desc.AmmoBoxGroups)
            shown += truck->GetModel().IsGroupVisible(group) ? 1 : 0;
        return shown;
    };
    ASSERT_EQ(truck->CargoLevel, 4);
    ASSERT_EQ(boxesShown(), 4);
    truck->Die(objects::GameObject::Remains::Without);
    EXPECT_EQ(truck->Ammo, 0);
    EXPECT_EQ(truck->CargoLevel, 0);
    EXPECT_EQ(boxesShown(), 0);
}

// A customer walled in by ground no truck crosses: the approach gets no nearer, whether the
// truck drives on its own (repair) or follows its customer (fuel, ammunition). The order fails
// instead of waiting for ever, the truck at rest again and the customer no more marked served.
TEST_F(Services, AServiceWhoseApproachGetsNoNearerFails) {
    const struct {
        const char* name;
        const wchar_t* truck;
        objects::GameObjectCommandPtr (*give)(objects::Unit& truck,
                                              const objects::GameObjectPtr& customer);
    } cases[] = {
        {"an ammunition truck follows", kAmmoTruck,
         [](objects::Unit& t, const objects::GameObjectPtr& c) {
             return Give<objects::SupplyCommand>(t, c);
         }},
        {"a fuel truck follows and drives", kFuelTruck,
         [](objects::Unit& t, const objects::GameObjectPtr& c) {
             return Give<objects::RefuelCommand>(t, c);
         }},
        {"a repair truck drives", kRepairTruck,
         [](objects::Unit& t, const objects::GameObjectPtr& c) {
             return Give<objects::RepairCommand>(t, c);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int column = 2; column <= 4; ++column)
            for (int row = 2; row <= 4; ++row)
                if (column != 3 || row != 3) CellAt(column, row).VehiclePassability = 100;
        auto truck = Supplier(c.truck, CellPoint(0, 0));
        truck->AbilityFlags |=
            objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
        auto tank = Customer(CellPoint(3, 3));
        tank->Armament.Ammo1 = 10;
        tank->Fuel = 1.0f;
        tank->Health = 10.0f;
        const objects::GameObjectCommandPtr order = c.give(*truck, tank);
        RunUntilOver(order, 1000);
        EXPECT_EQ(order->GetState(), State::Failed);
        EXPECT_NE(truck->MicroAIState, objects::Unit::MAS_Service);
        EXPECT_FALSE(tank->RuntimeFlags & objects::runtime_flags::kSupplying);
        EXPECT_FALSE(truck->GetUnloadedCrewRef()) << "no crew member went out";
        Remove(truck);
        Remove(tank);
        for (int column = 2; column <= 4; ++column)
            for (int row = 2; row <= 4; ++row)
                CellAt(column, row).VehiclePassability = 10;
    }
}

// A tank sent to refill at an ammunition truck that drives on a little: its movement ends near
// where the truck stood, out of reach of where it stands now, and it sets out again for the
// truck, refills there and the order ends, instead of waiting for good where the truck was. (All
// in one cell of the test map: a truck closes the whole cell it stands in to others' paths.)
// A fuel truck and a repair truck serving each other let go of each other however they leave
// play for good: a mission released with them in the middle of it must not leave the two
// holding each other.
TEST_F(Services, TwoTrucksServingEachOtherLetEachOtherGoWhenTheyLeavePlayForGood) {
    using Leave = std::function<void(objects::Unit & truck)>;
    struct Case {
        const char* name;
        Leave leave;
    };
    const Case cases[] = {
        {"the mission is released", [](objects::Unit& truck) { truck.Deactivate(); }},
        {"a script removes them", [](objects::Unit& truck) { RemoveAsScriptDoes(truck); }},
        {"a script makes them disappear", [](objects::Unit& truck) { truck.Disappear(); }},
        {"they are destroyed",
         [](objects::Unit& truck) { truck.Die(objects::GameObject::Remains::Without); }}};
    float row = -107.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        row += 12.0f;
        auto fuel = Supplier(kFuelTruck, {-80, 0, row});
        auto repair = Supplier(kRepairTruck, {-74, 0, row});
        fuel->Health = 40.0f;
        repair->Fuel = 10.0f;
        fuel->StartSupplyWith(repair);
        repair->StartSupplyWith(fuel);
        driver_.Run(3);
        ASSERT_EQ(fuel->SuppliedObject, objects::GameObjectPtr(repair));
        ASSERT_EQ(repair->SuppliedObject, objects::GameObjectPtr(fuel));
        c.leave(*fuel);
        c.leave(*repair);
        EXPECT_FALSE(fuel->SuppliedObject);
        EXPECT_FALSE(repair->SuppliedObject);
        EXPECT_FALSE(fuel->RuntimeFlags & objects::runtime_flags::kSupplying);
        EXPECT_FALSE(repair->RuntimeFlags & objects::runtime_flags::kSupplying);
        driver_.Step();
    }
}

TEST_F(Services, ARefillSetsOutAgainAfterASupplierThatDroveOn) {
    unit_testing::UnitWorld::TruckDesc().DistanceToDestination = 2.0f;
    SupplierOf(kAmmoTruck).DistanceToDestination = 2.0f;
    const math::vec3 centre = CellPoint(1, 1);
    auto truck = Supplier(kAmmoTruck, centre + math::vec3(4.0f, 0.0f, 0.0f));
    truck->AbilityFlags |= objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
    auto tank = Customer(centre - math::vec3(16.0f, 0.0f, 0.0f));
    tank->AbilityFlags |= objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
    tank->Armament.Ammo1 = 10;
    // The crew member who fetches the rounds.
    tank->InsertCrewMember(unit_testing::UnitWorld::MakeSoldier());
    const float reach = tank->GetSupplyDistance(*truck);
    const auto order = Give<objects::SupplyFromCommand>(*tank, truck);
    driver_.Step();
    ASSERT_EQ(order->GetState(), State::Running);
    ASSERT_TRUE(tank->MovingFlags & objects::moving_flags::kMoving);
    // The truck drives on while the tank is on its way.
    const math::vec3 on = centre + math::vec3(15.0f, 0.0f, 0.0f);
    const objects::GameObjectCommandPtr drive(new objects::ChangeDislocationCommand(
        11, objects::MovePayload{on, 0.0f}, objects::order_types::kScript));
    drive->Add(*truck, objects::AddMode::Replace);
    RunUntilOver(drive, 500);
    ASSERT_EQ(drive->GetState(), State::Done);
    ASSERT_GT(math::Distance(tank->GetPosition(), truck->GetPosition()), reach)
        << "out of reach of the truck where it stands now";
    RunUntilOver(order, 1000);
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_EQ(tank->GetAmmo1(), 20);
    EXPECT_LE(math::Distance(tank->GetPosition(), truck->GetPosition()), reach + math::EPSILON);
}

// A tank sent to refill at an ammunition truck whose cell it can never enter (a truck closes the
// whole cell it stands in to others' paths) comes no nearer than the next cell, however it is
// moved about meanwhile, here back to where it set out each time it gets there: the order fails
// after the bound instead of waiting for good, and no crew member goes out.
TEST_F(Services, ARefillThatGetsNoNearerFailsThoughTheUnitIsMovedAbout) {
    auto truck = Supplier(kAmmoTruck, CellPoint(3, 3));
    const math::vec3 start = CellPoint(0, 3);
    auto tank = Customer(start);
    tank->AbilityFlags |= objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
    tank->Armament.Ammo1 = 10;
    // The crew member who would fetch the rounds.
    tank->InsertCrewMember(unit_testing::UnitWorld::MakeSoldier());
    const float reach = tank->GetSupplyDistance(*truck);
    const float nextCell = math::Distance(start, truck->GetPosition()) / 2.0f;
    ASSERT_GT(nextCell, reach);
    const auto order = Give<objects::SupplyFromCommand>(*tank, truck);
    int movedBack = 0;
    for (int tick = 0;
         tick < 2000 && (order->GetState() == State::New || order->GetState() == State::Running);
         ++tick) {
        driver_.Step();
        if (math::Distance(tank->GetPosition(), truck->GetPosition()) > nextCell) continue;
        tank->CurrentStateRef().Transformation.SetPosition(start);
        tank->NextStateRef().Transformation.SetPosition(start);
        ++movedBack;
    }
    ASSERT_GT(movedBack, 1) << "it got there again and again";
    EXPECT_EQ(order->GetState(), State::Failed);
    EXPECT_NE(tank->MicroAIState, objects::Unit::MAS_Service);
    EXPECT_FALSE(tank->GetUnloadedCrewRef());
    EXPECT_EQ(tank->GetAmmo1(), 10);
}

} // namespace
