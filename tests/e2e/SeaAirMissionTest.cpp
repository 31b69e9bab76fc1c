// A mission's objects of the air and sea kinds and rail cars read by the built tool from a
// hand-made "edit/objects.xml": an airfield with an airplane on its second seat, an airplane in
// flight, a ship with two turrets, a harbor, a submarine, two coupled cars and a torpedo; and a
// ship whose model lacks a turret locator.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/ConsoleToolFixture.h"
#include "e2e/MissionScripts.h"
#include "e2e/UnitModelFixtures.h"

namespace {

using namespace e2e_testing;

std::string SeaAirDataFile(const std::string& path) {
    return testing_support::ReadFileBytes(fs::path(HV3_TEST_DATA_DIR) / path);
}

class SeaAirMission : public ConsoleTool {
protected:
    void SetUp() override {
        ConsoleTool::SetUp();
        for (const char* folder : {"Media/Descs/Units", "Media/Descs/Shells", "Media/Models/ships"})
            fs::create_directories(dir_ / folder);
        Write("descs.lua",
              std::string("local binary = false\n") + kUnitDescHelpersLua + kSeaAirDescsLua);
        ASSERT_EQ(0, Run({"./descs.lua"})) << Log();
        fs::remove(dir_ / "HV3Console.log");
    }

    fs::path Mission() const { return dir_ / "Media/Missions/Single/sea"; }

    std::vector<std::string> RunLua(const std::string& body) {
        Write("t.lua", body);
        EXPECT_EQ(0, Run({"./t.lua"})) << ReadFileBytes(dir_ / "stderr.txt");
        return LogLines();
    }

    // The log lines that are not the tool's own start and end lines.
    static std::vector<std::string> Reports(const std::vector<std::string>& lines) {
        std::vector<std::string> reports;
        for (const std::string& line : lines)
            if (line.find("HV3Console") == std::string::npos) reports.push_back(line);
        return reports;
    }

    void WriteSeaMission() {
        fs::create_directories(Mission() / "edit");
        Write("Media/Missions/Single/sea/edit/objects.xml",
              SeaAirDataFile("mission/objects-sea-air.xml"));
    }
};

TEST_F(SeaAirMission, ItsObjectsFileListsEveryTopLevelObject) {
    Write("Media/Models/ships/cruiser.xmdl", CruiserModel(true));
    WriteSeaMission();
    EXPECT_EQ(Reports(RunLua(MissionDescListScript("sea"))),
              (std::vector<std::string>{"1=Units/airfield.dsc", "3=Units/plane.dsc",
                                        "4=Units/ship.dsc", "8=Units/harbor.dsc",
                                        "9=Units/submarine.dsc", "10=Units/locomotive.dsc",
                                        "11=Units/wagon.dsc", "12=Shells/torpedo.dsc"}))
        << Log();
}

TEST_F(SeaAirMission, AShipModelWithoutATurretLocatorLosesTheShipOnly) {
    Write("Media/Models/ships/cruiser.xmdl", CruiserModel(false));
    WriteSeaMission();
    const std::vector<std::string> lines = Reports(RunLua(MissionDescListScript("sea")));
    ASSERT_EQ(lines.size(), 8u) << Log();
    EXPECT_NE(lines[0].find("ObjectInitError"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("Units/ship.dsc"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("locator_turret_main_02 is absent in ships/cruiser.xmdl"),
              std::string::npos)
        << lines[0];
    // The rest loaded.
    EXPECT_EQ(
        std::vector<std::string>(lines.begin() + 1, lines.end()),
        (std::vector<std::string>{"1=Units/airfield.dsc", "3=Units/plane.dsc", "8=Units/harbor.dsc",
                                  "9=Units/submarine.dsc", "10=Units/locomotive.dsc",
                                  "11=Units/wagon.dsc", "12=Shells/torpedo.dsc"}));
}

} // namespace
