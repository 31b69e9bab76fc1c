#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include <lua.hpp>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Lua/Lua.h"

namespace lua_test {

// What "_ALERT" received, in order.
inline std::vector<std::string>& Alerts() {
    static std::vector<std::string> alerts;
    return alerts;
}

inline int RecordAlert(Lua& lua) {
    Alerts().push_back(common::ToAnsi(lua.ToString(1)));
    return 0;
}

// An open state whose "_ALERT" records its messages.
class AlertingLua : public Lua {
public:
    AlertingLua() {
        Alerts().clear();
        RegisterGlobalFunction("_ALERT", &RecordAlert);
    }
};

// Runs a script that must not fail (it may leave results on the stack).
inline void RunScript(Lua& lua, const std::string& script) {
    const std::size_t before = Alerts().size();
    if (!lua.DoString(common::FromAnsi(script), L"test")) {
        const std::string alert =
            Alerts().size() > before ? Alerts().back() : std::string("no alert");
        throw std::runtime_error("script failed: " + alert);
    }
}

inline std::string GlobalString(Lua& lua, const char* name) {
    Lua::StackTopGuard guard(lua);
    lua.GetGlobal(name);
    return common::ToAnsi(lua.ToString(-1));
}

inline double GlobalNumber(Lua& lua, const char* name) {
    Lua::StackTopGuard guard(lua);
    lua.GetGlobal(name);
    return lua.ToNumber(-1);
}

inline int GlobalType(Lua& lua, const char* name) {
    Lua::StackTopGuard guard(lua);
    lua.GetGlobal(name);
    return lua_type(lua.GetState(), -1);
}

} // namespace lua_test
