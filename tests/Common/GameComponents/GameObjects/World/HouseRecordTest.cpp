// The house's record byte for byte against fixtures made by hand from its layout, in both
// archive forms: a garrisoned house with a soldier inside, one storming it and damaged zones in
// its save record (riflemen of the real soldier kind), and an empty house whose record holds no
// healths; damaged records refused with the archive's error.
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>

#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"
#include "Common/GameComponents/GameObjects/ObjectRecordSupport.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/World/House.h"

#include <gtest/gtest.h>

namespace {

using object_testing::Form;
using objects::GameObject;
using objects::GameObjectPtr;
using objects::House;

// The soldier stands where HrHouse puts the house and at the same tick, 5. The values set here end
// up in the fixtures' bytes, so changing one of them makes the written record differ from the file
// on disk.
boost::intrusive_ptr<objects::Soldier> HrSoldier(const wchar_t* name, std::int32_t id,
                                                 std::int32_t player, float experience,
                                                 std::int32_t regenerateTicks) {
    boost::intrusive_ptr<objects::Soldier> soldier(new objects::Soldier);
    soldier->Name = name;
    soldier->DescName = L"Units/rifleman.dsc";
    soldier->Id = id;
    soldier->PlayerId = player;
    soldier->Health = 10.0f;
    soldier->AvailableOrders = 1;
    soldier->EnabledOrders = 1;
    soldier->CurrentStateRef().Transformation.Set({30.0f, 0.0f, 40.0f}, math::vec3::UNIT_Y, 0.0f);
    soldier->CurrentStateRef().Epoch = 5;
    soldier->Experience = experience;
    soldier->RegenerateTimeOut = regenerateTicks;
    return soldier;
}

// The house both fixtures share but for what they hold: barn "H1", id 20, standing at
// (30, 0, 40) at tick 5, two places, the unload order available and enabled.
boost::intrusive_ptr<House> HrHouse(std::int32_t player) {
    boost::intrusive_ptr<House> house(new House);
    house->Name = L"H1";
    house->DescName = L"Houses/barn.dsc";
    house->Id = 20;
    house->PlayerId = player;
    house->Health = 1000.0f;
    house->AvailableOrders = 0x41;
    // The house of player 0 keeps bit 0x40 among its available orders but not among the enabled
    // ones: 0x41 and 0x1, against 0x41 and 0x41 for player 1.
    house->EnabledOrders = player != 0 ? 0x41 : 0x1;
    house->CurrentStateRef().Transformation.Set({30.0f, 0.0f, 40.0f}, math::vec3::UNIT_Y, 0.0f);
    house->CurrentStateRef().Epoch = 5;
    house->Garrison.Capacity = 2;
    return house;
}

// The soldiers are pushed straight into the two lists, without AddToGarrison or EnterContainer, so
// nothing here makes the house their holder. S1 has experience and no regeneration ticks, S2 the
// reverse, so each of these fields is written once with a value and once as zero.
GameObjectPtr HrGarrisoned() {
    const auto house = HrHouse(1);
    house->Garrison.Members.push_back(HrSoldier(L"S1", 21, 1, 250.0f, 0));
    house->FiringBehaviour = 1;
    house->MicroAIBehaviour = 3;
    house->AssaultGroup.push_back(HrSoldier(L"S2", 22, 2, 0.0f, 15));
    auto record = std::make_unique<objects::HouseSaveState>();
    // The flag and the list go together: the reader looks for healths when the flag is set, as the
    // "healths flagged but missing" cases below rely on.
    record->HouseFlags = objects::HouseSaveState::kDamages;
    record->Damages = {350.0f, 120.5f, 300.0f, 0.0f, 1000.0f};
    house->SetSaveState(std::move(record));
    return house;
}

// The save record is there but left at its defaults, so its flags are written as 0 and no healths
// follow. It can't be left out, since the round trip asserts that a loaded house has one.
GameObjectPtr HrEmpty() {
    const auto house = HrHouse(0);
    house->SetSaveState(std::make_unique<objects::HouseSaveState>());
    return house;
}

// The name picks the fixture file and also ends up in the test's name. A function rather than a
// ready object lets each test build a house of its own.
struct HrFixture {
    const char* name;
    GameObjectPtr (*make)();
};

const HrFixture kHrFixtures[] = {
    {"house-garrisoned", &HrGarrisoned},
    {"house-empty", &HrEmpty},
};

// The types are registered before each save and each load, so no test depends on another having
// run first. The name "Object" has to be the same here and in HrLoad.
std::string HrSave(Form form, const GameObject* object) {
    objects::RegisterArchiveTypes();
    return object_testing::Save(form, "Object", object);
}

GameObjectPtr HrLoad(Form form, const std::string& bytes) {
    objects::RegisterArchiveTypes();
    GameObject* raw = nullptr;
    try {
        object_testing::Load(form, bytes, "Object", raw);
    } catch (...) {
        // A load that throws may already have set the pointer. Adopting it frees whatever was read
        // so far, and does nothing if it is still null; the exception then goes on to the caller,
        // where the damage tests expect it.
        const GameObjectPtr adopted(raw);
        throw;
    }
    return GameObjectPtr(raw);
}

// Loaded houses and their members hold each other only once restored; these are not, but the
// members are let go all the same.
void HrRelease(const GameObjectPtr& object) {
    if (auto* house = objects::AsHouse(object.get())) {
        house->Garrison.Members.clear();
        house->AssaultGroup.clear();
    }
}

class HouseRecord : public ::testing::TestWithParam<std::tuple<Form, HrFixture>> {};

// The load starts from the fixture, not from the bytes just written, so reading is checked on its
// own even when writing has gone wrong. Saving the loaded house again must give the same bytes;
// the comparisons by field after that show which value was lost.
TEST_P(HouseRecord, WritesTheHandMadeBytesAndReadsThemBackUnchanged) {
    const auto [form, fixture] = GetParam();
    const GameObjectPtr original = fixture.make();
    const std::string written = HrSave(form, original.get());
    const std::string expected = object_testing::ReadFixture(form, fixture.name);
    EXPECT_EQ(written, expected);

    const GameObjectPtr loaded = HrLoad(form, expected);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(HrSave(form, loaded.get()), expected);
    const auto* house = objects::AsHouse(loaded.get());
    const auto* source = objects::AsHouse(original.get());
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->Garrison.Capacity, 2);
    // The sizes are asserted, not just expected, because the loop uses one index for both lists
    // and would run past the shorter one.
    ASSERT_EQ(house->Garrison.Members.size(), source->Garrison.Members.size());
    for (std::size_t i = 0; i < house->Garrison.Members.size(); ++i)
        EXPECT_EQ(house->Garrison.GetMember(i)->Name, source->Garrison.GetMember(i)->Name);
    ASSERT_EQ(house->AssaultGroup.size(), source->AssaultGroup.size());
    for (std::size_t i = 0; i < house->AssaultGroup.size(); ++i)
        EXPECT_EQ(house->AssaultGroup[i]->Id, source->AssaultGroup[i]->Id);
    EXPECT_EQ(house->FiringBehaviour, source->FiringBehaviour);
    EXPECT_EQ(house->MicroAIBehaviour, source->MicroAIBehaviour);
    const auto* record = dynamic_cast<const objects::HouseSaveState*>(house->GetSaveState());
    const auto* sourceRecord = dynamic_cast<const objects::HouseSaveState*>(source->GetSaveState());
    // The cast gives null both for a house without a save record and for a record of another type,
    // so the test stops here before reading through it.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->HouseFlags, sourceRecord->HouseFlags);
    EXPECT_EQ(record->Damages, sourceRecord->Damages);
    HrRelease(loaded);
}

