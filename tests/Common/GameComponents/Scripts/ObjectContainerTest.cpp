/*
 * Checks how a mission's object list is saved and loaded in the binary and the XML archive form. A
 * typical test fills an ObjectContainer, saves it to a byte string or into the mission folder,
 * sometimes alters the bytes, loads them into a second container and looks at its list, error
 * count or exception. Two outcomes are kept apart: an object that cannot be rebuilt is dropped and
 * counted while loading goes on, but a file that cannot be read throws an archive exception. The
 * file system, desc manager, object manager and progress sink are process-wide, so the fixture
 * sets up its surroundings before each test. Tests that look at an object's owner or compare
 * rewritten bytes must also add player 2 before they load.
 */
#include "Common/GameComponents/Scripts/ObjectContainer.h"

#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>

#include "../GameObjects/ObjectRecordSupport.h"
#include "../RecordForms.h"
#include "Common/BaseComponents/Archives/ArchiveItems.h"
#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/Progress.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/Descs/DescFile.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Descs/DescRegistration.h"
#include "Common/GameComponents/GameObjects/Descs/TriggerDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/Scripts/ScriptArchiveTypes.h"
#include "Support/HexText.h"
#include "Support/OrderChainFile.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

namespace object_container_testing {

// A trigger of the tests whose rebuilding fails with the exception its name asks for: the kinds
// a desc that fails to load does not raise (the object reports that as a common::failure). It
// counts the deactivations of its kind.
class ThrowingTrigger : public objects::Trigger {
public:
    // Runs after the object's fields have been read, so the name from the file can choose the
    // exception. The throw comes before the base call, so nothing of the trigger is rebuilt. With
    // other names, such as "A", it restores like a plain trigger.
    void RestoreFromSaveState() override {
        if (Name == L"io") throw common::file_not_found_error(L"Triggers/gone.dsc", 2);
        if (Name == L"generic") throw common::exception(L"generic failure");
        if (Name == L"unknown") throw std::runtime_error("not of the family");
        Trigger::RestoreFromSaveState();
    }

    // Counts first, then lets the base do the real work, so the objects still release what they
    // hold.
    void Deactivate() override {
        ++Deactivations;
        Trigger::Deactivate();
    }

    // Static because the archive creates the objects and a failed load leaves no list to reach
    // them through. It keeps its value between tests and between loop passes, so a test must zero
    // it before it counts.
    static inline int Deactivations = 0;

private:
    // Boost calls the private serialize through this class.
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        // Only the base part is written, since the class has no state of its own; its record
        // differs from a Trigger's by the export key.
        ar& poly::BaseItem<objects::Trigger>(*this);
    }
};

} // namespace object_container_testing

// The macro specialises a Boost template, so it must stand at global scope, outside both
// namespaces. The key is the name the archive stores for an object held through a base pointer and
// looks up again on loading.
BOOST_CLASS_EXPORT_KEY2(object_container_testing::ThrowingTrigger, "ThrowingTrigger")

