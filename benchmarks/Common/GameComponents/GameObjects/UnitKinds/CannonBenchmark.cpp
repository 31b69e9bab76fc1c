// The cannon's share of a moving column: 500, 2,000 and 8,000 guns, each towed behind a moving
// tractor over rough ground (cell heights, slopes and terrain types 0..9 varying cell by cell,
// a ground patch under every leaf), and each having fired within the last five ticks. One
// unit-tick is what a gun does of its own each tick and frame: it is carried a step, fitted to
// the ground with its crew on their seats, drawn on the precise ground with its towing jitter,
// and drawn once between the ticks with its recoil. Microseconds per unit-tick, the growth from
// 500 (1: flat), and the ratio to the same guns at graphics detail 0 (no jitter, no recoil) in
// the same run.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/Engine/ConsoleRenderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"
#include "Common/GameComponents/GameObjects/UnitKinds/LandUnitWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/BasePatch.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/OpenGround.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

using object_testing::LandUnitWorld;

const std::vector<int> kCbCounts = {500, 2000, 8000};
constexpr float kCbAreaPerUnit = 400.0f;
constexpr int kCbCellSize = 8;
// Ticks of one measured iteration: the guns go on from where the last one left them.
constexpr int kCbTicks = 10;
constexpr float kCbStep = 0.5f;

// Rolling ground: a height for every point of a leaf.
class CbRollingPatch : public map::BasePatch {
public:
    bool GetPrecomputedHeight(const math::vec3&, float&) const override { return false; }
    bool GetGroundHeight(const math::vec3& point, float& height) const override {
        height = std::sin(point.x * 0.1f) + std::cos(point.z * 0.13f);
        return true;
    }
};

// A console renderer that answers the graphics detail it was given.
class CbDetailRenderer : public render::ConsoleRenderer {
public:
    explicit CbDetailRenderer(std::int32_t level) : level_(level) {}
    std::int32_t GetDetailLevel() const override { return level_; }

private:
    std::int32_t level_;
};

struct CbColumn {
    int count = 0;
    std::vector<boost::intrusive_ptr<objects::Cannon>> guns;
    std::vector<boost::intrusive_ptr<objects::Vehicle>> tractors;
};

CbColumn gCbColumn;

void ReleaseColumn() {
    for (const auto& gun : gCbColumn.guns) {
        gun->SetParent(nullptr);
        gun->Deactivate();
    }
    for (const auto& tractor : gCbColumn.tractors) {
        tractor->SetChild(nullptr);
        tractor->Deactivate();
    }
    gCbColumn = CbColumn();
}

void RoughenGround(float half) {
    map::GameMap& gameMap = map::GameMap::Instance();
    map::GridMap::Grid& grid = gameMap.GetGridMap().GetGrid();
    for (std::int32_t row = 0; row < grid.Dimension; ++row) {
        for (std::int32_t column = 0; column < grid.Dimension; ++column) {
            map::Cell& cell = *grid.GetCell(column, row);
            const std::int32_t height = (column * 37 + row * 11) % 90;
            cell.MinHeight = cell.MaxHeight = static_cast<std::int16_t>(height);
            cell.Normal = math::Normalized({0.05f * static_cast<float>((column % 5) - 2), 1.0f,
                                            0.05f * static_cast<float>((row % 3) - 1)});
            cell.TerrainTypeDecalCount = static_cast<std::uint8_t>((column + row) % 10);
        }
    }
    const float patch = map::MapInfo::Instance().PatchSize();
    for (float z = -half + patch / 2; z < half; z += patch) {
        for (float x = -half + patch / 2; x < half; x += patch) {
            map::MapLeaf* leaf = gameMap.GetPatchTree().FindLeaf(x, z);
            if (leaf == nullptr) continue;
            leaf->Patch = std::make_unique<CbRollingPatch>();
            leaf->State = map::StateResident;
        }
    }
}

