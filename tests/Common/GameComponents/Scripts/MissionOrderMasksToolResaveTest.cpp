// The order masks of missions of real unit kinds in the middle of what they do, checked at every
// checkpoint of their run: a tractor hitching a manned gun and dropping it again, an armed
// airplane launched from its airfield, bombing and landing back, a fuel truck refuelling a
// tractor and putting a box down, a tank firing its last rounds while an airplane flying over is
// destroyed and falls. At each checkpoint the mission is saved and loaded again here, and every
// object, and every one it holds, must have the masks play gave it; at a few of them the built
// tool loads and saves the mission, which must keep every byte. The run goes on from what was
// loaded.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/GameComponents/GameObjects/Descs/AirfieldDesc.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/ShellDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SupplyDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/UnitKinds/AirplaneFighter.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/ArmamentFixture.h"
#include "Common/GameComponents/GameObjects/Units/Cargo.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

using objects::Unit;

// The hitch: a tractor backing onto a gun of two gunners.
constexpr const wchar_t* kOmTractor = L"Units/tractor.dsc";
constexpr const wchar_t* kOmGun = L"Units/pak.dsc";
constexpr const wchar_t* kOmGunner = L"Units/gunner.dsc";
// The airfield and its armed airplane.
constexpr const wchar_t* kOmField = L"Units/strip.dsc";
constexpr const wchar_t* kOmHawk = L"Units/hawk.dsc";
constexpr std::int32_t kOmIcon = 4;
constexpr std::int32_t kOmBombs = 8;
// The fuel truck, its crew member and its box, refuelling the tractor.
constexpr const wchar_t* kOmFuelTruck = L"Units/fueltruck.dsc";
constexpr const wchar_t* kOmLoader = L"Units/loader.dsc";
constexpr const wchar_t* kOmFuelBox = L"Supplies/fuelbox.dsc";
// A tank of the firing tests' armament, and its rounds.
constexpr const wchar_t* kOmTank = L"Units/tank.dsc";
constexpr const wchar_t* kOmRound = L"Shells/round.dsc";

// What a load must give back of an object: its masks, and its desc to say which it is.
struct OmMasks {
    std::wstring desc;
    std::uint32_t available = 0;
    std::uint32_t enabled = 0;
};
using OmMasksById = std::map<std::int32_t, OmMasks>;

// The object's masks and those of every object it holds: crew, passengers, turrets, a house's
// garrison and assault group.
void CollectMasks(objects::GameObject& object, OmMasksById& masks) {
    masks[object.Id] = {object.DescName, object.AvailableOrders, object.EnabledOrders};
    auto members = [&masks](const objects::Cargo& cargo) {
        cargo.ForEachMember([&masks](objects::GameObject& member) { CollectMasks(member, masks); });
    };
    if (Unit* unit = objects::AsUnit(&object)) {
        members(unit->Crew);
        members(unit->Passengers);
    }
    if (auto* ship = dynamic_cast<objects::Ship*>(&object)) members(ship->Turrets);
    if (auto* house = dynamic_cast<objects::House*>(&object)) {
        members(house->Garrison);
        for (const boost::intrusive_ptr<Unit>& member : house->AssaultGroup)
            CollectMasks(*member, masks);
    }
}

// Every object on the map of the loaded mission and every one it holds.
OmMasksById MasksOfTheWorld() {
    OmMasksById masks;
    for (const map::MapObjectPtr& object :
         map::GameMap::Instance().GetAllObjects().GetObjectsById()) {
        if (auto* game = dynamic_cast<objects::GameObject*>(object.get()))
            CollectMasks(*game, masks);
    }
    return masks;
}

class MissionOrderMasks : public mission_testing::ToolResaveWorld {
protected:
    // A mission run: its descs and objects written, the orders a tick gives (found by id, as the
    // run goes on from each load), the milestones it must reach and the checkpoints.
    struct Milestone {
        const char* what;
        std::function<bool()> reached;
    };
    struct Scenario {
        const char* name;
        std::function<void()> write;
        std::function<void(std::int32_t tick)> orders;
        std::vector<Milestone> milestones;
        std::int32_t ticks;
        std::int32_t every;
        // The checkpoints at which the built tool loads and saves the mission as well.
        std::vector<std::int32_t> toolAt;
        // Whether a checkpoint may be taken now; none is skipped unless the scenario says why.
        std::function<bool()> checkpoint = [] { return true; };
    };
    // What a run found: the checkpoints, those the tool took part in, the masks compared,
    // those a load changed.
    struct Sweep {
        std::int32_t checkpoints = 0;
        std::size_t toolRuns = 0;
        std::int32_t compared = 0;
        std::vector<std::string> changed;
    };

