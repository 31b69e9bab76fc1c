// Splash hits: 1,000 detonations go off among 5,000, 20,000 and 50,000 units that have every
// damage part (hull, engine, both tracks, turret, cargo: six zones each), against the same
// detonations among as many trees. Each blast finds what it touches on the map and hits every
// zone it reaches; the units spread the hit over their parts, crew and health, the trees take
// it whole. Prints microseconds per detonation, how that grows from 5,000 (1: the cost of a hit
// does not depend on the size of the world) and the units' cost over the trees'.
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/TreeDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/ObjectLists.h"
#include "benchmarks/Support/RatioReporter.h"
#include "benchmarks/Support/Smoke.h"

namespace {

using Objects = benchmarks::ObjectList;

const std::vector<int> kCounts = {5000, 20000, 50000};
constexpr int kDetonations = 1000;
constexpr const wchar_t* kBlast = L"Detonations/blast.dsc";
constexpr const wchar_t* kTree = L"Trees/oak.dsc";
// Objects stand in rows of this many, 2 m apart, on a map of 4096 m; a blast of 3 m reaches
// the few around its centre.
constexpr int kRowLength = 1000;

// The truck made a tank with a model of every damage part; a tree whose model has one zone;
// a blast too weak to kill either.
class DamageBenchmarkWorld : public unit_testing::UnitWorld {
public:
    DamageBenchmarkWorld() {
        objects::VehicleDesc& tank = TruckDesc();
        tank.Health = 1.0e6f;
        tank.Armour = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
        tank.ModelFile = L"tank.xmdl";
        desc_testing::ModelShape shape = desc_testing::TankShape();
        shape.name = tank.ModelFile;
        tank.TakeModel(desc_testing::MakeFramedModel(shape));

        boost::intrusive_ptr<objects::TreeDesc> tree(new objects::TreeDesc);
        tree->Health = 1.0e6f;
        tree->WaveEffect.clear();
        tree->DestructionEffect.clear();
        tree->LeavesEffect.clear();
        tree->ModelFile = L"oak.xmdl";
        WriteDesc(kTree, tree);
        desc_testing::ModelShape oak;
        oak.name = tree->ModelFile;
        oak.groups = {L"all"};
        oak.damageZones = {L"damagezone_trunk"};
        Desc(kTree).TakeModel(desc_testing::MakeFramedModel(oak));

        boost::intrusive_ptr<objects::DetonationDesc> blast(new objects::DetonationDesc);
        blast->Radius = 3.0f;
        blast->Damage = 50.0f;
        WriteDesc(kBlast, blast);
        benchmarks::PrepareOpenMap(4096.0f);
    }
};

math::vec3 DamageBenchPlace(int i) {
    return {static_cast<float>(i % kRowLength) * 2.0f - 1000.0f, 0.0f,
            static_cast<float>(i / kRowLength) * 2.0f - 1000.0f};
}

Objects MakeTargets(bool units, int count) {
    Objects list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        objects::Transformation place;
        place.SetPosition(DamageBenchPlace(i));
        objects::GameObjectPtr object =
            objects::CreateGameObject(units ? unit_testing::UnitWorld::kTruck : kTree, place);
        object->Activate();
        list.push_back(std::move(object));
    }
    map::GameMap::Instance().RegisterObjects(list.begin(), list.end());
    return list;
}

// Spread evenly over the targets, each between two of them.
Objects MakeBlasts(int count) {
    Objects list;
    list.reserve(kDetonations);
    for (int i = 0; i < kDetonations; ++i) {
        objects::Transformation place;
        place.SetPosition(DamageBenchPlace(i * (count / kDetonations)) + math::vec3(1, 0, 1));
        objects::GameObjectPtr blast = objects::CreateGameObject(kBlast, place);
        blast->Activate();
        static_cast<objects::Detonation&>(*blast).SetTimeToDamage(1);
        list.push_back(std::move(blast));
    }
    return list;
}

void BM_Splash(benchmark::State& state, bool units) {
    const int count = static_cast<int>(state.range(0));
    GameTimer::Instance().SetTick(0);
    Objects targets = MakeTargets(units, count);
    for (auto _ : state) {
        state.PauseTiming();
        Objects blasts = MakeBlasts(count);
        state.ResumeTiming();
        for (const objects::GameObjectPtr& blast : blasts)
            blast->Live(1);
        state.PauseTiming();
        benchmarks::DropObjects(blasts);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDetonations);
    benchmarks::ClearOpenMap();
    benchmarks::DropObjects(targets);
}

const char* const kRows[] = {"BM_UnitSplash", "BM_TreeSplash"};

void PrintDamageTable(const benchmarks::RatioReporter& reporter) {
    std::printf("\nmicroseconds per detonation of %d (processor time)\n%-14s", kDetonations, "");
    for (int count : kCounts)
        std::printf("%10dk", count / 1000);
    std::printf("%10s%10s\n", "20k/5k", "50k/5k");
    std::vector<std::vector<double>> rows;
    for (const char* name : kRows) {
        std::vector<double> row;
        std::printf("%-14s", name + 3);
        for (int count : kCounts) {
            const auto time = reporter.Time(std::string(name) + "/" + std::to_string(count));
            row.push_back(time ? *time / 1e3 / kDetonations : 0.0);
            std::printf("%11.3f", row.back());
        }
        if (row[0] > 0) std::printf("%10.2f%10.2f", row[1] / row[0], row[2] / row[0]);
        std::printf("\n");
        rows.push_back(row);
    }
    std::printf("%-14s", "units/trees");
    for (std::size_t i = 0; i < kCounts.size(); ++i)
        std::printf("%11.2f", rows[1][i] > 0 ? rows[0][i] / rows[1][i] : 0.0);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    // Made and taken down inside main, while the singletons it uses exist.
    const DamageBenchmarkWorld world;
    for (int i = 0; i < 2; ++i) {
        auto* bench = benchmark::RegisterBenchmark(kRows[i], BM_Splash, i == 0);
        for (int count : kCounts)
            bench->Arg(count);
        bench->Unit(benchmark::kMillisecond)->MinTime(benchmarks::MinTime(0.5));
    }
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, PrintDamageTable);
}
