// The desc tables of tanks, vehicles, cannons and soldiers through the built tool: created
// from a script, changed, saved in both forms, loaded back and resaved unchanged.
#include "ConsoleToolFixture.h"

#include <string>
#include <vector>

namespace {

using e2e_testing::ConsoleTool;
namespace fs = std::filesystem;
using testing_support::ReadFileBytes;

// Creates one desc of each kind and logs some defaults before changing them. The truck is saved
// only in binary form under a plain ".dsc" name, so its reader must choose the mode itself and
// cannot go by the suffix. The values 1.25 and -5 are chosen because they do not come back as
// given.
const char* const LandUnitsCreateScript = R"(
local tank = console.CreateDesc("Tank")
tank.TrackParticles = "Particles/tracks.psy"
tank.Crew = 2
tank:Save("Land/tank.dsc")
tank:Save("Land/tank.bin.dsc", true)

local truck = console.CreateDesc("Vehicle")
truck.CargoExplosionDesc = "Land/blast.dsc"
truck:Save("Land/truck.dsc", true)

local pak = console.CreateDesc("Cannon")
_ALERT(string.format("new cannon %d %.1f %s", pak.MinDragging, pak.DraggingRange,
  tostring(pak.DeadAnimation)))
pak.MinDragging = 3
pak.DraggingRange = 40.5
pak:Save("Land/pak.dsc")
pak:Save("Land/pak.bin.dsc", true)

local sapper = console.CreateDesc("Soldier")
_ALERT(string.format("new soldier %.1f %.1f %d", sapper.BinocularSector,
  sapper.SapperDescription.MineScanTime, sapper.SapperDescription.MineAmmoIndex))
sapper.CanBeCrew = true
sapper.ChangePositionTime = 1.25
sapper.BinocularDistance = 250
sapper.BinocularSector = -5
sapper.SapperDescription.SetMineTime = 4.5
sapper.SapperDescription.MineDescName = "Land/mine.dsc"
sapper.SapperDescription.MineDisarmChance.TankDisarmChance = 0.5
sapper:Save("Land/sapper.dsc")
sapper:Save("Land/sapper.bin.dsc", true)
_ALERT("created")
)";

// The helper sets the mode before each load, because the mode decides how the file is read. After
// logging both forms, the script resaves the files in place: first the three text files in xml
// mode, then their binary twins and the truck in binary mode. Each resave must run in the mode of
// its file for the bytes to stay the same.
const char* const LandUnitsReadScript = R"(
local function load(name, binary)
  console.SetXmlMode(not binary)
  return console.LoadDesc(name)
end
for _, form in ipairs({ "xml", "binary" }) do
  local binary = form == "binary"
  local suffix = binary and ".bin.dsc" or ".dsc"
  local tank = load("Land/tank" .. suffix, binary)
  local pak = load("Land/pak" .. suffix, binary)
  local sapper = load("Land/sapper" .. suffix, binary)
  _ALERT(string.format("%s %s %s %d | %s %d %.1f | %s %s %.1f %d %.1f %.1f %s %.1f", form,
    tank.Class, tank.TrackParticles, tank.Crew, pak.Class, pak.MinDragging, pak.DraggingRange,
    sapper.Class, tostring(sapper.CanBeCrew), sapper.ChangePositionTime, sapper.BinocularDistance,
    sapper.BinocularSector, sapper.SapperDescription.SetMineTime,
    sapper.SapperDescription.MineDescName,
    sapper.SapperDescription.MineDisarmChance.TankDisarmChance))
end
local truck = load("Land/truck.dsc", true)
_ALERT("truck " .. truck.Class .. " " .. truck.CargoExplosionDesc)
console.SetXmlMode(true)
for _, name in ipairs({ "tank", "pak", "sapper" }) do
  _ALERT(name .. " resaved " .. tostring(console.ResaveDesc("Land/" .. name .. ".dsc")))
