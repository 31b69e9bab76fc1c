/*
 * Tests how a mission and its world are written to a folder and read back: mission.dat, the
 * objects file in binary or XML form, script.lua, and the older game.dat with splines.dat. Each
 * test has its own temporary data tree, but much of what a read fills lives in process-wide
 * singletons (object manager, map, groups, way points), so these are cleared by hand between
 * reads. Some tests place known bytes, read them and compare what is written back; others fill the
 * world in code and send it through the files. Damaged input is tried both on the bare readers,
 * where the exception reaches the test, and through the mission's own load, which turns most
 * errors into a kept text. A reset also drops the mission's folder name, so the folder is set
 * again before the next direct read or write.
 */
#include "Common/GameComponents/Scripts/MissionFile.h"

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/nvp.hpp>

#include "../GameObjects/ObjectRecordSupport.h"
#include "../Map/MapTestSupport.h"
#include "../RecordForms.h"
#include "Common/BaseComponents/Archives/PolyArchives.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/Descs/DescFile.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Descs/DescRegistration.h"
#include "Common/GameComponents/GameObjects/Descs/TriggerDesc.h"
#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/MessageTable.h"
#include "Common/GameComponents/Scripts/Mission.h"
#include "Common/GameComponents/Scripts/ObjectContainer.h"
#include "Common/GameComponents/Scripts/ScriptArchiveTypes.h"
#include "Common/GameComponents/Scripts/WayPoint.h"
#include "Support/HexText.h"
#include "Support/MapFolderFixture.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// Gives the bytes of a stored binary record from the "mission" set; the tests that need the XML
// form call ReadFixture themselves.
std::string MissionFixture(const std::string& name) {
    return record_forms::ReadFixture(record_forms::Form::Binary, "mission", name);
}

// The static local runs the registration once per process, on the first fixture built, however
// many tests follow.
void RegisterMissionFileTypes() {
    static const bool registered = [] {
        map_test::EnsureRegistered();
        objects::RegisterDescArchiveTypes();
        objects::RegisterDescClasses();
        objects::RegisterArchiveTypes();
        scripts::RegisterArchiveTypes();
        return true;
    }();
    (void)registered;
}

// Empties what a mission file fills: the object world, the map, groups and way points.
void ClearMissionWorld() {
    // These managers outlive a test, so anything left in them would be counted by the next read.
    // The mission itself is not touched; callers reset it first.
    managers::GroupManager::Instance().Clear();
    managers::WayPointManager::Instance().Clear();
    managers::ObjectManager::Instance().Reset();
    map::GameMap::Instance().Clear();
}

// "Missions/Single/m" holding the map fixture and an "edit/" folder, with the trigger desc the
// object fixtures name, on a mounted data tree.
class MissionFileTest : public testing::Test {
protected:
    // The data tree is mounted before the desc manager starts, and the mark desc is saved into the
    // folder that manager reports. The folder is set last, since Write and Read take it from the
    // mission.
    MissionFileTest() {
        RegisterMissionFileTypes();
        testing_support::MakeMapFolder(Folder());
        fs::create_directories(Folder() / "edit");
        poly::InitFileSystem();
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        dir_.Path().wstring() + L"/");
        DescManager& descs = DescManager::Instance();
        descs.ReleaseAll();
        descs.Init(true);
        fs::create_directories(dir_ / "Media/Descs/Triggers");
        descs::SaveDescXml(new objects::TriggerDesc, L"Triggers/mark.dsc", descs.GetDescsFolder());
        ClearMissionWorld();
        mission_.SetFolder(SingleMission, L"m", false);
    }
    // Runs before the members are destroyed, so the mission and its temporary folder still exist
    // here. The mission and the world are emptied before the descs are released.
    ~MissionFileTest() override {
        mission_.Reset();
        ClearMissionWorld();
        DescManager::Instance().ReleaseAll();
    }

    fs::path Folder() const { return dir_ / "Media/Missions/Single/m"; }
    std::string FileBytes(const std::string& name) const { return ReadFileBytes(Folder() / name); }

    // Calls the writer below Mission::Save. One call gives more than mission.dat: objects.dat and
    // edit/objects.xml are written too, and script.lua when the mission has a script text. It also
    // uses up the saved Lua data, which is null afterwards.
    void Write() {
        mission_serial::WriteMissionFile(mission_, map::GameMap::Instance(),
                                         mission_serial::MissionSaveMode::RewriteAllPatches,
                                         "MissionFile", L"mission.dat", mission_.GetFolder());
    }
    // Calls the reader directly, so its exceptions reach the test instead of ending as the
    // mission's last error. The objects file and the script are read in the same call.
    void Read() {
        mission_serial::ReadMissionFile(mission_, map::GameMap::Instance(), "MissionFile",
                                        L"mission.dat", mission_.GetFolder());
    }

    // Members are destroyed in reverse order: the mission goes first, then the temporary folder it
    // points into, then the map parameters.
    map_test::ScopedMapParameters parameters_;
    testing_support::TempDir dir_;
    Mission mission_;
};