    Sweep Run(const Scenario& scenario) {
        Sweep sweep;
        scenario.write();
        LoadOnGround();
        std::vector<bool> reached(scenario.milestones.size(), false);
        testing_support::TickDriver driver;
        for (std::int32_t tick = 1; tick <= scenario.ticks; ++tick) {
            scenario.orders(tick);
            driver.Step();
            for (std::size_t i = 0; i < reached.size(); ++i)
                reached[i] = reached[i] || scenario.milestones[i].reached();
            if (tick % scenario.every != 0) continue;
            if (!scenario.checkpoint()) continue;
            ++sweep.checkpoints;
            const OmMasksById played = MasksOfTheWorld();
            bool tool = false;
            for (const std::int32_t at : scenario.toolAt)
                tool = tool || at == tick;
            if (tool) {
                ++sweep.toolRuns;
                // A load starts the mission, which counts the losses afresh.
                managers::ObjectManager::Instance().ResetLostCounters();
                EXPECT_EQ(ResaveWithTool(), "") << scenario.name << " at tick " << tick;
            } else {
                mission_.Save(Mission::RewriteAllPatches);
            }
            LoadOnGround();
            const OmMasksById loaded = MasksOfTheWorld();
            for (const auto& entry : played) {
                const auto found = loaded.find(entry.first);
                if (found == loaded.end()) continue;
                ++sweep.compared;
                const OmMasks& was = entry.second;
                const OmMasks& is = found->second;
                if (was.available == is.available && was.enabled == is.enabled) continue;
                std::ostringstream line;
                line << scenario.name << ", tick " << tick << ": " << entry.first << " "
                     << common::ToUtf8(was.desc) << " " << was.available << "/" << was.enabled
                     << " loaded as " << is.available << "/" << is.enabled;
                sweep.changed.push_back(line.str());
            }
        }
        for (std::size_t i = 0; i < reached.size(); ++i)
            EXPECT_TRUE(reached[i]) << scenario.name << ": " << scenario.milestones[i].what;
        mission_.Reset();
        ClearWorld();
        return sweep;
    }

    // The mission loaded from what was saved last. The open ground made for the first load
    // stays: the paths loaded lead over its cells.
    void LoadOnGround() {
        Reload();
        if (!map::GameMap::Instance().GetGridMap().HasCells()) OpenGround();
        testing_support::TickDriver::SetRandomState(1);
    }
    static void Order(std::int32_t id, objects::GameObjectCommand* order) {
        const objects::GameObjectCommandPtr held(order);
        if (const auto unit = UnitById(id)) held->Add(*unit, objects::AddMode::Replace);
    }
    static bool Idle(const Unit& unit) { return unit.MicroAICommands.empty(); }

    // An airplane of speed 2 that cruises at 40, armed with a gun and eight bombs.
    void WriteHawk() const {
        boost::intrusive_ptr<objects::AirplaneDesc> hawk(new objects::AirplaneDesc);
        hawk->Name = L"Hawk";
        hawk->Health = 40.0f;
        hawk->Fuel = 100;
        hawk->IconIndex = kOmIcon;
        hawk->ModelFile = L"hawk.xmdl";
        hawk->TerrainDescriptors[1].MaxSpeed = 2.0f;
        hawk->TerrainDescriptors[1].MaxAcceleration = 0.2f;
        hawk->TerrainDescriptors[2].MaxSpeed = 1.0f;
        hawk->TerrainDescriptors[2].MaxAcceleration = 0.1f;
        hawk->MaxTurnSpeed = 0.06f;
        hawk->TurnAcceleration = 0.01f;
        hawk->HeightSpeed = 0.06f;
        hawk->HeightAcceleration = 0.1f;
        hawk->FlyingHeight = 40.0f;
        hawk->DistanceToDestination = 4.0f;
        hawk->BoundingRadius = 2.0f;
        airplane_testing::GiveFighterArms(*hawk);
        WriteDesc(kOmHawk, hawk);
        desc_testing::ModelShape shape = airplane_testing::FighterShape();
        shape.name = L"hawk.xmdl";
        SaveGroupedModel(shape);
    }

