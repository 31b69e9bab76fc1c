// Missions of real unit kinds saved in the middle of a service (a fuel truck's crew member out
// with the fuel, the tractor half full; an ambulance with its patient aboard, or full and
// healing him where he stands), after the truck's death with its crew member out or the
// patient's death aboard, and in the middle of a hitch (the tractor on its way to the gun) are
// loaded and saved by the built tool as they were saved here, and loaded again here where they
// were; a truck loaded with its crew member out lets him go when it is destroyed, and a patient
// listed before his ambulance sits aboard as the load seats him.
#include <cstdint>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SupplyDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TrenchDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/Units/ArmamentFixture.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "MissionScriptEval.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

constexpr const wchar_t* kMsTractor = L"Units/tractor.dsc";
constexpr const wchar_t* kMsFuelTruck = L"Units/fueltruck.dsc";
constexpr const wchar_t* kMsRepairTruck = L"Units/repairtruck.dsc";
constexpr const wchar_t* kMsGun = L"Units/pak.dsc";
constexpr const wchar_t* kMsLoader = L"Units/loader.dsc";
constexpr const wchar_t* kMsBox = L"Supplies/fuelbox.dsc";
constexpr const wchar_t* kMsAmbulance = L"Units/ambulance.dsc";
constexpr const wchar_t* kMsWalker = L"Units/walker.dsc";
constexpr const wchar_t* kMsTrench = L"Trenches/line.dsc";

class MissionSupplyToolResave : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override {
        WriteCrewSoldier(kMsLoader, L"Loader", L"loader.xmdl");
        boost::intrusive_ptr<objects::SupplyDesc> box(new objects::SupplyDesc);
        box->SupplyType = 1;
        box->Fuel = 100;
        WriteDesc(kMsBox, box);

        // The tractor tows: its hitch and the gun's are the models' connector locators.
        SaveConnectorModel(L"tractor.xmdl", {-3.0f, 0.0f, 0.0f});
        SaveConnectorModel(L"pak.xmdl", {-2.0f, 0.0f, 0.0f});
        WriteDesc(kMsTractor, BackingTractorDesc());

        boost::intrusive_ptr<objects::VehicleDesc> truck = TractorDesc();
        truck->Name = L"Fuel truck";
        truck->Fuel = 300;
        truck->Crew = 1;
        truck->CrewDescName = kMsLoader;
        truck->CrewDescriptors.resize(1);
        truck->SupplyType = 1;
        truck->SupplyingRate = 2.0f;
        truck->AmmoBoxesDesc = kMsBox;
        truck->BoundingRadius = 3.0f;
        WriteDesc(kMsFuelTruck, truck);

        // An ambulance of one seat that heals a point every fifth tick. Its orders to heal want
        // something in its armament's second stock, which only an armament with guns keeps.
        boost::intrusive_ptr<objects::VehicleDesc> ambulance = TractorDesc();
        ambulance->Name = L"Ambulance";
        ambulance->ModelFile = L"ambulance.xmdl";
        ambulance->Armament = armament_testing::ArmamentTestDesc();
        boost::intrusive_ptr<models::Model> model = armament_testing::ArmamentTestModel();
        model->Box = math::box(math::vec3::ZERO, {2.0f, 1.0f, 1.5f});
        models::SaveModelFile(model, L"ambulance.xmdl");
        ambulance->Ammo = 100;
        ambulance->Crew = 1;
        ambulance->CrewDescName = kMsLoader;
        ambulance->CrewDescriptors.resize(1);
        ambulance->Passengers = 1;
        ambulance->PassengersDescriptors.resize(1);
        ambulance->SupplyType = 4;
        ambulance->SupplyingRate = 0.2f;
        ambulance->AlarmRange = 40.0f;
        ambulance->BoundingRadius = 3.0f;
        WriteDesc(kMsAmbulance, ambulance);

        WriteDesc(kMsWalker, WalkingSoldierDesc(L"Walker", L"loader.xmdl"));
        boost::intrusive_ptr<objects::TrenchDesc> trench(new objects::TrenchDesc);
        trench->BoundingRadius = 2.0f;
        WriteDesc(kMsTrench, trench);