// Starts from stored bytes instead of a world made in code, so a change of the file layout shows
// even if the writer and the reader change together.
TEST_F(MissionFileTest, EmptyWorldFixtureReadsAndIsWrittenBackIdentically) {
    const std::string golden = MissionFixture("mission-empty");
    WriteFileBytes(Folder() / "mission.dat", golden);
    WriteFileBytes(Folder() / "objects.dat", MissionFixture("objects-empty"));
    // The text must be replaced, not just left alone: the folder has no script.lua, so the read
    // has to end with an empty script.
    mission_.SetScriptText(L"stale");
    Read();

    EXPECT_EQ(mission_.GetRevisionName(), L"");
    EXPECT_EQ(mission_.GetFog().Start, 10.0f);
    EXPECT_EQ(mission_.GetFog().PackedColor, 0xFFFF7F00u);
    EXPECT_EQ(mission_.GetCamera().GetSettings().BorderSize, 12.5f);
    EXPECT_EQ(managers::ObjectManager::Instance().GetCurrentPlayer()->Id, 0) << "the null player";
    EXPECT_TRUE(managers::ObjectManager::Instance().GetPlayers().empty());
    EXPECT_EQ(mission_.GetScriptText(), L"") << "no script.lua";
    EXPECT_EQ(mission_.GetSavedLuaData(), nullptr);
    // A finished read leaves the map marked as loaded and with no path work pending.
    EXPECT_TRUE(map::GameMap::Instance().GetFlags() & map::MapLoaded);
    EXPECT_FALSE(map::GameMap::Instance().GetFlags() & map::MapPathsPending);
    EXPECT_EQ(mission_.GetViewCache(), &map::GameMap::Instance().GetCache(0));

    // The input is removed so that the objects.dat compared below can only be the one Write made.
    fs::remove(Folder() / "objects.dat");
    Write();
    EXPECT_EQ(FileBytes("mission.dat"), golden);
    EXPECT_EQ(FileBytes("objects.dat"), MissionFixture("objects-empty"));
    EXPECT_EQ(FileBytes("edit/objects.xml"),
              record_forms::ReadFixture(record_forms::Form::Xml, "mission", "objects-empty"));
    // An empty script text makes no file, which matches the read, where a missing file gives an
    // empty text.
    EXPECT_FALSE(fs::exists(Folder() / "script.lua"));
}

