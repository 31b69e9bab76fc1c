/*
 * Turns a Lua "cargo" table into a tree of passenger entries and later seats them on a unit. Read
 * walks the nested tables and checks each desc name without making an object; Board then walks the
 * finished tree, creating passengers and boarding their own cargo in turn. Board may only follow
 * Read, since an unread cargo has no entries.
 */
#include "Common/GameComponents/Scripts/SpawnCargo.h"

#include <utility>

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"

namespace scripts {

struct SpawnCargo::Entry {
    std::wstring Desc;
    int Count = 1;
    SpawnParameters Parameters;
    // Null when there is no nested table to follow, or when it was too deep or already on the
    // path.
    std::unique_ptr<SpawnCargo> Cargo;
};

namespace {

// Whether the table on the stack top is one of the cargo tables path[1 .. depth].
bool IsCargoOnPath(Lua& lua, int path, int depth) {
    for (int level = 1; level <= depth; ++level) {
        lua.RawGetI(level, path);
        // The path's table was just pushed at -1, which moves the candidate to -2; raw equality
        // compares identity and runs no metamethod.
        const bool same = lua.RawEqual(-1, -2);
        lua.Pop(1);
        if (same) return true;
    }
    return false;
}

} // namespace

// Defined here because the vector needs the complete Entry, which the header only declares.
SpawnCargo::SpawnCargo() = default;
SpawnCargo::~SpawnCargo() = default;
SpawnCargo::SpawnCargo(SpawnCargo&&) noexcept = default;
SpawnCargo& SpawnCargo::operator=(SpawnCargo&&) noexcept = default;

void SpawnCargo::Read(Lua& lua) {
    if (!lua.IsTable(-1)) return;
    const Lua::StackTopGuard guard(lua);
    const int cargo = lua.GetTop();
    // The cargo tables being read, by level, kept in a table of their own: the levels leave
    // nothing on the stack while a deeper one is read, however deep they go.
    lua.CreateTable(kMaxDepth, 0);
    const int path = lua.GetTop();
    lua.PushValue(cargo);
    lua.RawSetI(1, path);
    ReadLevel(lua, path, 1);
}

void SpawnCargo::ReadLevel(Lua& lua, int path, int depth) {
    const int base = lua.GetTop();
    lua.RawGetI(depth, path);
    owner_.Read(lua, lua.GetTop());
    for (int i = 1;; ++i) {
        // Drops whatever the previous round left, so each "continue" below may leave values on the
        // stack.
        lua.SetTop(base);
        lua.RawGetI(depth, path);
        lua.RawGetI(i, lua.GetTop());
        const int entry = lua.GetTop();
        if (lua.IsNil(entry)) break;
        if (!lua.IsTable(entry)) continue;
        lua.GetField("desc", entry);
        if (!lua.IsString(-1)) continue;
        Entry read;
        read.Desc = lua.ToString(-1);
        CheckSpawnDescName(read.Desc);
        lua.GetField("num", entry);
        ReadFiniteInteger(lua, -1, read.Count);
        read.Parameters.Read(lua, entry);
        lua.GetField("cargo", entry);
        if (lua.IsTable(-1) && depth < kMaxDepth && !IsCargoOnPath(lua, path, depth)) {
            // A sibling's nested cargo overwrites the same slot; slots beyond the current depth
            // may be stale, which is harmless as the path check stops at depth.
            lua.RawSetI(depth + 1, path);
            lua.SetTop(base);
            read.Cargo = std::make_unique<SpawnCargo>();
            read.Cargo->ReadLevel(lua, path, depth + 1);
        }
        entries_.push_back(std::move(read));
    }
    lua.SetTop(base);
}

void SpawnCargo::Board(objects::Unit& unit) const {
    for (const Entry& entry : entries_) {
        // With num = 4 and two free seats, two passengers are made; a zero or negative num makes
        // none.
        for (int copy = 0; copy < entry.Count && unit.HasFreePassengerSeat(); ++copy) {
            const objects::GameObjectPtr passenger =
                objects::CreateGameObject(entry.Desc, NextPassengerPlacement(unit));
            unit.AddPassenger(passenger, -1);
            objects::Unit* member = objects::AsUnit(passenger.get());
            // Comes after seating, so an owner given by the cargo replaces the one the passenger
            // has from the unit.
            if (member != nullptr) owner_.Apply(*member);
            entry.Parameters.ApplyToObject(*passenger);
            if (member != nullptr) {
                entry.Parameters.ApplyAmmunition(*member);
                // Nested passengers are boarded and activated before the passenger carrying them
                // is activated.
                if (entry.Cargo) entry.Cargo->Board(*member);
                entry.Parameters.ApplyExperience(*member);
            }
            passenger->Activate();
        }
        unit.UpdateSeatEffects();
    }
}

objects::Transformation NextPassengerPlacement(const objects::Unit& unit) {
    objects::Transformation placement;
    // The passenger count serves as the index of the next seat, so this must be asked before the
    // new passenger is added.
    placement.SetMatrix(unit.GetPassengerSeatTransform(unit.Passengers.GetCount()));
    placement.Update();
    return placement;
}

} // namespace scripts
