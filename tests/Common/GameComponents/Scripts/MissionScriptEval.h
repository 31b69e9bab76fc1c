#pragma once
// The value of a Lua expression in a mission's own state, for the tests of mission scripts.
#include <string>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/GameComponents/Scripts/Mission.h"

namespace mission_testing {

// As tostring gives it; the stack is left as it was.
inline std::string EvalInMission(Mission& mission, const std::string& expression) {
    Lua& lua = mission.GetLua();
    const Lua::StackTopGuard guard(lua);
    EXPECT_TRUE(lua.DoString(common::FromAnsi("return tostring((" + expression + "))"), L"e"))
        << expression;
    return common::ToAnsi(lua.ToString(-1));
}

} // namespace mission_testing
