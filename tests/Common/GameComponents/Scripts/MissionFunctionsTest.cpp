// The functions of the table "mission" as a mission's script calls them: the camera, the lists,
// objective combinations, bonus orders and messages; and what the mission's state refuses.
#include "Common/GameComponents/Scripts/Mission.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"
#include "Common/GameComponents/Scripts/MessageTable.h"
#include "Common/Network/NetReplayer.h"
#include "MissionScriptEval.h"

namespace {

// The screen messages the process's message table hands on: (text, colour).
class MfScreenOutput : public MessageTable::Output {
public:
    // The vector is borrowed, not copied: it has to live for as long as messages can arrive here.
    explicit MfScreenOutput(std::vector<std::pair<std::wstring, std::uint32_t>>& shown)
        : shown_(shown) {}
    // Plain messages carry no colour and are kept with 0, in the same list as the coloured ones,
    // so a test can check the order in which both kinds arrive.
    void Message(const std::wstring&, const std::wstring&, const std::wstring& text,
                 std::int32_t) override {
        shown_.emplace_back(text, 0u);
    }
    void ScreenMessage(const std::wstring&, const std::wstring& text, float,
                       std::uint32_t color) override {
        shown_.emplace_back(text, color);
    }

private:
    std::vector<std::pair<std::wstring, std::uint32_t>>& shown_;
};

// A started mission with the players "Axis" (1) and "Reds" (2, current), whose script keeps
// what reaches "_ALERT"; chunks run in its state as "t".
class MissionFunctions : public ::testing::Test {
protected:
    // The players are in place before the script runs. Each gets its Id before it is added, since
    // GetPlayer(2) looks it up by that number.
    MissionFunctions() {
        managers::ObjectManager& manager = managers::ObjectManager::Instance();
        for (const auto& [id, name] : {std::pair<int, const wchar_t*>{1, L"Axis"}, {2, L"Reds"}}) {
            boost::intrusive_ptr<objects::Player> player(new objects::Player(name));
            player->Id = id;
            manager.AddPlayer(player);
        }
        manager.SetCurrentPlayer(manager.GetPlayer(2));
        // The helper pack puts the number of results before the results themselves. That tells a
        // function which returned nothing (0) from one which returned nil (1), a difference a
        // plain assignment hides.
        mission_.SetScriptText(L"alerts = {}\n"
                               L"function _ALERT(text) alerts[#alerts + 1] = text end\n"
                               L"function pack(...) return select('#', ...), ... end\n");
        mission_.RunScript();
    }
    // The replay mode, the message table, the events and the object manager belong to the process
    // and outlive the fixture, so they are put back here or the next test would inherit them. The
    // Lua state is closed before the manager drops its players.
    ~MissionFunctions() override {
        network::NetReplayer::Instance().SetMode(network::NetReplayer::Idle);
        MessageTable::Instance().SetOutput(nullptr);
        MessageTable::Instance().GetEntries().clear();
        ScriptEventStore::Instance().Clear();
        mission_.GetLua().Close();
        managers::ObjectManager::Instance().Reset();
    }

    // "" when the chunk ran, else its error.
    std::string Run(const std::string& chunk) {
        Lua& lua = mission_.GetLua();
        const Lua::StackTopGuard guard(lua);
        // Old alerts are dropped, so the last entry read on failure comes from this chunk. The
        // list stays until the next Run, and a test may look into it even after a chunk that
        // succeeded.
        lua.DoString(L"alerts = {}", L"setup");
        // The chunk name shows up in Lua's messages, which is why the tests expect errors to start
        // with [string "t"] and a line number.
        if (lua.DoString(common::FromAnsi(chunk), L"t")) return std::string();
        return Eval("alerts[#alerts]");
    }
    // Gives the value as text, whatever its type: numbers compare as "2" and a missing value as
    // "nil".
    std::string Eval(const std::string& expression) {
        return mission_testing::EvalInMission(mission_, expression);
    }

