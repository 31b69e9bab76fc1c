// Relief patch costs on a patch of 128 m (129 x 129 precomputed samples), each with what it is
// set against in the same run:
// - PrecomputeHeights of the whole grid, under a road modifier (per patch and per sample);
// - ground heights read from the precomputed grid against the descent of the relief trees,
//   per call, and their ratio;
// - the map's GetGroundHeight over a resident patch against its fallback on the cell grid, per
//   call;
// - a patch file pair (patch file and height file) read and written again, per patch, against
//   a raw copy of the same bytes.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/EngineArchiveTypes.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapArchiveTypes.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/PatchCallbacks.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Support/TempDir.h"
#include "benchmarks/Common/GameComponents/Map/HillyPatch.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

namespace fs = std::filesystem;

// No bridges: the provider never answers.
class NoBridges : public map::PrecomputeFunctor {
public:
    // The float reference is left unwritten, so a caller has to go by the returned false and not
    // by the height.
    bool GetHeight(float&, float, float) override { return false; }
};

// The parameters live in one process-wide instance, so the fixtures set them before they build
// patches or trees. UpdateDerived follows SetData so that the derived values match the data just
// set.
void UseMapParameters() {
    map::MapInfoData data; // a map of 1024 m, patches of 128 m, relief steps of 4 m
    map::MapInfo::Instance().SetData(data);
    map::MapInfo::Instance().UpdateDerived();
}

// A road 8 m wide across the patch at z 60 .. 68, 0.5 m above the hills' mean.
std::unique_ptr<map::Modifier> Road() {
    auto road = std::make_unique<map::Modifier>();
    geometry::Mesh& mesh = road->GetMesh();
    // The sizes match the two loops below: 33 cross-sections of 2 vertices make 66, and 32 quads
    // of 2 triangles make 192 indices. A change to either loop's bound needs both numbers changed.
    mesh.Reset(map::ModifierVertex::FVF, geometry::TriangleList, 66, 192);
    // The bound is inclusive because 32 quads need 33 edges: x runs from 0 to 4 * 32 = 128, the
    // full width of the patch. Each step adds the vertex at z 60 first, so even indices lie on
    // that side and odd ones at z 68.
    for (int k = 0; k <= 32; ++k) {
        for (const float z : {60.0f, 68.0f}) {
            map::ModifierVertex v;
            v.Position = math::vec3(4.0f * k, 12.5f, z);
            v.Normal = math::vec3::UNIT_Y;
            // The vertex address is fetched only after Grow, so no pointer is held across a change
            // of the buffer.
            const std::uint32_t at = mesh.GetVertexBuffer().Grow(1);
            std::memcpy(mesh.GetVertexBuffer().GetVertex(at), &v, sizeof v);
        }
    }
    // Quad k takes vertices 2k to 2k + 3, split along the edge both triangles share. For k = 0
    // they are (0, 1, 2) and (1, 3, 2), which wind the same way; for k = 31 the last index is 65,
    // the last vertex.
    for (std::uint16_t k = 0; k < 32; ++k) {
        const auto a = static_cast<std::uint16_t>(2 * k);
        mesh.GetIndexBuffer().AddTriangle(a, a + 1, a + 2);
        mesh.GetIndexBuffer().AddTriangle(a + 1, a + 3, a + 2);
    }
    mesh.UpdateSubset();
    road->GetTerrainIds().push_back({3, 63});
    return road;
}

