#pragma once
// Every order in every queue of the world, watched from the tick it is first seen to the tick it
// ends (done, failed or interrupted) or leaves its queue: which kinds start, from whom (the
// player, a script, the unit itself, a kind's routine), and how they end. Each order must end
// within the bound of its kind, counted in the ticks it stands at the front of its unit's queue
// while the unit processes orders; one still new or running past it is a breach. The battle
// runs on without orders once they stop, until every order has ended or overrun its bound.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "SoakReport.h"
#include "WorldView.h"

namespace battle_soak {

// The bound of an order kind, and why it is enough.
struct OrderBound {
    const char* order;
    // Ticks at the front of its unit's queue; -1: none.
    std::int32_t ticks;
    const char* reason;
};
const std::vector<OrderBound>& OrderBounds();
// The bound of an airplane's board, a flight back to its holder: longer than any other.
std::int32_t FlightBackBound();
// Every order class of the order table, by name.
std::vector<std::string> OrderClassNames();
// The class name of the order, from the order table.
const char* OrderName(const objects::GameObjectCommand& order);

class OrderWatch {
public:
    // The orders after the tick: those new are counted as started, those gone as ended in their
    // state; past the stop tick, those over their bound are breaches (once each).
    std::vector<Breach> Watch(const WorldView& view, std::int32_t tick);
    // The orders queued before the tick (by the driver), counted as started now: one done at
    // once in the tick (a behaviour order, a set event) leaves its queue before Watch sees it.
    void Notice(const WorldView& view, std::int32_t tick);
    // A load made every order anew: those watched were saved, and are dropped uncounted.
    void Forget();
    // Orders still queued.
    std::size_t Queued() const { return watched_.size(); }
    // Airplanes flying back to their holders after the last tick watched (a parked one's board
    // waits for its take-off, and is none).
    std::int32_t FlightsBack() const { return flightsBack_; }

    // "<order> <origin>" -> started; "<order> <end state>" -> ended.
    const std::map<std::string, std::int32_t>& Started() const { return started_; }
    const std::map<std::string, std::int32_t>& Ended() const { return ended_; }

private:
    struct Watched {
        objects::GameObjectCommandPtr order;
        // The unit whose queue holds it.
        std::int32_t holderId;
        const char* name;
        std::int32_t since;
        // Ticks at the front of its unit's queue while the unit processed orders.
        std::int32_t active;
        bool reported;
        bool endCounted;
    };
    std::unordered_map<const objects::GameObjectCommand*, Watched> watched_;
    std::int32_t flightsBack_ = 0;
    std::map<std::string, std::int32_t> started_;
    std::map<std::string, std::int32_t> ended_;
};

} // namespace battle_soak
