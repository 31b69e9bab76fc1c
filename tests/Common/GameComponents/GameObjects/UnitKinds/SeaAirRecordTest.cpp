/*
 * Checks how five records of the air and sea kinds are written to and read from an archive, as
 * binary and as XML. Each case is a constant with a fixture name, a root name and two functions:
 * one saves a freshly filled record, the other loads given bytes, checks the values and saves them
 * again. One test compares both results with the fixture; the other cuts the fixture short and
 * expects the load to fail. That second test finds the record type through LoadSeaAirRoot, by the
 * root name alone.
 */
#include <string>

#include <boost/archive/archive_exception.hpp>

#include "Common/GameComponents/GameObjects/ObjectRecordSupport.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Torpedo.h"

#include <gtest/gtest.h>

// The records of the air and sea kinds byte for byte against fixtures made by hand from the
// layout: the airplane's save record parked and flying, the ship's state and save record, the
// torpedo's save record; read back, written again identically, and cut short.
namespace {

using object_testing::Form;
using objects::AirplaneSaveState;
using objects::ShipSaveState;
using objects::ShipState;
using objects::TorpedoSaveState;

// The members are plain function pointers, so the lambdas given to them can capture nothing and
// build their own record on each call. What save fills in must stay in step with the fixture file.
struct SeaAirRecordCase {
    const char* fixture;
    // Picks the record type in LoadSeaAirRoot. The lambdas repeat the name as a literal, so the
    // two must be changed together.
    const char* root;
    std::string (*save)(Form form);
    // Loads, checks what was loaded and saves it again.
    std::string (*reload)(Form form, const std::string& bytes);
};

// Two bits at once, so a record that kept just one of them would fail the comparison.
constexpr std::uint32_t kSelectableShown =
    objects::save_flags::kSelectable | objects::save_flags::kShownFogged;

// The flight values a parked airplane's record holds in memory but never writes.
void FillSeaAirFlight(AirplaneSaveState& record) {
    // The values are nonzero and the three speeds differ, so a field left at its default or
    // swapped with another shows up after loading.
    record.DesiredDirection = {0.75f, 0.0f, -0.5f};
    record.HeightSpeed = 0.5f;
    record.MaxHeightSpeed = 1.5f;
    record.SideSpeed = 0.25f;
}

// The flight values are filled in although the airplane is parked. Writing them would break the
// comparison with the fixture, and the loaded record, which lacks them, must still save to the
// same bytes.
const SeaAirRecordCase kAirplaneParked{
    "airplane-save-parked", "AirplaneSave",
    [](Form form) {
        AirplaneSaveState record;
        record.Flags = kSelectableShown;
        record.ActionState = objects::AAS_Parked;
        record.Airfield = 3;
        FillSeaAirFlight(record);
        return object_testing::Save(form, "AirplaneSave", record);
    },
    [](Form form, const std::string& bytes) {
        AirplaneSaveState loaded;
        object_testing::Load(form, bytes, "AirplaneSave", loaded);
        // The checks in these lambdas are EXPECT and not ASSERT: a failed ASSERT returns without a
        // value, which does not compile in a function returning a string.
        EXPECT_EQ(loaded.Flags, kSelectableShown);
        EXPECT_EQ(loaded.ActionState, 0);
        EXPECT_EQ(loaded.Airfield, 3);
        // Not stored for a parked airplane: the defaults stay.
        EXPECT_EQ(loaded.HeightSpeed, 0.0f);
        EXPECT_EQ(loaded.DesiredDirection, math::vec3::ZERO);
        return object_testing::Save(form, "AirplaneSave", loaded);
    }};

// Holds the same flight values as the parked case, but in a cruising state, and here they must all
// come back.
const SeaAirRecordCase kAirplaneFlying{
    "airplane-save-flying", "AirplaneSave",
    [](Form form) {
        AirplaneSaveState record;
        record.ActionState = objects::AAS_Cruising;
        FillSeaAirFlight(record);
        return object_testing::Save(form, "AirplaneSave", record);
    },
    [](Form form, const std::string& bytes) {
        AirplaneSaveState loaded;
        object_testing::Load(form, bytes, "AirplaneSave", loaded);
        EXPECT_EQ(loaded.ActionState, objects::AAS_Cruising);
        EXPECT_EQ(loaded.Airfield, 0);
        EXPECT_EQ(loaded.DesiredDirection, (math::vec3{0.75f, 0.0f, -0.5f}));
        EXPECT_EQ(loaded.HeightSpeed, 0.5f);
        EXPECT_EQ(loaded.MaxHeightSpeed, 1.5f);
        EXPECT_EQ(loaded.SideSpeed, 0.25f);
        return object_testing::Save(form, "AirplaneSave", loaded);
    }};

const SeaAirRecordCase kTorpedoSave{
    "torpedo-save", "TorpedoSave",
    [](Form form) {
        TorpedoSaveState record;
        record.Flags = objects::save_flags::kFixedPlacement | objects::save_flags::kShownFogged;
        return object_testing::Save(form, "TorpedoSave", record);
    },
    [](Form form, const std::string& bytes) {
        TorpedoSaveState loaded;
        object_testing::Load(form, bytes, "TorpedoSave", loaded);
        EXPECT_EQ(loaded.Flags,
                  objects::save_flags::kFixedPlacement | objects::save_flags::kShownFogged);
        return object_testing::Save(form, "TorpedoSave", loaded);
    }};

const SeaAirRecordCase kShipState{
    "ship-state", "ShipState",
    [](Form form) {
        ShipState state;
        // This place and the render placement below differ in x, 4 against 3.5, so writing one
        // where the other belongs would change the bytes.
        state.Transformation.Set({4.0f, 0.0f, 8.0f}, math::vec3::UNIT_Y, 0.0f);
        state.Epoch = 9;
        state.RenderTransform.SetPlacement({3.5f, 0.0f, 8.0f}, math::vec3::UNIT_Y, 0.0f);
        state.ShipHarborState = objects::SHS_Docked;
        // The movement is the save record's.
        state.CurrentSpeed = 0.5f;
        return object_testing::Save(form, "ShipState", state);
    },
    [](Form form, const std::string& bytes) {
        ShipState loaded;
        object_testing::Load(form, bytes, "ShipState", loaded);
        EXPECT_EQ(loaded.Epoch, 9);
        EXPECT_EQ(loaded.Transformation.GetPosition(), (math::vec3{4.0f, 0.0f, 8.0f}));
        EXPECT_EQ(loaded.ShipHarborState, objects::SHS_Docked);
        // The speed was 0.5 when saved and is 0 after loading, yet the second save must still
        // equal the fixture: the field has no part in these bytes.
        EXPECT_EQ(loaded.CurrentSpeed, 0.0f);
        return object_testing::Save(form, "ShipState", loaded);
    }};

const SeaAirRecordCase kShipSave{"ship-save", "ShipSave",
                                 [](Form form) {
                                     ShipSaveState record;
                                     record.Flags = objects::save_flags::kSelectable;
                                     record.ShipHarborState = objects::SHS_DockingWaypoints;
                                     // Set to a nonzero value so that its loss on the way through
                                     // the archive is seen.
                                     record.TrapOpened = 1;
                                     return object_testing::Save(form, "ShipSave", record);
                                 },
                                 [](Form form, const std::string& bytes) {
                                     ShipSaveState loaded;
                                     object_testing::Load(form, bytes, "ShipSave", loaded);
                                     EXPECT_EQ(loaded.Flags, objects::save_flags::kSelectable);
                                     EXPECT_EQ(loaded.ShipHarborState,
                                               objects::SHS_DockingWaypoints);
                                     EXPECT_EQ(loaded.TrapOpened, 1);
                                     return object_testing::Save(form, "ShipSave", loaded);
                                 }};

// Loads the root of a case from the bytes, whatever its type.
void LoadSeaAirRoot(const SeaAirRecordCase& c, Form form, const std::string& bytes) {
    // Made a string so that the comparisons below look at the text; comparing two char pointers
    // would compare addresses.
    const std::string root = c.root;
    if (root == "AirplaneSave") {
        // The loaded value is dropped in each branch. What the caller wants to know is whether
        // Load throws.
        AirplaneSaveState value;
        object_testing::Load(form, bytes, c.root, value);
    } else if (root == "TorpedoSave") {
        TorpedoSaveState value;
        object_testing::Load(form, bytes, c.root, value);
    } else if (root == "ShipState") {
        ShipState value;
        object_testing::Load(form, bytes, c.root, value);
    } else {
        // Takes any root not named above, so a case with a new root needs a branch of its own or
        // its bytes are read as a ShipSaveState.
        ShipSaveState value;
        object_testing::Load(form, bytes, c.root, value);
    }
}

// The parameter points at one of the case constants, which live as long as the program, so no case
// is copied.
class SeaAirRecords : public ::testing::TestWithParam<std::tuple<const SeaAirRecordCase*, Form>> {};

TEST_P(SeaAirRecords, MatchTheirFixtureReadBackAndWriteTheSameBytes) {
    const SeaAirRecordCase& c = *std::get<0>(GetParam());
    const Form form = std::get<1>(GetParam());
    const std::string fixture = object_testing::ReadFixture(form, c.fixture);
    // The writer is held against the fixture first, without the reader. A mistake made alike in
    // writing and reading would survive a round trip but not this comparison.
    EXPECT_EQ(c.save(form), fixture);
    EXPECT_EQ(c.reload(form, fixture), fixture);
}

TEST_P(SeaAirRecords, EveryTruncationFailsWithTheArchiveError) {
    const SeaAirRecordCase& c = *std::get<0>(GetParam());
    const Form form = std::get<1>(GetParam());
    const std::string fixture = object_testing::ReadFixture(form, c.fixture);
    SCOPED_TRACE(c.fixture);
    // Each cut is loaded into a new record, as LoadSeaAirRoot makes its value afresh on every
    // call, so nothing is left over from the cut before.
    object_testing::ExpectEveryCutFails(
        fixture, object_testing::RootEnd(form, fixture),
        [&](const std::string& cut) { LoadSeaAirRoot(c, form, cut); });
}

// A case runs only when it is listed here. Five cases in two forms make ten runs of each test.
const SeaAirRecordCase* const kSeaAirCases[] = {&kAirplaneParked, &kAirplaneFlying, &kTorpedoSave,
                                                &kShipState, &kShipSave};

INSTANTIATE_TEST_SUITE_P(BothForms, SeaAirRecords,
                         ::testing::Combine(::testing::ValuesIn(kSeaAirCases),
                                            ::testing::Values(Form::Binary, Form::Xml)),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // hyphens are replaced: "ship-state" becomes "ship_state", followed
                             // by an underscore and the name of the form.
                             std::string name = std::get<0>(info.param)->fixture;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name + "_" + object_testing::FormName(std::get<1>(info.param));
                         });

} // namespace
