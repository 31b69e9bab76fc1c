// A mission whose script spawns its units at its start, loaded here as console.LoadMission
// loads it: the first tick puts what "Spawn" and "AddConnected" made on the map, placed where
// the game generator put it, equipped and ordered as the script asked. Saved, then loaded by
// the built tool without its script and saved again, it keeps every byte (a set-event order's
// function as its bytes); driven until its bus is on its way, saved and kept again, it goes
// on: the bus arrives and raises the events of its orders.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TreeDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"
#include "Common/GameComponents/GameObjects/UnitKinds/TrainCars.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GameSpline.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"
#include "Common/GameComponents/Scripts/WayPoint.h"
#include "MissionScriptEval.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

constexpr const wchar_t* kSpwBus = L"Units/bus.dsc";
constexpr const wchar_t* kSpwTractor = L"Units/tractor.dsc";
constexpr const wchar_t* kSpwGun = L"Units/pak.dsc";
constexpr const wchar_t* kSpwGunner = L"Units/gunner.dsc";
constexpr const wchar_t* kSpwEngine = L"Units/engine.dsc";
constexpr const wchar_t* kSpwWagon = L"Units/wagon.dsc";
constexpr const wchar_t* kSpwOak = L"Trees/oak.dsc";
constexpr const wchar_t* kSpwCarModel = L"railcar.xmdl";

// Where the radius spawns look: a bus stands on the first candidate around the first point,
// another where every candidate of the second falls.
const math::vec3 kSpwFoundAround{-20.0f, 0.0f, -20.0f};
constexpr float kSpwFoundRadius = 12.0f;
const math::vec3 kSpwMissedAround{20.0f, 0.0f, -20.0f};

// The id of what each spawn made goes into the global "made" (nothing when nothing was made);
// the player orders its buses to die where they come.
const wchar_t* const kSpwScript =
    L"made = {}\n"
    L"local function report(what, id) made[what] = id end\n"
    L"function PostCreate()\n"
    L"  report('found', Spawn{desc = 'Units/bus.dsc', position = {-20, 0, -20}, radius = 12,\n"
    L"    player = 'Blue'})\n"
    L"  report('missed', Spawn{desc = 'Units/bus.dsc', position = {20, 0, -20}, radius = 0.5})\n"
    L"  report('gate', Spawn{desc = 'Units/bus.dsc', position = 'gate', destination = 'yard',\n"
    L"    player = 'Blue', commands = {{set_event = {name = 'arrived'}},\n"
    L"      {set_event = {name = 'report', data = function() return 42 end}}}})\n"
    L"  report('clamped', Spawn{desc = 'Units/tractor.dsc', position = {-25, 0, 0},\n"
    L"    health = 150, fuel = -5, selectable = false})\n"
    L"  report('oak', Spawn{desc = 'Trees/oak.dsc', position = {-25, 0, 10}, player = 'Blue',\n"
    L"    commands = {{die = true}}})\n"
    L"  report('carrier', Spawn{desc = 'Units/bus.dsc', position = {0, 0, 25}, player = 'Blue',\n"
    L"    cargo = {{desc = 'Units/gunner.dsc', num = 10}}})\n"
    L"  report('towing', Spawn{desc = 'Units/tractor.dsc', position = {10, 0, 0},\n"
    L"    player = 'Blue', connected = 'Units/pak.dsc'})\n"
    L"  report('engine', Spawn{desc = 'Units/engine.dsc', position = {30, 0, 20},\n"
    L"    player = 'Blue', connected = {desc = 'Units/wagon.dsc', health = 50}})\n"
    L"  local _, roomy = Spawn{desc = 'Units/tractor.dsc', position = {0, 0, -5},\n"
    L"    player = 'Blue'}\n"
    L"  local gun = AddConnected(roomy, 'Units/pak.dsc')\n"
    L"  report('roomy', roomy.Id) report('hitched', gun and gun.Id)\n"
    L"  local _, full = Spawn{desc = 'Units/tractor.dsc', position = {-10, 0, -5},\n"
    L"    player = 'Blue', cargo = {{desc = 'Units/gunner.dsc', num = 2}}}\n"
    L"  report('full', full.Id) report('dropped', AddConnected(full, 'Units/pak.dsc'))\n"
    L"  GetPlayer(1):Spawn('Buses', 'Square', {commands = {{die = true}}})\n"
    L"end\n";