// A world with something in every list of the file survives a write and a read, and then each
// write gives the same bytes for every file of the sequence. (A fresh trigger's save record
// differs from a loaded one's, so the comparison starts from the first read.)
TEST_F(MissionFileTest, AFilledWorldIsReadBackAndWrittenAgainIdentically) {
    // The values are chosen to be told apart after the reload: different names, ids that do not
    // repeat between the objects, the group and the spline, and a current player who is not the
    // first.
    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    for (std::int32_t id : {1, 2}) {
        boost::intrusive_ptr<objects::Player> player(
            new objects::Player(id == 1 ? L"Axis" : L"Reds"));
        player->Id = id;
        player->AllianceId = id;
        manager.AddPlayer(player);
    }
    manager.SetCurrentPlayer(manager.GetPlayer(2));
    // The counters stand at the highest ids in use, player 2 and trigger 6, as they would after
    // the ids had been handed out one by one.
    manager.PlayerIds = 2;
    manager.ObjectIds = 6;
    mission_.GetObjectives().push_back(new scripts::MissionObjective(L"a"));
    mission_.GetObjectives().push_back(new scripts::MissionObjective(L"b"));
    mission_.SetRevisionName(L"r7");
    mission_.SetBackgroundSound(L"rain");
    mission_.SetScriptText(L"x = 1");
    // The mission takes ownership of the value. It holds it until the first write, so the check
    // after Write expects null.
    auto data = std::make_unique<scripts::LuaValue>();
    data->SetString(L"kept");
    mission_.SetSavedLuaData(std::move(data));
    mission_.LoadMap();

    map::GameMap& gameMap = map::GameMap::Instance();
    map::Zone zone(0);
    zone.Name = L"North";
    zone.Leaves = {0, 5};
    // The zone covers leaves 0 and 5, and the insert is given the map's leaf count along with it.
    // The next free id is then set by hand to 1, one past the zone's id 0.
    gameMap.GetZones().Insert(zone, map::GameMap::GetObjectLeafCount());
    gameMap.GetZones().NextFreeId = 1;
    scripts::WayPoint wayPoint;
    wayPoint.Name = L"Depot";
    wayPoint.Coords = math::vec3(1.0f, 2.0f, 3.0f);
    managers::WayPointManager::Instance().Add(wayPoint);
    boost::intrusive_ptr<scripts::Group> group(new scripts::Group);
    group->Id = 3;
    group->Name = L"Alpha";
    managers::GroupManager::Instance().Add(group);
    map::GameSpline spline;
    spline.Id = 4;
    spline.Points = {math::vec3(1.0f, 0.0f, 1.0f), math::vec3(2.0f, 0.0f, 2.0f)};
    gameMap.GetSplines().Insert(spline);
    // Ids 5 and 6 fit the object counter of 6 set above. Their order in the list matters, since
    // the check after the reload expects T2 at index 1.
    std::vector<objects::GameObjectPtr> triggers = {
        object_testing::MakeFixtureTrigger(L"T1", 5, {10.0f, 0.0f, -20.0f}),
        object_testing::MakeFixtureTrigger(L"T2", 6, {1.0f, 2.0f, 3.0f})};
    gameMap.RegisterObjects(triggers.begin(), triggers.end());
    // Drops the test's own references, so that the list does not keep the triggers alive through
    // the resets that follow.
    triggers.clear();

    Write();
    EXPECT_EQ(mission_.GetSavedLuaData(), nullptr) << "saved Lua data is written once";
    EXPECT_EQ(FileBytes("script.lua"), "x = 1");
    const std::vector<std::string> files = {"mission.dat", "objects.dat", "edit/objects.xml"};
    // Brings the world back from the files alone: the mission and every manager are emptied first,
    // so whatever is found afterwards came from the read.
    auto reload = [&] {
        mission_.Reset();
        ClearMissionWorld();
        mission_.SetFolder(SingleMission, L"m", false);
        Read();
    };
    // From here on the world is a loaded one. The bytes of the first Write are not compared, only
    // those of the two writes that each follow a read.
    reload();
    EXPECT_EQ(mission_.GetRevisionName(), L"r7");
    EXPECT_EQ(mission_.GetBackgroundSound(), L"rain");
    EXPECT_EQ(mission_.GetScriptText(), L"x = 1");
    ASSERT_NE(mission_.GetSavedLuaData(), nullptr);
    EXPECT_EQ(mission_.GetSavedLuaData()->GetString(), L"kept");
    ASSERT_EQ(mission_.GetObjectives().size(), 2u);
    EXPECT_EQ(mission_.GetObjectives()[0]->Name, L"a") << "kept by name";
    EXPECT_EQ(manager.GetCurrentPlayer()->Id, 2);
    ASSERT_EQ(manager.GetPlayers().size(), 2u);
    EXPECT_EQ(gameMap.GetZones().GetZoneId(L"North"), 0);
    ASSERT_EQ(managers::WayPointManager::Instance().GetWayPoints().size(), 1u);
    ASSERT_NE(managers::GroupManager::Instance().Find(L"Alpha"), nullptr);
    ASSERT_EQ(gameMap.GetSplines().GetSplines().size(), 1u);
    EXPECT_EQ(gameMap.GetSplines().GetSplines().begin()->Points.size(), 2u);
    ASSERT_EQ(gameMap.GetAllObjects().GetSize(), 2u);
    EXPECT_EQ(objects::AsGameObject(gameMap.GetAllObjects().GetObjects()[1])->Name, L"T2");

    // The next write must have the Lua data again, which only the read can have supplied. If it
    // were null, the mission file would be written without it.
    ASSERT_NE(mission_.GetSavedLuaData(), nullptr);
    Write();
    // Keeps the bytes of the write after the first read; the write after the second read must
    // match them file by file. The script is left out of the list because its text was checked
    // above.
    std::vector<std::string> first;
    for (const std::string& file : files)
        first.push_back(FileBytes(file));
    reload();
    Write();
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(FileBytes(files[i]), first[i]) << files[i];
}