        boost::intrusive_ptr<objects::CannonDesc> gun = HitchedGunDesc(kMsLoader);
        for (auto& terrain : gun->TerrainDescriptors)
            terrain.MaxSpeed = 0.1f;
        WriteDesc(kMsGun, gun);
    }

    // The mission of the fuel truck (id 1, its crew member id 2) beside the tractor (id 3),
    // loaded on open ground with the game generator at state 1; truck_ and tractor_ found.
    void LoadRefuelMission() {
        WriteMission([](const PlayerPtr& player) {
            return std::vector<objects::GameObjectPtr>{
                MakeObject(kMsFuelTruck, {20, 0, 20}, player),
                MakeObject(kMsTractor, {26, 0, 20}, player)};
        });
        Load();
        OpenGround();
        testing_support::TickDriver::SetRandomState(1);
        truck_ = UnitById(1);
        tractor_ = UnitById(3);
    }
    // The truck ordered to refuel the tractor from 10, and six ticks on.
    void Refuel(testing_support::TickDriver& driver) {
        tractor_->Fuel = 10.0f;
        objects::GameObjectCommandPtr refuel(new objects::RefuelCommand(
            30, objects::ObjectPayload{tractor_}, objects::order_types::kScript));
        refuel->Add(*truck_, objects::AddMode::Replace);
        driver.Run(6);
    }

    // The mission of the ambulance (id 1, its crew member id 2) and a soldier (id 3) 4 away,
    // wounded to 3 of 10, loaded on open ground with the game generator at state 1; with a
    // rider, a soldier (id 4) sits in the ambulance's one seat. ambulance_ and patient_ found.
    void LoadHealMission(bool rider) {
        WriteMission([rider](const PlayerPtr& player) {
            std::vector<objects::GameObjectPtr> objects{
                MakeObject(kMsAmbulance, {20, 0, 20}, player),
                MakeObject(kMsLoader, {24, 0, 20}, player)};
            if (rider) objects.push_back(MakeObject(kMsLoader, {20, 0, 26}, player));
            return objects;
        });
        Load();
        OpenGround();
        testing_support::TickDriver::SetRandomState(1);
        ambulance_ = UnitById(1);
        patient_ = UnitById(3);
        if (!ambulance_ || !patient_) return;
        patient_->Health = 3.0f;
        if (const auto seated = UnitById(4)) {
            // Aboard as the boarding order puts him: on the passenger list, then inside.
            ambulance_->InsertPassenger(seated);
            seated->EnterContainer(ambulance_->GetCurrentMatrix(), ambulance_);
        }
    }
    // The ambulance heals the patient by a script's order, or by itself; ticks until the
    // patient is aboard, and a few more.
    void StartHeal(testing_support::TickDriver& driver, bool byOrder) {
        if (byOrder) {
            objects::GameObjectCommandPtr heal(new objects::HealCommand(
                31, objects::ObjectPayload{patient_}, objects::order_types::kScript));
            heal->Add(*ambulance_, objects::AddMode::Replace);
        } else {
            ambulance_->StartSupplyWith(patient_);
        }
        for (int tick = 0; tick < 10 && !ambulance_->Passengers.Contains(patient_.get()); ++tick)
            driver.Step();
        driver.Run(3);
    }

    objects::UnitPtr truck_;
    objects::UnitPtr tractor_;
    objects::UnitPtr ambulance_;
    objects::UnitPtr patient_;
};

TEST_F(MissionSupplyToolResave, AServiceUnderWayIsKeptByteForByteAndGoesOn) {
    LoadRefuelMission();
    ASSERT_TRUE(truck_ && tractor_);
    testing_support::TickDriver driver;
    Refuel(driver);
    ASSERT_TRUE(truck_->GetUnloadedCrewRef()) << "the crew member is out with the fuel";
    const float fuel = tractor_->Fuel;
    EXPECT_GT(fuel, 10.0f);
    EXPECT_LT(fuel, 40.0f);

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    const auto loadedTruck = UnitById(1);
    const auto loadedTractor = UnitById(3);
    ASSERT_TRUE(loadedTruck && loadedTractor);
    EXPECT_EQ(loadedTractor->Fuel, fuel);
    ASSERT_TRUE(loadedTruck->GetUnloadedCrewRef());
    EXPECT_EQ(loadedTruck->MicroAIState, objects::Unit::MAS_Service);
    testing_support::TickDriver again;
    again.Run(20);
    EXPECT_EQ(loadedTractor->Fuel, loadedTractor->GetMaxFuel());
    EXPECT_FALSE(loadedTruck->GetUnloadedCrewRef());
    EXPECT_EQ(loadedTruck->Crew.GetCount(), 1);
}

