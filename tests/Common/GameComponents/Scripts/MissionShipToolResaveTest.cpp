// Ships and harbors through the built tool: a mission script's "Dock" and "Undock" with their
// errors, saved as the orders they queued; a ship driven here halfway along a harbor's way
// points, then moored with its trap open, and a station keeper sailing to its station while its
// turrets shell a place, are loaded and saved by the tool byte for byte and go on here where
// they were.
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <boost/format.hpp>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/GameComponents/GameObjects/Descs/HarborDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Harbor.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/ArmamentFixture.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "MissionScriptLog.h"
#include "Support/FolderFiles.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

using objects::GameObjectCommand;
using State = GameObjectCommand::State;

// The docker and the coaster get the same ferry desc but for UnloadType, 2 and 0. The turret is a
// desc of its own, which the gunboat's desc refers to by this name.
constexpr const wchar_t* kShipToolDocker = L"Units/ferry.dsc";
constexpr const wchar_t* kShipToolCoaster = L"Units/coaster.dsc";
constexpr const wchar_t* kShipToolHarbor = L"Units/pier.dsc";
constexpr const wchar_t* kShipToolGunboat = L"Units/gunboat.dsc";
constexpr const wchar_t* kShipToolTurret = L"Units/shipgun.dsc";

// After the line naming the objects and the logging helpers (MissionScriptLog.h).
const char* const kShipToolScript =
    R"(say('dock', docker:Dock(pier), docker:Undock(true), docker:Dock(pier, true))
say('coaster', count(coaster:Dock(pier)), count(coaster:Undock()))
say(fails(function() docker.Dock(tractor, pier) end))
say(fails(function() docker:Dock(tractor) end))
say(fails(function() docker.Undock(pier) end))
)";

const std::vector<std::string> kShipToolLines = {
    "dock true true true",
    "coaster 0 0",
    "[string \"Mission\"]:15: Incorrect argument",
    "[string \"Mission\"]:16: Incorrect argument",
    "[string \"Mission\"]:17: Incorrect argument",
};

// Writes the descs and models, then a mission made of them, and keeps the ids of the placed
// objects. The tests find their objects by these ids, since the ids outlive a reload while
// pointers taken before it do not lead to the objects loaded anew.
class MissionShipToolResave : public mission_testing::ToolResaveWorld {
protected:
    // A ferry of the unload type: speed 1 on every terrain, 2 passengers.
    static boost::intrusive_ptr<objects::ShipDesc> FerryDesc(std::int32_t unloadType) {
        // A new desc is made at each call, so a caller may change what it gets, as WriteGunboat
        // does with the name and the model, without touching the ferries.
        boost::intrusive_ptr<objects::ShipDesc> ship(new objects::ShipDesc);
        ship->Name = L"Ferry";
        ship->Health = 400.0f;
        ship->UnloadType = unloadType;
        ship->WaterDepth = 2.0f;
        ship->BoundingRadius = 4.0f;
        // The station test allows the same 6 units between the place where the ship stops and its
        // station.
        ship->DistanceToDestination = 6.0f;
        ship->MaxTurnSpeed = 0.1f;
        ship->TurnAcceleration = 0.05f;
        // The count and the list of descriptors are set to the same size by hand; change them
        // together.
        ship->Passengers = 2;
        ship->PassengersDescriptors.resize(2);
        for (auto& terrain : ship->TerrainDescriptors) {
            terrain.MaxSpeed = 1.0f;
            terrain.MaxAcceleration = 0.2f;
        }
        ship->ModelFile = L"ferry.xmdl";
        return ship;
    }

    // The gunboat is left out here: the one test that needs it calls WriteGunboat before it writes
    // its mission.
    void SetUp() override {
        WriteDesc(kShipToolDocker, FerryDesc(2));
        WriteDesc(kShipToolCoaster, FerryDesc(0));
        boost::intrusive_ptr<objects::HarborDesc> pier(new objects::HarborDesc);
        pier->Name = L"Pier";
        pier->Health = 1000.0f;
        pier->ModelFile = L"pier.xmdl";
        WriteDesc(kShipToolHarbor, pier);
        WriteDesc(L"Units/tractor.dsc", TractorDesc());

        desc_testing::ModelShape hull;
        hull.name = L"ferry.xmdl";
        hull.groups = {L"trap_01", L"trap_02"};
        SaveGroupedModel(hull, {3.0f, 1.0f, 1.0f});
        desc_testing::ModelShape port;
        port.name = L"pier.xmdl";
        // Offsets from the harbor's own position: with the pier at (20, 0, -10), the first way
        // point at -24 comes to x = -4, the last to the pier's own x = 20, and the unload point to
        // (20, 0, -4).
        port.locators = {{L"locator_waypoint_01", -1, {-24, 0, 0}},
                         {L"locator_waypoint_02", -1, {-12, 0, 0}},
                         {L"locator_waypoint_03", -1, {0, 0, 0}},
                         {L"locator_unload_01", -1, {0, 0, 6}}};
        SaveGroupedModel(port, {3.0f, 1.0f, 1.0f});
    }