    // A tractor (1) backs onto a gun (2, gunners 3 and 4), hitches it and drops it again.
    Scenario Hitch() {
        Scenario s;
        s.name = "hitch";
        s.write = [this] {
            WriteCrewSoldier(kOmGunner, L"Gunner", L"gunner.xmdl");
            boost::intrusive_ptr<objects::SoldierDesc> gunner =
                WalkingSoldierDesc(L"Gunner", L"gunner.xmdl");
            gunner->CanBeCrew = true;
            gunner->BoundingRadius = 0.5f;
            gunner->DistanceToDestination = 1.0f;
            WriteDesc(kOmGunner, gunner);
            SaveConnectorModel(L"tractor.xmdl", {-3.0f, 0.0f, 0.0f});
            SaveConnectorModel(L"pak.xmdl", {-2.0f, 0.0f, 0.0f},
                               {L"march_to_battle", L"battle_to_march"});
            WriteDesc(kOmTractor, BackingTractorDesc());
            boost::intrusive_ptr<objects::CannonDesc> gun = HitchedGunDesc(kOmGunner);
            gun->BoundingRadius = 2.0f;
            WriteDesc(kOmGun, gun);
            WriteMission([](const PlayerPtr& player) {
                return std::vector<objects::GameObjectPtr>{
                    MakeObject(kOmTractor, {20, 0, 10}, player),
                    MakeObject(kOmGun, {0, 0, 10}, player)};
            });
        };
        s.orders = [this](std::int32_t tick) {
            const auto tractor = UnitById(1);
            const auto gun = UnitById(2);
            if (!tractor || !gun) return;
            if (tick == 1) {
                Order(1, new objects::ConnectCommand(18, objects::ObjectPayload{gun},
                                                     objects::order_types::kScript));
            } else if (tractor->Child && Idle(*tractor) && !unhitchOrdered_) {
                unhitchOrdered_ = true;
                Order(1, new objects::DisconnectCommand(
                             20, objects::DislocationPayload{tractor->GetPosition()},
                             objects::order_types::kScript));
            }
        };
        auto gun = [] { return UnitById(2); };
        s.milestones = {
            {"the whole crew aboard the tractor", [gun] { return gun() && gun()->IsCrewEmpty(); }},
            {"the gun hitched", [] { return UnitById(1) && UnitById(1)->Child; }},
            {"the crew getting back",
             [gun] {
                 return gun() && gun()->UnitBattleState == Unit::UBS_ToBattle &&
                        gun()->Crew.GetCount() == 1;
             }},
            {"the gun dropped, manned",
             [this, gun] {
                 return unhitchOrdered_ && gun() && !gun()->Parent && gun()->Crew.GetCount() == 2;
             }},
        };
        s.ticks = 300;
        s.every = 5;
        s.toolAt = {50, 150};
        return s;
    }

    // An airfield (1) launches its armed airplane (2), which bombs near the point and lands back.
    Scenario Sortie() {
        Scenario s;
        s.name = "sortie";
        s.write = [this] {
            WriteHawk();

            boost::intrusive_ptr<objects::AirfieldDesc> field(new objects::AirfieldDesc);
            field->Name = L"Strip";
            field->UnloadDelay = 4;
            field->Health = 500.0f;
            field->ModelFile = L"strip.xmdl";
            field->Passengers = 2;
            field->PassengersDescriptors.resize(2);
            field->PassengersDescriptors[0].Locator = 5;
            field->PassengersDescriptors[1].Locator = 6;
            WriteDesc(kOmField, field);
            desc_testing::ModelShape strip;
            strip.name = L"strip.xmdl";
            strip.locators = {{L"locator_airfield_start", -1, {-20, 0, 0}},
                              {L"locator_airfield_end", -1, {20, 0, 0}},
                              {L"locator_airfield_spawn", -1, {0, 0, 8}},
                              {L"locator_landing_start", -1, {-10, 0, 0}},
                              {L"locator_landing_end", -1, {20, 0, 0}},
                              {L"locator_seat_01", -1, {-28, 0, 0}},
                              {L"locator_seat_02", -1, {-28, 0, 8}}};
            SaveGroupedModel(strip);
            WriteMission([](const PlayerPtr& player) {
                const objects::GameObjectPtr field = MakeObject(kOmField, {0, 0, -10}, player);
                const auto base = objects::AsUnitPtr(field);
                const objects::GameObjectPtr plane = MakeObject(kOmHawk, {0, 0, -10}, player);
                base->AddPassenger(plane, 0);
                plane->EnterContainer(base->GetPassengerSeatTransform(0), field);
                plane->Activate();
                // As a landing leaves it: the airfield offers to let its airplane out.
                base->UpdateStatusFlags();
                return std::vector<objects::GameObjectPtr>{field, plane};
            });
        };
        s.orders = [](std::int32_t tick) {
            if (tick != 1) return;
            Order(1, new objects::StartPlane(17, {kOmIcon, {60, 0, 60}},
                                             objects::order_types::kScript));
        };
        auto plane = [] { return UnitById(2); };
        auto field = [] { return UnitById(1); };
        s.milestones = {
            {"the airplane out",
             [field] { return field() && field()->Passengers.GetCount() == 0; }},
            {"bombs fallen",
             [this, plane] {
                 bombed_ = bombed_ || (plane() && plane()->Armament.Ammo2 < kOmBombs);
                 return bombed_;
             }},
            {"landed back and rearmed",
             [this, field, plane] {
                 return bombed_ && field() && plane() &&
                        field()->Passengers.Contains(plane().get()) &&
                        plane()->Armament.Ammo2 == kOmBombs;
             }},
        };
        // An airplane saved on the ground under way, to or down the runway and back to its seat,
        // loses its way for a while once loaded, which checkpoints every few ticks would repeat
        // for good: the run takes none there.
        s.checkpoint = [plane] {
            const auto* airplane = dynamic_cast<const objects::Airplane*>(plane().get());
            const std::int32_t state = airplane ? airplane->LeafNextState().ActionState : 0;
            return state != objects::AAS_Taxiing && state != objects::AAS_TakeOffRun &&
                   state != objects::AAS_LandingRun && state != objects::AAS_TaxiingToSeat;
        };
        s.ticks = 2500;
        s.every = 25;
        s.toolAt = {300, 1000, 2400};
        return s;
    }