class MissionSpawnToolResave : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override {
        // Seated, a gunner plays his seat track; one of some length plays on when loaded.
        WriteCrewSoldier(kSpwGunner, L"Gunner", L"gunner.xmdl", 2.0f);
        SaveConnectorModel(L"tractor.xmdl", {-3.0f, 0.0f, 0.0f});
        SaveConnectorModel(L"pak.xmdl", {-2.0f, 0.0f, 0.0f},
                           {L"march_to_battle", L"battle_to_march"});
        SaveConnectorModel(L"bus.xmdl", {0.0f, 0.0f, 0.0f});
        SaveConnectorModel(L"oak.xmdl", {0.0f, 0.0f, 0.0f});
        models::SaveModelFile(train_testing::CarModel(kSpwCarModel), kSpwCarModel);

        boost::intrusive_ptr<objects::VehicleDesc> bus = TractorDesc();
        bus->Name = L"Bus";
        bus->ModelFile = L"bus.xmdl";
        bus->Passengers = 4;
        bus->PassengersDescriptors.resize(4);
        WriteDesc(kSpwBus, bus);
        WriteDesc(kSpwTractor, TowingTractorDesc());
        WriteDesc(kSpwGun, TowedGunDesc(kSpwGunner, 2));
        WriteDesc(kSpwEngine, train_testing::CarDesc(L"Engine", 0.5f, kSpwCarModel));
        WriteDesc(kSpwWagon, train_testing::CarDesc(L"Wagon", 0.0f, kSpwCarModel));

        boost::intrusive_ptr<objects::TreeDesc> oak(new objects::TreeDesc);
        oak->Name = L"Oak";
        oak->Health = 100.0f;
        oak->ModelFile = L"oak.xmdl";
        WriteDesc(kSpwOak, oak);
        ScriptEventStore::Instance().Clear();
    }
    void TearDown() override { ScriptEventStore::Instance().Clear(); }

    // The way points, the rails, the player's spawn place and reinforcements, and a bus on the
    // given place and one where the second radius spawn looks, with the script given.
    void WriteSpawnMission(const math::vec3& blocker, const wchar_t* script) {
        mission_.SetScriptText(script);
        WriteMission([&blocker](const PlayerPtr& player) {
            managers::WayPointManager& wayPoints = managers::WayPointManager::Instance();
            wayPoints.Add({L"gate", {-25.0f, 0.0f, 25.0f}});
            wayPoints.Add({L"yard", {-25.0f, 0.0f, -10.0f}});
            map::GameSpline rails;
            rails.Id = 7;
            for (int i = 0; i < 31; ++i)
                rails.Points.push_back({2.0f + 2.0f * float(i), 0.0f, 20.0f});
            map::GameMap::Instance().GetSplines().Insert(rails);
            player->SpawnDescriptors = {{L"Square", {{{20, 0, 0}, {25, 0, 5}}}}};
            objects::ReinforcementDesc bus;
            bus.DescName = kSpwBus;
            bus.Count = 2;
            managers::ObjectManager::Instance().GetReinforcements().Reinforcements = {
                {L"Buses", {bus}}};
            return std::vector<objects::GameObjectPtr>{
                MakeObject(kSpwBus, blocker, player),
                MakeObject(kSpwBus, kSpwMissedAround, player)};
        });
    }

    // The candidates of a radius spawn: the generator's draws in pairs from that state.
    static math::vec3 Candidate(math::RandomGenerator& generator, const math::vec3& around,
                                float radius) {
        const float r = generator.NextFloat(radius);
        const float a = generator.NextSignedFloat(math::PI);
        return {around.x + std::cos(a) * r, around.y, around.z + std::sin(a) * r};
    }

    // What the script made under that name, on the map; null when it made nothing.
    objects::GameObjectPtr Made(const std::string& what) {
        const std::string id = mission_testing::EvalInMission(mission_, "made." + what);
        if (id == "nil") return nullptr;
        return objects::AsGameObject(map::GameMap::Instance().GetObject(std::stoi(id)));
    }
    boost::intrusive_ptr<objects::Unit> MadeUnit(const std::string& what) {
        return objects::AsUnitPtr(Made(what));
    }
};