// The truck destroyed while its crew member is out with the fuel lets him go: saved a tick
// later, he is a free soldier, kept so by the tool and loaded so again.
TEST_F(MissionSupplyToolResave, ACrewMemberLetGoByHisDestroyedTruckIsSavedAsAFreeSoldier) {
    LoadRefuelMission();
    ASSERT_TRUE(truck_ && tractor_);
    testing_support::TickDriver driver;
    Refuel(driver);
    const objects::UnitPtr loader = truck_->GetUnloadedCrewRef();
    ASSERT_TRUE(loader);
    ASSERT_EQ(loader->Id, 2);
    truck_->Die(objects::GameObject::Remains::Without);
    driver.Step();
    // A load starts the mission, which counts the losses afresh: this save holds none either.
    managers::ObjectManager::Instance().ResetLostCounters();

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    EXPECT_FALSE(UnitById(1)) << "the wreck is gone";
    const auto loaded = UnitById(2);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->GameObjectFlags & objects::object_flags::kCrew);
    EXPECT_EQ(loaded->MicroAIState, objects::Unit::MAS_Free);
    EXPECT_FALSE(loaded->MicroAIFlags & objects::microai_flags::kUnloadingBoxes);
    // He walks where the player sends him.
    const math::vec3 goal(20, 0, 10);
    objects::GameObjectCommandPtr walk(
        new objects::ChangeDislocationCommand(11, {goal, 0.0f}, objects::order_types::kInterface));
    walk->Add(*loaded, objects::AddMode::Replace);
    testing_support::TickDriver again;
    for (int tick = 0; tick < 100 && walk->GetState() != objects::GameObjectCommand::State::Done &&
                       walk->GetState() != objects::GameObjectCommand::State::Failed;
         ++tick)
        again.Step();
    EXPECT_EQ(walk->GetState(), objects::GameObjectCommand::State::Done);
}

// The crew member killed out with the fuel is let go by his truck at its next tick: saved then,
// he lies outside any holder, no longer of its crew, as the tool loads and keeps him.
TEST_F(MissionSupplyToolResave, ACrewMemberKilledOutWithTheFuelIsSavedOutOfTheCrew) {
    LoadRefuelMission();
    ASSERT_TRUE(truck_ && tractor_);
    testing_support::TickDriver driver;
    Refuel(driver);
    const objects::UnitPtr loader = truck_->GetUnloadedCrewRef();
    ASSERT_TRUE(loader);
    loader->Die(objects::GameObject::Remains::With);
    driver.Run(3);
    ASSERT_FALSE(truck_->GetUnloadedCrewRef());
    EXPECT_FALSE(loader->GameObjectFlags & objects::object_flags::kCrew);
    managers::ObjectManager::Instance().ResetLostCounters();

    EXPECT_EQ(ResaveWithTool(), "");
}

// Saved while the crew member is out with the fuel and loaded again, the truck still knows him
// as its own: destroyed then, it lets him go as a free soldier.
TEST_F(MissionSupplyToolResave, ATruckLoadedWithItsCrewMemberOutLetsHimGoWhenDestroyed) {
    LoadRefuelMission();
    ASSERT_TRUE(truck_ && tractor_);
    {
        testing_support::TickDriver driver;
        Refuel(driver);
    }
    ASSERT_TRUE(truck_->GetUnloadedCrewRef());
    EXPECT_EQ(ResaveWithTool(), "");
    Reload();
    const auto truck = UnitById(1);
    const auto loader = UnitById(2);
    ASSERT_TRUE(truck && loader);
    ASSERT_EQ(truck->GetUnloadedCrewRef(), loader);
    testing_support::TickDriver driver;
    driver.Step();
    truck->Die(objects::GameObject::Remains::With);
    driver.Run(20);
    EXPECT_FALSE(truck->GetUnloadedCrewRef());
    EXPECT_FALSE(loader->IsDyingOrDead());
    EXPECT_FALSE(loader->GameObjectFlags & objects::object_flags::kCrew);
    EXPECT_TRUE(loader->GameObjectFlags & objects::object_flags::kSelectable);
    EXPECT_EQ(loader->MicroAIState, objects::Unit::MAS_Free);
    EXPECT_FALSE(loader->MicroAIFlags & objects::microai_flags::kUnloadingBoxes);
}

