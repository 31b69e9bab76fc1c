/*
 * Checks how a unit's crew container, state and save record are written and read in the binary and
 * the XML form. A case pairs a fixture name with one function that builds and saves a value and
 * another that loads bytes, checks the fields and saves again. The parameterized tests compare
 * both results with the fixture and then feed it cut short. Separate damage tests patch fixtures
 * to claim too many items or to carry an unknown XML key. The builder functions are shared between
 * cases, so changing one can change what several fixtures must contain.
 */
#include <cstring>
#include <stdexcept>
#include <string>

#include <boost/archive/archive_exception.hpp>

#include "Common/GameComponents/GameObjects/ObjectRecordSupport.h"
#include "Common/GameComponents/GameObjects/Units/Cargo.h"
#include "Common/GameComponents/GameObjects/Units/UnitSaveState.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/World/Trigger.h"

#include <gtest/gtest.h>

// The stored parts of a unit byte for byte against fixtures made by hand from the layout: its
// crew container, its state and its save record in the situations that change what is stored.
namespace {

using object_testing::Form;
using objects::Cargo;
using objects::GameObjectPtr;
using objects::Trigger;
using objects::UnitSaveState;
using objects::UnitState;
namespace usf = objects::unit_save_flags;

// The save record is optional because some fixtures hold a trigger with one and some without. When
// it is wanted, the trigger takes over ownership of it through the move.
boost::intrusive_ptr<Trigger> UnitRecordTrigger(const wchar_t* name, std::int32_t id,
                                                const math::vec3& position, bool withRecord) {
    auto trigger = object_testing::MakeFixtureTrigger(name, id, position);
    if (withRecord) {
        auto record = std::make_unique<objects::TriggerSaveState>();
        record->Flags = objects::save_flags::kFixedPlacement | objects::save_flags::kShownFogged;
        trigger->SetSaveState(std::move(record));
    }
    return trigger;
}

// Shared by both cargo cases with members and by the supplier record. Its id 5 is what their
// reload checks look for, and its record flags are part of all three fixtures.
boost::intrusive_ptr<Trigger> FirstUnitRecordTrigger() {
    return UnitRecordTrigger(L"T1", 5, {10.0f, 0.0f, -20.0f}, true);
}

// Root items of the fixtures and what each must show after loading.
struct UnitRecordCase {
    // Names the fixture to read and also becomes part of the test name, so two cases must not
    // share it: googletest requires parameter names to be unique.
    const char* fixture;
    // Plain function pointers, so the lambdas given here cannot capture anything. Each has to
    // build its value from scratch, which also keeps cases independent of each other.
    std::string (*save)(Form form);
    // Loads, checks what was loaded and saves it again.
    std::string (*reload)(Form form, const std::string& bytes);
};

template <class T>
T LoadUnitRecordRoot(Form form, const std::string& bytes, const char* root) {
    // Starts from a default value, so a field that is not in the bytes shows its default after
    // loading.
    T value;
    object_testing::Load(form, bytes, root, value);
    return value;
}

// --- Cargo ---

Cargo TwoMemberCargo() {
    Cargo cargo;
    // Capacity 3 with two members keeps the two numbers apart in the bytes. If one were written in
    // place of the other, the fixture comparison would fail.
    cargo.Capacity = 3;
    cargo.Members = {FirstUnitRecordTrigger(),
                     UnitRecordTrigger(L"T2", 6, {1.0f, 2.0f, 3.0f}, false)};
    return cargo;
}

// Seat 0 is empty and seat 1 is taken, so the empty seat has to be stored as a null member. Were
// it skipped, the trigger would come back at index 0 instead of 1.
Cargo FixedSeatCargo() {
    Cargo cargo;
    cargo.SetFixedSeats(true);
    cargo.Capacity = 2;
    cargo.Members = {nullptr, FirstUnitRecordTrigger()};
    return cargo;
}

// The root name has to be the one ReloadCargo passes to the load.
std::string SaveCargo(Form form, const Cargo& cargo) {
    return object_testing::Save(form, "Crew", cargo);
}

// Takes the expected member ids in seat order, with 0 standing for an empty seat. It uses EXPECT
// and not ASSERT throughout, because the fatal macros return without a value and this function has
// to return a string.
std::string ReloadCargo(Form form, const std::string& bytes, std::int32_t capacity,
                        const std::vector<std::int32_t>& ids) {
    Cargo loaded;
    object_testing::Load(form, bytes, "Crew", loaded);
    EXPECT_EQ(loaded.Capacity, capacity);
    // The fixed-seat flag is not stored.
    EXPECT_FALSE(loaded.HasFixedSeats());
    EXPECT_EQ(loaded.Members.size(), ids.size());
    // The size check above does not stop the function, so the loop is bounded by both sizes and a
    // short list cannot be read past its end.
    for (std::size_t i = 0; i < ids.size() && i < loaded.Members.size(); ++i) {
        if (ids[i] == 0) {
            EXPECT_EQ(loaded.Members[i], nullptr);
            continue;
        }
        // The members are held as base pointers. The cast shows that the concrete class came back,
        // and it also yields null for a null member, which is why the id is only read behind a
        // check.
        EXPECT_NE(dynamic_cast<Trigger*>(loaded.Members[i].get()), nullptr);
        if (loaded.Members[i]) { EXPECT_EQ(loaded.Members[i]->Id, ids[i]); }
    }
    // The caller compares this with the fixture. For the fixed-seat case the first save had the
    // flag set and this one has it clear, so equal bytes prove that the flag leaves no trace.
    return SaveCargo(form, loaded);
}

// No members but a capacity of 2, so an empty container still has to carry its capacity.
const UnitRecordCase kCargoEmpty{
    "cargo-empty",
    [](Form form) {
        Cargo cargo;
        cargo.Capacity = 2;
        return SaveCargo(form, cargo);
    },
    [](Form form, const std::string& bytes) { return ReloadCargo(form, bytes, 2, {}); }};

const UnitRecordCase kCargoTwoMembers{"cargo-two-members",
                                      [](Form form) { return SaveCargo(form, TwoMemberCargo()); },
                                      [](Form form, const std::string& bytes) {
                                          // The ids follow the order of TwoMemberCargo: the
                                          // trigger with a save record first, then the one
                                          // without.
                                          return ReloadCargo(form, bytes, 3, {5, 6});
                                      }};

const UnitRecordCase kCargoFixedSeats{"cargo-fixed-seats",
                                      [](Form form) { return SaveCargo(form, FixedSeatCargo()); },
                                      [](Form form, const std::string& bytes) {
                                          // 0 is the empty first seat and 5 the trigger in the
                                          // second.
                                          return ReloadCargo(form, bytes, 2, {0, 5});
                                      }};

// --- UnitState ---

const UnitRecordCase kUnitState{
    "unit-state",
    [](Form form) {
        UnitState state;
        // The x values differ, 4.0 here and 3.5 for the render transform, so a mix-up of the two
        // placements would show both in the bytes and in the checks after loading.
        state.Transformation.Set({4.0f, 0.0f, 8.0f}, math::vec3::UNIT_Y, 0.0f);
        state.Epoch = 9;
        state.RenderTransform.SetPlacement({3.5f, 0.0f, 8.0f}, math::vec3::UNIT_Y, 0.0f);
        // The movement is carried by the save record, never by the state.
        state.MovingState = objects::UMS_Moving;
        // The speed and the waypoint are also set only to be left out. If either were written, the
        // saved bytes would no longer match the fixture.
        state.CurrentSpeed = 0.5f;
        state.Waypoint = {1.0f, 1.0f, 1.0f};
        return object_testing::Save(form, "UnitState", state);
    },
    [](Form form, const std::string& bytes) {
        const auto loaded = LoadUnitRecordRoot<UnitState>(form, bytes, "UnitState");
        EXPECT_EQ(loaded.Epoch, 9);
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // macro arguments at the commas inside the braces.
        EXPECT_EQ(loaded.Transformation.GetPosition(), (math::vec3{4.0f, 0.0f, 8.0f}));
        EXPECT_EQ(loaded.RenderTransform.GetMatrix().GetTranslation(),
                  (math::vec3{3.5f, 0.0f, 8.0f}));
        // Saving had the state moving at speed 0.5. The loaded object starts from defaults, so
        // stopped and 0 show that neither value came through the bytes.
        EXPECT_EQ(loaded.MovingState, objects::UMS_Stopped);
        EXPECT_EQ(loaded.CurrentSpeed, 0.0f);
        return object_testing::Save(form, "UnitState", loaded);
    }};

// --- UnitSaveState ---

void FillStandingMicroAI(UnitSaveState& record) {
    // Both records that use this also set the micro-AI bit in UnitFlags. Without that bit these
    // values would not reach the bytes.
    record.MicroAIFlags = 0x80;
    record.CheckMicroAITimeout = 3;
}

std::string SaveUnitRecord(Form form, const UnitSaveState& record) {
    return object_testing::Save(form, "UnitSave", record);
}

// A unit that is not moving: only the micro-AI and group parts are selected. UnitFlags decides
// which parts of the record are written, and fields of the other parts may hold anything without
// changing the bytes.
const UnitRecordCase kUnitSaveStanding{"unit-save-standing",
                                       [](Form form) {
                                           UnitSaveState record;
                                           record.UnitFlags = usf::kMicroAI | usf::kGroup;
                                           FillStandingMicroAI(record);
                                           record.GroupName = L"Alpha";
                                           record.CheckGroupMAITimeout = 10;
                                           // Groups the flags leave out are not written.
                                           record.Parent = 21;
                                           record.MovingState = objects::UMS_Moving;
                                           return SaveUnitRecord(form, record);
                                       },
                                       [](Form form, const std::string& bytes) {
                                           UnitSaveState loaded;
                                           object_testing::Load(form, bytes, "UnitSave", loaded);
                                           EXPECT_EQ(loaded.UnitFlags, usf::kMicroAI | usf::kGroup);
                                           EXPECT_EQ(loaded.MicroAIFlags, 0x80u);
                                           EXPECT_EQ(loaded.CheckMicroAITimeout, 3);
                                           EXPECT_EQ(loaded.GroupName, L"Alpha");
                                           EXPECT_EQ(loaded.CheckGroupMAITimeout, 10);
                                           // The parent was 21 when saved, but its bit was not
                                           // set. The fresh record therefore keeps 0, and the same
                                           // holds for the moving state below.
                                           EXPECT_EQ(loaded.Parent, 0);
                                           EXPECT_EQ(loaded.MovingState, 0);
                                           return SaveUnitRecord(form, loaded);
                                       }};

// Turning on the spot sets the moving bit but not the speeds bit. The turn speeds and the waypoint
// are stored, while the forward speed is dropped.
const UnitRecordCase kUnitSaveTurning{
    "unit-save-turning",
    [](Form form) {
        UnitSaveState record;
        record.UnitFlags = usf::kMoving | usf::kMicroAI;
        record.MovingState = objects::UMS_TurningOnPlace;
        record.Dislocation = {4.0f, 0.0f, 8.0f};
        record.RouteDestination = {4.0f, 0.0f, 8.0f};
        record.Waypoint = {6.0f, 0.0f, 8.0f};
        record.CurrentTurnSpeed = 0.1f;
        record.RequiredTurnSpeed = 0.2f;
        record.MaxTurnSpeed = 0.2f;
        record.TurnAcceleration = 0.04f;
        record.CurrentSpeed = 0.7f; // not written without the speeds bit
        record.UnitBattleState = 1;
        FillStandingMicroAI(record);
        return SaveUnitRecord(form, record);
    },
    [](Form form, const std::string& bytes) {
        UnitSaveState loaded;
        object_testing::Load(form, bytes, "UnitSave", loaded);
        EXPECT_EQ(loaded.MovingState, objects::UMS_TurningOnPlace);
        EXPECT_EQ(loaded.Waypoint, (math::vec3{6.0f, 0.0f, 8.0f}));
        // An exact comparison is intended. 0.04 has no exact float value, so the XML text must
        // carry enough digits to give the same float back.
        EXPECT_EQ(loaded.TurnAcceleration, 0.04f);
        EXPECT_EQ(loaded.CurrentSpeed, 0.0f);
        EXPECT_EQ(loaded.UnitBattleState, 1);
        return SaveUnitRecord(form, loaded);
    }};

// Only the group bit is set here, so of the values below the group name and its timeout are
// stored, and the micro-AI state falls back to 0 on loading.
const UnitRecordCase kUnitSaveCrewMember{"unit-save-crew-member",
                                         [](Form form) {
                                             UnitSaveState record;
                                             record.UnitFlags = usf::kGroup;
                                             record.GroupName = L"Alpha";
                                             record.CheckGroupMAITimeout = 10;
                                             record.MicroAIState = 1; // crew: not written
                                             return SaveUnitRecord(form, record);
                                         },
                                         [](Form form, const std::string& bytes) {
                                             UnitSaveState loaded;
                                             object_testing::Load(form, bytes, "UnitSave", loaded);
                                             EXPECT_EQ(loaded.UnitFlags, usf::kGroup);
                                             EXPECT_EQ(loaded.MicroAIState, 0);
                                             EXPECT_EQ(loaded.GroupName, L"Alpha");
                                             return SaveUnitRecord(form, loaded);
                                         }};

// Sets each part that the other cases leave out, together with moving and micro-AI; the group part
// alone is absent. This exercises the order in which many optional parts follow each other.
const UnitRecordCase kUnitSaveMovingSupplier{
    "unit-save-moving-supplier",
    [](Form form) {
        UnitSaveState record;
        record.UnitFlags = usf::kParent | usf::kChild | usf::kWaypoints | usf::kDamages |
                           usf::kAshes | usf::kMoving | usf::kSpeeds | usf::kMicroAI |
                           usf::kFollow | usf::kStateChanger | usf::kRepair | usf::kSupply;
        record.Parent = 21;
        record.Child = 22;
        // The current waypoint below equals the first entry and the route destination equals the
        // last. The list has two entries, a count that the damage test further down relies on when
        // it patches this fixture.
        record.Waypoints = {{8.0f, 0.0f, 12.0f}, {16.0f, 0.0f, 12.0f}};
        // One entry: part id 4, damage 0.5 and timeout 30. The damage test also relies on the
        // count of 1.
        record.Damages = {{4, 0.5f, 30}};
        record.AshesValue = 0.25f;
        record.MovingState = objects::UMS_Moving;
        record.Dislocation = {4.0f, 0.0f, 8.0f};
        record.RouteDestination = {16.0f, 0.0f, 12.0f};
        record.Waypoint = {8.0f, 0.0f, 12.0f};
        record.MaxTurnSpeed = 0.05f;
        record.TurnAcceleration = 0.04f;
        record.CurrentSpeed = 0.5f;
        record.RequiredSpeed = 1.0f;
        record.MaxSpeed = 1.0f;
        record.Acceleration = 0.1f;
        record.DistanceToDest = 4.0f;
        record.UnitBattleState = 1;
        record.MovingStyle = 1;
        record.MicroAIState = 11;
        record.MicroAIFlags = 0x4;
        record.CheckMicroAITimeout = 5;
        record.CheckSupplyTimeout = 7;
        record.MovingFlags = 0x2149;
        record.SuspendCount = 2;
        // An object held by pointer inside the record, so the whole trigger with its own save
        // record is stored here. The position that follows repeats the one the trigger was built
        // with.
        record.SuppliedObject = FirstUnitRecordTrigger();
        record.SuppliedObjectPosition = {10.0f, 0.0f, -20.0f};
        record.Callbacks = 0x4;
        record.FollowUnit = 23;
        record.FollowDistance = 5.0f;
        record.FollowTimer = 4;
        record.StateChanger = 24;
        record.RepairCount = 2;
        return SaveUnitRecord(form, record);
    },
    [](Form form, const std::string& bytes) {
        UnitSaveState loaded;
        object_testing::Load(form, bytes, "UnitSave", loaded);
        EXPECT_EQ(loaded.Parent, 21);
        EXPECT_EQ(loaded.Child, 22);
        EXPECT_EQ(loaded.Waypoints.size(), 2u);
        EXPECT_EQ(loaded.Waypoints.back(), (math::vec3{16.0f, 0.0f, 12.0f}));
        EXPECT_EQ(loaded.Damages.size(), 1u);
        // The size check above does not end the function, so the entry is only read when there is
        // one.
        if (!loaded.Damages.empty()) {
            EXPECT_EQ(loaded.Damages[0].DamagePartId, 4);
            EXPECT_EQ(loaded.Damages[0].Damage, 0.5f);
            EXPECT_EQ(loaded.Damages[0].Timeout, 30);
        }
        EXPECT_EQ(loaded.AshesValue, 0.25f);
        EXPECT_EQ(loaded.DistanceToDest, 4.0f);
        EXPECT_EQ(loaded.MovingFlags, 0x2149u);
        EXPECT_EQ(loaded.SuspendCount, 2);
        const auto* supplied = dynamic_cast<const Trigger*>(loaded.SuppliedObject.get());
        EXPECT_NE(supplied, nullptr);
        if (supplied != nullptr) { EXPECT_EQ(supplied->Id, 5); }
        // No unloaded crew was set before saving, so the pointer must be null after loading.
        EXPECT_EQ(loaded.UnloadedCrew, nullptr);
        EXPECT_EQ(loaded.Callbacks, 0x4u);
        EXPECT_EQ(loaded.FollowDistance, 5.0f);
        EXPECT_EQ(loaded.StateChanger, 24);
        EXPECT_EQ(loaded.RepairCount, 2);
        return SaveUnitRecord(form, loaded);
    }};

// Has to stay below the cases it copies: objects of one source file are initialised in the order
// of their definitions. A new case is not run until it is listed here.
const UnitRecordCase kUnitRecordCases[] = {
    kCargoEmpty,       kCargoTwoMembers, kCargoFixedSeats,    kUnitState,
    kUnitSaveStanding, kUnitSaveTurning, kUnitSaveCrewMember, kUnitSaveMovingSupplier};

class UnitRecord : public ::testing::TestWithParam<std::tuple<Form, UnitRecordCase>> {};

TEST_P(UnitRecord, WritesTheHandMadeBytesAndReadsThemBackUnchanged) {
    const auto [form, c] = GetParam();
    // The reload below starts from the fixture and not from freshly saved bytes. A mistake made
    // alike in saving and loading therefore cannot cancel itself out.
    const std::string expected = object_testing::ReadFixture(form, c.fixture);
    EXPECT_EQ(c.save(form), expected);
    EXPECT_EQ(c.reload(form, expected), expected);
}

// Every cut fails with the archive's error; whatever was read is freed (the sanitizer build
// watches).
TEST_P(UnitRecord, EveryTruncationFailsWithTheArchiveError) {
    const auto [form, c] = GetParam();
    const std::string fixture = object_testing::ReadFixture(form, c.fixture);
    // Cuts are tried only up to the end of the root item, since after that point the value is
    // complete. Form and case are captured with initialisers because C++17 does not let a lambda
    // capture structured bindings directly. Each reload function loads before it checks anything,
    // so a failing cut leaves it before any expectation is reached.
    object_testing::ExpectEveryCutFails(
        fixture, object_testing::RootEnd(form, fixture),
        [form = form, &c = c](const std::string& cut) { c.reload(form, cut); });
}

// Two forms times eight cases give sixteen runs of each parameterized test.
INSTANTIATE_TEST_SUITE_P(BothForms, UnitRecord,
                         ::testing::Combine(::testing::Values(Form::Binary, Form::Xml),
                                            ::testing::ValuesIn(kUnitRecordCases)),
                         [](const auto& info) {
                             std::string name =
                                 std::string(object_testing::FormName(std::get<0>(info.param))) +
                                 "_" + std::get<1>(info.param).fixture;
                             for (char& ch : name) {
                                 // Googletest allows only letters, digits and underscores in these
                                 // names, so "cargo-empty" has to become "cargo_empty".
                                 if (ch == '-') ch = '_';
                             }
                             return name;
                         });

// Gives the count as its four raw bytes in the machine's own order. On a little-endian machine 3
// becomes 03 00 00 00, the order in which the patterns below hold their counts.
std::string UnitRecordCount(std::uint32_t count) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &count, 4);
    return bytes;
}

