#pragma once
// The script classes of a mission's Lua state.
#include <cstdint>
#include <string>

class Lua;

namespace scripts {

// An object type's script class: its name (the type name) and what makes it.
struct ObjectTypeClass {
    const wchar_t* name;
    void (*registerClass)(Lua& lua, const std::wstring& className);
};
constexpr std::int32_t kObjectTypeCount = 24;
// The 24 object types in alphabetical order: the generic object class for the world kinds,
// the unit's for the unit kinds, the ship's and the soldier's own.
extern const ObjectTypeClass ObjectTypeNames[kObjectTypeCount];

} // namespace scripts

// "Group", "MissionObjective", then the object type classes; the stack top stays as it was and
// a full garbage collection follows.
void RegisterScriptClasses(Lua& lua);
// "Player", then one class per object type, in the order of scripts::ObjectTypeNames.
void RegisterObjectTypeClasses(Lua& lua);
