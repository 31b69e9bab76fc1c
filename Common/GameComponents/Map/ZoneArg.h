#pragma once
// Zones as script functions take them: by name (a string) or by id (a number), in the map's
// zone container.

class Lua;

namespace map {
struct Zone;
}

namespace scripts {

// The zone the argument at the index names or numbers. Throws common::failure "Incorrect
// ZoneName" when there is none, which the Lua host's dispatcher reports through "_ALERT": the
// function gives no values and the script goes on.
const map::Zone& GetZoneArg(Lua& lua, int index);

// The zone of an optional argument: null when the argument names no zone, is neither a name
// nor a number, or names a zone without leaves (a zone that covers nothing is as good as none).
const map::Zone* ReadZoneArg(Lua& lua, int index);

} // namespace scripts
