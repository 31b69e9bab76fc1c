// A sapper's choice of the next mine to clear among 100, 1,000 and 10,000 mines its side knows
// (spread over four times its scan radius), and a trench's search for a soldier among 100 and
// 1,000 idle soldiers around it: the time of one choice and its ratio to the smallest count,
// measured in the same run. Both again at one density, the ground growing with the objects
// over 16 times as many: 625 to 10,000 mines (about 100 within the scan radius), 100 to 1,600
// soldiers (about 10 within the trench's reach).
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/Descs/MineDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TrenchDesc.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/LandUnitWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/World/Mine.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/SearchSeries.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

using object_testing::LandUnitWorld;

const std::vector<int> kSwMineCounts = {100, 1000, 10000};
const std::vector<int> kSwSoldierCounts = {100, 1000};
const std::vector<int> kSwSpreadMineCounts = {625, 2500, 10000};
const std::vector<int> kSwSpreadSoldierCounts = {100, 400, 1600};
// The ground of one object at one density: about 100 mines within the scan radius of 50,
// about 10 soldiers within the trench's reach of 20.
constexpr float kSwAreaPerMine = 78.5f;
constexpr float kSwAreaPerSoldier = 126.0f;
constexpr const wchar_t* kSwTrench = L"Trenches/line.dsc";
constexpr const wchar_t* kSwMine = L"Mines/at.dsc";
constexpr const wchar_t* kSwBlast = L"Detonations/blast.dsc";
constexpr float kSwScanRadius = 50.0f;
constexpr int kSwCellSize = 8;
constexpr int kSwCells = 64;
// The map of the series at one density: 1,024 m on a side.
constexpr int kSwWideCells = 128;

boost::intrusive_ptr<objects::Player> gSwSide;
std::vector<objects::GameObjectPtr> gSwPlaced;

void SwClear() {
    for (const objects::GameObjectPtr& object : gSwPlaced) {
        map::GameMap::Instance().UnregisterObject(*object);
        object->Deactivate();
    }
    gSwPlaced.clear();
}

void SwBuildMap(int cells = kSwCells) {
    map::GameMap& gameMap = map::GameMap::Instance();
    map::MapInfoData data;
    data.MapSize = static_cast<float>(cells * kSwCellSize);
    data.PatchSize = 64.0f;
    map::MapInfo::Instance().SetData(data);
    map::MapInfo::Instance().UpdateDerived();
    gameMap.Clear();
    gameMap.BuildTrees();
    map_test::BuildGrid(
        gameMap.GetGridMap(), cells, kSwCellSize, 0.0f,
        [](map::Cell& cell, std::int32_t, std::int32_t) { cell.HumanPassability = 10; });
}

objects::GameObjectPtr SwPlace(const std::wstring& desc, const math::vec3& point) {
    objects::Transformation place;
    place.SetPosition(point);
    const objects::GameObjectPtr object = objects::CreateGameObject(desc, place);
    map::GameMap::Instance().RegisterObject(object);
    object->Activate();
    object->SetPlayer(gSwSide);
    gSwPlaced.push_back(object);
    return object;
}

math::vec3 SwAround(std::mt19937& random, float radius) {
    std::uniform_real_distribution<float> within(-radius, radius);
    return {within(random), 0.0f, within(random)};
}

// The half-width of the square over which the count of objects lies at the density.
float SwSpread(benchmark::State& state, float areaPerObject) {
    return 0.5f * std::sqrt(areaPerObject * static_cast<float>(state.range(0)));
}

// The sapper at the origin, the mines over the square of the half-width.
void ChooseMine(benchmark::State& state, int cells, float spread) {
    SwBuildMap(cells);
    std::mt19937 random(7);
    const auto sapper =
        boost::static_pointer_cast<objects::Soldier>(SwPlace(LandUnitWorld::kLuSapper, {0, 0, 0}));
    for (int i = 0; i < state.range(0); ++i)
        gSwSide->AddKnownMine(SwPlace(kSwMine, SwAround(random, spread)).get());
    for (auto _ : state)
        benchmark::DoNotOptimize(sapper->ChooseMineToClear().get());
    for (const objects::GameObjectPtr& object : gSwPlaced)
        gSwSide->RemoveKnownMine(object.get());
    SwClear();
}