namespace {

using mission_serial::ObjectContainer;
using object_container_testing::ThrowingTrigger;
using ObjectList = std::vector<boost::intrusive_ptr<objects::GameObject>>;

// The fixture's constructor calls this for every test, but the registrations are to run once per
// process: the initialiser of a static local runs on the first call only. ThrowingTrigger needs
// its link to Trigger as well as its key, because the lists hold it through GameObject pointers.
void RegisterObjectContainerTypes() {
    static const bool registered = [] {
        objects::RegisterDescArchiveTypes();
        objects::RegisterDescClasses();
        objects::RegisterArchiveTypes();
        scripts::RegisterArchiveTypes();
        poly::RegisterBaseClass<ThrowingTrigger, objects::Trigger>();
        poly::RegisterExportedClass<ThrowingTrigger>();
        return true;
    }();
    (void)registered;
}

// A data tree with the trigger desc the fixtures name, mounted, and an empty object world.
class ObjectFile : public testing::Test {
protected:
    // The order matters: types are registered before anything is archived, and the temporary
    // folder is mounted before the desc manager starts and the desc is saved. ReleaseAll comes
    // first because the manager outlives a test and could still hold descs of an earlier test's
    // folder.
    ObjectFile() {
        RegisterObjectContainerTypes();
        poly::InitFileSystem();
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        dir_.Path().wstring() + L"/");
        DescManager& descs = DescManager::Instance();
        descs.ReleaseAll();
        descs.Init(true);
        std::filesystem::create_directories(dir_ / "Media/Descs/Triggers");
        descs::SaveDescXml(new objects::TriggerDesc, L"Triggers/mark.dsc", descs.GetDescsFolder());
        // Created on disk before the folder is opened; the "edit" subfolder is where the XML tests
        // write their objects file.
        std::filesystem::create_directories(dir_ / "Media/Missions/m/edit");
        folder_ = poly::GetFileSystem().OpenDirectory(L"Missions/m/", false);
        managers::ObjectManager::Instance().Reset();
    }
    // The objects go before the descs they were built from, and both go before the members below
    // are destroyed.
    ~ObjectFile() override {
        managers::ObjectManager::Instance().Reset();
        DescManager::Instance().ReleaseAll();
    }

    // Declared before folder_, so it is destroyed after it: the opened folder is let go before the
    // directory behind it disappears.
    testing_support::TempDir dir_;
    poly::PolyContext folder_;
};

// The triggers of objects-two-triggers, each with a save record holding "Flags" only.
ObjectList FixtureTriggers() {
    // Names, ids, positions and flags must match the stored fixtures byte for byte. Each call
    // makes new triggers, so a list used for writing and one filled in before reading share no
    // object.
    ObjectList list;
    list.push_back(object_testing::MakeFixtureTrigger(L"T1", 5, {10.0f, 0.0f, -20.0f}));
    list.push_back(object_testing::MakeFixtureTrigger(L"T2", 6, {1.0f, 2.0f, 3.0f}));
    for (auto& object : list) {
        auto record = std::make_unique<objects::TriggerSaveState>();
        // The two flags together are the 0x401 that the record test below searches for in T2's
        // bytes; changing them here breaks that search as well as the fixtures.
        record->Flags = objects::save_flags::kFixedPlacement | objects::save_flags::kShownFogged;
        object->SetSaveState(std::move(record));
    }
    return list;
}

class ObjectFileRecord : public ObjectFile,
                         public testing::WithParamInterface<record_forms::Form> {};

TEST_P(ObjectFileRecord, WritesTheFixturesAndReadsThemBackIdentically) {
    // The fixtures' owner: rebuilding gives an object of an unknown player to nobody.
    boost::intrusive_ptr<objects::Player> owner(new objects::Player);
    // Must equal the player id in the fixtures, which the loop below expects back as 2. Added
    // after the fixture's constructor has reset the object manager, so it is still there when the
    // objects are rebuilt.
    owner->Id = 2;
    managers::ObjectManager::Instance().AddPlayer(owner);
    for (const char* name : {"objects-empty", "objects-two-triggers"}) {
        SCOPED_TRACE(name);
        ObjectContainer written;
        if (std::string(name) != "objects-empty") written.Objects = FixtureTriggers();
        // Comparing with stored bytes, not just with a round trip, pins the format itself: a
        // change of field order that both writer and reader follow would still fail here.
        const std::string fixture = record_forms::ReadFixture(GetParam(), "mission", name);
        EXPECT_EQ(fixture, record_forms::Save(GetParam(), "Objects", written));

        ObjectContainer read;
        // For "objects-empty" this shows the list going from two triggers to none.
        read.Objects = FixtureTriggers(); // reading replaces the list
        record_forms::Load(GetParam(), fixture, "Objects", read);
        EXPECT_EQ(read.Errors, 0);
        // Asserted, not just expected, because the loop indexes both lists by the same i.
        ASSERT_EQ(read.Objects.size(), written.Objects.size());
        for (std::size_t i = 0; i < read.Objects.size(); ++i) {
            EXPECT_EQ(read.Objects[i]->Name, written.Objects[i]->Name);
            EXPECT_EQ(read.Objects[i]->Id, written.Objects[i]->Id);
            EXPECT_EQ(read.Objects[i]->GetDescFileName(), L"Triggers/mark.dsc");
            EXPECT_EQ(read.Objects[i]->PlayerId, 2);
        }
        // The objects keep their save records until their links are restored.
        EXPECT_EQ(fixture, record_forms::Save(GetParam(), "Objects", read));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, ObjectFileRecord,
                         testing::Values(record_forms::Form::Binary, record_forms::Form::Xml),
                         [](const testing::TestParamInfo<record_forms::Form>& info) {
                             // The name becomes part of the test's name, where GoogleTest accepts
                             // letters, digits and underscores and needs each to be unique.
                             return record_forms::FormName(info.param);
                         });

} // namespace