    // A fuel truck (1, its loader 2) refuels a tractor (3), then puts a box of fuel down.
    Scenario Refuel() {
        Scenario s;
        s.name = "refuel";
        s.write = [this] {
            WriteCrewSoldier(kOmLoader, L"Loader", L"loader.xmdl");
            boost::intrusive_ptr<objects::SupplyDesc> box(new objects::SupplyDesc);
            box->SupplyType = 1;
            box->Fuel = 100;
            WriteDesc(kOmFuelBox, box);
            SaveConnectorModel(L"tractor.xmdl", {-3.0f, 0.0f, 0.0f});
            WriteDesc(kOmTractor, BackingTractorDesc());
            boost::intrusive_ptr<objects::VehicleDesc> truck = TractorDesc();
            truck->Name = L"Fuel truck";
            truck->Fuel = 300;
            truck->Crew = 1;
            truck->CrewDescName = kOmLoader;
            truck->CrewDescriptors.resize(1);
            truck->SupplyType = 1;
            truck->SupplyingRate = 2.0f;
            truck->AmmoBoxesDesc = kOmFuelBox;
            truck->BoundingRadius = 3.0f;
            WriteDesc(kOmFuelTruck, truck);
            WriteMission([](const PlayerPtr& player) {
                const objects::GameObjectPtr truck = MakeObject(kOmFuelTruck, {20, 0, 20}, player);
                const objects::GameObjectPtr tractor = MakeObject(kOmTractor, {26, 0, 20}, player);
                tractor->Fuel = 10.0f;
                return std::vector<objects::GameObjectPtr>{truck, tractor};
            });
        };
        s.orders = [this](std::int32_t tick) {
            const auto truck = UnitById(1);
            if (!truck) return;
            if (tick == 1) {
                Order(1, new objects::RefuelCommand(30, objects::ObjectPayload{UnitById(3)},
                                                    objects::order_types::kScript));
            } else if (tick >= 60 && Idle(*truck) && !boxOrdered_) {
                boxOrdered_ = true;
                Order(1, new objects::UnloadAllCommand(25, {}, objects::order_types::kScript));
            }
        };
        auto truck = [] { return UnitById(1); };
        s.milestones = {
            {"the loader out with the fuel",
             [this, truck] { return !boxOrdered_ && truck() && truck()->GetUnloadedCrewRef(); }},
            {"the tractor refuelled",
             [] { return UnitById(3) && UnitById(3)->Fuel == UnitById(3)->GetMaxFuel(); }},
            {"a box put down", [] { return BoxOnTheMap(); }},
        };
        s.ticks = 200;
        s.every = 5;
        s.toolAt = {20, 75};
        return s;
    }

