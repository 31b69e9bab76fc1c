// A mission holding one object of each world kind, loaded and saved by the built tool: a
// trigger, a stand, a fuel depot, a tree, a ruin, an effect, a mine, an obstacle, two linked
// trenches with a rifleman in a place, a bridge, and a house with a rifleman in its garrison, a
// storming one and a damaged zone ("edit/objects.xml" of tests/data/mission/).
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "e2e/ConsoleToolFixture.h"
#include "e2e/MissionFolderFixture.h"
#include "e2e/MissionScripts.h"
#include "e2e/UnitModelFixtures.h"

namespace {

using namespace e2e_testing;
using WkFiles = std::map<std::string, std::string>;

// The descs the objects name, in XML.
const char* const WorldKindsMissionDescs = R"(
local function desc(kind, file, fields)
  local made = console.CreateDesc(kind)
  for key, value in pairs(fields or {}) do made[key] = value end
  made:Save(file)
end
desc("Trigger", "Triggers/mark.dsc")
desc("Stand", "Stands/crate.dsc", { Name = "Crate" })
desc("Supply", "Supplies/fuel.dsc", { Name = "Depot", Fuel = 60 })
desc("Tree", "Trees/oak.dsc", { Name = "Oak" })
desc("Ruin", "Ruins/crate.dsc", { Name = "Rubble" })
desc("Effect", "Effects/smoke.dsc", { TimeToLive = 30 })
desc("Detonation", "Detonations/big.dsc", { Radius = 4, Damage = 50 })
desc("Mine", "Mines/at.dsc", { Name = "Teller" })
desc("Obstacle", "Obstacles/wire.dsc", { Name = "Wire" })
desc("Trench", "Trenches/line.dsc", { Name = "Line" })
desc("Bridge", "Bridges/span.dsc", { Name = "Span", Health = 100 })
desc("House", "Houses/barn.dsc", { Name = "Barn", Health = 1000, Garrison = 2,
  ModelName = "barn.xmdl" })
desc("Soldier", "Units/rifleman.dsc", { Name = "Rifleman", Health = 10,
  ModelName = "soldier.xmdl" })
)";

// The descs again, in the binary form a binary mission reads.
const char* const WorldKindsBinaryDescs = R"(
console.SetXmlMode(true)
for _, name in ipairs({ "Triggers/mark.dsc", "Stands/crate.dsc", "Supplies/fuel.dsc",
    "Trees/oak.dsc", "Ruins/crate.dsc", "Effects/smoke.dsc", "Detonations/big.dsc",
    "Mines/at.dsc", "Obstacles/wire.dsc", "Trenches/line.dsc", "Bridges/span.dsc",
    "Houses/barn.dsc", "Units/rifleman.dsc" }) do
  console.LoadDesc(name):Save(name, true)
end
)";

// The XML text without its save records ("SaveState" elements) and with bare start tags: what
// an object holds apart from what a save fills in, whatever the numbering of classes and objects.
std::string WkWithoutSaveRecords(const std::string& xml) {
    std::string bare;
    for (std::size_t at = 0; at < xml.size();) {
        if (xml.compare(at, 10, "<SaveState") == 0) {
            // A record holds no other record; a null one closes at once.
            const std::size_t close = xml.find("</SaveState>", at);
            bare += "<SaveState/>";
            at = close == std::string::npos ? xml.size() : close + 12;
        } else if (xml[at] == '<' && at + 1 < xml.size() &&
                   (std::isalpha(static_cast<unsigned char>(xml[at + 1])) || xml[at + 1] == '_')) {
            const std::size_t nameEnd = xml.find_first_of(" >", at);
            const std::size_t tagEnd = xml.find('>', at);
            bare += xml.substr(at, nameEnd - at) + ">";
            at = tagEnd == std::string::npos ? xml.size() : tagEnd + 1;
        } else {
            bare += xml[at++];
        }
    }
    return bare;
}

// The content of the first element of the name, without line breaks and indentation.
std::string WkElementText(const std::string& xml, const std::string& name) {
    const std::size_t open = xml.find("<" + name + ">");
    const std::size_t close = xml.find("</" + name + ">", open);
    if (open == std::string::npos || close == std::string::npos) return "(no " + name + ")";
    std::string text;
    for (std::size_t at = open + name.size() + 2; at < close; ++at)
        if (xml[at] != '\n' && xml[at] != '\t') text += xml[at];
    return text;
}

