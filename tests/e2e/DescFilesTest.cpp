// The desc files of every object kind through the built tool: created from a script, given
// values, saved as XML and as binary, loaded again in both forms and re-saved.
#include "ConsoleToolFixture.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using e2e_testing::ConsoleTool;
namespace fs = std::filesystem;
using testing_support::ReadFileBytes;

// The scripts below carry the same 24 names in their Lua table "kinds", and the two lists must
// change together. The expected "created 24", "resaved 48" and 49 log lines follow from that
// count.
const char* const Kinds[] = {
    "Airfield", "Airplane", "Bridge",  "Cannon", "Detonation", "Effect",  "Harbor",  "House",
    "Mine",     "Obstacle", "Ruin",    "Shell",  "Ship",       "Soldier", "Stand",   "Submarine",
    "Supply",   "Tank",     "Torpedo", "Train",  "Tree",       "Trench",  "Trigger", "Vehicle"};

// Creates a desc of every kind with values of its own and saves it twice: "Kinds/<kind>.dsc"
// as XML, "Kinds/Binary/<kind>.dsc" as binary.
const char* const CreateScript = R"(
kinds = { "Airfield", "Airplane", "Bridge", "Cannon", "Detonation", "Effect", "Harbor",
  "House", "Mine", "Obstacle", "Ruin", "Shell", "Ship", "Soldier", "Stand", "Submarine",
  "Supply", "Tank", "Torpedo", "Train", "Tree", "Trench", "Trigger", "Vehicle" }
for _, kind in ipairs(kinds) do
  local desc = console.CreateDesc(kind)
  desc.ModelName = "Models/" .. kind .. ".xmdl"
  desc.Name = kind .. " sample"
  desc.Health = 250
  desc.UnloadDelay = 1.29  -- 12 ticks, shown as 1.2
  desc.SupplyingRate = 3
  desc.Transparency = 0.25
  desc.DecalDescs = { [0] = "spot_01.dcd", [1] = "spot_02.dcd" }
  desc.Sounds.Idle = "idle_" .. kind
  if desc.TerrainSpeeds then
    desc.AngleToDestination = 90
    desc.BackMovingAngle = -5
    desc.MicroAIMinTimeout = 2.57
    desc.TerrainSpeeds[0].Speed = 15
    desc.Armament.Guns = { [0] = { Name = "main gun", Speed = 300 } }
    desc.Armament.FiringTimeout = 2.05
  end
  desc:Save("Kinds/" .. kind .. ".dsc")
  desc:Save("Kinds/Binary/" .. kind .. ".dsc", true)
end
_ALERT("created " .. #kinds)
)";

// Loads every desc in both forms and reports what it reads.
const char* const ReadScript = R"(
local function show(form, kind, desc)
  local line = form .. " " .. kind .. " " .. desc.Class .. " " .. desc.Name .. " health "
    .. desc.Health .. string.format(" unload %.4f", desc.UnloadDelay) .. " rate "
    .. desc.SupplyingRate
  if desc.TerrainSpeeds then
    line = line .. string.format(" angle %.4f back %.4f microai %.4f speed %.4f firing %.4f",
      desc.AngleToDestination, desc.BackMovingAngle, desc.MicroAIMinTimeout,
      desc.TerrainSpeeds[0].Speed, desc.Armament.FiringTimeout)
  end
  _ALERT(line)
end
console.SetXmlMode(true)
for _, kind in ipairs(kinds) do show("xml", kind, console.LoadDesc("Kinds/" .. kind .. ".dsc")) end
console.ReleaseAllDescs()
console.SetXmlMode(false)
for _, kind in ipairs(kinds) do
  show("binary", kind, console.LoadDesc("Kinds/Binary/" .. kind .. ".dsc"))
end
)";

// Re-saves every file in its own form.
const char* const ResaveScript = R"(
local saved = 0
console.SetXmlMode(true)
for _, kind in ipairs(kinds) do
  if console.ResaveDesc("Kinds/" .. kind .. ".dsc") then saved = saved + 1 end
end
console.SetXmlMode(false)
for _, kind in ipairs(kinds) do
  if console.ResaveDesc("Kinds/Binary/" .. kind .. ".dsc") then saved = saved + 1 end
end
_ALERT("resaved " .. saved)
)";

// Each run starts a new process in the same directory, so desc files outlive a run while Lua
// globals do not. "read.lua" and "resave.lua" take the global "kinds" that "create.lua" sets, so
// "create.lua" has to come first in every run.
class DescFiles : public ConsoleTool {
protected:
    void SetUp() override {
        // The base makes the folders the tool needs at start: without "Media/Descs/Detonations" it
        // ends with one before running any script.
        ConsoleTool::SetUp();
        // Saving writes files, not folders.
        fs::create_directories(dir_ / "Media/Descs/Kinds/Binary");
        Write("create.lua", CreateScript);
        Write("read.lua", ReadScript);
        Write("resave.lua", ResaveScript);
    }

    // Runs the tool to a normal end; answers its log lines.
    std::vector<std::string> RunScripts(const std::vector<std::string>& scripts) {
        // A wrong exit code is recorded without stopping here, so the caller's checks on the log
        // still run and add their own message.
        EXPECT_EQ(0, Run(scripts)) << ReadFileBytes(dir_ / "stderr.txt");
        return LogLines();
    }

