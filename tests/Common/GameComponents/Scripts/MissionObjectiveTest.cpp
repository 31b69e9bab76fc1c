/*
 * Checks the mission objective in two ways. Its stored form is compared with fixture files, binary
 * and XML: a known list is saved, matched byte for byte, read back and saved again, and damaged
 * copies must be refused with an archive exception. Its behaviour is checked on objectives made in
 * place: how Proceed completes or starts a timer, depending on the timeout, the alliance and the
 * state, and which sound scheme a completion asks for. The archive types must be registered before
 * the first load or save.
 */
#include "Common/GameComponents/Scripts/MissionObjective.h"

#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/Scripts/ScriptArchiveTypes.h"

#include "../RecordForms.h"
#include "Common/BaseComponents/Debug/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using scripts::MissionObjective;
using ObjectivePtr = boost::intrusive_ptr<MissionObjective>;
using Objectives = std::vector<ObjectivePtr>;

void EnsureObjectivesRegistered() {
    // A static local is initialised once, so the types are registered on the first call and later
    // calls cost nothing. Each test that touches an archive can call this without caring which
    // test runs first.
    static const bool registered = (scripts::RegisterArchiveTypes(), true);
    (void)registered;
}

// The objectives of the fixtures objectives.hex and objectives.xml.
Objectives FixtureObjectives() {
    // Every value here is also in the fixture files; changing one means changing both files too.
    ObjectivePtr bridge(new MissionObjective(L"Bridge"));
    // Goes through the setter because that also marks the position as set; the flag is expected
    // back after reading.
    bridge->SetPosition({10, 0, -20});
    bridge->State = scripts::ObjectiveProceeding;
    // Tenths of a second: 35 is the 3.5 that the XML fixture holds.
    bridge->Timeout = 35;
    bridge->Timer = 20;
    bridge->CurrentPlayerId = 2;
    bridge->CurrentAllianceId = 1;
    bridge->IconId = 3;
    bridge->NameId = 100;
    bridge->TextId = 101;
    bridge->BriefTextId = 102;
    bridge->CompleteSound = L"win";
    bridge->FailedSound = L"lose";

    // The second objective is the opposite case: completed, without a position and with its text
    // ids left at their defaults.
    ObjectivePtr hill(new MissionObjective(L"Hill"));
    hill->State = scripts::ObjectiveCompleted;
    hill->PlayerId = 1;
    hill->AllianceId = 2;
    // Not stored for a completed objective: saving makes them the completing ones.
    hill->Timer = 9;
    // Deliberately wrong holders, different from the completing player 1 and alliance 2, so that
    // the test can see saving replace them.
    hill->CurrentPlayerId = 7;
    hill->CurrentAllianceId = 8;
    return {bridge, hill};
}

// Runs each test once for the binary and once for the XML form, with the form as its parameter.
class ObjectiveRecord : public testing::TestWithParam<record_forms::Form> {
protected:
    void SetUp() override { EnsureObjectivesRegistered(); }
};

TEST_P(ObjectiveRecord, WritesTheFixtureAndReadsItBackIdentically) {
    const std::string fixture = record_forms::ReadFixture(GetParam(), "mission", "objectives");
    // Not const, because saving changes the objects: for a completed objective it overwrites the
    // current holders and the timer.
    Objectives objectives = FixtureObjectives();
    // The whole output is compared, so any change to the order or form of the fields fails here,
    // even one that reads back correctly.
    EXPECT_EQ(fixture, record_forms::Save(GetParam(), "Objectives", objectives));
    // Saving a completed objective settled its current holders and timer.
    EXPECT_EQ(objectives[1]->Timer, 0);
    // The 7 and 8 set above are gone: the current holders are now those who completed it, player 1
    // and alliance 2.
    EXPECT_EQ(objectives[1]->CurrentPlayerId, 1);
    EXPECT_EQ(objectives[1]->CurrentAllianceId, 2);

    Objectives read;
    record_forms::Load(GetParam(), fixture, "Objectives", read);
    ASSERT_EQ(read.size(), 2u);
    const MissionObjective& bridge = *read[0];
    EXPECT_EQ(bridge.Name, L"Bridge");
    EXPECT_EQ(bridge.Flags, MissionObjective::PositionSet);
    EXPECT_EQ(bridge.Position, math::vec3(10, 0, -20));
    EXPECT_EQ(bridge.State, scripts::ObjectiveProceeding);
    EXPECT_EQ(bridge.Timeout, 35) << "3.5 s";
    EXPECT_EQ(bridge.Timer, 20);
    EXPECT_EQ(bridge.CurrentPlayerId, 2);
    EXPECT_EQ(bridge.CurrentAllianceId, 1);
    EXPECT_EQ(bridge.BriefTextId, 102);
    EXPECT_EQ(bridge.FailedSound, L"lose");
    const MissionObjective& hill = *read[1];
    EXPECT_EQ(hill.Name, L"Hill");
    EXPECT_EQ(hill.Position, math::vec3()) << "no position stored";
    // Restored although a completed objective does not store them: they follow from its player and
    // alliance.
    EXPECT_EQ(hill.CurrentPlayerId, 1);
    EXPECT_EQ(hill.CurrentAllianceId, 2);
    EXPECT_EQ(hill.NameId, -1);
    // Saving what was read gives the fixture again, which also covers the fields not compared one
    // by one above.
    EXPECT_EQ(fixture, record_forms::Save(GetParam(), "Objectives", read));
}

