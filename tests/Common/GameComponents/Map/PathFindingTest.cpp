// Path requests over small hand-made grids: the search's order, its budgets, what it leaves
// behind and the ends of the paths it gives.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/Path.h"
#include "GridBuilder.h"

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

// A unit that moves through cells of VehiclePassability below 100: 10 a straight step, 14 a
// diagonal one, and an estimate of twice that over free ground (an estimate that never
// overshoots leaves the start the best cell of every search that stops early). Records the
// cells it expanded.
class TestAgent : public map::PathAgent {
public:
    bool Diagonals = true;
    std::map<std::pair<Place, Place>, int> StepCosts; // overrides by (from, to)
    bool ZeroEstimate = false;
    std::vector<Place> Expanded;

    std::int32_t EstimatePathCost(const Cell& from, const Cell& to, const GridMap&) override {
        if (ZeroEstimate) return 0;
        const int dx = std::abs(PlaceOf(from).first - PlaceOf(to).first);
        const int dz = std::abs(PlaceOf(from).second - PlaceOf(to).second);
        const int diagonal = std::min(dx, dz);
        return 2 * (14 * diagonal + 10 * (std::max(dx, dz) - diagonal));
    }
    std::int32_t GetPathStepCost(const Cell& from, const Cell& to, const GridMap&) override {
        const auto found = StepCosts.find({PlaceOf(from), PlaceOf(to)});
        if (found != StepCosts.end()) return found->second;
        return PlaceOf(from).first != PlaceOf(to).first &&
                       PlaceOf(from).second != PlaceOf(to).second
                   ? 14
                   : 10;
    }
    bool CheckPathStep(const Cell& from, const Cell& to, const map::GameMap&,
                       const GridMap&) override {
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
    void SetUp() override {
        map_test::BuildGrid(grid_, kDim, kCellSize, 2.0f);
        grid_.SetSearchBudgets(100000, 100);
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

TEST_F(PathFindingTest, SameCellGivesTheDestinationWhateverTheUnitAllows) {
    Block(2, 2);
    const math::vec3 to = CellPoint(2, 2) + math::vec3(1.0f, 7.0f, -1.0f);
    const map::PathPtr path =
        grid_.FindPath(CellPoint(2, 2) + math::vec3(-1, 0, 1), to, agent_, PathRequest::Budgeted);
    ASSERT_TRUE(path);
    ASSERT_EQ(path->GetPoints().size(), 1u);
    EXPECT_EQ(path->GetPoints().front().Position, to);
    EXPECT_EQ(PlaceOf(*path->GetPoints().front().Cell), Place(2, 2));
    EXPECT_TRUE(agent_.Expanded.empty());
    EXPECT_EQ(grid_.GetRequestBudget(), 100); // no request spent
}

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

TEST_F(PathFindingTest, UnreachableGoalEndsAtTheBestCellReached) {
    // The goal (6, 6) walled in on all sides.
    for (int c = 5; c <= 7; ++c)
        for (int r = 5; r <= 7; ++r)
            if (c != 6 || r != 6) Block(c, r);
    const math::vec3 to = CellPoint(6, 6);
    map::PathPtr path = grid_.FindPath(CellPoint(1, 1), to, agent_, PathRequest::Budgeted);
    ASSERT_TRUE(path);
    const map::PathPoint& last = path->GetPoints().back();
    EXPECT_EQ(PlaceOf(*last.Cell), Place(4, 4)); // lowest cost plus estimate
    EXPECT_EQ(last.Position, CellPoint(4, 4, 2.0f));
    path.reset();
    ExpectNoSearchState();
}

TEST_F(PathFindingTest, StartWithoutAcceptableNeighbourGivesNoPath) {
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 3; ++r)
            if (c != 2 || r != 2) Block(c, r);
    EXPECT_FALSE(grid_.FindPath(CellPoint(2, 2), CellPoint(6, 6), agent_, PathRequest::Budgeted));
    ExpectNoSearchState();
}

TEST_F(PathFindingTest, CheaperSecondWayToAnOpenCellDropsIt) {
    // Straight steps only, no estimate. (1,0) is first reached at cost 100 from the start,
    // then at cost 3 through (0,1), (1,1): it is dropped, not improved, so the path takes the
    // long way through (2,1) although (1,0) -> (2,0) would be cheaper.
    agent_.Diagonals = false;
    agent_.ZeroEstimate = true;
    agent_.StepCosts[{{0, 0}, {1, 0}}] = 100;
    agent_.StepCosts[{{2, 1}, {2, 0}}] = 50;
    for (int c = 0; c < kDim; ++c)
        for (int r = 0; r < kDim; ++r)
            if (c > 2 || r > 1) Block(c, r);
    const map::PathPtr path =
        grid_.FindPath(CellPoint(0, 0), CellPoint(2, 0), agent_, PathRequest::Budgeted);
    ASSERT_TRUE(path);
    EXPECT_EQ(Places(path), (std::vector<Place>{{0, 1}, {1, 1}, {2, 1}, {2, 0}}));
    EXPECT_EQ(std::find(agent_.Expanded.begin(), agent_.Expanded.end(), Place(1, 0)),
              agent_.Expanded.end());
    ExpectNoSearchState();
}

TEST_F(PathFindingTest, BudgetsLimitRequests) {
    // Unforced requests spend the request budget and return nothing once it is gone.
    grid_.SetSearchBudgets(100000, 1);
    EXPECT_TRUE(grid_.FindPath(CellPoint(0, 0), CellPoint(3, 0), agent_, PathRequest::Budgeted));
    EXPECT_EQ(grid_.GetRequestBudget(), 0);
    EXPECT_FALSE(grid_.FindPath(CellPoint(0, 0), CellPoint(3, 0), agent_, PathRequest::Budgeted));

    // A spent expansion budget: no search at all.
    grid_.SetSearchBudgets(0, 10);
    agent_.Expanded.clear();
    EXPECT_FALSE(grid_.FindPath(CellPoint(0, 0), CellPoint(3, 0), agent_, PathRequest::Budgeted));
    EXPECT_TRUE(agent_.Expanded.empty());

    // One expansion left: the start's neighbours are reached, the path ends at the best.
    grid_.SetSearchBudgets(1, 10);
    const map::PathPtr path =
        grid_.FindPath(CellPoint(0, 0), CellPoint(5, 0), agent_, PathRequest::Budgeted);
    ASSERT_TRUE(path);
    EXPECT_EQ(Places(path), (std::vector<Place>{{1, 0}}));
    EXPECT_EQ(agent_.Expanded, (std::vector<Place>{{0, 0}}));
    EXPECT_EQ(grid_.GetExpansionBudget(), -1);
    ExpectNoSearchState();
}

TEST_F(PathFindingTest, ForcedRequestExpandsTwoCellsAndLeavesTheBudgetsAlone) {
    grid_.SetSearchBudgets(0, 0);
    const map::PathPtr path =
        grid_.FindPath(CellPoint(0, 0), CellPoint(6, 0), agent_, PathRequest::Forced);
    ASSERT_TRUE(path);
    EXPECT_EQ(agent_.Expanded, (std::vector<Place>{{0, 0}, {1, 0}}));
    EXPECT_EQ(Places(path), (std::vector<Place>{{1, 0}, {2, 0}}));
    EXPECT_EQ(path->GetPoints().back().Position, CellPoint(2, 0, 2.0f));
    EXPECT_EQ(grid_.GetExpansionBudget(), 0);
    EXPECT_EQ(grid_.GetRequestBudget(), 0);
    ExpectNoSearchState();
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

TEST(PathTest, SetLastPointReplacesTheEnd) {
    map::Path path;
    path.SetLastPoint(math::vec3(1, 2, 3), nullptr); // nothing on an empty path
    EXPECT_TRUE(path.IsEmpty());
    path.PushBack(math::vec3(1, 0, 0), nullptr);
    path.PushBack(math::vec3(2, 0, 0), nullptr);
    path.SetLastPoint(math::vec3(5, 5, 5), nullptr);
    ASSERT_EQ(path.GetPoints().size(), 2u);
    EXPECT_EQ(path.GetPoints().front().Position, math::vec3(1, 0, 0));
    EXPECT_EQ(path.GetPoints().back().Position, math::vec3(5, 5, 5));
}

} // namespace
