/*
 * Holds the stored form of tank, cannon and soldier records to fixture files, in binary and in
 * XML. Each table row joins a fixture name with a function that makes the record and one that
 * checks it after loading. The main test saves the made record, loads the fixture, checks its
 * fields and saves once more. The remaining tests damage the fixtures, by cutting them or by
 * changing a name, and expect loading to fail with an exception.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>

#include "Common/GameComponents/GameObjects/ObjectRecordSupport.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"

#include <gtest/gtest.h>

// The save records of the land unit kinds byte for byte against hand-made fixtures, stored
// through the object's record pointer as objects store them.
namespace {

using object_testing::Form;
using objects::GameObjectSaveState;

// The two functions are not mirror images: make also fills some fields that are not written, and
// check asks that those come back with their defaults.
struct LuRecordCase {
    const char* fixture;
    std::function<std::unique_ptr<GameObjectSaveState>()> make;
    std::function<void(const GameObjectSaveState&)> check;
};

// Saves through a pointer to the base class, because the archive then also stores which class the
// record really is. Without that, loading could not build the right kind.
std::string SaveLuRecord(Form form, const GameObjectSaveState& record) {
    const GameObjectSaveState* pointer = &record;
    return object_testing::Save(form, "SaveState", pointer);
}

std::unique_ptr<GameObjectSaveState> LoadLuRecord(Form form, const std::string& bytes) {
    // Starts as null, so the delete below does nothing when loading fails before a record has been
    // allocated.
    GameObjectSaveState* pointer = nullptr;
    try {
        object_testing::Load(form, bytes, "SaveState", pointer);
    } catch (...) {
        // The library leaves a record that failed part way in the pointer.
        delete pointer;
        // Passed on unchanged, because the damage tests look for the archive's own exception type.
        throw;
    }
    // The archive allocated the record, and ownership passes to the caller here.
    return std::unique_ptr<GameObjectSaveState>(pointer);
}

// Casts to the kind a row expects. A mismatch throws and so ends the test, instead of letting the
// checks read through a null pointer.
template <class Record>
const Record& LuRecordAs(const GameObjectSaveState& record) {
    const auto* typed = dynamic_cast<const Record*>(&record);
    if (typed == nullptr) throw std::runtime_error("a record of another kind");
    return *typed;
}

// Each record made here must give exactly the bytes of its fixture, so a changed value needs the
// fixtures of both forms changed with it.
std::vector<LuRecordCase> LuRecordCases() {
    namespace usf = objects::unit_save_flags;
    return {
        {"tank-save",
         [] {
             auto record = std::make_unique<objects::TankSaveState>();
             record->Flags = objects::save_flags::kSelectable | objects::save_flags::kShownFogged;
             record->UnitFlags = usf::kMicroAI;
             record->CheckMicroAITimeout = 3;
             record->CheckSupplyTimeout = 40;
             // Groups the flags leave out are not written.
             record->GroupName = L"Alpha";
             return record;
         },
         [](const GameObjectSaveState& loaded) {
             const auto& record = LuRecordAs<objects::TankSaveState>(loaded);
             EXPECT_EQ(record.UnitFlags, usf::kMicroAI);
             EXPECT_EQ(record.CheckSupplyTimeout, 40);
             EXPECT_EQ(record.GroupName, L"");
         }},
        {"cannon-save",
         [] {
             auto record = std::make_unique<objects::CannonSaveState>();
             // The record keeps 3 as it is. Turning it into another state is left to the cannon
             // when it restores.
             record->BattleState = 3;
             return record;
         },
         [](const GameObjectSaveState& loaded) {
             EXPECT_EQ(LuRecordAs<objects::CannonSaveState>(loaded).BattleState, 3);
         }},
        {"soldier-save-playing",
         [] {
             auto record = std::make_unique<objects::SoldierSaveState>();
             record->Experience = 250.0f;
             record->SoldierMovementState = 2;
             record->SoldierActionState = 3;
             // The track decides which neighbour is written. With track 3 playing, the start 12.5
             // is stored and the last played track is not, so the 7 set below comes back as -1.
             record->AnimationTrack = 3;
             record->AnimationStart = 12.5f;
             // Not written while a track plays.
             record->LastPlayedTrack = 7;
             record->AnimationEnd = 140;
             return record;
         },
         [](const GameObjectSaveState& loaded) {
             const auto& record = LuRecordAs<objects::SoldierSaveState>(loaded);
             EXPECT_EQ(record.Experience, 250.0f);
             EXPECT_EQ(record.SoldierMovementState, 2);
             EXPECT_EQ(record.SoldierActionState, 3);
             EXPECT_EQ(record.AnimationTrack, 3);
             EXPECT_EQ(record.AnimationStart, 12.5f);
             EXPECT_EQ(record.LastPlayedTrack, -1);
             EXPECT_EQ(record.AnimationEnd, 140);
             EXPECT_EQ(record.IdleTimer, 0);
         }},
        {"soldier-save-stopped",
         [] {
             auto record = std::make_unique<objects::SoldierSaveState>();
             record->SoldierMovementState = 1;
             record->SoldierActionState = 9;
             // The opposite case: with track -1 the last played track 2 is stored and the start is
             // not, so 4.0 comes back as 0.
             record->AnimationTrack = -1;
             record->LastPlayedTrack = 2;
             // Not written without a track.
             record->AnimationStart = 4.0f;
             record->AnimationEnd = -1;
             record->IdleTimer = 320;
             return record;
         },
         [](const GameObjectSaveState& loaded) {
             const auto& record = LuRecordAs<objects::SoldierSaveState>(loaded);
             EXPECT_EQ(record.AnimationTrack, -1);
             EXPECT_EQ(record.LastPlayedTrack, 2);
             EXPECT_EQ(record.AnimationStart, 0.0f);
             EXPECT_EQ(record.AnimationEnd, -1);
             EXPECT_EQ(record.IdleTimer, 320);
         }},
    };
}

class LandUnitRecords : public ::testing::TestWithParam<Form> {};

TEST_P(LandUnitRecords, EachRecordMatchesItsFixtureReadsBackAndIsWrittenAgainAlike) {
    const Form form = GetParam();
    for (const LuRecordCase& c : LuRecordCases()) {
        SCOPED_TRACE(c.fixture);
        const std::string fixture = object_testing::ReadFixture(form, c.fixture);
        // The temporary record lives until the end of the full expression, so it is still there
        // while it is being saved.
        EXPECT_EQ(SaveLuRecord(form, *c.make()), fixture);
        const std::unique_ptr<GameObjectSaveState> loaded = LoadLuRecord(form, fixture);
        ASSERT_NE(loaded, nullptr);
        c.check(*loaded);
        // Saving the loaded record shows that loading also restored the values that steer what is
        // written, such as the flags and the track number.
        EXPECT_EQ(SaveLuRecord(form, *loaded), fixture);
    }
}

TEST_P(LandUnitRecords, EveryTruncationFailsWithTheArchiveError) {
    const Form form = GetParam();
    for (const LuRecordCase& c : LuRecordCases()) {
        SCOPED_TRACE(c.fixture);
        const std::string fixture = object_testing::ReadFixture(form, c.fixture);
        // Only the exception matters here. Should a cut load after all, the returned pointer frees
        // the record at once.
        object_testing::ExpectEveryCutFails(
            fixture, object_testing::RootEnd(form, fixture),
            [&](const std::string& cut) { LoadLuRecord(form, cut); });
    }
}

INSTANTIATE_TEST_SUITE_P(BothForms, LandUnitRecords, ::testing::Values(Form::Binary, Form::Xml),
                         [](const auto& info) { return object_testing::FormName(info.param); });

TEST(LandUnitRecordDamage, AMisnamedItemFailsWithTheArchiveError) {
    const std::pair<const char*, const char*> cases[] = {
        {"cannon-save", "BattleState"},
        {"soldier-save-playing", "AnimationStart"},
        {"soldier-save-stopped", "LastPlayedTrack"},
    };
    for (const auto& [fixture, item] : cases) {
        SCOPED_TRACE(fixture);
        std::string bytes = object_testing::ReadFixture(Form::Xml, fixture);
        const std::string key = item;
        // The opening and closing tags are changed alike, so the XML stays well formed and only
        // the item's name is wrong.
        for (const std::string& tag : {"<" + key + ">", "</" + key + ">"}) {
            const std::size_t at = bytes.find(tag);
            ASSERT_NE(at, std::string::npos);
            // Replaces the last letter of the name, just before the closing bracket. The tag
            // <BattleState> has 13 characters, so index 11 is hit and it becomes <BattleStatX>.
            bytes.replace(at + tag.size() - 2, 1, "X");
        }
        EXPECT_THROW(LoadLuRecord(Form::Xml, bytes), boost::archive::archive_exception);
    }
}

TEST(LandUnitRecordDamage, AnUnknownRecordKindFailsWithTheArchiveError) {
    std::string bytes = object_testing::ReadFixture(Form::Binary, "soldier-save-stopped");
    const std::size_t at = bytes.find("SoldierSave");
    ASSERT_NE(at, std::string::npos);
    // The new name has the same 11 characters as the old text. The binary form stores a length
    // with each string, so this keeps all that follows in place and only the class name is
    // unknown.
    bytes.replace(at, 11, "SoldierSavX");
    EXPECT_THROW(LoadLuRecord(Form::Binary, bytes), boost::archive::archive_exception);
}

} // namespace