CbColumn& Column(int count) {
    if (gCbColumn.count == count) return gCbColumn;
    ReleaseColumn();
    const float half = benchmarks::BuildOpenGround(count, kCbAreaPerUnit, kCbCellSize);
    RoughenGround(half);
    const int perRow = static_cast<int>(std::sqrt(static_cast<float>(count))) + 1;
    const float spacing = (2.0f * half - 20.0f) / static_cast<float>(perRow);
    for (int i = 0; i < count; ++i) {
        const math::vec3 place{-half + 10.0f + spacing * static_cast<float>(i % perRow), 0.0f,
                               -half + 10.0f + spacing * static_cast<float>(i / perRow)};
        auto tractor = LandUnitWorld::Make<objects::Vehicle>(LandUnitWorld::kLuTractor,
                                                             place + math::vec3(4, 0, 0));
        auto gun = LandUnitWorld::Make<objects::Cannon>(LandUnitWorld::kLuCannon, place);
        tractor->CurrentUnitStateRef().CurrentSpeed = kCbStep;
        gun->SetParent(tractor);
        tractor->SetChild(gun);
        gCbColumn.tractors.push_back(std::move(tractor));
        gCbColumn.guns.push_back(std::move(gun));
    }
    gCbColumn.count = count;
    return gCbColumn;
}

// The guns' own ticks and frames: a step along the row (back at the row's start when the map
// ends), fitted to the ground, a shot three ticks ago, drawn half-way to the next tick.
void RunGunTicks(benchmark::State& state, std::int32_t detail) {
    CbColumn& column = Column(static_cast<int>(state.range(0)));
    InstallRenderer(std::make_unique<CbDetailRenderer>(detail));
    const float half = map::MapInfo::Instance().MapSize() / 2.0f;
    GameTimer& timer = GameTimer::Instance();
    std::int32_t tick = 100;
    for (auto _ : state) {
        for (int step = 0; step < kCbTicks; ++step, ++tick) {
            timer.GetClock().SetTime((static_cast<float>(tick) + 0.5f) * timer.GetSecondsPerTick());
            for (const auto& gun : column.guns) {
                objects::Transformation& place = gun->NextStateRef().Transformation;
                math::vec3 position = place.GetPosition();
                position.x += kCbStep;
                if (position.x > half - 10.0f) position.x = -half + 10.0f;
                place.Set(position, place.GetUp(), place.GetHeading());
                gun->NextStateRef().Epoch = tick;
                gun->CurrentStateRef().Epoch = tick - 1;
                gun->Rocking.Tick = tick - 3;
                gun->Rocking.Amplitude = 0.2f;
                gun->Rocking.Locator = -1;
                gun->MarkTransformChanged();
                gun->FixPlacementWithRender();
                gun->DoUpdateAnimation(0.5f);
            }
        }
    }
    DeleteRenderer();
    state.SetItemsProcessed(state.iterations() * kCbTicks * column.count);
}

void BM_GunTicks(benchmark::State& state) {
    RunGunTicks(state, 1);
}

void BM_GunTicksLowDetail(benchmark::State& state) {
    RunGunTicks(state, 0);
}

} // namespace

int main(int argc, char** argv) {
    const LandUnitWorld world;
    auto& gun = static_cast<objects::CannonDesc&>(LandUnitWorld::Desc(LandUnitWorld::kLuCannon));
    gun.BoundingRadius = 2.0f;
    for (const int count : kCbCounts) {
        benchmark::RegisterBenchmark("BM_GunTicks", BM_GunTicks)->Arg(count);
        benchmark::RegisterBenchmark("BM_GunTicksLowDetail", BM_GunTicksLowDetail)->Arg(count);
    }
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    const int result = benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::printf("towed guns fitted, jittered and drawn with their recoil, microseconds per "
                    "unit-tick:\n");
        const auto first = times.Time("BM_GunTicks/500");
        for (const int count : kCbCounts) {
            const std::string arg = "/" + std::to_string(count);
            const auto normal = times.Time("BM_GunTicks" + arg);
            const auto low = times.Time("BM_GunTicksLowDetail" + arg);
            if (!normal || !low || !first) continue;
            const double perUnit = *normal / 1000.0 / count / kCbTicks;
            std::printf("  %5d guns: %.3f per unit-tick (growth %.2f), detail 1 / detail 0 %.2f\n",
                        count, perUnit, perUnit / (*first / 1000.0 / 500 / kCbTicks),
                        *normal / *low);
        }
    });
    ReleaseColumn();
    map::GameMap::Instance().Clear();
    return result;
}
