#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "Common/BaseComponents/Common/Timer.h"

namespace gui {

class Window;

// The GUI timers: ids given out from 2 upwards, reused last freed first, each with its window,
// due time and interval. The table's time is read from its clock once, when it is made; a
// frame loop that fires timers moves it on with SetNow.
class TimerTable {
public:
    struct Entry {
        Window* Owner = nullptr;
        float Due = 0.0f;
        float Interval = 0.0f;
    };
    using Entries = std::map<std::int32_t, Entry>;

    TimerTable();

    std::int32_t Add(Window* window, float interval);
    // Nothing for an id without entry.
    void Reset(std::int32_t id, float interval);
    // Whether an entry was erased (its id is then free again).
    bool Remove(std::int32_t id);
    // Back to the state after construction.
    void Clear();

    float GetNow() const { return now_; }
    void SetNow(float now) { now_ = now; }
    const Entries& GetEntries() const { return entries_; }
    Entries& GetEntries() { return entries_; }
    const std::vector<std::int32_t>& GetFreeIds() const { return freeIds_; }

private:
    common::Timer clock_;
    float now_ = 0.0f;
    std::vector<std::int32_t> freeIds_;
    std::int32_t lastId_ = 1;
    Entries entries_;
};

} // namespace gui
