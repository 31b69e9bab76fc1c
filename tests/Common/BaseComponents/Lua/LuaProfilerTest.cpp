/*
 * Checks the script profiler, which writes a tab-separated line to a log file for each call and
 * return while profiling is on. Scripts drive it in a fixed order: SetProfilingLog opens the file,
 * ResumeProfiling installs the debug hook, PauseProfiling and StopProfiling end the recording. The
 * tests then split the log into columns and look up lines by function name. A stepping clock
 * replaces the platform's, so that times are small, growing and independent of the machine.
 */
#include "Common/BaseComponents/Lua/Lua.h"

#include <gtest/gtest.h>

#include <sstream>

#include "Common/BaseComponents/Lua/LuaTestSupport.h"
#include "Platform/Win32/Clock.h"
#include "Support/TempDir.h"

namespace {

using lua_test::AlertingLua;
using lua_test::RunScript;

// Advances one millisecond at every reading.
class SteppingClock : public platform::Clock {
public:
    // At 1000 ticks a second one step is one millisecond, so two readings never give the same
    // time.
    std::int64_t PerformanceCounter() override { return counter_++; }
    std::int64_t PerformanceFrequency() override { return 1000; }
    // Shows the current count without moving it on.
    std::uint32_t TimeGetTime() override { return static_cast<std::uint32_t>(counter_); }

private:
    std::int64_t counter_ = 5000;
};

std::vector<std::vector<std::string>> ReadLog(const std::filesystem::path& path) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(testing_support::ReadFileBytes(path));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> columns;
        std::istringstream fields(line);
        std::string column;
        while (std::getline(fields, column, '\t'))
            columns.push_back(column);
        lines.push_back(columns);
    }
    return lines;
}

// The event lines of one function: its call lines and its return lines.
std::vector<std::vector<std::string>> LinesOf(const std::vector<std::vector<std::string>>& log,
                                              const std::string& name) {
    std::vector<std::vector<std::string>> found;
    // Skips lines without exactly six columns. Names are written in double quotes in the log, so
    // the quotes are part of the comparison.
    for (const auto& line : log)
        if (line.size() == 6 && line[4] == "\"" + name + "\"") found.push_back(line);
    return found;
}

// Puts a clock in place for its lifetime.
class ClockInPlace {
public:
    // Only the pointer is stored, so the clock must outlive this object.
    explicit ClockInPlace(platform::Clock& clock) { platform::SetClock(&clock); }
    ~ClockInPlace() { platform::SetClock(nullptr); }
};

class LuaProfiler : public ::testing::Test {
protected:
    void RunFile(const std::string& script) {
        const std::string text = "local path = '" + (dir / "profile.txt").string() + "'\n" + script;
        // A failure here leaves only RunFile, and the calling test goes on.
        ASSERT_TRUE(lua.DoString(common::FromAnsi(text), L"@prof.lua"))
            << lua_test::Alerts().back();
    }

    SteppingClock clock;
    // Members are destroyed in reverse order, so the Lua state closes while this clock is still
    // installed, and the clock object goes last.
    ClockInPlace clockInPlace{
        clock}; // before the state opens: its start time comes from this clock
    testing_support::TempDir dir;
    AlertingLua lua;
};

TEST_F(LuaProfiler, AProfiledFunctionGivesACallAndAReturnLineAtOneDepth) {
    RunFile("function work()\n" // line 2
            "  return 1\n"
            "end\n" // line 4
            "SetProfilingLog(path)\n"
            "ResumeProfiling()\n"
            "work()\n" // line 7
            "PauseProfiling()\n"
            "StopProfiling()\n");
    const auto log = ReadLog(dir / "profile.txt");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0],
              (std::vector<std::string>{"time", "type", "stack", "source", "name", "called"}));

    const auto work = LinesOf(log, "work");
    ASSERT_EQ(work.size(), 2u);
    EXPECT_EQ(work[0][1], "C");
    EXPECT_EQ(work[1][1], "R");
    EXPECT_EQ(work[0][2], work[1][2]);
    EXPECT_EQ(work[0][2], "1");
    EXPECT_EQ(work[0][3], "\"@prof.lua\":2,4");
    EXPECT_EQ(work[0][5], "\"@prof.lua\":7");
    // Times are seconds since the state opened, printed with six decimals, and grow.
    EXPECT_EQ(work[0][0].size(), work[0][0].find('.') + 7);
    EXPECT_LT(std::stod(work[0][0]), std::stod(work[1][0]));

    // The profile starts after ResumeProfiling returned and ends inside PauseProfiling.
    EXPECT_TRUE(LinesOf(log, "ResumeProfiling").empty());
    // Index 0 is the header, so the call of work must be the very first event recorded.
    EXPECT_EQ(log[1], work[0]);
    const auto pause = LinesOf(log, "PauseProfiling");
    ASSERT_EQ(pause.size(), 1u);
    // Recording ends inside the function, so its return is missing from the log.
    EXPECT_EQ(pause[0][1], "C");
}

