// The desc tables of effects, detonations, supply depots, trees and shells through the built
// tool: created from a script, changed, saved in both forms and loaded back.
#include "ConsoleToolFixture.h"

#include <string>
#include <vector>

namespace {

using e2e_testing::ConsoleTool;
namespace fs = std::filesystem;
using testing_support::ReadFileBytes;

// Builds one desc of each kind, changes it and saves it under "World/". A true second argument to
// Save writes the binary form, no argument the XML form. Only the detonation is saved in both, so
// the two files must read back alike. The effect is saved twice from one table: 2.5 first, then
// 0.05. Terrains[5] is given a string where a table belongs, to see what survives of it. The
// shell's speed is logged before it is set, which pins the value a new desc starts with.
const char* const WorldKindsCreateScript = R"(
local effect = console.CreateDesc("Effect")
effect.Particles = { [0] = "smoke.ps" }
effect.TimeToLive = 2.5
effect:Save("World/long.dsc")
effect.TimeToLive = 0.05
effect:Save("World/short.dsc", true)

local blast = console.CreateDesc("Detonation")
blast.Radius = 12
blast.Damage = 300
blast.TimeToLive = 1.5
blast.Terrains[3].Sound = "mud_boom"
blast.Terrains[3].Particles = { [0] = "mud.ps" }
blast.Terrains[5] = "no table"
blast:Save("World/blast.dsc")
blast:Save("World/blast.bin.dsc", true)

local depot = console.CreateDesc("Supply")
depot.DieExplosionDesc = "World/blast.dsc"
depot:Save("World/depot.dsc")

local tree = console.CreateDesc("Tree")
tree.CrownLevel = 35
tree.LeavesEffect = "World/long.dsc"
tree:Save("World/tree.dsc", true)

local shell = console.CreateDesc("Shell")
_ALERT("new shell speed " .. shell.Speed)
shell.Speed = 200
shell.Traces = { [0] = { Name = "left", Particles = "trail.ps", Locator = 2 },
                 [1] = { Name = "right", Particles = "smoke.ps", Locator = 3 } }
shell:Save("World/shell.dsc")
_ALERT("created")
)";

// The load helper sets the XML mode before each LoadDesc to match the form the file was saved in.
// Without a second argument, binary is nil, so "not binary" turns XML on. The flags here must
// therefore agree with those in the create script.
const char* const WorldKindsReadScript = R"(
local function load(name, binary)
  console.SetXmlMode(not binary)
  return console.LoadDesc(name)
end
local long = load("World/long.dsc")
_ALERT(string.format("effect %s %.2f %s", long.Class, long.TimeToLive, long.Particles[0]))
_ALERT(string.format("short effect %.2f", load("World/short.dsc", true).TimeToLive))
for _, form in ipairs({ "xml", "binary" }) do
  local blast = form == "xml" and load("World/blast.dsc") or load("World/blast.bin.dsc", true)
  _ALERT(string.format("%s blast %d %d %.1f %s %s [%s]", form, blast.Radius, blast.Damage,
    blast.TimeToLive, blast.Terrains[3].Sound, blast.Terrains[3].Particles[0],
    blast.Terrains[5].Sound))
end
_ALERT("depot " .. load("World/depot.dsc").DieExplosionDesc)
local tree = load("World/tree.dsc", true)
_ALERT("tree " .. tree.CrownLevel .. " " .. tree.LeavesEffect)
local shell = load("World/shell.dsc")
_ALERT(string.format("shell %d %s:%d %s:%d", shell.Speed, shell.Traces[0].Particles,
  shell.Traces[0].Locator, shell.Traces[1].Particles, shell.Traces[1].Locator))
)";

class WorldKindDescs : public ConsoleTool {
protected:
    void SetUp() override {
        ConsoleTool::SetUp();
        fs::create_directories(dir_ / "Media/Descs/World");
        Write("create.lua", WorldKindsCreateScript);
        Write("read.lua", WorldKindsReadScript);
    }
};

TEST_F(WorldKindDescs, TheirTablesSurviveSavingAndLoadingInBothForms) {
    ASSERT_EQ(0, Run({"./create.lua"})) << ReadFileBytes(dir_ / "stderr.txt");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"new shell speed 150", "created"}));
    // A second run of the tool, so the values come from the saved files and not from tables left
    // in memory.
    ASSERT_EQ(0, Run({"./read.lua"})) << ReadFileBytes(dir_ / "stderr.txt");
    // Lifetimes are kept in ticks of a tenth of a second: 2.5 is 25 ticks and comes back whole,
    // while 0.05 is half a tick and comes back as 0.00. The empty brackets show that the string
    // put in Terrains[5] left its Sound empty in both forms.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "effect Effect 2.50 smoke.ps",
                              "short effect 0.00",
                              "xml blast 12 300 1.5 mud_boom mud.ps []",
                              "binary blast 12 300 1.5 mud_boom mud.ps []",
                              "depot World/blast.dsc",
                              "tree 35 World/long.dsc",
                              "shell 200 trail.ps:2 smoke.ps:3",
                          }));
    // The effect's file holds its lifetime in seconds: 25 ticks.
    const std::string effect = ReadFileBytes(dir_ / "Media/Descs/World/long.dsc");
    EXPECT_NE(effect.find("<TimeToLive>2.5</TimeToLive>"), std::string::npos) << effect;
    const std::string shell = ReadFileBytes(dir_ / "Media/Descs/World/shell.dsc");
    // The shell was saved without the binary flag, so its speed can be searched for as text.
    EXPECT_NE(shell.find("<Speed>200</Speed>"), std::string::npos) << shell;
}

} // namespace
