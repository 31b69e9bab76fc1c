// Runs the built HV3Console in a fresh working directory with a small Media/ tree and checks
// what a user sees: the exit code, the lines of "HV3Console.log" and the files written.
#include <csignal>

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/ConsoleToolFixture.h"

namespace {

using namespace e2e_testing;

// The processor time a running process has spent in its own code, in clock ticks.
long UserTicks(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may hold spaces; the fields after it are plain. utime is the
    // 14th field, the 12th after the closing parenthesis.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string field;
    for (int index = 3; index < 14; ++index)
        fields >> field;
    long ticks = -1;
    fields >> ticks;
    return ticks;
}

TEST_F(ConsoleTool, WithoutScriptsEndsWithZeroAndAnEmptyLog) {
    EXPECT_EQ(0, Run({}));
    EXPECT_TRUE(fs::exists(dir_ / "HV3Console.log"));
    EXPECT_EQ("", Log());
    // The log is the only file the tool writes; no dump, nothing else.
    EXPECT_EQ((std::vector<std::string>{"HV3Console.log", "Media", "stderr.txt", "stdout.txt"}),
              WorkingDirectoryEntries());
}

TEST_F(ConsoleTool, ScriptReportsThroughAlertIntoTheLog) {
    Write("t.lua", "_ALERT('hello from t')\n_ALERT(42)\n_ALERT('\\233t\\233')\n");
    EXPECT_EQ(0, Run({"./t.lua"}));
    // A number is no string: "_ALERT" writes nothing for it. Lua strings are in the ANSI code
    // page (Windows-1252 here), the log is UTF-8.
    EXPECT_EQ((std::vector<std::string>{"hello from t", "\xC3\xA9t\xC3\xA9"}), LogLines());
}

TEST_F(ConsoleTool, TheSameScriptTwiceSharesItsGlobals) {
    Write("t.lua", "runs = (runs or 0) + 1\n_ALERT('run ' .. runs)\n");
    EXPECT_EQ(0, Run({"./t.lua", "./t.lua"}));
    EXPECT_EQ((std::vector<std::string>{"run 1", "run 2"}), LogLines());
}

TEST_F(ConsoleTool, ScriptsRunInCommandLineOrder) {
    Write("a.lua", "_ALERT('a')\n");
    Write("b.lua", "_ALERT('b')\n");
    EXPECT_EQ(0, Run({"./b.lua", "./a.lua", "./b.lua"}));
    EXPECT_EQ((std::vector<std::string>{"b", "a", "b"}), LogLines());
}

TEST_F(ConsoleTool, ConsoleTableIsThere) {
    Write("t.lua", "_ALERT(type(console))\n");
    EXPECT_EQ(0, Run({"./t.lua"}));
    EXPECT_EQ((std::vector<std::string>{"table"}), LogLines());
}

struct BrokenScriptCase {
    const char* name;
    const char* script; // null: the file does not exist
    const char* expectedInReport;
};

// Test names in listings show the case, not its bytes.
void PrintTo(const BrokenScriptCase& c, std::ostream* out) {
    *out << c.name;
}

class BrokenScript : public ConsoleTool, public ::testing::WithParamInterface<BrokenScriptCase> {};

TEST_P(BrokenScript, IsReportedInTheLogAndTheNextScriptRuns) {
    if (GetParam().script != nullptr) Write("bad.lua", GetParam().script);
    Write("t.lua", "_ALERT('next ran')\n");
    EXPECT_EQ(0, Run({"./bad.lua", "./t.lua"}));
    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 2u) << Log();
    EXPECT_EQ("next ran", lines.back());
    const std::string report = Log().substr(0, Log().rfind(" next ran"));
    EXPECT_NE(std::string::npos, report.find(GetParam().expectedInReport)) << report;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenScript,
    ::testing::Values(BrokenScriptCase{"Missing", nullptr, "bad.lua"},
                      BrokenScriptCase{"SyntaxError", "x = = 1\n", "bad.lua"},
                      BrokenScriptCase{"RuntimeError", "error('broken on purpose')\n",
                                       "broken on purpose"}),
    [](const ::testing::TestParamInfo<BrokenScriptCase>& info) { return info.param.name; });