// Hills over the patch at x, z 0 .. 128, tessellated, meshed, painted, with the road.
std::unique_ptr<map::ReliefPatch> MakePatch() {
    // The order matters: the hills overwrite the flat heights, and the variance has to be computed
    // from the finished heights before tessellating and meshing. The road goes on last, as a
    // modifier beside the relief. The patch is returned without a PrecomputeHeights call, so
    // callers that read precomputed heights must make it themselves.
    UseMapParameters();
    auto patch = std::make_unique<map::ReliefPatch>(1);
    patch->SetOrigin(math::box(math::vec3(64.0f, 0.0f, 64.0f), math::vec3(64.0f, 100.0f, 64.0f)));
    patch->InitFlat(10.0f, 1);
    benchmarks::RaiseHills(patch->GetHeightMap());
    patch->ComputeVariance();
    patch->Tessellate(4, 64.0f);
    patch->BuildMesh();
    patch->GetModifiers().Add(Road());
    return patch;
}

void BM_PrecomputeHeights(benchmark::State& state) {
    const auto patch = MakePatch();
    NoBridges provider;
    for (auto _ : state) {
        // Dropping the previous grid makes each iteration start from the same state. The release
        // is inside the loop, so its cost is part of the measured time.
        patch->ReleasePrecomputedHeights();
        float low = 0.0f, high = 0.0f;
        benchmark::DoNotOptimize(patch->PrecomputeHeights(provider, low, high));
    }
    // The grid can still be read here because the release stands at the start of an iteration,
    // which leaves the last result in place.
    state.counters["samples"] = static_cast<double>(patch->GetPrecomputed().Size());
}

BENCHMARK(BM_PrecomputeHeights)->Unit(benchmark::kMicrosecond);

// The fixed seed gives every benchmark the same 4096 points, so the compared sources answer the
// same queries. The upper limit of 127.9 keeps the points short of the patch's far edge at 128.
std::vector<math::vec3> PointsOnThePatch() {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> anywhere(0.0f, 127.9f);
    std::vector<math::vec3> points(4096);
    for (math::vec3& p : points)
        p = math::vec3(anywhere(random), 0.0f, anywhere(random));
    return points;
}

enum class HeightSource { Precomputed, TreeDescent };

