#pragma once
#include <map>
#include <string>

#include "Common/GameComponents/ScriptEvents/Event.h"

// The process-wide store of script events: named values through which mission scripts and the
// game signal each other (a script sets one, an object raises one when it dies, the game asks
// for fixed names such as "log.particles.Create"). At most one event per name; names are
// compared exactly. The empty name is never found.
//
// It lives below the mission and its script functions so that the game's own libraries can
// raise and test events.
class ScriptEventStore {
public:
    static ScriptEventStore& Instance();

    ScriptEventStore();
    ~ScriptEventStore();
    ScriptEventStore(const ScriptEventStore&) = delete;
    ScriptEventStore& operator=(const ScriptEventStore&) = delete;

    // Stores the event under the name, replacing any of that name; no event stores a new
    // default one (true).
    void SetEvent(const std::wstring& name, scripts::EventPtr event);
    bool IsEventPresent(const std::wstring& name) const;
    // The event of the name; null when there is none.
    scripts::EventPtr GetEvent(const std::wstring& name) const;
    // The event of the name, removed from the store; null when there is none.
    scripts::EventPtr TakeEvent(const std::wstring& name);
    void ClearEvent(const std::wstring& name);
    // Removes every event (the mission releasing its contents).
    void Clear() { events_.clear(); }

private:
    std::map<std::wstring, scripts::EventPtr> events_;
};