// The hand-made world: everything its comment lists is read, and written back byte for byte.
TEST_F(MissionFileTest, WorldFixtureReadsAndIsWrittenBackIdentically) {
    // Both files must be in place before the read, because the mission file's read goes on to the
    // objects file by itself.
    const std::string golden = MissionFixture("mission-world");
    WriteFileBytes(Folder() / "mission.dat", golden);
    WriteFileBytes(Folder() / "objects.dat", MissionFixture("objects-two-triggers"));
    Read();

    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    EXPECT_EQ(mission_.GetRevisionName(), L"r7");
    EXPECT_EQ(mission_.GetFlags(), 0x81);
    ASSERT_EQ(manager.GetPlayers().size(), 2u);
    EXPECT_EQ(manager.GetCurrentPlayer()->Name, L"Axis");
    EXPECT_EQ(manager.FindReinforcements(L"Armor").ReinforcementList.size(), 1u);
    ASSERT_EQ(mission_.GetObjectives().size(), 1u);
    EXPECT_EQ(mission_.GetObjectives()[0]->Name, L"Hill");
    EXPECT_EQ(mission_.GetBackgroundSound(), L"rain");
    ASSERT_NE(mission_.GetSavedLuaData(), nullptr);
    EXPECT_EQ(mission_.GetSavedLuaData()->GetString(), L"kept");
    map::GameMap& gameMap = map::GameMap::Instance();
    EXPECT_EQ(gameMap.GetZones().GetZoneId(L"North"), 0);
    // Looking up the zone by leaf, not only by name, shows that the table from leaves to zones was
    // filled again after loading.
    EXPECT_NE(gameMap.GetZones().GetLeafZone(0), nullptr) << "the leaf table is rebuilt";
    ASSERT_EQ(managers::WayPointManager::Instance().GetWayPoints().size(), 1u);
    const auto group = managers::GroupManager::Instance().Find(L"Alpha");
    ASSERT_NE(group, nullptr);
    // The group's owner is usable as a player straight after the read, so the link between the two
    // has been restored.
    EXPECT_EQ(group->Owner->Name, L"Axis");
    ASSERT_EQ(gameMap.GetSplines().GetSplines().size(), 1u);
    EXPECT_EQ(gameMap.GetSplines().GetSplines().begin()->Id, 4);
    ASSERT_EQ(gameMap.GetAllObjects().GetSize(), 2u) << "the objects file is read in sequence";
    // The first trigger belongs to Reds while the current player is Axis, so an object that merely
    // got the current player would be noticed.
    EXPECT_EQ(objects::AsGameObject(gameMap.GetAllObjects().GetObjects()[0])->GetPlayer()->Name,
              L"Reds");

    Write();
    EXPECT_EQ(FileBytes("mission.dat"), golden);
    EXPECT_EQ(FileBytes("objects.dat"), MissionFixture("objects-two-triggers"));
    EXPECT_EQ(
        FileBytes("edit/objects.xml"),
        record_forms::ReadFixture(record_forms::Form::Xml, "mission", "objects-two-triggers"));
    EXPECT_EQ(mission_.GetSavedLuaData(), nullptr);
}

