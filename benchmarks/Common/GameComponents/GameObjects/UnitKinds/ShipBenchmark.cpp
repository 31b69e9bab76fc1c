// The tick of 10, 40 and 160 ships of two sides, each carrying four
// turrets (the tests' manned tanks) on its locators, keeping station on deep water where each side
// sees every ship of the other: microseconds per ship and tick, the growth from 10 (1: flat) and
// the ratio to as many tanks of the same sides on land in the same run. A ship's tick lives, rocks
// nothing (nobody draws) and carries its four turrets and their crews, so about five tanks' work is
// expected.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/LandUnitWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/OpenGround.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

using object_testing::LandUnitWorld;

constexpr const wchar_t* kShbShip = L"Units/frigate.dsc";
// The report in main uses the first count, 10, by hand as the base of the growth, so change both
// together.
const std::vector<int> kShbCounts = {10, 40, 160};
// Sets both the turret entries in the description and the locators on the deck, which must agree
// in number.
constexpr int kShbTurrets = 4;
constexpr float kShbAreaPerUnit = 1600.0f;
constexpr int kShbCellSize = 8;
constexpr int kShbWarmTicks = 20;
constexpr int kShbTicks = 200;
constexpr std::int32_t kShbSeaDepth = 2000;

// Every unit is held twice, in units for the release and in its side's list for the enemies shown
// to the other player. The players are set once in main and outlast each fleet.
struct ShipFleet {
    int count = 0;
    bool ships = false;
    std::vector<objects::GameObjectPtr> units;
    std::vector<objects::GameObjectPtr> sides[2];
    boost::intrusive_ptr<objects::Player> players[2];
    std::mt19937 random{17};
};

ShipFleet gShbFleet;

// Takes the units off the map and drops both kinds of list, but leaves the players for the next
// fleet. The zero count makes Fleet() build again.
void ReleaseShipFleet() {
    for (const auto& unit : gShbFleet.units) {
        map::GameMap::Instance().UnregisterObject(*unit);
        unit->Deactivate();
    }
    gShbFleet.units.clear();
    gShbFleet.sides[0].clear();
    gShbFleet.sides[1].clear();
    gShbFleet.count = 0;
}

// Reuses the standing fleet when count and kind both match; otherwise it replaces it. The players
// must already be set, as each unit is given one.
ShipFleet& Fleet(int count, bool ships, testing_support::TickDriver& driver) {
    ShipFleet& fleet = gShbFleet;
    if (fleet.count == count && fleet.ships == ships) return fleet;
    ReleaseShipFleet();
    // Ships and tanks get the same area per unit; only the depth differs, 2000 for ships and 0 for
    // tanks.
    const float half =
        benchmarks::BuildOpenGround(count, kShbAreaPerUnit, kShbCellSize, ships ? kShbSeaDepth : 0);
    // The same seed for both kinds puts the tanks at the same points as the ships of an equal
    // count.
    fleet.random.seed(17);
    // Keeps units 12 from the edges. The range is valid only while half is at least 12.
    std::uniform_real_distribution<float> anywhere(-half + 12.0f, half - 12.0f);
    for (int i = 0; i < count; ++i) {
        // Sides alternate, so 10 units split into 5 and 5.
        const int side = i % 2;
        objects::Transformation place;
        place.SetPosition({anywhere(fleet.random), 0.0f, anywhere(fleet.random)});
        const objects::GameObjectPtr unit =
            objects::CreateGameObject(ships ? kShbShip : LandUnitWorld::kLuTank, place);
        map::GameMap::Instance().RegisterObject(unit);
        unit->Activate();
        unit->SetPlayer(fleet.players[side]);
        // Ships hold their station, as the ships of a mission's fleet do.
        if (ships) unit->GameObjectFlags |= objects::object_flags::kStrategic;
        fleet.sides[side].push_back(unit);
        fleet.units.push_back(unit);
    }
    fleet.count = count;
    fleet.ships = ships;
    // The lambda captures nothing and reaches the fleet through the global. Each call copies the
    // sides' lists crosswise, so the players see the units listed at that moment.
    driver.SetPlayerListsHook([](std::int32_t) {
        gShbFleet.players[0]->VisibleEnemies = gShbFleet.sides[1];
        gShbFleet.players[1]->VisibleEnemies = gShbFleet.sides[0];
    });
    testing_support::TickDriver::SetRandomState(1);
    driver.Run(kShbWarmTicks);
    return fleet;
}