TEST_F(LuaProfiler, ResumeWithADepthStartsThere) {
    RunFile("function f() end\n"
            "SetProfilingLog(path)\n"
            "ResumeProfiling(5)\n"
            "f()\n"
            "StopProfiling()\n");
    const auto f = LinesOf(ReadLog(dir / "profile.txt"), "f");
    ASSERT_EQ(f.size(), 2u);
    // The depth passed to ResumeProfiling replaces the usual start at 1, and the return comes back
    // to the same number as the call.
    EXPECT_EQ(f[0][2], "5");
    EXPECT_EQ(f[1][2], "5");
}

TEST_F(LuaProfiler, ReturnsBelowTheStartDepthAreNotClamped) {
    RunFile("function inner() end\n"
            "function outer() ResumeProfiling() inner() end\n"
            "SetProfilingLog(path)\n"
            "outer()\n"
            "StopProfiling()\n");
    const auto log = ReadLog(dir / "profile.txt");
    const auto inner = LinesOf(log, "inner");
    const auto outer = LinesOf(log, "outer");
    ASSERT_EQ(inner.size(), 2u);
    // outer was called before profiling began, so only its return is recorded. That return lies
    // one level below the start depth of 1, hence the 0.
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(inner[0][2], "1");
    EXPECT_EQ(inner[1][2], "1");
    EXPECT_EQ(outer[0][1], "R");
    EXPECT_EQ(outer[0][2], "0");
}

TEST_F(LuaProfiler, AppendModeAddsNoSecondHeader) {
    RunFile("function f() end\n"
            "SetProfilingLog(path) ResumeProfiling() f() StopProfiling()\n"
            "SetProfilingLog(path, true) ResumeProfiling() f() StopProfiling()\n");
    const auto log = ReadLog(dir / "profile.txt");
    int headers = 0;
    for (const auto& line : log)
        headers += !line.empty() && line[0] == "time";
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(log[0][0], "time");
    // Two recordings with one call and one return of f each, so the second opening has kept the
    // lines of the first.
    EXPECT_EQ(LinesOf(log, "f").size(), 4u);

    // Without the flag the log starts anew.
    RunFile("SetProfilingLog(path) StopProfiling()");
    // Opened and stopped without profiling in between: only the header is left, and the earlier
    // lines are gone.
    EXPECT_EQ(ReadLog(dir / "profile.txt").size(), 1u);
}

TEST_F(LuaProfiler, SetProfilingLogWithoutAPathRaisesIncorrectParameter) {
    RunScript(lua, "a = select(2, pcall(function()\n SetProfilingLog(5) end))\n"
                   "b = select(2, pcall(function() SetProfilingLog() end))");
    EXPECT_EQ(lua_test::GlobalString(lua, "a"), "[string \"test\"]:2: Incorrect parameter");
    EXPECT_EQ(lua_test::GlobalString(lua, "b"), "[string \"test\"]:3: Incorrect parameter");
}

TEST_F(LuaProfiler, ResumeWithoutALogInstallsNoHook) {
    RunScript(lua, "ResumeProfiling()");
    EXPECT_EQ(lua_gethook(lua.GetState()), nullptr);
    // The folder does not exist, so the log cannot be created, and resuming must behave as if no
    // log had been set.
    RunScript(lua, "SetProfilingLog('" + (dir / "missing/folder/p.txt").string() +
                       "') ResumeProfiling()");
    EXPECT_EQ(lua_gethook(lua.GetState()), nullptr);
}

TEST_F(LuaProfiler, StopAndCloseEndTheLog) {
    RunFile("function f() end\n"
            "SetProfilingLog(path) ResumeProfiling() f() StopProfiling() f()\n");
    EXPECT_EQ(lua_gethook(lua.GetState()), nullptr);
    // The f() after StopProfiling has already run by now. Another call below must not make the
    // file grow either.
    const std::size_t stopped = testing_support::ReadFileBytes(dir / "profile.txt").size();
    RunFile("f()");
    EXPECT_EQ(testing_support::ReadFileBytes(dir / "profile.txt").size(), stopped);

    RunFile("SetProfilingLog(path) ResumeProfiling()");
    EXPECT_NE(lua_gethook(lua.GetState()), nullptr);
    // Closes the state while the hook is still set and without StopProfiling, so closing has to
    // finish the file by itself.
    lua.Close();
    // The log was closed with the state: everything written is in the file.
    EXPECT_GT(ReadLog(dir / "profile.txt").size(), 1u);
}

TEST_F(LuaProfiler, ProfilingTimeCountsFromTheOpening) {
    RunScript(lua, "t1 = GetProfilingTime()  t2 = GetProfilingTime()");
    const double t1 = lua_test::GlobalNumber(lua, "t1");
    const double t2 = lua_test::GlobalNumber(lua, "t2");
    EXPECT_GT(t1, 0.0);
    // In seconds: with one millisecond a reading, this leaves room for fewer than 100 readings
    // since the state was opened, and shows that the clock's start value of 5000 is subtracted.
    EXPECT_LT(t1, 0.1);
    EXPECT_GT(t2, t1);
}

} // namespace