namespace {

// Three objects, the second one broken in the way the case names: the first and third load,
// the error count is 1 and the log holds one line for the second object's desc.
struct BrokenObjectCase {
    const char* name;
    // A function and not a ready object, so that each form gets a fresh one, made in the test body
    // after the fixture has registered the types and mounted the folder.
    boost::intrusive_ptr<objects::GameObject> (*make)();
    const char* line;   // the whole line, or its start when ending is set
    const char* ending; // the line's end, for texts with a path in them
};

// The desc exists, so the only failure is the one the name asks for. The log is expected to name
// this desc, even when the exception speaks of another file.
boost::intrusive_ptr<objects::GameObject> Throwing(const wchar_t* name) {
    boost::intrusive_ptr<ThrowingTrigger> object(new ThrowingTrigger);
    object->Name = name;
    object->DescName = L"Triggers/mark.dsc";
    return object;
}

// The desc name is only resolved when the object is rebuilt, so such an object can be written
// without trouble and fails on loading.
boost::intrusive_ptr<objects::GameObject> WithDesc(const wchar_t* descName) {
    auto object = object_testing::MakeFixtureTrigger(L"T2", 6, {});
    object->DescName = descName;
    return object;
}

// An io error and a failure are logged with their own text, which for a failure contains a path
// and is therefore checked at both ends only. The other two kinds are logged by a fixed phrase:
// the thrown text "generic failure" appears as "generic exception", and the runtime_error's text
// does not appear at all.
const BrokenObjectCase kBrokenObjects[] = {
    {"io_error", [] { return Throwing(L"io"); },
     "ObjectInitError: Triggers/mark.dsc (File not found: Triggers/gone.dsc)", nullptr},
    {"failure: missing desc", [] { return WithDesc(L"Triggers/missing.dsc"); },
     "ObjectInitError: Triggers/missing.dsc (", "Can't load desc (Triggers/missing.dsc))"},
    {"failure: desc name leaving the folder", [] { return WithDesc(L"../outside.dsc"); },
     "ObjectInitError: ../outside.dsc (", "Can't load desc (../outside.dsc))"},
    {"other common exception", [] { return Throwing(L"generic"); },
     "ObjectInitError: Triggers/mark.dsc (generic exception)", nullptr},
    {"anything else", [] { return Throwing(L"unknown"); },
     "ObjectInitError: Triggers/mark.dsc (unknown exception)", nullptr},
};

// compare shortens the range when text is shorter than start, so a short line gives false and does
// not throw.
bool ObjectLineStartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

TEST_F(ObjectFile, ABrokenObjectIsLeftOutCountedAndLoggedOnceByItsExceptionKind) {
    for (const BrokenObjectCase& c : kBrokenObjects) {
        for (record_forms::Form form : {record_forms::Form::Binary, record_forms::Form::Xml}) {
            SCOPED_TRACE(std::string(c.name) + " " + record_forms::FormName(form));
            ObjectContainer written;
            // The broken object stands in the middle, so the test sees both that the objects
            // before it are kept and that reading goes on at the right place after it.
            written.Objects = {object_testing::MakeFixtureTrigger(L"T1", 5, {}), c.make(),
                               object_testing::MakeFixtureTrigger(L"T3", 7, {})};
            const std::string bytes = record_forms::Save(form, "Objects", written);

            // Begun after the saving, so that only lines logged by the load are captured.
            testing_support::LogCapture log;
            ObjectContainer read;
            record_forms::Load(form, bytes, "Objects", read);
            EXPECT_EQ(read.Errors, 1);
            ASSERT_EQ(read.Objects.size(), 2u);
            EXPECT_EQ(read.Objects[0]->Name, L"T1");
            EXPECT_EQ(read.Objects[1]->Name, L"T3");
            std::vector<std::string> errors;
            for (const std::string& line : log.Lines())
                if (line.find("ObjectInitError") != std::string::npos) errors.push_back(line);
            // Must stop the test on failure, since errors[0] is read below.
            ASSERT_EQ(errors.size(), 1u);
            if (c.ending == nullptr) {
                EXPECT_EQ(errors[0], c.line);
            } else {
                EXPECT_TRUE(ObjectLineStartsWith(errors[0], c.line)) << errors[0];
                const std::string ending = c.ending;
                // The min keeps the unsigned subtraction from wrapping: with a line of 10
                // characters and an ending of 40 it subtracts 10, compares the whole line and
                // fails normally, where 10 - 40 would make substr throw.
                EXPECT_EQ(
                    errors[0].substr(errors[0].size() - std::min(errors[0].size(), ending.size())),
                    ending)
                    << errors[0];
            }
        }
    }
}

// The objects restored before the file breaks off may hold each other (a crew its vehicle, a
// parked airplane its airfield): they are deactivated, so that none keeps another alive.
TEST_F(ObjectFile, ObjectsReadBeforeTheFileBreaksOffLetGo) {
    for (record_forms::Form form : {record_forms::Form::Binary, record_forms::Form::Xml}) {
        SCOPED_TRACE(record_forms::FormName(form));
        ObjectContainer written;
        // "A" and "B" match none of the throwing names, so both are rebuilt and counted. The last
        // object is a plain trigger, which the counter does not see.
        written.Objects = {Throwing(L"A"), Throwing(L"B"),
                           object_testing::MakeFixtureTrigger(L"T3", 7, {})};
        const std::string bytes = record_forms::Save(form, "Objects", written);
        // The last object cut short, or misnamed in the text form.
        const std::string damaged =
            form == record_forms::Form::Binary
                ? bytes.substr(0, bytes.size() - 40)
                : record_forms::ReplaceOnce(bytes, "<Name>T3</Name>", "<Nome>T3</Nome>");

        // Zeroed after the saving and for each form, so the count covers this load alone. The
        // triggers in written live until the end of the pass, after the count has been checked.
        ThrowingTrigger::Deactivations = 0;
        ObjectContainer read;
        EXPECT_THROW(record_forms::Load(form, damaged, "Objects", read),
                     boost::archive::archive_exception);
        EXPECT_EQ(read.Objects.size(), 0u);
        // Exactly two: A and B are each deactivated once, not skipped and not let go twice.
        EXPECT_EQ(ThrowingTrigger::Deactivations, 2);
    }
}

// Records what the objects file reports; the range is the test's.
class RecordingProgress : public common::BasicProgress {
public:
    RecordingProgress(double minimum, double maximum) : minimum_(minimum), maximum_(maximum) {
        common::Progress::Instance().SetSink(this);
    }
    ~RecordingProgress() override { common::Progress::Instance().SetSink(nullptr); }

