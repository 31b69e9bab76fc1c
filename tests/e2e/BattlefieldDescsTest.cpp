// The bridge desc's table through the built tool: created from a script with its path
// surfaces and repair values, saved in both forms and loaded back.
#include "ConsoleToolFixture.h"

#include <string>
#include <vector>

namespace {

using e2e_testing::ConsoleTool;
namespace fs = std::filesystem;
using testing_support::ReadFileBytes;

// Logs the passable surface's defaults before changing anything, then tries three kinds of
// assignment: a whole table, a single field of a nested table, and a string where a table belongs.
// The string must neither stop the script nor change the impassable surface, which still reads
// 100/2 after loading.
const char* const BridgeCreateScript = R"(
local bridge = console.CreateDesc("Bridge")
local p = bridge.PathSurfaceDescPassable
_ALERT(string.format("new %d %d %d %.1f", p.VehiclePassability, p.HumanPassability,
  p.TerrainType, p.Transparency))
bridge.PathSurfaceDescPassable = { VehiclePassability = 5, HumanPassability = 6,
  TerrainType = 7, Transparency = 0.5 }
bridge.PathSurfaceDescBroken.TerrainType = 9
bridge.PathSurfaceDescImpassable = "no table"
bridge.AshesPerHit = 0.25
bridge.SupplyRepairCost = 30
bridge.FixedHealth = 45
bridge:Save("World/bridge.dsc")
bridge:Save("World/bridge.bin.dsc", true)
_ALERT("created")
)";

// Switches the XML mode before each load to suit the file's form, and logs one line per form with
// the same fields, so the two lines may differ only in their first word.
const char* const BridgeReadScript = R"(
for _, form in ipairs({ "xml", "binary" }) do
  console.SetXmlMode(form == "xml")
  local bridge = console.LoadDesc(form == "xml" and "World/bridge.dsc" or "World/bridge.bin.dsc")
  local p, i, b = bridge.PathSurfaceDescPassable, bridge.PathSurfaceDescImpassable,
    bridge.PathSurfaceDescBroken
  _ALERT(string.format("%s %s %d/%d/%d/%.1f %d/%d %d/%d %.2f %d %d", form, bridge.Class,
    p.VehiclePassability, p.HumanPassability, p.TerrainType, p.Transparency,
    i.VehiclePassability, i.TerrainType, b.VehiclePassability, b.TerrainType,
    bridge.AshesPerHit, bridge.SupplyRepairCost, bridge.FixedHealth))
end
)";

class BattlefieldDescs : public ConsoleTool {
protected:
    // dir_ belongs to the base fixture, so its SetUp goes first. The World folder is made here
    // because the create script saves into it.
    void SetUp() override {
        ConsoleTool::SetUp();
        fs::create_directories(dir_ / "Media/Descs/World");
        Write("create.lua", BridgeCreateScript);
        Write("read.lua", BridgeReadScript);
    }
};

TEST_F(BattlefieldDescs, TheBridgeTableSurvivesSavingAndLoadingInBothForms) {
    ASSERT_EQ(0, Run({"./create.lua"})) << ReadFileBytes(dir_ / "stderr.txt");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"new 0 0 2 1.0", "created"}));
    // A second run of the tool reads the files back, so the values come from what was saved.
    // LogLines then holds this run's lines alone.
    ASSERT_EQ(0, Run({"./read.lua"})) << ReadFileBytes(dir_ / "stderr.txt");
    // In 100/9 the broken surface keeps its default 100 for vehicles beside the terrain type 9 set
    // by the script, so assigning one field leaves its neighbours as they were.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "xml Bridge 5/6/7/0.5 100/2 100/9 0.25 30 45",
                              "binary Bridge 5/6/7/0.5 100/2 100/9 0.25 30 45",
                          }));
    // Loading back can't show which form was written; finding the tags as plain text proves that
    // bridge.dsc really is XML.
    const std::string xml = ReadFileBytes(dir_ / "Media/Descs/World/bridge.dsc");
    EXPECT_NE(xml.find("<TerrainType>9</TerrainType>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<SupplyRepairCost>30</SupplyRepairCost>"), std::string::npos) << xml;
}

} // namespace
