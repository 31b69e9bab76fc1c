// A mission whose script creates objects and exchanges events, played by the tick driver and
// saved mid-run: orders reached and deaths raise events the script reads, objects the script
// made are saved once a tick put them on the map, a function stored in an objects file never
// runs, and a new load starts without events.
#include "Common/GameComponents/Scripts/Mission.h"

#include <functional>
#include <string>
#include <vector>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Lua/LuaValue.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitDamageParts.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"
#include "MissionPlayWorld.h"

#include "MissionScriptEval.h"

#include <gtest/gtest.h>

namespace {

using unit_testing::UnitWorld;

// What the mission's script does when it starts: an event of its own and a second truck, which
// waits for the next tick.
const wchar_t* const kMepScript =
    L"function PostCreate()\n"
    L"  SetEvent('pending', {step = 1})\n"
    L"  made = CreateObject('Units/truck.dsc', 'Blue', {20, 0, 20}, 0.5)\n"
    L"end\n";

class MissionEventsPlay : public mission_testing::MissionPlayWorld {
protected:
    ~MissionEventsPlay() override { ScriptEventStore::Instance().Clear(); }

    // The mission of one truck of player "Blue", whose queue holds the orders given (as the
    // editor leaves it), with the script.
    void WriteMission(const std::vector<objects::GameObjectCommandPtr>& orders) {
        const boost::intrusive_ptr<objects::Player> player = StartMission();
        const auto truck = UnitWorld::MakeTruck({10, 0, 10});
        truck->SetPlayer(player);
        for (const objects::GameObjectCommandPtr& order : orders)
            order->Add(*truck, objects::AddMode::Append);
        truckId_ = truck->Id;
        mission_.SetScriptText(kMepScript);
        WriteMissionWith({truck});
    }

    // Loaded, with open ground for the trucks.
    void LoadAndPrepare() {
        Load();
        map_test::BuildGrid(map::GameMap::Instance().GetGridMap(), 8, 8, 10.0f,
                            [](map::Cell& cell, std::int32_t, std::int32_t) {
                                cell.VehiclePassability = 10;
                                cell.HumanPassability = 10;
                            });
    }

    objects::GameObjectPtr Truck() const {
        return objects::AsGameObject(map::GameMap::Instance().GetObject(truckId_));
    }

    std::string Eval(const std::string& expression) {
        return mission_testing::EvalInMission(mission_, expression);
    }

    std::int32_t ObjectCount(const std::string& xml) const {
        std::int32_t count = 0;
        for (std::size_t at = xml.find("<Id>"); at != std::string::npos;
             at = xml.find("<Id>", at + 1))
            ++count;
        return count;
    }

    std::int32_t truckId_ = 0;
};

TEST_F(MissionEventsPlay, OrdersAndDeathsRaiseEventsAndCreatedObjectsAreSavedOnceOnTheMap) {
    WriteMission(
        {new objects::SetEventCommand({L"reached", nullptr}, objects::order_types::kScript)});
    LoadAndPrepare();
    const objects::GameObjectPtr truck = Truck();
    ASSERT_TRUE(truck);
    EXPECT_EQ(Eval("IsEventPresent('pending')"), "true");
    EXPECT_EQ(Eval("IsEventPresent('reached')"), "false");
    // The next id after the truck and its crew member; the new truck's crew comes after it.
    EXPECT_EQ(Eval("made.Id"), std::to_string(truckId_ + 2));
    EXPECT_EQ(Eval("GetObject(made.Id)"), "nil") << "waiting for the tick";

    // Saved before any tick: the created truck is still in the map's queue.
    mission_.Save(true);
    const std::string before = FileBytes("edit/objects.xml");

    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    driver.Run(2);
    EXPECT_EQ(Eval("GetClearEvent('reached')"), "true") << "the order was reached";
    EXPECT_EQ(Eval("GetObject(made.Id).Id"), Eval("made.Id")) << "on the map";

    // A death raises the die event the script set up, with the object's id.
    ASSERT_TRUE(mission_.GetLua().DoString(
        common::FromAnsi("SetupDieEvent(" + std::to_string(truckId_) + ", 'TruckLost')"), L"t"));
    truck->Die(objects::GameObject::Remains::With);
    truck->CompleteDeath();
    EXPECT_EQ(Eval("GetEvent('TruckLost')"), std::to_string(truckId_));

    mission_.Save(true);
    const std::string after = FileBytes("edit/objects.xml");
    EXPECT_EQ(ObjectCount(after), ObjectCount(before) + 1) << "the created truck is saved";

    // A new load starts without events; the objects keep their die-event names.
    mission_.Reset();
    ClearWorld();
    Load();
    EXPECT_EQ(Eval("IsEventPresent('TruckLost')"), "false");
    EXPECT_EQ(Eval("GetEvent('pending').step"), "1") << "set again by the script";
    const objects::GameObjectPtr reloaded = Truck();
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->DieEventName, L"TruckLost");
}