    void SetRange(double minimum, double maximum) override {
        minimum_ = minimum;
        maximum_ = maximum;
    }
    // Hands back the range the test chose; the expected step sizes are worked out from it.
    void GetRange(double& minimum, double& maximum) override {
        minimum = minimum_;
        maximum = maximum_;
    }
    void SetText(const std::wstring& text) override { Texts.push_back(text); }
    bool SetPos(double position) override {
        Positions.push_back(position);
        return true;
    }
    void Reset() override {}
    void Start(const std::wstring&) override {}

    std::vector<std::wstring> Texts;
    std::vector<double> Positions;

private:
    double minimum_;
    double maximum_;
};

// The positions s, then s + the advances: every k-th object by 1 when n / L >= 1, every object
// by L / n otherwise.
std::vector<double> ExpectedPositions(double start, double end, std::size_t count) {
    // The start is reported even when nothing else is, so the result has at least one element.
    std::vector<double> positions{start};
    const double length = end - start;
    // Also guards the divisions below: an empty range would divide by zero.
    if (count == 0 || length <= 0.0) return positions;
    // Cut to a whole number: 250 objects over a length of 100 give 2.5, so 2; 40 objects give 0.4,
    // so 0, which selects the fractional steps.
    const std::size_t every = static_cast<std::size_t>(count / length);
    double advanced = 0.0;
    for (std::size_t i = 1; i <= count; ++i) {
        if (every == 0) {
            advanced += length / count;
        } else if (i % every == 0) {
            advanced += 1.0;
        } else {
            continue;
        }
        // The advances are summed apart from the start. The test compares the doubles exactly,
        // which works because its steps, 1 and 2.5, have exact binary values.
        positions.push_back(start + advanced);
    }
    return positions;
}

TEST_F(ObjectFile, ProgressAdvancesPerObjectOrEveryKthObject) {
    struct Case {
        std::size_t count;
        double start;
        double end;
        // This count and the last position are written out by hand, so they check
        // ExpectedPositions as well as the container.
        std::size_t positions; // including the start
        double last;
    };
    // Because k is rounded down, the last position can pass the end of the range: 250 objects with
    // k = 2 advance 125 times, to 125 in a range that ends at 100. With 7 objects over a length of
    // 2, k is 3, the positions are 50, 51 and 52, and the seventh object adds nothing.
    const Case cases[] = {
        {250, 0.0, 100.0, 126, 125.0}, // every second object by 1
        {40, 0.0, 100.0, 41, 100.0},   // every object by 2.5
        {40, 10.0, 10.0, 1, 10.0},     // an empty range never moves
        {0, 0.0, 100.0, 1, 0.0},       // nor does an empty list
        {7, 50.0, 52.0, 3, 52.0},      // k = 3: after the third and the sixth
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ObjectContainer container;
        for (std::size_t i = 0; i < c.count; ++i)
            container.Objects.push_back(
                object_testing::MakeFixtureTrigger(L"T", static_cast<std::int32_t>(i + 1), {}));
        std::string bytes;
        {
            // The block ends this recorder before the one for loading is made, so its destructor
            // cannot clear the sink under the second.
            RecordingProgress progress(c.start, c.end);
            bytes = record_forms::Save(record_forms::Form::Binary, "Objects", container);
            EXPECT_EQ(progress.Texts, std::vector<std::wstring>{L"Saving objects"});
            EXPECT_EQ(progress.Positions, ExpectedPositions(c.start, c.end, c.count));
            ASSERT_EQ(progress.Positions.size(), c.positions);
            EXPECT_DOUBLE_EQ(progress.Positions.back(), c.last);
        }
        RecordingProgress progress(c.start, c.end);
        ObjectContainer read;
        record_forms::Load(record_forms::Form::Binary, bytes, "Objects", read);
        EXPECT_EQ(read.Objects.size(), c.count);
        EXPECT_EQ(progress.Texts, std::vector<std::wstring>{L"Loading objects"});
        EXPECT_EQ(progress.Positions, ExpectedPositions(c.start, c.end, c.count));
    }
}

// Damaged files fail with the archive's error and leave the list read before unchanged.
TEST_F(ObjectFile, DamagedRecordsFailWithTheArchiveError) {
    const std::string binary =
        record_forms::ReadFixture(record_forms::Form::Binary, "mission", "objects-two-triggers");
    const std::string xml =
        record_forms::ReadFixture(record_forms::Form::Xml, "mission", "objects-two-triggers");
    // Length of the archive's header in bytes. The container's class information takes two more,
    // so the four bytes of "Count" start at 37.
    const std::size_t header = 35;
    struct Damaged {
        std::string label;
        record_forms::Form form;
        std::string bytes;
    };
    std::vector<Damaged> cases;
    // Covers every cut from the bare header to one byte short of the whole.
    for (std::size_t size = header; size < binary.size(); ++size)
        cases.push_back({"truncated at " + std::to_string(size), record_forms::Form::Binary,
                         binary.substr(0, size)});
    // The count as a little-endian 32-bit number: -1, 3 and 2147483647. With 3 the reader looks
    // for an object after the last; the huge one must also end in an archive exception, so a
    // failed allocation sized by the count would not pass. The values contain zero bytes, hence
    // the explicit length in replace.
    for (const char* count : {"\xff\xff\xff\xff", "\x03\x00\x00\x00", "\xff\xff\xff\x7f"}) {
        std::string bytes = binary;
        bytes.replace(header + 2, 4, count, 4);
        cases.push_back({"count " + std::to_string(static_cast<unsigned char>(count[0])),
                         record_forms::Form::Binary, bytes});
    }
    cases.push_back({"xml count -1", record_forms::Form::Xml,
                     record_forms::ReplaceOnce(xml, "<Count>2</Count>", "<Count>-1</Count>")});
    cases.push_back({"xml count 3", record_forms::Form::Xml,
                     record_forms::ReplaceOnce(xml, "<Count>2</Count>", "<Count>3</Count>")});
    cases.push_back(
        {"xml count 2^31 - 1", record_forms::Form::Xml,
         record_forms::ReplaceOnce(xml, "<Count>2</Count>", "<Count>2147483647</Count>")});
    // The wrong key is as long as the right one, so the stored string length still fits and only
    // the look-up of the name can fail.
    cases.push_back({"unknown export key", record_forms::Form::Binary,
                     record_forms::ReplaceOnce(binary, "Trigger", "Trogger")});
    cases.push_back(
        {"xml unknown export key", record_forms::Form::Xml,
         record_forms::ReplaceOnce(xml, "class_name=\"Trigger\"", "class_name=\"Trogger\"")});
    cases.push_back({"xml read as binary", record_forms::Form::Binary, xml});
    cases.push_back({"binary read as xml", record_forms::Form::Xml, binary});
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.label);
        ObjectContainer read;
        // Filled beforehand to show that a failed load leaves the caller's list alone, though a
        // successful one replaces it.
        read.Objects = FixtureTriggers();
        EXPECT_THROW(record_forms::Load(c.form, c.bytes, "Objects", read),
                     boost::archive::archive_exception);
        ASSERT_EQ(read.Objects.size(), 2u);
        EXPECT_EQ(read.Objects[0]->Name, L"T1");
    }
}