class WorldKindsMission : public ConsoleTool {
protected:
    void SetUp() override {
        ConsoleTool::SetUp();
        for (const char* folder :
             {"Triggers", "Stands", "Supplies", "Trees", "Ruins", "Effects", "Detonations", "Mines",
              "Obstacles", "Trenches", "Bridges", "Houses", "Units"})
            fs::create_directories(dir_ / "Media/Descs" / folder);
        fs::create_directories(dir_ / "Media/Models");
        // The barn: the test tank's model with its damage zone and frame group as the house's
        // wall "1"; the rubble keeps the tank's.
        Write("Media/Models/barn.xmdl", BarnModel());
        Write("Media/Models/crate.xmdl", TankModelText());
        Write("Media/Models/soldier.xmdl", SoldierModel());

        Write("descs.lua", WorldKindsMissionDescs);
        ASSERT_EQ(0, Run({"./descs.lua"})) << Log();
        // The mine's detonation has no Lua key: set in the file.
        const fs::path mine = dir_ / "Media/Descs/Mines/at.dsc";
        std::string text = testing_support::ReadFileBytes(mine);
        const std::string empty = "<DetonationDescName></DetonationDescName>";
        ASSERT_NE(text.find(empty), std::string::npos) << text;
        text.replace(text.find(empty), empty.size(),
                     "<DetonationDescName>Detonations/big.dsc</DetonationDescName>");
        testing_support::WriteFileBytes(mine, text);
        fs::remove(dir_ / "HV3Console.log");

        MissionParts parts;
        parts.BinaryObjects.clear();
        parts.XmlObjects = "objects-world-kinds";
        WriteMissionFolder(Mission(), parts);
    }

    fs::path Mission() const { return dir_ / "Media/Missions/Single/world"; }

    void SetXmlFiles(bool xml) {
        Write("Common.ini", std::string("[Common]\nXmlFiles=") + (xml ? "1" : "0") + "\n");
    }

    // Runs the script; the log lines other than the tool's own.
    std::vector<std::string> RunReports(const std::string& script) {
        Write("t.lua", script);
        EXPECT_EQ(0, Run({"./t.lua"})) << testing_support::ReadFileBytes(dir_ / "stderr.txt");
        std::vector<std::string> reports;
        for (const std::string& line : LogLines())
            if (line.find("HV3Console") == std::string::npos) reports.push_back(line);
        return reports;
    }
    std::vector<std::string> LoadAndSave() {
        return RunReports("console.LoadMission(1, 'world')\nconsole.SaveMission()\n");
    }
};

TEST_F(WorldKindsMission, LoadedAndSavedTwiceInEachFormItKeepsEveryByte) {
    SetXmlFiles(true);
    EXPECT_EQ(LoadAndSave(), std::vector<std::string>{}) << Log();
    const WkFiles first = ReadFolderFiles(Mission());
    // Every object comes back with every item it was laid with, its links and members too;
    // only the save records are new, filled by the save.
    const std::string laid = MissionFixtureBytes("objects-world-kinds.xml");
    EXPECT_EQ(WkWithoutSaveRecords(first.at("edit/objects.xml")), WkWithoutSaveRecords(laid));
    // The house's record: its damaged zone restored from "Damages" and stored again.
    EXPECT_EQ(WkElementText(first.at("edit/objects.xml"), "Damages"),
              "<count>1</count><item_version>0</item_version><item>120.5</item>");
    ASSERT_EQ(first.count("objects.dat"), 1u);

    // Loaded and saved again, the files keep every byte; the backup holds the first save.
    EXPECT_EQ(LoadAndSave(), std::vector<std::string>{}) << Log();
    WkFiles expected = first;
    expected["edit/objects.bak"] = first.at("edit/objects.xml");
    EXPECT_EQ(FolderDifferences(ReadFolderFiles(Mission()), expected), "");

    // From the binary file, with binary descs: the same objects, both files unchanged.
    Write("binary.lua", WorldKindsBinaryDescs);
    ASSERT_EQ(0, Run({"./binary.lua"})) << Log();
    SetXmlFiles(false);
    EXPECT_EQ(LoadAndSave(), std::vector<std::string>{}) << Log();
    const WkFiles binary = ReadFolderFiles(Mission());
    EXPECT_TRUE(binary.at("objects.dat") == first.at("objects.dat"));
    EXPECT_TRUE(binary.at("edit/objects.xml") == first.at("edit/objects.xml"));
    EXPECT_EQ(LoadAndSave(), std::vector<std::string>{}) << Log();
    EXPECT_EQ(FolderDifferences(ReadFolderFiles(Mission()), binary), "");
}

TEST_F(WorldKindsMission, ItsDescListNamesEveryTopLevelObject) {
    EXPECT_EQ(RunReports(MissionDescListScript("world")),
              (std::vector<std::string>{
                  "1=Triggers/mark.dsc", "2=Stands/crate.dsc", "3=Supplies/fuel.dsc",
                  "4=Trees/oak.dsc", "5=Ruins/crate.dsc", "6=Effects/smoke.dsc", "7=Mines/at.dsc",
                  "8=Obstacles/wire.dsc", "9=Trenches/line.dsc", "10=Trenches/line.dsc",
                  "11=Bridges/span.dsc", "12=Houses/barn.dsc", "13=Units/rifleman.dsc"}))
        << Log();
}

} // namespace