    Mission mission_;
};

TEST_F(MissionFunctions, WrongArgumentsRaiseAtTheScriptsLine) {
    // Besides missing and mistyped arguments the list holds numbers that are not finite: in Lua
    // 0/0 gives NaN and 1/0 infinity, and both are refused as an angle, a distance or a duration.
    const char* const calls[] = {
        "mission.CameraAt()",
        "mission.CameraAt({1, 2, 3}, 0/0, 30, 100)",
        "mission.CameraAt({1, 2, 3}, 45, 30, 1/0)",
        "mission.CameraAt({1, 2, 3}, 45, 30, 100, 0/0)",
        "mission.CameraAt({1, 2, 3}, 45, 30)",
        "mission.CameraAt2({{0, 0, 0}, {0, 0, 1}}, 1)",
        "mission.CameraAt2({{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, 1/0)",
        "mission.CameraRestore({{0, 0, 0}, {0, 0, 1}, 5})",
        "mission.CreateObjectiveCombo(5)",
        "mission.AddBonus(2, 6)",
        "mission.AddBonus(2)",
        "mission.RemoveBonus(2, 'x')",
        "mission.OutMessage('1')",
        "mission.OutScreenMessage(1, 2)",
        "mission.OutTwoScreenMessages(1, 2, 3, 4)",
    };
    for (const char* call : calls)
        EXPECT_EQ(Run(std::string("x = 1\n") + call), "[string \"t\"]:2: Incorrect argument")
            << call;
    // A value of the wrong kind where an object is wanted has its own message, also when it sits
    // inside a list.
    EXPECT_EQ(Run("mission.CameraFollow(5)"), "[string \"t\"]:1: incorrect object");
    EXPECT_EQ(Run("mission.CreateObjectiveCombo({5})"), "[string \"t\"]:1: incorrect object");
    // The AddBonus and RemoveBonus calls refused above must not have left an order behind.
    EXPECT_TRUE(mission_.GetBonusOrders().empty());
}

TEST_F(MissionFunctions, CameraAtOrbitsAtOnceOrMovesOverTheSeconds) {
    map::MapCamera& camera = mission_.GetCamera();
    map::MapCamera expected = camera;
    // The script gives degrees and the camera takes radians: 45 * 0.017453292 is about 0.7854. The
    // results are compared exactly, so a slightly different factor could fail the test.
    expected.SetOrbit(math::vec3(1, 2, 3), 45 * 0.017453292f, 30 * 0.017453292f, 100);
    expected.Update();
    // Cleared by hand, so that finding the flag set afterwards can be put down to the call.
    mission_.SetCameraChanged(false);
    ASSERT_EQ(Run("mission.CameraAt(1, 2, 3, 45, 30, 100)"), "");
    EXPECT_EQ(camera.Eye, expected.Eye);
    EXPECT_EQ(camera.Dir, expected.Dir);
    EXPECT_EQ(camera.GetMotionMode(), map::MapCamera::Free);
    EXPECT_TRUE(mission_.IsCameraChanged());

    // The position may also come as one table. The extra last argument is the time in seconds,
    // kept as its inverse: 1 / 2 = 0.5.
    ASSERT_EQ(Run("mission.CameraAt({5, 0, 5}, 45, 30, 100, 2)"), "");
    EXPECT_EQ(camera.Eye, expected.Eye) << "the move has only begun";
    EXPECT_EQ(camera.GetMotionMode(), map::MapCamera::MovingToView);
    EXPECT_FLOAT_EQ(camera.GetInverseDuration(), 0.5f);
}

// What CameraSave gave, CameraRestore puts back, ending the move under way.
TEST_F(MissionFunctions, CameraRestoreOfCameraSaveLeavesTheCameraWhereItWas) {
    map::MapCamera& camera = mission_.GetCamera();
    // The variable saved is a global on purpose: a local would be gone when the later chunks run.
    ASSERT_EQ(Run("mission.CameraAt(1, 2, 3, 45, 30, 100) saved = mission.CameraSave()"), "");
    const math::vec3 eye = camera.Eye;
    const math::vec3 dir = camera.Dir;
    // A move to a view far away is started, so a restore that did not end it would be caught by
    // the mode check.
    ASSERT_EQ(Run("mission.CameraAt2({{50, 60, 70}, {0, -1, 0}, {0, 0, 1}}, 3)"), "");
    ASSERT_EQ(camera.GetMotionMode(), map::MapCamera::MovingToView);
    ASSERT_EQ(Run("mission.CameraRestore(saved)"), "");
    EXPECT_EQ(camera.GetMotionMode(), map::MapCamera::Free);
    EXPECT_NEAR(math::Length(camera.Eye - eye), 0.0f, 1e-4f);
    EXPECT_NEAR(math::Length(camera.Dir - dir), 0.0f, 1e-6f);
    // Three vectors, with three numbers in the first and in the third, joined as text: "3" .. "3"
    // .. "3".
    EXPECT_EQ(Eval("#saved .. #saved[1] .. #saved[3]"), "333");
}

TEST_F(MissionFunctions, ThePlaybackModeLeavesTheCameraToTheReplay) {
    network::NetReplayer::Instance().SetMode(network::NetReplayer::Playback);
    const math::vec3 eye = mission_.GetCamera().Eye;
    // The call without arguments raises an error in normal play but passes here, so the mode is
    // checked before the arguments. CameraSave gives no result at all, hence a count of 0.
    ASSERT_EQ(Run("mission.CameraAt(1, 2, 3, 45, 30, 100)\n"
                  "mission.CameraAt()\n"
                  "mission.CameraLock(true)\n"
                  "n = pack(mission.CameraSave())"),
              "");
    EXPECT_EQ(Eval("n"), "0");
    EXPECT_EQ(mission_.GetCamera().Eye, eye);
    EXPECT_FALSE(mission_.IsCameraLocked());
}

TEST_F(MissionFunctions, TheCameraLockSetsTheSpeedOfTheMissionsClock) {
    // A speed unlike the normal one is set, so the lock can be seen to take it from the game's
    // clock. Unlocking returns the mission's timer to NORMAL_SPEED, not to 64.
    GameTimer::Instance().GetClock().SetSpeed(64);
    // Without an argument the call locks; it takes an explicit false to unlock.
    ASSERT_EQ(Run("mission.CameraLock()"), "");
    EXPECT_TRUE(mission_.IsCameraLocked());
    EXPECT_EQ(mission_.GetTimer().GetSpeed(), 64);
    ASSERT_EQ(Run("mission.CameraLock(false)"), "");
    EXPECT_FALSE(mission_.IsCameraLocked());
    EXPECT_EQ(mission_.GetTimer().GetSpeed(), common::Timer::NORMAL_SPEED);
    // The destructor of the fixture does not reset this clock, so the test does it itself.
    GameTimer::Instance().GetClock().SetSpeed(common::Timer::NORMAL_SPEED);
}

TEST_F(MissionFunctions, BonusOrdersFollowThePlayerTheTypeAndTheCount) {
    // Not a player: RemoveBonus adds nothing for it.
    mission_.GetObjectives().push_back(new scripts::MissionObjective(L"a"));
    struct Order {
        std::int32_t code, player, type, parameter;
    };
    // A player may be given by id, name or object; one that is not found still answers true but
    // adds no order. Code 43 adds and 44 removes. For AddBonus the fourth argument is the count: 3
    // gives three equal orders, 0 gives none and no result, and text counts as one. The parameter
    // is kept for type 6, where 4.4 becomes 4; the other types tried here record -1.
    const struct {
        const char* call;
        const char* answer; // the number of results, then the result
        std::vector<Order> orders;
    } cases[] = {
        {"mission.AddBonus('Nobody', 1)", "1 true", {}},
        {"mission.AddBonus(2, 1, 0, 3)",
         "1 true",
         {{43, 2, 1, -1}, {43, 2, 1, -1}, {43, 2, 1, -1}}},
        {"mission.AddBonus(2, 1, 0, 0)", "0 nil", {}},
        {"mission.AddBonus(2, 6, 4.4)", "1 true", {{43, 2, 6, 4}}},
        {"mission.AddBonus(mission.Players.ByName.Axis, 2)", "1 true", {{43, 1, 2, -1}}},
        {"mission.AddBonus('Reds', 3, 'x', 'y')", "1 true", {{43, 2, 3, -1}}},
        {"mission.AddBonus(0, 1)", "1 true", {}},
        {"mission.RemoveBonus(true, 1)", "1 true", {}},
        {"mission.RemoveBonus(mission.GetObjectiveList().a, 1)", "1 true", {}},
        {"mission.RemoveBonus('Reds', 6, 9)", "1 true", {{44, 2, 6, 9}}},
        {"mission.RemoveBonus(mission.Players.ById[1], 1, 0)", "1 true", {{44, 1, 1, -1}}},
    };
    for (const auto& c : cases) {
        // Orders pile up from call to call, so each case starts from an empty list.
        mission_.GetBonusOrders().clear();
        ASSERT_EQ(Run(std::string("n, r = pack(") + c.call + ")"), "") << c.call;
        EXPECT_EQ(Eval("n .. ' ' .. tostring(r)"), c.answer) << c.call;
        const std::vector<BonusOrder>& orders = mission_.GetBonusOrders();
        ASSERT_EQ(orders.size(), c.orders.size()) << c.call;
        for (std::size_t i = 0; i < orders.size(); ++i) {
            EXPECT_EQ(orders[i].Code, c.orders[i].code) << c.call;
            EXPECT_EQ(orders[i].PlayerId, c.orders[i].player) << c.call;
            EXPECT_EQ(orders[i].BonusType, c.orders[i].type) << c.call;
            EXPECT_EQ(orders[i].Parameter, c.orders[i].parameter) << c.call;
            // The bitwise or is 0 only if all three reserved fields are 0.
            EXPECT_EQ(orders[i].Reserved[0] | orders[i].Reserved[1] | orders[i].Reserved[2], 0);
        }
    }
    mission_.GetObjectives().clear();
}

// The list is never emptied: a count beyond any use fails instead of filling memory.
TEST_F(MissionFunctions, ABonusCountAboveAThousandFailsAndAddsNothing) {
    // 5000 is refused and 1000, the limit itself, is accepted. The refusal is no Lua error: the
    // chunk goes on to its second line and Run returns an empty text, while the reason goes to the
    // alerts.
    ASSERT_EQ(Run("n = pack(mission.AddBonus(2, 1, 0, 5000))\n"
                  "m = pack(mission.AddBonus(2, 1, 0, 1000))"),
              "");
    EXPECT_EQ(Eval("n"), "0");
    const std::string alert = Eval("alerts[1]");
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(alert.rfind("AddBonus: Error in Lua(", 0), 0u) << alert;
    EXPECT_NE(alert.find("Bonus count 5000 above 1000)"), std::string::npos) << alert;
    EXPECT_EQ(Eval("m"), "1");
    // Exactly 1000 orders: the refused call added not even a part of its count.
    EXPECT_EQ(mission_.GetBonusOrders().size(), 1000u);
}

TEST_F(MissionFunctions, ColourTextsAreReadAsTheCLibraryReadsThem) {
    std::vector<std::pair<std::wstring, std::uint32_t>> shown;
    MessageTable& table = MessageTable::Instance();
    table.SetOutput(std::make_unique<MfScreenOutput>(shown));
    MessageData entry;
    entry.ID = 7;
    entry.NonLocale = L"Hold";
    table.GetEntries().push_back(entry);
    // The rules are those of strtoul with base 0 and a 32-bit result. 0x means hexadecimal and a
    // leading 0 octal, so "010" is 8; reading stops at the first foreign character, so "12ab" is
    // 12. Too large a value stays at the maximum: "0x100000000" gives 0xFFFFFFFF, not 0. A minus
    // sign wraps round, so "-2" is 0xFFFFFFFE, and text without a number gives 0.
    const struct {
        const char* text;
        std::uint32_t color;
    } cases[] = {
        {"0xFF00FF00", 4278255360u},
        {"12ab", 12u},
        {"", 0u},
        {"none", 0u},
        {"0x1FFFFFFFF", 0xFFFFFFFFu},
        {"0x100000000", 0xFFFFFFFFu},
        {"010", 8u},
        {" -1", 0xFFFFFFFFu},
        {"-2", 0xFFFFFFFEu},
        {"+-2", 0u},
    };
    for (const auto& c : cases) {
        shown.clear();
        ASSERT_EQ(Run(std::string("mission.OutScreenMessage(7, 3, '") + c.text + "')"), "");
        ASSERT_EQ(shown.size(), 1u) << c.text;
        EXPECT_EQ(shown[0].second, c.color) << c.text;
    }
    shown.clear();
    // The two texts reach the output as one message joined by a space, with 0x10 read as 16.
    // OutMessage takes the plain route, so the list holds two entries and not three.
    ASSERT_EQ(Run("mission.OutTwoScreenMessages(7, 7, 2, '0x10') mission.OutMessage(7)"), "");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], std::make_pair(std::wstring(L"Hold Hold"), 16u));
    EXPECT_EQ(shown[1].first, L"Hold");
}