TEST_F(ObjectFile, FilesOfTheFolderInBothForms) {
    ObjectContainer written;
    written.Objects = FixtureTriggers();
    // Paths are relative to the opened mission folder. The bytes on disk must equal the same
    // fixtures as the in-memory form, so the file functions add nothing of their own.
    mission_serial::WriteObjectsXml(written, "Objects", L"edit/objects.xml", folder_);
    mission_serial::WriteObjectsBinary(written, "Objects", L"objects.dat", folder_);
    const std::filesystem::path missionDir = dir_ / "Media/Missions/m";
    EXPECT_EQ(
        testing_support::ReadFileBytes(missionDir / "objects.dat"),
        record_forms::ReadFixture(record_forms::Form::Binary, "mission", "objects-two-triggers"));
    EXPECT_EQ(
        testing_support::ReadFileBytes(missionDir / "edit/objects.xml"),
        record_forms::ReadFixture(record_forms::Form::Xml, "mission", "objects-two-triggers"));

    for (bool xml : {false, true}) {
        ObjectContainer read;
        if (xml) {
            mission_serial::ReadObjectsXml(read, "Objects", L"edit/objects.xml", folder_);
        } else {
            mission_serial::ReadObjectsBinary(read, "Objects", L"objects.dat", folder_);
        }
        ASSERT_EQ(read.Objects.size(), 2u);
        EXPECT_EQ(read.Objects[1]->Id, 6);
    }
    ObjectContainer missing;
    // A file that cannot be opened is an io error, distinct from the archive exception of a
    // damaged one.
    EXPECT_THROW(mission_serial::ReadObjectsBinary(missing, "Objects", L"none.dat", folder_),
                 common::io_error);
}

