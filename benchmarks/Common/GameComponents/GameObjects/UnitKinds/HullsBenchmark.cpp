// 500, 2,000 and 8,000 tanks and vehicles (half of each) driving to random points over rough
// ground (hilly patches, cells of every slope and of stones, dirt, grass, asphalt and heavy
// going), driven by the tests' tick driver with one drawn frame a tick: what their hulls cost
// in placement across the pivots, rock, shake and track marks. Microseconds per unit-tick, the
// growth from 500 (1: flat), and the ratio to the same units at the lowest graphics detail,
// where the hulls neither rock, shake nor leave marks, in the same run.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/Engine/LowDetailRenderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GroundFunctionPatch.h"
#include "Common/GameComponents/Map/MapLeaf.h"
#include "Common/GameComponents/PartSys/Emitter.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/Crowd.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/OpenGround.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

// The report in main names the first count, 500, by hand, both in the series it looks up and in
// the growth divisor, so change it in all three places.
const std::vector<int> kHbUnitCounts = {500, 2000, 8000};
// Handed to BuildOpenGround with the count, so that the ground is sized for the crowd: 500 units
// ask for 200,000 square units.
constexpr float kHbAreaPerUnit = 400.0f;
constexpr int kHbCellSize = 8;
constexpr int kHbWarmTicks = 20;
// Terrain types the cells take in turn: heavy going, asphalt, sand, dirt, grass, stones.
constexpr std::uint8_t kHbTerrains[] = {1, 2, 4, 6, 7, 8};

// Heights stay within 0.4 of zero. The steepest slope is 0.4 * 0.7 = 0.28 along x and 0.4 * 0.5 =
// 0.2 along z.
const map_test::GroundFunction kHbHills = [](float x, float z) {
    return 0.4f * std::sin(0.7f * x) * std::cos(0.5f * z);
};

// The crowd kept between benchmark calls, with the two settings it was built for. A count of 0
// means that no crowd stands.
struct HullCrowd {
    int count = 0;
    bool lowDetail = false;
    float half = 0.0f;
    std::vector<boost::intrusive_ptr<objects::Unit>> units;
    std::mt19937 random{5};
};

HullCrowd gHbCrowd;

// Zeroing the count makes the next Crowd() call build afresh. Deleting the renderer here keeps the
// low-detail one from staying on for a full-detail crowd.
void ReleaseHullCrowd() {
    benchmarks::TakeOffMap(gHbCrowd.units, false);
    gHbCrowd.count = 0;
    DeleteRenderer();
}

// Needs crowd.half to be set already. It draws from the crowd's own generator, so each call shifts
// the points that come after it.
math::vec3 HullRandomPoint(HullCrowd& crowd) {
    return benchmarks::RandomGroundPoint(crowd.random, crowd.half, 4.0f);
}

// Gives the grid cells and the drawn patches their shapes separately: the cells get random heights
// and normals, the patches the smooth kHbHills, and neither is derived from the other.
void RoughenGround(std::mt19937& random) {
    map::GameMap& gameMap = map::GameMap::Instance();
    std::uniform_int_distribution<int> height(0, 150);
    std::uniform_real_distribution<float> lean(-0.3f, 0.3f);
    std::size_t terrain = 0;
    for (auto& row : gameMap.GetGridMap().GetGrid().Cells) {
        for (map::Cell& cell : row) {
            cell.MinHeight = cell.MaxHeight = static_cast<std::int16_t>(height(random));
            // The braces fix the order of the two draws, x before z. At the extreme, 0.3 on both
            // axes, the normal leans about 23 degrees from upright.
            cell.Normal = math::Normalized({lean(random), 1.0f, lean(random)});
            // The index runs on from row to row: the first six cells get 1, 2, 4, 6, 7, 8 and the
            // seventh gets 1 again.
            cell.TerrainTypeDecalCount = kHbTerrains[terrain++ % std::size(kHbTerrains)];
        }
    }
    auto& tree = gameMap.GetPatchTree();
    for (int i = 0; i < tree.GetLeafCount(); ++i) {
        map::MapLeaf& leaf = tree.GetLeaf(i);
        // Each leaf receives its patch here and is then marked resident, so its state agrees with
        // the patch it holds.
        leaf.Patch = std::make_unique<map_test::GroundFunctionPatch>(kHbHills);
        leaf.State = map::StateResident;
        leaf.Temporary = 0;
    }
}

