#pragma once

#include <string>
#include <vector>

class Lua;

// Field access of desc tables. Setters set a key of the table on the stack top; getters read
// a key of the table at a given (absolute or relative) index and change the value only when
// the key holds the expected Lua type, so a missing or mistyped key keeps the desc's value.
// Lists count their keys from 0.
namespace objects::desc_lua {

// An index that stays valid while values are pushed.
int AbsoluteIndex(Lua& lua, int index);

void SetNumber(Lua& lua, const char* key, double value);
void SetInteger(Lua& lua, const char* key, int value);
void SetString(Lua& lua, const char* key, const std::wstring& value);
void SetBoolean(Lua& lua, const char* key, bool value);

bool GetNumber(Lua& lua, int tableIndex, const char* key, float& value);
bool GetInteger(Lua& lua, int tableIndex, const char* key, int& value);
bool GetString(Lua& lua, int tableIndex, const char* key, std::wstring& value);
bool GetBoolean(Lua& lua, int tableIndex, const char* key, bool& value);
// A number of seconds, held as whole ticks (truncated toward zero).
bool GetTicks(Lua& lua, int tableIndex, const char* key, int& ticks);
// A number per second, held per tick.
bool GetRate(Lua& lua, int tableIndex, const char* key, float& perTick);
// An angle in degrees, held in radians.
bool GetDegrees(Lua& lua, int tableIndex, const char* key, float& radians);

// Pushes a new table of numbers under the keys 0, 1, 2 ...
void PushNumberList(Lua& lua, const std::vector<float>& values);
void PushIntegerList(Lua& lua, const std::vector<int>& values);
// When the value at the index is a table: the list becomes its numbers at the keys 0, 1,
// 2 ... up to the first key that holds no number, and the answer is true. Otherwise the
// list is kept and the answer is false.
bool ReadNumberList(Lua& lua, int index, std::vector<float>& values);
bool ReadIntegerList(Lua& lua, int index, std::vector<int>& values);

} // namespace objects::desc_lua