TEST_F(MissionSpawnToolResave, WhatTheScriptSpawnsAtTheStartIsPlacedByTheFirstTickAndKept) {
    // The generator's state when the script starts: what loading the objects leaves of the
    // state 1 a load begins with. The first spawn's first candidate gets a bus.
    WriteSpawnMission(kSpwFoundAround, L"");
    Load();
    math::RandomGenerator generator(math::GetGameRandom().GetState());
    mission_.Reset();
    ClearWorld();
    // The bus on the first candidate blocks those near it (within 2.5 m, well inside both
    // boxes); the first far from it (beyond 6 m, well outside) is where the spawn stands.
    const math::vec3 blocked = Candidate(generator, kSpwFoundAround, kSpwFoundRadius);
    math::vec3 found = blocked;
    for (int i = 1; i < 5 && found == blocked; ++i) {
        const math::vec3 next = Candidate(generator, kSpwFoundAround, kSpwFoundRadius);
        const float apart = (next - blocked).Length();
        ASSERT_TRUE(apart < 2.5f || apart > 6.0f) << "candidate " << i << " is " << apart;
        if (apart > 6.0f) found = next;
    }
    ASSERT_NE(found, blocked) << "a candidate far from the bus";
    WriteSpawnMission(blocked, kSpwScript);

    Load();
    OpenGround();
    testing_support::TickDriver driver;
    driver.Step();

    const auto foundBus = MadeUnit("found");
    ASSERT_TRUE(foundBus);
    EXPECT_EQ(foundBus->NextState().Transformation.GetPosition(), found);
    EXPECT_EQ(Made("missed"), nullptr) << "five candidates on the bus";
    std::int32_t nearMissed = 0;
    for (const map::MapObjectPtr& object :
         map::GameMap::Instance().GetAllObjects().GetObjectsById()) {
        const auto game = objects::AsGameObject(object);
        if (game &&
            (game->NextState().Transformation.GetPosition() - kSpwMissedAround).Length() < 1.0f)
            ++nearMissed;
    }
    EXPECT_EQ(nearMissed, 1) << "the bus the candidates fell on, and nothing made";

    const auto gate = MadeUnit("gate");
    ASSERT_TRUE(gate);
    EXPECT_EQ(gate->NextState().Transformation.GetPosition(), math::vec3(-25, 0, 25));
    EXPECT_FLOAT_EQ(gate->NextState().Transformation.GetHeading(), 0.5f * math::PI);
    ASSERT_EQ(gate->MicroAICommands.size(), 3u) << "the move, then the two set-event orders";
    const auto* move = OrderAt<objects::ChangeDislocationCommand>(*gate, 0);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->Dislocation, math::vec3(-25, 0, -10));
    const auto* arrived = OrderAt<objects::SetEventCommand>(*gate, 1);
    const auto* report = OrderAt<objects::SetEventCommand>(*gate, 2);
    ASSERT_TRUE(arrived && report);
    EXPECT_EQ(arrived->Name, L"arrived");
    EXPECT_EQ(arrived->Event->GetValue().GetWhich(), scripts::LuaValue::Boolean);
    EXPECT_EQ(report->Event->GetValue().GetWhich(), scripts::LuaValue::Function);
    EXPECT_FALSE(report->Event->GetValue().GetFunction().Bytes.empty()) << "kept as its bytes";

    const auto clamped = MadeUnit("clamped");
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped->Health, 60.0f) << "150 is clamped to 100";
    EXPECT_EQ(clamped->Fuel, 0.0f);
    EXPECT_EQ(clamped->ClassFlags & objects::class_flags::kSelectable, 0u);
    EXPECT_EQ(clamped->GetPlayer()->Id, 0) << "no owner given";

    const auto oak = Made("oak");
    ASSERT_TRUE(oak);
    EXPECT_EQ(oak->GetCategory(), 6);
    EXPECT_EQ(oak->GetPlayer()->Id, 0) << "a tree takes no player";
    EXPECT_TRUE(oak->MicroAICommands.empty()) << "nor orders";

    const auto carrier = MadeUnit("carrier");
    ASSERT_TRUE(carrier);
    EXPECT_EQ(carrier->Passengers.GetCount(), 4) << "ten asked for, four seats";
    for (const objects::GameObjectPtr& passenger : carrier->Passengers.Members)
        EXPECT_EQ(passenger->GetPlayer()->Id, 1);

    const auto towing = MadeUnit("towing");
    ASSERT_TRUE(towing && towing->Child);
    EXPECT_NE(dynamic_cast<objects::Cannon*>(towing->Child.get()), nullptr);
    EXPECT_EQ(towing->Child->Parent, towing);
    EXPECT_EQ(towing->Passengers.GetCount(), 2) << "the gun's crew rides";

    const auto engine = MadeUnit("engine");
    ASSERT_TRUE(engine && engine->Child);
    EXPECT_NE(dynamic_cast<objects::Train*>(engine->Child.get()), nullptr);
    EXPECT_EQ(engine->Child->Health, 50.0f) << "the wagon's own percentages";
    EXPECT_NEAR(engine->Child->NextState().Transformation.GetPosition().x, 26.0f, 1e-3f)
        << "coupled behind";

    const auto roomy = MadeUnit("roomy");
    const auto hitched = MadeUnit("hitched");
    ASSERT_TRUE(roomy && hitched);
    EXPECT_EQ(roomy->Child, hitched);
    const auto full = MadeUnit("full");
    ASSERT_TRUE(full);
    EXPECT_EQ(Made("dropped"), nullptr) << "no room for the gun's crew";
    EXPECT_EQ(full->Child, nullptr);
    EXPECT_EQ(full->Passengers.GetCount(), 2);

    // What they carry and tow is in their orders at once: unload where there are passengers,
    // unhitch where a gun hangs on; a hitched gun, without its crew, neither moves nor turns.
    using namespace objects::order_bits;
    const struct {
        const char* what;
        objects::UnitPtr unit;
        std::uint32_t on, off;
    } kOrders[] = {
        {"carrier", carrier, kUnload, kTow},
        {"towing", towing, kUnload | kTow, 0},
        {"roomy", roomy, kUnload | kTow, 0},
        {"full", full, kUnload, kTow},
        {"towed gun", objects::AsUnitPtr(towing->Child), kBase, kMove | kRotate},
        {"hitched", hitched, kBase, kMove | kRotate},
    };
    for (const auto& entry : kOrders) {
        EXPECT_EQ(entry.unit->EnabledOrders & entry.on, entry.on) << entry.what;
        EXPECT_EQ(entry.unit->EnabledOrders & entry.off, 0u) << entry.what;
    }

    const PlayerPtr blue = managers::ObjectManager::Instance().GetPlayer(1);
    ASSERT_EQ(blue->Spawns.size(), 1u);
    EXPECT_EQ(blue->Spawns[0]->Flags, 7u) << "commands given, no spread";
    EXPECT_EQ(blue->Spawns[0]->Commands.size(), 1u);

    // Saved here with all of it and without the script, the tool keeps every byte.
    mission_.SetScriptText(L"");
    EXPECT_EQ(ResaveWithTool(), "") << "at the start";

    // On its way, saved, kept; loaded again it arrives and raises both events.
    driver.Run(20);
    ASSERT_TRUE(gate->MovingFlags & objects::moving_flags::kMoving);
    EXPECT_EQ(ResaveWithTool(), "") << "on its way";
    Reload();
    ASSERT_EQ(mission_.GetScriptText(), L"");
    testing_support::TickDriver more;
    for (int tick = 0; tick < 1500 && !ScriptEventStore::Instance().IsEventPresent(L"report");
         ++tick)
        more.Step();
    EXPECT_TRUE(ScriptEventStore::Instance().IsEventPresent(L"arrived"));
    EXPECT_TRUE(ScriptEventStore::Instance().IsEventPresent(L"report"));
}