// Both sources run over an identically prepared patch and through the same loop and branch, so the
// difference between them lies in the height call. One iteration is 4096 calls, not one.
void BM_GroundHeight(benchmark::State& state, HeightSource source) {
    const auto patch = MakePatch();
    NoBridges provider;
    float low = 0.0f, high = 0.0f;
    patch->PrecomputeHeights(provider, low, high);
    const auto points = PointsOnThePatch();
    for (auto _ : state) {
        for (const math::vec3& p : points) {
            float h = 0.0f;
            if (source == HeightSource::Precomputed) {
                patch->GetPrecomputedHeight(p, h);
            } else {
                patch->GetBaseHeight(p, h);
            }
            benchmark::DoNotOptimize(h);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
    // The report in main divides the time of an iteration by this counter to get the cost per
    // call; without it the row is dropped.
    state.counters["calls"] = static_cast<double>(points.size());
}

// The capture name becomes part of the benchmark's name, "BM_GroundHeight/precomputed", which main
// looks up as a string. Renaming it here alone would silently remove the row and its ratio.
BENCHMARK_CAPTURE(BM_GroundHeight, precomputed, HeightSource::Precomputed);
BENCHMARK_CAPTURE(BM_GroundHeight, tree_descent, HeightSource::TreeDescent);

// A map of 1024 m whose leaf at x, z 0 .. 128 holds the benchmark's patch, resident, and whose
// cell grid (cells of 8 m in blocks of 16 x 16) covers every other leaf.
class GroundHeightMap {
public:
    GroundHeightMap() {
        UseMapParameters();
        map_.BuildTrees();
        // The point (64, 64) is the centre of the leaf over 0 .. 128, the same square that
        // MakePatch covers.
        map::MapLeaf* leaf = map_.GetPatchTree().FindLeaf(64.0f, 64.0f);
        std::unique_ptr<map::ReliefPatch> patch = MakePatch();
        NoBridges provider;
        float low = 0.0f, high = 0.0f;
        patch->PrecomputeHeights(provider, low, high);
        // The leaf takes ownership of the patch, whose heights are already precomputed. Patch and
        // state are set together by hand, so the leaf is marked resident only once it holds a
        // patch.
        leaf->Patch = std::move(patch);
        leaf->State = map::StateResident;

        map::GridMap& grid = map_.GetGridMap();
        grid.SetMapSize(1024);
        map::GridMap::Grid& cells = grid.GetGrid();
        // The numbers depend on each other: 1024 / 8 = 128 cells a side, 128 / 16 = 8 blocks a
        // side, hence 8 * 8 = 64 blocks of 16 * 16 = 256 cells.
        cells.CellSize = 8;
        cells.PatchSize = 16;
        cells.PatchCount = 8;
        cells.Dimension = 128;
        cells.Cells.assign(64, std::vector<map::Cell>(256));
        for (std::vector<map::Cell>& block : cells.Cells) {
            for (std::size_t i = 0; i < block.size(); ++i) {
                // The minimum stays within 900 .. 1099 and the maximum starts at 1100, so no cell
                // has them reversed. Cell 199 gets 1099 and 1299, cell 200 gets 900 and 1300.
                block[i].MinHeight = static_cast<std::int16_t>(900 + i % 200);
                block[i].MaxHeight = static_cast<std::int16_t>(1100 + i % 300);
            }
        }
    }
    ~GroundHeightMap() { map_.Clear(); }

    map::GameMap& Map() { return map_; }

private:
    map::GameMap map_;
};

enum class GroundSource { ResidentPatch, CellGrid };

void BM_MapGroundHeight(benchmark::State& state, GroundSource source) {
    GroundHeightMap heights;
    std::vector<math::vec3> points = PointsOnThePatch();
    // The grid's points on the leaf beside the patch's, which holds no patch.
    if (source == GroundSource::CellGrid) {
        // Shifting by one leaf width turns x from 0 .. 127.9 into -128 .. -0.1, so no point falls
        // on the resident leaf.
        for (math::vec3& p : points)
            p.x -= 128.0f;
    }
    for (auto _ : state) {
        for (const math::vec3& p : points) {
            float h = 0.0f;
            benchmark::DoNotOptimize(heights.Map().GetGroundHeight(p, h));
            benchmark::DoNotOptimize(h);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
    state.counters["calls"] = static_cast<double>(points.size());
}

BENCHMARK_CAPTURE(BM_MapGroundHeight, resident_patch, GroundSource::ResidentPatch);
BENCHMARK_CAPTURE(BM_MapGroundHeight, cell_grid, GroundSource::CellGrid);

// A folder of its own holding "patch0000.dat" and "hm0000.dat" of the benchmark's patch.
class PatchFolder {
public:
    PatchFolder() {
        folder_ = poly::PolyContext(poly::CreateDiskContext(dir_.Path().wstring() + L"/"));
        const auto patch = MakePatch();
        NoBridges provider;
        float low = 0.0f, high = 0.0f;
        patch->PrecomputeHeights(provider, low, high);
        map::WritePatchFile(folder_, L"patch0000.dat", *patch);
        patch->SaveEditorData(folder_, L"hm0000.dat");
    }
    const poly::PolyContext& Folder() const { return folder_; }
    fs::path operator/(const char* name) const { return dir_ / name; }

private:
    // Declared before folder_, so the directory exists when the context is opened on it and is
    // destroyed after the context.
    testing_support::TempDir dir_;
    poly::PolyContext folder_;
};

void BM_PatchFilePair(benchmark::State& state) {
    // Registration comes before the PatchFolder, whose constructor already writes a patch file.
    render::RegisterArchiveTypes();
    map::RegisterArchiveTypes();
    const PatchFolder files;
    for (auto _ : state) {
        // The pair numbered 0000 is only read and the output goes to 0001, so each iteration reads
        // the same input. Creating and destroying the patch counts towards the time.
        std::unique_ptr<map::BasePatch> patch =
            map::ReadPatchFile(files.Folder(), L"patch0000.dat");
        patch->LoadEditorData(files.Folder(), L"hm0000.dat");
        map::WritePatchFile(files.Folder(), L"patch0001.dat", *patch);
        patch->SaveEditorData(files.Folder(), L"hm0001.dat");
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(files / "patch0000.dat") +
                                                  fs::file_size(files / "hm0000.dat"));
}

BENCHMARK(BM_PatchFilePair)->Unit(benchmark::kMicrosecond);

void BM_PatchFilePairRawCopy(benchmark::State& state) {
    render::RegisterArchiveTypes();
    map::RegisterArchiveTypes();
    const PatchFolder files;
    for (auto _ : state) {
        // Through the same folder as the archives, byte for byte.
        poly::CopyFile(files.Folder(), poly::PolyPath(L"patch0000.dat"),
                       poly::PolyPath(L"patch0002.dat"), files.Folder());
        poly::CopyFile(files.Folder(), poly::PolyPath(L"hm0000.dat"), poly::PolyPath(L"hm0002.dat"),
                       files.Folder());
    }
}

BENCHMARK(BM_PatchFilePairRawCopy)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    using benchmarks::RatioReporter;
    RatioReporter reporter;
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const RatioReporter& times) {
        // Time covers a whole iteration, so 40960 ns over 4096 calls gives 10 ns. A benchmark that
        // did not run, for example because of a filter, yields nullopt and its lines are left out.
        const auto perCall = [&times](const std::string& name) -> std::optional<double> {
            const auto time = times.Time(name);
            const auto calls = times.Counter(name, "calls");
            if (!time || !calls || *calls <= 0) return std::nullopt;
            return *time / *calls;
        };
        std::cout << "\nper call:\n";
        for (const char* name :
             {"BM_GroundHeight/precomputed", "BM_GroundHeight/tree_descent",
              "BM_MapGroundHeight/resident_patch", "BM_MapGroundHeight/cell_grid"}) {
            if (const auto ns = perCall(name)) std::cout << "  " << name << ": " << *ns << " ns\n";
        }
        if (const auto precompute = times.Time("BM_PrecomputeHeights")) {
            // The divisor is the literal sample count, 16641, and has to follow any change to the
            // patch's grid.
            std::cout << "  BM_PrecomputeHeights per sample: " << *precompute / (129.0 * 129.0)
                      << " ns\n";
        }
        std::cout << "\nratios:\n";
        const auto precomputed = perCall("BM_GroundHeight/precomputed");
        const auto descent = perCall("BM_GroundHeight/tree_descent");
        // With 10 ns for the grid and 50 ns for the descent this prints 5, so values above 1 mean
        // the descent is dearer. The test for a positive divisor guards the division.
        if (precomputed && descent && *precomputed > 0) {
            std::cout << "  ground height, tree descent / precomputed grid: "
                      << *descent / *precomputed << "\n";
        }
        const auto patchGround = perCall("BM_MapGroundHeight/resident_patch");
        const auto gridGround = perCall("BM_MapGroundHeight/cell_grid");
        // Here the resident patch is the numerator, so values above 1 mean that the patch costs
        // more than the fallback.
        if (patchGround && gridGround && *gridGround > 0) {
            std::cout << "  map ground height, resident patch / cell grid fallback: "
                      << *patchGround / *gridGround << "\n";
        }
        // File work includes waiting on the disk, so the ratio is taken on both clocks and printed
        // only when both exist.
        const auto real = times.Ratio("BM_PatchFilePair", "BM_PatchFilePairRawCopy");
        const auto cpu = times.Ratio("BM_PatchFilePair", "BM_PatchFilePairRawCopy",
                                     RatioReporter::Clock::Processor);
        if (real && cpu) {
            std::cout << "  patch file pair read and written / raw copy of its bytes: " << *real
                      << " (real time), " << *cpu << " (CPU time)\n";
        }
    });
}
