/*
 * Checks the utility functions that scripts call, by running Lua chunks in a fresh state and
 * reading back globals, expression values and error messages. The fixture registers the functions
 * and captures the process log, so a test can compare both what a call returns and what it writes.
 * The debug log switch, the renderer and the game's random generator live outside the Lua state,
 * so the tests set or remove them explicitly instead of relying on what ran before.
 */
#include "Common/GameComponents/Scripts/UtilityFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/Engine/RendererFactory.h"

namespace {

using testing_support::LogCapture;

// A state with the utility globals, the process log sent to a file of its own.
class UtilityGlobals : public ::testing::Test {
protected:
    // The debug log switch outlives the fixture, so it is turned off on both sides of a test: here
    // against an earlier test's setting, in the destructor for the next one.
    UtilityGlobals() {
        RegisterUtilityFunctions(lua);
        EnableDebugLog(false);
    }
    ~UtilityGlobals() override { EnableDebugLog(false); }

    // The chunk name "t" shows up in the error texts that tests compare. A failed assertion leaves
    // only this helper, and the calling test goes on.
    void Run(const std::string& script) {
        ASSERT_TRUE(lua.DoString(common::FromAnsi(script), L"t")) << log.Text();
    }

    // The value of a Lua expression as text ("nil" for nil).
    std::string Eval(const std::string& expression) {
        // Drops the result from the stack on return, after the text has been copied out; tests
        // that expect an empty stack depend on it.
        Lua::StackTopGuard guard(lua);
        EXPECT_TRUE(lua.DoString(common::FromAnsi("return tostring(" + expression + ")"), L"e"))
            << expression;
        return common::ToAnsi(lua.ToString(-1));
    }

    // A number the functions compute in single precision, as it was before Lua widened it.
    float FloatOf(const std::string& expression) {
        Lua::StackTopGuard guard(lua);
        EXPECT_TRUE(lua.DoString(common::FromAnsi("return " + expression), L"e")) << expression;
        EXPECT_TRUE(lua.IsNumber(-1)) << expression;
        // Lua keeps numbers as doubles. Casting back gives the exact float the function computed,
        // which lets tests compare with EXPECT_EQ instead of a tolerance.
        return static_cast<float>(lua.ToNumber(-1));
    }

    // The message of the error the statement raises at line 2 of its chunk.
    std::string ErrorOf(const std::string& statement) {
        Run("local ok, e = pcall(function()\n" + statement + "\nend)  err = e");
        return Eval("err");
    }

