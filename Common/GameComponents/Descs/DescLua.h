#pragma once

#include <string>

class Lua;

namespace descs {

// The keys every desc table carries, and the class its pointer object is pushed under.
extern const char* const DescFileNameKey;  // "DescFileName"
extern const char* const ClassKey;         // "Class"
extern const char* const PointerKey;       // "Pointer"
extern const wchar_t* const DescClassName; // "Desc"

// Gives the table on top of the stack the metatable shared by every desc table, made on
// first use and kept in the registry under "BasicDesc": its "__index" offers the methods
// "Release" and "Save".
void SetDescMetatable(Lua& lua);

// desc:Release(): drops the desc's file name from the desc manager's cache and clears
// the table's "DescFileName", "Pointer" and "Class"; returns true. On anything that is
// not a desc table it does nothing and returns nothing.
int LuaDescRelease(Lua& lua);

// desc:Save([fileName [, binary]]): takes the table's fields into the desc and writes it
// below "Descs/" under the given name, else under its "DescFileName"; binary when the
// flag is true, else XML. Without a name, or on anything that is not a desc table, it
// does nothing. Returns nothing.
int LuaDescSave(Lua& lua);

} // namespace descs
