#pragma once
// The game tick for tests: the game loop is not part of this tool, so tests and benchmarks
// drive the objects tick by tick here, in the order the game runs them.
#include <cstdint>
#include <functional>

#include "Common/GameComponents/Map/GridMap.h"

namespace testing_support {

class TickDriver {
public:
    // Called each tick before the objects live: tests fill the players' lists of visible
    // enemies and zenith targets, which nothing in the system fills.
    using PlayerListsHook = std::function<void(std::int32_t tick)>;

    // Starts at the game timer's current tick, and puts the timer back there when it goes, so
    // that later tests find the clock as it was.
    TickDriver();
    ~TickDriver();
    TickDriver(const TickDriver&) = delete;
    TickDriver& operator=(const TickDriver&) = delete;

    // The tick after the last one:
    //  1. the game timer takes it as its current tick;
    //  2. the path searches' budgets are refilled;
    //  3. the players' lists hook;
    //  4. every indexed object loses its lived bit, then in id order each one not inside a
    //     container that has not lived yet lives (containers make their members live; a
    //     soldier in a trench and an airplane on its airfield are not inside);
    //  5. the changes of every indexed object not inside a container are applied;
    //  6. the queued objects enter or leave the index;
    //  7. the visibility changes, then the war-fog texture of the current player's alliance.
    void Step();
    void Run(std::int32_t ticks);

    std::int32_t GetTick() const { return tick_; }
    // The game generator's state and the debug word.
    static void SetRandomState(std::uint32_t state);
    static void SetDebugFlags(std::uint32_t flags);
    void SetPlayerListsHook(PlayerListsHook hook) { hook_ = std::move(hook); }
    // Budgets refilled every tick: expanded cells and path requests.
    void SetSearchBudgets(std::int32_t expansions, std::int32_t requests) {
        expansions_ = expansions;
        requests_ = requests;
    }

private:
    std::int32_t tick_;
    std::int32_t startTick_;
    std::int32_t startBaseTick_;
    std::int32_t expansions_ = map::GridMap::kUnlimitedBudget;
    std::int32_t requests_ = map::GridMap::kUnlimitedBudget;
    PlayerListsHook hook_;
};

} // namespace testing_support
