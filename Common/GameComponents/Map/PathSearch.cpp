// The grid's path search: A* over the cells, the search state kept in the cells themselves.
#include <algorithm>
#include <limits>
#include <utility>

#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/PathHelper.h"

namespace map {

namespace {

// A forced request runs on a private budget: it expands at most this many cells.
constexpr std::int32_t kForcedExpansions = 2;

// The neighbours in the order the search visits them: (column step, row step).
constexpr std::pair<std::int32_t, std::int32_t> kPathNeighbourSteps[] = {
    {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// A sum of path costs held below the unreachable cost instead of overflowing.
std::int32_t AddPathCosts(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t(a) + std::int64_t(b);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), PathAgent::kUnreachable - 1));
}

math::vec3 PathCellPoint(const Cell& cell, std::int32_t halfMapSize) {
    return math::vec3(static_cast<float>(cell.X - halfMapSize),
                      static_cast<float>(cell.WaterDepth + cell.MaxHeight) * 0.01f,
                      static_cast<float>(cell.Y - halfMapSize));
}

} // namespace

namespace detail {

bool PathHelper::CheckStep(const Cell& from, const Cell& to) {
    return agent_.CheckPathStep(from, to, map_, grid_);
}

bool PathHelper::SpendExpansion() {
    --requestBudget_;
    --sharedBudget_;
    return requestBudget_ >= 0 && sharedBudget_ >= 0;
}

} // namespace detail

void GridMap::SetSearchBudgets(std::int32_t expansions, std::int32_t requests) {
    expansionBudget_ = expansions;
    requestBudget_ = requests;
}

PathPtr GridMap::FindPath(const math::vec3& from, const math::vec3& to, PathAgent& agent,
                          PathRequest request) {
    if (mapSize_ < 1) return nullptr;
    const CellPtr start = GetCellAtPoint(from);
    const CellPtr goal = GetCellAtPoint(to);
    if (!start || !goal) return nullptr;
    if (start == goal) return PathPtr(new Path(to, goal));
    if (request == PathRequest::Budgeted && --requestBudget_ < 0) return nullptr;

    std::int32_t forcedBudget = kForcedExpansions;
    detail::PathHelper helper(agent, GameMap::Instance(), *this,
                              request == PathRequest::Forced ? forcedBudget : expansionBudget_);
    PathPtr path = SearchPath(start, goal, helper);
    if (path && !path->IsEmpty() && path->GetPoints().back().Cell == goal)
        path->SetLastPoint(to, goal);
    return path;
}

PathPtr GridMap::SearchPath(const CellPtr& start, const CellPtr& goal,
                            detail::PathHelper& request) {
    if (request.GetSharedBudget() < 1) return nullptr;
    std::vector<CellPtr> cells;
    RunSearch(start, goal, request, cells);
    if (cells.empty()) return nullptr;
    PathPtr path(new Path);
    for (CellPtr& cell : cells) {
        const math::vec3 point = PathCellPoint(*cell, halfMapSize_);
        path->PushBack(point, std::move(cell));
    }
    return path;
}

