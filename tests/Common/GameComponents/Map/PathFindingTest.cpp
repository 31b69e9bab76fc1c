// Path requests over small hand-made grids: the search's order, its budgets, what it leaves
// behind and the ends of the paths it gives.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/Path.h"
#include "GridBuilder.h"
#include "MapTestSupport.h"

namespace {

using map::Cell;
using map::GridMap;
using map::PathRequest;
using Place = std::pair<int, int>;

constexpr int kDim = 8;
constexpr int kCellSize = 4; // map of 32, half 16

math::vec3 CellPoint(int column, int row, float y = 0.0f) {
    return math::vec3(float(column * kCellSize + kCellSize / 2 - 16), y,
                      float(row * kCellSize + kCellSize / 2 - 16));
}

Place PlaceOf(const Cell& cell) {
    return {cell.X / kCellSize, cell.Y / kCellSize};
}

// A unit that moves through cells of VehiclePassability below 100 at octile costs: 10 a
// straight step, 14 a diagonal one, and an estimate of twice that over free ground (an
// estimate that never overshoots leaves the start the best cell of every search that stops
// early). Records the cells it expanded.
class TestAgent : public map::PathAgent {
public:
    bool Diagonals = true;
    std::map<std::pair<Place, Place>, int> StepCosts; // overrides by (from, to)
    std::set<Place> UnreachableSteps;                 // steps into these: the largest int
    std::set<Place> UnreachableEstimates;             // estimates from these: the largest int
    bool ZeroEstimate = false;
    std::vector<Place> Expanded;

    std::int32_t EstimatePathCost(const Cell& from, const Cell& to, const GridMap&) override {
        if (UnreachableEstimates.count(PlaceOf(from)) != 0) return kUnreachable;
        if (ZeroEstimate) return 0;
        const int dx = std::abs(PlaceOf(from).first - PlaceOf(to).first);
        const int dz = std::abs(PlaceOf(from).second - PlaceOf(to).second);
        const int diagonal = std::min(dx, dz);
        return 2 * (14 * diagonal + 10 * (std::max(dx, dz) - diagonal));
    }
    std::int32_t GetPathStepCost(const Cell& from, const Cell& to, const GridMap&) override {
        if (UnreachableSteps.count(PlaceOf(to)) != 0) return kUnreachable;
        const auto found = StepCosts.find({PlaceOf(from), PlaceOf(to)});
        if (found != StepCosts.end()) return found->second;
        return PlaceOf(from).first != PlaceOf(to).first &&
                       PlaceOf(from).second != PlaceOf(to).second
                   ? 14
                   : 10;
    }
    bool CheckPathStep(const Cell& from, const Cell& to, const map::GameMap&, GridMap&) override {
        if (Expanded.empty() || Expanded.back() != PlaceOf(from)) Expanded.push_back(PlaceOf(from));
        const bool diagonal =
            PlaceOf(from).first != PlaceOf(to).first && PlaceOf(from).second != PlaceOf(to).second;
        return to.VehiclePassability < 100 && (Diagonals || !diagonal);
    }
};

std::vector<Place> Places(const map::PathPtr& path) {
    std::vector<Place> places;
    for (const map::PathPoint& point : path->GetPoints())
        places.push_back(PlaceOf(*point.Cell));
    return places;
}

class PathFindingTest : public ::testing::Test {
protected:
    // A new grid, flat at 2 m and free, whose budgets nobody set; a new unit.
    void SetUp() override {
        map_test::BuildGrid(grid_, kDim, kCellSize, 2.0f);
        agent_ = TestAgent();
    }
    void Block(int column, int row) {
        map_test::GridCell(grid_, column, row).VehiclePassability = 100;
    }
    // No cell keeps search state and no counted cell is left once the paths are gone.
    void ExpectNoSearchState() {
        for (const Cell& cell : grid_.GetGrid().Cells[0]) {
            EXPECT_FALSE(cell.Parent) << cell.X << "," << cell.Y;
            EXPECT_EQ(cell.HeapIndex, -1) << cell.X << "," << cell.Y;
        }
        EXPECT_EQ(grid_.GetCountedCellCount(), 0u);
    }

