// A mission holding every unit kind, read by the built tool from the hand-made
// "edit/objects.xml" of tests/data/mission/objects-all-units.xml: a tank manned by two soldiers
// (one animated, one still) with two queued orders, the first aimed at a submarine stored
// inside it, and in group "Alpha"; a tractor towing a cannon; a soldier following the tank with
// a state order queued, and a still one; an airfield with an airplane on seat 2 of 3; an
// airplane in flight; a ship with two turrets and a soldier aboard; a harbor; the submarine;
// two coupled rail cars; a torpedo. Saved, loaded again from "objects.dat" and saved, the
// objects files keep every byte; descs that fail their units cost those units only.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "e2e/ConsoleToolFixture.h"
#include "e2e/MissionFolderFixture.h"
#include "e2e/MissionScripts.h"
#include "e2e/UnitModelFixtures.h"

namespace {

using namespace e2e_testing;
using UkFiles = std::map<std::string, std::string>;

// The land descs the objects name (the air, sea and rail ones are shared), and two that fail
// their units: a tank with a crew seat too few described, a sapper that lays mines without
// naming them.
const char* const kUnitKindsDescs = R"(
unit("Soldier", "Units/rifleman.dsc", { Name = "Rifleman", Health = 10, CanBeCrew = true,
  ModelName = "soldier.xmdl" })
unit("Soldier", "Units/sapper.dsc", { Name = "Sapper", Health = 10, ModelName = "soldier.xmdl",
  SapperDescription = { SetMineTime = 4 } })
unit("Tank", "Units/panzer.dsc", { Name = "Panzer", Health = 120, Crew = 2,
  CrewDescName = "Units/rifleman.dsc", CrewDescriptors = seats(2) })
unit("Tank", "Units/badtank.dsc", { Name = "Panzer", Health = 120, Crew = 2,
  CrewDescName = "Units/rifleman.dsc", CrewDescriptors = seats(1) })
unit("Vehicle", "Units/tractor.dsc", { Name = "Tractor", Health = 60 })
unit("Cannon", "Units/pak.dsc", { Name = "Pak", Health = 40, MinDragging = 2 })
)";

// The top-level objects of the fixture, as the list gives them.
const std::vector<std::string> kUnitKindsTopLevel = {
    "1=Units/panzer.dsc",     "4=Units/tractor.dsc",     "5=Units/pak.dsc",
    "6=Units/rifleman.dsc",   "7=Units/rifleman.dsc",    "8=Units/airfield.dsc",
    "10=Units/plane.dsc",     "11=Units/ship.dsc",       "15=Units/harbor.dsc",
    "16=Units/submarine.dsc", "17=Units/locomotive.dsc", "18=Units/wagon.dsc",
    "19=Shells/torpedo.dsc"};

class UnitKindsMission : public ConsoleTool {
protected:
    void SetUp() override {
        ConsoleTool::SetUp();
        for (const char* folder : {"Media/Descs/Units", "Media/Descs/Shells", "Media/Models/ships"})
            fs::create_directories(dir_ / folder);
        Write("Media/Models/soldier.xmdl", SoldierModel());
        Write("Media/Models/ships/cruiser.xmdl", CruiserModel(true));
        MakeDescs(false);
    }

    // The descs in the form the tool reads in its mode.
    void MakeDescs(bool binary) {
        Write("descs.lua", std::string("local binary = ") + (binary ? "true" : "false") + "\n" +
                               kUnitDescHelpersLua + kUnitKindsDescs + kSeaAirDescsLua);
        ASSERT_EQ(0, Run({"./descs.lua"})) << Log();
        fs::remove(dir_ / "HV3Console.log");
    }

    fs::path Mission() const { return dir_ / "Media/Missions/Single/units"; }

