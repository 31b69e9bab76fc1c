// Missions loaded and saved back through console.LoadMission and console.SaveMission, on mission
// folders made from the hand-made fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "e2e/ConsoleToolFixture.h"
#include "e2e/MissionFolderFixture.h"

namespace {

using namespace e2e_testing;
using Files = std::map<std::string, std::string>;

class MissionLoadSave : public ConsoleTool {
protected:
    void SetUp() override {
        ConsoleTool::SetUp();
        fs::create_directories(dir_ / "Media/Descs/Triggers");
    }

    fs::path Mission(const std::string& name = "m") const {
        return dir_ / "Media/Missions/Single" / name;
    }
    // The trigger desc the object fixtures name, in the form of the mode.
    void MakeTriggerDesc(bool binary) {
        Write("desc.lua", std::string("console.CreateDesc('Trigger'):Save('Triggers/mark.dsc'") +
                              (binary ? ", true" : "") + ")\n");
        ASSERT_EQ(0, Run({"./desc.lua"}));
        fs::remove(dir_ / "HV3Console.log");
    }
    void SetXmlFiles(bool xml) {
        Write("Common.ini", std::string("[Common]\nXmlFiles=") + (xml ? "1" : "0") + "\n");
    }
    std::vector<std::string> RunLua(const std::string& body) {
        Write("t.lua", body);
        EXPECT_EQ(0, Run({"./t.lua"}));
        return LogLines();
    }
    // The log lines that are not the tool's own start and end lines.
    static std::vector<std::string> Reports(const std::vector<std::string>& lines) {
        std::vector<std::string> reports;
        for (const std::string& line : lines)
            if (line.find("HV3Console") == std::string::npos) reports.push_back(line);
        return reports;
    }
};

// Every file of the folder is written again with the same bytes; the backups hold the previous
// mission file and objects file of the mode; a stale "edit/script.lua" goes.
TEST_F(MissionLoadSave, ASavedMissionGivesBackEveryFileByteIdentical) {
    for (bool xml : {true, false}) {
        SCOPED_TRACE(xml ? "XmlFiles 1" : "XmlFiles 0");
        fs::remove_all(dir_ / "Media/Missions");
        SetXmlFiles(xml);
        MakeTriggerDesc(!xml);
        MissionParts parts;
        parts.Script = "x = 1\n";
        WriteMissionFolder(Mission(), parts);
        testing_support::WriteFileBytes(Mission() / "edit/script.lua", "stale");

        RunLua("console.LoadMission(1, 'm')\nconsole.SaveMission()\n");
        const Files first = ReadFolderFiles(Mission());
        EXPECT_TRUE(first.at("mission.dat") == MissionFixtureBytes("mission-started.hex"))
            << "mission.dat" << Log();
        EXPECT_TRUE(first.at("objects.dat") == MissionFixtureBytes("objects-two-triggers.hex"))
            << "objects.dat";
        EXPECT_TRUE(first.at("edit/objects.xml") == MissionFixtureBytes("objects-two-triggers.xml"))
            << "edit/objects.xml";
        EXPECT_EQ(first.at("script.lua"), "x = 1\n");
        EXPECT_TRUE(first.at("edit/mission.bak") == MissionFixtureBytes("mission-started.hex"))
            << "edit/mission.bak";
        EXPECT_TRUE(
            first.at("edit/objects.bak") ==
            MissionFixtureBytes(xml ? "objects-two-triggers.xml" : "objects-two-triggers.hex"))
            << "edit/objects.bak";
        EXPECT_EQ(first.count("edit/script.lua"), 0u);

        // Loaded and saved again, the folder keeps every byte.
        RunLua("console.LoadMission(1, 'm')\nconsole.SaveMission()\n");
        EXPECT_EQ(FolderDifferences(ReadFolderFiles(Mission()), first), "") << Log();
        EXPECT_EQ(Reports(LogLines()), std::vector<std::string>{}) << Log();
    }
}

TEST_F(MissionLoadSave, InXmlModeTheXmlObjectsFileAloneLoadsAndGainsItsBinaryTwin) {
    MakeTriggerDesc(false);
    MissionParts parts;
    parts.BinaryObjects.clear();
    WriteMissionFolder(Mission(), parts);
    RunLua("console.LoadMission(1, 'm')\nconsole.SaveMission()\n");
    const Files files = ReadFolderFiles(Mission());
    EXPECT_TRUE(files.at("objects.dat") == MissionFixtureBytes("objects-two-triggers.hex"))
        << "objects.dat" << Log();
    EXPECT_TRUE(files.at("edit/objects.xml") == MissionFixtureBytes("objects-two-triggers.xml"))
        << "edit/objects.xml";
    EXPECT_TRUE(files.at("edit/objects.bak") == MissionFixtureBytes("objects-two-triggers.xml"))
        << "edit/objects.bak";
}

// An empty name and the mission's own name save in place; another name saves the whole
// mission into a new folder and makes it current.
TEST_F(MissionLoadSave, SaveMissionSavesInPlaceOrIntoANewFolder) {
    MakeTriggerDesc(false);
    for (const char* call : {"console.SaveMission('')", "console.SaveMission('m')"}) {
        SCOPED_TRACE(call);
        fs::remove_all(dir_ / "Media/Missions");
        WriteMissionFolder(Mission(), MissionParts());
        RunLua(std::string("console.LoadMission(1, 'm')\n") + call + "\n");
        EXPECT_TRUE(fs::exists(Mission() / "edit/mission.bak")) << Log();
        EXPECT_FALSE(fs::exists(Mission("m") / "m"));
    }

    // A new name: the whole mission goes to the new folder, which becomes current.
    fs::remove_all(dir_ / "Media/Missions");
    WriteMissionFolder(Mission(), MissionParts());
    const Files original = ReadFolderFiles(Mission());
    RunLua("console.LoadMission(1, 'm')\nconsole.SaveMission('N2')\n");
    const Files saved = ReadFolderFiles(Mission("N2"));
    ASSERT_TRUE(fs::is_directory(Mission("N2") / "edit")) << Log();
    EXPECT_TRUE(saved.at("mission.dat") == MissionFixtureBytes("mission-started.hex")) << Log();
    EXPECT_TRUE(saved.at("objects.dat") == MissionFixtureBytes("objects-two-triggers.hex"));
    EXPECT_EQ(saved.count("map.dat"), 1u) << "the whole map";
    EXPECT_EQ(saved.count("minimap.dds"), 1u);
    EXPECT_EQ(saved.count("edit/mission.bak"), 0u) << "no backups";
    EXPECT_EQ(FolderDifferences(ReadFolderFiles(Mission()), original), "");

    // Loaded and saved, N2 keeps every byte and gains its backups.
    RunLua("console.LoadMission(1, 'N2')\nconsole.SaveMission()\n");
    Files withBackups = saved;
    withBackups["edit/mission.bak"] = saved.at("mission.dat");
    withBackups["edit/objects.bak"] = saved.at("edit/objects.xml");
    EXPECT_EQ(FolderDifferences(ReadFolderFiles(Mission("N2")), withBackups), "") << Log();

    // After a save as, a save goes to the new folder.
    fs::remove_all(Mission("N2"));
    RunLua("console.LoadMission(1, 'm')\nconsole.SaveMission('N2')\nconsole.SaveMission()\n");
    EXPECT_TRUE(fs::exists(Mission("N2") / "edit/mission.bak")) << Log();
    EXPECT_EQ(FolderDifferences(ReadFolderFiles(Mission()), original), "");
}

// Saved Lua data is dropped when the mission starts: a save writes none.
TEST_F(MissionLoadSave, SavedLuaDataIsWrittenOnce) {
    MakeTriggerDesc(false);
    MissionParts parts;
    parts.MissionFile = "mission-world";
    WriteMissionFolder(Mission(), parts);
    RunLua("console.LoadMission(1, 'm')\nconsole.SaveMission()\n");
    EXPECT_TRUE(ReadFolderFiles(Mission()).at("mission.dat") ==
                MissionFixtureBytes("mission-started.hex"))
        << Log();
}

// A load runs the mission's script: the chunk, then "PostCreate" once; its errors are reported
// and the load still succeeds.
TEST_F(MissionLoadSave, ALoadRunsTheMissionScript) {
    MakeTriggerDesc(false);
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::string> lines; // the log lines of the run before "saved"
    };
    const Case cases[] = {
        {"chunk and PostCreate",
         "_ALERT('chunk ' .. mission.Difficulty)\n"
         "function PostCreate() _ALERT('post') end\n",
         {"chunk 1", "post"}},
        {"script error", "error('broken script')\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "Media/Missions");
        MissionParts parts;
        parts.Script = c.script;
        WriteMissionFolder(Mission(), parts);
        const std::vector<std::string> lines =
            RunLua("console.LoadMission(1, 'm')\nconsole.SaveMission()\n_ALERT('saved')\n");
        EXPECT_TRUE(fs::exists(Mission() / "edit/mission.bak")) << "the load succeeded\n" << Log();
        EXPECT_EQ(ReadFolderFiles(Mission()).at("script.lua"), c.script);
        const auto saved = std::find(lines.begin(), lines.end(), "saved");
        ASSERT_NE(saved, lines.end()) << Log();
        const std::vector<std::string> before(lines.begin(), saved);
        if (c.lines.empty()) {
            ASSERT_FALSE(before.empty()) << "the error is reported";
            EXPECT_NE(before.front().find("broken script"), std::string::npos) << Log();
        } else {
            EXPECT_EQ(before, c.lines) << Log();
        }
    }
}

// Without "mission.dat" the older "game.dat" is read and left alone; a save writes
// "mission.dat". With both, only "mission.dat" is read.
TEST_F(MissionLoadSave, AnOlderLayoutLoadsAndSavesAsAMissionFile) {
    MakeTriggerDesc(false);
    MissionParts parts;
    parts.MissionFile.clear();
    parts.GameFile = "game-empty";
    parts.BinaryObjects = "objects-empty";
    parts.XmlObjects = "objects-empty";
    WriteMissionFolder(Mission(), parts);
    RunLua("console.LoadMission(1, 'm')\nconsole.SaveMission()\n");
    const Files first = ReadFolderFiles(Mission());
    ASSERT_EQ(first.count("mission.dat"), 1u) << Log();
    EXPECT_TRUE(first.at("game.dat") == MissionFixtureBytes("game-empty.hex")) << "untouched";
    EXPECT_EQ(first.count("edit/mission.bak"), 0u) << "there was no mission file to keep";
    EXPECT_EQ(Reports(LogLines()), std::vector<std::string>{}) << Log();

    // Now the mission file is read, whatever "game.dat" holds.
    testing_support::WriteFileBytes(Mission() / "game.dat", "not an archive");
    RunLua("console.LoadMission(1, 'm')\nconsole.SaveMission()\n");
    const Files second = ReadFolderFiles(Mission());
    EXPECT_TRUE(second.at("mission.dat") == first.at("mission.dat")) << Log();
    EXPECT_TRUE(second.at("edit/mission.bak") == first.at("mission.dat"));
    EXPECT_EQ(second.at("game.dat"), "not an archive");
    EXPECT_EQ(Reports(LogLines()), std::vector<std::string>{}) << Log();
}

// Each failure is visible and changes no file: the load's own errors are logged with their text
// and the mission is reset, so that a following save is refused; the others reach the script's
// "_ALERT".
TEST_F(MissionLoadSave, FailuresAreReportedAndChangeNothing) {
    MakeTriggerDesc(false);
    struct Case {
        const char* name;
        void (*damage)(const fs::path& folder);
        const char* load;   // the call
        const char* report; // a line of the log holds it
        bool xmlFiles = true;
    };
    const Case cases[] = {
        {"missing folder", [](const fs::path&) {}, "console.LoadMission(1, 'none')",
         "LoadMission: Error in Lua("},
        {"refused name", [](const fs::path&) {}, "console.LoadMission(1, '..')",
         "Incorrect mission name \"..\""},
        {"damaged map",
         [](const fs::path& folder) {
             testing_support::WriteFileBytes(folder / "map.dat", "not an archive");
         },
         "console.LoadMission(1, 'm')", "Unknown exception ("},
        {"missing map", [](const fs::path& folder) { fs::remove(folder / "map.dat"); },
         "console.LoadMission(1, 'm')", "Error with file \""},
        {"damaged mission file",
         [](const fs::path& folder) {
             const std::string bytes = MissionFixtureBytes("mission-started.hex");
             testing_support::WriteFileBytes(folder / "mission.dat", bytes.substr(0, 200));
         },
         "console.LoadMission(1, 'm')", "Unknown exception ("},
        {"damaged objects file",
         [](const fs::path& folder) {
             testing_support::WriteFileBytes(folder / "objects.dat", "garbage");
         },
         "console.LoadMission(1, 'm')", "Unknown exception ("},
        {"no objects file in binary mode",
         [](const fs::path& folder) { fs::remove(folder / "objects.dat"); },
         "console.LoadMission(1, 'm')", "Error with file \"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "Media/Missions");
        SetXmlFiles(c.xmlFiles);
        WriteMissionFolder(Mission(), MissionParts());
        c.damage(Mission());
        const Files before = ReadFolderFiles(Mission());
        const std::vector<std::string> lines =
            RunLua(std::string(c.load) + "\nconsole.SaveMission()\n_ALERT('went on')\n");
        EXPECT_EQ(FolderDifferences(ReadFolderFiles(Mission()), before), "") << Log();
        bool reported = false;
        for (const std::string& line : lines)
            reported = reported || line.find(c.report) != std::string::npos;
        EXPECT_TRUE(reported) << Log();
        EXPECT_NE(Log().find("SaveMission: Error in Lua(No mission loaded to save)"),
                  std::string::npos)
            << Log();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().find("went on"), 0u) << Log();
    }
}

// "Missions/" mounted from a package: the mission and its lists read, and every write fails
// with the package's "Unsupported", changing nothing.
TEST_F(MissionLoadSave, MissionsMountedFromAPackageReadButRefuseWrites) {
    MakeTriggerDesc(false);
    const fs::path tree = dir_ / "PackTree";
    WriteMissionFolder(tree / "Single/m", MissionParts());
    fs::create_directories(dir_ / "Packs");
    const std::string zip = "cd '" + tree.string() + "' && zip -q -r '" +
                            (dir_ / "Packs/Missions.pack").string() + "' .";
    ASSERT_EQ(0, std::system(zip.c_str()));
    fs::remove_all(tree);
    Write("HV3Console.ini", "[Mounts]\r\nMissions=Packs/Missions.pack\r\n");
    const std::string pack = ReadFileBytes(dir_ / "Packs/Missions.pack");

    const std::vector<std::string> lines =
        RunLua("console.LoadMission(1, 'm')\n"
               "local list = console.GetMissionDescList(1, 'm')\n"
               "_ALERT('listed ' .. tostring(list and list[5]))\n"
               "console.SaveMission()\n"
               "console.SaveMission('N2')\n"
               "_ALERT('updated ' .. tostring(console.UpdateBase(1)))\n");
    EXPECT_EQ(ReadFileBytes(dir_ / "Packs/Missions.pack"), pack);
    EXPECT_FALSE(fs::exists(dir_ / "Media/Missions"));
    const std::string log = Log();
    EXPECT_NE(log.find("listed Triggers/mark.dsc"), std::string::npos) << log;
    for (const char* report : {"SaveMission: Error in Lua(", "UpdateBase: Error in Lua("})
        EXPECT_NE(log.find(report), std::string::npos) << report << "\n" << log;
    std::size_t unsupported = 0;
    for (std::size_t at = log.find("Unsupported"); at != std::string::npos;
         at = log.find("Unsupported", at + 1))
        ++unsupported;
    EXPECT_EQ(unsupported, 3u) << "both saves and the list update\n" << log;
    EXPECT_EQ(log.find("No mission loaded"), std::string::npos) << "the load succeeded\n" << log;
}

TEST_F(MissionLoadSave, ASaveWithoutEditFolderFailsAndWritesNothing) {
    MakeTriggerDesc(false);
    MissionParts parts;
    parts.XmlObjects.clear();
    WriteMissionFolder(Mission(), parts);
    fs::remove_all(Mission() / "edit");
    const Files before = ReadFolderFiles(Mission());
    const std::vector<std::string> lines =
        RunLua("console.LoadMission(1, 'm')\nconsole.SaveMission()\n");
    EXPECT_EQ(FolderDifferences(ReadFolderFiles(Mission()), before), "");
    EXPECT_NE(Log().find("SaveMission: Error in Lua("), std::string::npos) << Log();
    EXPECT_NE(Log().find("Path not found"), std::string::npos) << Log();
}

} // namespace
