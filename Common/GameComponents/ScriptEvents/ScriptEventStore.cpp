/*
 * Keeps script events in a map from name to counted pointer, so an event handed out stays valid
 * after it is replaced or removed.
 */
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"

#include <utility>

#include "Common/BaseComponents/Common/Singleton.h"

ScriptEventStore& ScriptEventStore::Instance() {
    return common::Singleton<ScriptEventStore>::Instance();
}

ScriptEventStore::ScriptEventStore() = default;

ScriptEventStore::~ScriptEventStore() = default;

void ScriptEventStore::SetEvent(const std::wstring& name, scripts::EventPtr event) {
    // With null replaced here, a null result from GetEvent or TakeEvent can only mean that nothing
    // was found.
    if (event == nullptr) event = new scripts::Event();
    events_[name] = std::move(event);
}

bool ScriptEventStore::IsEventPresent(const std::wstring& name) const {
    return !name.empty() && events_.count(name) != 0;
}

scripts::EventPtr ScriptEventStore::GetEvent(const std::wstring& name) const {
    if (name.empty()) return nullptr;
    const auto found = events_.find(name);
    return found != events_.end() ? found->second : nullptr;
}

scripts::EventPtr ScriptEventStore::TakeEvent(const std::wstring& name) {
    if (name.empty()) return nullptr;
    const auto found = events_.find(name);
    if (found == events_.end()) return nullptr;
    // The pointer is moved out first because erase destroys the map entry that the iterator refers
    // to.
    scripts::EventPtr event = std::move(found->second);
    events_.erase(found);
    return event;
}

void ScriptEventStore::ClearEvent(const std::wstring& name) {
    if (!name.empty()) events_.erase(name);
}
