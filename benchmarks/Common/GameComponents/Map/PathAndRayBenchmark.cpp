// Path requests and relief segment queries, each against a baseline in the same run:
// - path requests (octile costs, the grid's own search with its cap of 750 cells per request)
//   on grids of 256 x 256 and 1024 x 1024 cells, open, 30 % blocked and a maze, against a
//   plain breadth-first search over the same grids and the same pairs: both rates, their
//   ratio, the growth from 256 to 1024, and the heap allocations per cell expanded once the
//   search is warm;
// - IntersectSegmentInBox on a patch of 129 x 129 precomputed samples, by the walk over the
//   precomputed grid against the test of every relief triangle: microseconds per call and the
//   ratio.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/PatchCallbacks.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "benchmarks/Common/GameComponents/Map/HillyPatch.h"
#include "benchmarks/Common/GameComponents/Map/OctileAgent.h"
#include "benchmarks/Support/HeapCounter.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

// Times path searches and relief segment queries, then prints how the variants compare. Both path
// benchmarks build their own PathWorld, and the fixed random seeds give them equal cells and equal
// pairs for the same layout and side. The segment benchmark runs one list of segments over one
// patch and changes only the intersect mode. Each benchmark stores the operations of one iteration
// in a counter, "requests" or "calls", and main turns run times into times per operation through
// it. Main finds the runs by name, so the registrations, the counters and the strings in main must
// change together.
constexpr std::int32_t kCellSize = 4;
// Start and goal of a request lie this many cells apart on each axis.
constexpr int kPairOffset = 20;
// One pass over all pairs is one benchmark iteration, so this is also the "requests" counter.
constexpr int kPairCount = 64;

enum class Layout { Open, Blocked30, Maze };

// The blocked cells of a layout, row by row.
std::vector<std::uint8_t> MakeLayout(int side, Layout layout) {
    std::vector<std::uint8_t> blocked(std::size_t(side) * side, 0);
    // The fixed seed makes each call return the same cells for the same side and layout, which
    // keeps the two searches comparable.
    std::mt19937 random(11);
    if (layout == Layout::Blocked30) {
        std::uniform_real_distribution<float> chance(0.0f, 1.0f);
        for (std::uint8_t& cell : blocked)
            cell = chance(random) < 0.3f ? 1 : 0;
    } else if (layout == Layout::Maze) {
        // Corridors one cell wide between walls: the cells of odd row and column are rooms,
        // joined by a random depth-first walk.
        std::fill(blocked.begin(), blocked.end(), 1);
        // Room (x, y) is cell (2x + 1, 2y + 1). A side of 256 gives 127 rooms per axis, the last
        // at cell 253, so columns and rows 254 and 255 stay wall.
        const int rooms = (side - 1) / 2;
        std::vector<std::uint8_t> seen(std::size_t(rooms) * rooms, 0);
        std::vector<std::pair<int, int>> stack{{0, 0}};
        seen[0] = 1;
        blocked[std::size_t(side) + 1] = 0;
        // Each room is marked seen as it is opened, so it is entered once and the rooms form a
        // tree: every room can be reached, with no loops. The explicit stack takes the place of
        // recursion, which could go very deep on a side of 1024.
        while (!stack.empty()) {
            const auto [x, y] = stack.back();
            const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            int options[4];
            int count = 0;
            for (int k = 0; k < 4; ++k) {
                const int nx = x + steps[k][0], ny = y + steps[k][1];
                if (nx >= 0 && ny >= 0 && nx < rooms && ny < rooms &&
                    seen[std::size_t(ny) * rooms + nx] == 0)
                    options[count++] = k;
            }
            // A dead end steps back to the room before it. The check also keeps the modulo below
            // from dividing by zero.
            if (count == 0) {
                stack.pop_back();
                continue;
            }
            const int k = options[random() % count];
            const int nx = x + steps[k][0], ny = y + steps[k][1];
            seen[std::size_t(ny) * rooms + nx] = 1;
            blocked[std::size_t(2 * ny + 1) * side + 2 * nx + 1] = 0;
            // Opens the wall between the two rooms: the middle of 2x + 1 and 2nx + 1 is x + nx +
            // 1. Rooms 3 and 4 of a row are cells 7 and 9, and the wall is cell 8.
            blocked[std::size_t(y + ny + 1) * side + (x + nx + 1)] = 0;
            stack.push_back({nx, ny});
        }
    }
    return blocked;
}

