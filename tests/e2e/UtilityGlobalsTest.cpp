// The utility globals as a console script and a mission's "script.lua" call them in the built
// tool: what reaches the log, the game generator's first draws after a load, the angle and
// distance cases, and the files each state may list and test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/ConsoleToolFixture.h"
#include "e2e/MissionFolderFixture.h"

namespace {

using namespace e2e_testing;

// Every global once; the lines between "begin" and "end" are compared.
const char* const kEveryGlobalLua = R"(
_ALERT('begin')
log('plain')  log(5)
ScreenLog('x')  ScreenError('e')  ScreenWarning('w')  ScreenLogUser('u', 2)  ScreenLogUser('v')
ScreenLog(5)  ScreenError({})  ScreenWarning()  ScreenLogUser(nil, 2)
EnableScreenLog(true)  ShowScreenLog(false)  SetupScreenLog(10, 20, 2)  SetupScreenLog('a')
DebugLog('off')
EnableDebugLog()
DebugLog('on', 9)
EnableDebugLog(false)
DebugLog(7)
-- + 0 shows the angle 0, which the rule gives as -acos(1), without its sign.
local function show(x) return string.format('%.7f', x + 0) end
_ALERT('angles ' .. show(CalcAngle({1, 2, 3}, {1, 2, 3})) .. ' ' .. show(CalcAngle({0, 0, 0}, {1, 0, 0}))
  .. ' ' .. show(CalcAngle({0, 0, 0}, {0, 0, 1})) .. ' ' .. show(CalcAngle({0, 0, 0}, {-1, 0, 0})))
_ALERT('distance ' .. CalcDistance(0, 0, 0, 3, 4, 0))
local ok, e = pcall(function() return RandomInt(0) end)
_ALERT('RandomInt(0) ' .. tostring(e))
_ALERT('half ' .. tostring(RandomHalf(0)) .. ' types ' .. type(Random) .. type(RandomInt))
local names = EnumerateFiles('Scripts', 'P')
table.sort(names)
_ALERT('files ' .. table.concat(names, ' '))
_ALERT('exists ' .. tostring(IsFileExists('lib/util.lua', 'Scripts')) .. ' '
  .. tostring(IsFileExists('Scripts/none.lua')) .. ' ' .. tostring((IsFileExists('main.lua', '')))
  .. ' ' .. tostring((IsFileExists(''))) .. ' ' .. tostring((IsFileExists())))
_ALERT('tables ' .. terrains.Air .. ' ' .. terrains.Heavy_going .. ' ' .. unittypes.count)
_ALERT('end')
)";

const std::vector<std::string> kEveryGlobalLines = {
    "begin",
    "plain",
    "ScreenLog: x",
    "ScreenError: e",
    "ScreenWarning: w",
    "ScreenLogUser: u",
    "ScreenLogUser: v",
    "DebugLog: off",
    "DebugLog: on",
    "angles -1.5707964 0.0000000 -1.5707964 -3.1415927",
    "distance 5",
    "RandomInt(0) @: Incorrect argument",
    "half 0 types functionfunction",
    "files P/lib/util.lua P/main.lua",
    "exists true false nil nil nil",
    "tables 1 1 31",
    "end",
};

// The reach of the file globals: the console's own state and a mission's.
const char* const kReachLua = R"(
_ALERT('begin')
local function listed(folder)
  local ok, names = pcall(EnumerateFiles, folder)
  if not ok then return 'error' end
  if names == nil then return 'nil' end
  local outside = 0
  for _, name in ipairs(names) do
    if name:sub(1, 3) == 'FS/' or name:sub(1, 2) == './' or name:find('HV3Console') then
      outside = outside + 1
    end
  end
  return #names .. '/' .. outside
end
for _, folder in ipairs({'FS/Media', '.', './Media', '../x', '/etc', 'Descs/../..'}) do
  _ALERT('list ' .. folder .. ' ' .. listed(folder))
end
_ALERT('exists ' .. tostring((IsFileExists('/etc/passwd', 'FS'))) .. ' '
  .. tostring((IsFileExists('../HV3Console.ini'))) .. ' '
  .. tostring((IsFileExists('HV3Console.ini', '.'))))
_ALERT('end')
)";

// The lines every global gives, "@" standing for the location of the chunk's line that calls
// RandomInt(0) ("<chunk>:<line>").
std::vector<std::string> EveryGlobalLines(const std::string& chunk) {
    const std::string script = kEveryGlobalLua;
    const std::size_t call = script.find("RandomInt(0)");
    const long line = 1 + std::count(script.begin(), script.begin() + call, '\n');
    std::vector<std::string> lines = kEveryGlobalLines;
    for (std::string& text : lines) {
        const std::size_t at = text.find("@:");
        if (at != std::string::npos) text.replace(at, 1, chunk + ":" + std::to_string(line));
    }
    return lines;
}

