// The map's object index on maps of 1024 m and 4096 m at one density (5,000 objects on the
// smaller map, 80,000 on the larger, 30 % of them fogged): the cost per call of FindObjects,
// FindObjectsInBox and MoveObject, and how it grows with the map. Queries touch only the leaves
// and the fogged buckets near them, so at one density they should not grow with the map.
// MoveObject of a fogged unit against a standing object's, on the same map. Also registering
// 5,000 to 80,000 objects as one list against one at a time.
//
// The same queries and moves kept to the middle 1024 m of the larger map touch as many objects
// as they do on the smaller map: whatever still grows there comes from the index itself (the
// tree's depth, arrays the size of the map), what grows only over the whole map comes from
// the memory the scattered objects take.
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/MapObjectFake.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

using map_test::FakeMapObject;
using map_test::FakeMapObjectPtr;

constexpr int kObjectsPer1024 = 5000;
constexpr double kFoggedShare = 0.3;
constexpr int kQueries = 1024;
// The middle square the local series keep to.
constexpr float kMiddleHalf = 512.0f - 4.0f;

struct IndexWorld {
    map::GameMap map;
    std::vector<FakeMapObjectPtr> standing; // in the leaves
    std::vector<FakeMapObjectPtr> fogged;   // units in the fogged set and its buckets
    std::vector<math::vec3> queries;
    // The same within the middle square.
    std::vector<FakeMapObjectPtr> middleStanding;
    std::vector<FakeMapObjectPtr> middleFogged;
    std::vector<math::vec3> middleQueries;
};

bool InMiddle(const math::vec3& at) {
    return std::fabs(at.x) <= kMiddleHalf && std::fabs(at.z) <= kMiddleHalf;
}

void UseMapSize(float mapSize) {
    map::MapInfoData data;
    data.MapSize = mapSize;
    data.PatchSize = 128.0f;
    map::MapInfo::Instance().SetData(data);
    map::MapInfo::Instance().UpdateDerived();
}

IndexWorld& World(float mapSize) {
    static std::map<float, std::unique_ptr<IndexWorld>> worlds;
    std::unique_ptr<IndexWorld>& world = worlds[mapSize];
    UseMapSize(mapSize);
    if (world) return *world;

    world = std::make_unique<IndexWorld>();
    world->map.BuildTrees();
    std::mt19937 random(11);
    const float half = mapSize / 2.0f - 4.0f;
    std::uniform_real_distribution<float> anywhere(-half, half);
    std::uniform_real_distribution<float> share(0.0f, 1.0f);
    std::uniform_real_distribution<float> size(0.5f, 4.0f);
    std::uniform_int_distribution<int> kind(2, 6);
    const int count = static_cast<int>(kObjectsPer1024 * (mapSize / 1024.0f) * (mapSize / 1024.0f));
    for (int id = 1; id <= count; ++id) {
        const bool fogged = share(random) < kFoggedShare;
        FakeMapObjectPtr object(new FakeMapObject(fogged ? 0 : kind(random), id,
                                                  fogged ? objects::object_flags::kFogged : 0u));
        object->At({anywhere(random), 0.0f, anywhere(random)}, share(random) * 6.0f);
        object->WithBox({size(random), size(random), size(random)});
        object->SphereRadius = 2.0f;
        world->map.RegisterObject(object);
        (fogged ? world->fogged : world->standing).push_back(object);
        if (InMiddle(object->GetCurrentMatrix().GetTranslation()))
            (fogged ? world->middleFogged : world->middleStanding).push_back(object);
    }
    for (int i = 0; i < kQueries; ++i)
        world->queries.emplace_back(anywhere(random), 0.0f, anywhere(random));
    std::uniform_real_distribution<float> middle(-kMiddleHalf, kMiddleHalf);
    for (int i = 0; i < kQueries; ++i)
        world->middleQueries.emplace_back(middle(random), 0.0f, middle(random));
    return *world;
}

const std::vector<math::vec3>& Queries(const IndexWorld& world, bool middle) {
    return middle ? world.middleQueries : world.queries;
}

