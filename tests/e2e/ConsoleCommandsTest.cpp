// The table "console" as scripts see it: its commands, their argument rules and how their
// failures show in the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/ConsoleToolFixture.h"

namespace {

using namespace e2e_testing;

// `show(label, ...)` logs "label: <count of values> <values...>", so each line tells both how
// many values a command returned and what they were.
const char* const ShowFunction =
    "function show(label, ...)\n"
    "  local line = label .. ': ' .. select('#', ...)\n"
    "  for i = 1, select('#', ...) do line = line .. ' ' .. tostring((select(i, ...))) end\n"
    "  _ALERT(line)\n"
    "end\n";

// A call and the line `show` logs for it.
struct Call {
    std::string call;
    std::string shown;
};

class ConsoleCommands : public ConsoleTool {
protected:
    // Runs one script that shows each call; returns the log's lines.
    std::vector<std::string> RunCalls(const std::vector<Call>& calls) {
        std::string script = ShowFunction;
        for (const Call& call : calls)
            script += "show([[" + call.call + "]], " + call.call + ")\n";
        Write("t.lua", script);
        EXPECT_EQ(0, Run({"./t.lua"}));
        return LogLines();
    }

    static std::vector<std::string> Shown(const std::vector<Call>& calls) {
        std::vector<std::string> lines;
        for (const Call& call : calls)
            lines.push_back(call.call + ": " + call.shown);
        return lines;
    }
};

TEST_F(ConsoleCommands, TableHoldsExactlyTheSeventeenCommands) {
    Write(
        "t.lua",
        "local names = {}\n"
        "for name, value in pairs(console) do names[#names + 1] = name .. '=' .. type(value) end\n"
        "table.sort(names)\n"
        "for _, name in ipairs(names) do _ALERT(name) end\n");
    EXPECT_EQ(0, Run({"./t.lua"}));
    EXPECT_EQ((std::vector<std::string>{
                  "CalcDirectDamage=function", "CalcSplashDamage=function", "CreateDesc=function",
                  "GetMissionDescList=function", "GetXmlMode=function", "LoadDesc=function",
                  "LoadMission=function", "LoadModel=function", "LoadPartSys=function",
                  "ReleaseAllDescs=function", "ReleaseAllModels=function", "ResaveDesc=function",
                  "ResaveModel=function", "ResavePartSys=function", "SaveMission=function",
                  "SetXmlMode=function", "UpdateBase=function"}),
              LogLines());
}

// Wrong or missing arguments: no values (0 for the damage formulas) and no report, so none of
// these reaches the work behind the command (which would report in this build).
TEST_F(ConsoleCommands, WrongArgumentsGiveNoValuesAndNoReport) {
    const std::vector<Call> calls = {
        {"console.CalcDirectDamage()", "1 0"},
        {"console.CalcDirectDamage(1, 2, 3)", "1 0"},
        {"console.CalcDirectDamage('1', 90, 1, 5)", "1 0"},
        {"console.CalcDirectDamage(1, 90, 1, nil)", "1 0"},
        {"console.CalcSplashDamage(2, 1, 1)", "1 0"},
        {"console.CalcSplashDamage(2, 1, '1', 0.5)", "1 0"},
        {"console.CreateDesc()", "0"},
        {"console.CreateDesc(5)", "0"},
        {"console.CreateDesc({})", "0"},
        {"console.LoadDesc()", "0"},
        {"console.LoadDesc(1)", "0"},
        {"console.LoadDesc('')", "0"},
        {"console.ResaveDesc()", "0"},
        {"console.ResaveDesc(2)", "0"},
        {"console.ResaveDesc('')", "0"},
        {"console.LoadModel()", "0"},
        {"console.LoadModel(1)", "0"},
        {"console.LoadModel('')", "0"},
        {"console.ResaveModel(1)", "0"},
        {"console.LoadPartSys()", "0"},
        {"console.LoadPartSys(true)", "0"},
        {"console.LoadPartSys('')", "0"},
        {"console.ResavePartSys(1)", "0"},
        {"console.LoadMission()", "0"},
        {"console.LoadMission(1)", "0"},
        {"console.LoadMission('1', 'x')", "0"},
        {"console.LoadMission(1, 2)", "0"},
        {"console.LoadMission(4, 'x')", "0"},
        {"console.LoadMission(-1, 'x')", "0"},
        // Integers from scripts round to nearest: 3.6 is kind 4.
        {"console.LoadMission(3.6, 'x')", "0"},
        {"console.GetMissionDescList()", "0"},
        {"console.GetMissionDescList('0', 'x')", "0"},
        {"console.GetMissionDescList(0, 1)", "0"},
        {"console.GetMissionDescList(4, 'x')", "0"},
        {"console.UpdateBase(3)", "0"},
        {"console.UpdateBase(2.6)", "0"},
    };
    EXPECT_EQ(Shown(calls), RunCalls(calls));
}

TEST_F(ConsoleCommands, DamageFormulasTakeARoundedKindAndThreeReals) {
    const std::vector<Call> calls = {
        {"console.CalcDirectDamage(0, 90, 1, 5)", "1 30"},
        {"console.CalcDirectDamage(1, 90, 1, 5)", "1 45"},
        // 0.6 rounds to kind 1, where truncating would give kind 0.
        {"console.CalcDirectDamage(0.6, 90, 1, 5)", "1 45"},
        {"console.CalcDirectDamage(3, 90, 1, 5)", "1 0"},
        {"console.CalcSplashDamage(1, 100, 1, 0.5)", "1 10"},
        {"console.CalcSplashDamage(2, 1, 1, 0.5, 'more')", "1 100"},
    };
    EXPECT_EQ(Shown(calls), RunCalls(calls));
}

TEST_F(ConsoleCommands, CreateDescOfAnUnknownNameIsReportedAndTheScriptGoesOn) {
    Write("t.lua", std::string(ShowFunction) + "show('TankDesc', console.CreateDesc('TankDesc'))\n"
                                               "show('Nothing', console.CreateDesc('Nothing'))\n");
    EXPECT_EQ(0, Run({"./t.lua"}));
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(4u, lines.size()) << Log();
    // A class name is no object-type name.
    for (const std::string name : {"TankDesc", "Nothing"}) {
        const std::string& report = lines[name == std::string("TankDesc") ? 0 : 2];
        EXPECT_EQ(0u, report.rfind("CreateDesc: Error in Lua(", 0)) << report;
        EXPECT_NE(std::string::npos, report.find("Unknown ClassName " + name + ")")) << report;
        EXPECT_EQ(')', report.back()) << report;
    }
    EXPECT_EQ("TankDesc: 0", lines[1]);
    EXPECT_EQ("Nothing: 0", lines[3]);
}

TEST_F(ConsoleCommands, CreateDescOfAnEmptyNameStopsTheScript) {
    Write("bad.lua", "console.CreateDesc('')\n_ALERT('must not run')\n");
    Write("t.lua", "_ALERT('next script ran')\n");
    EXPECT_EQ(0, Run({"./bad.lua", "./t.lua"}));
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(2u, lines.size()) << Log();
    const std::string ending = "Incorrect argument";
    ASSERT_GE(lines[0].size(), ending.size()) << lines[0];
    EXPECT_EQ(ending, lines[0].substr(lines[0].size() - ending.size())) << lines[0];
    EXPECT_EQ("next script ran", lines[1]);
}

TEST_F(ConsoleCommands, XmlModeIsReadAndSwitched) {
    const std::vector<Call> calls = {
        {"console.GetXmlMode()", "1 true"},
        {"console.SetXmlMode(false)", "1 true"},
        {"console.GetXmlMode()", "1 false"},
        // Without arguments the mode is switched on.
        {"console.SetXmlMode()", "1 false"},
        {"console.GetXmlMode()", "1 true"},
        // nil is an argument, and false.
        {"console.SetXmlMode(nil)", "1 true"},
        {"console.GetXmlMode()", "1 false"},
        // Lua's truth: 0 is true.
        {"console.SetXmlMode(0)", "1 false"},
        {"console.GetXmlMode('ignored')", "1 true"},
    };
    EXPECT_EQ(Shown(calls), RunCalls(calls));
}

TEST_F(ConsoleCommands, XmlModeStartsFromTheCommonSettings) {
    Write("Common.ini", "[Common]\nXmlFiles=0\n");
    const std::vector<Call> calls = {{"console.GetXmlMode()", "1 false"}};
    EXPECT_EQ(Shown(calls), RunCalls(calls));
}

TEST_F(ConsoleCommands, DescFailuresOfLoadAndResaveStaySilent) {
    const std::string broken = "not a desc file";
    Write("Media/Descs/broken.dsc", broken);
    const std::vector<Call> calls = {
        {"console.LoadDesc('missing.dsc')", "0"}, {"console.ResaveDesc('missing.dsc')", "0"},
        {"console.LoadDesc('broken.dsc')", "0"},  {"console.ResaveDesc('broken.dsc')", "0"},
        {"console.ReleaseAllDescs()", "0"},
    };
    EXPECT_EQ(Shown(calls), RunCalls(calls));
    EXPECT_EQ(broken, ReadFileBytes(dir_ / "Media/Descs/broken.dsc"));
    EXPECT_FALSE(fs::exists(dir_ / "Media/Descs/missing.dsc"));
}

// Without a "Missions/" folder nothing loads, and without a loaded mission nothing saves: each
// command fails visibly (the dispatcher's report, or the load's own log line) and the script
// goes on.
TEST_F(ConsoleCommands, MissionCommandsWithoutAMissionFailVisibly) {
    const std::string noMission = "Error in Lua(No mission loaded to save)";
    struct Case {
        std::string call;
        std::string report; // the start of the report line
    };
    const std::vector<Case> cases = {
        {"console.LoadMission(1, 'm1')", "LoadMission: Error in Lua("},
        // The root itself is the folder: it has no mission files, which the load logs.
        {"console.LoadMission(0, '')", "Error with file \""},
        {"console.SaveMission()", "SaveMission: " + noMission},
        {"console.SaveMission('m2')", "SaveMission: " + noMission},
    };
    std::vector<Call> calls;
    for (const Case& c : cases)
        calls.push_back({c.call, "0"});
    const std::vector<std::string> lines = RunCalls(calls);
    std::size_t next = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        auto report = std::find_if(lines.begin() + next, lines.end(), [&](const std::string& line) {
            return line.rfind(c.report, 0) == 0;
        });
        ASSERT_NE(report, lines.end()) << Log();
        // A file error's report runs over two lines; the call's own line follows it.
        const auto result = std::find(report, lines.end(), c.call + ": 0");
        ASSERT_NE(result, lines.end()) << "the script went on";
        EXPECT_LE(result - report, 2);
        next = static_cast<std::size_t>(result - lines.begin()) + 1;
    }
    EXPECT_FALSE(fs::exists(dir_ / "Media/Missions"));
}

} // namespace