TEST_F(MissionFunctions, ListsAndObjectiveCombinations) {
    std::vector<boost::intrusive_ptr<scripts::MissionObjective>>& objectives =
        mission_.GetObjectives();
    objectives.push_back(new scripts::MissionObjective(L"b"));
    objectives.push_back(new scripts::MissionObjective(L"a"));
    EXPECT_EQ(Eval("#mission.GetPlayerList() .. mission.GetPlayerList()[2].Name"), "2Reds");
    // An empty table is expected, not nil: next would raise an error on nil.
    EXPECT_EQ(Eval("next(mission.GetGroupList())"), "nil");
    // Four calls leave two combinations. The second names the same objectives as the first, in
    // another order and under other keys, and adds nothing; neither does the empty table.
    ASSERT_EQ(Run("local o = mission.GetObjectiveList()\n"
                  "mission.CreateObjectiveCombo({o.b, o.a})\n"
                  "mission.CreateObjectiveCombo({x = o.a, y = o.b})\n"
                  "mission.CreateObjectiveCombo({})\n"
                  "mission.CreateObjectiveCombo({o.b})"),
              "");
    auto& combos = mission_.GetObjectiveCombos();
    ASSERT_EQ(combos.size(), 2u);
    ASSERT_EQ(combos[0].size(), 2u);
    // The order a, b follows neither the script's first table nor the objective list, both of
    // which have b in front.
    EXPECT_EQ(combos[0][0]->Name, L"a");
    EXPECT_EQ(combos[0][1]->Name, L"b");
    EXPECT_EQ(combos[1].size(), 1u);
    combos.clear();
    objectives.clear();
}

// A mission's state loads no precompiled chunk: a dumped function is a string like any other,
// and a function value set as an event comes back as a function because it was dumped here.
TEST_F(MissionFunctions, EventsCarryValuesButNoForeignCode) {
    ASSERT_EQ(Run("local function f(x) return x * 2 end\n"
                  "SetEvent('dumped', string.dump(f))\n"
                  "SetEvent('f', f)\n"
                  "SetEvent('t', {1, {2}})"),
              "");
    EXPECT_EQ(Eval("type(GetEvent('dumped'))"), "string");
    // A state that accepted dumped code would return a function here; nil means that loadstring
    // refused the string.
    EXPECT_EQ(Eval("loadstring(GetEvent('dumped'))"), "nil");
    // The function still works after its trip through the event store: 21 * 2 = 42. The next line
    // checks that a nested table keeps its inner values too.
    EXPECT_EQ(Eval("GetEvent('f')(21)"), "42");
    EXPECT_EQ(Eval("GetEvent('t')[2][1]"), "2");
}

} // namespace
