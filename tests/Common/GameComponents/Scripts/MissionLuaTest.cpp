/*
 * Runs small Lua scripts through a Mission and checks what they leave behind: globals, stack, log
 * lines and mission flags. The fixture sets a script's text and runs it, then evaluates
 * expressions in the same Lua state and compares them as text. Way points, groups and players come
 * from process-wide managers, so a test fills these before the run that builds the table
 * "mission", and the fixture empties them afterwards. One test pushes that table into a Lua state
 * of its own, to get at the objects behind it.
 */
#include "Common/GameComponents/Scripts/Mission.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/MissionTable.h"
#include "Common/GameComponents/Scripts/WayPoint.h"

namespace {

// A mission whose script runs as a load starts it; the process log takes "_ALERT".
class MissionScript : public ::testing::Test {
protected:
    // The managers are singletons that outlive the test, so what one test adds would show up in
    // the next one's mission table. This body runs before the members are destroyed, so mission_
    // still exists while the managers are emptied.
    ~MissionScript() override {
        managers::WayPointManager::Instance().Clear();
        managers::GroupManager::Instance().Clear();
        managers::ObjectManager::Instance().Reset();
    }

    // May be called more than once in a test: the mission, its request flags and the captured log
    // carry on from one run to the next.
    void Run(const std::wstring& script) {
        mission_.SetScriptText(script);
        mission_.RunScript();
    }

    // The value of a Lua expression in the mission's state, as text ("nil" for nil).
    std::string Eval(const std::string& expression) {
        Lua& lua = mission_.GetLua();
        // Puts the stack back on return, so that evaluating leaves nothing behind and the tests'
        // checks for a stack top of 0 stay meaningful.
        Lua::StackTopGuard guard(lua);
        EXPECT_TRUE(lua.DoString(common::FromAnsi("return tostring(" + expression + ")"), L"e"))
            << expression;
        // The result is converted to a string of its own before the guard's destructor takes the
        // Lua value off the stack.
        return common::ToAnsi(lua.ToString(-1));
    }