// Saved while the ambulance carries its patient, by order or by itself, the mission is kept by
// the tool; loaded again, the ambulance heals him to the end and puts him out.
TEST_F(MissionSupplyToolResave, AnAmbulanceSavedWithItsPatientAboardPutsHimOutOnceHealed) {
    namespace of = objects::object_flags;
    for (const bool byOrder : {true, false}) {
        SCOPED_TRACE(byOrder ? "a heal order" : "its own heal");
        LoadHealMission(false);
        ASSERT_TRUE(ambulance_ && patient_);
        {
            testing_support::TickDriver driver;
            StartHeal(driver, byOrder);
        }
        ASSERT_TRUE(ambulance_->Passengers.Contains(patient_.get()));
        ASSERT_LT(patient_->Health, 10.0f);

        EXPECT_EQ(ResaveWithTool(), "");

        Reload();
        const auto ambulance = UnitById(1);
        const auto patient = UnitById(3);
        ASSERT_TRUE(ambulance && patient);
        ASSERT_TRUE(ambulance->Passengers.Contains(patient.get()));
        EXPECT_TRUE(ambulance->CarriesSuppliedObject) << "the patient it serves is carried";
        const objects::GameObjectCommandPtr heal =
            byOrder ? ambulance->GetFrontCommand() : objects::GameObjectCommandPtr();
        if (byOrder) { ASSERT_TRUE(dynamic_cast<const objects::HealCommand*>(heal.get())); }
        testing_support::TickDriver driver;
        for (int tick = 0; tick < 400 && ambulance->Passengers.Contains(patient.get()); ++tick)
            driver.Step();
        driver.Run(2);
        EXPECT_EQ(patient->Health, 10.0f);
        EXPECT_FALSE(ambulance->Passengers.Contains(patient.get()));
        EXPECT_EQ(ambulance->Passengers.GetCount(), 0);
        EXPECT_FALSE(ambulance->CarriesSuppliedObject);
        EXPECT_FALSE(patient->GameObjectFlags & (of::kPassenger | of::kInContainer));
        EXPECT_FALSE(patient->GetHolder());
        EXPECT_EQ(patient->GetPlayer(), ambulance->GetPlayer());
        if (byOrder) {
            EXPECT_EQ(heal->GetState(), objects::GameObjectCommand::State::Done);
            EXPECT_TRUE(ambulance->MicroAICommands.empty());
        } else {
            EXPECT_FALSE(ambulance->SuppliedObject);
            EXPECT_EQ(ambulance->MicroAIState, objects::Unit::MAS_Free);
        }
        mission_.Reset();
        ClearWorld();
    }
}

// A patient listed before his ambulance (id 1, the ambulance 2) sits in his seat once aboard, as
// the load seats him again after his own record: saved aboard, the tool keeps him so and he is
// loaded as he was.
TEST_F(MissionSupplyToolResave, APatientListedBeforeHisAmbulanceIsSeatedAsTheLoadSeatsHim) {
    WriteMission([](const PlayerPtr& player) {
        return std::vector<objects::GameObjectPtr>{MakeObject(kMsLoader, {24, 0, 20}, player),
                                                   MakeObject(kMsAmbulance, {20, 0, 20}, player)};
    });
    Load();
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    patient_ = UnitById(1);
    ambulance_ = UnitById(2);
    ASSERT_TRUE(ambulance_ && patient_);
    patient_->Health = 3.0f;
    {
        testing_support::TickDriver driver;
        StartHeal(driver, true);
    }
    ASSERT_TRUE(ambulance_->Passengers.Contains(patient_.get()));
    const auto* seated = dynamic_cast<const objects::Soldier*>(patient_.get());
    ASSERT_TRUE(seated);
    EXPECT_EQ(seated->ActionState, objects::Soldier::SAS_Crew);

    EXPECT_EQ(ResaveWithTool(), "");
    Reload();
    const auto* loaded = dynamic_cast<const objects::Soldier*>(UnitById(1).get());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->ActionState, objects::Soldier::SAS_Crew);
}