INSTANTIATE_TEST_SUITE_P(BothForms, HouseRecord,
                         ::testing::Combine(::testing::Values(Form::Binary, Form::Xml),
                                            ::testing::ValuesIn(kHrFixtures)),
                         [](const auto& info) {
                             std::string name =
                                 std::string(object_testing::FormName(std::get<0>(info.param))) +
                                 "_" + std::get<1>(info.param).name;
                             // Google Test takes only letters, digits and underscores in these
                             // names, so "house-empty" becomes "house_empty" after the form's
                             // name.
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

TEST(HouseRecordDamage, EveryTruncationFailsWithTheArchiveError) {
    for (Form form : {Form::Binary, Form::Xml}) {
        for (const HrFixture& fixture : kHrFixtures) {
            SCOPED_TRACE(std::string(object_testing::FormName(form)) + " " + fixture.name);
            const std::string bytes = object_testing::ReadFixture(form, fixture.name);
            // What a cut loads is dropped at once; the way it fails is what counts. The record's
            // end is worked out from the bytes for each form.
            object_testing::ExpectEveryCutFails(bytes, object_testing::RecordEnd(form, bytes),
                                                [&](const std::string& cut) { HrLoad(form, cut); });
        }
    }
}

// For the binary form the find and replace texts are hex bytes, decoded before patching; for XML
// they are used as they stand.
struct HrDamage {
    const char* name;
    const char* fixture;
    const char* find;
    const char* replace;
};

// Each replacement is as long as what it replaces, so the bytes after it keep their places and the
// changed value alone is at fault. Numbers are little-endian: ff ff ff 7f is a count of
// 2147483647. A failed allocation for such a count would not pass, as the test accepts nothing but
// the archive's exception.
TEST(HouseRecordDamage, DamagedBinaryRecordsFailWithTheArchiveError) {
    const HrDamage damages[] = {
        // HouseFlags 0 of the empty house turned 1: "Damages" is read from what follows.
        {"healths flagged but missing", "house-empty", "00 00 00 00 00 00 7a 44",
         "01 00 00 00 00 00 7a 44"},
        // HouseFlags 1, then the count of five healths lying.
        {"lying health count", "house-garrisoned", "01 00 00 00 05 00 00 00",
         "01 00 00 00 ff ff ff 7f"},
        // The garrison's count lying: a second member that is not there.
        {"lying garrison count", "house-garrisoned", "02 00 00 00 00 00 01 00 00 00",
         "02 00 00 00 00 00 02 00 00 00"},
        // The storming soldier's class (16) turned into the house's own (class 0): not a unit.
        {"assault member of another class", "house-garrisoned", "10 00 04 00 00 00",
         "00 00 04 00 00 00"},
    };
    for (const HrDamage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const std::string bytes =
            object_testing::PatchOnce(object_testing::ReadFixture(Form::Binary, damage.fixture),
                                      testing_support::DecodeHexText(damage.find, damage.name),
                                      testing_support::DecodeHexText(damage.replace, damage.name));
        EXPECT_THROW(HrLoad(Form::Binary, bytes), boost::archive::archive_exception);
    }
}

// The unknown item has both its opening and closing tags renamed, so the text is still well-formed
// XML and the refusal has to come from the item's name.
TEST(HouseRecordDamage, DamagedXmlRecordsFailWithTheArchiveError) {
    const HrDamage damages[] = {
        {"healths flagged but missing", "house-empty", "<HouseFlags>0</HouseFlags>",
         "<HouseFlags>1</HouseFlags>"},
        {"unknown item", "house-garrisoned", "<FiringBehaviour>1</FiringBehaviour>",
         "<Firing>1</Firing>"},
    };
    for (const HrDamage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const std::string bytes = object_testing::PatchOnce(
            object_testing::ReadFixture(Form::Xml, damage.fixture), damage.find, damage.replace);
        EXPECT_THROW(HrLoad(Form::Xml, bytes), boost::archive::archive_exception);
    }
}

} // namespace