// A "Count" lower than the objects the file holds would drop the others without a word: a
// reader that stops before the end of its file fails with the archive's error.
TEST_F(ObjectFile, ACountOneLowFailsTheFileWithTheArchiveError) {
    ObjectContainer written;
    written.Objects = FixtureTriggers();
    mission_serial::WriteObjectsXml(written, "Objects", L"edit/objects.xml", folder_);
    mission_serial::WriteObjectsBinary(written, "Objects", L"objects.dat", folder_);
    const std::filesystem::path missionDir = dir_ / "Media/Missions/m";
    std::string binary = testing_support::ReadFileBytes(missionDir / "objects.dat");
    // Byte 37 is the lowest of the little-endian count, so 2 becomes 1 and the rest of the file,
    // with T2 in it, stays in place.
    binary[37] = '\x01'; // "Count", after the header and the container's class information
    testing_support::WriteFileBytes(missionDir / "objects.dat", binary);
    testing_support::WriteFileBytes(
        missionDir / "edit/objects.xml",
        record_forms::ReplaceOnce(testing_support::ReadFileBytes(missionDir / "edit/objects.xml"),
                                  "<Count>2</Count>", "<Count>1</Count>"));
    for (bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "xml" : "binary");
        ObjectContainer read;
        read.Objects = FixtureTriggers();
        if (xml) {
            EXPECT_THROW(
                mission_serial::ReadObjectsXml(read, "Objects", L"edit/objects.xml", folder_),
                boost::archive::archive_exception);
        } else {
            EXPECT_THROW(
                mission_serial::ReadObjectsBinary(read, "Objects", L"objects.dat", folder_),
                boost::archive::archive_exception);
        }
    }
}

