#pragma once
#include <cstdint>

#include "Common/GameComponents/Map/Path.h"

namespace map {

class GameMap;
class GridMap;

namespace detail {

// One path request: the moving unit, where it moves, and the budgets the search spends.
class PathHelper {
public:
    // Cells one request may expand.
    static constexpr std::int32_t kRequestExpansions = 750;

    PathHelper(PathAgent& agent, const GameMap& map, GridMap& grid, std::int32_t& sharedBudget)
        : agent_(agent), map_(map), grid_(grid), sharedBudget_(sharedBudget) {}
    virtual ~PathHelper() = default;
    PathHelper(const PathHelper&) = delete;
    PathHelper& operator=(const PathHelper&) = delete;

    virtual bool CheckStep(const Cell& from, const Cell& to);

    PathAgent& GetAgent() { return agent_; }
    GridMap& GetGrid() { return grid_; }
    std::int32_t GetSharedBudget() const { return sharedBudget_; }
    // Takes one expansion from both budgets: false when either is then spent.
    bool SpendExpansion();

private:
    PathAgent& agent_;
    const GameMap& map_;
    GridMap& grid_;
    std::int32_t requestBudget_ = kRequestExpansions;
    std::int32_t& sharedBudget_;
};

} // namespace detail
} // namespace map
