/*
 * Moves single values and lists between C++ variables and Lua tables by way of the Lua stack. The
 * setters write into the table on top of the stack. The getters take a table index and return
 * false, with the output untouched, when the value has the wrong type; FieldValue keeps their
 * stack level. GetTicks, GetRate and GetDegrees also convert from the units that tables show.
 * Lists start at key 0, not at Lua's usual 1.
 */
#include "Common/GameComponents/GameObjects/Descs/DescLuaFields.h"

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/Descs/DescUnits.h"

namespace objects::desc_lua {

namespace {

// Pushes the key's value; the caller pops it.
class FieldValue {
public:
    // After this push the value sits at -1, where the getters test and read it.
    FieldValue(Lua& lua, int tableIndex, const char* key) : lua_(lua) {
        lua_.GetField(key, tableIndex);
    }
    // Runs after the getter has copied the value out, and on its failing path too, so the stack
    // ends at the height it had before.
    ~FieldValue() { lua_.Pop(1); }
    FieldValue(const FieldValue&) = delete;
    FieldValue& operator=(const FieldValue&) = delete;

private:
    Lua& lua_;
};

template <class T, class IsType, class Read>
bool ReadList(Lua& lua, int index, std::vector<T>& values, IsType isType, Read read) {
    // Anything but a table leaves the old values in place, while an empty table clears them.
    if (!lua.IsTable(index)) return false;
    // RawGetI pushes onto the stack, which would shift a relative index, so the table is addressed
    // from the bottom.
    const int table = AbsoluteIndex(lua, index);
    values.clear();
    // The first key without a fitting value ends the list: numbers at the keys 0, 1 and 3 give two
    // values, as key 2 is nil. The pop comes before the break so that the ending value leaves the
    // stack too.
    for (int key = 0;; ++key) {
        lua.RawGetI(key, table);
        const bool present = (lua.*isType)(-1);
        if (present) values.push_back(static_cast<T>((lua.*read)(-1)));
        lua.Pop(1);
        if (!present) break;
    }
    return true;
}

} // namespace

// Turns an index counted from the top into one counted from the bottom: with five elements on the
// stack, -1 becomes 5 and -5 becomes 1. Positive indices come back unchanged.
int AbsoluteIndex(Lua& lua, int index) {
    // Pseudo-indices (registry, globals) lie far below the stack and stay as they are.
    if (index < 0 && -index <= lua.GetTop()) return lua.GetTop() + index + 1;
    return index;
}

void SetNumber(Lua& lua, const char* key, double value) {
    lua.PushNumber(value);
    lua.SetField(key, -2);
}

void SetInteger(Lua& lua, const char* key, int value) {
    lua.PushInteger(value);
    lua.SetField(key, -2);
}

void SetString(Lua& lua, const char* key, const std::wstring& value) {
    lua.PushString(value);
    lua.SetField(key, -2);
}

void SetBoolean(Lua& lua, const char* key, bool value) {
    lua.PushBoolean(value);
    lua.SetField(key, -2);
}

bool GetNumber(Lua& lua, int tableIndex, const char* key, float& value) {
    FieldValue field(lua, tableIndex, key);
    if (!lua.IsNumber(-1)) return false;
    value = static_cast<float>(lua.ToNumber(-1));
    return true;
}

bool GetInteger(Lua& lua, int tableIndex, const char* key, int& value) {
    FieldValue field(lua, tableIndex, key);
    if (!lua.IsNumber(-1)) return false;
    value = lua.ToInteger(-1);
    return true;
}

bool GetString(Lua& lua, int tableIndex, const char* key, std::wstring& value) {
    FieldValue field(lua, tableIndex, key);
    if (!lua.IsString(-1)) return false;
    value = lua.ToString(-1);
    return true;
}

bool GetBoolean(Lua& lua, int tableIndex, const char* key, bool& value) {
    FieldValue field(lua, tableIndex, key);
    if (!lua.IsBoolean(-1)) return false;
    value = lua.ToBoolean(-1);
    return true;
}

bool GetTicks(Lua& lua, int tableIndex, const char* key, int& ticks) {
    FieldValue field(lua, tableIndex, key);
    if (!lua.IsNumber(-1)) return false;
    ticks = units::SecondsToTicks(lua.ToNumber(-1));
    return true;
}

bool GetRate(Lua& lua, int tableIndex, const char* key, float& perTick) {
    // Read into a local first, so perTick keeps its value when the key holds no number.
    float perSecond = 0.0f;
    if (!GetNumber(lua, tableIndex, key, perSecond)) return false;
    perTick = units::PerSecondToPerTick(perSecond);
    return true;
}

bool GetDegrees(Lua& lua, int tableIndex, const char* key, float& radians) {
    float degrees = 0.0f;
    if (!GetNumber(lua, tableIndex, key, degrees)) return false;
    radians = units::DegreesToRadians(degrees);
    return true;
}

void PushNumberList(Lua& lua, const std::vector<float>& values) {
    lua.CreateTable(0, static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        lua.PushNumber(values[i]);
        // Element i goes to key i, the numbering ReadList expects back.
        lua.RawSetI(static_cast<int>(i), -2);
    }
}

void PushIntegerList(Lua& lua, const std::vector<int>& values) {
    lua.CreateTable(0, static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        lua.PushInteger(values[i]);
        lua.RawSetI(static_cast<int>(i), -2);
    }
}

bool ReadNumberList(Lua& lua, int index, std::vector<float>& values) {
    return ReadList(lua, index, values, &Lua::IsNumber, &Lua::ToNumber);
}

bool ReadIntegerList(Lua& lua, int index, std::vector<int>& values) {
    return ReadList(lua, index, values, &Lua::IsNumber, &Lua::ToInteger);
}

} // namespace objects::desc_lua