// A patient killed or removed aboard is saved a tick later as he is, out of the ambulance: the
// tool keeps every byte and the loaded ambulance carries no one.
TEST_F(MissionSupplyToolResave, APatientLostAboardIsSavedOutOfTheAmbulance) {
    struct Case {
        const char* name;
        bool byOrder;
        bool disappears;
    };
    const Case cases[] = {{"killed in its own heal", false, false},
                          {"made to disappear in its own heal", false, true},
                          {"killed in a heal order", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadHealMission(false);
        ASSERT_TRUE(ambulance_ && patient_);
        {
            testing_support::TickDriver driver;
            StartHeal(driver, c.byOrder);
            ASSERT_TRUE(ambulance_->Passengers.Contains(patient_.get()));
            if (c.disappears)
                patient_->Disappear();
            else
                patient_->Die(objects::GameObject::Remains::With);
            driver.Step();
        }
        EXPECT_EQ(ambulance_->Passengers.GetCount(), 0);
        managers::ObjectManager::Instance().ResetLostCounters();

        EXPECT_EQ(ResaveWithTool(), "");

        Reload();
        const auto ambulance = UnitById(1);
        ASSERT_TRUE(ambulance);
        EXPECT_EQ(ambulance->Passengers.GetCount(), 0);
        EXPECT_FALSE(ambulance->CarriesSuppliedObject);
        const auto patient = UnitById(3);
        if (c.disappears) {
            EXPECT_FALSE(patient);
        } else {
            ASSERT_TRUE(patient) << "his body lies where he fell";
            EXPECT_TRUE(patient->IsDyingOrDead());
            EXPECT_FALSE(patient->GameObjectFlags & objects::object_flags::kPassenger);
        }
        testing_support::TickDriver driver;
        driver.Run(5);
        EXPECT_EQ(ambulance->Passengers.GetCount(), 0);
        EXPECT_FALSE(ambulance->SuppliedObject);
        mission_.Reset();
        ClearWorld();
    }
}

// A patient killed aboard, or removed there by the script function RemoveObject, leaves the
// ambulance as it happens: a mission saved before the ambulance's next tick holds nobody aboard,
// the tool keeps every byte, and the loaded ambulance carries no one and heals on no one.
TEST_F(MissionSupplyToolResave, APatientLostAboardAndSavedAtOnceIsOutOfTheAmbulance) {
    struct Case {
        const char* name;
        bool byOrder;
        bool removed;
    };
    const Case cases[] = {{"killed in its own heal", false, false},
                          {"killed in a heal order", true, false},
                          {"removed by a script in its own heal", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mission_.SetScriptText(L"-- the script's functions only\n");
        LoadHealMission(false);
        ASSERT_TRUE(ambulance_ && patient_);
        {
            testing_support::TickDriver driver;
            StartHeal(driver, c.byOrder);
        }
        ASSERT_TRUE(ambulance_->Passengers.Contains(patient_.get()));
        if (c.removed) {
            EXPECT_EQ(mission_testing::EvalInMission(mission_, "RemoveObject(GetObject(3))"),
                      "nil");
        } else {
            patient_->Die(objects::GameObject::Remains::With);
        }
        EXPECT_EQ(ambulance_->Passengers.GetCount(), 0) << "out as he goes";
        EXPECT_FALSE(patient_->GameObjectFlags & objects::object_flags::kPassenger);
        managers::ObjectManager::Instance().ResetLostCounters();

        EXPECT_EQ(ResaveWithTool(), "");

        Reload();
        const auto ambulance = UnitById(1);
        ASSERT_TRUE(ambulance);
        EXPECT_EQ(ambulance->Passengers.GetCount(), 0);
        EXPECT_FALSE(ambulance->CarriesSuppliedObject);
        testing_support::TickDriver driver;
        driver.Run(5);
        EXPECT_EQ(ambulance->Passengers.GetCount(), 0);
        EXPECT_FALSE(ambulance->SuppliedObject) << "the heal ended";
        if (c.byOrder) { EXPECT_TRUE(ambulance->MicroAICommands.empty()); }
        mission_.Reset();
        ClearWorld();
    }
}

// An ambulance whose one seat is taken heals the patient by order where he stands: saved
// mid-heal, the tool keeps it, and loaded again the heal ends with the rider alone aboard.
TEST_F(MissionSupplyToolResave, AFullAmbulanceSavedMidHealHealsThePatientWhereHeStands) {
    LoadHealMission(true);
    ASSERT_TRUE(ambulance_ && patient_);
    ASSERT_EQ(ambulance_->Passengers.GetCount(), 1);
    const objects::GameObjectPtr rider = ambulance_->Passengers.GetMember(0);
    {
        testing_support::TickDriver driver;
        StartHeal(driver, true);
    }
    EXPECT_EQ(ambulance_->Passengers.GetCount(), 1);
    EXPECT_FALSE(ambulance_->Passengers.Contains(patient_.get()));
    EXPECT_GT(patient_->Health, 3.0f);
    EXPECT_LT(patient_->Health, 10.0f);

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    const auto ambulance = UnitById(1);
    const auto patient = UnitById(3);
    ASSERT_TRUE(ambulance && patient);
    ASSERT_EQ(ambulance->Passengers.GetCount(), 1);
    EXPECT_EQ(ambulance->Passengers.GetMember(0)->Id, rider->Id);
    const objects::GameObjectCommandPtr heal = ambulance->GetFrontCommand();
    ASSERT_TRUE(dynamic_cast<const objects::HealCommand*>(heal.get()));
    const math::vec3 stands = patient->GetPosition();
    testing_support::TickDriver driver;
    for (int tick = 0; tick < 200 && heal->GetState() != objects::GameObjectCommand::State::Done &&
                       heal->GetState() != objects::GameObjectCommand::State::Failed;
         ++tick)
        driver.Step();
    EXPECT_EQ(heal->GetState(), objects::GameObjectCommand::State::Done);
    EXPECT_EQ(patient->Health, 10.0f);
    EXPECT_EQ(patient->GetPosition(), stands);
    EXPECT_FALSE(patient->GameObjectFlags & objects::object_flags::kPassenger);
    EXPECT_EQ(ambulance->Passengers.GetCount(), 1);
    EXPECT_EQ(ambulance->Passengers.GetMember(0)->Id, rider->Id);
}

// A wounded soldier in his trench place whom the ambulance takes aboard, by its heal order or by
// itself, gives the place up as every boarder does. Saved while he rides (in the tick he is taken
// aboard, or some ticks on), the tool keeps every byte and the loaded trench keeps no place for
// him. Put out healed, or dead aboard, in play or once loaded, he leaves the place free in a
// mission the tool keeps byte for byte, and another soldier walks into it.
TEST_F(MissionSupplyToolResave, APatientTakenFromHisTrenchPlaceLeavesItFree) {
    struct Case {
        const char* name;
        bool byOrder;
        int ticksAboard;  // before the save, or before the heal goes on in play
        bool savedAboard; // else saved only once he is out or dead
        bool diesAboard;
    };
    const Case cases[] = {
        {"a heal order, saved as he is taken aboard, healed", true, 0, true, false},
        {"its own heal, healed in play", false, 3, false, false},
        {"a heal order, saved a tick on, dead aboard", true, 1, true, true},
        {"its own heal, dead aboard in play", false, 0, false, true}};
    const auto trenchOf = [](std::int32_t id) {
        return boost::intrusive_ptr<objects::Trench>(dynamic_cast<objects::Trench*>(
            objects::AsGameObject(map::GameMap::Instance().GetObject(id)).get()));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct {
            std::int32_t patient, line, next;
        } ids{};
        WriteMission([&ids](const PlayerPtr& player) {
            std::vector<objects::GameObjectPtr> placed{
                MakeObject(kMsAmbulance, {20, 0, 20}, player)};
            // He sits in the line's place, 4 from the ambulance.
            const objects::GameObjectPtr patient = MakeObject(kMsLoader, {24, -1.5f, 20}, player);
            const objects::GameObjectPtr line = MakeObject(kMsTrench, {26, 0, 20}, player);
            auto& trench = dynamic_cast<objects::Trench&>(*line);
            trench.Depth = 1.5f;
            objects::TrenchPosition place;
            place.Position = {24, 0, 20};
            place.ObjectId = patient->Id;
            trench.Positions.push_back(place);
            const objects::GameObjectPtr next = MakeObject(kMsWalker, {30, 0, 26}, player);
            ids = {patient->Id, line->Id, next->Id};
            placed.insert(placed.end(), {patient, line, next});
            return placed;
        });
        Load();
        OpenGround();
        testing_support::TickDriver::SetRandomState(1);
        {
            const auto ambulance = UnitById(1);
            const auto patient = UnitById(ids.patient);
            ASSERT_TRUE(ambulance && patient && trenchOf(ids.line));
            ASSERT_TRUE(patient->IsInTrench());
            patient->Health = 3.0f;
            testing_support::TickDriver driver;
            if (c.byOrder) {
                objects::GameObjectCommandPtr heal(new objects::HealCommand(
                    31, objects::ObjectPayload{patient}, objects::order_types::kScript));
                heal->Add(*ambulance, objects::AddMode::Replace);
            } else {
                ambulance->StartSupplyWith(patient);
            }
            for (int tick = 0; tick < 10 && !ambulance->Passengers.Contains(patient.get()); ++tick)
                driver.Step();
            driver.Run(c.ticksAboard);
            ASSERT_TRUE(ambulance->Passengers.Contains(patient.get()));
            EXPECT_FALSE(patient->IsInTrench());
            EXPECT_EQ(trenchOf(ids.line)->Positions[0].ObjectId, 0) << "the place is free";
        }
        if (c.savedAboard) {
            EXPECT_EQ(ResaveWithTool(), "");
            Reload();
        }
        {
            const auto ambulance = UnitById(1);
            const auto patient = UnitById(ids.patient);
            const auto line = trenchOf(ids.line);
            ASSERT_TRUE(ambulance && patient && line);
            ASSERT_TRUE(ambulance->Passengers.Contains(patient.get()));
            EXPECT_FALSE(patient->IsInTrench());
            EXPECT_EQ(line->Positions[0].ObjectId, 0) << "no place kept for him";
            testing_support::TickDriver driver;
            if (c.diesAboard) {
                patient->Die(objects::GameObject::Remains::With);
                driver.Step();
            } else {
                for (int tick = 0; tick < 400 && ambulance->Passengers.Contains(patient.get());
                     ++tick)
                    driver.Step();
                EXPECT_EQ(patient->Health, 10.0f);
                // Out, he walks off.
                driver.Run(30);
            }
            EXPECT_FALSE(ambulance->Passengers.Contains(patient.get()));
            EXPECT_EQ(line->Positions[0].ObjectId, 0);
            EXPECT_FALSE(line->Positions[0].Object);
            managers::ObjectManager::Instance().ResetLostCounters();
        }

        EXPECT_EQ(ResaveWithTool(), "");

        Reload();
        const auto line = trenchOf(ids.line);
        const auto next = UnitById(ids.next);
        ASSERT_TRUE(line && next);
        EXPECT_EQ(line->Positions[0].ObjectId, 0);
        objects::GameObjectCommandPtr walk(
            new objects::BoardToTrenchCommand(36, {line, 0}, objects::order_types::kScript));
        walk->Add(*next, objects::AddMode::Append);
        testing_support::TickDriver driver;
        for (int tick = 0; tick < 300 && !next->IsInTrench(); ++tick)
            driver.Step();
        EXPECT_TRUE(next->IsInTrench()) << "another soldier takes the place";
        EXPECT_EQ(line->Positions[0].ObjectId, ids.next);
        mission_.Reset();
        ClearWorld();
    }
}

// The fuel truck told to put a box down, saved before the box is down: on the tick the order
// starts, or with its crew member out to the box's place. The tool keeps every byte; loaded
// again, the count starts again, or with the crew member out (how long he has been out is not
// stored) the box goes down with the first tick, so that saves again and again while it comes
// never hold it off; it goes down behind the truck and is filled, and the crew member comes
// back aboard. Saved once the box is down, it goes on as it was.
TEST_F(MissionSupplyToolResave, ABoxUnloadSavedBeforeTheBoxIsDownPutsItBehindTheTruck) {
    namespace of = objects::object_flags;
    struct Case {
        const char* name;
        int ticks;
        bool manOut;
        bool boxDown;
    };
    const Case cases[] = {{"on the tick the order starts", 1, false, false},
                          {"three ticks in", 3, true, false},
                          {"once the box is down", 22, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadRefuelMission();
        ASSERT_TRUE(truck_);
        const objects::UnitPtr loader = objects::AsUnitPtr(truck_->Crew.GetLastMember());
        ASSERT_TRUE(loader);
        ASSERT_EQ(loader->Id, 2);
        {
            testing_support::TickDriver driver;
            objects::GameObjectCommandPtr unload(new objects::UnloadAllCommand(
                31, objects::NoPayload{}, objects::order_types::kScript));
            unload->Add(*truck_, objects::AddMode::Replace);
            driver.Run(c.ticks);
        }
        ASSERT_EQ(truck_->GetUnloadedCrewRef() == loader, c.manOut);
        ASSERT_EQ(bool(truck_->SuppliedObject), c.boxDown);
        const math::vec3 truckPlace = truck_->GetPosition();

        EXPECT_EQ(ResaveWithTool(), "");

        Reload();
        const auto truck = UnitById(1);
        ASSERT_TRUE(truck);
        const objects::GameObjectCommandPtr unload = truck->GetFrontCommand();
        ASSERT_TRUE(dynamic_cast<const objects::UnloadAllCommand*>(unload.get()));
        EXPECT_EQ(unload->GetState(), objects::GameObjectCommand::State::Running);
        if (c.manOut) {
            const auto man = UnitById(2);
            ASSERT_TRUE(man);
            EXPECT_EQ(truck->GetUnloadedCrewRef(), man);
            EXPECT_TRUE(man->GameObjectFlags & of::kCrew);
            EXPECT_TRUE(man->MicroAIFlags & objects::microai_flags::kUnloadingBoxes);
            EXPECT_TRUE(truck->CanMove()) << "its crew member is only away";
        }
        testing_support::TickDriver driver;
        objects::GameObjectPtr box;
        int boxTick = -1;
        for (int tick = 0;
             tick < 80 && unload->GetState() == objects::GameObjectCommand::State::Running;
             ++tick) {
            driver.Step();
            if (truck->SuppliedObject && !box) {
                box = truck->SuppliedObject;
                boxTick = tick;
            }
        }
        EXPECT_EQ(unload->GetState(), objects::GameObjectCommand::State::Done);
        ASSERT_TRUE(box) << "the box came down";
        if (c.manOut && !c.boxDown) { EXPECT_EQ(boxTick, 0) << "with the first tick"; }
        EXPECT_NEAR((box->GetPosition() - truckPlace).Length(), 7.5f, 0.01f)
            << "behind the truck, two and a half of its radii away";
        EXPECT_EQ(box->Fuel, 100.0f);
        EXPECT_EQ(truck->Fuel, 200.0f);
        EXPECT_FALSE(truck->GetUnloadedCrewRef());
        ASSERT_EQ(truck->Crew.GetCount(), 1);
        const auto man = objects::AsUnitPtr(truck->Crew.GetLastMember());
        EXPECT_EQ(man->Id, 2);
        EXPECT_TRUE(man->GameObjectFlags & of::kCrew);
        EXPECT_EQ(man->GetPlayer(), truck->GetPlayer());
        EXPECT_FALSE(truck->MicroAIFlags & objects::microai_flags::kUnloadingBoxes);
        EXPECT_TRUE(truck->CanMove());
        mission_.Reset();
        ClearWorld();
    }
}

TEST_F(MissionSupplyToolResave, AHitchOnItsWayIsKeptByteForByte) {
    WriteMission([](const PlayerPtr& player) {
        return std::vector<objects::GameObjectPtr>{MakeObject(kMsTractor, {50, 0, 20}, player),
                                                   MakeObject(kMsGun, {10, 0, 20}, player)};
    });
    Load();
    const auto tractor = UnitById(1);
    const auto gun = UnitById(2);
    ASSERT_TRUE(tractor && gun);
    ASSERT_EQ(gun->Crew.GetCount(), 2);
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    objects::GameObjectCommandPtr hitch(new objects::ConnectCommand(18, objects::ObjectPayload{gun},
                                                                    objects::order_types::kScript));
    hitch->Add(*tractor, objects::AddMode::Replace);
    driver.Run(20);
    // On its way to the gun, following it, the hitch order running.
    ASSERT_EQ(hitch->GetState(), objects::GameObjectCommand::State::Running);
    ASSERT_EQ(tractor->GetFollowUnitRef(), gun);
    ASSERT_TRUE(tractor->MovingFlags & objects::moving_flags::kMoving);
    const math::vec3 place = tractor->NextState().Transformation.GetPosition();

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    const auto loadedTractor = UnitById(1);
    const auto loadedGun = UnitById(2);
    ASSERT_TRUE(loadedTractor && loadedGun);
    EXPECT_EQ(loadedTractor->GetFollowUnitRef(), loadedGun);
    EXPECT_EQ(loadedTractor->NextState().Transformation.GetPosition(), place);
    const auto order = loadedTractor->GetFrontCommand();
    ASSERT_TRUE(order);
    EXPECT_TRUE(dynamic_cast<const objects::ConnectCommand*>(order.get()) != nullptr);
    EXPECT_EQ(order->GetState(), objects::GameObjectCommand::State::Running);
    EXPECT_EQ(loadedGun->Crew.GetCount(), 2);
}

// A fuel truck and a repair truck saved serving each other are kept so by the tool, whose one
// run loads the mission twice over; the mission loaded again here lets the first load's trucks
// go: nothing holds them any more but this test.
TEST_F(MissionSupplyToolResave, TrucksSavedServingEachOtherAreLetGoByTheNextLoad) {
    boost::intrusive_ptr<objects::VehicleDesc> repairTruck = TractorDesc();
    repairTruck->Name = L"Repair truck";
    repairTruck->Crew = 1;
    repairTruck->CrewDescName = kMsLoader;
    repairTruck->CrewDescriptors.resize(1);
    repairTruck->SupplyType = 2;
    repairTruck->SupplyingRate = 2.0f;
    repairTruck->BoundingRadius = 3.0f;
    WriteDesc(kMsRepairTruck, repairTruck);
    WriteMission([](const PlayerPtr& player) {
        return std::vector<objects::GameObjectPtr>{MakeObject(kMsFuelTruck, {20, 0, 20}, player),
                                                   MakeObject(kMsRepairTruck, {26, 0, 20}, player)};
    });
    Load();
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    const objects::UnitPtr fuel = UnitById(1);
    const objects::UnitPtr repair = UnitById(3);
    ASSERT_TRUE(fuel && repair);
    fuel->Health *= 0.5f;
    repair->Fuel = 10.0f;
    fuel->StartSupplyWith(repair);
    repair->StartSupplyWith(fuel);
    {
        testing_support::TickDriver driver;
        driver.Run(3);
    }
    ASSERT_EQ(fuel->SuppliedObject, objects::GameObjectPtr(repair));
    ASSERT_EQ(repair->SuppliedObject, objects::GameObjectPtr(fuel));

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    EXPECT_EQ(fuel->GetRefCount(), 1);
    EXPECT_EQ(repair->GetRefCount(), 1);
    const auto loadedFuel = UnitById(1);
    const auto loadedRepair = UnitById(3);
    ASSERT_TRUE(loadedFuel && loadedRepair);
    EXPECT_EQ(loadedFuel->SuppliedObject, objects::GameObjectPtr(loadedRepair));
    EXPECT_EQ(loadedRepair->SuppliedObject, objects::GameObjectPtr(loadedFuel));
}

} // namespace
