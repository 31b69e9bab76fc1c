#include "Common/BaseComponents/Lua/LuaFunctions.h"

#include "Common/BaseComponents/Lua/Lua.h"

namespace scripts {

namespace {

template <class T, class Value>
int PushNumberList(Lua& lua, const std::vector<T>& list, int (Lua::*push)(Value)) {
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
    for (int key = 0;; ++key) {
        lua.RawGetI(key, -1);
        const bool isNumber = lua.IsNumber(-1);
        if (isNumber) list.push_back(static_cast<T>((lua.*read)(-1)));
        lua.Pop(1);
        if (!isNumber) break;
    }
    return true;
}

} // namespace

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
        if (isString) list.push_back(lua.ToString(-1));
        lua.Pop(1);
        if (!isString) break;
    }
    return true;
}

int PushFloatList(Lua& lua, const std::vector<float>& list) {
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