INSTANTIATE_TEST_SUITE_P(Forms, ObjectiveRecord,
                         testing::Values(record_forms::Form::Binary, record_forms::Form::Xml),
                         [](const testing::TestParamInfo<record_forms::Form>& info) {
                             // Names each run after its form, so a failure tells which one broke.
                             return record_forms::FormName(info.param);
                         });

TEST(ObjectiveRecordDamage, TruncationsAndDamagedItemsAreRefused) {
    // A plain test without the fixture class, so it has to register the types itself.
    EnsureObjectivesRegistered();
    const std::string fixture =
        record_forms::ReadFixture(record_forms::Form::Binary, "mission", "objectives");
    std::vector<std::pair<std::string, std::string>> cases;
    // Cuts at every length from 0 to one byte short of the whole: wherever the input ends, reading
    // must fail rather than give a partial list.
    for (std::size_t n = 0; n < fixture.size(); ++n)
        cases.emplace_back("cut at " + std::to_string(n), fixture.substr(0, n));
    // The second objective's name length made to run past the end.
    std::string longName = fixture;
    // Looks for the length 4 followed by the H of "Hill" and makes the length 256, low byte first.
    // The sizes are spelled out because the text contains zero bytes, at which a plain literal
    // would end. Four bytes replace four, so the rest stays in place.
    longName.replace(longName.find(std::string("\x04\0\0\0H", 5)), 4, "\x00\x01\0\0");
    cases.emplace_back("name longer than the input", longName);
    // A completed objective that claims a position has none: what follows is read as one.
    std::string claimedPosition = fixture;
    // Again exactly four bytes are swapped for four: the input keeps its size, and only the
    // meaning of what follows changes.
    claimedPosition.replace(claimedPosition.find(std::string("\0\0\0\0\x02\0\0\0", 8)), 4,
                            "\x01\0\0\0");
    cases.emplace_back("position claimed", claimedPosition);
    for (const auto& c : cases) {
        // A new list for each case, so that nothing left over from a failed load can affect the
        // next.
        Objectives read;
        EXPECT_THROW(record_forms::Load(record_forms::Form::Binary, c.second, "Objectives", read),
                     boost::archive::archive_exception)
            << c.first;
    }

    const std::string xml =
        record_forms::ReadFixture(record_forms::Form::Xml, "mission", "objectives");
    // Two kinds of damage that only the text form can have: an element missing altogether and one
    // whose content is not a number.
    for (const std::string& damaged :
         {record_forms::ReplaceOnce(xml, "<Timer>20</Timer>", ""),
          record_forms::ReplaceOnce(xml, "<Timeout>3.5</Timeout>", "<Timeout>long</Timeout>")}) {
        Objectives read;
        EXPECT_THROW(record_forms::Load(record_forms::Form::Xml, damaged, "Objectives", read),
                     boost::archive::archive_exception);
    }
}

// Makes a player that is known to no manager. That is enough for Proceed, which takes the player
// by reference; only the sound test adds one to the world.
boost::intrusive_ptr<objects::Player> ObjectivePlayer(std::int32_t id, std::int32_t alliance,
                                                      std::int32_t country) {
    boost::intrusive_ptr<objects::Player> player(new objects::Player);
    player->Id = id;
    player->AllianceId = alliance;
    player->Country = country;
    return player;
}

TEST(MissionObjective, NewObjectiveIsActiveWithoutTextIds) {
    const MissionObjective objective(L"Town");
    EXPECT_EQ(objective.Name, L"Town");
    EXPECT_EQ(objective.State, scripts::ObjectiveActive);
    EXPECT_EQ(objective.Flags, 0);
    EXPECT_EQ(objective.NameId, -1);
    EXPECT_EQ(objective.TextId, -1);
    EXPECT_EQ(objective.BriefTextId, -1);
    EXPECT_EQ(objective.IconId, 0);
    // A state's value is its index in this table; the first and the fifth name pin both ends of
    // the order.
    EXPECT_EQ(std::wstring(scripts::ObjectiveStateNames[0]), L"active");
    EXPECT_EQ(std::wstring(scripts::ObjectiveStateNames[4]), L"proceeding");
}

TEST(MissionObjective, ProceedCompletesAtOnceWithoutATimeout) {
    // The id and the alliance differ, 3 and 2, so that mixing them up would show in the checks
    // below.
    const auto player = ObjectivePlayer(3, 2, 1);
    MissionObjective objective(L"Town");
    EXPECT_TRUE(objective.Proceed(*player));
    EXPECT_EQ(objective.State, scripts::ObjectiveCompleted);
    EXPECT_EQ(objective.PlayerId, 3);
    EXPECT_EQ(objective.AllianceId, 2);
    EXPECT_EQ(objective.Timer, 0);
}