void GridMap::RunSearch(const CellPtr& start, const CellPtr& goal, detail::PathHelper& request,
                        std::vector<CellPtr>& cells) {
    cells.clear();
    if (start == goal) return;
    PathAgent& agent = request.GetAgent();
    // Whatever leaves the search early, no cell keeps state or a reference from it.
    struct SearchCleanup {
        GridMap& grid;
        ~SearchCleanup() { grid.EndSearch(); }
    } cleanup{*this};

    const std::int32_t estimate = agent.EstimatePathCost(*start, *goal, *this);
    start->CostSoFar = 0;
    start->Estimate = estimate;
    start->TotalCost = AddPathCosts(0, estimate);
    start->Closed = 0;
    start->Parent = start; // the root marks itself; EndSearch breaks the cycle
    CellPtr best = start;
    std::int32_t bestTotal = start->TotalCost;
    PushOpen(start);

    while (!open_.empty()) {
        CellPtr current = PopOpen();
        current->Closed = 1;
        touched_.push_back(current);
        if (current->TotalCost < bestTotal) {
            best = current;
            bestTotal = current->TotalCost;
        }
        if (current == goal) {
            best = current;
            break;
        }
        if (!request.SpendExpansion()) break;

        for (const auto& [columnStep, rowStep] : kPathNeighbourSteps) {
            CellPtr next = GetCellAt(current->X + columnStep * grid_.CellSize,
                                     current->Y + rowStep * grid_.CellSize);
            if (!next || !request.CheckStep(*current, *next)) continue;
            const std::int32_t step = agent.GetPathStepCost(*current, *next, *this);
            if (step == PathAgent::kUnreachable) continue;
            const std::int32_t cost = AddPathCosts(current->CostSoFar, step);
            if (next->Parent) {
                // Reached before: a cheaper way to a cell still open becomes its way (parent
                // and costs), and the cell rises in the open set. A closed cell keeps its way.
                if (cost < next->CostSoFar && !next->Closed) {
                    next->Parent = current;
                    next->CostSoFar = cost;
                    next->TotalCost = AddPathCosts(cost, next->Estimate);
                    RaiseOpen(std::size_t(next->HeapIndex));
                }
                continue;
            }
            const std::int32_t estimate = agent.EstimatePathCost(*next, *goal, *this);
            if (estimate == PathAgent::kUnreachable) continue;
            next->CostSoFar = cost;
            next->Estimate = estimate;
            next->TotalCost = AddPathCosts(cost, estimate);
            next->Closed = 0;
            next->Parent = current;
            PushOpen(std::move(next));
        }
    }

    for (Cell* cell = best.get(); cell->Parent.get() != cell; cell = cell->Parent.get())
        cells.emplace_back(cell);
    std::reverse(cells.begin(), cells.end());
}

void GridMap::EndSearch() {
    for (auto& entry : open_) {
        entry.second->HeapIndex = -1;
        entry.second->Parent = nullptr;
    }
    for (CellPtr& cell : touched_)
        cell->Parent = nullptr;
    open_.clear();
    touched_.clear();
}

void GridMap::PushOpen(CellPtr cell) {
    const std::int32_t key = cell->TotalCost;
    open_.emplace_back(key, std::move(cell));
    RaiseOpen(open_.size() - 1);
}

void GridMap::RaiseOpen(std::size_t index) {
    std::pair<std::int32_t, CellPtr> entry = std::move(open_[index]);
    entry.first = entry.second->TotalCost;
    // A cell rises above others of the same total: the newest of them comes out first.
    while (index > 0) {
        const std::size_t parent = (index - 1) / 2;
        if (open_[parent].first < entry.first) break;
        open_[index] = std::move(open_[parent]);
        open_[index].second->HeapIndex = static_cast<std::int32_t>(index);
        index = parent;
    }
    entry.second->HeapIndex = static_cast<std::int32_t>(index);
    open_[index] = std::move(entry);
}

CellPtr GridMap::PopOpen() {
    CellPtr top = std::move(open_.front().second);
    top->HeapIndex = -1;
    std::pair<std::int32_t, CellPtr> last = std::move(open_.back());
    open_.pop_back();
    if (open_.empty()) return top;
    // The last entry sinks from the top until its key is below its smaller child's.
    std::size_t index = 0;
    for (;;) {
        std::size_t child = 2 * index + 1;
        if (child >= open_.size()) break;
        if (child + 1 < open_.size() && open_[child + 1].first < open_[child].first) ++child;
        if (last.first < open_[child].first) break;
        open_[index] = std::move(open_[child]);
        open_[index].second->HeapIndex = static_cast<std::int32_t>(index);
        index = child;
    }
    last.second->HeapIndex = static_cast<std::int32_t>(index);
    open_[index] = std::move(last);
    return top;
}

} // namespace map