// A passenger a script adds to a bus sits in his seat at once, as the load seats him again: the
// tool keeps him seated byte for byte, and the mission loaded again has him as he was.
TEST_F(MissionSpawnToolResave, ACargoTheScriptAddsSitsAsTheLoadSeatsIt) {
    // A script of its own gives the mission the Lua state its lines run in.
    WriteSpawnMission({0.0f, 0.0f, 25.0f}, L"function PostCreate() end\n");
    Load();
    OpenGround();
    ASSERT_EQ(mission_testing::EvalInMission(mission_,
                                             "AddCargo(GetObject(1), 'Units/gunner.dsc') ~= nil"),
              "true");
    testing_support::TickDriver driver;
    driver.Run(30);
    const auto seated = [this] {
        const auto bus = UnitById(1);
        if (!bus || bus->Passengers.GetCount() != 1) return -1;
        const auto* gunner =
            dynamic_cast<const objects::Soldier*>(bus->Passengers.Members[0].get());
        return gunner ? static_cast<int>(gunner->ActionState) : -1;
    };
    EXPECT_EQ(seated(), objects::Soldier::SAS_Crew);

    mission_.SetScriptText(L"");
    EXPECT_EQ(ResaveWithTool(), "");
    Reload();
    EXPECT_EQ(seated(), objects::Soldier::SAS_Crew);
}