void BM_DemineChoice(benchmark::State& state) {
    ChooseMine(state, kSwCells, 2.0f * kSwScanRadius);
}

void BM_DemineChoiceOneDensity(benchmark::State& state) {
    ChooseMine(state, kSwWideCells, SwSpread(state, kSwAreaPerMine));
}

// The trench at the origin, the soldiers over the square of the half-width.
void RecruitToTrench(benchmark::State& state, int cells, float spread) {
    SwBuildMap(cells);
    std::mt19937 random(7);
    const auto trench = boost::static_pointer_cast<objects::Trench>(SwPlace(kSwTrench, {0, 0, 0}));
    objects::TrenchPosition place;
    place.Position = math::vec3(1.0f, 0.0f, 0.0f);
    trench->Positions.push_back(place);
    std::vector<objects::GameObjectPtr> soldiers;
    for (int i = 0; i < state.range(0); ++i)
        soldiers.push_back(SwPlace(LandUnitWorld::kLuRifleman, SwAround(random, spread)));
    GameTimer::Instance().SetCurrentTick(100000);
    for (auto _ : state) {
        trench->RecruitCountdown = 0;
        trench->RecruitSoldiers();
        state.PauseTiming();
        // The one called is called again next time: its order is taken back.
        for (const objects::GameObjectPtr& soldier : soldiers)
            soldier->MicroAICommands.clear();
        state.ResumeTiming();
    }
    GameTimer::Instance().SetCurrentTick(0);
    SwClear();
}

void BM_TrenchRecruit(benchmark::State& state) {
    RecruitToTrench(state, kSwCells, 12.0f);
}

void BM_TrenchRecruitOneDensity(benchmark::State& state) {
    RecruitToTrench(state, kSwWideCells, SwSpread(state, kSwAreaPerSoldier));
}

} // namespace

int main(int argc, char** argv) {
    const LandUnitWorld world;
    gSwSide = object_testing::ObjectWorld::AddPlayer(3, 1);
    world.WriteDesc(kSwTrench, new objects::TrenchDesc);
    world.WriteDesc(kSwBlast, new objects::DetonationDesc);
    boost::intrusive_ptr<objects::MineDesc> mine(new objects::MineDesc);
    mine->DetonationDescName = kSwBlast;
    world.WriteDesc(kSwMine, mine);
    auto& sapper =
        static_cast<objects::SoldierDesc&>(LandUnitWorld::Desc(LandUnitWorld::kLuSapper));
    sapper.SapperDesc.MineScanRadius = kSwScanRadius;
    for (const int count : kSwMineCounts)
        benchmark::RegisterBenchmark("BM_DemineChoice", BM_DemineChoice)->Arg(count);
    for (const int count : kSwSoldierCounts)
        benchmark::RegisterBenchmark("BM_TrenchRecruit", BM_TrenchRecruit)->Arg(count);
    for (const int count : kSwSpreadMineCounts)
        benchmark::RegisterBenchmark("BM_DemineChoiceOneDensity", BM_DemineChoiceOneDensity)
            ->Arg(count);
    for (const int count : kSwSpreadSoldierCounts)
        benchmark::RegisterBenchmark("BM_TrenchRecruitOneDensity", BM_TrenchRecruitOneDensity)
            ->Arg(count);
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    const int result = benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        benchmarks::PrintSearchSeries(times, "the next mine to clear among the known mines",
                                      "BM_DemineChoice", kSwMineCounts);
        benchmarks::PrintSearchSeries(times, "a trench's search among the soldiers around it",
                                      "BM_TrenchRecruit", kSwSoldierCounts);
        benchmarks::PrintSearchSeries(
            times, "the next mine at one density (about 100 within the scan radius)",
            "BM_DemineChoiceOneDensity", kSwSpreadMineCounts);
        benchmarks::PrintSearchSeries(
            times, "a trench's search at one density (about 10 within its reach)",
            "BM_TrenchRecruitOneDensity", kSwSpreadSoldierCounts);
    });
    gSwSide.reset();
    return result;
}
