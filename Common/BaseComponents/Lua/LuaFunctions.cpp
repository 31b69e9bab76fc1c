/*
 * Moves numbers, points and lists between C++ and the Lua stack. The scalar reads test type and
 * finiteness before they write their output, and the point reads gather all three coordinates
 * before they touch the caller's point. The list functions keep their table at the stack top
 * between elements. The one shared state is the way-point lookup, which has to be installed before
 * ReadPosition can resolve a string.
 */
#include "Common/BaseComponents/Lua/LuaFunctions.h"

#include <cmath>

#include <lua.hpp>

#include "Common/BaseComponents/Lua/Lua.h"

namespace scripts {

namespace {

template <class T, class Value>
int PushNumberList(Lua& lua, const std::vector<T>& list, int (Lua::*push)(Value)) {
    // The size goes into the second argument because the keys start at 0, unlike PushPoint, whose
    // keys 1 to 3 are sized through the first.
    lua.CreateTable(0, static_cast<int>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
        (lua.*push)(list[i]);
        lua.RawSetI(static_cast<int>(i), -2);
    }
    return 1;
}

template <class T, class Value>
bool ReadNumberList(Lua& lua, std::vector<T>& list, Value (Lua::*read)(int) const) {
    if (!lua.IsTable(-1)) return false;
    list.clear();
    // A table {[0]=5, [1]=7, [2]=true} gives 5 and 7. One filled only from key 1 gives an empty
    // list and still true, since the loop stops at key 0.
    for (int key = 0;; ++key) {
        lua.RawGetI(key, -1);
        const bool isNumber = lua.IsNumber(-1);
        if (isNumber) list.push_back(static_cast<T>((lua.*read)(-1)));
        // Popped before the break, so the table is back at -1 for the next key and for the caller.
        lua.Pop(1);
        if (!isNumber) break;
    }
    return true;
}

// Hands out a reference, so SetWayPointLookup assigns through it and ReadPosition reads the same
// pointer; it is null until a lookup is installed.
WayPointLookup& InstalledWayPointLookup() {
    static WayPointLookup lookup = nullptr;
    return lookup;
}

// The index as counted from the bottom, so that it stays right while values are pushed.
int AbsoluteIndex(const Lua& lua, int index) {
    // With five values on the stack, -1 becomes 5 and -3 becomes 3.
    return index < 0 ? lua.GetTop() + index + 1 : index;
}

// The number as a float when both are finite.
bool NarrowFinite(double number, float& value) {
    const float narrowed = static_cast<float>(number);
    // Both forms are tested: 1e39 is finite as a double but infinite as a float. On refusal the
    // value keeps its old content.
    if (!std::isfinite(number) || !std::isfinite(narrowed)) return false;
    value = narrowed;
    return true;
}

// The finite numbers at the keys 1, 2, 3 of the table at the (absolute) index. Read straight
// from the state: nearly every order a script gives carries a point.
bool ReadPointTable(Lua& lua, int table, math::vec3& point) {
    lua_State* const state = lua.GetState();
    float coordinates[3];
    for (int key = 1; key <= 3; ++key) {
        lua_rawgeti(state, table, key);
        // The exact type test refuses a numeric string such as "5", which lua_isnumber would
        // accept.
        const bool read = lua_type(state, -1) == LUA_TNUMBER &&
                          NarrowFinite(lua_tonumber(state, -1), coordinates[key - 1]);
        // Pops the one value before the result is looked at, so the stack is level on failure too.
        lua_settop(state, -2);
        if (!read) return false;
    }
    point = math::vec3(coordinates[0], coordinates[1], coordinates[2]);
    return true;
}

} // namespace

bool ReadFiniteNumber(const Lua& lua, int index, double& value) {
    if (!lua.IsNumber(index)) return false;
    const double number = lua.ToNumber(index);
    if (!std::isfinite(number)) return false;
    value = number;
    return true;
}

bool ReadFiniteNumber(const Lua& lua, int index, float& value) {
    return lua.IsNumber(index) && NarrowFinite(lua.ToNumber(index), value);
}

bool ReadFiniteInteger(const Lua& lua, int index, int& value) {
    double number = 0.0;
    // The check goes through a double so that NaN and the infinities are turned away before the
    // conversion to int.
    if (!ReadFiniteNumber(lua, index, number)) return false;
    value = lua.ToInteger(index);
    return true;
}

int ReadPoint(Lua& lua, int index, math::vec3& point) {
    // Needed before the steps below: index + i would run from -1 to 0, and ReadPointTable pushes
    // values, which shifts what a negative index means.
    index = AbsoluteIndex(lua, index);
    // A table that holds no point ends the attempt with 0; the slots after it are not tried as
    // loose numbers.
    if (lua.IsTable(index)) return ReadPointTable(lua, index, point) ? 1 : 0;
    float coordinates[3];
    for (int i = 0; i < 3; ++i) {
        if (!ReadFiniteNumber(lua, index + i, coordinates[i])) return 0;
    }
    point = math::vec3(coordinates[0], coordinates[1], coordinates[2]);
    return 3;
}

int RequirePoint(Lua& lua, int index, math::vec3& point) {
    const int taken = ReadPoint(lua, index, point);
    if (taken == 0) lua.RaiseArgumentError(1);
    return taken;
}

bool ReadPosition(Lua& lua, int index, math::vec3& point) {
    // The string test comes first, so text is looked up as a name and not tried as coordinates.
    if (!lua.IsString(index)) return ReadPoint(lua, index, point) > 0;
    const WayPointLookup lookup = InstalledWayPointLookup();
    // The lookup writes to a local, so a failed one leaves the caller's point alone whatever it
    // wrote.
    math::vec3 coords;
    if (lookup == nullptr || !lookup(lua.ToString(index), coords)) return false;
    point = coords;
    return true;
}

void SetWayPointLookup(WayPointLookup lookup) {
    InstalledWayPointLookup() = lookup;
}

int PushPoint(Lua& lua, float x, float y, float z) {
    lua.CreateTable(3, 0);
    lua.PushNumber(x);
    lua.RawSetI(1, -2);
    lua.PushNumber(y);
    lua.RawSetI(2, -2);
    lua.PushNumber(z);
    lua.RawSetI(3, -2);
    return 1;
}

int PushPoint(Lua& lua, const math::vec3& point) {
    return PushPoint(lua, point.x, point.y, point.z);
}

int PushStringList(Lua& lua, const std::vector<std::wstring>& list) {
    lua.CreateTable(0, 0);
    int key = 0;
    for (const std::wstring& text : list) {
        lua.PushString(text);
        // The pushed string is at -1, which puts the table at -2; storing takes the string off
        // again.
        lua.RawSetI(key++, -2);
    }
    return 1;
}

bool ReadStringList(Lua& lua, std::vector<std::wstring>& list) {
    if (!lua.IsTable(-1)) return false;
    list.clear();
    for (int key = 0;; ++key) {
        lua.RawGetI(key, -1);
        const bool isString = lua.IsString(-1);
        // The text is copied into the list before the pop below releases the Lua value.
        if (isString) list.push_back(lua.ToString(-1));
        lua.Pop(1);
        if (!isString) break;
    }
    return true;
}

int PushFloatList(Lua& lua, const std::vector<float>& list) {
    // The member pointer selects the push and lets the template deduce its parameter type, so list
    // elements convert to it implicitly.
    return PushNumberList(lua, list, &Lua::PushNumber);
}

int PushIntList(Lua& lua, const std::vector<int>& list) {
    return PushNumberList(lua, list, &Lua::PushInteger);
}

bool ReadFloatList(Lua& lua, std::vector<float>& list) {
    return ReadNumberList(lua, list, &Lua::ToNumber);
}

bool ReadIntList(Lua& lua, std::vector<int>& list) {
    return ReadNumberList(lua, list, &Lua::ToInteger);
}

} // namespace scripts