    // The mission folder with the hand-made objects file (and its binary twin when given).
    void WriteUnitsMission(const std::string& objectsXml, const std::string& objectsDat = "") {
        fs::remove_all(Mission());
        MissionParts parts;
        parts.BinaryObjects.clear();
        parts.XmlObjects.clear();
        WriteMissionFolder(Mission(), parts);
        testing_support::WriteFileBytes(Mission() / "edit/objects.xml", objectsXml);
        if (!objectsDat.empty())
            testing_support::WriteFileBytes(Mission() / "objects.dat", objectsDat);
    }

    void SetXmlFiles(bool xml) {
        Write("Common.ini", std::string("[Common]\nXmlFiles=") + (xml ? "1" : "0") + "\n");
    }

    // The mission of the hand-made objects file, loaded and saved by the tool after its script
    // gave the orders, an expression list over `tank` (id 1) and `rifle` (id 6, who follows the
    // tank). Returns the run's reports: what each order gave back, on one line.
    std::vector<std::string> SaveWithOrders(const std::string& orders) {
        WriteUnitsMission(MissionFixtureBytes("objects-all-units.xml"));
        testing_support::WriteFileBytes(Mission() / "script.lua",
                                        "local tank, rifle = GetObject(1), GetObject(6)\n"
                                        "local given = {}\n"
                                        "for _, result in ipairs({" +
                                            orders +
                                            "}) do given[#given + 1] = tostring(result) end\n"
                                            "_ALERT(table.concat(given, ' '))\n");
        SetXmlFiles(true);
        return Reports("console.LoadMission(1, 'units')\nconsole.SaveMission()\n");
    }

    // The log lines of a run of the script that are not the tool's own start and end lines.
    std::vector<std::string> Reports(const std::string& script) {
        Write("t.lua", script);
        EXPECT_EQ(0, Run({"./t.lua"})) << ReadFileBytes(dir_ / "stderr.txt");
        std::vector<std::string> reports;
        for (const std::string& line : LogLines())
            if (line.find("HV3Console") == std::string::npos) reports.push_back(line);
        return reports;
    }
};

TEST_F(UnitKindsMission, LoadedAndSavedTwiceItsObjectsFilesKeepEveryByte) {
    const std::string handMade = MissionFixtureBytes("objects-all-units.xml");
    WriteUnitsMission(handMade);
    EXPECT_EQ(Reports(MissionDescListScript("units")), kUnitKindsTopLevel) << Log();

    // From the hand-made XML: both objects files are written.
    SetXmlFiles(true);
    const char* const loadAndSave = "console.LoadMission(1, 'units')\nconsole.SaveMission()\n";
    EXPECT_EQ(Reports(loadAndSave), std::vector<std::string>{}) << Log();
    const UkFiles first = ReadFolderFiles(Mission());
    ASSERT_EQ(first.count("objects.dat"), 1u) << Log();
    ASSERT_EQ(first.count("edit/objects.xml"), 1u);
    EXPECT_TRUE(first.at("edit/objects.bak") == handMade);

    // What the hand-made file holds is in what was saved: links by id, seats, queued orders
    // with their targets, the group, the soldiers' animation items, the turrets.
    const std::string& saved = first.at("edit/objects.xml");
    for (const char* fact : {"class_name=\"AttackObjectCommand\"",
                             "<CmdId>15</CmdId>",
                             "class_name=\"AttackPlaceCommand\"",
                             "class_name=\"FollowCommand\"",
                             "<Distance>8</Distance>",
                             "class_name=\"ChangeFiringBehaviourCommand\"",
                             "<GroupName>Alpha</GroupName>",
                             "<Child>5</Child>",
                             "<Parent>4</Parent>",
                             "<Child>18</Child>",
                             "<Parent>17</Parent>",
                             "<Airfield>8</Airfield>",
                             "<AirplaneActionState>5</AirplaneActionState>",
                             "<SideSpeed>0.25</SideSpeed>",
                             "<AnimationStart>0.5</AnimationStart>",
                             "<LastPlayedTrack>1</LastPlayedTrack>",
                             "<Experience>300</Experience>",
                             "<RegenerateTimeOut>1.5</RegenerateTimeOut>",
                             "<Name>Turret2</Name>",
                             "<Name>Marine</Name>",
                             "<Name>Fish</Name>"}) {
        EXPECT_NE(saved.find(fact), std::string::npos) << fact;
    }

    // The saved XML lists the same objects.
    testing_support::WriteFileBytes(Mission() / "edit/objects.xml", saved);
    EXPECT_EQ(Reports(MissionDescListScript("units")), kUnitKindsTopLevel) << Log();

    // From "objects.dat" this time: saved again, nothing changes.
    SetXmlFiles(false);
    MakeDescs(true);
    EXPECT_EQ(Reports(loadAndSave), std::vector<std::string>{}) << Log();
    const UkFiles second = ReadFolderFiles(Mission());
    for (const char* file : {"objects.dat", "edit/objects.xml"}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(second.count(file), 1u);
        EXPECT_EQ(FolderDifferences({{file, second.at(file)}}, {{file, first.at(file)}}), "");
    }
    EXPECT_TRUE(second.at("edit/objects.bak") == first.at("objects.dat"));
}

