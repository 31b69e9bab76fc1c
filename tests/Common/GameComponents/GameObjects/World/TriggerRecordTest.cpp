/*
 * Checks that a trigger and its save record are stored in an exact layout, both as binary and as
 * XML, and that damaged input is refused. Two makers build the triggers that the fixtures
 * describe; SaveObject and LoadObject register the types and pass the objects through the archive
 * helpers. The round trip compares saved bytes with a fixture, loads that fixture and saves the
 * result again. The later tests cut or patch fixtures, or bytes they have just saved, and expect
 * the archive's own exception.
 */
#include "Common/GameComponents/GameObjects/World/Trigger.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/GameComponents/GameObjects/ObjectRecordSupport.h"
#include "Common/GameComponents/GameObjects/TestOrder.h"

#include <gtest/gtest.h>

// A trigger's record byte for byte against fixtures made by hand from the layout: one whose
// save record holds "Flags" only, one whose save record holds every stored part.
namespace {

using object_testing::Form;
using objects::GameObject;
using objects::Trigger;
using objects::TriggerSaveState;

// The local static makes the registration run once, on the first call, however many tests ask for
// it. It must come before an object is saved or loaded through a base pointer, since the archive
// finds the real class by its registration.
void RegisterTriggerTypes() {
    static const bool registered = (object_testing::RegisterTestOrder(), true);
    (void)registered;
}

boost::intrusive_ptr<Trigger> FlagsOnlyTrigger() {
    auto trigger = object_testing::MakeFixtureTrigger(L"T1", 5, {10.0f, 0.0f, -20.0f});
    auto record = std::make_unique<TriggerSaveState>();
    // Together the two flags make 0x401, which stands in the binary record as 01 04 00 00.
    record->Flags = objects::save_flags::kFixedPlacement | objects::save_flags::kShownFogged;
    trigger->SetSaveState(std::move(record));
    return trigger;
}

boost::intrusive_ptr<Trigger> FullTrigger() {
    auto trigger = object_testing::MakeFixtureTrigger(L"T2", 6, {1.0f, 2.0f, 3.0f});
    auto record = std::make_unique<TriggerSaveState>();
    using namespace objects::save_flags;
    // Each flag stands for a part filled in below, and kCommands covers both lists of orders. Keep
    // flags and parts in step when adding one, and change the fixtures with them.
    record->Flags = kModelFrames | kDamageZones | kDieEventName | kCommands | kGrenadeTimer;
    models::ModelFrameState damaged;
    damaged.Damage = 0.5f;
    models::ModelFrameState hidden;
    hidden.Visible = false;
    record->ModelFrames = {damaged, hidden};
    record->DamageZones = {1, 0, 1};
    record->DieEventName = L"Boom";
    // The list holds its orders by counted pointer and takes over the new object, so nothing here
    // deletes it.
    record->MicroAICommands.push_back(new object_testing::TestOrder(11, 42));
    record->StateCommands.push_back(new object_testing::TestOrder(-1, 7));
    record->GrenadeTimer = 25;
    trigger->SetSaveState(std::move(record));
    return trigger;
}

// Takes the object by its base class, so the archive has to write the name of the real class, and
// that name is what the damage tests alter.
std::string SaveObject(Form form, const GameObject* object) {
    RegisterTriggerTypes();
    return object_testing::Save(form, "Object", object);
}

boost::intrusive_ptr<GameObject> LoadObject(Form form, const std::string& bytes) {
    RegisterTriggerTypes();
    // Starts as null, so that a load failing before it creates an object leaves nothing to adopt.
    GameObject* raw = nullptr;
    try {
        object_testing::Load(form, bytes, "Object", raw);
    } catch (...) {
        // An object that failed part way is left in the pointer, as counted pointers take it.
        const boost::intrusive_ptr<GameObject> adopted(raw);
        // The original exception goes on to the caller, and leaving the block releases the adopted
        // object, which frees what was read so far.
        throw;
    }
    return boost::intrusive_ptr<GameObject>(raw);
}

// Ties the name of a fixture file to the function that builds the same trigger in memory. The two
// must describe the same object, or the comparison of bytes fails.
struct TriggerFixture {
    const char* name;
    boost::intrusive_ptr<Trigger> (*make)();
};

class TriggerRecord : public ::testing::TestWithParam<std::tuple<Form, TriggerFixture>> {};

TEST_P(TriggerRecord, WritesTheHandMadeBytesAndReadsThemBackUnchanged) {
    const auto [form, fixture] = GetParam();
    const std::string expected = object_testing::ReadFixture(form, fixture.name);
    const auto original = fixture.make();
    EXPECT_EQ(SaveObject(form, original.get()), expected);

    // Loads the fixture and not the bytes just saved, so a mistake made alike in saving and
    // loading cannot hide.
    const auto loaded = LoadObject(form, expected);
    ASSERT_TRUE(loaded);
    ASSERT_NE(dynamic_cast<Trigger*>(loaded.get()), nullptr);
    EXPECT_EQ(loaded->Name, original->Name);
    EXPECT_EQ(loaded->DescName, original->DescName);
    EXPECT_EQ(loaded->Id, original->Id);
    // These values are set by the helper that makes both triggers, so they are the same for either
    // fixture.
    EXPECT_EQ(loaded->PlayerId, 2);
    EXPECT_EQ(loaded->Health, 100.0f);
    EXPECT_EQ(loaded->CurrentState().Epoch, 7);
    EXPECT_EQ(loaded->CurrentState().Transformation.GetMatrix(),
              original->CurrentState().Transformation.GetMatrix());
    // Nothing but the current state is stored.
    EXPECT_EQ(loaded->NextState().Epoch, 0);
    ASSERT_NE(loaded->GetSaveState(), nullptr);
    EXPECT_NE(dynamic_cast<TriggerSaveState*>(loaded->GetSaveState()), nullptr);
    EXPECT_EQ(loaded->GetSaveState()->Flags, original->GetSaveState()->Flags);
    // Saving the loaded object again covers the stored fields that are not compared one by one
    // above.
    EXPECT_EQ(SaveObject(form, loaded.get()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    BothForms, TriggerRecord,
    ::testing::Combine(::testing::Values(Form::Binary, Form::Xml),
                       ::testing::Values(TriggerFixture{"trigger-flags-only", &FlagsOnlyTrigger},
                                         TriggerFixture{"trigger-full", &FullTrigger})),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so the dashes of the fixture
        // names are replaced: "trigger-full" ends up as "trigger_full" behind the name of the
        // form.
        std::string name = std::string(object_testing::FormName(std::get<0>(info.param))) + "_" +
                           std::get<1>(info.param).name;
        for (char& c : name) {
            if (c == '-') c = '_';
        }
        return name;
    });

TEST(TriggerRecordParts, EveryStoredPartOfTheSaveRecordComesBack) {
    for (Form form : {Form::Binary, Form::Xml}) {
        SCOPED_TRACE(object_testing::FormName(form));
        const auto loaded = LoadObject(form, object_testing::ReadFixture(form, "trigger-full"));
        // A reference into the loaded trigger, which owns the record and has to outlive it.
        const objects::GameObjectSaveState& record = *loaded->GetSaveState();
        ASSERT_EQ(record.ModelFrames.size(), 2u);
        EXPECT_EQ(record.ModelFrames[0].Damage, 0.5f);
        EXPECT_FALSE(record.ModelFrames[1].Visible);
        EXPECT_EQ(record.DamageZones, (std::vector<std::uint8_t>{1, 0, 1}));
        EXPECT_EQ(record.DieEventName, L"Boom");
        ASSERT_EQ(record.MicroAICommands.size(), 1u);
        ASSERT_EQ(record.StateCommands.size(), 1u);
        // The list knows only the base class of its orders; the cast shows that the archive
        // brought back the real one, with 11 as its command and 42 as its target.
        const auto* order =
            dynamic_cast<const object_testing::TestOrder*>(record.MicroAICommands.front().get());
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->Target, 42);
        EXPECT_EQ(order->GetCmdId(), 11);
        EXPECT_EQ(order->GetState(), objects::GameObjectCommand::State::Running);
        EXPECT_EQ(record.GrenadeTimer, 25);
    }
}

TEST(TriggerRecordParts, AStoredFourthColumnLoadsAsTheAffineOne) {
    // The fixture's matrix items are the first three columns; whatever a matrix held in the
    // fourth, saving drops it and loading puts (0, 0, 0, 1) there.
    auto trigger = FlagsOnlyTrigger();
    // A copy with 5 and 9 put into the fourth column, where an affine matrix holds 0 and 1. The
    // translation lies in the fourth row, so dropping that column leaves (10, 0, -20) as it was.
    math::mat4x4 skewed = trigger->CurrentState().Transformation.GetMatrix();
    skewed(0, 3) = 5.0f;
    skewed(3, 3) = 9.0f;
    trigger->CurrentStateRef().Transformation.SetMatrix(skewed);
    for (Form form : {Form::Binary, Form::Xml}) {
        const auto loaded = LoadObject(form, SaveObject(form, trigger.get()));
        const math::mat4x4& m = loaded->CurrentState().Transformation.GetMatrix();
        EXPECT_EQ(m(0, 3), 0.0f);
        EXPECT_EQ(m(1, 3), 0.0f);
        EXPECT_EQ(m(2, 3), 0.0f);
        EXPECT_EQ(m(3, 3), 1.0f);
        EXPECT_EQ(m.GetTranslation(), (math::vec3{10.0f, 0.0f, -20.0f}));
    }
}

// Every cut of a record fails with the archive's error; what was read is freed (the sanitizer
// build watches).
TEST(TriggerRecordDamage, EveryTruncationFailsWithTheArchiveError) {
    for (Form form : {Form::Binary, Form::Xml}) {
        for (const char* name : {"trigger-flags-only", "trigger-full"}) {
            SCOPED_TRACE(std::string(object_testing::FormName(form)) + " " + name);
            const std::string fixture = object_testing::ReadFixture(form, name);
            object_testing::ExpectEveryCutFails(
                fixture, object_testing::RecordEnd(form, fixture),
                [&](const std::string& cut) { LoadObject(form, cut); });
        }
    }
}

// One replacement in a fixture. The binary test decodes both texts from hex first, while the XML
// test uses them as plain text.
struct TriggerDamage {
    const char* name;
    const char* fixture;
    const char* find; // hex text as it stands in the fixture
    const char* replace;
};

TEST(TriggerRecordDamage, DamagedRecordsFailWithTheArchiveError) {
    // Names are stored behind their length, so "Trigxer" keeps the 7 and only the key is wrong,
    // whereas putting "Trigger" in place of "TriggerSave" also has to turn 0b into 07. The huge
    // counts start with ff ff ff 7f, low byte first, which is 2147483647, far more than the input
    // can hold.
    const TriggerDamage damages[] = {
        {"unknown export key", "trigger-flags-only", "07 00 00 00 \"Trigger\"",
         "07 00 00 00 \"Trigxer\""},
        {"save record of another class", "trigger-flags-only", "0b 00 00 00 \"TriggerSave\" 01 00",
         "07 00 00 00 \"Trigger\" 01 00"},
        {"save record refers to the trigger", "trigger-flags-only",
         "04 00 0b 00 00 00 \"TriggerSave\" 01 00 01 00 00 00", "00 00 00 00 00 00"},
        {"wide string longer than the input", "trigger-flags-only", "02 00 00 00 54 00 31 00",
         "ff ff ff 7f 54 00 31 00"},
        {"frame count huge", "trigger-full", "02 00 00 00 00 00 00 00 00 00 01",
         "ff ff ff 7f 00 00 00 00 00 00 01"},
        {"zone count huge", "trigger-full", "03 00 00 00 00 00 00 00 01 00 01",
         "ff ff ff 7f 00 00 00 00 01 00 01"},
        {"order count huge", "trigger-full", "01 00 00 00 00 00 00 00 00 00 0a 00",
         "ff ff ff 7f 00 00 00 00 00 00 0a 00"},
        {"order of an unknown class", "trigger-full", "0a 00 04 00 00 00", "63 00 04 00 00 00"},
    };
    for (const TriggerDamage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const std::string bytes =
            object_testing::PatchOnce(object_testing::ReadFixture(Form::Binary, damage.fixture),
                                      testing_support::DecodeHexText(damage.find, damage.name),
                                      testing_support::DecodeHexText(damage.replace, damage.name));
        // Only the archive's exception will do: a bad_alloc or length_error raised by a huge count
        // would fail the test.
        EXPECT_THROW(LoadObject(Form::Binary, bytes), boost::archive::archive_exception);
    }
}

TEST(TriggerRecordDamage, XmlDamageFailsWithTheArchiveError) {
    // The find text of the order count takes in the line breaks and tabs up to the item that
    // follows, because the count alone could match another list. It has to be changed along with
    // the indentation of the fixture. The renamed element keeps its value, so it is the tag itself
    // that is refused.
    const TriggerDamage damages[] = {
        {"unknown export key", "trigger-flags-only", "class_name=\"Trigger\"",
         "class_name=\"Trigxer\""},
        {"save record of another class", "trigger-flags-only", "class_name=\"TriggerSave\"",
         "class_name=\"Trigger\""},
        {"unknown element", "trigger-flags-only", "<Fuel>0</Fuel>", "<Gas>0</Gas>"},
        {"order count huge", "trigger-full",
         "<count>1</count>\n\t\t\t\t\t\t<item_version>0</item_version>\n\t\t\t\t\t\t<item class_id",
         "<count>268435455</count>\n\t\t\t\t\t\t<item_version>0</item_version>\n\t\t\t\t\t\t<item "
         "class_id"},
    };
    for (const TriggerDamage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const std::string bytes = object_testing::PatchOnce(
            object_testing::ReadFixture(Form::Xml, damage.fixture), damage.find, damage.replace);
        EXPECT_THROW(LoadObject(Form::Xml, bytes), boost::archive::archive_exception);
    }
}

// Each object owns its save record: a file in which a second object names the first one's
// record is refused rather than loaded into two owners.
TEST(TriggerRecordDamage, ASaveRecordNamedByTwoObjectsIsRefused) {
    // This test calls the archive helpers directly instead of through SaveObject and LoadObject,
    // so it has to register the types itself.
    RegisterTriggerTypes();
    const std::vector<boost::intrusive_ptr<GameObject>> pair = {FlagsOnlyTrigger(),
                                                                FlagsOnlyTrigger()};
    const std::string bytes = object_testing::Save(Form::Binary, "Objects", pair);
    // The second trigger's record: class reference 6 (0 the vector, 1 the counted pointer, 2 the
    // trigger, 3 its leaf, 4 its object part, 5 the record's declared class), new object 4, its
    // base part object 5, Flags 0x401. It becomes a reference to object 1, the first record.
    const std::string shared = object_testing::PatchOnce(
        bytes, testing_support::DecodeHexText("06 00 04 00 00 00 05 00 00 00 01 04 00 00", "own"),
        testing_support::DecodeHexText("06 00 01 00 00 00", "shared"));
    std::vector<boost::intrusive_ptr<GameObject>> loaded;
    EXPECT_THROW(object_testing::Load(Form::Binary, shared, "Objects", loaded),
                 boost::archive::archive_exception);

    // The bytes as written load as two objects with a record each.
    object_testing::Load(Form::Binary, bytes, "Objects", loaded);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_NE(loaded[0]->GetSaveState(), loaded[1]->GetSaveState());
}

} // namespace
