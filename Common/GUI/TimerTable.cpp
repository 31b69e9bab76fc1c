/*
 * Keeps timers by id and hands freed ids out again before new ones.
 */
#include "Common/GUI/TimerTable.h"

namespace gui {

TimerTable::TimerTable() : clock_(true), now_(clock_.GetGameTime()) {}

std::int32_t TimerTable::Add(Window* window, float interval) {
    std::int32_t id;
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
    } else {
        // lastId_ starts at 1, so the first id is 2.
        id = ++lastId_;
    }
    entries_[id] = Entry{window, now_ + interval, interval};
    return id;
}

void TimerTable::Reset(std::int32_t id, float interval) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    it->second.Interval = interval;
    it->second.Due = now_ + interval;
}

bool TimerTable::Remove(std::int32_t id) {
    // An id without entry must not reach freeIds_, or Add could give the same id to two timers.
    if (entries_.erase(id) == 0) return false;
    freeIds_.push_back(id);
    return true;
}

void TimerTable::Clear() {
    // Ids given out earlier will be given out again from 2.
    freeIds_.clear();
    lastId_ = 1;
    entries_.clear();
    now_ = clock_.GetGameTime();
}

} // namespace gui