    // Declared before mission_, so it is destroyed after it and the capture is still in place
    // while the mission goes away.
    testing_support::LogCapture log_;
    Mission mission_;
};

TEST_F(MissionScript, TheChunkRunsThenPostCreateOnce) {
    // The trace records the order: the chunk writes "chunk", only defines PostCreate, then adds
    // ",end"; ",post" comes last because the function is called after the chunk has finished. The
    // three returned values are there to be dropped from the stack.
    Run(L"trace = 'chunk'\n"
        L"function PostCreate() calls = (calls or 0) + 1 trace = trace .. ',post' end\n"
        L"trace = trace .. ',end'\n"
        L"return 1, 2, 3");
    ASSERT_TRUE(mission_.GetLua().IsOpen());
    EXPECT_EQ(Eval("trace"), "chunk,end,post");
    EXPECT_EQ(Eval("calls"), "1");
    // Neither the chunk's results nor anything of the build stays on the stack.
    EXPECT_EQ(mission_.GetLua().GetTop(), 0);
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(MissionScript, TheTableMissionHoldsTheDifficultyConstantsAndWayPoints) {
    managers::WayPointManager& wayPoints = managers::WayPointManager::Instance();
    wayPoints.Add(scripts::WayPoint{L"Bridge", math::vec3(1.5f, 2.0f, -3.0f), 1});
    wayPoints.Add(scripts::WayPoint{L"Hill", math::vec3(10.0f, 0.0f, 4.0f), 1});
    // Copying the difficulty inside PostCreate shows that the table is already in place when that
    // function is called, not just after the run.
    Run(L"function PostCreate() seen = mission.Difficulty end");

    EXPECT_EQ(Eval("seen"), "1");
    EXPECT_EQ(Eval("mission.Difficulty"), "1");
    // Joining the numbers checks three constants at once: easy is 0, regular 1 and hardcore 2, so
    // the difficulty of 1 above is regular.
    EXPECT_EQ(Eval("mission.easy .. mission.regular .. mission.hardcore"), "012");
    // A way point is an array of x, y and z under its name. Lua writes whole numbers without a
    // fraction, so 2.0 reads "2".
    EXPECT_EQ(Eval("table.concat(mission.Waypoints.Bridge, ' ')"), "1.5 2 -3");
    EXPECT_EQ(Eval("table.concat(mission.Waypoints.Hill, ' ')"), "10 0 4");

    // A snapshot: a way point added afterwards does not show.
    wayPoints.Add(scripts::WayPoint{L"Late", math::vec3(), 1});
    EXPECT_EQ(Eval("mission.Waypoints.Late"), "nil");
}

// The mission's state has the classes of players, groups and objectives: its table holds
// every one of them.
TEST_F(MissionScript, TheMissionsTableHoldsEveryPlayerGroupAndObjective) {
    boost::intrusive_ptr<objects::Player> player(new objects::Player(L"Red"));
    // An id other than 1 shows that ById is keyed by the player's id and not by its place in the
    // list.
    player->Id = 2;
    managers::ObjectManager::Instance().AddPlayer(player);
    boost::intrusive_ptr<scripts::Group> group(new scripts::Group);
    group->Name = L"Tanks";
    managers::GroupManager::Instance().Add(group);
    mission_.GetObjectives().push_back(new scripts::MissionObjective(L"Hold"));
    // The script itself does nothing of interest; the run is needed because it builds the table,
    // and so it comes after everything has been added.
    Run(L"x = 1");

    EXPECT_EQ(Eval("mission.Players.ByName.Red.Id"), "2");
    EXPECT_EQ(Eval("mission.Players.ById[2].Name"), "Red");
    EXPECT_EQ(Eval("mission.Groups.Tanks.Name"), "Tanks");
    EXPECT_EQ(Eval("mission.Objectives.Hold.Name"), "Hold");
    // The constant is reached through the objective itself; 2 is its value for the completed
    // state, not the state of this objective.
    EXPECT_EQ(Eval("mission.Objectives.Hold.completed"), "2");
    mission_.GetObjectives().clear();
}

// In a state that has their classes, each player, group and objective is one script object.
TEST_F(MissionScript, TheTableHoldsTheScriptObjectsOfPlayersGroupsAndObjectives) {
    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    boost::intrusive_ptr<objects::Player> red(new objects::Player(L"Red"));
    red->Id = 2;
    boost::intrusive_ptr<objects::Player> blue(new objects::Player(L"Blue"));
    blue->Id = 5;
    manager.AddPlayer(red);
    manager.AddPlayer(blue);
    boost::intrusive_ptr<scripts::Group> group(new scripts::Group);
    group->Name = L"Tanks";
    managers::GroupManager::Instance().Add(group);
    boost::intrusive_ptr<scripts::MissionObjective> objective(
        new scripts::MissionObjective(L"Hold"));
    mission_.GetObjectives().push_back(objective);

    // A separate state, not the mission's, so that the test decides which classes are registered
    // and can read the objects back directly.
    Lua lua;
    for (const wchar_t* className : {L"Player", L"Group", L"MissionObjective"}) {
        lua.RegisterClass(className, 0);
        // Registering leaves one value on the stack, which must go for the check of an empty stack
        // below to hold.
        lua.Pop(1);
    }
    scripts::PushMissionTable(lua, mission_);
    // Takes the pushed table off the stack as it names it, so a top of 0 next shows that
    // PushMissionTable left the table and nothing else.
    lua.SetGlobal("m");
    ASSERT_EQ(lua.GetTop(), 0);

    // Evaluates an expression and gives the C++ object behind the result, so that the comparisons
    // below are of identity and not of equal names.
    auto objectOf = [&lua](const std::wstring& expression) {
        Lua::StackTopGuard guard(lua);
        EXPECT_TRUE(lua.DoString(L"return " + expression, L"e"));
        return lua.ToObject(-1);
    };
    EXPECT_EQ(objectOf(L"m.Players.ByName.Red"), red);
    EXPECT_EQ(objectOf(L"m.Players.ById[5]"), blue);
    EXPECT_EQ(objectOf(L"m.Groups.Tanks"), group);
    EXPECT_EQ(objectOf(L"m.Objectives.Hold"), objective);
    // One object per player, under both keys.
    ASSERT_TRUE(lua.DoString(L"same = rawequal(m.Players.ByName.Red, m.Players.ById[2])", L"e"));
    lua.GetGlobal("same");
    EXPECT_TRUE(lua.ToBoolean(-1));
    mission_.GetObjectives().clear();
}

TEST_F(MissionScript, AnEmptyScriptLeavesTheMissionWithoutAState) {
    // A first run with a real script opens the state; without it the check that an empty script
    // closes the state would pass trivially.
    Run(L"x = 1");
    ASSERT_TRUE(mission_.GetLua().IsOpen());
    mission_.SetSavedLuaData(std::make_unique<scripts::LuaValue>());

    // An empty script still does the cleaning up: the state of the earlier run is closed and the
    // saved data set since then is released.
    Run(L"");
    EXPECT_FALSE(mission_.GetLua().IsOpen());
    EXPECT_EQ(mission_.GetSavedLuaData(), nullptr);
}

TEST_F(MissionScript, RunningReleasesTheSavedLuaData) {
    mission_.SetSavedLuaData(std::make_unique<scripts::LuaValue>());
    Run(L"x = 1");
    EXPECT_EQ(mission_.GetSavedLuaData(), nullptr);
}

TEST_F(MissionScript, ScriptErrorsAreReportedAndStopNothing) {
    // This chunk does not even compile, yet the state stays open and holds the mission table.
    Run(L"x = = 1");
    EXPECT_TRUE(mission_.GetLua().IsOpen());
    EXPECT_EQ(Eval("type(mission)"), "table");

    // PostCreate is defined before the chunk fails on its second line, so it is still called and
    // fails in turn: "early" is logged first, then "late".
    Run(L"function PostCreate() error('late') end\nerror('early')");
    EXPECT_EQ(mission_.GetLua().GetTop(), 0);

    const std::vector<std::string> lines = log_.Lines();
    ASSERT_EQ(lines.size(), 3u);
    // Only the position at the start is compared, as the rest of a syntax error is Lua's own
    // wording. The two errors below carry the scripts' own text and are compared whole.
    EXPECT_EQ(lines[0].rfind("[string \"Mission\"]:1:", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "[string \"Mission\"]:2: early");
    EXPECT_EQ(lines[2], "[string \"Mission\"]:1: late");
}

TEST_F(MissionScript, ReleaseLuaAsksTheMissionToRelease) {
    Run(L"x = 1");
    // An ordinary run must not set the request, or the check after the second run would prove
    // nothing.
    EXPECT_FALSE(mission_.IsReleaseRequested());
    Run(L"ReleaseLua()");
    EXPECT_TRUE(mission_.IsReleaseRequested());
}

TEST_F(MissionScript, TheStateIsRestricted) {
    // Tries to turn a function dumped to bytecode back into a chunk; nothing loadable comes of it,
    // so the global reads as nil.
    Run(L"dumped = loadstring(string.dump(function() end))");
    EXPECT_EQ(Eval("dumped"), "nil");
    EXPECT_EQ(Eval("package.loadlib"), "nil");
    EXPECT_EQ(Eval("SetProfilingLog"), "nil");
    EXPECT_EQ(Eval("package.path"), "Scripts/?.lua");
    // Exactly one line in the whole test: looking up the absent functions above only gives nil and
    // logs nothing.
    EXPECT_EQ(log_.Lines(), std::vector<std::string>{"Incorrect argument"});
}

} // namespace
