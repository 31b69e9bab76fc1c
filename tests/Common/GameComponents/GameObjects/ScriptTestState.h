#pragma once
// A Lua state for the tests of the script classes: "_ALERT" keeps its messages, chunks run as
// "t" (an error at line 3 reads `[string "t"]:3: ...`), and program objects become globals.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Lua/Lua.h"

namespace script_testing {

class ScriptTestState {
public:
    ScriptTestState() {
        lua_.DoString(L"alerts = {}\nfunction _ALERT(text) alerts[#alerts + 1] = text end",
                      L"setup");
    }

    Lua& GetLua() { return lua_; }

    // Runs the chunk: "" when it ran to its end, else the error it raised.
    std::string Run(const std::string& chunk) {
        ClearAlerts();
        const Lua::StackTopGuard guard(lua_);
        if (lua_.DoString(common::FromAnsi(chunk), L"t")) return std::string();
        const std::vector<std::string> alerts = Alerts();
        return alerts.empty() ? std::string("(no message)") : alerts.back();
    }

    // The value of an expression as tostring gives it.
    std::string Eval(const std::string& expression) {
        const Lua::StackTopGuard guard(lua_);
        EXPECT_TRUE(lua_.DoString(common::FromAnsi("return tostring((" + expression + "))"), L"e"))
            << expression;
        return common::ToAnsi(lua_.ToString(-1));
    }

    // The global takes what the function pushes (a script object).
    template <class Push>
    void SetGlobal(const char* name, Push push) {
        const Lua::StackTopGuard guard(lua_);
        EXPECT_EQ(push(lua_), 1) << name;
        lua_.SetGlobal(name);
    }

    // What "_ALERT" received since the last Run.
    std::vector<std::string> Alerts() {
        const Lua::StackTopGuard guard(lua_);
        std::vector<std::string> texts;
        lua_.GetGlobal("alerts");
        const int table = lua_.GetTop();
        for (int i = 1;; ++i) {
            lua_.RawGetI(i, table);
            if (!lua_.IsString(-1)) break;
            texts.push_back(common::ToAnsi(lua_.ToString(-1)));
        }
        return texts;
    }

    void ClearAlerts() { lua_.DoString(L"alerts = {}", L"setup"); }

private:
    Lua lua_;
};

} // namespace script_testing