    // Declared before the Lua state and so destroyed after it: the log is captured for as long as
    // the state exists.
    LogCapture log;
    Lua lua;
};

TEST_F(UtilityGlobals, AlertWritesAStringAsALineOfItsOwn) {
    EXPECT_EQ(lua.GetTop(), 0);
    // Leaves a line unfinished, to show that _ALERT ends it before writing its own.
    debug::LogFile::Instance().Stream() << L"pending";
    Run("r1 = _ALERT('hello')  r2 = _ALERT(5)  r3 = _ALERT({})  r4 = select('#', _ALERT())\n"
        "r5 = _ALERT('first', 'last')");
    // Only a string as first argument is written: the number, the table and the empty call leave
    // no line, and of 'first' and 'last' just the former appears. The return value follows another
    // rule, as r5 is the last argument.
    EXPECT_EQ(log.Text(), " pending\n hello\n first\n");
    EXPECT_EQ(Eval("r1"), "hello");
    EXPECT_EQ(Eval("r2"), "5");
    EXPECT_EQ(Eval("r4"), "0");
    EXPECT_EQ(Eval("r5"), "last");
}

TEST_F(UtilityGlobals, ReportsOfTheDispatcherAndScriptErrorsReachTheLog) {
    // A C++ exception from a registered function is logged under the function's name and the chunk
    // still succeeds, whereas an error raised by the script itself makes DoString return false.
    lua.RegisterGlobalFunction("Save", [](Lua&) -> int { throw std::runtime_error("disk full"); });
    EXPECT_TRUE(lua.DoString(L"Save()", L"t"));
    // Level 0 keeps Lua from adding a position, so the logged text is the bare message.
    EXPECT_FALSE(lua.DoString(L"error('stopped', 0)", L"t"));
    EXPECT_EQ(log.Text(), " Save: Error in Lua(disk full)\n stopped\n");
}

TEST_F(UtilityGlobals, EveryGlobalAndBothTablesAreThere) {
    for (const char* global :
         {"_ALERT", "log", "ScreenLog", "ScreenError", "ScreenWarning", "ScreenLogUser",
          "EnableScreenLog", "ShowScreenLog", "SetupScreenLog", "DebugLog", "EnableDebugLog",
          "EnumerateFiles", "IsFileExists", "CalcDistance", "CalcAngle", "Random", "RandomHalf",
          "RandomInt"})
        EXPECT_EQ(Eval(std::string("type(") + global + ")"), "function") << global;
    const std::pair<const char*, const char*> constants[] = {
        {"terrains.No_pasaran", "0"}, {"terrains.Heavy_going", "1"}, {"terrains.Air", "1"},
        {"terrains.AirStrip", "2"},   {"terrains.Water", "9"},       {"terrains.AntiAir", "12"},
        {"terrains.Stand", "13"},     {"terrains.Dynamic", "14"},    {"terrains.Unused", "15"},
        {"terrains.Armor", "10"},     {"unittypes.none", "0"},       {"unittypes.mg", "3"},
        {"unittypes.tank", "16"},     {"unittypes.structure", "30"}, {"unittypes.count", "31"},
    };
    for (const auto& [key, value] : constants)
        EXPECT_EQ(Eval(key), value) << key;
    // Counts names, not values: Heavy_going and Air share the value 1 and count as two. This
    // catches a name added or lost that the list above does not mention.
    EXPECT_EQ(Eval("(function() local n = 0 for _ in pairs(terrains) do n = n + 1 end "
                   "return n end)()"),
              "19");
    EXPECT_EQ(lua.GetTop(), 0);
}

// The screen log kinds the renderer keeps, and the log lines beside them.
TEST_F(UtilityGlobals, ScreenLogFunctionsShowTheirKindAndWriteTheirLine) {
    render::Renderer* renderer = CreateRenderer(render::ConsoleRendererKind);
    ASSERT_NE(renderer, nullptr);
    // Each call differs in whether it reaches the screen, the log or neither. 'hidden' comes
    // before the screen log is enabled, and the first DebugLog before the debug log is, so both
    // are only logged. EnableDebugLog without an argument turns it on, but an explicit nil turns
    // it off. Arguments that are not strings, such as 5, {} or true, write nothing at all.
    Run("ScreenLog('hidden')  EnableScreenLog('yes')\n"
        "EnableScreenLog(true)\n"
        "ScreenLog('x')  ScreenError('e')  ScreenWarning('w')\n"
        "ScreenLogUser('u3', 3)  ScreenLogUser('u')  ScreenLogUser('u9', 9)\n"
        "DebugLog('off', 2)\n"
        "EnableDebugLog()  DebugLog('d9', 9)  DebugLog('d2', 2)  DebugLog('dn', 0/0)\n"
        "EnableDebugLog(false)  DebugLog('off again')\n"
        "EnableDebugLog(1)  DebugLog('d')  EnableDebugLog(nil)  DebugLog('nil is off')\n"
        "ScreenLog(5)  ScreenLog()  ScreenError({})  ScreenWarning(nil)  ScreenLogUser(3, 3)\n"
        "DebugLog(true)  log(7)  log('plain')\n");
    // The second value is the colour index. ScreenLogUser with 9 is not shown, while DebugLog
    // falls back to colour 1 for 9 and for the NaN of 0/0.
    const std::vector<std::pair<std::string, int>> expected = {
        {"x", 0},  {"e", 5},  {"w", 4},  {"u3", 3}, {"u", 0},
        {"d9", 1}, {"d2", 2}, {"dn", 1}, {"d", 1},
    };
    std::vector<std::pair<std::string, int>> shown;
    for (const render::ScreenLog::Message& message : renderer->GetScreenLog().GetMessages())
        shown.emplace_back(common::ToAnsi(message.Text), message.ColorIndex);
    EXPECT_EQ(shown, expected);
    // The log has the string messages whether or not they were shown, so 'hidden', 'u9' and the
    // three sent with the debug log off are here too. Only log() writes without a prefix.
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"ScreenLog: hidden", "ScreenLog: x", "ScreenError: e",
                                        "ScreenWarning: w", "ScreenLogUser: u3", "ScreenLogUser: u",
                                        "ScreenLogUser: u9", "DebugLog: off", "DebugLog: d9",
                                        "DebugLog: d2", "DebugLog: dn", "DebugLog: off again",
                                        "DebugLog: d", "DebugLog: nil is off", "plain"}));
    EXPECT_FALSE(IsDebugLogEnabled());

    Run("ShowScreenLog(false)  ScreenLog('not shown')\n"
        "SetupScreenLog(12.4, -30, 2)");
    EXPECT_FALSE(renderer->IsScreenLogEnabled());
    // An unchanged count shows that the message sent while the screen log was hidden was not kept.
    EXPECT_EQ(renderer->GetScreenLog().GetMessages().size(), expected.size());
    EXPECT_EQ(renderer->GetScreenLog().GetX(), 12);
    EXPECT_EQ(renderer->GetScreenLog().GetY(), -30);
    EXPECT_EQ(renderer->GetScreenLog().GetTime(), 2.0f);
    // Fewer than two numbers, or one that is no finite number, leave the screen log as it is.
    Run("SetupScreenLog(1)  SetupScreenLog(1, '2')  SetupScreenLog(0/0, 5)  SetupScreenLog(1, "
        "1/0)");
    EXPECT_EQ(renderer->GetScreenLog().GetX(), 12);
    EXPECT_EQ(renderer->GetScreenLog().GetTime(), 2.0f);
    // A third argument that is no number does not reject the call: the position is taken and the
    // time goes from 2 to 3.
    Run("SetupScreenLog(4, 5, 'long')");
    EXPECT_EQ(renderer->GetScreenLog().GetX(), 4);
    EXPECT_EQ(renderer->GetScreenLog().GetTime(), 3.0f);
    Run("SetupScreenLog(4, 5, -1/0)");
    EXPECT_EQ(renderer->GetScreenLog().GetTime(), 3.0f);
    // The renderer pointer must not be used after this.
    DeleteRenderer();

    // Without a renderer the lines are still written.
    Run("ScreenLog('alone')  EnableScreenLog(true)  SetupScreenLog(1, 2)");
    EXPECT_EQ(log.Lines().back(), "ScreenLog: alone");
}

