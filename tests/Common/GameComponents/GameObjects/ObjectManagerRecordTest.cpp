#include "Common/GameComponents/GameObjects/ObjectManager.h"

#include <boost/archive/archive_exception.hpp>

#include "Common/BaseComponents/Common/Exception.h"

#include "ObjectRecordSupport.h"

#include <gtest/gtest.h>

#include <cstring>

// The object manager's record byte for byte against fixtures made by hand from the layout:
// two players of alliances 1 and 2, the first current and holding everything a player
// stores, the second holding nothing optional.
namespace {

using object_testing::Form;
using objects::Player;
using objects::ReinforcementDesc;

ReinforcementDesc Unit(const wchar_t* descName, std::int32_t count, float experience) {
    ReinforcementDesc desc;
    desc.DescName = descName;
    desc.Count = count;
    desc.Experience = experience;
    return desc;
}

// T carries G connected, which carries S as cargo: nested two deep.
ReinforcementDesc Column(std::int32_t tanks, float tankExperience, std::int32_t soldiers,
                         float soldierExperience) {
    ReinforcementDesc gun = Unit(L"G", 1, 0.0f);
    gun.Cargo.push_back(Unit(L"S", soldiers, soldierExperience));
    ReinforcementDesc tank = Unit(L"T", tanks, tankExperience);
    tank.Connected.push_back(gun);
    return tank;
}

void BuildWorld(managers::ObjectManager& manager) {
    manager.ObjectIds = 12;
    manager.PlayerIds = 2;
    manager.AllianceIds = 2;

    boost::intrusive_ptr<Player> axis(new Player);
    axis->Id = 1;
    axis->AllianceId = 1;
    axis->Name = L"Axis";
    axis->Country = 1;
    axis->Color = 3;
    axis->DefaultCameraPosition = {{1, 2, 3}, {0, 0, 1}, {0, 1, 0}};
    axis->Flags = objects::player_flags::kCanBeHuman;
    axis->KilledStat.Score = 100;
    axis->KilledStat.Total = 2;
    axis->KilledStat.Soldiers = 1;
    axis->KilledStat.Tanks = 1;
    axis->LostStat.Score = 50;
    axis->LostStat.Total = 1;
    axis->LostStat.Transports = 1;
    axis->ScoreAddition = 7;
    axis->SpawnTimeout = 30;
    boost::intrusive_ptr<Player::SpawnItem> order(new Player::SpawnItem);
    order->Reinforcement.push_back(Column(2, 0.5f, 3, 1.0f));
    order->SpawnName = L"North";
    order->GroupName = L"G1";
    order->Flags |= Player::SpawnItem::kHasSpread;
    order->Spread = 2.5f;
    axis->Spawns.push_back(std::move(order));
    axis->SpawnDescriptors.push_back({L"North", {{{1, 0, 2}, {3, 0, 4}}}});
    boost::intrusive_ptr<scripts::Bonus> bonus(new scripts::Bonus);
    bonus->Type = 2;
    bonus->Id = 5;
    bonus->Name = L"Air";
    bonus->MessageId = 9;
    axis->Bonuses.push_back(bonus);
    axis->ResetLostCounters();
    for (std::int32_t i = 0; i < Player::kLostCounterCount; ++i)
        axis->LostCounters[i] = i;
    axis->BattleCruisersTimeout = 40;
    axis->BattleCruisersTarget = {10, 0, -20};

    boost::intrusive_ptr<Player> reds(new Player);
    reds->Id = 2;
    reds->AllianceId = 2;
    reds->Name = L"Reds";
    reds->Country = 5;
    reds->Color = 1;

    manager.AddPlayer(axis);
    manager.AddPlayer(reds);
    manager.SetCurrentPlayer(axis);
    objects::ReinforcementItem armor;
    armor.Name = L"Armor";
    armor.ReinforcementList.push_back(Column(1, 0.0f, 2, 0.25f));
    manager.GetReinforcements().Reinforcements.push_back(armor);
}

void ExpectLoadedWorld(const managers::ObjectManager& manager) {
    using namespace objects::player_flags;
    EXPECT_EQ(manager.ObjectIds, 12);
    EXPECT_EQ(manager.PlayerIds, 2);
    EXPECT_EQ(manager.AllianceIds, 2);
    ASSERT_EQ(manager.GetPlayers().size(), 2u);
    const Player& axis = *manager.GetPlayers()[0];
    const Player& reds = *manager.GetPlayers()[1];
    // The current player is the listed one, not a copy.
    EXPECT_EQ(manager.GetCurrentPlayer().get(), &axis);
    EXPECT_EQ(axis.Flags, kCurrent | kSharesView | kCanBeHuman | kLoaded);
    EXPECT_EQ(reds.Flags, kEnemy | kLoaded);

    EXPECT_EQ(axis.Name, L"Axis");
    EXPECT_EQ(axis.DefaultCameraPosition.Eye.y, 2.0f);
    EXPECT_EQ(axis.KilledStat.Score, 100);
    EXPECT_EQ(axis.LostStat.Transports, 1);
    ASSERT_EQ(axis.Spawns.size(), 1u);
    const Player::SpawnItem& order = *axis.Spawns[0];
    EXPECT_EQ(order.Reinforcement, std::vector<ReinforcementDesc>{Column(2, 0.5f, 3, 1.0f)});
    EXPECT_EQ(order.Spread, 2.5f);
    EXPECT_EQ(order.GroupName, L"G1");
    ASSERT_EQ(axis.SpawnDescriptors.size(), 1u);
    EXPECT_EQ(axis.SpawnDescriptors[0].Spawns[0].Destination.z, 4.0f);
    ASSERT_EQ(axis.Bonuses.size(), 1u);
    EXPECT_EQ(axis.Bonuses[0]->Name, L"Air");
    EXPECT_EQ(axis.Bonuses[0]->MessageId, 9);
    ASSERT_EQ(axis.LostCountersNum, 31);
    for (std::int32_t i = 0; i < 31; ++i)
        EXPECT_EQ(axis.GetLostCounter(i), i);
    EXPECT_EQ(axis.BattleCruisersTarget.z, -20.0f);

    EXPECT_EQ(reds.LostCountersNum, 0);
    EXPECT_EQ(reds.LostCounters, nullptr);
    EXPECT_EQ(reds.BattleCruisersTimeout, -1);
    EXPECT_EQ(reds.DefeatTimeout, -1);

    const auto& armor = manager.FindReinforcements(L"Armor");
    EXPECT_EQ(armor.ReinforcementList, std::vector<ReinforcementDesc>{Column(1, 0.0f, 2, 0.25f)});
}

void ExpectEmptyWorld(const managers::ObjectManager& manager) {
    EXPECT_EQ(manager.ObjectIds, 0);
    EXPECT_EQ(manager.PlayerIds, 0);
    EXPECT_EQ(manager.AllianceIds, 0);
    EXPECT_TRUE(manager.GetPlayers().empty());
    EXPECT_EQ(manager.GetCurrentPlayer(), manager.GetNullPlayer());
    EXPECT_THROW(manager.FindReinforcements(L"Armor"), common::exception);
}

TEST(ObjectManager, AManagerMadeBesideTheProcessOneLeavesTheMapItsNullObject) {
    managers::ObjectManager::Instance();
    const map::MapObjectPtr before = map::GetNullObject();
    {
        managers::ObjectManager manager;
        EXPECT_NE(map::GetNullObject(), nullptr);
    }
    EXPECT_EQ(map::GetNullObject(), before);
}

class ObjectManagerRecord : public testing::TestWithParam<Form> {};

TEST_P(ObjectManagerRecord, WritesTheFixture) {
    managers::ObjectManager manager;
    BuildWorld(manager);
    EXPECT_EQ(object_testing::Save(GetParam(), "ObjectManager", manager),
              object_testing::ReadFixture(GetParam(), "object-manager"));
}

TEST_P(ObjectManagerRecord, ReadsTheFixtureAndWritesItBackIdentically) {
    const std::string fixture = object_testing::ReadFixture(GetParam(), "object-manager");
    managers::ObjectManager manager;
    object_testing::Load(GetParam(), fixture, "ObjectManager", manager);
    ExpectLoadedWorld(manager);
    EXPECT_EQ(object_testing::Save(GetParam(), "ObjectManager", manager), fixture);
}

TEST_P(ObjectManagerRecord, LoadingReplacesTheWorldThatWasThere) {
    managers::ObjectManager manager;
    BuildWorld(manager);
    object_testing::Load(GetParam(), object_testing::ReadFixture(GetParam(), "object-manager"),
                         "ObjectManager", manager);
    ExpectLoadedWorld(manager);
}

// A current player of id 0 is stored as a null pointer; reading one makes the null player
// current, against which no player is related.
TEST_P(ObjectManagerRecord, NoCurrentPlayerRoundTripsAsTheNullPlayer) {
    managers::ObjectManager manager;
    BuildWorld(manager);
    manager.SetCurrentPlayer(nullptr);
    const std::string bytes = object_testing::Save(GetParam(), "ObjectManager", manager);
    managers::ObjectManager loaded;
    object_testing::Load(GetParam(), bytes, "ObjectManager", loaded);
    EXPECT_EQ(loaded.GetCurrentPlayer(), loaded.GetNullPlayer());
    for (const auto& player : loaded.GetPlayers())
        EXPECT_EQ(player->Flags & objects::player_flags::kRelationMask, 0u) << player->Id;
    EXPECT_EQ(object_testing::Save(GetParam(), "ObjectManager", loaded), bytes);
}

// Every cut of the file fails with the archive's error, with nothing leaked (the sanitizer
// build watches). A binary cut inside the record leaves an empty world; the XML reader
// refuses a cut document whole before the record reads anything, so the world stays.
TEST_P(ObjectManagerRecord, EveryTruncationFailsWithTheArchiveError) {
    const std::string fixture = object_testing::ReadFixture(GetParam(), "object-manager");
    const bool binary = GetParam() == Form::Binary;
    // Past the archive's header and the root's class information.
    const std::size_t recordStart = 37;
    // The XML body's last line is the closing tag; cutting inside it reads whole.
    const std::size_t end =
        binary ? fixture.size()
               : fixture.find("</ObjectManager>") + std::strlen("</ObjectManager>");
    for (std::size_t size = 0; size < end; ++size) {
        managers::ObjectManager manager;
        BuildWorld(manager);
        EXPECT_THROW(
            object_testing::Load(GetParam(), fixture.substr(0, size), "ObjectManager", manager),
            boost::archive::archive_exception)
            << "cut at " << size;
        if (binary && size >= recordStart) {
            ExpectEmptyWorld(manager);
        } else {
            EXPECT_EQ(manager.ObjectIds, 12);
            EXPECT_EQ(manager.GetPlayers().size(), 2u);
        }
        if (HasFailure()) {
            ADD_FAILURE() << "first failing cut at " << size;
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothForms, ObjectManagerRecord, testing::Values(Form::Binary, Form::Xml),
                         [](const auto& info) { return object_testing::FormName(info.param); });

// Damage inside the binary record: each fails with the archive's error, frees what was read
// and leaves an empty world.
struct Damage {
    const char* name;
    const char* find;    // hex text of the bytes to change, as they stand in the fixture
    const char* replace; // what they become
};

TEST(ObjectManagerRecordDamage, EachDamageFailsWithTheArchiveError) {
    using testing_support::DecodeHexText;
    const Damage damages[] = {
        // "LostCountersNum" 32 followed by 31 counters: no other size is ever made.
        {"lost counters above 31", "1f 00 00 00 00 00 00 00 01 00 00 00",
         "20 00 00 00 00 00 00 00 01 00 00 00"},
        {"lost counters huge", "1f 00 00 00 00 00 00 00 01 00 00 00",
         "ff ff ff 7f 00 00 00 00 01 00 00 00"},
        {"player count huge", "02 00 00 00 00 00 00 00 00 00 03 00",
         "ff ff ff 0f 00 00 00 00 00 00 03 00"},
        // After the collection's class information: its count.
        {"spawn order count huge", "1e 00 00 00 00 00 01 00 00 00 00 00 00 00 08 00",
         "1e 00 00 00 00 00 ff ff ff 7f 00 00 00 00 08 00"},
        // G's cargo inside the spawn order: DescName "G", Count, Experience, no Connected,
        // then the cargo's count.
        {"nested cargo count huge",
         "47 00  01 00 00 00  00 00 00 00  00 00 00 00 00 00 00 00  01 00 00 00 00 00 00 00  "
         "01 00 00 00 53 00 03 00",
         "47 00  01 00 00 00  00 00 00 00  00 00 00 00 00 00 00 00  ff ff ff 7f 00 00 00 00  "
         "01 00 00 00 53 00 03 00"},
        {"wide string longer than the input", "04 00 00 00 52 00 65 00", "ff ff ff 7f 52 00 65 00"},
        // The current player refers to the bonus, an object of another class.
        {"current player points at a bonus", "03 00 00 00 00 00 00 00 00 00 01 00 00 00",
         "12 00 02 00 00 00 00 00 00 00 01 00 00 00"},
        {"current player refers to no object", "03 00 00 00 00 00 00 00 00 00 01 00 00 00",
         "03 00 09 00 00 00 00 00 00 00 01 00 00 00"},
        {"unknown class id", "03 00 03 00 00 00 02 00", "63 00 03 00 00 00 02 00"},
    };
    const std::string fixture = object_testing::ReadFixture(Form::Binary, "object-manager");
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const std::string bytes =
            object_testing::PatchOnce(fixture, DecodeHexText(damage.find, damage.name),
                                      DecodeHexText(damage.replace, damage.name));
        managers::ObjectManager manager;
        EXPECT_THROW(object_testing::Load(Form::Binary, bytes, "ObjectManager", manager),
                     boost::archive::archive_exception);
        ExpectEmptyWorld(manager);
    }
}

TEST(ObjectManagerRecordDamage, XmlDamageFailsWithTheArchiveError) {
    struct XmlDamage {
        const char* name;
        const char* find;
        const char* replace;
    };
    const XmlDamage damages[] = {
        {"lost counters above 31", "<LostCountersNum>31<", "<LostCountersNum>32<"},
        {"player count huge", "<count>2</count>", "<count>268435455</count>"},
        {"unknown element", "<Country>5</Country>", "<Nation>5</Nation>"},
        {"current player refers to no object", "object_id_reference=\"_0\"",
         "object_id_reference=\"_9\""},
        {"unknown class id", "class_id_reference=\"3\" object_id=\"_3\"",
         "class_id_reference=\"99\" object_id=\"_3\""},
    };
    const std::string fixture = object_testing::ReadFixture(Form::Xml, "object-manager");
    for (const XmlDamage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const std::string bytes = object_testing::PatchOnce(fixture, damage.find, damage.replace);
        managers::ObjectManager manager;
        EXPECT_THROW(object_testing::Load(Form::Xml, bytes, "ObjectManager", manager),
                     boost::archive::archive_exception);
        ExpectEmptyWorld(manager);
    }
}

} // namespace

namespace {

// The file keeps spawn orders as tracked pointers, so one order may be named twice: both
// places hold the one order, which is freed once.
TEST(ObjectManagerRecordDamage, ASpawnOrderNamedTwiceIsHeldTwiceAndFreedOnce) {
    using testing_support::DecodeHexText;
    std::string bytes = object_testing::ReadFixture(Form::Binary, "object-manager");
    bytes = object_testing::PatchOnce(
        bytes, DecodeHexText("1e 00 00 00 00 00 01 00 00 00 00 00 00 00 08 00", "count"),
        DecodeHexText("1e 00 00 00 00 00 02 00 00 00 00 00 00 00 08 00", "count"));
    // After the first order, before "SpawnDescriptors": class id 8, object reference 1.
    const std::string descriptors =
        DecodeHexText("00 00 01 00 00 00 00 00 00 00 00 00 05 00 00 00 4e 00", "descriptors");
    bytes = object_testing::PatchOnce(bytes, descriptors,
                                      DecodeHexText("08 00 01 00 00 00", "ref") + descriptors);
    managers::ObjectManager manager;
    object_testing::Load(Form::Binary, bytes, "ObjectManager", manager);
    const Player& axis = *manager.GetPlayers().at(0);
    ASSERT_EQ(axis.Spawns.size(), 2u);
    EXPECT_EQ(axis.Spawns[0], axis.Spawns[1]);
    EXPECT_EQ(axis.Spawns[0]->SpawnName, L"North");
}

} // namespace
