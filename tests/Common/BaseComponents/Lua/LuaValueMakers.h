#pragma once
// Script values made in one call, for the tests of LuaValue.
#include <string>

#include "Common/BaseComponents/Lua/LuaValue.h"

namespace scripts::lua_value_test {

inline LuaValue Number(double n) {
    LuaValue value;
    value.SetNumber(n);
    return value;
}

inline LuaValue Text(const std::wstring& text) {
    LuaValue value;
    value.SetString(text);
    return value;
}

} // namespace scripts::lua_value_test