// Free cells kPairOffset apart on each axis: the same pairs for both searches.
std::vector<std::pair<int, int>> MakePairs(int side, const std::vector<std::uint8_t>& blocked) {
    std::mt19937 random(3);
    // The upper bound keeps the goal on the grid: for a side of 256 a start is at most 235 and its
    // goal at most 255.
    std::uniform_int_distribution<int> place(0, side - 1 - kPairOffset);
    std::vector<std::pair<int, int>> pairs;
    while (static_cast<int>(pairs.size()) < kPairCount) {
        const int x = place(random), y = place(random);
        const int gx = x + kPairOffset, gy = y + kPairOffset;
        // Both ends must be free, or the pair is drawn again, so the layout needs free cells at
        // this offset. In the maze the even offset helps: a start in a room, at odd row and
        // column, has its goal in a room too.
        if (blocked[std::size_t(y) * side + x] || blocked[std::size_t(gy) * side + gx]) continue;
        pairs.push_back({y * side + x, gy * side + gx});
    }
    return pairs;
}

// The cells, pairs and grid of one path run. The order of the fields matters: blocked is
// initialised before pairs, which are chosen from it, and the constructor body then builds the
// grid from the same cells.
struct PathWorld {
    int side;
    std::vector<std::uint8_t> blocked;
    std::vector<std::pair<int, int>> pairs;
    map::GridMap grid;

    PathWorld(int side_, Layout layout)
        : side(side_), blocked(MakeLayout(side_, layout)), pairs(MakePairs(side_, blocked)) {
        map_test::BuildGrid(grid, side, kCellSize, 0.0f,
                            [this](map::Cell& cell, std::int32_t column, std::int32_t row) {
                                // 100 is the lowest passability that OctileAgent refuses, so the
                                // grid search is barred from the same cells as the breadth-first
                                // search.
                                if (blocked[std::size_t(row) * side + column])
                                    cell.VehiclePassability = 100;
                            });
    }
    // Centre of a cell given by its row-by-row index, on a grid centred on the origin. With a side
    // of 256 and cells of 4, half is 512: index 0 gives -510 on both axes and index 257, column 1
    // of row 1, gives -506.
    math::vec3 Point(int index) const {
        const int half = side * kCellSize / 2;
        return math::vec3(float((index % side) * kCellSize + kCellSize / 2 - half), 0.0f,
                          float((index / side) * kCellSize + kCellSize / 2 - half));
    }
};

void BM_PathRequests(benchmark::State& state, Layout layout) {
    PathWorld world(static_cast<int>(state.range(0)), layout);
    benchmarks::OctileAgent agent(kCellSize);
    const auto request = [&](const std::pair<int, int>& pair) {
        return world.grid.FindPath(world.Point(pair.first), world.Point(pair.second), agent,
                                   map::PathRequest::Budgeted);
    };
    for (const auto& pair : world.pairs) // warm-up: the search's own vectors reach their size
        request(pair);
    // Set after the warm-up, since the expansions are read below as the drop of the expansion
    // budget from this value. Set earlier, it would count the warm-up's expansions as well.
    world.grid.SetSearchBudgets(map::GridMap::kUnlimitedBudget, map::GridMap::kUnlimitedBudget);
    // Every allocation of the program is counted (HeapCounter).
    const std::uint64_t allocationsBefore = benchmarks::GetHeapCounts().Allocations;
    std::int64_t requests = 0;
    std::int64_t reached = 0;
    for (auto _ : state) {
        for (const auto& pair : world.pairs) {
            const map::PathPtr path = request(pair);
            // A path that ends in another cell than the goal's counts as a request but not as
            // reached.
            if (path && path->GetPoints().back().GetCell() ==
                            world.grid.GetCellAtPoint(world.Point(pair.second)))
                ++reached;
            benchmark::DoNotOptimize(path.get());
            ++requests;
        }
    }
    const double allocations = double(benchmarks::GetHeapCounts().Allocations - allocationsBefore);
    const double expansions =
        double(map::GridMap::kUnlimitedBudget) - double(world.grid.GetExpansionBudget());
    state.SetItemsProcessed(requests);
    state.counters["requests"] = double(world.pairs.size());
    state.counters["expanded/request"] = expansions / double(requests);
    state.counters["allocs/expansion"] = allocations / expansions;
    state.counters["reached"] = double(reached) / double(requests);
}

