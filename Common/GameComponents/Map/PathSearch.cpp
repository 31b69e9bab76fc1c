// The grid's path search: A* over the cells, the search state kept in the cells themselves.
#include <algorithm>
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
    start->TotalCost = estimate;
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
            const std::int32_t cost =
                current->CostSoFar + agent.GetPathStepCost(*current, *next, *this);
            if (next->Parent) {
                // Reached before: a cheaper way to a cell still open drops the cell from the
                // search instead of improving it.
                if (cost < next->CostSoFar && !next->Closed) {
                    RemoveOpen(std::size_t(next->HeapIndex));
                    next->Closed = 1;
                    touched_.push_back(next);
                }
                continue;
            }
            const std::int32_t estimate = agent.EstimatePathCost(*next, *goal, *this);
            next->CostSoFar = cost;
            next->Estimate = estimate;
            next->TotalCost = cost + estimate;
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
    std::size_t index = open_.size();
    const std::int32_t key = cell->TotalCost;
    open_.emplace_back(key, std::move(cell));
    // A new cell rises above older ones of the same total.
    while (index > 0) {
        const std::size_t parent = (index - 1) / 2;
        if (open_[parent].first < key) break;
        std::swap(open_[parent], open_[index]);
        open_[index].second->HeapIndex = static_cast<std::int32_t>(index);
        index = parent;
    }
    open_[index].second->HeapIndex = static_cast<std::int32_t>(index);
}

CellPtr GridMap::PopOpen() {
    CellPtr top = open_.front().second;
    RemoveOpen(0);
    return top;
}

void GridMap::RemoveOpen(std::size_t index) {
    open_[index].second->HeapIndex = -1;
    if (index + 1 != open_.size()) open_[index] = std::move(open_.back());
    open_.pop_back();
    if (index >= open_.size()) return;
    const auto place = [&](std::size_t i) {
        open_[i].second->HeapIndex = static_cast<std::int32_t>(i);
    };
    // The entry moved in from the end may belong above its new place when the removed one
    // was not the top: lift it first so the heap stays ordered.
    while (index > 0 && open_[index].first < open_[(index - 1) / 2].first) {
        const std::size_t parent = (index - 1) / 2;
        std::swap(open_[parent], open_[index]);
        place(index);
        index = parent;
    }
    for (;;) {
        std::size_t child = 2 * index + 1;
        if (child >= open_.size()) break;
        if (child + 1 < open_.size() && open_[child + 1].first < open_[child].first) ++child;
        if (open_[index].first < open_[child].first) break;
        std::swap(open_[index], open_[child]);
        place(index);
        index = child;
    }
    place(index);
}

} // namespace map