// A unit that dies in a tick, by the script's die order or by the fire of its engine, raises the
// die event the script set up, once, with its id.
TEST_F(MissionEventsPlay, AUnitDyingInATickRaisesItsDieEvent) {
    struct Case {
        const char* name;
        std::function<void(objects::Unit&, Mission&)> doom;
    };
    const Case cases[] = {
        {"a die order reached",
         [](objects::Unit& truck, Mission& mission) {
             ASSERT_TRUE(mission.GetLua().DoString(
                 common::FromAnsi("GetObject(" + std::to_string(truck.Id) + "):Die()"), L"t"));
         }},
        {"the last health burnt by the engine",
         [](objects::Unit& truck, Mission&) {
             truck.Health = 1.5f;
             truck.RuntimeFlags |= objects::runtime_flags::kEngineOnFire;
             truck.PartDamage.Timers[objects::UnitDamageParts::EngineFireTimer] = 600;
         }},
    };
    WriteMission({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadAndPrepare();
        const auto truck = boost::dynamic_pointer_cast<objects::Unit>(Truck());
        ASSERT_TRUE(truck);
        ASSERT_TRUE(mission_.GetLua().DoString(
            common::FromAnsi("SetupDieEvent(" + std::to_string(truckId_) + ", 'TruckLost')"),
            L"t"));
        c.doom(*truck, mission_);
        EXPECT_EQ(Eval("IsEventPresent('TruckLost')"), "false") << "not before it dies";
        testing_support::TickDriver driver;
        driver.Step();
        EXPECT_TRUE(truck->IsDyingOrDead());
        EXPECT_EQ(Eval("GetClearEvent('TruckLost')"), std::to_string(truckId_));
        driver.Run(3);
        EXPECT_EQ(Eval("IsEventPresent('TruckLost')"), "false") << "raised once";
        mission_.Reset();
        ClearWorld();
    }
}

// A function value in a set-event order of an objects file is kept and written back, but the
// event it raises gives the script a fixed text: the bytes never load.
TEST_F(MissionEventsPlay, AFunctionFromAnObjectsFileNeverRuns) {
    Lua maker;
    ASSERT_TRUE(maker.DoString(L"function f() ran = true return 'ran' end", L"m"));
    maker.GetGlobal("f");
    scripts::LuaValue crafted;
    maker.DumpFunction(crafted.SetFunction().Bytes, -1);
    ASSERT_FALSE(crafted.GetFunction().Bytes.empty());
    WriteMission({new objects::SetEventCommand({L"crafted", new scripts::Event(crafted)},
                                               objects::order_types::kScript)});
    LoadAndPrepare();
    mission_.Save(true);
    const std::vector<std::string> files = {"objects.dat", "edit/objects.xml"};
    std::vector<std::string> saved;
    for (const std::string& file : files)
        saved.push_back(FileBytes(file));
    const std::string bytes(crafted.GetFunction().Bytes.begin(), crafted.GetFunction().Bytes.end());
    EXPECT_NE(saved[0].find(bytes), std::string::npos) << "the bytes are kept";

    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    driver.Run(2);
    EXPECT_EQ(Eval("GetEvent('crafted')"), Lua::kStoredFunctionText);
    EXPECT_EQ(Eval("type(GetEvent('crafted'))"), "string");
    EXPECT_EQ(Eval("ran"), "nil");

    // Loaded again, the file saves with every byte as it was.
    mission_.Reset();
    ClearWorld();
    LoadAndPrepare();
    mission_.Save(true);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(FileBytes(files[i]), saved[i]) << files[i];
}

} // namespace
