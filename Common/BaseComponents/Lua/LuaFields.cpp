/*
 * Moves values between C++ and the Lua stack for the table rows: the C++ type picks the overload,
 * scalars go straight through Lua's typed access, and lists go to the scripts helpers.
 */
#include "Common/BaseComponents/Lua/LuaFields.h"

#include "Common/BaseComponents/Lua/LuaFunctions.h"

namespace lua_fields {

void Push(Lua& lua, double value) {
    lua.PushNumber(value);
}

void Push(Lua& lua, int value) {
    lua.PushInteger(value);
}

void Push(Lua& lua, bool value) {
    lua.PushBoolean(value);
}

void Push(Lua& lua, const std::wstring& value) {
    lua.PushString(value);
}

void Push(Lua& lua, const std::vector<std::wstring>& list) {
    scripts::PushStringList(lua, list);
}

void Push(Lua& lua, const std::vector<float>& list) {
    scripts::PushFloatList(lua, list);
}

void Push(Lua& lua, const std::vector<int>& list) {
    scripts::PushIntList(lua, list);
}

bool Read(Lua& lua, double& value) {
    // A numeric string such as "5" fails this exact test.
    if (!lua.IsNumber(-1)) return false;
    value = lua.ToNumber(-1);
    return true;
}

bool Read(Lua& lua, int& value) {
    if (!lua.IsNumber(-1)) return false;
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    value = lua.ToInteger(-1);
    return true;
}

bool Read(Lua& lua, bool& value) {
    // Nil is refused, not read as false, so a missing key keeps the member.
    if (!lua.IsBoolean(-1)) return false;
    value = lua.ToBoolean(-1);
    return true;
}

bool Read(Lua& lua, std::wstring& value) {
    if (!lua.IsString(-1)) return false;
    value = lua.ToString(-1);
    return true;
}

bool Read(Lua& lua, std::vector<std::wstring>& list) {
    return scripts::ReadStringList(lua, list);
}

bool Read(Lua& lua, std::vector<float>& list) {
    return scripts::ReadFloatList(lua, list);
}

bool Read(Lua& lua, std::vector<int>& list) {
    return scripts::ReadIntList(lua, list);
}

// With five values on the stack, -1 gives 5 and -5 gives 1. Import resolves its table this way
// because each row's GetField pushes a value, which would shift a relative index.
int AbsoluteIndex(Lua& lua, int index) {
    // Pseudo-indices (registry, globals) lie far below the stack and stay as they are.
    if (index < 0 && -index <= lua.GetTop()) return lua.GetTop() + index + 1;
    return index;
}

} // namespace lua_fields
