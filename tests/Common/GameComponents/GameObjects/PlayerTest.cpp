/*
 * Checks players, their spawn orders and statistics, bonuses, reinforcement lists and the manager
 * that holds the players. Most tests build objects directly through their public fields, call one
 * method and then compare both what changed and what had to stay. The record tests save an object
 * in the binary and XML forms and load it into a target prepared with different values, so that a
 * skipped field can be told from a restored one. The manager tests rest on one null player, which
 * stands in wherever a lookup finds nobody or no current player is set.
 */
#include "Common/GameComponents/GameObjects/Player.h"

#include <cstddef>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "ObjectRecordSupport.h"

#include <gtest/gtest.h>

namespace {

using objects::Player;
using namespace objects::player_flags;

// Starts from the default constructor, so a player made here has Country 1 and no flags. The
// result is held by intrusive_ptr from the start, because the manager and the tests share
// ownership of it.
boost::intrusive_ptr<Player> MakePlayer(std::int32_t id, std::int32_t alliance,
                                        const wchar_t* name = L"") {
    boost::intrusive_ptr<Player> player(new Player);
    player->Id = id;
    player->AllianceId = alliance;
    player->Name = name;
    return player;
}

TEST(Player, ConstructorsDifferOnlyInCountry) {
    const Player loaded;
    const Player named(L"Neutral");
    EXPECT_EQ(loaded.Country, 1);
    EXPECT_EQ(named.Country, 0);
    EXPECT_EQ(named.Name, L"Neutral");
    // Walks over pointers so that the same two objects are checked without copying a Player.
    for (const Player* player : {&loaded, &named}) {
        EXPECT_EQ(player->Id, 0);
        EXPECT_EQ(player->Flags, 0u);
        EXPECT_EQ(player->DefeatTimeout, -1);
        EXPECT_EQ(player->BattleCruisersTimeout, -1);
        EXPECT_EQ(player->LostCountersNum, 0);
        EXPECT_EQ(player->LostCounters, nullptr);
    }
}

// Relation bits against the current player: the current player itself, allies, enemies and
// players of no alliance; and a current player of no alliance relates to nobody.
TEST(Player, RelationBitsFollowTheCurrentPlayer) {
    struct Case {
        std::int32_t currentId, currentAlliance, id, alliance;
        std::uint32_t expected;
    };
    // Same id is decided first: {1, 0, 1, 0} gives kCurrent and kSharesView although alliance 0
    // otherwise relates to nobody. With different ids both alliances must be nonzero: {1, 1, 3, 2}
    // compares 1 with 2 and gives kEnemy, while {1, 1, 4, 0} and {1, 0, 2, 2} give no bits.
    const Case cases[] = {
        {1, 1, 1, 1, kCurrent | kSharesView},
        {1, 1, 2, 1, kSharesView},
        {1, 1, 3, 2, kEnemy},
        {1, 1, 4, 0, 0},
        {1, 0, 2, 2, 0},
        {0, 0, 2, 2, 0},
        {0, 0, 0, 0, kCurrent | kSharesView},
        {1, 0, 1, 0, kCurrent | kSharesView},
    };
    for (const Case& c : cases) {
        const auto current = MakePlayer(c.currentId, c.currentAlliance);
        const auto player = MakePlayer(c.id, c.alliance);
        // Old relation bits go; the others stay.
        player->Flags = kEnemy | kSharesView | kCanBeHuman;
        // The update has to clear before it sets: for {1, 1, 2, 1} the stale kEnemy must go while
        // kSharesView is set again, and kCanBeHuman must come through each row untouched.
        player->UpdateRelation(*current);
        EXPECT_EQ(player->Flags, c.expected | kCanBeHuman)
            << "current " << c.currentId << "/" << c.currentAlliance << ", player " << c.id << "/"
            << c.alliance;
    }
}

TEST(Player, ResetLostCountersMakesThirtyOneZeros) {
    Player player;
    player.ResetLostCounters();
    ASSERT_EQ(player.LostCountersNum, 31);
    // Index 30 is the last of the 31 counters. The nonzero value there shows that the second reset
    // clears the array to its very end.
    player.LostCounters[30] = 4;
    const std::int32_t* array = player.LostCounters.get();
    player.ResetLostCounters();
    EXPECT_EQ(player.LostCounters.get(), array); // the right size is kept and cleared
    EXPECT_EQ(player.GetLostCounter(30), 0);

    // An array of another size is replaced.
    player.LostCounters = std::make_unique<std::int32_t[]>(3);
    // The array does not know its own length, so the count has to change together with it. If 31
    // stayed here, the three-element array would pass for one of the right size.
    player.LostCountersNum = 3;
    player.ResetLostCounters();
    EXPECT_EQ(player.LostCountersNum, 31);
    EXPECT_EQ(player.GetLostCounter(30), 0);
    // Valid indexes run from 0 to 30. One past the end and a negative index both read as zero
    // instead of reaching outside the array.
    EXPECT_EQ(player.GetLostCounter(31), 0);
    EXPECT_EQ(player.GetLostCounter(-1), 0);
}

TEST(Player, ResetDropsOrdersBonusesCountersAndFlagsAndKeepsTheRest) {
    Player player;
    player.Id = 3;
    player.Name = L"Axis";
    player.Flags = kCurrent | kLoaded | kDefeated;
    // The raw pointer converts to the intrusive_ptr that the list holds, which takes over
    // ownership, so nothing here has to delete the order.
    player.Spawns.push_back(new Player::SpawnItem);
    player.Bonuses.push_back(new scripts::Bonus);
    player.SpawnDescriptors.push_back({L"North", {}});
    player.ResetLostCounters();
    player.KilledStat.Score = 5;
    player.DefeatTimeout = 9;
    player.Reset();
    EXPECT_TRUE(player.Spawns.empty());
    EXPECT_TRUE(player.Bonuses.empty());
    EXPECT_EQ(player.LostCounters, nullptr);
    EXPECT_EQ(player.LostCountersNum, 0);
    EXPECT_EQ(player.Flags, 0u);
    // Reset does not return a player to its constructed state: identity, spawn places, statistics
    // and timeouts survive. DefeatTimeout stays 9, for instance, and does not go back to -1.
    EXPECT_EQ(player.Id, 3);
    EXPECT_EQ(player.Name, L"Axis");
    EXPECT_EQ(player.SpawnDescriptors.size(), 1u);
    EXPECT_EQ(player.KilledStat.Score, 5);
    EXPECT_EQ(player.DefeatTimeout, 9);
}

// The places are kept as the file gives them, not by name: every one is found, the first of a
// name repeated.
TEST(Player, FindSpawnSearchesTheDescriptorsInFileOrder) {
    Player player;
    // The names are deliberately unsorted, so a search that relied on name order could miss some.
    // Only the first "North" has a spawn pair, and its z of 3 tells it from the second "North",
    // whose list is empty.
    player.SpawnDescriptors = {{L"West", {}},
                               {L"North", {{{1, 2, 3}, {4, 5, 6}}}},
                               {L"East", {}},
                               {L"North", {}},
                               {L"Bay", {}}};
    EXPECT_EQ(player.FindSpawn(L"North")->Spawns.at(0).Spawn.z, 3.0f);
    for (const wchar_t* name : {L"West", L"East", L"Bay"})
        EXPECT_EQ(player.FindSpawn(name)->Name, name);
    // Names must match whole and with the same case: the misses are an empty name, a prefix of
    // "North", its lower-case form and a name sorting after all the others.
    for (const wchar_t* missing : {L"", L"Nort", L"north", L"Zulu"}) {
        try {
            player.FindSpawn(missing);
            // A miss must throw. ADD_FAILURE only records the failure and does not throw itself,
            // so it cannot be mistaken for the expected exception.
            ADD_FAILURE() << "found a spawn that is not there";
        } catch (const common::exception& error) {
            EXPECT_NE(error.GetText().find(L"Incorrect SpawnName"), std::wstring::npos);
        }
    }
}

TEST(Player, EventPositionSetsThePendingFlag) {
    Player player;
    player.SetEventPosition({1, 2, 3});
    EXPECT_EQ(player.EventPosition.y, 2.0f);
    // Comparing the whole flag word shows that no other bit is set along with kEventPending, since
    // a new player starts with 0.
    EXPECT_EQ(player.Flags, kEventPending);
}

// The return value is the timeout divided by ten, whatever its sign: -1 gives -0.1, 0 gives 0 and
// 25 gives 2.5. The target is written only when the timeout is above zero, so a caller has to
// check the result before using the vector.
TEST(Player, BattleCruisersTargetOnlyWhileUnderWay) {
    Player player;
    player.BattleCruisersTarget = {7, 8, 9};
    // These marker values differ from the stored target 7, 8, 9, so an unwanted write would show.
    math::vec3 target{-1, -1, -1};
    EXPECT_FLOAT_EQ(player.GetBattleCruisersTarget(target), -0.1f);
    EXPECT_EQ(target.x, -1.0f);
    player.BattleCruisersTimeout = 0;
    EXPECT_FLOAT_EQ(player.GetBattleCruisersTarget(target), 0.0f);
    EXPECT_EQ(target.x, -1.0f);
    player.BattleCruisersTimeout = 25;
    EXPECT_FLOAT_EQ(player.GetBattleCruisersTarget(target), 2.5f);
    EXPECT_EQ(target.z, 9.0f);
}

TEST(Bonus, StartsAsOneBonusOfTypeOneWithoutIdOrMessage) {
    const scripts::Bonus bonus;
    EXPECT_EQ(bonus.Type, 1);
    EXPECT_EQ(bonus.Id, -1);
    EXPECT_EQ(bonus.Name, L"");
    EXPECT_EQ(bonus.MessageId, -1);
    EXPECT_EQ(bonus.Count, 1);
}

// Lists are kept in file order, which need not be by name; the first of a name counts.
TEST(Reinforcements, FindByNameInFileOrderOrFailNamingIt) {
    objects::ReinforcementContainer container;
    container.Reinforcements.resize(4);
    // "B" stands at 1 and 3 and the order is not alphabetical. The checks compare addresses,
    // because the name alone could not tell which "B" was returned.
    const wchar_t* const names[] = {L"D", L"B", L"A", L"B"};
    for (std::size_t i = 0; i < 4; ++i)
        container.Reinforcements[i].Name = names[i];
    EXPECT_EQ(&container.Find(L"D"), &container.Reinforcements[0]);
    EXPECT_EQ(&container.Find(L"B"), &container.Reinforcements[1]);
    EXPECT_EQ(&container.Find(L"A"), &container.Reinforcements[2]);
    try {
        // Find returns a reference and so has no null to give back; a missing name is reported by
        // an exception that quotes it.
        container.Find(L"C");
        ADD_FAILURE() << "found a list that is not there";
    } catch (const common::exception& error) {
        EXPECT_NE(error.GetText().find(L"Reinforcement \"C\" not found"), std::wstring::npos);
    }
}

// Items left out of a spawn order and of its units take these values when read.
TEST(Player, SpawnOrderDefaults) {
    const Player::SpawnItem order;
    // The value 6 sets bits 2 and 4. kHasSpread is not among them, which is why an order with
    // default flags does not store its Spread.
    EXPECT_EQ(order.Flags, 6u);
    EXPECT_EQ(order.CurrentSpawnPair, 0);
    EXPECT_EQ(order.Spread, 0.0f);
    const objects::ReinforcementDesc unit;
    EXPECT_EQ(unit.Count, 1);
    EXPECT_EQ(unit.Experience, 0.0f);
}

// A record with no counters leaves the array the player had; one with "Spread" not flagged
// stores none.
TEST(Player, RecordWithoutCountersKeepsTheArrayAndUnflaggedSpreadIsNotStored) {
    using object_testing::Form;
    for (const Form form : {Form::Binary, Form::Xml}) {
        SCOPED_TRACE(object_testing::FormName(form));
        Player written;
        boost::intrusive_ptr<Player::SpawnItem> order(new Player::SpawnItem);
        order->Spread = 4.0f; // not flagged
        written.Spawns.push_back(std::move(order));
        const std::string bytes = object_testing::Save(form, "Player", written);
        // Only the XML form spells out field names, so the search for "Spread" means something
        // there alone.
        if (form == Form::Xml) { EXPECT_EQ(bytes.find("Spread"), std::string::npos); }

        Player read;
        // The target gets counters before loading, so a load that cleared or replaced the array
        // would lose the 8 at index 2.
        read.ResetLostCounters();
        read.LostCounters[2] = 8;
        object_testing::Load(form, bytes, "Player", read);
        EXPECT_EQ(read.LostCountersNum, 31);
        EXPECT_EQ(read.GetLostCounter(2), 8);
        ASSERT_EQ(read.Spawns.size(), 1u);
        // The 4 set on the written order never reached the record, so the loaded order shows the
        // constructed 0.
        EXPECT_EQ(read.Spawns[0]->Spread, 0.0f);
        // The written player had no flags; loading itself leaves kLoaded on the player.
        EXPECT_EQ(read.Flags, kLoaded);
    }
}

// The spawn orders of a player as the library stores a vector of plain pointers: the vector's
// class information where its type first appears, even empty, and each order through its
// pointer, the second taking its class from the first.
TEST(Player, SpawnOrdersAreTheLibrarysVectorOfPointers) {
    using object_testing::Form;
    for (const int orders : {0, 2}) {
        const std::string fixture = orders == 0 ? "player-no-spawns" : "player-two-spawns";
        boost::intrusive_ptr<Player> written = MakePlayer(3, 1, L"Axis");
        if (orders == 2) {
            boost::intrusive_ptr<Player::SpawnItem> north(new Player::SpawnItem);
            north->Reinforcement.resize(1);
            north->Reinforcement[0].DescName = L"T";
            north->Reinforcement[0].Count = 2;
            north->Reinforcement[0].Experience = 0.5f;
            north->SpawnName = L"North";
            north->GroupName = L"G1";
            // Without this bit the 2.5 below would be left out of the record. It is added to the
            // default flags, so those stay set.
            north->Flags |= Player::SpawnItem::kHasSpread;
            north->Spread = 2.5f;
            boost::intrusive_ptr<Player::SpawnItem> south(new Player::SpawnItem);
            south->SpawnName = L"South";
            south->CurrentSpawnPair = 1;
            written->Spawns = {north, south};
        }
        for (const Form form : {Form::Binary, Form::Xml}) {
            SCOPED_TRACE(fixture + " " + object_testing::FormName(form));
            const std::string bytes = object_testing::ReadFixture(form, fixture);
            // Saving is compared byte for byte with the stored fixture, so a change in field
            // order, class information or defaults fails here even if the new form could still be
            // read back.
            EXPECT_EQ(object_testing::Save(form, "Player", written), bytes);
            // Starts empty, so loading has to create the player through the pointer.
            boost::intrusive_ptr<Player> read;
            object_testing::Load(form, bytes, "Player", read);
            ASSERT_TRUE(read);
            ASSERT_EQ(read->Spawns.size(), static_cast<std::size_t>(orders));
            if (orders == 2) {
                EXPECT_EQ(read->Spawns[0]->SpawnName, L"North");
                EXPECT_EQ(read->Spawns[0]->Reinforcement.at(0).Count, 2);
                EXPECT_EQ(read->Spawns[0]->Spread, 2.5f);
                EXPECT_EQ(read->Spawns[1]->SpawnName, L"South");
                EXPECT_EQ(read->Spawns[1]->CurrentSpawnPair, 1);
            }
            // Saving the loaded player must give the same bytes again, so whatever loading changes
            // in the object must not show in the record.
            EXPECT_EQ(object_testing::Save(form, "Player", read), bytes);
        }
    }
}

TEST(PlayerStat, TheUnstoredCounterIsZeroAfterReading) {
    using object_testing::Form;
    objects::PlayerTypes::PlayerStat stat;
    stat.TargetType3 = 4;
    stat.Planes = 2;
    for (const Form form : {Form::Binary, Form::Xml}) {
        objects::PlayerTypes::PlayerStat read;
        // Neither the written 4 nor this old 9 may remain: reading has to assign zero, not merely
        // skip the field.
        read.TargetType3 = 9;
        object_testing::Load(form, object_testing::Save(form, "Stat", stat), "Stat", read);
        EXPECT_EQ(read.TargetType3, 0);
        EXPECT_EQ(read.Planes, 2);
    }
}

TEST(ObjectManager, PlayerLookups) {
    managers::ObjectManager manager;
    const auto zero = MakePlayer(0, 1, L"Zero");
    const auto axis = MakePlayer(1, 1, L"Axis");
    const auto twin = MakePlayer(2, 1, L"Axis");
    manager.AddPlayer(zero);
    manager.AddPlayer(axis);
    manager.AddPlayer(twin);
    // Id 0 belongs to the null player: even with a player of id 0 added, the lookup does not
    // return that one.
    EXPECT_EQ(manager.GetPlayer(0), manager.GetNullPlayer());
    EXPECT_EQ(manager.GetPlayer(2), twin);
    // An unknown id gives the null player, not a null pointer, so callers compare with
    // GetNullPlayer to detect a miss.
    EXPECT_EQ(manager.GetPlayer(7), manager.GetNullPlayer());
    // Two players are named "Axis"; the one added first is returned. The match is case-sensitive,
    // as the next check shows.
    EXPECT_EQ(manager.GetPlayerByName(L"Axis"), axis);
    EXPECT_EQ(manager.GetPlayerByName(L"axis"), manager.GetNullPlayer());
    EXPECT_EQ(manager.GetNullPlayer()->Id, 0);
    EXPECT_EQ(manager.GetNullPlayer()->Name, L"");
    EXPECT_EQ(manager.GetNullPlayer()->Country, 0);
}

TEST(ObjectManager, ResetEmptiesTheWorldAndKeepsTheNullPlayer) {
    managers::ObjectManager manager;
    const auto nullPlayer = manager.GetNullPlayer();
    // This local pointer keeps the player alive after the manager drops it, so its state can still
    // be examined after the reset.
    const auto axis = MakePlayer(1, 1, L"Axis");
    axis->ResetLostCounters();
    axis->Flags = kCurrent | kLoaded;
    manager.AddPlayer(axis);
    manager.SetCurrentPlayer(axis);
    manager.ObjectIds = 5;
    manager.PlayerIds = 1;
    manager.AllianceIds = 1;
    manager.ActiveObjectCount = 3;
    manager.GetReinforcements().Reinforcements.resize(1);
    manager.Reset();
    EXPECT_EQ(manager.ObjectIds, 0);
    EXPECT_EQ(manager.PlayerIds, 0);
    EXPECT_EQ(manager.AllianceIds, 0);
    EXPECT_EQ(manager.ActiveObjectCount, 0);
    EXPECT_TRUE(manager.GetPlayers().empty());
    EXPECT_TRUE(manager.GetReinforcements().Reinforcements.empty());
    // The current player falls back to the very same null player object as before the reset, so
    // pointers to it taken earlier stay valid.
    EXPECT_EQ(manager.GetCurrentPlayer(), nullPlayer);
    EXPECT_EQ(manager.GetNullPlayer(), nullPlayer);
    // The dropped player was reset on the way out.
    EXPECT_EQ(axis->Flags, 0u);
    EXPECT_EQ(axis->LostCounters, nullptr);
}

TEST(ObjectManager, ResetLostCountersGivesEveryPlayerThirtyOne) {
    managers::ObjectManager manager;
    manager.AddPlayer(MakePlayer(1, 1));
    manager.AddPlayer(MakePlayer(2, 2));
    manager.ResetLostCounters();
    for (const auto& player : manager.GetPlayers())
        EXPECT_EQ(player->LostCountersNum, 31);
    // The null player is not in the player list, so it gets no counters.
    EXPECT_EQ(manager.GetNullPlayer()->LostCountersNum, 0);
}

TEST(ObjectManager, SettingNoneOrPlayerZeroAsCurrentMeansTheNullPlayer) {
    managers::ObjectManager manager;
    manager.SetCurrentPlayer(MakePlayer(0, 1));
    EXPECT_EQ(manager.GetCurrentPlayer(), manager.GetNullPlayer());
    manager.SetCurrentPlayer(nullptr);
    EXPECT_EQ(manager.GetCurrentPlayer(), manager.GetNullPlayer());
}

} // namespace