// Which objects file the load reads: "objects.dat" whenever present, else in XML mode
// "edit/objects.xml", else "objects.dat" again, which then fails.
TEST_F(MissionFileTest, LoadObjectsChoosesTheObjectsFile) {
    // One row for each combination of files and mode that leads to a different choice. The
    // expected count also tells which file was read, as the two hold different numbers of objects.
    struct Case {
        const char* name;
        bool binaryFile;
        bool xmlFile;
        bool xmlMode;
        int expected; // objects loaded; -1: the file system's error
    };
    // With both files present the mode makes no difference: 2 objects, the binary file. With only
    // the XML file, XML mode gives 1, while binary mode still asks for objects.dat and fails
    // although the other file is there.
    const Case cases[] = {
        {"both files, XML mode", true, true, true, 2},
        {"both files, binary mode", true, true, false, 2},
        {"XML file only, XML mode", false, true, true, 1},
        {"XML file only, binary mode", false, true, false, -1},
        {"binary file only, XML mode", true, false, true, 2},
        {"no file, XML mode", false, false, true, -1},
    };
    mission_.SetErrorMessageBox(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files from the row before would change the choice. Removing a file that does not exist
        // is no error here; fs::remove just returns false.
        fs::remove(Folder() / "objects.dat");
        fs::remove(Folder() / "edit/objects.xml");
        // The files differ: two triggers in binary, one in XML.
        if (c.binaryFile)
            WriteFileBytes(Folder() / "objects.dat", MissionFixture("objects-two-triggers"));
        if (c.xmlFile) {
            // One trigger with id 9 is written through the real XML writer, so the file is valid
            // and its count of 1 differs from the 2 in the binary fixture.
            std::vector<objects::GameObjectPtr> one = {
                object_testing::MakeFixtureTrigger(L"T9", 9, {})};
            mission_serial::ObjectContainer container;
            container.Objects = one;
            mission_serial::WriteObjectsXml(container, "Objects", L"edit/objects.xml",
                                            mission_.GetFolder());
        }
        mission_.SetXmlMode(c.xmlMode);
        map::GameMap::Instance().RegisterObjects(std::vector<objects::GameObjectPtr>().begin(),
                                                 std::vector<objects::GameObjectPtr>().end());
        if (c.expected < 0) {
            EXPECT_THROW(mission_.LoadObjects(), common::io_error);
        } else {
            mission_.LoadObjects();
            EXPECT_EQ(map::GameMap::Instance().GetAllObjects().GetSize(),
                      static_cast<std::size_t>(c.expected));
        }
        managers::ObjectManager::Instance().Reset();
    }
}

// Objects that fail to rebuild are left out and, with the message-box flag, counted in a box.
TEST_F(MissionFileTest, LoadObjectsCountsBrokenObjectsInABox) {
    std::vector<objects::GameObjectPtr> list = {object_testing::MakeFixtureTrigger(L"T1", 5, {}),
                                                object_testing::MakeFixtureTrigger(L"T2", 6, {}),
                                                object_testing::MakeFixtureTrigger(L"T3", 7, {})};
    // Only the desc name is spoiled, and before the write. The object is therefore saved without
    // trouble and fails when the load looks for its desc, while its neighbours on both sides must
    // still come through.
    list[1]->DescName = L"Triggers/missing.dsc";
    mission_serial::ObjectContainer container;
    container.Objects = list;
    mission_serial::WriteObjectsBinary(container, "Objects", L"objects.dat", mission_.GetFolder());
    for (bool box : {true, false}) {
        SCOPED_TRACE(box ? "message box" : "log only");
        mission_.SetErrorMessageBox(box);
        // Made anew in each pass, so the log line found belongs to this load and not to the pass
        // with the other flag.
        testing_support::LogCapture log;
        // In the test program the box's text arrives on the error stream, so capturing it shows
        // whether a box was asked for.
        testing::internal::CaptureStderr();
        mission_.LoadObjects();
        const std::string shown = testing::internal::GetCapturedStderr();
        // Three objects were written and one cannot be rebuilt, so 2 remain. The count and the log
        // line are the same with and without the box; only the shown text depends on the flag.
        EXPECT_EQ(map::GameMap::Instance().GetAllObjects().GetSize(), 2u);
        EXPECT_EQ(shown, box ? ": 1 errors while loading: see log for details\n" : "");
        EXPECT_NE(log.Text().find("ObjectInitError: Triggers/missing.dsc"), std::string::npos);
        managers::ObjectManager::Instance().Reset();
    }
}

