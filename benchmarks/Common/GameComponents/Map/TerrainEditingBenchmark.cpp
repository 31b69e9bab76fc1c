// Editing costs of one relief patch of 128 m with relief samples every metre (129 x 129 inner
// samples, 131 x 131 with the border), each with what it is set against in the same run:
// - a height brush over the whole patch (variance and water flags recomputed), per sample;
// - a kind-0 undo round trip (heights saved to a string and restored), per sample, against
//   writing the patch file;
// - AddSurf of 100 and of 1,000 surf strips along the patch's shore, per object, and the growth
//   of the cost per object from 100 to 1,000.
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/EngineArchiveTypes.h"
#include "Common/Engine/Texture.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapArchiveTypes.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Common/GameComponents/Map/ReliefTestPatches.h"
#include "Common/GameComponents/Map/TerrainBrushes.h"
#include "Common/GameComponents/Map/TerrainLayer.h"
#include "Support/TempDir.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

constexpr double kStoredSamples = 131.0 * 131.0;

void UseEditingParameters() {
    map::MapInfoData data; // a map of 1024 m in patches of 128 m
    data.ReliefDetail = 1.0f;
    data.SeaLevel = 0.0f;
    map::MapInfo::Instance().SetData(data);
    map::MapInfo::Instance().UpdateDerived();
    map::TerrainLayerContainer& layers = map::GameMap::Instance().GetTerrainLayers();
    if (layers.GetLayers().empty()) {
        map::TerrainLayer base;
        base.LayerId = 1;
        layers.GetLayers().push_back(base);
        layers.RebuildIndex();
    }
}

// The patch over x, z 0 .. 128: ground falling from 6 m at z 0 to -6 m at z 128 with bumps
// (the shore near z 64), tessellated and meshed.
std::unique_ptr<map::ReliefPatch> MakeEditingPatch() {
    UseEditingParameters();
    render::RegisterArchiveTypes();
    map::RegisterArchiveTypes();
    auto patch = std::make_unique<map::ReliefPatch>(1);
    patch->SetOrigin(math::box(math::vec3(64.0f, 0.0f, 64.0f), math::vec3(64.0f, 100.0f, 64.0f)));
    patch->InitFlat(3.0f, 1);
    map::HeightMap& heights = patch->GetHeightMap();
    std::mt19937 random(23);
    std::uniform_real_distribution<float> bump(-0.3f, 0.3f);
    const int last = heights.GetInnerSide();
    for (int j = -1; j <= last; ++j) {
        for (int i = -1; i <= last; ++i)
            heights.SetHeight(i, j,
                              6.0f - 12.0f * j / 128.0f + std::sin(0.3f * i) * 0.5f + bump(random));
    }
    patch->ComputeVariance();
    patch->Tessellate(6, 64.0f);
    patch->BuildMesh();
    return patch;
}

// Raises every sample, or lowers it on odd calls, by 5 cm.
class SwayBrush : public map::HeightBrush {
public:
    float GetHeight(float current, float, float) override {
        return current + (odd_ ? -0.05f : 0.05f);
    }
    bool ForcesChange() const override { return false; }
    void Turn() { odd_ = !odd_; }

private:
    bool odd_ = false;
};

const math::box kWholePatch(math::vec3(64.0f, 0.0f, 64.0f), math::vec3(70.0f, 0.0f, 70.0f));

void BM_HeightBrush(benchmark::State& state) {
    const auto patch = MakeEditingPatch();
    SwayBrush brush;
    for (auto _ : state) {
        benchmark::DoNotOptimize(patch->ApplyHeightBrush(kWholePatch, brush));
        brush.Turn();
    }
    state.counters["samples"] = kStoredSamples;
}

BENCHMARK(BM_HeightBrush)->Unit(benchmark::kMicrosecond);