// A mission's load lets each object go of its record once rebuilt from it; the record check
// then never looks at an earlier object's record, which may be freed: only a record the
// pointer itself names as an earlier object is refused, not one whose parts name earlier ones.
TEST_F(ObjectFile, RecordsReleasedOnceRestoredAndARecordNamedTwiceIsRefused) {
    boost::intrusive_ptr<objects::Player> owner(new objects::Player);
    owner->Id = 2;
    managers::ObjectManager::Instance().AddPlayer(owner);
    const std::string binary =
        record_forms::ReadFixture(record_forms::Form::Binary, "mission", "objects-two-triggers");
    auto hex = [](const char* text) { return testing_support::DecodeHexText(text, text); };
    // T2's record: class 5, new object 4, its base part new object 5, Flags 0x401.
    const std::string t2Record = hex("05 00 04 00 00 00 05 00 00 00 01 04 00 00");
    struct Case {
        const char* name;
        std::string bytes;
        bool refused;
    };
    // An object already read is stored as its number alone. Naming T1's record therefore shrinks
    // T2's 14 bytes to 6, class 5 and object 1; naming T1's base part leaves 10, because the Flags
    // belong to that part and are not repeated. The first is refused, as a record has one owner:
    // SetSaveState takes a unique_ptr.
    const Case cases[] = {
        {"as written", binary, false},
        {"T2 names T1's record",
         record_forms::ReplaceOnce(binary, t2Record, hex("05 00 01 00 00 00")), true},
        {"T2's new record has T1's record's base part",
         record_forms::ReplaceOnce(binary, t2Record, hex("05 00 04 00 00 00 02 00 00 00")), false},
    };
    for (const Case& c : cases) {
        // Whether a file is accepted must not depend on this setting; it only decides if the
        // records are still there afterwards.
        for (bool release : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (release ? ", released" : ", kept"));
            ObjectContainer read;
            read.ReleaseRestoredRecords = release;
            if (c.refused) {
                EXPECT_THROW(
                    record_forms::Load(record_forms::Form::Binary, c.bytes, "Objects", read),
                    boost::archive::archive_exception);
                EXPECT_TRUE(read.Objects.empty());
                continue;
            }
            record_forms::Load(record_forms::Form::Binary, c.bytes, "Objects", read);
            ASSERT_EQ(read.Objects.size(), 2u);
            // Null exactly when records are released, and kept otherwise.
            for (const auto& object : read.Objects)
                EXPECT_EQ(object->GetSaveState() == nullptr, release);
        }
    }
}