// Every proper prefix of the mission file, and the file in the other archive form, fail with
// the archive's error; nothing crashes or leaks.
TEST_F(MissionFileTest, DamagedMissionFilesFailWithTheArchiveError) {
    // A good objects file is in place, so the failures below come from the mission file and not
    // from a missing neighbour.
    WriteFileBytes(Folder() / "objects.dat", MissionFixture("objects-empty"));
    const std::string golden = MissionFixture("mission-empty");
    // Runs from the empty file up to one byte short of the whole; the full length is left out
    // because it reads correctly. A cut may fall after some parts were already loaded, hence the
    // full reset after each try.
    for (std::size_t size = 0; size < golden.size(); ++size) {
        WriteFileBytes(Folder() / "mission.dat", golden.substr(0, size));
        EXPECT_THROW(Read(), boost::archive::archive_exception) << "prefix of " << size;
        mission_.Reset();
        ClearMissionWorld();
        mission_.SetFolder(SingleMission, L"m", false);
    }
    WriteFileBytes(Folder() / "mission.dat",
                   record_forms::ReadFixture(record_forms::Form::Xml, "mission", "objects-empty"));
    EXPECT_THROW(Read(), boost::archive::archive_exception) << "an XML file";
    // A player count that the rest of the file cannot hold.
    std::string lying = golden;
    // The length is given because the text holds zero bytes; without it the string would end at
    // the first one and be empty.
    const std::string players = std::string("\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff", 12);
    const std::size_t at = lying.find(players);
    ASSERT_NE(at, std::string::npos);
    // Four bytes replace four, so everything after the count keeps its place. Read low byte first,
    // the new count is 268,435,455.
    lying.replace(at, 4, std::string("\xff\xff\xff\x0f", 4));
    WriteFileBytes(Folder() / "mission.dat", lying);
    // Accepts any exception, since a count this large may fail when memory is asked for as well as
    // when the input runs out.
    EXPECT_ANY_THROW(Read());
}

// The fixture makes the folder but no mission.dat, so opening the file is the step that fails,
// before any archive is involved.
TEST_F(MissionFileTest, AMissingFileFailsWithTheFileSystemError) {
    EXPECT_THROW(Read(), common::io_error);
}