void BM_UndoHeightsRoundTrip(benchmark::State& state) {
    const auto patch = MakeEditingPatch();
    std::string saved;
    for (auto _ : state) {
        patch->SaveUndoData(0, saved, 0);
        patch->RestoreUndoData(0, saved);
    }
    state.counters["samples"] = kStoredSamples;
    state.counters["bytes"] = static_cast<double>(saved.size());
}

BENCHMARK(BM_UndoHeightsRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_WritePatchFile(benchmark::State& state) {
    const auto patch = MakeEditingPatch();
    const testing_support::TempDir dir;
    const poly::PolyContext folder(poly::CreateDiskContext(dir.Path().wstring() + L"/"));
    for (auto _ : state)
        map::WritePatchFile(folder, L"patch0000.dat", *patch);
}

BENCHMARK(BM_WritePatchFile)->Unit(benchmark::kMicrosecond);

// Strips 3 m long across the shore (back line at z 56, front line at z 72), spread along x.
std::vector<std::unique_ptr<map::SurfObject>> ShoreStrips(int count) {
    const boost::intrusive_ptr<render::Texture> texture =
        new render::Texture(std::wstring(L"Textures/surf.dds"));
    std::vector<std::unique_ptr<map::SurfObject>> strips;
    for (int k = 0; k < count; ++k) {
        const float x0 = 1.0f + 120.0f * static_cast<float>(k) / static_cast<float>(count);
        strips.push_back(
            map_test::MakeShoreStrip(k + 1, x0, x0 + 3.0f, 56.0f, 72.0f, 2.0f, texture));
    }
    return strips;
}

void BM_AddSurf(benchmark::State& state) {
    const auto patch = MakeEditingPatch();
    const auto strips = ShoreStrips(static_cast<int>(state.range(0)));
    std::size_t meshes = 0;
    for (auto _ : state) {
        patch->GetSurf().clear();
        for (const auto& surf : strips)
            benchmark::DoNotOptimize(patch->AddSurf(*surf));
        meshes = patch->GetSurf().size();
    }
    state.counters["objects"] = static_cast<double>(strips.size());
    state.counters["meshes"] = static_cast<double>(meshes);
}

BENCHMARK(BM_AddSurf)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    using benchmarks::RatioReporter;
    RatioReporter reporter;
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const RatioReporter& times) {
        // Microseconds per unit of a counter.
        const auto per = [&times](const std::string& name,
                                  const std::string& counter) -> std::optional<double> {
            const auto ns = times.TimePer(name, counter);
            return ns ? std::optional<double>(*ns / 1000.0) : std::nullopt;
        };
        std::cout << "\nper sample:\n";
        for (const char* name : {"BM_HeightBrush", "BM_UndoHeightsRoundTrip"}) {
            if (const auto us = per(name, "samples"))
                std::cout << "  " << name << ": " << *us << " us\n";
        }
        std::cout << "\nper object:\n";
        const auto hundred = per("BM_AddSurf/100", "objects");
        const auto thousand = per("BM_AddSurf/1000", "objects");
        if (hundred) std::cout << "  AddSurf of 100: " << *hundred << " us\n";
        if (thousand) std::cout << "  AddSurf of 1000: " << *thousand << " us\n";
        std::cout << "\nratios:\n";
        // The file's write waits on the disk: its processor time shows the work alone.
        const auto real = times.Ratio("BM_UndoHeightsRoundTrip", "BM_WritePatchFile");
        const auto cpu = times.Ratio("BM_UndoHeightsRoundTrip", "BM_WritePatchFile",
                                     RatioReporter::Clock::Processor);
        if (real && cpu) {
            std::cout << "  kind-0 undo round trip / writing the patch file: " << *real
                      << " (real time), " << *cpu << " (CPU time)\n";
        }
        if (hundred && thousand && *hundred > 0) {
            std::cout << "  AddSurf per object, 1000 objects / 100 objects: "
                      << *thousand / *hundred << "\n";
        }
    });
}