class UtilityGlobals : public ConsoleTool {
protected:
    void SetUp() override {
        ConsoleTool::SetUp();
        fs::create_directories(dir_ / "Media/Descs/Triggers");
        Write("Media/Scripts/main.lua", "x = 1\n");
        Write("Media/Scripts/lib/util.lua", "y = 1\n");
        Write("HV3Console.ini", "\n");
        Write("desc.lua", "console.CreateDesc('Trigger'):Save('Triggers/mark.dsc')\n");
        ASSERT_EQ(0, Run({"./desc.lua"}));
        fs::remove(dir_ / "HV3Console.log");
    }

    void MakeMission(const std::string& script) {
        fs::remove_all(dir_ / "Media/Missions");
        MissionParts parts;
        parts.Script = script;
        WriteMissionFolder(dir_ / "Media/Missions/Single/m", parts);
    }

    // The log lines of the run from "begin" to "end" (the first of each), without the rest.
    std::vector<std::string> Between(const std::string& script) {
        Write("t.lua", script);
        EXPECT_EQ(0, Run({"./t.lua"}));
        std::vector<std::string> lines;
        bool inside = false;
        for (const std::string& line : LogLines()) {
            if (line == "begin") inside = true;
            if (inside) lines.push_back(line);
            if (inside && line == "end") break;
        }
        return lines;
    }
};

TEST_F(UtilityGlobals, AConsoleScriptCallsEveryGlobal) {
    // The console's chunk is the file it runs.
    EXPECT_EQ(Between(kEveryGlobalLua), EveryGlobalLines("./t.lua")) << Log();
}

TEST_F(UtilityGlobals, AMissionScriptCallsEveryGlobal) {
    MakeMission(kEveryGlobalLua);
    EXPECT_EQ(Between("console.LoadMission(1, 'm')\n"), EveryGlobalLines("[string \"Mission\"]"))
        << Log();
}

// Each load sets the game generator to 1; the fixture's objects (two triggers) draw nothing.
TEST_F(UtilityGlobals, TheFirstDrawsAfterALoadAreTheGeneratorsFirst) {
    MakeMission("");
    const std::vector<std::string> console =
        Between("console.LoadMission(1, 'm')\n"
                "_ALERT('begin')\n"
                "_ALERT(string.format('%.7f', Random()))\n"
                "console.LoadMission(1, 'm')\n"
                "_ALERT(RandomInt(100) .. ' ' .. RandomInt(100) .. ' ' .. RandomInt(100))\n"
                "_ALERT('end')\n");
    EXPECT_EQ(console, (std::vector<std::string>{"begin", "-0.9974975", "42 68 35", "end"}))
        << Log();

    for (const auto& [script, drawn] :
         {std::pair<std::string, std::string>{"_ALERT(string.format('%.7f', Random()))\n",
                                              "-0.9974975"},
          {"_ALERT(RandomInt(100) .. ' ' .. RandomInt(100) .. ' ' .. RandomInt(100))\n",
           "42 68 35"}}) {
        MakeMission("_ALERT('begin')\n" + script + "_ALERT('end')\n");
        EXPECT_EQ(Between("console.LoadMission(1, 'm')\nconsole.LoadMission(1, 'm')\n"),
                  (std::vector<std::string>{"begin", drawn, "end"}))
            << Log();
    }
}

// The console's scripts are the user's: "FS/" and "./" are theirs. A mission's script reaches
// only the game's folders: a refused folder is reported through "_ALERT" and lists nothing.
TEST_F(UtilityGlobals, AMissionScriptListsAndTestsOnlyTheGameFolders) {
    const std::string media = "FS/" + (dir_ / "Media").string();
    std::string reach = kReachLua;
    reach.replace(reach.find("'FS/Media'"), 10, "'" + media + "'");

    // Media holds the trigger desc and the two scripts. Only the script's own lines count
    // (reports of the file system come between them).
    const auto results = [](const std::vector<std::string>& lines) {
        std::vector<std::string> kept;
        for (const std::string& line : lines)
            if (line.rfind("list ", 0) == 0 || line.rfind("exists ", 0) == 0 || line == "begin" ||
                line == "end")
                kept.push_back(line);
        return kept;
    };
    const std::vector<std::string> console = results(Between(reach));
    ASSERT_EQ(console.size(), 9u) << Log();
    EXPECT_EQ(console[1], "list " + media + " 3/0");
    EXPECT_EQ(console[3], "list ./Media 3/0");
    EXPECT_EQ(console[4], "list ../x nil") << "no mount of that name";
    EXPECT_EQ(console[7], "exists true false true");

    MakeMission(reach);
    const std::vector<std::string> mission = results(Between("console.LoadMission(1, 'm')\n"));
    EXPECT_EQ(mission,
              (std::vector<std::string>{"begin", "list " + media + " nil", "list . nil",
                                        "list ./Media nil", "list ../x nil", "list /etc nil",
                                        "list Descs/../.. nil", "exists false false false", "end"}))
        << Log();
    // Each refused folder was reported, naming the rule.
    int refusals = 0;
    for (const std::string& line : LogLines())
        if (line.rfind("EnumerateFiles: Error in Lua(", 0) == 0 &&
            line.find("leaves the game's folders") != std::string::npos)
            ++refusals;
    EXPECT_EQ(refusals, 6) << Log();
}

} // namespace