// Follows one objective through three players: the first starts the timer at 35, an ally takes
// over as current player with the timer left at 12, and an enemy sets it back to the full 35.
TEST(MissionObjective, ProceedStartsTheTimerForANewAllianceOnly) {
    const auto first = ObjectivePlayer(3, 2, 1);
    const auto ally = ObjectivePlayer(4, 2, 1);
    const auto enemy = ObjectivePlayer(5, 1, 5);
    MissionObjective objective(L"Town");
    objective.Timeout = 35;
    EXPECT_TRUE(objective.Proceed(*first));
    EXPECT_EQ(objective.State, scripts::ObjectiveProceeding);
    EXPECT_EQ(objective.Timer, 35);
    EXPECT_EQ(objective.CurrentAllianceId, 2);

    objective.Timer = 12; // counted down by the mission's step
    EXPECT_TRUE(objective.Proceed(*ally));
    // The ally still becomes the current player; only the timer is left alone.
    EXPECT_EQ(objective.CurrentPlayerId, 4);
    EXPECT_EQ(objective.Timer, 12) << "the same alliance keeps its running timer";

    EXPECT_TRUE(objective.Proceed(*enemy));
    EXPECT_EQ(objective.CurrentAllianceId, 1);
    EXPECT_EQ(objective.Timer, 35);
    // PlayerId and AllianceId name who completed the objective, so they stay 0 while it is merely
    // proceeding.
    EXPECT_EQ(objective.PlayerId, 0) << "not completed yet";
}

// The refusal must come before anything is written: neither the state nor the current or
// completing player may change.
TEST(MissionObjective, ADisabledObjectiveRefusesProceedAndChangesNothing) {
    const auto player = ObjectivePlayer(3, 2, 1);
    MissionObjective objective(L"Town");
    objective.State = scripts::ObjectiveDisabled;
    EXPECT_FALSE(objective.Proceed(*player));
    EXPECT_EQ(objective.State, scripts::ObjectiveDisabled);
    EXPECT_EQ(objective.CurrentPlayerId, 0);
    EXPECT_EQ(objective.PlayerId, 0);
}

TEST(MissionObjective, SetPositionMarksThePositionSet) {
    MissionObjective objective(L"Town");
    objective.SetPosition({1, 2, 3});
    EXPECT_EQ(objective.Position, math::vec3(1, 2, 3));
    // Masks the flag out first, so the check does not depend on any other flags the objective may
    // carry.
    EXPECT_EQ(objective.Flags & MissionObjective::PositionSet, MissionObjective::PositionSet);
}

// The scheme played on completion by the current player's country and side: no scheme of the
// name exists, so the sound manager names the one it was asked for in the log.
TEST(MissionObjective, CompletePlaysTheSchemeOfTheCurrentPlayersCountryAndSide) {
    managers::ObjectManager& world = managers::ObjectManager::Instance();
    // Starts from an empty world, as players left by an earlier test could otherwise take part in
    // the choice of the scheme.
    world.Reset();
    const auto current = ObjectivePlayer(1, 1, 5); // ussr
    world.AddPlayer(current);
    world.SetCurrentPlayer(current);

    // The current player is in alliance 1. When alliance 1 wins, the complete sound is asked for;
    // when alliance 2 wins, the failed sound, "defeat". The last row expects no request at all.
    const struct {
        std::int32_t winningAlliance;
        const wchar_t* completeSound;
        const wchar_t* expected; // null: nothing played
    } cases[] = {
        {1, L"victory", L"ussr.victory"},
        {2, L"victory", L"ussr.defeat"},
        {1, L"", nullptr},
    };
    for (const auto& c : cases) {
        testing_support::LogCapture log;
        MissionObjective objective(L"Town");
        objective.CompleteSound = c.completeSound;
        objective.FailedSound = L"defeat";
        // Completes at once, as no timeout is set. The winner has country 1 while the current
        // player has country 5, so the prefix "ussr" shows whose country is used. The temporary
        // player lives until the call returns, which is as long as the reference is needed.
        objective.Proceed(*ObjectivePlayer(7, c.winningAlliance, 1));
        EXPECT_EQ(objective.State, scripts::ObjectiveCompleted);
        const std::string text = log.Text();
        // With nothing to play, the log must not mention the request in any form, so the search is
        // for the function's name and not for a full message.
        if (c.expected == nullptr) {
            EXPECT_EQ(text.find("PlayInterface"), std::string::npos) << text;
        } else {
            const std::wstring expected =
                std::wstring(L"PlayInterface: sound scheme \"") + c.expected + L"\" not found";
            // Copying the wide characters one by one into a narrow string is enough here, as the
            // expected text is plain ASCII.
            EXPECT_NE(text.find(std::string(expected.begin(), expected.end())), std::string::npos)
                << text;
        }
    }
    // The manager outlives the test: without this the current player would stay in place for
    // whatever runs next.
    world.Reset();
}

} // namespace
