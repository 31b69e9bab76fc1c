// Missions loaded and saved back through console.LoadMission and console.SaveMission, on mission
// folders made from the hand-made fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Support/HexText.h"
#include "Support/OrderChainFile.h"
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

// The start counts each group's members: the group "Alpha" of the mission file, stored with
// 31 zero counts, gets its one member, a harbor of unit type 12 (a free member, so it counts
// under its type, not as crew or cargo). The expected file is the fixture with that one count
// set: the counts follow the group's name "Alpha", its PlayerId 1 and UnitCountersNum 31, 4
// bytes each, type 12 at byte 48 of the block.
TEST_F(MissionLoadSave, TheStartCountsEachGroupsMembersAndASaveStoresThem) {
    fs::create_directories(dir_ / "Media/Descs/Units");
    Write("harbor.lua", "local desc = console.CreateDesc('Harbor')\n"
                        "desc.Name = 'Dock' desc.Health = 1000 desc.UnitType = 12\n"
                        "desc:Save('Units/harbor.dsc')\n"
                        "_ALERT('type ' .. console.LoadDesc('Units/harbor.dsc').UnitType)\n");
    ASSERT_EQ(0, Run({"./harbor.lua"}));
    ASSERT_NE(Log().find("type 12"), std::string::npos) << Log();
    MissionParts parts;
    parts.BinaryObjects.clear();
    parts.XmlObjects = "objects-group-harbor";
    WriteMissionFolder(Mission(), parts);

    const std::vector<std::string> lines =
        RunLua("console.LoadMission(1, 'm')\nconsole.SaveMission()\n");
    EXPECT_EQ(Reports(lines), std::vector<std::string>{}) << Log();

    std::string expected = MissionFixtureBytes("mission-started.hex");
    const std::string groupHead =
        std::string("\x05\0\0\0A\0l\0p\0h\0a\0", 14) + std::string("\x01\0\0\0\x1f\0\0\0", 8);
    const std::size_t at = expected.find(groupHead);
    ASSERT_NE(at, std::string::npos);
    expected[at + groupHead.size() + 12 * 4] = '\x01';
    EXPECT_TRUE(ReadFolderFiles(Mission()).at("mission.dat") == expected) << Log();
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

// A load runs the mission's script in a Lua state of its own: the chunk, then "PostCreate" once,
// with the table "mission" of the loaded world (the fixture's way point "Depot" at 1 2 3). A
// script's errors are reported and the load still succeeds; an empty script runs nothing.
TEST_F(MissionLoadSave, ALoadRunsTheMissionScript) {
    MakeTriggerDesc(false);
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> lines; // the log lines of the run before "loaded"
    };
    const Case cases[] = {
        {"the chunk, then PostCreate once",
         "_ALERT('chunk')\n"
         "function PostCreate() calls = (calls or 0) + 1 _ALERT('post ' .. calls) end\n"
         "_ALERT('end')\n",
         {"chunk", "end", "post 1"}},
        {"the table mission",
         "function PostCreate()\n"
         "  _ALERT('difficulty ' .. mission.Difficulty)\n"
         "  _ALERT('levels ' .. mission.easy .. mission.regular .. mission.hardcore)\n"
         "  _ALERT('depot ' .. table.concat(mission.Waypoints.Depot, ' '))\n"
         "end\n",
         {"difficulty 1", "levels 012", "depot 1 2 3"}},
        {"a state apart from the console's",
         "kept = 'mission'\n_ALERT('console ' .. type(console))\n",
         {"console nil"}},
        {"an empty script", "", {}},
        {"a failing chunk and PostCreate",
         "function PostCreate() error('late') end\nerror('early')\n",
         {"[string \"Mission\"]:2: early", "[string \"Mission\"]:1: late"}},
        {"a syntax error", "x = = 1\n", {"[string \"Mission\"]:1: unexpected symbol near '='"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "Media/Missions");
        MissionParts parts;
        parts.Script = c.script;
        WriteMissionFolder(Mission(), parts);
        const std::vector<std::string> lines =
            RunLua("console.LoadMission(1, 'm')\n_ALERT('loaded')\n"
                   "_ALERT('console sees ' .. tostring(kept))\nconsole.SaveMission()\n");
        std::vector<std::string> expected = c.lines;
        expected.push_back("loaded");
        expected.push_back("console sees nil");
        EXPECT_EQ(Reports(lines), expected) << Log();
        // Loaded: the save went through, made its backup and wrote the script back as it was.
        const Files files = ReadFolderFiles(Mission());
        EXPECT_EQ(files.count("edit/mission.bak"), 1u) << Log();
        EXPECT_EQ(files.count("script.lua"), c.script.empty() ? 0u : 1u);
        if (!c.script.empty()) { EXPECT_EQ(files.at("script.lua"), c.script); }
    }
}

// The mission script runs in the restricted state: it reaches the game's folders only and takes
// no precompiled chunk, while the console script that loads it keeps the full set. A refusal is
// a nil or an error naming it; the marker file outside the game's folders never runs.
TEST_F(MissionLoadSave, TheMissionScriptIsSandboxed) {
    MakeTriggerDesc(false);
    Write("secret.lua", "_ALERT('escaped')\n");
    Write("Media/Scripts/helper.lua", "return 'helper'\n");
    struct Case {
        const char* name;
        std::string expression; // its value or its error is logged after the name
        const char* logged;     // the line after "<name> " holds it
    };
    const std::string absolute = (dir_ / "secret.lua").string();
    const Case cases[] = {
        {"loadlib", "package.loadlib", "nil"},
        {"native-searchers", "package.loaders[3] or package.loaders[4]", "nil"},
        {"io-os-debug", "io or os or debug", "nil"},
        {"profiling", "SetProfilingLog or GetProfilingTime", "nil"},
        {"precompiled", "loadstring(string.dump(function() end))", "nil"},
        {"dofile-working-directory", "dofile('./secret.lua')", "leaves the game's folders"},
        {"dofile-FS", "dofile('FS/" + absolute + "')", "leaves the game's folders"},
        {"dofile-absolute", "dofile('" + absolute + "')", "leaves the game's folders"},
        {"loadfile-climbing", "loadfile('Scripts/../../secret.lua')", "leaves the game's folders"},
        {"require-working-directory",
         "(function() package.path = './?.lua' "
         "return require('secret') end)()",
         "module 'secret' not found"},
        {"require-game-folder",
         "(function() package.path = 'Scripts/?.lua' "
         "return require('helper') end)()",
         "helper"},
    };
    std::string script = "local function probe(f) local ok, r = pcall(f) return tostring(r) end\n";
    for (const Case& c : cases)
        script += std::string("_ALERT('") + c.name + " ' .. probe(function() return " +
                  c.expression + " end))\n";
    MissionParts parts;
    parts.Script = script;
    WriteMissionFolder(Mission(), parts);
    const std::vector<std::string> lines = Reports(
        RunLua("console.LoadMission(1, 'm')\n"
               "_ALERT('console ' .. type(package.loadlib) .. ' ' .. type(SetProfilingLog))\n"));

    for (const Case& c : cases) {
        const std::string head = std::string(c.name) + " ";
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [&](const std::string& l) { return l.rfind(head, 0) == 0; });
        ASSERT_NE(line, lines.end()) << c.name << "\n" << Log();
        EXPECT_NE(line->find(c.logged, head.size()), std::string::npos) << *line;
    }
    // The refused precompiled chunk is reported once, by the loader.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Incorrect argument"), 1) << Log();
    EXPECT_NE(Log().find("refused './secret.lua'"), std::string::npos) << "the searcher's note";
    EXPECT_EQ(Log().find("escaped"), std::string::npos) << Log();
    EXPECT_EQ(lines.back(), "console function function");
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
// and the mission is reset, so that a following save is refused. Errors raised before the load
// begins, and those outside the program's family, reach the script's "_ALERT" too.
TEST_F(MissionLoadSave, FailuresAreReportedAndChangeNothing) {
    MakeTriggerDesc(false);
    struct Case {
        const char* name;
        void (*damage)(const fs::path& folder);
        const char* load; // the call
        // The beginnings of the log lines the call gives: its report, then its own "_ALERT" line
        // when the error left the call.
        std::vector<std::string> reports;
        bool xmlFiles = true;
    };
    const Case cases[] = {
        {"missing folder",
         [](const fs::path&) {},
         "console.LoadMission(1, 'none')",
         {"LoadMission: Error in Lua(none",
          "Path not found)"}}, // the file error's text ends a line
        {"refused name",
         [](const fs::path&) {},
         "console.LoadMission(1, '..')",
         {"LoadMission: Error in Lua("}},
        {"damaged map",
         [](const fs::path& folder) {
             testing_support::WriteFileBytes(folder / "map.dat", "not an archive");
         },
         "console.LoadMission(1, 'm')",
         {"Error loading map (invalid signature)"}},
        {"missing map",
         [](const fs::path& folder) { fs::remove(folder / "map.dat"); },
         "console.LoadMission(1, 'm')",
         {"Error with file \""}},
        {"damaged mission file",
         [](const fs::path& folder) {
             const std::string bytes = MissionFixtureBytes("mission-started.hex");
             testing_support::WriteFileBytes(folder / "mission.dat", bytes.substr(0, 200));
         },
         "console.LoadMission(1, 'm')",
         {"Unknown exception (", "LoadMission: Error in Lua("}},
        {"damaged objects file",
         [](const fs::path& folder) {
             testing_support::WriteFileBytes(folder / "objects.dat", "garbage");
         },
         "console.LoadMission(1, 'm')",
         {"Unknown exception (", "LoadMission: Error in Lua("}},
        {"no objects file in binary mode",
         [](const fs::path& folder) { fs::remove(folder / "objects.dat"); },
         "console.LoadMission(1, 'm')",
         {"Error with file \""},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "Media/Missions");
        SetXmlFiles(c.xmlFiles);
        WriteMissionFolder(Mission(), MissionParts());
        c.damage(Mission());
        const Files before = ReadFolderFiles(Mission());
        const std::vector<std::string> lines =
            Reports(RunLua(std::string(c.load) + "\nconsole.SaveMission()\n_ALERT('went on')\n"));
        EXPECT_EQ(FolderDifferences(ReadFolderFiles(Mission()), before), "") << Log();
        // The call's reports, the refused save, then the script goes on.
        ASSERT_EQ(lines.size(), c.reports.size() + 2) << Log();
        for (std::size_t i = 0; i < c.reports.size(); ++i)
            EXPECT_EQ(lines[i].rfind(c.reports[i], 0), 0u) << lines[i];
        EXPECT_EQ(lines[lines.size() - 2], "SaveMission: Error in Lua(No mission loaded to save)");
        EXPECT_EQ(lines.back(), "went on");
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

// An objects file whose "Count" is one lower than the objects it holds would lose the last one
// at the next save: the load fails with the archive's error, the save is refused, and every
// file of the mission stays as it was.
TEST_F(MissionLoadSave, AnObjectsFileWithACountOneLowFailsTheLoadAndIsKept) {
    for (const bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "XmlFiles 1" : "XmlFiles 0");
        fs::remove_all(dir_ / "Media/Missions");
        SetXmlFiles(xml);
        MakeTriggerDesc(!xml);
        MissionParts parts;
        parts.BinaryObjects.clear();
        parts.XmlObjects.clear();
        WriteMissionFolder(Mission(), parts);
        const fs::path malformed = fs::path(HV3_TEST_DATA_DIR) / "malformed";
        if (xml) {
            WriteFileBytes(Mission() / "edit/objects.xml",
                           ReadFileBytes(malformed / "xml-objects/count-one-low.xml"));
        } else {
            WriteFileBytes(Mission() / "objects.dat",
                           testing_support::DecodeHexText(
                               ReadFileBytes(malformed / "binary-objects/count-one-low.dat.hex"),
                               "count-one-low.dat.hex"));
        }
        const Files before = ReadFolderFiles(Mission());
        const std::vector<std::string> reports = Reports(
            RunLua("console.LoadMission(1, 'm')\nconsole.SaveMission()\n_ALERT('after')\n"));
        ASSERT_EQ(reports.size(), 4u) << Log();
        EXPECT_EQ(reports[0].rfind("Unknown exception (input stream error", 0), 0u) << Log();
        EXPECT_EQ(reports[1].rfind("LoadMission: Error in Lua(input stream error", 0), 0u) << Log();
        EXPECT_EQ(reports[2], "SaveMission: Error in Lua(No mission loaded to save)");
        EXPECT_EQ(reports[3], "after");
        EXPECT_EQ(FolderDifferences(ReadFolderFiles(Mission()), before), "");
    }
}

// Orders that each target the next object nest as deep as their chain is long: 5,000 load, a
// chain past the archives' bound fails with the archive's error, and nothing crashes on the way
// or when the tool ends.
TEST_F(MissionLoadSave, LongChainsOfOrdersLoadUpToTheBound) {
    SetXmlFiles(false);
    MakeTriggerDesc(true);
    for (const int triggers : {5000, 8400}) {
        SCOPED_TRACE(triggers);
        fs::remove_all(dir_ / "Media/Missions");
        MissionParts parts;
        parts.BinaryObjects.clear();
        parts.XmlObjects.clear();
        // The mission's script runs only once the load succeeded.
        parts.Script = "_ALERT('started')\n";
        WriteMissionFolder(Mission(), parts);
        WriteFileBytes(Mission() / "objects.dat", testing_support::OrderChainFile::Make(triggers));
        const std::vector<std::string> reports =
            Reports(RunLua("console.LoadMission(1, 'm')\n_ALERT('after')\n"));
        if (triggers == 5000) {
            EXPECT_EQ(reports, (std::vector<std::string>{"started", "after"})) << Log();
        } else {
            EXPECT_EQ(reports,
                      (std::vector<std::string>{
                          "Unknown exception (input stream error-items nested too deep)",
                          "LoadMission: Error in Lua(input stream error-items nested too deep)",
                          "after"}))
                << Log();
        }
    }
}

// Both objects files of a chain past the depth where the archives change stacks are written back
// as they were read. (The text form grows with the square of a chain's length: its indentation
// follows the depth.)
TEST_F(MissionLoadSave, AChainOfOrdersIsSavedBackByteIdentical) {
    SetXmlFiles(false);
    MakeTriggerDesc(true);
    MissionParts parts;
    parts.BinaryObjects.clear();
    parts.XmlObjects.clear();
    WriteMissionFolder(Mission(), parts);
    const std::string chain = testing_support::OrderChainFile::Make(200);
    WriteFileBytes(Mission() / "objects.dat", chain);
    EXPECT_EQ(Reports(RunLua("console.LoadMission(1, 'm')\nconsole.SaveMission()\n")),
              std::vector<std::string>{});
    const Files first = ReadFolderFiles(Mission());
    EXPECT_TRUE(first.at("objects.dat") == chain) << Log();
    ASSERT_EQ(first.count("edit/objects.xml"), 1u) << Log();
    // The text form read back gives both files again.
    SetXmlFiles(true);
    MakeTriggerDesc(false);
    fs::remove(Mission() / "objects.dat");
    EXPECT_EQ(Reports(RunLua("console.LoadMission(1, 'm')\nconsole.SaveMission()\n")),
              std::vector<std::string>{});
    const Files second = ReadFolderFiles(Mission());
    EXPECT_TRUE(second.at("objects.dat") == chain) << Log();
    EXPECT_TRUE(second.at("edit/objects.xml") == first.at("edit/objects.xml"));
}

} // namespace