void RunFleetTicks(benchmark::State& state, bool ships) {
    testing_support::TickDriver driver;
    // The fleet is built and warmed up before the timed loop begins.
    ShipFleet& fleet = Fleet(static_cast<int>(state.range(0)), ships, driver);
    for (auto _ : state)
        driver.Run(kShbTicks);
    driver.SetPlayerListsHook({});
    // One iteration runs 200 ticks, so an item is one unit for one tick: 10 ships make 2,000 items
    // per iteration.
    state.SetItemsProcessed(state.iterations() * fleet.count * kShbTicks);
}

void BM_ShipTicks(benchmark::State& state) {
    RunFleetTicks(state, true);
}

void BM_TankFleetTicks(benchmark::State& state) {
    RunFleetTicks(state, false);
}

// The ship: four turret locators on its deck, the tests' manned tank on each.
void WriteShipDesc(const LandUnitWorld& world) {
    // The description is written under kShbShip first, then a deck model is given to the same
    // name. Both must be in place before Fleet() creates a ship.
    boost::intrusive_ptr<objects::ShipDesc> ship(new objects::ShipDesc);
    ship->Name = L"Frigate";
    ship->Health = 900.0f;
    ship->ModelFile = L"frigate.xmdl";
    ship->BoundingRadius = 10.0f;
    ship->WaterDepth = 2.0f;
    ship->DistanceToDestination = 4.0f;
    ship->RockPower = 0.3f;
    ship->TerrainDescriptors[9].MaxSpeed = 0.8f;
    ship->ShipTurrets.resize(kShbTurrets);
    for (auto& turret : ship->ShipTurrets)
        turret.DescName = LandUnitWorld::kLuTank;
    world.WriteDesc(kShbShip, ship);
    desc_testing::ModelShape deck;
    // Numbering starts at 1, giving names ending in 01 to 04. Their x is i * 4 - 10, that is -6,
    // -2, 2 and 6, centred on the hull; the 10 suits four turrets only.
    for (int i = 1; i <= kShbTurrets; ++i) {
        wchar_t name[32];
        std::swprintf(name, 32, L"locator_turret_main_%02d", i);
        deck.locators.push_back({name, -1, {float(i * 4 - 10), 2.0f, 0.0f}});
    }
    LandUnitWorld::GiveLuModel(kShbShip, deck);
}

} // namespace

int main(int argc, char** argv) {
    // Declared before everything that uses its descriptions, and destroyed only after the fleet
    // and players are let go below.
    const LandUnitWorld world;
    WriteShipDesc(world);
    // Set before any benchmark runs, because Fleet() hands these players to the units and the hook
    // writes to them.
    gShbFleet.players[0] = object_testing::ObjectWorld::AddPlayer(3, 1);
    gShbFleet.players[1] = object_testing::ObjectWorld::AddPlayer(4, 2);
    for (const int count : kShbCounts) {
        benchmark::RegisterBenchmark("BM_ShipTicks", BM_ShipTicks)->Arg(count);
        benchmark::RegisterBenchmark("BM_TankFleetTicks", BM_TankFleetTicks)->Arg(count);
    }
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    const int result = benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::printf("%d ticks of station-keeping ships with %d turrets, two sides:\n", kShbTicks,
                    kShbTurrets);
        const auto first = times.Time("BM_ShipTicks/10");
        for (const int count : kShbCounts) {
            const std::string arg = "/" + std::to_string(count);
            const auto ships = times.Time("BM_ShipTicks" + arg);
            const auto tanks = times.Time("BM_TankFleetTicks" + arg);
            // A row needs both kinds at its count as well as the 10-ship base, so a filtered run
            // prints only the rows it can work out.
            if (!ships || !tanks || !first) continue;
            // The time covers all 200 ticks of an iteration: 80,000,000 ns for 10 ships is 80,000
            // us, 8,000 per ship and 40 per ship-tick.
            const double perTick = *ships / 1000.0 / count / kShbTicks;
            std::printf("  %4d ships: %.3f us per ship-tick (growth %.2f), "
                        "ships / as many tanks %.2f\n",
                        count, perTick, perTick / (*first / 1000.0 / 10 / kShbTicks),
                        *ships / *tanks);
        }
    });
    // The fleet is global and would otherwise hold units and players after world, a local of main,
    // is gone. Units go first, then the players, then the map is cleared.
    ReleaseShipFleet();
    gShbFleet.players[0].reset();
    gShbFleet.players[1].reset();
    map::GameMap::Instance().Clear();
    return result;
}
