// Mission scripts written to hurt, loaded and saved by the built tool: whatever a script does to
// its objects and to its own state, the mission loads, saves, and lets go of everything it held
// when the next load releases it (the sanitizer build reports anything left at exit).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/ScriptedMissionFixture.h"

namespace {

using namespace e2e_testing;

using HostileMissionScript = ScriptedMission;

// A truck and a rifleman of the Axis, made by the script before its statements.
const char* const kTruckAndRifleman =
    "local truck = CreateObject('Units/truck.dsc', 'Axis', {0, 0, 0})\n"
    "local rifle = CreateObject('Units/rifleman.dsc', 'Axis', {4, 0, 4})\n";

// Statements after which the mission's objects held each other, or their script objects held
// them, past the mission's release: each later load leaked them with their descs and models.
const char* const kHoldingStatements[] = {
    "truck:AttackObject(rifle) rifle:AttackObject(truck)",
    "rifle:Board(rifle)",
    "GetGroup('Alpha'):Board(truck, truck)",
    "getmetatable(GetPlayer(1))._Class = false",
};

TEST_F(HostileMissionScript, TheNextLoadFreesEveryObjectWhateverTheScriptDid) {
    for (const char* statement : kHoldingStatements) {
        SCOPED_TRACE(statement);
        MakeMission(std::string(kTruckAndRifleman) + statement + "\n");
        EXPECT_EQ(Reports("console.LoadMission(1, 'm')\nconsole.LoadMission(1, 'm')\n"),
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
        MakeMission("local function drop(gc) getmetatable(newproxy(true)).__gc = gc end\n" +
                    std::string(late.statement) + "\n");
        std::vector<std::string> expected;
        if (late.report != nullptr) expected.push_back(late.report);
        EXPECT_EQ(Reports("console.LoadMission(1, 'm')\nconsole.SaveMission()\n"), expected);
        // The save made its backup.
        EXPECT_TRUE(fs::exists(Mission() / "edit/mission.bak"));
    }
}

} // namespace
