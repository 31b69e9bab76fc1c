#pragma once
// Lua helpers shared by the script API and every table the tool shows to scripts: points and
// lists. Lists count their keys from 0.
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"

class Lua;

namespace scripts {

// Pushes a new table {x, y, z} at keys 1, 2, 3.
int PushPoint(Lua& lua, float x, float y, float z);
int PushPoint(Lua& lua, const math::vec3& point);

// Pushes a new table with the strings under the keys 0, 1, 2 …
int PushStringList(Lua& lua, const std::vector<std::wstring>& list);
// Pushes a new table, sized for the list, with the numbers under the keys 0, 1, 2 …
int PushFloatList(Lua& lua, const std::vector<float>& list);
int PushIntList(Lua& lua, const std::vector<int>& list);

// When the value on the stack top is a table: empties the list, appends the strings at keys
// 0, 1, 2 … up to the first value that is not a string, and answers true. Otherwise the list
// is left alone and the answer is false.
bool ReadStringList(Lua& lua, std::vector<std::wstring>& list);
// The same for numbers, up to the first value that is not a number; integers are rounded to
// nearest (Lua::ToInteger).
bool ReadFloatList(Lua& lua, std::vector<float>& list);
bool ReadIntList(Lua& lua, std::vector<int>& list);

} // namespace scripts