partsys::ParticleSystemPtr TrackSystem() {
    partsys::EmitterPtr emitter(new partsys::Emitter(L"Track"));
    emitter->MaxParticles = 64;
    partsys::ParticleSystemPtr system(new partsys::ParticleSystem());
    system->AddEmitter(emitter);
    // Started and then told to stop emitting, in that order: the emitter is left started but not
    // giving off particles until something turns emission on.
    emitter->Start();
    emitter->StopEmitting();
    return system;
}

// Builds one unit but neither registers nor activates it; Crowd() does both. The model must have
// at least four locators, because pivots 0 to 3 are mapped to locators 0 to 3.
boost::intrusive_ptr<objects::Unit> MakeHull(bool tank, const math::vec3& point,
                                             const boost::intrusive_ptr<models::Model>& model) {
    objects::Transformation place;
    place.SetPosition(point);
    // Raising the counter before reading it gives each hull an id of its own.
    const std::int32_t id = ++managers::ObjectManager::Instance().ObjectIds;
    const objects::GameObjectPtr made =
        tank ? objects::Tank::Create(object_testing::ObjectWorld::kTank, id, place)
             : objects::Vehicle::Create(unit_testing::UnitWorld::kTruck, id, place);
    boost::intrusive_ptr<objects::Unit> unit(static_cast<objects::Unit*>(made.get()));
    // The model and the pivot mapping come before the track marks below, which ask the unit for
    // its pivot positions.
    unit->GetModel().SetModel(model);
    for (int pivot = 0; pivot < 4; ++pivot)
        unit->GetDescPtr()->PivotLocators[pivot] = pivot;
    if (tank) {
        auto& tracked = static_cast<objects::Tank&>(*unit);
        // One system and one position are added per track pivot in the same pass, so both lists
        // keep the same length and order. The position is the pivot carried into the world by the
        // unit's next state.
        for (const std::int32_t pivot : objects::Tank::kTrackPivots) {
            tracked.TrackSystems.push_back(TrackSystem());
            tracked.TrackPositions.push_back(math::TransformCoord(
                unit->GetPivotPosition(pivot), unit->NextState().Transformation.GetMatrix()));
        }
    }
    return unit;
}

// Gives a new point only to units that are not moving, so a drive under way is not cut short.
// Running before each tick, it sends off again the units that stopped in the tick before.
void SendHullsOnTheirWay(HullCrowd& crowd) {
    for (const auto& unit : crowd.units) {
        if (!(unit->MovingFlags & objects::moving_flags::kMoving))
            unit->StartMoving(HullRandomPoint(crowd), 0.0f, false);
    }
}

// One tick and one drawn frame half-way to the next.
void HullTick(HullCrowd& crowd, testing_support::TickDriver& driver) {
    SendHullsOnTheirWay(crowd);
    driver.Step();
    // Read after the step, so that the time follows the driver's tick: at tick 20 it is 20 * 0.1 +
    // 0.05 = 2.05. The 0.05 is half a tick and matches the 0.5 given to DoUpdateAnimation below.
    GameTimer::Instance().GetClock().SetTime(static_cast<float>(driver.GetTick()) * 0.1f + 0.05f);
    for (const auto& unit : crowd.units)
        unit->DoUpdateAnimation(0.5f);
}