end
console.SetXmlMode(false)
for _, name in ipairs({ "tank", "pak", "sapper", "truck" }) do
  local file = name == "truck" and "Land/truck.dsc" or "Land/" .. name .. ".bin.dsc"
  _ALERT(name .. " resaved " .. tostring(console.ResaveDesc(file)))
end
)";

class LandUnitDescs : public ConsoleTool {
protected:
    void SetUp() override {
        ConsoleTool::SetUp();
        fs::create_directories(dir_ / "Media/Descs/Land");
        Write("create.lua", LandUnitsCreateScript);
        Write("read.lua", LandUnitsReadScript);
    }
    // Returns the raw bytes of a saved desc, so that comparisons cover the whole file and not just
    // the fields Lua shows.
    std::string Desc(const char* name) const {
        return ReadFileBytes(dir_ / "Media/Descs/Land" / name);
    }
};

// One run creates the files, a second loads and resaves them. The bytes are captured between the
// two, and the text files are searched at the end for values that the log would round or hide.
TEST_F(LandUnitDescs, TheirTablesSurviveSavingLoadingAndResaving) {
    ASSERT_EQ(0, Run({"./create.lua"})) << ReadFileBytes(dir_ / "stderr.txt");
    // DeadAnimation is nil to Lua on a new cannon, while the saved file holds -1 for it, as
    // checked below.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"new cannon -1 0.0 nil",
                                                    "new soldier 0.0 -0.1 1", "created"}));
    const char* const files[] = {"tank.dsc",    "tank.bin.dsc", "truck.dsc",     "pak.dsc",
                                 "pak.bin.dsc", "sapper.dsc",   "sapper.bin.dsc"};
    // Taken before read.lua runs, because that script overwrites the same files. Captured later,
    // the resaved files would be compared with themselves. Entry i belongs to files[i].
    std::vector<std::string> before;
    for (const char* file : files)
        before.push_back(Desc(file));

    ASSERT_EQ(0, Run({"./read.lua"})) << ReadFileBytes(dir_ / "stderr.txt");
    // Shared by both forms, which must load to equal values, with the form's name put in front.
    // BinocularSector was set to -5 and is read back as -1.0.
    const std::string expected =
        " Tank Particles/tracks.psy 2 | Cannon 3 40.5 | Soldier true 1.2 250 -1.0 4.5 "
        "Land/mine.dsc 0.5";
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "xml" + expected,
                              "binary" + expected,
                              "truck Vehicle Land/blast.dsc",
                              "tank resaved true",
                              "pak resaved true",
                              "sapper resaved true",
                              "tank resaved true",
                              "pak resaved true",
                              "sapper resaved true",
                              "truck resaved true",
                          }));
    // Resaving changes no byte of any of them.
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(Desc(files[i]), before[i]) << files[i];

    const std::string sapper = Desc("sapper.dsc");
    // Settles what the log cannot: %.1f may print 1.25 as 1.2 as well, but here the stored time
    // itself is 1.2.
    EXPECT_NE(sapper.find("<ChangePositionTime>1.2</ChangePositionTime>"), std::string::npos)
        << sapper;
    // The file holds the angle in degrees and Lua sees radians: -1 times 180 / pi is about
    // -57.2958. The -5 from the script would have given about -286.5.
    EXPECT_NE(sapper.find("<BinocularSector>-57.295776</BinocularSector>"), std::string::npos)
        << sapper;
    EXPECT_NE(sapper.find("<MineDescName>Land/mine.dsc</MineDescName>"), std::string::npos);
    EXPECT_NE(Desc("tank.dsc").find("<TrackParticles>Particles/tracks.psy</TrackParticles>"),
              std::string::npos);
    const std::string pak = Desc("pak.dsc");
    // The unset animation is written as -1 and not left out.
    EXPECT_NE(pak.find("<DeadAnimation>-1</DeadAnimation>"), std::string::npos) << pak;
    EXPECT_NE(pak.find("<DraggingRange>40.5</DraggingRange>"), std::string::npos) << pak;
}

} // namespace