// The crew of a gun a script hitches rides on the tractor's seats as its passengers, marked as
// the load marks them: a group counts them as cargo in play as once loaded, and the tool keeps
// its counters.
TEST_F(MissionSpawnToolResave, TheCrewOfAGunTheScriptHitchesRidesMarkedAsTheLoadMarksIt) {
    WriteSpawnMission({0.0f, 0.0f, 25.0f}, L"function PostCreate() end\n");
    Load();
    OpenGround();
    const std::string tractorId = mission_testing::EvalInMission(
        mission_, "(function() local _, t = Spawn{desc = 'Units/tractor.dsc', position = {0, 0, "
                  "-5}, player = 'Blue'} AddConnected(t, 'Units/pak.dsc') return t.Id end)()");
    testing_support::TickDriver driver;
    driver.Run(5);
    const auto riders = [this, &tractorId] {
        std::vector<std::uint32_t> marks;
        const auto tractor = UnitById(std::stoi(tractorId));
        if (!tractor) return marks;
        for (const objects::GameObjectPtr& member : tractor->Passengers.Members) {
            if (member)
                marks.push_back(member->GameObjectFlags &
                                (objects::object_flags::kCrew | objects::object_flags::kPassenger));
        }
        return marks;
    };
    const std::vector<std::uint32_t> inPlay = riders();
    ASSERT_EQ(inPlay.size(), 2u) << "the gun's two gunners ride along";
    for (const std::uint32_t marks : inPlay)
        EXPECT_EQ(marks, objects::object_flags::kPassenger);

    mission_.SetScriptText(L"");
    EXPECT_EQ(ResaveWithTool(), "");
    Reload();
    EXPECT_EQ(riders(), inPlay);
}

// A gun a script hitches to a tractor on its way is dragged along in the very tick it joins the
// map, and ends that tick as every object does: the tool keeps it byte for byte.
TEST_F(MissionSpawnToolResave, AGunTheScriptHitchesToATractorOnItsWayEndsItsFirstTick) {
    WriteSpawnMission({0.0f, 0.0f, 25.0f}, L"function PostCreate() end\n");
    Load();
    OpenGround();
    const std::string tractorId = mission_testing::EvalInMission(
        mission_, "(function() local _, t = Spawn{desc = 'Units/tractor.dsc', position = {-20, "
                  "0, -5}, player = 'Blue'} return t.Id end)()");
    testing_support::TickDriver driver;
    driver.Step();
    const auto tractor = UnitById(std::stoi(tractorId));
    ASSERT_TRUE(tractor);
    tractor->StartMoving({20.0f, 0.0f, -5.0f}, 1.0f, false);
    driver.Run(10);
    const std::string gunId = mission_testing::EvalInMission(
        mission_, "AddConnected(GetObject(" + tractorId + "), 'Units/pak.dsc').Id");
    const math::vec3 before = tractor->GetPosition();
    driver.Step();
    ASSERT_GT((tractor->GetPosition() - before).Length(), 0.0f) << "on its way";
    const auto gun = UnitById(std::stoi(gunId));
    ASSERT_TRUE(gun);
    EXPECT_EQ(gun->Parent, tractor);
    EXPECT_EQ(gun->MovingFlags &
                  (objects::moving_flags::kMovedThisTick | objects::moving_flags::kTurnedThisTick),
              0u);

    mission_.SetScriptText(L"");
    EXPECT_EQ(ResaveWithTool(), "");
}

} // namespace