// Units the tool saved with orders aimed at themselves or at each other: their records hold those
// orders, and a listing of the saved mission lets go of all it read (the sanitizer build fails
// the run on anything left at exit), whatever the orders aim at.
TEST_F(UnitKindsMission, AListingFreesUnitsSavedWithOrdersAtThemselves) {
    struct Case {
        const char* orders;
        const char* given; // what each order gave back
    };
    const Case cases[] = {
        {"tank:AttackObject(tank)", "true"},
        {"GetGroup('Alpha'):Board(tank, tank)", "true"},
        {"rifle:Board(rifle)", "true"},
        {"tank:AttackObject(rifle), rifle:AttackObject(tank)", "true true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orders);
        EXPECT_EQ(SaveWithOrders(c.orders), std::vector<std::string>{c.given}) << Log();
        EXPECT_EQ(Reports(MissionDescListScript("units")), kUnitKindsTopLevel) << Log();
    }
}

// The same of a saved file damaged afterwards: a unit ordered at itself that fails to rebuild,
// and the units read before an item that fails the file, are freed too.
TEST_F(UnitKindsMission, AListingOfADamagedFileFreesAUnitOrderedAtItself) {
    struct Case {
        const char* name;
        const char* from;    // the text...
        const char* after;   // ...first found after this one
        const char* to;      // becomes this one
        const char* dropped; // the start of the line logging the unit that failed, if one did
        std::vector<std::string> lines; // the rest
    };
    const std::vector<std::string> withoutTank(kUnitKindsTopLevel.begin() + 1,
                                               kUnitKindsTopLevel.end());
    const std::vector<std::string> refused{
        "GetMissionDescList: Error in Lua(unregistered class - Trogger)", "no list"};
    const Case cases[] = {
        {"its desc fails it", "Units/panzer.dsc", "<Name>Panzer</Name>", "Units/badtank.dsc",
         "ObjectInitError: Units/badtank.dsc (", withoutTank},
        {"its crew's desc is missing", "Units/rifleman.dsc", "<Name>Panzer</Name>",
         "Units/missing.dsc", "ObjectInitError: Units/panzer.dsc (", withoutTank},
        {"a later item names no kind", "\"Torpedo\"", "", "\"Trogger\"", "", refused},
    };
    ASSERT_EQ(SaveWithOrders("tank:AttackObject(tank)"), std::vector<std::string>{"true"}) << Log();
    const std::string saved = ReadFileBytes(Mission() / "edit/objects.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = saved;
        const std::size_t at = damaged.find(c.from, damaged.find(c.after));
        ASSERT_NE(at, std::string::npos);
        damaged.replace(at, std::string(c.from).size(), c.to);
        testing_support::WriteFileBytes(Mission() / "edit/objects.xml", damaged);
        std::vector<std::string> lines = Reports(MissionDescListScript("units"));
        if (*c.dropped != '\0') {
            ASSERT_FALSE(lines.empty()) << Log();
            EXPECT_EQ(lines[0].rfind(c.dropped, 0), 0u) << lines[0];
            lines.erase(lines.begin());
        }
        EXPECT_EQ(lines, c.lines) << Log();
    }
}

// A mission whose file fails after its objects were read (the splines at its end cut short)
// frees a unit saved with an order at itself: the failed load lets go of all it read.
TEST_F(UnitKindsMission, ALoadFailingAfterTheObjectsFreesAUnitOrderedAtItself) {
    ASSERT_EQ(SaveWithOrders("tank:AttackObject(tank)"), std::vector<std::string>{"true"}) << Log();
    std::filesystem::remove(Mission() / "script.lua");
    const std::string whole = ReadFileBytes(Mission() / "mission.dat");
    testing_support::WriteFileBytes(Mission() / "mission.dat", whole.substr(0, whole.size() - 2));
    const std::vector<std::string> lines =
        Reports("console.LoadMission(1, 'units')\n_ALERT('went on')\n");
    EXPECT_NE(Log().find("input ends early"), std::string::npos) << Log();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "went on") << Log();
}