    // Every desc file written, by name.
    std::vector<std::pair<std::string, std::string>> Files() const {
        // Two entries per kind, XML before binary, in the order of Kinds. Comparing two such lists
        // therefore compares names and bytes at once, and a mismatch in a single file makes them
        // unequal.
        std::vector<std::pair<std::string, std::string>> files;
        for (const char* kind : Kinds) {
            const std::string xml = std::string("Media/Descs/Kinds/") + kind + ".dsc";
            const std::string binary = std::string("Media/Descs/Kinds/Binary/") + kind + ".dsc";
            files.emplace_back(xml, ReadFileBytes(dir_ / xml));
            files.emplace_back(binary, ReadFileBytes(dir_ / binary));
        }
        return files;
    }
};

TEST_F(DescFiles, EveryKindIsWrittenInBothForms) {
    EXPECT_EQ(RunScripts({"./create.lua"}), std::vector<std::string>{"created 24"});
    for (const auto& [name, bytes] : Files()) {
        ASSERT_FALSE(bytes.empty()) << name;
        const bool binary = name.find("/Binary/") != std::string::npos;
        // Both directions are checked: an XML file has to begin with the XML declaration, and a
        // binary one must not. A file saved in the wrong form fails either way.
        EXPECT_EQ(bytes.compare(0, 5, "<?xml") == 0, !binary) << name;
    }
    const std::string tank = ReadFileBytes(dir_ / "Media/Descs/Kinds/Tank.dsc");
    EXPECT_NE(tank.find("class_name=\"TankDesc\""), std::string::npos);
    // Times are kept in whole tenths of a second, cut and not rounded: 1.29 becomes 12 ticks and
    // is written as 1.2. In the same way 2.57 gives 2.5 and 2.05 gives 2 below.
    EXPECT_NE(tank.find("<UnloadDelay>1.2</UnloadDelay>"), std::string::npos);
    EXPECT_NE(tank.find("<AngleToDestination>90</AngleToDestination>"), std::string::npos);
    EXPECT_NE(tank.find("<MicroAIMinTimeout>2.5</MicroAIMinTimeout>"), std::string::npos);
    EXPECT_NE(tank.find("<FiringTimeOut>2</FiringTimeOut>"), std::string::npos);
}

TEST_F(DescFiles, ValuesReadBackInBothForms) {
    const std::vector<std::string> lines = RunScripts({"./create.lua", "./read.lua"});
    // One line from "create.lua", then 24 for the XML files and 24 for the binary ones. An
    // additional line, such as a script error, fails here too.
    ASSERT_EQ(lines.size(), 49u);
    for (const char* form : {"xml", "binary"}) {
        for (const char* kind : Kinds) {
            const std::string prefix = std::string(form) + " " + kind + " ";
            const auto found =
                std::find_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
            // Has to stop the test, since the iterator is dereferenced below.
            ASSERT_NE(found, lines.end()) << prefix;
            const std::string kindName = kind;
            // Kinds whose files hold no common items read back the common defaults.
            const bool common = kindName != "Detonation" && kindName != "Effect" &&
                                kindName != "Ruin" && kindName != "Trigger";
            // For Tank in XML this gives "xml Tank Tank Tank sample health 250 unload 1.2000 rate
            // 3": form, kind, class, name, values. The default name is empty, so Ruin gives "xml
            // Ruin Ruin  health 100 unload 0.5000 rate 0" with two spaces in a row.
            std::string expected = prefix + kind + " " +
                                   (common ? kindName + " sample health 250 unload 1.2000 rate 3"
                                           : std::string(" health 100 unload 0.5000 rate 0"));
            // These ten are the kinds expected to have TerrainSpeeds, the field on which
            // "read.lua" decides whether to append the angles, timeouts and speed. A kind that
            // gains or loses that field has to be changed here as well.
            const bool unit = kindName == "Airfield" || kindName == "Airplane" ||
                              kindName == "Cannon" || kindName == "Harbor" || kindName == "Ship" ||
                              kindName == "Soldier" || kindName == "Submarine" ||
                              kindName == "Tank" || kindName == "Train" || kindName == "Vehicle";
            if (unit)
                expected +=
                    " angle 90.0000 back -57.2958 microai 2.5000 speed 15.0000 firing 2.0000";
            EXPECT_EQ(*found, expected);
        }
    }
}

TEST_F(DescFiles, ASecondResaveChangesNoByte) {
    EXPECT_EQ(RunScripts({"./create.lua", "./resave.lua"}).back(), "resaved 48");
    const auto first = Files();
    // "create.lua" writes all files afresh, so this run compares two re-saves with the single one
    // before. The counter is local to the script and starts again at zero, hence 48 and not 96.
    EXPECT_EQ(RunScripts({"./create.lua", "./resave.lua", "./resave.lua"}).back(), "resaved 48");
    EXPECT_EQ(Files(), first);
    // And the first re-save already kept the files as they were written.
    EXPECT_EQ(RunScripts({"./create.lua"}), std::vector<std::string>{"created 24"});
    // The files now come straight from "create.lua" with no re-save. Being equal to the re-saved
    // ones, they show that loading and saving loses nothing in either form.
    EXPECT_EQ(Files(), first);
}

} // namespace