// A failed load keeps the error inside the mission: one log line, the mission reset with the
// text kept as its last error, the messages synchronised, and no save until a load succeeds. A
// damaged map file fails in the archive and is reported as a map that could not be loaded; the
// file system's errors keep their form; an archive error elsewhere is the unknown kind and is
// passed on to the caller as well.
TEST_F(MissionFileTest, AFailedLoadResetsTheMissionAndKeepsTheText) {
    fs::create_directories(dir_ / "Media/Descs/Detonations");
    fs::create_directories(dir_ / "Media/Descs/Effects");
    // The whole map is kept in memory, because the cases damage the file on disk and each one has
    // to start from a good copy.
    const std::string mapFile = FileBytes("map.dat");
    const std::string missionFile = MissionFixture("mission-empty");
    // The error texts hold the full path, which depends on this run's temporary folder. The paths
    // are worked out while the table is built, before a failed load resets the mission.
    auto pathOf = [this](const wchar_t* file) {
        return common::ToUtf8(mission_.GetFolder().GetFullPath(file));
    };
    struct Case {
        const char* name;
        const char* file;  // the file damaged
        std::string bytes; // its bytes; empty: the file is removed
        std::string error; // the last error and the log line
        bool passedOn;     // the error reaches the caller too
    };
    // With objects.dat gone the load goes on to edit/objects.xml, so the error names that file and
    // not the one removed. The mission file is cut to 100 bytes, which ends in the middle of the
    // archive.
    const Case cases[] = {
        {"map not an archive", "map.dat", "not an archive", "Error loading map (invalid signature)",
         false},
        {"map cut", "map.dat", mapFile.substr(0, mapFile.size() / 2),
         "Error loading map (input stream error-input ends early)", false},
        {"map missing", "map.dat", "",
         "Error with file \"" + pathOf(L"map.dat") + "\" (FileOpen error)", false},
        {"objects missing", "objects.dat", "",
         "Error with file \"" + pathOf(L"edit/objects.xml") + "\" (FileOpen error)", false},
        {"mission file cut", "mission.dat", missionFile.substr(0, 100),
         "Unknown exception (input stream error-input ends early)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three files are written whole before one is damaged, so each case has one fault only
        // and the order of the cases does not matter.
        WriteFileBytes(Folder() / "mission.dat", missionFile);
        WriteFileBytes(Folder() / "objects.dat", MissionFixture("objects-empty"));
        WriteFileBytes(Folder() / "map.dat", mapFile);
        if (c.bytes.empty()) {
            fs::remove(Folder() / c.file);
        } else {
            WriteFileBytes(Folder() / c.file, c.bytes);
        }
        mission_.SetErrorMessageBox(false);
        testing_support::LogCapture log;
        // A message marked as shared is the probe for the synchronising step: it starts in the
        // table only, and must be found in the mission after the load although the load failed.
        MessageData shared;
        shared.ID = 6;
        shared.Share = true;
        // Replaces the table's whole list, so id 6 is the single entry during the load.
        MessageTable::Instance().GetEntries() = {shared};

        if (c.passedOn) {
            EXPECT_THROW(mission_.Load(SingleMission, L"m"), boost::archive::archive_exception);
        } else {
            EXPECT_NO_THROW(mission_.Load(SingleMission, L"m"));
        }
        // The table is shared by the process, so it is emptied at once. The check that follows
        // looks at the mission's own messages, which must still hold the entry.
        MessageTable::Instance().GetEntries().clear();
        EXPECT_EQ(mission_.GetMessages().count(6), 1u) << "the messages are still synchronised";
        EXPECT_EQ(common::ToUtf8(mission_.GetLastError()), c.error);
        // Compares the whole log, so a second line, or the same error logged twice, fails the
        // test.
        EXPECT_EQ(log.Lines(), std::vector<std::string>{c.error});
        EXPECT_FALSE(mission_.IsLoaded());
        EXPECT_EQ(mission_.GetName(), L"") << "reset";
        EXPECT_EQ(mission_.GetKind(), SingleMission) << "the kind stays";
        EXPECT_FALSE(map::GameMap::Instance().GetFlags() & map::MapLoaded);
        // The refused save must also leave the file alone. The bytes are taken before the attempt,
        // as in some cases the file on disk is itself the damaged one.
        const std::string before = FileBytes("mission.dat");
        EXPECT_THROW(mission_.Save(false), common::failure);
        EXPECT_EQ(FileBytes("mission.dat"), before);

        mission_.SetFolder(SingleMission, L"m", false);
    }
}

// The older layout: "game.dat" without "MissionFile" and "Paths", groups before way points,
// the splines from "splines.dat" when the folder has one; the script read last.
class OlderMissionFiles : public MissionFileTest {
protected:
    // A "game.dat" of the empty world with a spline of the given id after the way points.
    void WriteGameFile(long long splineId) {
        // The zones, groups, way points and splines are local containers, not the shared managers,
        // so what the test finds after reading can only have come from the file.
        mission_.LoadMap();
        map::GameSpline spline;
        spline.Id = splineId;
        map::GameSplineContainer splines;
        splines.Insert(spline);
        map::ZoneContainer zones;
        managers::WayPointManager wayPoints;
        scripts::WayPoint wayPoint;
        wayPoint.Name = L"Depot";
        wayPoints.Add(wayPoint);
        managers::GroupManager groups;
        poly::BinaryOutputArchive out(mission_.GetFolder(), L"game.dat");
        using boost::serialization::make_nvp;
        // The order of these values is the layout itself: the older reader takes them in this
        // sequence, with groups before way points and splines last. The casts are there because
        // Boost.Serialization expects objects being saved to be const.
        out.GetArchive() << make_nvp("Mission", static_cast<const Mission&>(mission_))
                         << make_nvp("Zones", static_cast<const map::ZoneContainer&>(zones))
                         << make_nvp("Groups", static_cast<const managers::GroupManager&>(groups))
                         << make_nvp("Waypoints",
                                     static_cast<const managers::WayPointManager&>(wayPoints))
                         << make_nvp("Splines",
                                     static_cast<const map::GameSplineContainer&>(splines));
        // The archive is closed before the reset, so the file is finished by the time a test reads
        // it. The reset then undoes the map load above, and the folder is set for the reader.
        out.Close();
        mission_.Reset();
        ClearMissionWorld();
        mission_.SetFolder(SingleMission, L"m", false);
    }
    // Holds the splines alone, in the same form as the last part of game.dat. Callers pass another
    // id than in WriteGameFile, which shows where the loaded spline came from.
    void WriteSplinesFile(long long splineId) {
        map::GameSpline spline;
        spline.Id = splineId;
        map::GameSplineContainer splines;
        splines.Insert(spline);
        poly::BinaryOutputArchive out(mission_.GetFolder(), L"splines.dat");
        out.GetArchive() << boost::serialization::make_nvp(
            "Splines", static_cast<const map::GameSplineContainer&>(splines));
        out.Close();
    }
    // Gives -1 unless there is exactly one spline. If the reader put both files together, ids 11
    // and 22 would both be present and the result would be -1, not one of the expected ids.
    long long LoadedSplineId() {
        const auto& splines = map::GameMap::Instance().GetSplines().GetSplines();
        return splines.size() == 1 ? splines.begin()->Id : -1;
    }
};

TEST_F(OlderMissionFiles, SplinesComeFromSplinesDatWhenPresentAndTheScriptIsReadLast) {
    WriteFileBytes(Folder() / "objects.dat", MissionFixture("objects-empty"));
    struct Case {
        const char* name;
        bool splinesFile;
        bool script;
        long long expectedSpline;
    };
    // The game file always carries spline 11, so 22 means that splines.dat took its place. The
    // script is varied separately to show that neither file affects how the other is read.
    const Case cases[] = {
        {"game.dat alone", false, false, 11},
        {"with splines.dat", true, false, 22},
        {"with script.lua", false, true, 11},
        {"with both", true, true, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the two optional files need removing; game.dat is written anew for each case.
        fs::remove(Folder() / "splines.dat");
        fs::remove(Folder() / "script.lua");
        WriteGameFile(11);
        if (c.splinesFile) WriteSplinesFile(22);
        if (c.script) WriteFileBytes(Folder() / "script.lua", "y = 2");
        // Set after WriteGameFile, which resets the mission. The read must replace it in every
        // case: with "y = 2" when the file exists, otherwise with an empty text.
        mission_.SetScriptText(L"stale");
        mission_serial::ReadOlderMissionFiles(mission_, map::GameMap::Instance(),
                                              mission_.GetFolder());
        EXPECT_EQ(LoadedSplineId(), c.expectedSpline);
        EXPECT_EQ(mission_.GetScriptText(), c.script ? L"y = 2" : L"");
        EXPECT_EQ(managers::WayPointManager::Instance().GetWayPoints().size(), 1u)
            << "way points after the groups";
        mission_.Reset();
        ClearMissionWorld();
        mission_.SetFolder(SingleMission, L"m", false);
    }
}

TEST_F(OlderMissionFiles, DamagedSplinesFileFailsWithTheArchiveError) {
    WriteFileBytes(Folder() / "objects.dat", MissionFixture("objects-empty"));
    // The game file is whole and has a spline of its own, so the test also shows that a damaged
    // splines.dat is an error and not a reason to fall back to spline 11.
    WriteGameFile(11);
    WriteSplinesFile(22);
    const std::string splines = FileBytes("splines.dat");
    // Size 0 belongs to the range: an empty splines.dat still counts as present and must fail like
    // any other cut file.
    for (std::size_t size = 0; size < splines.size(); ++size) {
        WriteFileBytes(Folder() / "splines.dat", splines.substr(0, size));
        EXPECT_THROW(mission_serial::ReadOlderMissionFiles(mission_, map::GameMap::Instance(),
                                                           mission_.GetFolder()),
                     boost::archive::archive_exception)
            << size;
        // By the time splines.dat fails, parts of game.dat may already be in the managers, so each
        // try starts again from an empty world.
        mission_.Reset();
        ClearMissionWorld();
        mission_.SetFolder(SingleMission, L"m", false);
    }
}

} // namespace
