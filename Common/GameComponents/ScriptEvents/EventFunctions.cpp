/*
 * Connects script calls to the process-wide event store: a function takes the name from argument
 * 1, makes one store call and returns how many results it pushed.
 */
#include "Common/GameComponents/ScriptEvents/EventFunctions.h"

#include <string>
#include <utility>

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"

namespace scripts {

namespace {

// Argument 1, which must be a string.
std::wstring EventName(Lua& lua) {
    if (!lua.IsString(1)) lua.RaiseArgumentError(1);
    return lua.ToString(1);
}

int PushEventValue(Lua& lua, const EventPtr& event) {
    return event ? event->GetValue().Push(lua) : 0;
}

} // namespace

int SetEvent(Lua& lua) {
    const std::wstring name = EventName(lua);
    // The argument count decides, not the value: SetEvent("a", nil) has a top of 2 and stores nil.
    EventPtr event = lua.GetTop() >= 2 ? new Event(lua, 2) : new Event();
    ScriptEventStore::Instance().SetEvent(name, std::move(event));
    return 0;
}

int GetEvent(Lua& lua) {
    return PushEventValue(lua, ScriptEventStore::Instance().GetEvent(EventName(lua)));
}

int GetClearEvent(Lua& lua) {
    // The returned pointer keeps the event alive until its value is pushed, though the store has
    // dropped it.
    return PushEventValue(lua, ScriptEventStore::Instance().TakeEvent(EventName(lua)));
}

int ClearEvent(Lua& lua) {
    ScriptEventStore::Instance().ClearEvent(EventName(lua));
    return 0;
}

int IsEventPresent(Lua& lua) {
    return lua.PushBoolean(ScriptEventStore::Instance().IsEventPresent(EventName(lua)));
}

} // namespace scripts