// The baseline: a breadth-first search over the same cells (8 neighbours, free cells only) up
// to the goal, its marks and queue kept between requests.
void BM_BreadthFirst(benchmark::State& state, Layout layout) {
    PathWorld world(static_cast<int>(state.range(0)), layout);
    const int side = world.side;
    // A cell is visited when its mark equals the current stamp. Raising the stamp forgets all the
    // marks at once, where clearing them would write 1,048,576 entries per request on the larger
    // grid.
    std::vector<std::uint32_t> mark(world.blocked.size(), 0);
    // One slot per cell is enough, because a cell is marked when it is queued and so enters at
    // most once per request.
    std::vector<int> queue(world.blocked.size());
    std::uint32_t stamp = 0;
    std::int64_t requests = 0;
    std::int64_t visited = 0;
    for (auto _ : state) {
        for (const auto& [start, goal] : world.pairs) {
            ++stamp;
            std::size_t head = 0, tail = 0;
            queue[tail++] = start;
            mark[std::size_t(start)] = stamp;
            while (head < tail) {
                const int cell = queue[head++];
                // The search ends when the goal is taken out, not when it is first seen. A goal
                // that can't be reached lets the queue run empty after the whole connected region.
                if (cell == goal) break;
                const int x = cell % side, y = cell / side;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        // Columns and rows are tested apart because an index alone would wrap: on
                        // a side of 256, the left neighbour of column 0 in row 5 would be index
                        // 1279, the last cell of row 4.
                        if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= side || ny >= side)
                            continue;
                        const int next = ny * side + nx;
                        if (world.blocked[std::size_t(next)] || mark[std::size_t(next)] == stamp)
                            continue;
                        mark[std::size_t(next)] = stamp;
                        queue[tail++] = next;
                    }
                }
            }
            // head counts the cells taken out, the goal included, and leaves out those still
            // waiting in the queue.
            visited += static_cast<std::int64_t>(head);
            ++requests;
        }
    }
    state.SetItemsProcessed(requests);
    state.counters["requests"] = double(world.pairs.size());
    state.counters["visited/request"] = double(visited) / double(requests);
}

// The capture name and the argument, which is the grid's side, form names such as
// BM_PathRequests/open/256, which main puts together again.
BENCHMARK_CAPTURE(BM_PathRequests, open, Layout::Open)->Arg(256)->Arg(1024);
BENCHMARK_CAPTURE(BM_PathRequests, blocked30, Layout::Blocked30)->Arg(256)->Arg(1024);
BENCHMARK_CAPTURE(BM_PathRequests, maze, Layout::Maze)->Arg(256)->Arg(1024);
BENCHMARK_CAPTURE(BM_BreadthFirst, open, Layout::Open)->Arg(256)->Arg(1024);
BENCHMARK_CAPTURE(BM_BreadthFirst, blocked30, Layout::Blocked30)->Arg(256)->Arg(1024);
BENCHMARK_CAPTURE(BM_BreadthFirst, maze, Layout::Maze)->Arg(256)->Arg(1024);

// No bridges over the patch.
class NoBridges : public map::PrecomputeFunctor {
public:
    bool GetHeight(float&, float, float) override { return false; }
};

// Hills over a patch of 128 m (the default parameters: 129 x 129 precomputed samples),
// tessellated, meshed and precomputed.
std::unique_ptr<map::ReliefPatch> MakeHills() {
    map::MapInfo::Instance().SetData(map::MapInfoData{});
    map::MapInfo::Instance().UpdateDerived();
    auto patch = std::make_unique<map::ReliefPatch>(1);
    // Centre 64 and half size 64 cover 0 to 128 on x and z, the range from which BM_SegmentInBox
    // draws its end points.
    patch->SetOrigin(math::box(math::vec3(64.0f, 0.0f, 64.0f), math::vec3(64.0f, 100.0f, 64.0f)));
    benchmarks::RaiseHills(patch->GetHeightMap());
    // The hills are raised before this and the steps below, so that the mesh and the precomputed
    // samples describe the same ground.
    patch->ComputeVariance();
    patch->Tessellate(4, 64.0f);
    patch->BuildMesh();
    NoBridges bridges;
    float low = 0.0f, high = 0.0f;
    patch->PrecomputeHeights(bridges, low, high);
    return patch;
}

enum class GroundTest { PrecomputedGrid, Mesh };