    // A ship of the docker's make carrying two turrets fore and aft: guns of the armament
    // tests, firing bursts of four.
    void WriteGunboat() {
        boost::intrusive_ptr<objects::TankDesc> gun(new objects::TankDesc);
        gun->Name = L"Ship gun";
        gun->Health = 80.0f;
        gun->ModelFile = L"shipgun.xmdl";
        objects::ArmamentDesc& armament = gun->Armament;
        // The whole armament is copied in first and then adjusted; in the other order this
        // assignment would wipe the settings below.
        armament = armament_testing::ArmamentTestDesc();
        armament.TurretDescs[0].RotationSpeed = 1.0f;
        // A burst of four leaves room to save in the middle of it: the test stops at a BurstCount
        // of 2, with shots still to come.
        for (objects::GunDescriptor& barrel : armament.GunDescs) {
            barrel.DefaultFireType = 0;
            barrel.MinShooting = 0;
            barrel.AmmoAmount = 1;
            barrel.BurstShots = 4;
            barrel.BurstDispersion = 0;
            barrel.ReloadTime = 3;
            barrel.BurstReloadTime = 20;
        }
        // The test compares with this 30 at its end to see that the stock was drawn on.
        armament.Ammo1 = armament.Ammo2 = 30;
        WriteDesc(kShipToolTurret, gun);
        boost::intrusive_ptr<models::Model> model = armament_testing::ArmamentTestModel();
        model->Box = math::box(math::vec3::ZERO, {1.0f, 1.0f, 1.0f});
        models::SaveModelFile(model, L"shipgun.xmdl");

        const auto boat = FerryDesc(0);
        boat->Name = L"Gunboat";
        boat->ModelFile = L"gunboat.xmdl";
        // Two turret entries, matched by the two turret locators of the hull below, at x = 2 and x
        // = -2.
        boat->ShipTurrets.resize(2);
        for (auto& turret : boat->ShipTurrets)
            turret.DescName = kShipToolTurret;
        WriteDesc(kShipToolGunboat, boat);
        desc_testing::ModelShape hull;
        hull.name = L"gunboat.xmdl";
        hull.locators = {{L"locator_turret_main_01", -1, {2, 1, 0}},
                         {L"locator_turret_main_02", -1, {-2, 1, 0}}};
        SaveGroupedModel(hull, {3.0f, 1.0f, 1.0f});
    }

    // Deep water over the whole map (cells of 8 m).
    static void OpenWater() {
        // Lays a new grid in the map now loaded, so it is called after Load, before the ships are
        // given orders. 8 by 8 cells of 8 m make a square of 64 m a side.
        map_test::BuildGrid(
            map::GameMap::Instance().GetGridMap(), 8, 8, 0.0f,
            [](map::Cell& cell, std::int32_t, std::int32_t) { cell.WaterDepth = 500; });
    }

    // The docker at (-20, 0, -10), the coaster, the pier at (20, 0, -10) with its way points at
    // x = -4, 8 and 20, a tractor.
    void WriteShipMission() {
        // The ids are read off the objects as they are placed, before the mission is loaded, so
        // that the script and the tests can name them.
        WriteMission([this](const PlayerPtr& player) {
            std::vector<objects::GameObjectPtr> placed = {
                MakeObject(kShipToolDocker, {-20, 0, -10}, player),
                MakeObject(kShipToolCoaster, {-20, 0, 20}, player),
                MakeObject(kShipToolHarbor, {20, 0, -10}, player),
                MakeObject(L"Units/tractor.dsc", {0, 0, 20}, player)};
            docker_ = placed[0]->Id;
            coaster_ = placed[1]->Id;
            pier_ = placed[2]->Id;
            tractor_ = placed[3]->Id;
            return placed;
        });
    }

    // Reads the state the ship is going into, not the one it leaves. Gives -1 if there is no ship
    // with this id, so a wait on a harbor state runs to its tick limit instead of reading through
    // a null pointer.
    std::int32_t HarborStateOf(std::int32_t id) {
        const auto* ship = dynamic_cast<const objects::Ship*>(UnitById(id).get());
        return ship != nullptr ? ship->LeafNextState().ShipHarborState : -1;
    }