// Each order targets the next trigger, which the library writes where it first appears: the
// file nests as deep as its chain is long.
class OrderChain : public ObjectFile {
protected:
    // The base constructor has already reset the object manager, so the player added here stays
    // for the test.
    OrderChain() {
        boost::intrusive_ptr<objects::Player> owner(new objects::Player);
        owner->Id = 2;
        managers::ObjectManager::Instance().AddPlayer(owner);
    }
};

TEST_F(OrderChain, FiveThousandLinkedOrdersAreReadAndWrittenBackIdentically) {
    // Long enough that reading or writing with ordinary recursion, one nesting per trigger, would
    // be a heavy load on the call stack.
    const std::string bytes = testing_support::OrderChainFile::Make(5000);
    ObjectContainer read;
    record_forms::Load(record_forms::Form::Binary, bytes, "Objects", read);
    EXPECT_EQ(read.Errors, 0);
    ASSERT_EQ(read.Objects.size(), 5000u);
    // Samples the links at 0, 999, 1998 and so on up to 4995; i + 1 keeps the neighbour inside the
    // list. The byte comparison at the end covers the rest.
    for (std::size_t i = 0; i + 1 < read.Objects.size(); i += 999) {
        const auto& orders = read.Objects[i]->StateCommands;
        ASSERT_EQ(orders.size(), 1u) << i;
        const auto* board = dynamic_cast<const objects::BoardCommand*>(orders.front().get());
        ASSERT_NE(board, nullptr) << i;
        // Compares pointers: the order must lead to the very object in the list, not to a second
        // copy of it.
        EXPECT_EQ(board->Object, read.Objects[i + 1]) << i;
    }
    EXPECT_TRUE(read.Objects.back()->StateCommands.empty());
    // A plain comparison inside EXPECT_TRUE, so that a failure does not print two whole files.
    EXPECT_TRUE(record_forms::Save(record_forms::Form::Binary, "Objects", read) == bytes);
}

TEST_F(OrderChain, BothFormsOfAChainPastTheMainStackRoundTrip) {
    // Past the depth where the archives go on on a stack of their own, short enough for the
    // text form, whose indentation grows with the depth.
    ObjectContainer chain;
    // The chain is built by loading generated binary data, then saved in each form. The result is
    // compared with that first save, so the test needs no stored XML.
    record_forms::Load(record_forms::Form::Binary, testing_support::OrderChainFile::Make(60),
                       "Objects", chain);
    ASSERT_EQ(chain.Objects.size(), 60u);
    for (record_forms::Form form : {record_forms::Form::Binary, record_forms::Form::Xml}) {
        SCOPED_TRACE(record_forms::FormName(form));
        const std::string bytes = record_forms::Save(form, "Objects", chain);
        ObjectContainer read;
        record_forms::Load(form, bytes, "Objects", read);
        ASSERT_EQ(read.Objects.size(), 60u);
        EXPECT_TRUE(record_forms::Save(form, "Objects", read) == bytes);
    }
}

} // namespace