void BM_SegmentInBox(benchmark::State& state, GroundTest test) {
    const auto patch = MakeHills();
    const math::box box(math::vec3(64.0f, 0.0f, 64.0f), math::vec3(64.0f, 100.0f, 64.0f));
    // Shots from 60 m down to the ground 20 .. 60 m away, and a few straight down.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> anywhere(0.0f, 128.0f);
    std::uniform_real_distribution<float> reach(20.0f, 60.0f);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
    std::vector<std::pair<math::vec3, math::vec3>> segments(1024);
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const math::vec3 end(anywhere(random), -5.0f, anywhere(random));
        // Every eighth segment has no sideways reach and is vertical, 128 of the 1024. The others
        // start 20 to 60 m to the side, at height -5 + 65 = 60, and a start may lie outside the
        // patch.
        const float a = angle(random), r = k % 8 == 0 ? 0.0f : reach(random);
        segments[k] = {end + math::vec3(std::cos(a) * r, 65.0f, std::sin(a) * r), end};
    }
    // The mode alone selects the way the ground is tested; patch, box and segments are the same in
    // both runs.
    const map::IntersectMode mode = test == GroundTest::PrecomputedGrid
                                        ? map::IntersectMode::NoWater
                                        : map::IntersectMode::GroundOnly;
    std::int64_t hits = 0, calls = 0;
    for (auto _ : state) {
        for (const auto& [from, to] : segments) {
            math::vec3 point;
            hits += patch->IntersectSegmentInBox(box, from, to, point, mode) ? 1 : 0;
            benchmark::DoNotOptimize(point);
            ++calls;
        }
    }
    state.SetItemsProcessed(calls);
    state.counters["calls"] = double(segments.size());
    state.counters["hit share"] = double(hits) / double(calls);
    state.counters["triangles"] = double(patch->GetRelief().GetIndexBuffer().GetSize() / 3);
}

BENCHMARK_CAPTURE(BM_SegmentInBox, precomputed_grid, GroundTest::PrecomputedGrid)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SegmentInBox, mesh, GroundTest::Mesh)->Unit(benchmark::kMicrosecond);

} // namespace

// Runs the benchmarks with a RatioReporter and hands RunBenchmarks the function that prints the
// comparisons from the collected times.
int main(int argc, char** argv) {
    using benchmarks::RatioReporter;
    RatioReporter reporter;
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const RatioReporter& times) {
        // Nanoseconds per request (or call) of a run.
        const auto per = [&times](const std::string& name, const char* counter) {
            return times.TimePer(name, counter);
        };
        std::cout << "\npath requests per second (A* / breadth-first, ratio of times):\n";
        for (const char* layout : {"open", "blocked30", "maze"}) {
            for (const char* side : {"256", "1024"}) {
                const std::string suffix = std::string(layout) + "/" + side;
                const auto search = per("BM_PathRequests/" + suffix, "requests");
                const auto plain = per("BM_BreadthFirst/" + suffix, "requests");
                // A row needs both times; without either one it is left out.
                if (!search || !plain) continue;
                const auto allocations =
                    times.Counter("BM_PathRequests/" + suffix, "allocs/expansion");
                // Times are in nanoseconds, so 2000 ns per request prints as 500000 requests/s.
                // The ratio is one of times: above 1 the grid search is the slower. An allocation
                // figure of -1 means the counter wasn't found.
                std::cout << "  " << suffix << ": " << 1e9 / *search << " / " << 1e9 / *plain
                          << " requests/s, ratio " << *search / *plain
                          << ", allocations per expansion " << allocations.value_or(-1) << "\n";
            }
            const auto small = per(std::string("BM_PathRequests/") + layout + "/256", "requests");
            const auto large = per(std::string("BM_PathRequests/") + layout + "/1024", "requests");
            const auto smallPlain =
                per(std::string("BM_BreadthFirst/") + layout + "/256", "requests");
            const auto largePlain =
                per(std::string("BM_BreadthFirst/") + layout + "/1024", "requests");
            // The pairs stay 20 cells apart on both sides, so growth near 1 means that the time
            // per request hardly depends on the size of the grid.
            if (small && large && smallPlain && largePlain) {
                std::cout << "  " << layout << " growth 1024 / 256 (time per request): A* "
                          << *large / *small << ", breadth-first " << *largePlain / *smallPlain
                          << "\n";
            }
        }
        std::cout << "\nIntersectSegmentInBox on a patch of 129 x 129 samples:\n";
        const auto grid = per("BM_SegmentInBox/precomputed_grid", "calls");
        const auto mesh = per("BM_SegmentInBox/mesh", "calls");
        if (grid && mesh) {
            // Nanoseconds are divided by 1000 for microseconds. A mesh / grid ratio above 1 means
            // the precomputed grid is faster.
            std::cout << "  precomputed grid " << *grid / 1000.0 << " us per call, mesh "
                      << *mesh / 1000.0 << " us per call, mesh / grid " << *mesh / *grid << "\n";
        }
    });
}