    // 0 until a mission is written. The station test keeps its gunboat's id in docker_.
    std::int32_t docker_ = 0, coaster_ = 0, pier_ = 0, tractor_ = 0;
};

// Runs the script inside the tool, which saves the mission with the orders the script has queued,
// then loads that save here and checks the docker's queue order by order.
TEST_F(MissionShipToolResave, TheScriptsDockAndUndockAreQueuedAndSavedByteForByte) {
    WriteShipMission();
    const std::string names =
        (boost::format("local docker, coaster, pier, tractor = GetObject(%d), GetObject(%d), "
                       "GetObject(%d), GetObject(%d)") %
         docker_ % coaster_ % pier_ % tractor_)
            .str();
    testing_support::WriteFileBytes(Folder() / "script.lua",
                                    names + mission_testing::kMissionScriptLog + kShipToolScript);
    const ToolRun run =
        RunTool(world_.Root(), "console.LoadMission(1, 'm')\nconsole.SaveMission()\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Leading spaces are cut from the reports before they are compared. The lists must match as a
    // whole, so an additional report, such as an unexpected script error, fails the test too.
    std::vector<std::string> lines;
    for (const std::string& report : run.reports)
        lines.push_back(report.substr(report.find_first_not_of(' ')));
    EXPECT_EQ(lines, kShipToolLines);

    // With the script gone, loading cannot queue the orders a second time: the three found below
    // come from the saved mission alone.
    std::filesystem::remove(Folder() / "script.lua");
    Reload();
    const auto docker = UnitById(docker_);
    ASSERT_TRUE(docker);
    // Dock, then Undock behind it, then Dock behind that.
    ASSERT_EQ(docker->MicroAICommands.size(), 3u);
    // Dock is order 18 and Undock 19. Both are ConnectCommands, told apart by this id and by their
    // object: the pier for 18, none for 19, which the check below reads as 0.
    const std::int32_t ids[] = {18, 19, 18};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto* order = dynamic_cast<const objects::ConnectCommand*>(
            std::next(docker->MicroAICommands.begin(), i)->get());
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->GetCmdId(), ids[i]);
        EXPECT_EQ(order->GetOrderType(), objects::order_types::kScript);
        EXPECT_EQ(order->Object ? order->Object->Id : 0, ids[i] == 18 ? pier_ : 0);
    }
    // Agrees with the "coaster 0 0" of the report: its calls returned nothing and queued nothing.
    EXPECT_TRUE(UnitById(coaster_)->MicroAICommands.empty());
    EXPECT_EQ(ResaveWithTool(), "");
}

// Saves at three moments: on the way in, at rest at the berth, and once more straight after
// loading the docked ship, without a tick between. After each load the ship is looked up again and
// its state, its flags and its link to the pier are checked.
TEST_F(MissionShipToolResave, AShipDockingAndThenDockedIsKeptByteForByteAndGoesOn) {
    WriteShipMission();
    Load();
    OpenWater();
    // A fixed random state, set before the driver is made, lets each run take the same course.
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    auto* ship = dynamic_cast<objects::Ship*>(UnitById(docker_).get());
    ASSERT_NE(ship, nullptr);
    const objects::GameObjectCommandPtr dock(
        new objects::ConnectCommand(18, {UnitById(pier_)}, objects::order_types::kScript));
    dock->Add(*ship, objects::AddMode::Replace);
    // If the state is not reached within 200 ticks the loop just ends, and the assertion below
    // reports it.
    for (int tick = 0; tick < 200 && HarborStateOf(docker_) != objects::SHS_DockingWaypoints;
         ++tick)
        driver.Step();
    // A few ticks further along the way points, so that the save does not fall on the very tick
    // the state was entered.
    driver.Run(4);
    ASSERT_EQ(HarborStateOf(docker_), objects::SHS_DockingWaypoints) << "halfway in";
    // Compared for exact equality after the load: the position has to come back to the last bit,
    // not just nearly.
    const math::vec3 halfway = ship->NextState().Transformation.GetPosition();

    EXPECT_EQ(ResaveWithTool(), "");
    Reload();
    ship = dynamic_cast<objects::Ship*>(UnitById(docker_).get());
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(HarborStateOf(docker_), objects::SHS_DockingWaypoints);
    EXPECT_EQ(ship->NextState().Transformation.GetPosition(), halfway);
    EXPECT_TRUE(ship->MovingFlags & objects::moving_flags::kSwitching);
    // The link is held at both ends, the ship's parent and the harbor's child, and both have to be
    // restored.
    EXPECT_EQ(ship->GetParentRef(), UnitById(pier_));
    EXPECT_EQ(UnitById(pier_)->Child.get(), ship);

    // On to the berth from where it was, on the water still laid out (the restored path holds
    // its cells).
    testing_support::TickDriver more;
    for (int tick = 0; tick < 300 && !ship->IsDocked(); ++tick)
        more.Step();
    ASSERT_TRUE(ship->IsDocked());
    // Checked before any further tick: by the time the ship counts as docked, its trap has to be
    // open already.
    ASSERT_TRUE(ship->TrapOpened);
    more.Run(30); // at rest at the berth

    EXPECT_EQ(ResaveWithTool(), "");
    Reload();
    ship = dynamic_cast<objects::Ship*>(UnitById(docker_).get());
    ASSERT_NE(ship, nullptr);
    EXPECT_TRUE(ship->IsDocked());
    EXPECT_TRUE(ship->TrapOpened);
    EXPECT_EQ(ship->GetParentRef(), UnitById(pier_));
    EXPECT_EQ(UnitById(pier_)->Child.get(), ship);
    EXPECT_EQ(ResaveWithTool(), "") << "the reloaded docked ship";
}

