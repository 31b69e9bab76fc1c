#pragma once
// Lua helpers shared by the script API and every table the tool shows to scripts: numbers,
// points, positions and lists. Lists count their keys from 0. Argument positions count from 1.
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"

class Lua;

namespace scripts {

// A script number that becomes a coordinate, angle, radius, duration, percentage or health:
// only a finite number counts. NaN and the infinities are "not a number", so the caller's rule
// for a missing number applies; the float form also refuses a number beyond the float range.
bool ReadFiniteNumber(const Lua& lua, int index, double& value);
bool ReadFiniteNumber(const Lua& lua, int index, float& value);
// A finite number (as above) rounded as Lua::ToInteger: a count, an index or a kind.
bool ReadFiniteInteger(const Lua& lua, int index, int& value);

// A point at the index: a table with finite numbers at the keys 1, 2, 3 (raw access; other keys
// do not count) takes one slot; three finite numbers at index, index + 1 and index + 2 take
// three. Answers the slots taken, 0 when the value is no point (the point is then unchanged).
// A userdata is never a point: script objects hold a pointer, and a light userdata is any
// address. Callers read their next argument at index + the slots taken.
int ReadPoint(Lua& lua, int index, math::vec3& point);
// The same for a point the call cannot do without: a value that is no point raises the Lua
// argument error.
int RequirePoint(Lua& lua, int index, math::vec3& point);

// A position at the index: a string names a way point (false when there is none); any other
// value is read as a point. True when a position was read.
bool ReadPosition(Lua& lua, int index, math::vec3& point);
// The coordinates of the mission's way point of that name; false when there is none. The
// mission's way-point manager installs the lookup while it exists; without one no name is found.
using WayPointLookup = bool (*)(const std::wstring& name, math::vec3& coords);
void SetWayPointLookup(WayPointLookup lookup);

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