void FindAround(benchmark::State& state, IndexWorld& world, bool middle) {
    objects::MapObjectList found;
    std::size_t i = 0, total = 0;
    for (auto _ : state) {
        world.map.FindObjects(Queries(world, middle)[i++ % kQueries], 20.0f, found,
                              map::GameMap::kAllCategories, map::GameMap::kAllCategories);
        total += found.size();
    }
    state.counters["found"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}

void FindInBoxes(benchmark::State& state, IndexWorld& world, bool middle) {
    objects::MapObjectList found;
    std::size_t i = 0, total = 0;
    for (auto _ : state) {
        world.map.FindObjectsInBox(math::box(Queries(world, middle)[i++ % kQueries], {20, 50, 20}),
                                   found, map::GameMap::kAllCategories,
                                   map::GameMap::kAllCategories);
        total += found.size();
    }
    state.counters["found"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}

// An object steps 3 m and back, through the index as an object's ApplyChanges does.
void MoveEach(benchmark::State& state, const std::vector<FakeMapObjectPtr>& movers,
              map::GameMap& map) {
    std::size_t i = 0;
    for (auto _ : state) {
        FakeMapObject& object = *movers[i++ % movers.size()];
        const math::vec3 from = object.GetCurrentMatrix().GetTranslation();
        const float step = (i / movers.size()) % 2 == 0 ? 3.0f : -3.0f;
        object.NextAt(from + math::vec3(step, 0.0f, 0.0f), object.GetCurrentHeading());
        map.MoveObject(object);
        object.ApplyChanges();
    }
}

void MoveStanding(benchmark::State& state, IndexWorld& world, bool middle) {
    MoveEach(state, middle ? world.middleStanding : world.standing, world.map);
}

void MoveFogged(benchmark::State& state, IndexWorld& world, bool middle) {
    MoveEach(state, middle ? world.middleFogged : world.fogged, world.map);
}

// The series over the whole map ("BM_<name>/<map size>") and kept to its middle
// ("BM_<name>InMiddle/<map size>").
const struct IndexSeries {
    const char* name;
    const char* label;
    void (*run)(benchmark::State&, IndexWorld&, bool middle);
} kIndexSeries[] = {
    {"FindObjects", "FindObjects", FindAround},
    {"FindObjectsInBox", "FindObjectsInBox", FindInBoxes},
    {"MoveObject", "MoveObject", MoveStanding},
    {"MoveFoggedObject", "MoveObject of a fogged unit", MoveFogged},
};

std::string SeriesName(const IndexSeries& series, bool middle) {
    return std::string("BM_") + series.name + (middle ? "InMiddle" : "");
}

void RegisterIndexSeries() {
    for (const bool middle : {false, true}) {
        for (const IndexSeries& series : kIndexSeries) {
            benchmark::RegisterBenchmark(
                SeriesName(series, middle).c_str(),
                [](benchmark::State& state, const IndexSeries* run, bool inMiddle) {
                    run->run(state, World(static_cast<float>(state.range(0))), inMiddle);
                },
                &series, middle)
                ->Arg(1024)
                ->Arg(4096);
        }
    }
}

// A loaded mission's objects registered as one list against the same objects registered one at
// a time, on the map of 4096 m: categories 1 to 6 mixed, 30 % of them fogged units.
std::vector<map::MapObjectPtr> RegistrationList(int count) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> anywhere(-2000.0f, 2000.0f);
    std::uniform_real_distribution<float> share(0.0f, 1.0f);
    std::uniform_int_distribution<int> kind(1, 6);
    std::vector<map::MapObjectPtr> list;
    for (int id = 1; id <= count; ++id) {
        const bool fogged = share(random) < kFoggedShare;
        FakeMapObjectPtr object(new FakeMapObject(fogged ? 0 : kind(random), id,
                                                  fogged ? objects::object_flags::kFogged : 0u));
        object->At({anywhere(random), 0.0f, anywhere(random)});
        list.push_back(object);
    }
    return list;
}

void BM_Register(benchmark::State& state, bool asList) {
    UseMapSize(4096.0f);
    const int count = static_cast<int>(state.range(0));
    const std::vector<map::MapObjectPtr> list = RegistrationList(count);
    for (auto _ : state) {
        state.PauseTiming();
        auto map = std::make_unique<map::GameMap>();
        map->BuildTrees();
        state.ResumeTiming();
        if (asList) {
            map->RegisterObjects(list);
        } else {
            for (const map::MapObjectPtr& object : list)
                map->RegisterObject(object);
        }
        state.PauseTiming();
        map.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK_CAPTURE(BM_Register, List, true)->Arg(5000)->Arg(20000)->Arg(80000);
BENCHMARK_CAPTURE(BM_Register, Each, false)->Arg(5000)->Arg(20000)->Arg(80000);

} // namespace

int main(int argc, char** argv) {
    RegisterIndexSeries();
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        for (const bool middle : {false, true}) {
            std::cout << (middle ? "the same kept to the middle 1024 m (as many objects touched on "
                                   "either map):\n"
                                 : "\ngrowth from the map of 1024 m to the map of 4096 m (16 x "
                                   "the objects):\n");
            for (const IndexSeries& series : kIndexSeries)
                times.PrintRatio(series.label, SeriesName(series, middle) + "/4096",
                                 SeriesName(series, middle) + "/1024");
        }
        std::cout << "MoveObject of a fogged unit against a standing object's, same map:\n";
        times.PrintRatio("1024 m", "BM_MoveFoggedObject/1024", "BM_MoveObject/1024");
        times.PrintRatio("4096 m", "BM_MoveFoggedObject/4096", "BM_MoveObject/4096");
        std::cout << "registration per object, growth from 5,000 to 80,000 objects (1: linear):\n";
        for (const char* way : {"List", "Each"}) {
            const std::string name = std::string("BM_Register/") + way;
            const auto small = times.Time(name + "/5000");
            const auto large = times.Time(name + "/80000");
            if (small && large)
                std::cout << "  " << way << ": " << (*large / 80000.0) / (*small / 5000.0) << "\n";
        }
        times.PrintRatio("one at a time against the list, 80,000 objects", "BM_Register/Each/80000",
                         "BM_Register/List/80000");
    });
}