// A harbor a script makes disappear, and the ferry's docking at it, queued behind a turn, starts
// once the harbor is gone: it fails in the tick it starts. A mission saved then links neither to
// the other, and the tool keeps it byte for byte; loaded again, the ferry is free.
TEST_F(MissionShipToolResave, ADockingStartedAsItsHarborLeftPlayIsSavedUnlinkedByteForByte) {
    WriteShipMission();
    Load();
    OpenWater();
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    auto* ship = dynamic_cast<objects::Ship*>(UnitById(docker_).get());
    ASSERT_NE(ship, nullptr);
    // Held by a counted pointer, so that the pier can still be questioned after it has left play.
    const auto pier = UnitById(pier_);
    objects::GameObjectCommandPtr(new objects::DisappearCommand(objects::script_order_ids::kDie, {},
                                                                objects::order_types::kScript))
        ->Add(*pier, objects::AddMode::Replace);
    // A turn to where it faces ends as soon as it is taken; the docking waits behind it.
    const objects::GameObjectCommandPtr turn(new objects::RotateCommand(
        14, objects::PositionPayload{{0, 0, -10}}, objects::order_types::kScript));
    // Replace empties the queue for the turn and Append sets the docking behind it. Were the
    // docking added first, this Replace would throw it out.
    turn->Add(*ship, objects::AddMode::Replace);
    const objects::GameObjectCommandPtr dock(
        new objects::ConnectCommand(18, {pier}, objects::order_types::kScript));
    dock->Add(*ship, objects::AddMode::Append);
    // Stops at the first tick in which the docking is no longer new. Had it begun to run instead
    // of failing at once, it would be found Running here and the check for Failed would not hold.
    for (int tick = 0; tick < 50 && dock->GetState() == State::New; ++tick)
        driver.Step();
    // Makes sure that the case really came about: the docking has to fail because the harbor is
    // gone, not for some other reason.
    ASSERT_TRUE(pier->HasDisappeared());
    EXPECT_EQ(dock->GetState(), State::Failed);
    EXPECT_FALSE(ship->GetParentRef());
    EXPECT_FALSE(pier->Child);
    EXPECT_EQ(HarborStateOf(docker_), objects::SHS_Free);

    EXPECT_EQ(ResaveWithTool(), "");
    Reload();
    ship = dynamic_cast<objects::Ship*>(UnitById(docker_).get());
    ASSERT_NE(ship, nullptr);
    // The pier was not saved, so nothing is found under its id, and the ferry must come back
    // without a parent.
    EXPECT_FALSE(UnitById(pier_));
    EXPECT_FALSE(ship->GetParentRef());
    EXPECT_EQ(HarborStateOf(docker_), objects::SHS_Free);
    EXPECT_EQ(ResaveWithTool(), "") << "the reloaded ferry";
}