TEST_F(UtilityGlobals, DistanceAndAngleReadTheirPointsOneAfterTheOther) {
    // A point is either a table of three numbers or three numbers in a row, and the two forms mix.
    // The angles fit the arc cosine of the x part of the direction, positive where z decreases and
    // negative otherwise: (0, 0, -1) gives half pi, (0, 0, 1) minus half pi, and (-1, 0, 0) minus
    // pi.
    const std::pair<const char*, float> cases[] = {
        {"CalcDistance(0, 0, 0, 3, 4, 0)", 5.0f},
        {"CalcDistance({0, 0, 0}, {3, 4, 0})", 5.0f},
        {"CalcDistance({1, 1, 1}, 1, 1, 3)", 2.0f},
        {"CalcDistance(0, 0, 0, {0, 0, -2})", 2.0f},
        {"CalcAngle({1, 2, 3}, {1, 5, 3})", -1.5707964f},
        {"CalcAngle({0, 0, 0}, {1, 0, 0})", 0.0f},
        {"CalcAngle({0, 0, 0}, {0, 0, 1})", -1.5707964f},
        {"CalcAngle({0, 0, 0}, {-1, 0, 0})", -3.1415927f},
        {"CalcAngle({0, 0, 0}, {0, 0, -1})", 1.5707964f},
        {"CalcAngle(0, 0, 0, 1, 0, -1)", std::acos(1.0f / std::sqrt(2.0f))},
    };
    for (const auto& [call, value] : cases)
        EXPECT_EQ(FloatOf(call), value) << call;
    // Covers a missing second point, one with two of its three coordinates, a string and a NaN as
    // coordinate, a userdata in place of a table, and no arguments.
    for (const char* call :
         {"CalcDistance({0, 0, 0})", "CalcDistance({0, 0, 0}, 1, 2)", "CalcAngle({1, 'a', 3}, {})",
          "CalcDistance(newproxy(true), {1, 2, 3})", "CalcAngle({0/0, 0, 0}, {1, 0, 0})",
          "CalcDistance()"})
        EXPECT_EQ(ErrorOf(std::string("return ") + call), "[string \"t\"]:2: Incorrect argument")
            << call;
}

