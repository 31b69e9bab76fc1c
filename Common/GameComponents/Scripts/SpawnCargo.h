#pragma once
// The passengers a spawn table's "cargo" asks for: read whole, every name checked, before the
// spawn makes anything; then made seat by seat on the unit.
//
//   cargo = {group = "west", {desc = "Units/rifleman.dsc", num = 4, health = 50,
//                             cargo = {...}}, ...}
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/Transformation.h"
#include "Common/GameComponents/Scripts/SpawnParameters.h"

class Lua;

namespace objects {
class Unit;
}

namespace scripts {

class SpawnCargo {
public:
    // Levels of "cargo" followed: the spawn's own is the first, a passenger's the second …
    // Deeper levels are left out, as is a "cargo" that is a table already being read (a table
    // holding itself would otherwise make passengers without end).
    static constexpr int kMaxDepth = 16;

    SpawnCargo();
    ~SpawnCargo();
    SpawnCargo(SpawnCargo&&) noexcept;
    SpawnCargo& operator=(SpawnCargo&&) noexcept;

    // Reads the "cargo" value on the top of the stack, which is left in place: its "group" and
    // "player" (the passengers' owner), and each entry t[1], t[2] … up to the first nil that is
    // a table with a string "desc": its "num" (copies, 1 unless a finite number), its percent
    // keys and its own "cargo". Anything that is no table is no cargo. A desc name leaving the
    // descs' folder or naming no desc throws common::failure; a bad "group" or "player" raises
    // "incorrect object".
    void Read(Lua& lua);
    bool IsEmpty() const { return entries_.empty(); }

    // The passengers on the unit, entry by entry and copy by copy while a passenger seat is
    // free (the remaining copies of an entry are left out): each on its seat's place, seated,
    // given to the cargo's owner and group when they were given (else it stays the unit's),
    // its percentages applied, its own cargo boarded, then activated. The unit takes its seat
    // data again after each entry.
    void Board(objects::Unit& unit) const;

private:
    struct Entry;

    void ReadLevel(Lua& lua, int pathIndex, int depth);

    SpawnOwner owner_;
    std::vector<Entry> entries_;
};

// Where the unit's next passenger is made: its seat's place (the unit's own without one).
objects::Transformation NextPassengerPlacement(const objects::Unit& unit);

} // namespace scripts