// Gives the ship two orders that end up in different hands, the shelling with the turrets and the
// sailing with the ship, saves in the middle of both, and lets both run out after the load.
TEST_F(MissionShipToolResave, AStationKeeperFiringThroughItsTurretsIsKeptByteForByteAndGoesOn) {
    WriteGunboat();
    WriteMission([this](const PlayerPtr& player) {
        std::vector<objects::GameObjectPtr> placed = {
            MakeObject(kShipToolGunboat, {-20, 0, -16}, player)};
        // Set before the mission is written, so that the ship is loaded with it; it is checked
        // again after the reload.
        placed[0]->GameObjectFlags |= objects::object_flags::kStrategic;
        docker_ = placed[0]->Id;
        return placed;
    });
    Load();
    OpenWater();
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    auto* ship = dynamic_cast<objects::Ship*>(UnitById(docker_).get());
    ASSERT_NE(ship, nullptr);
    // Asserted, not merely expected, because the turrets are indexed below.
    ASSERT_EQ(ship->Turrets.Members.size(), 2u);
    // A place to shell, handed on to both turrets; then a new station, which replaces the
    // ship's own order (the turrets keep theirs), is taken at once and sailed to by the ship.
    const objects::GameObjectCommandPtr attack(
        new objects::AttackPlaceCommand(16, {math::vec3(0, 0, 25)}, objects::order_types::kScript));
    attack->Add(*ship, objects::AddMode::Replace);
    // One tick for the shelling to reach the turrets. Without it the next order would replace the
    // attack in the ship's queue before it was handed on.
    driver.Step();
    const math::vec3 station(10, 0, -16);
    const objects::GameObjectCommandPtr move(
        new objects::ChangeDislocationCommand(11, {station}, objects::order_types::kScript));
    move->Add(*ship, objects::AddMode::Replace);
    // Takes the ship as an argument, so that it serves for the one before the reload and the one
    // after it. The return type is spelled out as a reference, or each look would copy the gun.
    const auto firstGun = [](const objects::Ship& s) -> const objects::Armament::Gun& {
        return objects::AsUnit(s.Turrets.Members[0].get())->Armament.Guns[0];
    };
    for (int tick = 0; tick < 60 && firstGun(*ship).BurstCount != 2; ++tick)
        driver.Step();
    // The order is done while the ship still sails, so after the load it is not this order that
    // takes it the rest of the way.
    ASSERT_EQ(move->GetState(), State::Done);
    ASSERT_EQ(firstGun(*ship).BurstCount, 2) << "two shots fired, more to come";
    ASSERT_TRUE(ship->MovingFlags & objects::moving_flags::kMoving) << "sailing to its station";
    const math::vec3 underway = ship->NextState().Transformation.GetPosition();

    EXPECT_EQ(ResaveWithTool(), "");
    Reload();
    ship = dynamic_cast<objects::Ship*>(UnitById(docker_).get());
    ASSERT_NE(ship, nullptr);
    EXPECT_TRUE(ship->GameObjectFlags & objects::object_flags::kStrategic);
    EXPECT_EQ(ship->Dislocation, station);
    EXPECT_EQ(ship->NextState().Transformation.GetPosition(), underway);
    ASSERT_EQ(ship->Turrets.Members.size(), 2u);
    // The turrets are tied to the restored ship again, and their shelling still stands first in
    // their queues.
    for (const objects::GameObjectPtr& member : ship->Turrets.Members) {
        const objects::Unit* turret = objects::AsUnit(member.get());
        ASSERT_NE(turret, nullptr);
        EXPECT_EQ(turret->GetHolder().get(), ship);
        EXPECT_NE(OrderAt<objects::AttackPlaceCommand>(*turret, 0), nullptr);
    }
    // The burst is taken up where it was, neither begun anew nor dropped.
    EXPECT_EQ(firstGun(*ship).BurstCount, 2);

    // The burst ends and the turrets let the place go; the ship reaches its station.
    testing_support::TickDriver more;
    // Waits for the ship to stop, for at most 400 ticks; if it stops short or is still far off by
    // then, the distance check below fails.
    for (int tick = 0; tick < 400 && (ship->MovingFlags & objects::moving_flags::kMoving); ++tick)
        more.Step();
    more.Run(30);
    for (const objects::GameObjectPtr& turret : ship->Turrets.Members)
        EXPECT_TRUE(turret->MicroAICommands.empty());
    EXPECT_LT(objects::AsUnit(ship->Turrets.Members[0].get())->Armament.Ammo1, 30);
    const math::vec3 off = ship->GetPosition() - station;
    // The height is left out. Stopping at x = 4.5 on the line to the station at x = 10, for
    // example, is 5.5 away and passes.
    EXPECT_LE(math::vec2(off.x, off.z).Length(), 6.0f);
    EXPECT_EQ(ResaveWithTool(), "") << "the ship at its station";
}

} // namespace