// A unit whose desc fails it costs that unit (and what it holds) only: one "ObjectInitError"
// line, the rest of the list loads.
TEST_F(UnitKindsMission, ADescThatFailsItsUnitCostsThatUnitOnly) {
    struct Case {
        const char* name;
        const char* from;  // the desc of the object...
        const char* after; // ...first named after this text
        const char* to;    // becomes this one
        const char* error; // the line names the desc and ends with this
        const char* lost;  // the list line that goes
    };
    const Case cases[] = {
        {"crew-count mismatch", "Units/panzer.dsc", "<Name>Panzer</Name>", "Units/badtank.dsc",
         "Incorrect CrewLocators size in Units/badtank.dsc)", "1=Units/panzer.dsc"},
        {"empty mine desc", "Units/rifleman.dsc", "<Name>Sentry</Name>", "Units/sapper.dsc",
         "Empty MineDesc in Sentry)", "7=Units/rifleman.dsc"},
    };
    const std::string handMade = MissionFixtureBytes("objects-all-units.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string objects = handMade;
        const std::size_t at = objects.find(c.from, objects.find(c.after));
        objects.replace(at, std::string(c.from).size(), c.to);
        WriteUnitsMission(objects);
        const std::vector<std::string> lines = Reports(MissionDescListScript("units"));
        ASSERT_FALSE(lines.empty()) << Log();
        EXPECT_EQ(lines[0].rfind(std::string("ObjectInitError: ") + c.to + " (", 0), 0u)
            << lines[0];
        EXPECT_NE(lines[0].find(c.error), std::string::npos) << lines[0];
        std::vector<std::string> rest = kUnitKindsTopLevel;
        rest.erase(std::find(rest.begin(), rest.end(), c.lost));
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), rest);
    }
}

// An "objects.dat" cut short fails the load with a report; the mission stays unloaded and its
// files untouched.
TEST_F(UnitKindsMission, ATruncatedObjectsFileFailsTheLoadAndChangesNothing) {
    WriteUnitsMission(MissionFixtureBytes("objects-all-units.xml"));
    SetXmlFiles(true);
    Reports("console.LoadMission(1, 'units')\nconsole.SaveMission()\n");
    const std::string whole = ReadFileBytes(Mission() / "objects.dat");
    ASSERT_GT(whole.size(), 1000u) << Log();

    SetXmlFiles(false);
    MakeDescs(true);
    for (std::size_t keep : {whole.size() / 3, whole.size() - 1}) {
        SCOPED_TRACE(keep);
        testing_support::WriteFileBytes(Mission() / "objects.dat", whole.substr(0, keep));
        const UkFiles before = ReadFolderFiles(Mission());
        const std::vector<std::string> lines =
            Reports("console.LoadMission(1, 'units')\nconsole.SaveMission()\n_ALERT('went on')\n");
        EXPECT_EQ(FolderDifferences(ReadFolderFiles(Mission()), before), "") << Log();
        EXPECT_NE(Log().find("Unknown exception ("), std::string::npos) << Log();
        EXPECT_NE(Log().find("SaveMission: Error in Lua(No mission loaded to save)"),
                  std::string::npos)
            << Log();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "went on") << Log();
    }
}