// Returns the standing crowd if count and detail both match, because the library may call a
// benchmark several times while it settles the number of iterations. Otherwise it builds and warms
// up a new one.
HullCrowd& Crowd(int count, bool lowDetail, testing_support::TickDriver& driver) {
    HullCrowd& crowd = gHbCrowd;
    if (crowd.count == count && crowd.lowDetail == lowDetail) return crowd;
    // Must come before the low-detail renderer is installed, since the release deletes the
    // renderer.
    ReleaseHullCrowd();
    if (lowDetail) InstallRenderer(std::make_unique<engine_test::LowDetailRenderer>());
    crowd.half = benchmarks::BuildOpenGround(count, kHbAreaPerUnit, kHbCellSize);
    // Seeding anew gives both detail levels the same ground and starting points for a count. The
    // ground draws come first, so changing their number also moves the units.
    crowd.random.seed(5);
    RoughenGround(crowd.random);
    desc_testing::ModelShape shape;
    // The order matters: MakeHull ties pivot 0 to the first locator and pivot 3 to the last. All
    // units of the crowd are given this one model.
    shape.locators = {{L"pivot_a", -1, {2, 0, 1}},
                      {L"pivot_b", -1, {2, 0, -1}},
                      {L"pivot_c", -1, {-2, 0, -1}},
                      {L"pivot_d", -1, {-2, 0, 1}}};
    const boost::intrusive_ptr<models::Model> model = desc_testing::MakeModel(shape);
    for (int i = 0; i < count; ++i) {
        // Even indices become tanks and odd ones vehicles, which makes the halves equal for the
        // even counts used here.
        auto unit = MakeHull(i % 2 == 0, HullRandomPoint(crowd), model);
        map::GameMap::Instance().RegisterObject(unit);
        unit->Activate();
        unit->AbilityFlags |= objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
        crowd.units.push_back(std::move(unit));
    }
    crowd.count = count;
    crowd.lowDetail = lowDetail;
    // Set before the warm-up, so that each new crowd starts its ticks from the same random state.
    testing_support::TickDriver::SetRandomState(1);
    for (int tick = 0; tick < kHbWarmTicks; ++tick)
        HullTick(crowd, driver);
    return crowd;
}

void RunHullTicks(benchmark::State& state, bool lowDetail) {
    testing_support::TickDriver driver;
    // Building and warming up happen here, before the timed loop, so their cost stays out of the
    // result.
    HullCrowd& crowd = Crowd(static_cast<int>(state.range(0)), lowDetail, driver);
    for (auto _ : state)
        HullTick(crowd, driver);
    state.SetItemsProcessed(state.iterations() * crowd.count);
}

void BM_HullsTick(benchmark::State& state) {
    RunHullTicks(state, false);
}

void BM_HullsTickLowDetail(benchmark::State& state) {
    RunHullTicks(state, true);
}

} // namespace

int main(int argc, char** argv) {
    // Declared first so that it outlives the units: the crowd is released before main returns and
    // this object goes.
    const unit_testing::UnitWorld world;
    for (const wchar_t* name :
         {unit_testing::UnitWorld::kTruck, object_testing::ObjectWorld::kTank}) {
        // A reference, so the edits below change the stored description itself. They are made
        // before the first hull is created.
        auto& desc = static_cast<objects::UnitDesc&>(object_testing::ObjectWorld::Desc(name));
        desc.Crew = 0; // no crew, so that the hulls can move without one
        desc.CrewDescriptors.clear();
        desc.Fuel = 0;
        desc.RockPower = 0.3f;
        desc.BoundingRadius = 3.0f;
        desc.TerrainDescriptors[0].MaxSpeed = 0.5f;
        desc.TerrainDescriptors[0].MaxAcceleration = 0.1f;
    }
    // Both detail levels of a count are registered side by side. Arg adds the count to the name,
    // giving "BM_HullsTick/500", the form the report looks up.
    for (const int count : kHbUnitCounts) {
        benchmark::RegisterBenchmark("BM_HullsTick", BM_HullsTick)->Arg(count);
        benchmark::RegisterBenchmark("BM_HullsTickLowDetail", BM_HullsTickLowDetail)->Arg(count);
    }
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    const int result = benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::printf("one tick and frame of tanks and vehicles on rough ground, microseconds per "
                    "unit:\n");
        const auto first = times.Time("BM_HullsTick/500");
        for (const int count : kHbUnitCounts) {
            const std::string arg = "/" + std::to_string(count);
            const auto full = times.Time("BM_HullsTick" + arg);
            const auto low = times.Time("BM_HullsTickLowDetail" + arg);
            // A series may be missing, for instance when a command-line filter leaves it out.
            // Without the 500-unit run no row is printed, as growth has no base.
            if (!full || !low || !first) continue;
            // Nanoseconds to microseconds, then shared among the units: 1,000,000 ns for 500 units
            // is 1,000 us, or 2 us each.
            const double perUnit = *full / 1000.0 / count;
            std::printf("  %5d units: %.3f per unit-tick (growth %.2f), detail / lowest detail "
                        "%.2f\n",
                        count, perUnit, perUnit / (*first / 1000.0 / 500), *full / *low);
        }
    });
    // The units leave the map before it is cleared.
    ReleaseHullCrowd();
    map::GameMap::Instance().Clear();
    return result;
}