TEST_F(ConsoleTool, MissingPreloadFolderEndsWithOneBeforeAnyScript) {
    fs::remove(dir_ / "Media/Descs/Detonations");
    Write("t.lua", "_ALERT('must not run')\n");
    EXPECT_EQ(1, Run({"./t.lua"}));
    const std::string log = Log();
    EXPECT_EQ(std::string::npos, log.find("must not run")) << log;
    // The error's text (its path, then its kind on the next log line) ends the log unfinished.
    const std::string start = " Exception: ";
    const std::string end = "\n Path not found!";
    ASSERT_GE(log.size(), start.size() + end.size()) << log;
    EXPECT_EQ(0u, log.rfind(start, 0)) << log;
    EXPECT_EQ(log.size() - end.size(), log.find(end)) << log;
    const std::string path = log.substr(start.size(), log.size() - start.size() - end.size());
    EXPECT_NE(std::string::npos, path.find("Detonations")) << path;
    EXPECT_EQ(std::string::npos, path.find('\n')) << path;
}

TEST_F(ConsoleTool, LogThatCannotBeCreatedIsNamedOnStandardError) {
    fs::create_directories(dir_ / "HV3Console.log"); // a folder where the log should go
    Write("t.lua", "_ALERT('nowhere to go')\n");
    EXPECT_EQ(0, Run({"./t.lua"}));
    // (A sanitizer build may add notes of its own after it.)
    const std::string error = ReadFileBytes(dir_ / "stderr.txt");
    EXPECT_EQ(0u,
              error.rfind("HV3Console: cannot create the log \"HV3Console.log\"; reports of this "
                          "run are lost\n",
                          0))
        << error;
}

TEST_F(ConsoleTool, CrashIsDumpedToTheToolsDumpFile) {
    Write("t.lua", "_ALERT('looping')\nwhile true do end\n");
    const pid_t tool = Start({"./t.lua"});
    // Once the script runs, the tool is hit as by an invalid memory access.
    for (int wait = 0; wait < 1000 && Log().find("looping") == std::string::npos; ++wait) {
        usleep(10000);
    }
    ASSERT_EQ(" looping\n", Log());
    // The line is in the file before the logger has finished with it; a signal landing in
    // between would have the crash message write it again. Once the tool has spent time of its
    // own since, it is in the loop.
    const long ticksAtLine = UserTicks(tool);
    for (int wait = 0; wait < 1000 && UserTicks(tool) < ticksAtLine + 2; ++wait) {
        usleep(10000);
    }
    kill(tool, SIGSEGV);
    int status = 0;
    waitpid(tool, &status, 0);

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    const std::string dump = ReadFileBytes(dir_ / "HV3Console.dmp");
    EXPECT_EQ(0u, dump.find("HV3 crash dump 1\nsignal: 11 SIGSEGV\n")) << dump;
    EXPECT_EQ(" looping\n Unhandled exception (\"HV3Console.dmp\" dumped)\n", Log());
    const std::string error = ReadFileBytes(dir_ / "stderr.txt");
    EXPECT_NE(std::string::npos,
              error.find("Unknown error: Error dumped.\nPlease, send file \"HV3Console.dmp\" to "))
        << error;
}

TEST_F(ConsoleTool, BadCommonSettingEndsWithOneAndItsText) {
    Write("Common.ini", "[Common]\nXmlFiles=2\n");
    Write("t.lua", "_ALERT('must not run')\n");
    EXPECT_EQ(1, Run({"./t.lua"}));
    const std::string log = Log();
    EXPECT_EQ(0u, log.rfind(" Exception: ", 0)) << log;
    EXPECT_EQ('!', log.back());
    EXPECT_EQ(std::string::npos, log.find("must not run")) << log;
}

} // namespace