// Counts beyond the input end at the end of the input, without room made for them first.
TEST(UnitRecordDamage, CountsBeyondTheInputFailWithTheArchiveError) {
    const std::string supplier =
        object_testing::ReadFixture(Form::Binary, "unit-save-moving-supplier");
    const std::string cargo = object_testing::ReadFixture(Form::Binary, "cargo-two-members");
    // Each collection's class information, count and item version, as the fixtures have them.
    const std::string waypoints("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x41",
                                16);
    // The length is passed explicitly because the literal contains zero bytes, at the first of
    // which the string would otherwise end.
    const std::string damages("\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x04", 13);
    const std::string members("\x03\x00\x00\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00", 14);
    struct Case {
        const char* name;
        // Also decides which type is loaded: the loop compares this pointer with the address of
        // the cargo fixture.
        const std::string* bytes;
        std::string find;
        // Offset of the count inside the pattern. It is 2 for waypoints and damages, after the
        // class information, and 6 for members, where four bytes of capacity come before that.
        std::size_t countAt;
        std::uint32_t count;
    };
    // A count of 3 is just one more than the two items present, so a third is read from whatever
    // follows. The huge counts would ask for far more memory than the input could fill if room
    // were reserved up front.
    const Case cases[] = {
        {"waypoints 3", &supplier, waypoints, 2, 3},
        {"waypoints 2^31-1", &supplier, waypoints, 2, 0x7fffffff},
        {"damages 2^31-1", &supplier, damages, 2, 0x7fffffff},
        {"members 3", &cargo, members, 6, 3},
        {"members 2^32-1", &cargo, members, 6, 0xffffffff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string lying = c.find;
        // Replaces four bytes with four, so the rest of the input keeps its place. For "members 3"
        // the bytes 02 00 00 00 at offset 6 become 03 00 00 00.
        lying.replace(c.countAt, 4, UnitRecordCount(c.count));
        const std::string bytes = object_testing::PatchOnce(*c.bytes, c.find, lying);
        if (c.bytes == &cargo) {
            Cargo loaded;
            // Only the archive's exception counts. A std::bad_alloc or std::length_error from
            // trusting the count would fail the test.
            EXPECT_THROW(object_testing::Load(Form::Binary, bytes, "Crew", loaded),
                         boost::archive::archive_exception);
        } else {
            UnitSaveState loaded;
            EXPECT_THROW(object_testing::Load(Form::Binary, bytes, "UnitSave", loaded),
                         boost::archive::archive_exception);
        }
    }
}

TEST(UnitRecordDamage, AnUnknownKeyFailsWithTheArchiveError) {
    const std::string fixture = object_testing::ReadFixture(Form::Xml, "unit-save-standing");
    // Both tags are renamed so that the XML stays well formed and the name alone is wrong. The
    // brackets in the search text keep the opening tag from matching the closing one.
    std::string renamed = object_testing::PatchOnce(fixture, "<GroupName>", "<GroupNom>");
    renamed = object_testing::PatchOnce(renamed, "</GroupName>", "</GroupNom>");
    UnitSaveState loaded;
    EXPECT_THROW(object_testing::Load(Form::Xml, renamed, "UnitSave", loaded),
                 boost::archive::archive_exception);
}

} // namespace