TEST_F(UtilityGlobals, RandomFunctionsDrawFromTheGameGenerator) {
    math::GetGameRandom().SetState(1);
    EXPECT_EQ(FloatOf("Random()"), -0.9974975f);
    math::GetGameRandom().SetState(1);
    // The first draw from state 1 is 41, and 41 % 100 + 1 gives 42. The next two calls do not
    // reset the state, so they also show that each call moves the generator on.
    EXPECT_EQ(Eval("RandomInt(100)"), "42");
    EXPECT_EQ(Eval("RandomInt(100)"), "68");
    EXPECT_EQ(Eval("RandomInt(100)"), "35");

    // The same first draw scaled: r = 41 of 32767.
    const std::pair<const char*, float> scaled[] = {
        {"Random(10)", (41 * 6.1037019e-05f - 1.0f) * 10.0f},
        {"Random('10')", 41 * 6.1037019e-05f - 1.0f},
        {"Random(0/0)", 41 * 6.1037019e-05f - 1.0f},
        {"RandomHalf()", 41 * 1.0f * 3.0518509e-05f},
        {"RandomHalf(-4)", 41 * -4.0f * 3.0518509e-05f},
        {"RandomHalf(1/0)", 41 * 1.0f * 3.0518509e-05f},
    };
    for (const auto& [call, value] : scaled) {
        math::GetGameRandom().SetState(1);
        EXPECT_EQ(FloatOf(call), value) << call;
    }
    // The count is rounded, so 0.6 and 1.4 both mean 1, and a count of 1 leaves 1 as the only
    // result whatever is drawn; no state needs setting.
    for (const char* call : {"RandomInt(1)", "RandomInt(0.6)", "RandomInt(1.4)"})
        EXPECT_EQ(Eval(call), "1") << call;
}

TEST_F(UtilityGlobals, RandomIntWithoutACountOfOneOrMoreRaisesAtTheScriptsLine) {
    // The string '5' is refused rather than converted, and 0.4 fails because it rounds to 0.
    for (const char* call : {"RandomInt(0)", "RandomInt(-3)", "RandomInt()", "RandomInt('5')",
                             "RandomInt(0/0)", "RandomInt(1/0)", "RandomInt(0.4)"}) {
        math::GetGameRandom().SetState(1);
        EXPECT_EQ(ErrorOf(std::string("return ") + call), "[string \"t\"]:2: Incorrect argument")
            << call;
        // The state still being 1 proves that the count is checked before a number is drawn, so a
        // failed call does not shift the sequence for later ones.
        EXPECT_EQ(math::GetGameRandom().GetState(), 1u) << call << " draws nothing";
    }
}

} // namespace
