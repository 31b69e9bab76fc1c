// The script class "MissionObjective": properties, transitions, the screen log line and the
// errors a script gets.
#include <string>
#include <vector>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/GameObjects/ScriptWorld.h"
#include "Common/GameComponents/Scripts/MissionObjective.h"
#include "Common/GameComponents/Scripts/ScriptClasses.h"

#include <gtest/gtest.h>

namespace {

using scripts::MissionObjective;

// Gives each test a fresh objective that both C++ and the script work on. A test sets fields
// directly and reads them through Lua, or runs statements and looks at the fields, so both
// directions of the binding are covered.
class ObjectiveScript : public script_testing::ScriptWorld {
protected:
    // The scripts see the objective as "o" and two players as "axis" (player 1, alliance 1) and
    // "reds" (player 2, alliance 2), as the expected holders in the transitions show.
    ObjectiveScript() : objective_(new MissionObjective(L"Hill")) {
        RegisterScriptClasses(state_.GetLua());
        Bind("o", objective_);
        Bind("axis", axis_);
        Bind("reds", reds_);
    }

    // The objective's state and holders: "state p a cp ca timer".
    std::string Holders() const {
        // Puts the state and everything that may change with it into one string, so that a single
        // comparison also catches a field that changed when it should not.
        const MissionObjective& o = *objective_;
        return std::to_string(o.State) + " " + std::to_string(o.PlayerId) + " " +
               std::to_string(o.AllianceId) + " " + std::to_string(o.CurrentPlayerId) + " " +
               std::to_string(o.CurrentAllianceId) + " " + std::to_string(o.Timer);
    }

    boost::intrusive_ptr<MissionObjective> objective_;
};

TEST_F(ObjectiveScript, PropertiesShowTheObjectiveAndTakeStatePositionAndTimeout) {
    // Timers are whole tenths of a second in the object and seconds in a script: 35 reads as 3.5.
    objective_->Timer = 35;
    objective_->CurrentPlayerId = 2;
    objective_->CurrentAllianceId = 2;
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"o.Name", "Hill"},
        {"o.NameId", "-1"},
        {"o.PlayerId .. o.Alliance", "00"},
        {"o.CurrentPlayerId .. o.CurrentAlliance", "22"},
        {"o.Timer", "3.5"},
        {"o.State", "0"},
        {"o.Position", "nil"},
        {"o.Timeout", "0"},
        {"o.active .. o.disabled .. o.completed .. o.failed .. o.proceeding", "01234"},
        {"o.Unknown", "nil"},
    };
    // Several rows join values with "..", so "22" is player 2 and alliance 2, and "01234" lists
    // the five state constants in order.
    for (const auto& c : cases)
        EXPECT_EQ(state_.Eval(c.expression), c.value) << c.expression;

    // Writes go the other way: 3.5 seconds are stored as 35 tenths, and the constant "failed"
    // arrives as state 3. A name the class does not know, such as Tag, is kept with the object
    // instead of being refused.
    EXPECT_EQ(state_.Run("o.Timeout = 3.5\no.Position = {1, 2, 3}\no.State = o.failed\n"
                         "o.Tag = 'kept'"),
              "");
    EXPECT_EQ(objective_->Timeout, 35);
    EXPECT_EQ(state_.Eval("o.Timeout"), "3.5");
    EXPECT_EQ(state_.Eval("table.concat(o.Position, ' ')"), "1 2 3");
    EXPECT_EQ(objective_->State, 3);
    EXPECT_EQ(state_.Eval("o.Tag"), "kept");
    // Assigning nil takes the position away, which must also clear its flag and not just the
    // value.
    EXPECT_EQ(state_.Run("o.Position = nil"), "");
    EXPECT_EQ(state_.Eval("o.Position"), "nil");
    EXPECT_EQ(objective_->Flags & MissionObjective::PositionSet, 0);
}

