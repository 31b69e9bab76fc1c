// One gathering cycle of the map's render cache (RebuildRenderCache) over 64 and 256 visible
// leaves, each a relief patch of 32 m (relief samples every 2 m) with water, a road, two
// decals of 30 vertices and 40 tufts of grass, on the console renderer's meshes:
// - a cycle in which every leaf's grass is new (the grass of the last cycle dropped between
//   iterations), per leaf, and its growth per leaf from 64 to 256 leaves;
// - against a cycle in which every leaf stays visible, whose grass the cache keeps.
// The buffers are made by a first cycle before the measured ones. Times are processor time:
// the console meshes' first touch and other work on a busy machine would blur wall time.
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/Engine/EngineArchiveTypes.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/Texture.h"
#include "Common/GameComponents/Map/Decal.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/Grass.h"
#include "Common/GameComponents/Map/MapArchiveTypes.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/MapRenderCache.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Common/GameComponents/Map/ReliefTestPatches.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

render::TexturePtr BenchTexture() {
    render::TextureDesc desc;
    desc.Type = render::TexturePlain;
    desc.Usage = render::UsageDynamic;
    desc.Width = desc.Height = 4;
    desc.Depth = desc.MipLevels = 1;
    desc.Format = render::FormatA8R8G8B8;
    return new render::Texture(desc);
}

// The process's map of 16 x 16 leaves of 32 m on the console renderer, the first `count`
// leaves visible with their patches, decals and grass.
class CacheWorld {
public:
    explicit CacheWorld(std::int32_t count) : map_(map::GameMap::Instance()) {
        CreateRenderer(render::ConsoleRendererKind);
        render::RegisterArchiveTypes();
        map::RegisterArchiveTypes();
        map::MapInfoData data;
        data.MapSize = 512.0f;
        data.PatchSize = 32.0f;
        data.ReliefDetail = 2.0f;
        data.TerrainDetail = 2.0f;
        data.SeaLevel = 0.0f;
        map::MapInfo::Instance().SetData(data);
        map::MapInfo::Instance().UpdateDerived();
        map_.Clear();
        map_.BuildTrees();
        map_.CreateRenderResources();
        road_ = BenchTexture();
        near_.TextureObject = BenchTexture();
        far_.TextureObject = BenchTexture();
        far_.Priority = 3;
        kind_->TextureObject = BenchTexture();
        for (std::int32_t i = 0; i < count; ++i)
            AddLeaf(map_.GetPatchTree().GetLeaf(i), i);
    }
    ~CacheWorld() {
        map_.Clear();
        DeleteRenderer();
    }

    map::GameMap& Map() { return map_; }
    // The cycle that makes the buffers, then one more: making them touches far more memory than
    // a cycle does, so that the first measured cycle would otherwise start from a cold cache.
    void Warm() {
        map_.RebuildRenderCache();
        map_.RebuildRenderCache();
    }
    // The grass of the last cycle goes, as if every leaf had just come into view.
    void DropGrass() {
        map::MapRenderCache& cache = *map_.GetRenderCache();
        cache.MarkGrassStale();
        cache.FinishGrass();
    }

private:
    void AddLeaf(map::MapLeaf& leaf, std::int32_t index) {
        // Hills across the sea level: relief and water.
        auto patch = map_test::MakeReliefPatch(
            leaf.Box,
            [](float x, float z) { return 3.0f * std::sin(0.2f * x) + std::cos(0.3f * z); }, 4);
        auto road = map_test::MakeRoad(2.0f, 7);
        road->SetTexture(road_);
        patch->GetModifiers().Add(std::move(road));
        leaf.Patch = std::move(patch);
        map_.GetVisibleLeaves().push_back(&leaf);
        for (map::DecalDesc* desc : {&near_, &far_}) {
            decals_.push_back(std::make_unique<map::Decal>(desc));
            decals_.back()->Mesh.GetVertexBuffer().Grow(30);
            map_.GetDecals().AddToLeaf(*decals_.back(), index);
        }
        map::Grass tuft;
        tuft.Pos = leaf.Box.Origin;
        map_.GetGrass().GetPatch(index).Add(kind_).Elements.assign(40, tuft);
    }

    map::GameMap& map_;
    render::TexturePtr road_;
    map::DecalDesc near_, far_;
    std::vector<std::unique_ptr<map::Decal>> decals_;
    map::GrassDescPtr kind_{new map::GrassDesc};
};

// One measured cycle, kept out of line so that a profiler can count the measured cycles apart
// from the first ones (valgrind --toggle-collect=*MeasuredCycle*).
[[gnu::noinline]] void MeasuredCycle(map::GameMap& map) {
    map.RebuildRenderCache();
}

void BM_RebuildNewGrass(benchmark::State& state) {
    CacheWorld world(static_cast<std::int32_t>(state.range(0)));
    // The first cycle makes the buffers (one grass buffer per leaf and texture); the cycles
    // measured refill them.
    world.Warm();
    for (auto _ : state) {
        state.PauseTiming();
        world.DropGrass();
        state.ResumeTiming();
        MeasuredCycle(world.Map());
    }
    state.counters["leaves"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_RebuildNewGrass)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_RebuildGrassKept(benchmark::State& state) {
    CacheWorld world(static_cast<std::int32_t>(state.range(0)));
    world.Warm();
    for (auto _ : state)
        MeasuredCycle(world.Map());
    state.counters["leaves"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_RebuildGrassKept)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    using benchmarks::RatioReporter;
    RatioReporter reporter(RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const RatioReporter& times) {
        const auto perLeaf = [&times](const std::string& name) -> std::optional<double> {
            const auto ns = times.TimePer(name, "leaves");
            return ns ? std::optional<double>(*ns / 1000.0) : std::nullopt;
        };
        std::cout << "\nper leaf:\n";
        for (const char* name : {"BM_RebuildNewGrass/64", "BM_RebuildNewGrass/256",
                                 "BM_RebuildGrassKept/64", "BM_RebuildGrassKept/256"}) {
            if (const auto us = perLeaf(name)) std::cout << "  " << name << ": " << *us << " us\n";
        }
        std::cout << "\nratios:\n";
        const auto small = perLeaf("BM_RebuildNewGrass/64");
        const auto large = perLeaf("BM_RebuildNewGrass/256");
        if (small && large)
            std::cout << "  per-leaf growth from 64 to 256 leaves: " << *large / *small << "\n";
        const auto keptSmall = perLeaf("BM_RebuildGrassKept/64");
        const auto keptLarge = perLeaf("BM_RebuildGrassKept/256");
        if (keptSmall && keptLarge) {
            std::cout << "  per-leaf growth from 64 to 256 leaves, grass kept: "
                      << *keptLarge / *keptSmall << "\n";
        }
        times.PrintRatio("new grass against grass kept, 64 leaves", "BM_RebuildNewGrass/64",
                         "BM_RebuildGrassKept/64");
        times.PrintRatio("new grass against grass kept, 256 leaves", "BM_RebuildNewGrass/256",
                         "BM_RebuildGrassKept/256");
    });
}
