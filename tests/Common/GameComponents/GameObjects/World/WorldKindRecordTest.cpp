// The records of the scenery and effect kinds byte for byte against fixtures made by hand from
// their layouts, in both archive forms; a list of every kind re-saved through both forms; and
// damaged records refused with the archive's error.
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/GameComponents/GameObjects/ObjectRecordSupport.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/GameObjects/World/Effect.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "Common/GameComponents/GameObjects/World/Shell.h"
#include "Common/GameComponents/GameObjects/World/Stand.h"
#include "Common/GameComponents/GameObjects/World/Supply.h"
#include "Common/GameComponents/GameObjects/World/Tree.h"

#include <gtest/gtest.h>

namespace {

using object_testing::Form;
using objects::GameObject;
using objects::GameObjectPtr;

// The object part every fixture shares but for name, desc, id and owner: full health, one
// order, standing upright at a position at tick 5.
template <class Kind>
boost::intrusive_ptr<Kind> WkFixtureObject(const wchar_t* name, const wchar_t* desc,
                                           std::int32_t id, std::int32_t player,
                                           const math::vec3& position) {
    // Each value set here ends up in bytes that the tests compare with the hand-made fixtures, so
    // changing one breaks the comparison until those fixtures are remade. Members not set here or
    // by the callers keep what the kind's constructor gave them.
    boost::intrusive_ptr<Kind> object(new Kind);
    object->Name = name;
    object->DescName = desc;
    object->Id = id;
    object->PlayerId = player;
    object->Health = 100.0f;
    object->AvailableOrders = 1;
    object->EnabledOrders = 1;
    // The current state is filled directly because no tick runs in these tests, so no pending
    // state is ever applied over it.
    object->CurrentStateRef().Transformation.Set(position, math::vec3::UNIT_Y, 0.0f);
    // The binary damage table finds the detonation's attacker by this 5, written as 05 00 00 00
    // just before it, so the two must change together.
    object->CurrentStateRef().Epoch = 5;
    return object;
}

// Sets nothing beyond the shared part, so the fixture shows a stand's record with everything else
// at its constructed value.
GameObjectPtr WkStand() {
    return WkFixtureObject<objects::Stand>(L"S1", L"Stands/crate.dsc", 3, 0, {2, 0, 4});
}

GameObjectPtr WkSupply() {
    auto depot = WkFixtureObject<objects::Supply>(L"D1", L"Supplies/fuel.dsc", 4, 1, {-3, 0, 8});
    // Fuel belongs to the common object, which is why the round-trip test can compare it for every
    // kind; this is the one fixture that sets it.
    depot->Fuel = 60.0f;
    return depot;
}

// Fills both LastPlayedTrack and AnimationStart whatever the track, although a record carries just
// one of them. With track 1 the start 0.5 comes back and the last track reads as -1; with track -1
// the last track 2 comes back and the start reads as 0.
boost::intrusive_ptr<objects::Ruin> WkRuin(std::int32_t track) {
    auto ruin = WkFixtureObject<objects::Ruin>(L"R1", L"Ruins/crate.dsc", 7, 0, {1, 0, 1});
    ruin->ModelName = L"crate.xmdl";
    // The binary damage table locates the Falling flag by the last letter of ModelName followed by
    // this 10, so neither can change without its pattern.
    ruin->TimeToLive = 10;
    auto record = std::make_unique<objects::RuinSaveState>();
    record->AnimationTrack = track;
    record->LastPlayedTrack = 2;
    record->AnimationStart = 0.5f;
    // The ruin takes ownership of the record here; GetSaveState later lends it out as a plain
    // pointer.
    ruin->SetSaveState(std::move(record));
    return ruin;
}

GameObjectPtr WkStandingRuin() {
    // No fall rotation is set, so the record holds a Falling flag of 0, which the damage cases
    // turn to 1 to promise a rotation that is not there.
    return WkRuin(-1);
}

GameObjectPtr WkFallingRuin() {
    auto ruin = WkRuin(1);
    math::mat4x4 rotation;
    // The entry before this one is zero, so in the binary record the row reads as count 4, four
    // zero bytes, then 00 00 00 3f for 0.5. The damage case with a row of five finds the row by
    // exactly that sequence.
    rotation(1, 1) = 0.5f;
    rotation(1, 2) = 0.25f;
    // The opposite sign of the entry at (1, 2) makes a transposed matrix compare unequal.
    rotation(2, 1) = -0.25f;
    rotation(2, 2) = 0.5f;
    ruin->SetFallRotation(rotation);
    return ruin;
}

// Returns the concrete type so that callers can still set the attacker and other members of a
// detonation; the attacker stays null here.
boost::intrusive_ptr<objects::Detonation> WkDetonation() {
    auto detonation =
        WkFixtureObject<objects::Detonation>(L"B1", L"Detonations/big.dsc", 9, 0, {0, 0, 2});
    detonation->TimeToDamage = 2;
    detonation->TimeToLive = 20;
    detonation->TerrainType = 3;
    detonation->Caliber = -1.0f;
    return detonation;
}

GameObjectPtr WkDetonationWithoutAttacker() {
    // The fixture table holds pointers to functions returning GameObjectPtr, and a function
    // returning a pointer to a derived kind does not convert to that type, hence this wrapper.
    return WkDetonation();
}

GameObjectPtr WkDetonationWithAttacker() {
    auto detonation = WkDetonation();
    detonation->Attacker = object_testing::MakeFixtureTrigger(L"T1", 5, {10.0f, 0.0f, -20.0f});
    // Terrain type and caliber differ from the fixture without an attacker, so the two records do
    // not share one set of values.
    detonation->TerrainType = 14;
    detonation->Caliber = 75.0f;
    return detonation;
}

GameObjectPtr WkEffect() {
    auto effect = WkFixtureObject<objects::Effect>(L"E1", L"Effects/smoke.dsc", 11, 0, {0, 0, 0});
    effect->TimeToLive = 25;
    return effect;
}

GameObjectPtr WkShell() {
    auto shell = WkFixtureObject<objects::Shell>(L"H1", L"Shells/shell.dsc", 12, 2, {0, 3, 0});
    shell->Attacker = object_testing::MakeFixtureTrigger(L"T1", 5, {10.0f, 0.0f, -20.0f});
    return shell;
}

// The object goes in through a pointer to the base class, so the archive has to write the name of
// the real kind for the reader to create it. The tag must be the same one that WkLoadObject asks
// for, since the XML form checks it.
std::string WkSaveObject(Form form, const GameObject* object) {
    return object_testing::Save(form, "Object", object);
}

// Reads through a plain pointer, the counterpart of WkSaveObject, and gives the new object its
// first counted reference only once the load has succeeded.
GameObjectPtr WkLoadObject(Form form, const std::string& bytes) {
    GameObject* raw = nullptr;
    try {
        object_testing::Load(form, bytes, "Object", raw);
    } catch (...) {
        // If the load fails after raw was set, this temporary owner releases the half-read object
        // as the handler is left; if raw is still null it does nothing. The bare throw passes on
        // the same exception, whose type the damage tests check.
        const GameObjectPtr adopted(raw);
        throw;
    }
    return GameObjectPtr(raw);
}

// The name serves both as the fixture's name for ReadFixture and as part of the test's name; make
// builds a fresh object on each call, so tests cannot disturb one another through it.
struct WkFixture {
    const char* name;
    GameObjectPtr (*make)();
};

// Adding a row here also adds it to the truncation test, and it needs a hand-made fixture in both
// the binary and the XML form.
const WkFixture kWkFixtures[] = {
    {"stand-leaf", &WkStand},
    {"supply-leaf", &WkSupply},
    {"ruin-standing", &WkStandingRuin},
    {"ruin-falling", &WkFallingRuin},
    {"detonation-no-attacker", &WkDetonationWithoutAttacker},
    {"detonation-attacker", &WkDetonationWithAttacker},
    {"effect", &WkEffect},
    {"shell-attacker", &WkShell},
};

// Runs once for each pair of form and fixture: two forms times eight fixtures gives sixteen tests.
class WorldKindRecord : public ::testing::TestWithParam<std::tuple<Form, WkFixture>> {};

TEST_P(WorldKindRecord, WritesTheHandMadeBytesAndReadsThemBackUnchanged) {
    const auto [form, fixture] = GetParam();
    const GameObjectPtr original = fixture.make();
    const std::string written = WkSaveObject(form, original.get());
    const std::string expected = object_testing::ReadFixture(form, fixture.name);
    // A mismatch does not stop the test, so the reading half below still runs when the writer is
    // wrong.
    EXPECT_EQ(written, expected);

    // Reads the hand-made bytes and not the ones just written, so a mistake shared by writer and
    // reader cannot cancel itself out.
    const GameObjectPtr loaded = WkLoadObject(form, expected);
    ASSERT_TRUE(loaded);
    const GameObject& loadedObject = *loaded;
    const GameObject& originalObject = *original;
    // typeid looks at the real kind only when given a reference to a polymorphic object, which is
    // why both pointers are dereferenced above.
    EXPECT_EQ(typeid(loadedObject), typeid(originalObject));
    EXPECT_EQ(loaded->Name, original->Name);
    EXPECT_EQ(loaded->DescName, original->DescName);
    EXPECT_EQ(loaded->Id, original->Id);
    EXPECT_EQ(loaded->PlayerId, original->PlayerId);
    EXPECT_EQ(loaded->Fuel, original->Fuel);
    EXPECT_EQ(loaded->CurrentState().Transformation.GetMatrix(),
              original->CurrentState().Transformation.GetMatrix());
    // Saving the loaded object again covers the stored members that have no comparison of their
    // own above.
    EXPECT_EQ(WkSaveObject(form, loaded.get()), expected);
}

INSTANTIATE_TEST_SUITE_P(BothForms, WorldKindRecord,
                         ::testing::Combine(::testing::Values(Form::Binary, Form::Xml),
                                            ::testing::ValuesIn(kWkFixtures)),
                         [](const auto& info) {
                             std::string name =
                                 std::string(object_testing::FormName(std::get<0>(info.param))) +
                                 "_" + std::get<1>(info.param).name;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so stand-leaf becomes stand_leaf after the form's name.
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

TEST(WorldKindRecordParts, TheKindsOwnFieldsComeBack) {
    for (Form form : {Form::Binary, Form::Xml}) {
        SCOPED_TRACE(object_testing::FormName(form));
        const auto falling = boost::dynamic_pointer_cast<objects::Ruin>(
            WkLoadObject(form, object_testing::ReadFixture(form, "ruin-falling")));
        ASSERT_TRUE(falling);
        EXPECT_EQ(falling->ModelName, L"crate.xmdl");
        EXPECT_EQ(falling->TimeToLive, 10);
        ASSERT_TRUE(falling->IsFalling());
        // Exact comparison works even after the trip through XML text, because 0.5 and 0.25 have
        // exact binary and short decimal forms.
        EXPECT_EQ(*falling->GetFallRotation(),
                  *boost::dynamic_pointer_cast<objects::Ruin>(WkFallingRuin())->GetFallRotation());
        const auto* fallingRecord =
            dynamic_cast<const objects::RuinSaveState*>(falling->GetSaveState());
        ASSERT_NE(fallingRecord, nullptr);
        EXPECT_EQ(fallingRecord->AnimationTrack, 1);
        EXPECT_EQ(fallingRecord->AnimationStart, 0.5f);
        EXPECT_EQ(fallingRecord->LastPlayedTrack, -1); // not stored with a running track

        const auto standing = boost::dynamic_pointer_cast<objects::Ruin>(
            WkLoadObject(form, object_testing::ReadFixture(form, "ruin-standing")));
        // The same member that was absent while falling is looked at from the other side here: no
        // rotation, and the last track kept in place of the start time.
        EXPECT_FALSE(standing->IsFalling());
        const auto* standingRecord =
            dynamic_cast<const objects::RuinSaveState*>(standing->GetSaveState());
        ASSERT_NE(standingRecord, nullptr);
        EXPECT_EQ(standingRecord->LastPlayedTrack, 2);
        EXPECT_EQ(standingRecord->AnimationStart, 0.0f); // not stored without one

        const auto detonation = boost::dynamic_pointer_cast<objects::Detonation>(
            WkLoadObject(form, object_testing::ReadFixture(form, "detonation-attacker")));
        // The attacker is a whole object stored inside the detonation's record, so it must come
        // back as an object and not just as an id.
        ASSERT_TRUE(detonation->Attacker);
        EXPECT_EQ(detonation->Attacker->Name, L"T1");
        EXPECT_EQ(detonation->TimeToDamage, 2);
        EXPECT_EQ(detonation->TimeToLive, 20);
        EXPECT_EQ(detonation->TerrainType, 14);
        EXPECT_EQ(detonation->Caliber, 75.0f);

        const auto effect = boost::dynamic_pointer_cast<objects::Effect>(
            WkLoadObject(form, object_testing::ReadFixture(form, "effect")));
        EXPECT_EQ(effect->TimeToLive, 25);

        const auto shell = boost::dynamic_pointer_cast<objects::Shell>(
            WkLoadObject(form, object_testing::ReadFixture(form, "shell-attacker")));
        ASSERT_TRUE(shell->Attacker);
        EXPECT_EQ(shell->Attacker->Id, 5);
    }
}

// Every kind so far in one list: XML, then binary, then XML again gives the same text.
TEST(WorldKindRecordParts, AListOfEveryKindResavesIdenticallyThroughBothForms) {
    auto tree = WkFixtureObject<objects::Tree>(L"O1", L"Trees/oak.dsc", 13, 0, {5, 0, 5});
    auto trigger = object_testing::MakeFixtureTrigger(L"T9", 14, {1.0f, 0.0f, 1.0f});
    // The detonation's attacker is also a member of the list: stored once, found twice.
    auto detonation = boost::dynamic_pointer_cast<objects::Detonation>(WkDetonation());
    detonation->Attacker = trigger;
    // The order matters to the check below: the trigger is at index 0 and the detonation at index
    // 6. The shell brings its own trigger as attacker, which is not a member of the list and is
    // stored only through the shell.
    const std::vector<GameObjectPtr> all = {trigger,    WkStand(),        WkSupply(),
                                            tree,       WkStandingRuin(), WkFallingRuin(),
                                            detonation, WkEffect(),       WkShell()};
    const std::string xml = object_testing::Save(Form::Xml, "Objects", all);
    std::vector<GameObjectPtr> fromXml;
    object_testing::Load(Form::Xml, xml, "Objects", fromXml);
    // Stops the test on a wrong size, since the loop below indexes both lists by the same counter.
    ASSERT_EQ(fromXml.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const GameObject& read = *fromXml[i];
        const GameObject& made = *all[i];
        EXPECT_EQ(typeid(read), typeid(made)) << i;
    }
    // Counted pointers compare by address, so a second copy of the trigger with equal members
    // would fail here.
    EXPECT_EQ(boost::dynamic_pointer_cast<objects::Detonation>(fromXml[6])->Attacker, fromXml[0]);

    // The binary form is made from the objects read from XML, not from the originals, so anything
    // lost in either pass shows in the last text.
    const std::string binary = object_testing::Save(Form::Binary, "Objects", fromXml);
    std::vector<GameObjectPtr> fromBinary;
    object_testing::Load(Form::Binary, binary, "Objects", fromBinary);
    EXPECT_EQ(object_testing::Save(Form::Xml, "Objects", fromBinary), xml);
}

// Damage ----------------------------------------------------------------------------------

TEST(WorldKindRecordDamage, EveryTruncationFailsWithTheArchiveError) {
    for (Form form : {Form::Binary, Form::Xml}) {
        for (const WkFixture& fixture : kWkFixtures) {
            SCOPED_TRACE(std::string(object_testing::FormName(form)) + " " + fixture.name);
            const std::string bytes = object_testing::ReadFixture(form, fixture.name);
            // Every failing cut passes through the handler in WkLoadObject, which releases what
            // was read so far; an object that did load is dropped with the ignored return value.
            object_testing::ExpectEveryCutFails(
                bytes, object_testing::RecordEnd(form, bytes),
                [&](const std::string& cut) { WkLoadObject(form, cut); });
        }
    }
}

// One edit to a good fixture: find is replaced by replace, and name labels the failure. The binary
// table writes both as hex text with quoted characters, while the XML table uses them literally.
struct WkDamage {
    const char* name;
    const char* fixture;
    const char* find;
    const char* replace;
};

TEST(WorldKindRecordDamage, DamagedBinaryRecordsFailWithTheArchiveError) {
    // Each edit leaves the rest of the record readable so that one fault is tested. Efxect keeps
    // the six letters that its length 6 announces, so only the name is unknown; Ruin has four
    // letters, so its length changes from 8 to 4 along with the name.
    const WkDamage damages[] = {
        // "xmdl", TimeToLive 10, then Falling turned true with no rotation after it.
        {"falling without a rotation", "ruin-standing", "6c 00 0a 00 00 00 00",
         "6c 00 0a 00 00 00 01"},
        // Falling true, the matrix's class header, then its row count.
        {"rotation of five rows", "ruin-falling", "01 00 00 04 00 00 00", "01 00 00 05 00 00 00"},
        {"rotation row of five", "ruin-falling", "04 00 00 00 00 00 00 00 00 00 00 3f",
         "05 00 00 00 00 00 00 00 00 00 00 3f"},
        // Epoch 5, the counted pointer's class header, then a null attacker becoming a
        // reference to object 7 of class 0, which the file never holds.
        {"attacker refers to nothing read", "detonation-no-attacker",
         "05 00 00 00 00 00 ff ff 02 00", "05 00 00 00 00 00 00 00 07 00 00 00 02 00"},
        {"unknown kind", "effect", "06 00 00 00 \"Effect\"", "06 00 00 00 \"Efxect\""},
        {"save record of another class", "ruin-standing", "08 00 00 00 \"RuinSave\"",
         "04 00 00 00 \"Ruin\""},
    };
    for (const WkDamage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const std::string bytes =
            object_testing::PatchOnce(object_testing::ReadFixture(Form::Binary, damage.fixture),
                                      testing_support::DecodeHexText(damage.find, damage.name),
                                      testing_support::DecodeHexText(damage.replace, damage.name));
        // Only archive_exception or a type derived from it passes; a std::bad_alloc from a wrong
        // count, for example, would fail the test.
        EXPECT_THROW(WkLoadObject(Form::Binary, bytes), boost::archive::archive_exception);
    }
}

TEST(WorldKindRecordDamage, DamagedXmlRecordsFailWithTheArchiveError) {
    // The line break and three tabs before the count belong to the match, so the fixture's
    // indentation must stay as it is. A class_id of -1 is how the XML form writes a null pointer.
    // The renamed element has no binary partner because binary archives store no tag names.
    const WkDamage damages[] = {
        {"falling without a rotation", "ruin-standing", "<Falling>0</Falling>",
         "<Falling>1</Falling>"},
        {"rotation of five rows", "ruin-falling", "<data>\n\t\t\t<count>4</count>",
         "<data>\n\t\t\t<count>5</count>"},
        {"attacker refers to nothing read", "detonation-no-attacker",
         "<intrusive_ptr class_id=\"-1\"></intrusive_ptr>",
         "<intrusive_ptr class_id_reference=\"0\" object_id_reference=\"_7\"></intrusive_ptr>"},
        {"unknown element", "detonation-no-attacker", "<TerrainType>3</TerrainType>",
         "<Ground>3</Ground>"},
    };
    for (const WkDamage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // The patterns go in as plain text here, with no hex decoding as in the binary test.
        const std::string bytes = object_testing::PatchOnce(
            object_testing::ReadFixture(Form::Xml, damage.fixture), damage.find, damage.replace);
        EXPECT_THROW(WkLoadObject(Form::Xml, bytes), boost::archive::archive_exception);
    }
}

} // namespace