TEST_F(ObjectiveScript, WrongArgumentsStopTheScriptAtItsLine) {
    const struct {
        const char* statement;
        const char* error;
    } cases[] = {
        {"o.Name = 'Ridge'", "write protected value(Name)"},
        {"o.Timer = 1", "write protected value(Timer)"},
        {"o.Position = {1, 2}", "Incorrect argument"},
        {"o.Position = 1", "Incorrect argument"},
        {"o.Timeout = 0/0", "Incorrect argument"},
        {"o.Timeout = 1e30", "Incorrect argument"},
        {"o.Timeout = '1'", "Incorrect argument"},
        {"o.State = 5", "Incorrect argument"},
        {"o:SetState(-1)", "Incorrect argument"},
        {"o:SetState('2')", "Incorrect argument"},
        {"o:Complete()", "Incorrect argument"},
        {"o:IsFailed()", "Incorrect argument"},
        {"o:Proceed({})", "incorrect object"},
        {"o.Flush(5)", "incorrect object"},
        {"o.Flush(axis)", "incorrect object"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(state_.Run(std::string("local x = 1\n") + c.statement + "\n"),
                  std::string("[string \"t\"]:2: ") + c.error)
            << c.statement;
    }
    // After all the refused statements the objective is as new: each was turned down before it
    // changed anything.
    EXPECT_EQ(Holders(), "0 0 0 0 0 0");
    EXPECT_EQ(objective_->Timeout, 0);
}

// Each row runs a statement on the objective as the previous rows left it.
TEST_F(ObjectiveScript, TransitionsFollowTheStatementsOneAfterAnother) {
    const struct {
        const char* statement;
        const char* result;
        const char* holders;
    } steps[] = {
        {"o:Complete('Axis')", "true", "2 1 1 1 1 0"}, // no timeout: at once
        {"o:IsCompleted()", "true", "2 1 1 1 1 0"},
        {"o:IsCompleted(1)", "true", "2 1 1 1 1 0"},
        {"o:IsCompleted(reds)", "false", "2 1 1 1 1 0"},
        {"o:IsFailed(reds)", "true", "2 1 1 1 1 0"},
        {"o:IsFailed(axis)", "false", "2 1 1 1 1 0"},
        {"o:Disable()", "true", "1 0 0 0 0 0"},
        {"o:Proceed(axis)", "false", "1 0 0 0 0 0"},
        {"o:Activate()", "true", "0 0 0 0 0 0"},
        {"(function() o.Timeout = 2 return o:Proceed(reds) end)()", "true", "4 0 0 2 2 20"},
        {"(function() o:Proceed(axis) return o.Timer end)()", "2", "4 0 0 1 1 20"},
        {"o:Proceed(1)", "true", "4 0 0 1 1 20"}, // same alliance: the timer runs on
        {"o:Flush()", "true", "0 0 0 0 0 0"},
        {"o:Flush()", "false", "0 0 0 0 0 0"},
        {"o:Fail()", "true", "3 0 0 0 0 0"},
        {"o:IsFailed(axis)", "true", "3 0 0 0 0 0"},
        {"o:Reset()", "true", "0 0 0 0 0 0"},
        {"o:SetState(o.completed)", "nil", "2 0 0 0 0 0"},
    };
    // The rows cannot be reordered or run alone. With a timeout of 2, for example, reds proceeding
    // gives a timer of 20; axis, of another alliance, then takes over as current holder, and the
    // script reads the timer as 2 seconds.
    for (const auto& step : steps) {
        // Eval takes an expression, so a row that needs an assignment first wraps it in a function
        // called on the spot. A method without a result, such as SetState, reads as "nil".
        EXPECT_EQ(state_.Eval(step.statement), step.result) << step.statement;
        // Checked after each row, even for mere questions such as IsCompleted, which must leave
        // the holders alone.
        EXPECT_EQ(Holders(), step.holders) << step.statement;
    }
}

TEST_F(ObjectiveScript, ScreenLogShowsTheObjectiveAndNoNameForAStateOffTheList) {
    // Starts capturing only here, so the lines compared at the end are the two this test causes.
    testing_support::LogCapture log;
    objective_->State = 4;
    objective_->CurrentPlayerId = 2;
    objective_->CurrentAllianceId = 2;
    // The log shows the raw tenths, t(17), unlike the script property, which would give 1.7.
    objective_->Timer = 17;
    EXPECT_EQ(state_.Run("o:ScreenLog()"), "");
    objective_->State = 7; // as a file may hold it
    EXPECT_EQ(state_.Run("o:ScreenLog()"), "");
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{
                  "ScreenLog: \tHill: proceeding, cur_p(2), cur_a(2), p(0), a(0), t(17)",
                  "ScreenLog: \tHill: , cur_p(2), cur_a(2), p(0), a(0), t(17)"}));
}

} // namespace
