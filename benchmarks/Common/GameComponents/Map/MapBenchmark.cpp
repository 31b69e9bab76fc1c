// Terrain and quad-tree costs, each measured against a baseline in the same run:
// - Tessellate + BuildMesh of one relief patch on random ground at thresholds 0, 4 and 16,
//   against a flat patch;
// - FindLeaf along a walk of nearby points (which asks the last leaf first), against random
//   points;
// - a view frustum query over the patch tree of a map of 4096 m, against one of 1024 m.
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/BaseComponents/Math/Frustrum.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/QuadTree.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

// Measures terrain meshing and quad-tree lookups on data built once per benchmark, outside the
// timed loop. The patch runs go through MakePatch, which sets the process-wide map parameters
// before it constructs and shapes a patch; the tree runs build their own QuadTree from explicit
// sizes. main turns pairs of runs into ratios, finding them by name, so the registered names and
// arguments must agree with the strings there.
void UseMapParameters(float mapSize) {
    map::MapInfoData data;
    data.MapSize = mapSize;
    map::MapInfo::Instance().SetData(data);
    map::MapInfo::Instance().UpdateDerived();
}

std::unique_ptr<map::ReliefPatch> MakePatch(bool flat) {
    UseMapParameters(1024.0f);
    auto patch = std::make_unique<map::ReliefPatch>(1);
    // The box is given as centre and half size, so the patch covers 0 to 128 m in x and z.
    patch->SetOrigin(math::box(math::vec3(64.0f, 0.0f, 64.0f), math::vec3(64.0f, 100.0f, 64.0f)));
    map::HeightMap& heights = patch->GetHeightMap();
    heights.Fill(10.0f);
    std::mt19937 random(17);
    std::uniform_real_distribution<float> bump(-2.0f, 2.0f);
    const int last = heights.GetInnerSide();
    // A flat patch skips the loop and keeps the height of 10 from Fill. Otherwise all samples are
    // overwritten, from -1 to last so that the border is shaped too, with heights between 4 and
    // 20.
    for (int j = -1; j <= last && !flat; ++j) {
        for (int i = -1; i <= last; ++i)
            heights.SetHeight(
                i, j, 12.0f + 6.0f * std::sin(0.2f * i) * std::cos(0.15f * j) + bump(random));
    }
    // Has to follow the last height change: the variance is derived from the heights, and
    // Tessellate is called with a threshold to hold against it.
    patch->ComputeVariance();
    return patch;
}

void BM_TessellateAndMesh(benchmark::State& state, bool flat) {
    const auto patch = MakePatch(flat);
    // The threshold is narrowed to eight bits, so an argument above 255 would wrap around; 0, 4
    // and 16 fit.
    const auto threshold = static_cast<std::uint8_t>(state.range(0));
    std::size_t triangles = 0;
    for (auto _ : state) {
        patch->Tessellate(threshold, 64.0f);
        patch->BuildMesh();
        triangles = patch->GetRelief().GetIndexBuffer().GetSize() / 3;
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}

// One flat run is enough, as it is the baseline for all three thresholds on random ground.
BENCHMARK_CAPTURE(BM_TessellateAndMesh, flat, true)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TessellateAndMesh, random, false)
    ->Arg(0)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMicrosecond);

struct Leaf {
    math::box Box;
};

// The tree is centred on the origin, so a map of 4096 m reaches from -2048 to 2048 on both axes.
quadtree::QuadTree<Leaf> MakeTree(float mapSize, float leafSize) {
    quadtree::QuadTree<Leaf> tree;
    tree.Build(math::box(math::vec3(), math::vec3(mapSize / 2, 100.0f, mapSize / 2)), leafSize,
               Leaf{});
    return tree;
}

// Object leaves of 32 m over a map of 4096 m: 16384 leaves, seven levels.
std::vector<std::pair<float, float>> Points(bool walk) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> anywhere(-2047.0f, 2047.0f);
    std::uniform_real_distribution<float> step(-1.5f, 1.5f);
    std::vector<std::pair<float, float>> points(4096);
    float x = 0.0f, z = 0.0f;
    for (auto& p : points) {
        if (walk) {
            // A step is at most 1.5 m per axis, so crossing a 32 m leaf takes at least 22 steps
            // and neighbouring points mostly share a leaf. The clamp keeps the walk 1 m inside the
            // map's edge.
            x = std::fmax(-2047.0f, std::fmin(2047.0f, x + step(random)));
            z = std::fmax(-2047.0f, std::fmin(2047.0f, z + step(random)));
            p = {x, z};
        } else {
            p = {anywhere(random), anywhere(random)};
        }
    }
    return points;
}

void BM_FindLeaf(benchmark::State& state, bool walk) {
    auto tree = MakeTree(4096.0f, 32.0f);
    const auto points = Points(walk);
    for (auto _ : state) {
        for (const auto& [x, z] : points)
            benchmark::DoNotOptimize(tree.FindLeaf(x, z));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

BENCHMARK_CAPTURE(BM_FindLeaf, walk, true);
BENCHMARK_CAPTURE(BM_FindLeaf, random, false);

// A view from a map's corner looking across it, 800 m deep, on the patch tree.
void BM_FrustumQuery(benchmark::State& state) {
    const float mapSize = static_cast<float>(state.range(0));
    // Leaves of 128 m give 8 x 8 = 64 on the small map and 32 x 32 = 1024 on the large one.
    auto tree = MakeTree(mapSize, 128.0f);
    math::frustrum view;
    view.ZNear = 1.0f;
    view.ZFar = 800.0f;
    const math::vec3 eye(-mapSize / 2 + 10.0f, 60.0f, -mapSize / 2 + 10.0f);
    const math::vec3 direction = math::Normalized(math::vec3(1.0f, -0.3f, 1.0f));
    // Right is made perpendicular to the view first; the up vector passed below is then the cross
    // product of two perpendicular unit vectors and needs no normalizing.
    const math::vec3 right = math::Normalized(math::Cross(math::vec3::UNIT_Y, direction));
    view.Update(eye, direction, math::Cross(direction, right), right);
    quadtree::QuadTree<Leaf>::LeafList found;
    for (auto _ : state) {
        tree.QueryFrustum(view, found);
        benchmark::DoNotOptimize(found.Data());
    }
    state.counters["leaves"] = static_cast<double>(found.Size());
}

BENCHMARK(BM_FrustumQuery)->Arg(1024)->Arg(4096);

} // namespace

int main(int argc, char** argv) {
    benchmarks::RatioReporter reporter;
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::cout << "\nratios:\n";
        times.PrintRatio("Tessellate + BuildMesh, threshold 0 / flat",
                         "BM_TessellateAndMesh/random/0", "BM_TessellateAndMesh/flat/0");
        times.PrintRatio("Tessellate + BuildMesh, threshold 4 / flat",
                         "BM_TessellateAndMesh/random/4", "BM_TessellateAndMesh/flat/0");
        times.PrintRatio("Tessellate + BuildMesh, threshold 16 / flat",
                         "BM_TessellateAndMesh/random/16", "BM_TessellateAndMesh/flat/0");
        // Both runs look up 4096 points per iteration, so the ratio of their times is also the
        // ratio per lookup.
        times.PrintRatio("FindLeaf, walk / random points", "BM_FindLeaf/walk",
                         "BM_FindLeaf/random");
        times.PrintRatio("Frustum query, map 4096 / map 1024", "BM_FrustumQuery/4096",
                         "BM_FrustumQuery/1024");
    });
}
