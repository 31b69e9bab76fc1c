// Mission scripts written to hurt, loaded and saved by the built tool: whatever a script does to
// its objects and to its own state, the mission loads, saves, and lets go of everything it held
// when the next load releases it (the sanitizer build reports anything left at exit).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/ConsoleToolFixture.h"
#include "e2e/MissionFolderFixture.h"
#include "e2e/MissionScripts.h"
#include "e2e/UnitModelFixtures.h"

namespace {

using namespace e2e_testing;

const char* const kHostileDescs = R"(
unit("Trigger", "Triggers/mark.dsc", {})
unit("Soldier", "Units/rifleman.dsc", { Name = "Rifleman", Health = 10,
  ModelName = "soldier.xmdl" })
unit("Tank", "Units/panzer.dsc", { Name = "Panzer", Health = 120, Passengers = 1,
  PassengersDescriptors = seats(1) })
)";

// A tank and a rifleman of the Axis, made by the script before its statements.
const char* const kTankAndRifleman =
    "local tank = CreateObject('Units/panzer.dsc', 'Axis', {0, 0, 0})\n"
    "local rifle = CreateObject('Units/rifleman.dsc', 'Axis', {4, 0, 4})\n";

class HostileMissionScript : public ConsoleTool {
protected:
    void SetUp() override {
        ConsoleTool::SetUp();
        for (const char* folder : {"Descs/Units", "Descs/Triggers", "Models"})
            fs::create_directories(dir_ / "Media" / folder);
        Write("Media/Models/soldier.xmdl", SoldierModel());
        Write("descs.lua",
              std::string("local binary = false\n") + kUnitDescHelpersLua + kHostileDescs);
        ASSERT_EQ(0, Run({"./descs.lua"})) << Log();
    }

    fs::path Mission() const { return dir_ / "Media/Missions/Single/m"; }

    // Runs the console script on a fresh mission with the script; the lines logged, the tool's
    // own left out. A leak the sanitizer build reports at exit fails the run.
    std::vector<std::string> RunMission(const std::string& missionScript,
                                        const std::string& console) {
        fs::remove_all(dir_ / "Media/Missions");
        MissionParts parts;
        parts.Script = missionScript;
        WriteMissionFolder(Mission(), parts);
        fs::remove(dir_ / "HV3Console.log");
        Write("t.lua", console);
        EXPECT_EQ(0, Run({"./t.lua"})) << ReadFileBytes(dir_ / "stderr.txt");
        std::vector<std::string> reports;
        for (const std::string& line : LogLines())
            if (line.find("HV3Console") == std::string::npos) reports.push_back(line);
        return reports;
    }
};

// Statements after which the mission's objects held each other, or their script objects held
// them, past the mission's release: each later load leaked them with their descs and models.
const char* const kHoldingStatements[] = {
    "tank:AttackObject(rifle) rifle:AttackObject(tank)",
    "rifle:Board(rifle)",
    "GetGroup('Alpha'):Board(tank, tank)",
    "getmetatable(GetPlayer(1))._Class = false",
};

TEST_F(HostileMissionScript, TheNextLoadFreesEveryObjectWhateverTheScriptDid) {
    for (const char* statement : kHoldingStatements) {
        SCOPED_TRACE(statement);
        const std::string script = std::string(kTankAndRifleman) + statement + "\n";
        EXPECT_EQ(RunMission(script, "console.LoadMission(1, 'm')\nconsole.LoadMission(1, 'm')\n"),
                  std::vector<std::string>());
    }
}

// Errors of the script's own code run after its chunk: finalizers that fail in the full
// collection after the chunk or after "PostCreate", and the lookup of "PostCreate" itself. Each
// is reported as the script's other errors are, and the mission stays loaded and saves.
struct LateError {
    const char* statement;
    const char* report; // null: the error value is no text, and "_ALERT" logs none
};
const LateError kLateErrors[] = {
    {"drop(function() error('thrown') end)", "[string \"Mission\"]:2: thrown"},
    {"drop(function() coroutine.yield() end)",
     "attempt to yield across metamethod/C-call boundary"},
    {"drop(function() error(setmetatable({}, {__tostring = function() error('x') end})) end)",
     nullptr},
    {"function PostCreate() drop(function() error('late') end) end",
     "[string \"Mission\"]:2: late"},
    {"setmetatable(_G, {__index = function(_, key) error('no ' .. key) end})",
     "[string \"Mission\"]:2: no PostCreate"},
};

TEST_F(HostileMissionScript, ErrorsAfterTheChunkAreReportedAndTheMissionLoadsAndSaves) {
    for (const LateError& late : kLateErrors) {
        SCOPED_TRACE(late.statement);
        const std::string script =
            "local function drop(gc) getmetatable(newproxy(true)).__gc = gc end\n" +
            std::string(late.statement) + "\n";
        std::vector<std::string> expected;
        if (late.report != nullptr) expected.push_back(late.report);
        EXPECT_EQ(RunMission(script, "console.LoadMission(1, 'm')\nconsole.SaveMission()\n"),
                  expected);
        // The save made its backup.
        EXPECT_TRUE(fs::exists(Mission() / "edit/mission.bak"));
    }
}

} // namespace