// The tractor's order mask as a hand-made file may store it: one play leaves loads as stored;
// none, or orders the tractor is not offered, load as the tractor's abilities give them, so its
// script cannot order it to unload what it does not carry. Whatever was stored, the tool's own
// files then load and save again keeping every byte.
TEST_F(UnitKindsMission, AStoredOrderMaskLoadsAsFarAsPlayCouldHaveMadeIt) {
    struct Case {
        const char* what;
        const char* stored;
        const char* loaded;
    };
    // The tractor's desc names no speed: it may turn but not drive, and is offered its base order
    // and rotate (9). The file's own mask (base and move) is one play may leave.
    const Case cases[] = {
        {"as the file has it", "7", "7"},
        {"none", "0", "9"},
        {"every bit", "4294967295", "9"},
    };
    const std::string handMade = MissionFixtureBytes("objects-all-units.xml");
    const std::string tractor = "<DescName>Units/tractor.dsc</DescName>";
    // The text of the element after the tractor's desc name, and where it starts.
    auto tractorItem = [&tractor](const std::string& objects, const std::string& item) {
        const std::string open = "<" + item + ">";
        const std::size_t from = objects.find(open, objects.find(tractor));
        const std::size_t to = objects.find("</" + item + ">", from);
        if (from == std::string::npos || to == std::string::npos)
            return std::make_pair(std::string::npos, std::string());
        return std::make_pair(from + open.size(),
                              objects.substr(from + open.size(), to - from - open.size()));
    };
    ASSERT_NE(handMade.find(tractor), std::string::npos);
    SetXmlFiles(true);
    const char* const loadAndSave = "console.LoadMission(1, 'units')\nconsole.SaveMission()\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string objects = handMade;
        const auto stored = tractorItem(objects, "EnabledOrders");
        ASSERT_NE(stored.first, std::string::npos);
        objects.replace(stored.first, stored.second.size(), c.stored);
        WriteUnitsMission(objects);

        // Its script, run by the load, may not order it to unload: it carries nothing.
        testing_support::WriteFileBytes(Mission() / "script.lua",
                                        "_ALERT('unload ' .. tostring(GetObject(4):Unload()))\n");
        EXPECT_EQ(Reports("console.LoadMission(1, 'units')\n"),
                  std::vector<std::string>{"unload false"})
            << Log();
        fs::remove(Mission() / "script.lua");

        // Loaded and saved, the mask as loaded is stored.
        EXPECT_EQ(Reports(loadAndSave), std::vector<std::string>{}) << Log();
        const UkFiles first = ReadFolderFiles(Mission());
        ASSERT_EQ(first.count("edit/objects.xml"), 1u) << Log();
        EXPECT_EQ(tractorItem(first.at("edit/objects.xml"), "EnabledOrders").second, c.loaded);
        EXPECT_EQ(tractorItem(first.at("edit/objects.xml"), "AvailableOrders").second, "9");

        // The tool's own files load and save again keeping every byte.
        EXPECT_EQ(Reports(loadAndSave), std::vector<std::string>{}) << Log();
        const UkFiles second = ReadFolderFiles(Mission());
        for (const char* file : {"objects.dat", "edit/objects.xml"}) {
            SCOPED_TRACE(file);
            ASSERT_EQ(first.count(file), 1u);
            ASSERT_EQ(second.count(file), 1u);
            EXPECT_EQ(FolderDifferences({{file, second.at(file)}}, {{file, first.at(file)}}), "");
        }
    }
}

} // namespace