    GridMap grid_;
    TestAgent agent_;
};

TEST_F(PathFindingTest, OpenGroundGivesStraightAndDiagonalLines) {
    struct Case {
        Place from, to;
        std::vector<Place> cells;
    };
    const Case cases[] = {
        {{0, 0}, {3, 0}, {{1, 0}, {2, 0}, {3, 0}}},
        {{1, 1}, {4, 4}, {{2, 2}, {3, 3}, {4, 4}}},
        {{5, 6}, {5, 3}, {{5, 5}, {5, 4}, {5, 3}}},
    };
    for (const Case& c : cases) {
        const math::vec3 to = CellPoint(c.to.first, c.to.second) + math::vec3(0.5f, 9.0f, 0.5f);
        const map::PathPtr path = grid_.FindPath(CellPoint(c.from.first, c.from.second), to, agent_,
                                                 PathRequest::Budgeted);
        ASSERT_TRUE(path);
        EXPECT_EQ(Places(path), c.cells);
        // Inner points at the cell centres, at the ground; the last exactly at to.
        const map::PathPoint& first = path->GetPoints().front();
        EXPECT_EQ(first.Position, CellPoint(c.cells[0].first, c.cells[0].second, 2.0f));
        EXPECT_EQ(path->GetPoints().back().Position, to);
    }
    ExpectNoSearchState();
}

TEST_F(PathFindingTest, WallIsPassedThroughItsGap) {
    // A wall across column 3 with one gap at row 6.
    for (int row = 0; row < kDim; ++row)
        if (row != 6) Block(3, row);
    const map::PathPtr path =
        grid_.FindPath(CellPoint(1, 1), CellPoint(5, 1), agent_, PathRequest::Budgeted);
    ASSERT_TRUE(path);
    const std::vector<Place> cells = Places(path);
    EXPECT_EQ(cells.back(), Place(5, 1));
    EXPECT_NE(std::find(cells.begin(), cells.end(), Place(3, 6)), cells.end());
    Place previous{1, 1};
    for (const Place& p : cells) {
        EXPECT_LE(std::abs(p.first - previous.first), 1);
        EXPECT_LE(std::abs(p.second - previous.second), 1);
        EXPECT_LT(map_test::GridCell(grid_, p.first, p.second).VehiclePassability, 100);
        previous = p;
    }
    ExpectNoSearchState();
}

// The table of requests: each case on a new grid and unit.
TEST_F(PathFindingTest, RequestsAsTheTableSays) {
    const auto find = [this](Place from, Place to, PathRequest request = PathRequest::Budgeted) {
        return grid_.FindPath(CellPoint(from.first, from.second), CellPoint(to.first, to.second),
                              agent_, request);
    };
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"same cell: one point, exactly at to, whatever the unit allows",
         [&] {
             Block(2, 2);
             const math::vec3 to = CellPoint(2, 2) + math::vec3(1.0f, 7.0f, -1.0f);
             const map::PathPtr path = grid_.FindPath(CellPoint(2, 2) + math::vec3(-1, 0, 1), to,
                                                      agent_, PathRequest::Budgeted);
             ASSERT_TRUE(path);
             ASSERT_EQ(path->GetCount(), 1);
             EXPECT_EQ(path->GetPoints().front().Position, to);
             EXPECT_EQ(PlaceOf(*path->GetPoints().front().GetCell()), Place(2, 2));
             EXPECT_TRUE(agent_.Expanded.empty());
             EXPECT_EQ(grid_.GetRequestBudget(), GridMap::kUnlimitedBudget) << "no request";
         }},
        {"forced: two cells expanded, the third taken ends it, the budgets untouched",
         [&] {
             grid_.SetSearchBudgets(0, 0);
             const map::PathPtr path = find({0, 0}, {6, 0}, PathRequest::Forced);
             ASSERT_TRUE(path);
             EXPECT_EQ(agent_.Expanded, (std::vector<Place>{{0, 0}, {1, 0}}));
             EXPECT_EQ(Places(path), (std::vector<Place>{{1, 0}, {2, 0}}));
             EXPECT_EQ(path->GetPoints().back().Position, CellPoint(2, 0, 2.0f));
             EXPECT_EQ(grid_.GetExpansionBudget(), 0);
             EXPECT_EQ(grid_.GetRequestBudget(), 0);
         }},
        {"no acceptable neighbour: null",
         [&] {
             for (int c = 1; c <= 3; ++c)
                 for (int r = 1; r <= 3; ++r)
                     if (c != 2 || r != 2) Block(c, r);
             EXPECT_FALSE(find({2, 2}, {6, 6}));
         }},
        {"goal reached: the last point exactly at to",
         [&] {
             const math::vec3 to = CellPoint(5, 3) + math::vec3(0.7f, 9.0f, -1.2f);
             const map::PathPtr path =
                 grid_.FindPath(CellPoint(1, 1), to, agent_, PathRequest::Budgeted);
             ASSERT_TRUE(path);
             EXPECT_EQ(path->GetPoints().back().Position, to);
             EXPECT_EQ(PlaceOf(*path->GetPoints().back().GetCell()), Place(5, 3));
         }},
        {"early stop: the best cell's centre at its water surface",
         [&] {
             // The goal (6, 6) walled in; the best cell reached, (4, 4), holds 1.5 m of water
             // over ground at 2 m.
             for (int c = 5; c <= 7; ++c)
                 for (int r = 5; r <= 7; ++r)
                     if (c != 6 || r != 6) Block(c, r);
             map_test::GridCell(grid_, 4, 4).WaterDepth = 150;
             const map::PathPtr path = find({1, 1}, {6, 6});
             ASSERT_TRUE(path);
             const map::PathPoint& last = path->GetPoints().back();
             EXPECT_EQ(PlaceOf(*last.GetCell()), Place(4, 4)); // lowest cost plus estimate
             EXPECT_EQ(last.Position, CellPoint(4, 4, 3.5f));
         }},
        {"maze whose first reach of a cell is dearer: the shorter path",
         [&] {
             // A pocket of 3 x 2 cells, straight steps only, no estimate. (1, 0) is first
             // reached from the start at 100, then at 30 through (0, 1) and (1, 1) while still
             // open: it takes the cheaper way, and the goal is reached through it at 40 rather
             // than round through (2, 1) at 80.
             agent_.Diagonals = false;
             agent_.ZeroEstimate = true;
             agent_.StepCosts[{{0, 0}, {1, 0}}] = 100;
             agent_.StepCosts[{{2, 1}, {2, 0}}] = 50;
             for (int c = 0; c < kDim; ++c)
                 for (int r = 0; r < kDim; ++r)
                     if (c > 2 || r > 1) Block(c, r);
             const map::PathPtr path = find({0, 0}, {2, 0});
             ASSERT_TRUE(path);
             EXPECT_EQ(Places(path), (std::vector<Place>{{0, 1}, {1, 1}, {1, 0}, {2, 0}}));
         }},
        {"largest-int step or estimate: never taken, sums saturate",
         [&] {
             // A wall across column 3: steps into rows 0 .. 4 and 6 cost the largest int, the
             // estimate from (3, 5) is the largest int; (3, 7) is the gap. Entering (1, 2)
             // from the start costs one less than the largest int.
             for (int r = 0; r < 7; ++r)
                 if (r != 5) agent_.UnreachableSteps.insert({3, r});
             agent_.UnreachableEstimates.insert({3, 5});
             agent_.StepCosts[{{1, 1}, {1, 2}}] = std::numeric_limits<std::int32_t>::max() - 1;
             const map::PathPtr path = find({1, 1}, {6, 1});
             ASSERT_TRUE(path);
             std::vector<Place> column3;
             for (const Place& p : Places(path))
                 if (p.first == 3) column3.push_back(p);
             EXPECT_EQ(column3, std::vector<Place>{Place(3, 7)});
             EXPECT_EQ(Places(path).back(), Place(6, 1));
             for (const Place& p : agent_.Expanded)
                 EXPECT_TRUE(p.first != 3 || p.second == 7) << p.first << "," << p.second;
         }},
        {"new grid, no budgets set: a path",
         [&] {
             EXPECT_EQ(GridMap().GetExpansionBudget(), GridMap::kUnlimitedBudget);
             EXPECT_EQ(GridMap().GetRequestBudget(), GridMap::kUnlimitedBudget);
             const map::PathPtr path = find({0, 0}, {3, 0});
             ASSERT_TRUE(path);
             EXPECT_EQ(Places(path), (std::vector<Place>{{1, 0}, {2, 0}, {3, 0}}));
         }},
        {"request budget 0, then refilled: null, then a path",
         [&] {
             grid_.SetSearchBudgets(100000, 0);
             EXPECT_FALSE(find({0, 0}, {3, 0}));
             EXPECT_TRUE(agent_.Expanded.empty());
             grid_.SetSearchBudgets(100000, 1);
             EXPECT_TRUE(find({0, 0}, {3, 0}));
             EXPECT_EQ(grid_.GetRequestBudget(), 0);
         }},
        {"spent expansion budget: no search at all",
         [&] {
             grid_.SetSearchBudgets(0, 10);
             EXPECT_FALSE(find({0, 0}, {3, 0}));
             EXPECT_TRUE(agent_.Expanded.empty());
         }},
        {"two requests, one expansion budget: the second stops where it ends",
         [&] {
             // The first spends three expansions ((0, 0) .. (2, 0)); the second has two left
             // and stops at its third cell taken, the best so far.
             grid_.SetSearchBudgets(5, 10);
             ASSERT_TRUE(find({0, 0}, {3, 0}));
             EXPECT_EQ(grid_.GetExpansionBudget(), 2);
             agent_.Expanded.clear();
             const map::PathPtr path = find({0, 0}, {6, 0});
             ASSERT_TRUE(path);
             EXPECT_EQ(agent_.Expanded, (std::vector<Place>{{0, 0}, {1, 0}}));
             EXPECT_EQ(Places(path), (std::vector<Place>{{1, 0}, {2, 0}}));
             EXPECT_EQ(path->GetPoints().back().Position, CellPoint(2, 0, 2.0f));
             EXPECT_EQ(grid_.GetExpansionBudget(), -1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.run();
        ExpectNoSearchState();
    }
}

TEST(PathSearchBudgets, ClearedAndLoadedGridsStartUnlimited) {
    GridMap grid;
    map_test::BuildGrid(grid, 2, 4);
    grid.SetSearchBudgets(3, 4);
    const std::string bytes = map_test::WriteBinary(
        [&](poly::BinaryOArchive& ar) { ar << boost::serialization::make_nvp("Paths", grid); });
    map_test::ReadBinary(bytes, [&](poly::BinaryIArchive& ar) {
        ar >> boost::serialization::make_nvp("Paths", grid);
    });
    EXPECT_EQ(grid.GetExpansionBudget(), GridMap::kUnlimitedBudget);
    EXPECT_EQ(grid.GetRequestBudget(), GridMap::kUnlimitedBudget);
    grid.SetSearchBudgets(3, 4);
    grid.Clear();
    EXPECT_EQ(grid.GetExpansionBudget(), GridMap::kUnlimitedBudget);
    EXPECT_EQ(grid.GetRequestBudget(), GridMap::kUnlimitedBudget);
}

TEST_F(PathFindingTest, PathsLeaveTheGridAndNoGridGivesNone) {
    // Outside the map every cell is the blocking default: nothing beyond the edge.
    const map::PathPtr path =
        grid_.FindPath(CellPoint(0, 0), CellPoint(-3, 0), agent_, PathRequest::Budgeted);
    EXPECT_FALSE(path);
    ExpectNoSearchState();

    GridMap empty;
    EXPECT_FALSE(empty.FindPath(CellPoint(0, 0), CellPoint(3, 0), agent_, PathRequest::Forced));
}

TEST(PathTest, PointsAreReplacedAtTheEndAndDroppedAtTheFront) {
    GridMap grid;
    map_test::BuildGrid(grid, 2, kCellSize);
    const map::CellPtr cell = grid.GetCellAt(1, 1);
    map::Path path;
    path.SetLastPoint(math::vec3(1, 2, 3), nullptr); // nothing on an empty path
    path.PopFront();
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(path.GetCount(), 0);
    path.PushBack(math::vec3(1, 0, 0), cell);
    path.PushBack(math::vec3(2, 0, 0), nullptr);
    path.PushBack(math::vec3(3, 0, 0), nullptr);
    path.SetLastPoint(math::vec3(5, 5, 5), cell);
    ASSERT_EQ(path.GetCount(), 3);
    EXPECT_EQ(path.GetPoints().front().GetCell(), cell);
    EXPECT_EQ(path.GetPoints().back().Position, math::vec3(5, 5, 5));
    EXPECT_EQ(path.GetPoints().back().GetCell(), cell);
    path.PopFront();
    ASSERT_EQ(path.GetCount(), 2);
    EXPECT_EQ(path.GetPoints().front().Position, math::vec3(2, 0, 0));
    EXPECT_FALSE(path.GetPoints().front().GetCell());
}

} // namespace
