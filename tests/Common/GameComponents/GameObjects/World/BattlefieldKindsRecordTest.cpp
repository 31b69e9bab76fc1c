// The records of mines, obstacles, trenches and bridges byte for byte against fixtures made by
// hand from their layouts, in both archive forms, and damaged records refused with the
// archive's error.
#include <cstring>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/GameComponents/GameObjects/ObjectRecordSupport.h"
#include "Common/GameComponents/GameObjects/World/Bridge.h"
#include "Common/GameComponents/GameObjects/World/Mine.h"
#include "Common/GameComponents/GameObjects/World/Obstacle.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"

#include <gtest/gtest.h>

namespace {

using object_testing::Form;
using objects::GameObject;
using objects::GameObjectPtr;

// Full health, one order, standing upright at a position at tick 5.
template <class Kind>
boost::intrusive_ptr<Kind> BkFixtureObject(const wchar_t* name, const wchar_t* desc,
                                           std::int32_t id, std::int32_t player,
                                           const math::vec3& position) {
    // The values that reach the record are also in the hand-made fixture files, so changing one
    // here without the other breaks the byte comparison.
    boost::intrusive_ptr<Kind> object(new Kind);
    object->Name = name;
    object->DescName = desc;
    object->Id = id;
    object->PlayerId = player;
    object->Health = 100.0f;
    object->AvailableOrders = 1;
    object->EnabledOrders = 1;
    object->CurrentStateRef().Transformation.Set(position, math::vec3::UNIT_Y, 0.0f);
    object->CurrentStateRef().Epoch = 5;
    return object;
}

GameObjectPtr BkMine() {
    return BkFixtureObject<objects::Mine>(L"M1", L"Mines/at.dsc", 6, 1, {3, 0, -2});
}

GameObjectPtr BkObstacle() {
    auto obstacle =
        BkFixtureObject<objects::Obstacle>(L"O1", L"Obstacles/wire.dsc", 8, 0, {5, 0, 0});
    // The XML record holds this value in an element called Damage, which the damaged XML cases
    // rely on.
    obstacle->Strength = 2.5f;
    // Attached so that the record contains a save record, whose class is checked after loading and
    // swapped in the damage cases.
    obstacle->SetSaveState(std::make_unique<objects::ObstacleSaveState>());
    return obstacle;
}

// Two segments, three places (held by object 5, reserved by soldier 9, empty), a link found
// (to trench 11) and one not relinked yet (to trench 12), and the box.
boost::intrusive_ptr<objects::Trench> BkTrench() {
    auto trench = BkFixtureObject<objects::Trench>(L"N1", L"Trenches/line.dsc", 10, 1, {0, 0, 0});
    // Each segment gives its start, its full span, an upright vector and its length. The first
    // runs from (0,0,0) by (4,0,0) and ends where the second starts; the lengths 4 and 2 add up to
    // the trench's Length of 6.
    trench->Segments = {{{0, 0, 0}, {4, 0, 0}, {0, 1, 0}, 4.0f},
                        {{4, 0, 0}, {0, 0, 2}, {0, 1, 0}, 2.0f}};
    objects::TrenchPosition held;
    held.Position = {1, 0, 0};
    held.Distance = 1.0f;
    held.Object = object_testing::MakeFixtureTrigger(L"T1", 5, {1.0f, 0.0f, 0.0f});
    held.ObjectId = 5;
    objects::TrenchPosition reserved;
    reserved.Position = {3, 0, 0};
    reserved.Distance = 3.0f;
    // A reservation is the soldier's id negated, with no object set. It is written to the record
    // as 0.
    reserved.ObjectId = -9;
    objects::TrenchPosition empty;
    empty.Position = {4, 0, 1.5f};
    // Distances run along the trench: 4 for the whole first segment plus 1.5 into the second gives
    // 5.5.
    empty.Distance = 5.5f;
    trench->Positions = {held, reserved, empty};
    objects::TrenchConnection found;
    found.Point = {0, 0, 0};
    // Only the pointer is set here, not TrenchId, so the 11 in the record has to come from the
    // linked trench's own Id.
    found.Trench = BkFixtureObject<objects::Trench>(L"N2", L"Trenches/line.dsc", 11, 1, {-8, 0, 0});
    found.TrenchDistance = 0.5f;
    objects::TrenchConnection pending;
    pending.Point = {4, 0, 2};
    pending.Distance = 6.0f;
    // The opposite case: there is no pointer yet, so the id itself must be written, or a trench
    // saved before relinking would lose its link.
    pending.TrenchId = 12;
    pending.TrenchDistance = 0.25f;
    trench->Connections = {found, pending};
    trench->Box = math::box({2, 0, 1}, {2.5f, 1.0f, 1.5f});
    trench->Width = 0.75f;
    trench->Depth = 1.5f;
    trench->Length = 6.0f;
    return trench;
}

// The fixture table needs functions returning GameObjectPtr, and a function returning a Trench
// pointer does not convert to that type. BkTrench keeps the concrete type for the test that reads
// the trench's own fields.
GameObjectPtr BkTrenchObject() {
    return BkTrench();
}

GameObjectPtr BkBridge() {
    auto bridge = BkFixtureObject<objects::Bridge>(L"B1", L"Bridges/span.dsc", 13, 0, {0, 0, 20});
    // Replaces the full health set by the helper, so that the record shows a value of the bridge's
    // own.
    bridge->Health = 40.0f;
    bridge->BridgeDamageState = objects::Bridge::Repaired;
    bridge->AshesValue = 0.75f;
    return bridge;
}

// Saves through a pointer to the base class, so the record has to name the object's kind and
// loading can make the right one from it.
std::string BkSaveObject(Form form, const GameObject* object) {
    return object_testing::Save(form, "Object", object);
}

GameObjectPtr BkLoadObject(Form form, const std::string& bytes) {
    GameObject* raw = nullptr;
    try {
        object_testing::Load(form, bytes, "Object", raw);
    } catch (...) {
        // A load that fails midway may already have stored an object in raw. Adopting it releases
        // it before the exception goes on to the test; if nothing was made, raw is still null and
        // there is nothing to release.
        const GameObjectPtr adopted(raw);
        throw;
    }
    return GameObjectPtr(raw);
}

// The name selects the fixture file and also becomes part of the test's name; make builds a fresh
// object on each call.
struct BkFixture {
    const char* name;
    GameObjectPtr (*make)();
};

// Both the byte comparison and the truncation test run over this table, so a kind added here gets
// both, and needs a fixture file in each archive form.
const BkFixture kBkFixtures[] = {
    {"mine-leaf", &BkMine},
    {"obstacle", &BkObstacle},
    {"trench", &BkTrenchObject},
    {"bridge", &BkBridge},
};

class BattlefieldKindRecord : public ::testing::TestWithParam<std::tuple<Form, BkFixture>> {};

TEST_P(BattlefieldKindRecord, WritesTheHandMadeBytesAndReadsThemBackUnchanged) {
    const auto [form, fixture] = GetParam();
    const GameObjectPtr original = fixture.make();
    const std::string written = BkSaveObject(form, original.get());
    const std::string expected = object_testing::ReadFixture(form, fixture.name);
    EXPECT_EQ(written, expected);

    // Loads the fixture rather than the bytes just written, so a mistake shared by writing and
    // reading cannot cancel itself out.
    const GameObjectPtr loaded = BkLoadObject(form, expected);
    ASSERT_TRUE(loaded);
    // Applied to a reference to a polymorphic class, typeid gives the class of the object itself,
    // so this compares the real kinds and not GameObject with GameObject.
    const GameObject& loadedObject = *loaded;
    const GameObject& originalObject = *original;
    EXPECT_EQ(typeid(loadedObject), typeid(originalObject));
    EXPECT_EQ(loaded->Name, original->Name);
    EXPECT_EQ(loaded->DescName, original->DescName);
    EXPECT_EQ(loaded->Id, original->Id);
    EXPECT_EQ(loaded->PlayerId, original->PlayerId);
    EXPECT_EQ(loaded->CurrentState().Transformation.GetMatrix(),
              original->CurrentState().Transformation.GetMatrix());
    EXPECT_EQ(loaded->GetSaveState() != nullptr, original->GetSaveState() != nullptr);
    // Saving the loaded object again covers the fields not compared one by one. For the trench it
    // also shows that a place or link known only by id writes the same bytes as one holding a
    // pointer.
    EXPECT_EQ(BkSaveObject(form, loaded.get()), expected);
}

// Two forms times four fixtures give eight tests.
INSTANTIATE_TEST_SUITE_P(BothForms, BattlefieldKindRecord,
                         ::testing::Combine(::testing::Values(Form::Binary, Form::Xml),
                                            ::testing::ValuesIn(kBkFixtures)),
                         [](const auto& info) {
                             std::string name =
                                 std::string(object_testing::FormName(std::get<0>(info.param))) +
                                 "_" + std::get<1>(info.param).name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so mine-leaf becomes mine_leaf.
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

TEST(BattlefieldKindRecordParts, TheKindsOwnFieldsComeBack) {
    for (Form form : {Form::Binary, Form::Xml}) {
        SCOPED_TRACE(object_testing::FormName(form));
        const auto obstacle = boost::dynamic_pointer_cast<objects::Obstacle>(
            BkLoadObject(form, object_testing::ReadFixture(form, "obstacle")));
        ASSERT_TRUE(obstacle);
        EXPECT_EQ(obstacle->Strength, 2.5f);
        // The cast checks the class of the save record as well as its presence, since a missing
        // record also gives null.
        EXPECT_NE(dynamic_cast<const objects::ObstacleSaveState*>(obstacle->GetSaveState()),
                  nullptr);
    }
}

TEST(BattlefieldKindRecordParts, ATrenchsPlacesAndLinksComeBackByIdAndItsReservationsStayLive) {
    for (Form form : {Form::Binary, Form::Xml}) {
        SCOPED_TRACE(object_testing::FormName(form));
        const auto original = BkTrench();
        // The bytes are not needed; the save is made only to see whether it alters the trench.
        BkSaveObject(form, original.get());
        // Written as 0, the reservation is not lost from the trench in play.
        EXPECT_EQ(original->Positions[1].ObjectId, -9);

        const auto trench = boost::dynamic_pointer_cast<objects::Trench>(
            BkLoadObject(form, object_testing::ReadFixture(form, "trench")));
        ASSERT_TRUE(trench);
        ASSERT_EQ(trench->Segments.size(), 2u);
        EXPECT_EQ(trench->Segments[1].Dir, (math::vec3{0, 0, 2}));
        EXPECT_EQ(trench->Segments[1].Length, 2.0f);
        ASSERT_EQ(trench->Positions.size(), 3u);
        // The held place keeps its id 5, the reservation by soldier 9 comes back as 0, and the
        // empty place was 0 already.
        const std::int32_t ids[] = {5, 0, 0};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(trench->Positions[i].ObjectId, ids[i]) << i;
            // Loading restores ids only, so even the held place has no object until it is linked
            // again.
            EXPECT_EQ(trench->Positions[i].Object, nullptr) << i;
            EXPECT_EQ(trench->Positions[i].Position, original->Positions[i].Position) << i;
        }
        ASSERT_EQ(trench->Connections.size(), 2u);
        // Both links come back as ids, whether they were saved from a pointer (11) or from a
        // pending id (12).
        EXPECT_EQ(trench->Connections[0].TrenchId, 11);
        EXPECT_EQ(trench->Connections[1].TrenchId, 12);
        EXPECT_EQ(trench->Connections[1].TrenchDistance, 0.25f);
        EXPECT_EQ(trench->Box.Origin, (math::vec3{2, 0, 1}));
        EXPECT_EQ(trench->Box.Size, (math::vec3{2.5f, 1.0f, 1.5f}));
        EXPECT_EQ(trench->Width, 0.75f);
        EXPECT_EQ(trench->Depth, 1.5f);
        EXPECT_EQ(trench->Length, 6.0f);

        const auto bridge = boost::dynamic_pointer_cast<objects::Bridge>(
            BkLoadObject(form, object_testing::ReadFixture(form, "bridge")));
        ASSERT_TRUE(bridge);
        EXPECT_EQ(bridge->BridgeDamageState, objects::Bridge::Repaired);
        EXPECT_EQ(bridge->AshesValue, 0.75f);
        EXPECT_EQ(bridge->Health, 40.0f);
    }
}

// Damage ----------------------------------------------------------------------------------

TEST(BattlefieldKindRecordDamage, EveryTruncationFailsWithTheArchiveError) {
    for (Form form : {Form::Binary, Form::Xml}) {
        for (const BkFixture& fixture : kBkFixtures) {
            SCOPED_TRACE(std::string(object_testing::FormName(form)) + " " + fixture.name);
            const std::string bytes = object_testing::ReadFixture(form, fixture.name);
            // Each shortened copy goes through BkLoadObject, so whatever a cut load had already
            // made is released there.
            object_testing::ExpectEveryCutFails(
                bytes, object_testing::RecordEnd(form, bytes),
                [&](const std::string& cut) { BkLoadObject(form, cut); });
        }
    }
}

// One edit to a fixture: find is replaced by replace. The binary cases write both as hex text with
// quoted characters, which is decoded first; the XML cases use them as they stand.
struct BkDamage {
    const char* name;
    const char* fixture;
    const char* find;
    const char* replace;
};

TEST(BattlefieldKindRecordDamage, DamagedBinaryRecordsFailWithTheArchiveError) {
    // Strings carry their length in front, low byte first, so a swapped name needs a matching
    // length: 0c for the 12 letters of ObstacleSave, 08 for Obstacle. That way only the class is
    // wrong, not the layout. The patched place count, ff ff ff 0f, reads as 268435455.
    const BkDamage damages[] = {
        {"save record of another class", "obstacle", "0c 00 00 00 \"ObstacleSave\"",
         "08 00 00 00 \"Obstacle\""},
        {"unknown kind", "mine-leaf", "04 00 00 00 \"Mine\"", "04 00 00 00 \"Mint\""},
        // The places' count, item version and class header, then the first place's x.
        {"place count beyond the input", "trench", "03 00 00 00 00 00 00 00 00 00 00 00 80 3f",
         "ff ff ff 0f 00 00 00 00 00 00 00 00 80 3f"},
        // The links' count, up to the first link's trench id 11: a third link would run past
        // the end of the record.
        {"one link more than written", "trench",
         "02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0b",
         "03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0b"},
    };
    for (const BkDamage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const std::string bytes =
            object_testing::PatchOnce(object_testing::ReadFixture(Form::Binary, damage.fixture),
                                      testing_support::DecodeHexText(damage.find, damage.name),
                                      testing_support::DecodeHexText(damage.replace, damage.name));
        // Only the archive's exception passes. A std::bad_alloc or std::length_error caused by the
        // huge count would fail the test.
        EXPECT_THROW(BkLoadObject(Form::Binary, bytes), boost::archive::archive_exception);
    }
}

TEST(BattlefieldKindRecordDamage, DamagedXmlRecordsFailWithTheArchiveError) {
    // The edits leave well-formed XML, so the refusal has to come from reading the record and not
    // from parsing the text. Mine is a real kind but no save record, and the missing damage state
    // is cut out with its whole line.
    const BkDamage damages[] = {
        {"save record of another class", "obstacle", "class_name=\"ObstacleSave\"",
         "class_name=\"Mine\""},
        {"unknown element", "obstacle", "<Damage>2.5</Damage>", "<Strength>2.5</Strength>"},
        {"place count beyond the items", "trench", "<count>3</count>", "<count>300000</count>"},
        {"damage state missing", "bridge", "\t<BridgeDamageState>2</BridgeDamageState>\n", ""},
    };
    for (const BkDamage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const std::string bytes = object_testing::PatchOnce(
            object_testing::ReadFixture(Form::Xml, damage.fixture), damage.find, damage.replace);
        EXPECT_THROW(BkLoadObject(Form::Xml, bytes), boost::archive::archive_exception);
    }
}

} // namespace