    // A tank (1) fires at a place until it has no rounds left; an airplane flying over (2) is
    // destroyed by a script's order and falls to the ground.
    Scenario Fire() {
        Scenario s;
        s.name = "fire";
        s.write = [this] {
            boost::intrusive_ptr<objects::TankDesc> tank(new objects::TankDesc);
            tank->Name = L"Gunner";
            tank->Health = 80.0f;
            tank->ModelFile = L"gun.xmdl";
            objects::ArmamentDesc& armament = tank->Armament;
            armament = armament_testing::ArmamentTestDesc();
            armament.TurretDescs[0].RotationSpeed = 1.0f;
            for (objects::GunDescriptor& gun : armament.GunDescs) {
                gun.DefaultFireType = 0;
                gun.MinShooting = 0;
                gun.AmmoAmount = 1;
            }
            armament.GunDescs[0].BurstShots = 2;
            armament.GunDescs[0].ReloadTime = 3;
            armament.Ammo1 = 6;
            armament.Ammo2 = 0;
            WriteDesc(kOmTank, tank);
            WriteDesc(kOmRound, new objects::ShellDesc);
            std::filesystem::create_directories(world_.Root() / "Media/Models");
            boost::intrusive_ptr<models::Model> model = armament_testing::ArmamentTestModel();
            model->Box = math::box(math::vec3::ZERO, {2.0f, 1.5f, 2.0f});
            models::SaveModelFile(model, L"gun.xmdl");
            WriteHawk();
            WriteMission([](const PlayerPtr& player) {
                return std::vector<objects::GameObjectPtr>{
                    MakeObject(kOmTank, {10, 0, 10}, player),
                    MakeObject(kOmHawk, {-20, 40, -20}, player)};
            });
        };
        s.orders = [](std::int32_t tick) {
            const auto tank = UnitById(1);
            if (tank && Idle(*tank) && tank->Armament.Ammo1 > 0)
                Order(1, new objects::AttackPlaceCommand(16, {{40, 0, 30}},
                                                         objects::order_types::kScript));
            if (tick == 30)
                Order(2, new objects::DieCommand(objects::script_order_ids::kDie, {},
                                                 objects::order_types::kScript));
        };
        s.milestones = {
            {"too few rounds left for a burst: no fire orders",
             [] {
                 const auto tank = UnitById(1);
                 return tank && tank->Armament.Ammo1 < 6 &&
                        !(tank->EnabledOrders & objects::order_bits::kFireOrders);
             }},
            {"the airplane falling",
             [] {
                 const auto plane = UnitById(2);
                 return plane && plane->IsDyingOrDead() && plane->GetPosition().y > 10.0f;
             }},
            {"the airplane's wreck on the ground",
             [] {
                 const auto plane = UnitById(2);
                 return plane && plane->IsDyingOrDead() && plane->GetPosition().y < 1.0f;
             }},
        };
        s.ticks = 400;
        s.every = 10;
        s.toolAt = {10, 40};
        return s;
    }

    // The scenario run: it reaches every milestone, and no load changes a mask play held.
    void ExpectLoadsKeepTheMasks(const Scenario& scenario) {
        const Sweep sweep = Run(scenario);
        std::string report;
        for (const std::string& line : sweep.changed)
            report += line + "\n";
        EXPECT_TRUE(sweep.changed.empty()) << report << "of " << sweep.compared << " masks at "
                                           << sweep.checkpoints << " checkpoints";
        RecordProperty("checkpoints", sweep.checkpoints);
        RecordProperty("compared", sweep.compared);
        // Each checkpoint holds one object at least.
        EXPECT_GE(sweep.compared, sweep.checkpoints);
        EXPECT_EQ(sweep.toolRuns, scenario.toolAt.size());
    }

    // A box the truck put down: a supply object on the map.
    static bool BoxOnTheMap() {
        for (const map::MapObjectPtr& object :
             map::GameMap::Instance().GetAllObjects().GetObjectsById()) {
            const auto* game = dynamic_cast<const objects::GameObject*>(object.get());
            if (game != nullptr && game->DescName == kOmFuelBox) return true;
        }
        return false;
    }

    bool unhitchOrdered_ = false;
    bool boxOrdered_ = false;
    bool bombed_ = false;
};

TEST_F(MissionOrderMasks, AGunHitchedAndDroppedLoadsWithTheMasksPlayHeld) {
    ExpectLoadsKeepTheMasks(Hitch());
}

TEST_F(MissionOrderMasks, ASortieFromAnAirfieldLoadsWithTheMasksPlayHeld) {
    ExpectLoadsKeepTheMasks(Sortie());
}

TEST_F(MissionOrderMasks, ARefuellingAndABoxPutDownLoadWithTheMasksPlayHeld) {
    ExpectLoadsKeepTheMasks(Refuel());
}

TEST_F(MissionOrderMasks, ATankOutOfRoundsAndAFallingAirplaneLoadWithTheMasksPlayHeld) {
    ExpectLoadsKeepTheMasks(Fire());
}

} // namespace
