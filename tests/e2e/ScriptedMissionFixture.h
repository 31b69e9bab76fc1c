#pragma once
// Runs of the built tool on a mission whose script makes and orders objects: a trigger desc (the
// default objects file's), a rifleman with the soldier model, a truck with one passenger seat and
// a detonation, made by the tool; then a fresh single-player mission "m" per script.
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/ConsoleToolFixture.h"
#include "e2e/MissionFolderFixture.h"
#include "e2e/MissionScripts.h"
#include "e2e/UnitModelFixtures.h"

namespace e2e_testing {

inline const char* const kScriptedMissionDescs = R"(
unit("Trigger", "Triggers/mark.dsc", {})
unit("Soldier", "Units/rifleman.dsc", { Name = "Rifleman", Health = 10,
  ModelName = "soldier.xmdl" })
unit("Vehicle", "Units/truck.dsc", { Name = "Truck", Health = 80, Passengers = 1,
  PassengersDescriptors = seats(1) })
unit("Detonation", "Detonations/big.dsc", { Radius = 4, Damage = 50 })
)";

class ScriptedMission : public ConsoleTool {
protected:
    void SetUp() override {
        ConsoleTool::SetUp();
        for (const char* folder : {"Descs/Units", "Descs/Triggers", "Models"})
            fs::create_directories(dir_ / "Media" / folder);
        Write("Media/Models/soldier.xmdl", SoldierModel());
        Write("descs.lua",
              std::string("local binary = false\n") + kUnitDescHelpersLua + kScriptedMissionDescs);
        ASSERT_EQ(0, Run({"./descs.lua"})) << Log();
        fs::remove(dir_ / "HV3Console.log");
    }

    void MakeMission(const std::string& script) {
        fs::remove_all(dir_ / "Media/Missions");
        MissionParts parts;
        parts.Script = script;
        WriteMissionFolder(Mission(), parts);
    }

    fs::path Mission() const { return dir_ / "Media/Missions/Single/m"; }

    // The log lines of the run, without the tool's own; a failure's report ends at "Error in
    // Lua(", and the second line of a file error goes. A leak the sanitizer build reports at
    // exit fails the run.
    std::vector<std::string> Reports(const std::string& script) {
        fs::remove(dir_ / "HV3Console.log");
        Write("t.lua", script);
        EXPECT_EQ(0, Run({"./t.lua"})) << ReadFileBytes(dir_ / "stderr.txt");
        std::vector<std::string> reports;
        const std::string failure = "Error in Lua(";
        for (const std::string& line : LogLines()) {
            if (line.find("HV3Console") != std::string::npos || line == "FileOpen error)") continue;
            const std::size_t at = line.find(failure);
            reports.push_back(at == std::string::npos ? line : line.substr(0, at + failure.size()));
        }
        return reports;
    }
};

} // namespace e2e_testing
