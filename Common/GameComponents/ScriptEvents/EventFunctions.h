#pragma once
// The script functions over the event store. Values cross by copy: a table set and then changed
// by the script reads back as it was set, and every read gives a new table.
class Lua;

namespace scripts {

// SetEvent (name, [value]): an event holding true, or argument 2 when given (nil too).
int SetEvent(Lua& lua);
// GetEvent (name): the event's value, or nothing.
int GetEvent(Lua& lua);
// GetClearEvent (name): the event's value, taken out of the store, or nothing.
int GetClearEvent(Lua& lua);
// ClearEvent (name)
int ClearEvent(Lua& lua);
// IsEventPresent (name): whether an event of the name is stored (one holding nil is).
int IsEventPresent(Lua& lua);

} // namespace scripts
