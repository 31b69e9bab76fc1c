// The desc tables of the air and sea unit kinds and the train through the built tool: made in a
// script, changed, saved, loaded back, re-saved from the file, and what scripts cannot see.
#include "ConsoleToolFixture.h"

#include <string>
#include <vector>

namespace {

using e2e_testing::ConsoleTool;
namespace fs = std::filesystem;
using testing_support::ReadFileBytes;

// Run first, it writes the files that the read script and the test look at. The airplane is saved
// twice from the same table, the second time with true for the binary form. One ship desc serves
// three saves, so ship.dsc has to be written before ShipTurrets is replaced. Its keys start at 0:
// the later two tables, one without key 0 and one without key 1, probe where reading the list
// stops. The values given to the submarine's HeightSpeed and the car's ConnectorFront are expected
// to be dropped without an error, so the script still reaches its last alert.
const char* const SeaAirCreateScript = R"(
local plane = console.CreateDesc("Airplane")
_ALERT(string.format("new airplane %g %g %g %s", plane.AssaultAngle, plane.FlyingHeight,
  plane.HeightSpeed, tostring(plane.SlowdownDistance)))
plane.HeightSpeed = 5
plane.HeightAcceleration = 0.5
plane.AssaultAngle = 30
plane.AirplaneType = 2
plane.FallSmoke = { Name = "smoke", Locator = 3, PartSysName = "black.ps" }
plane.ExplosionDescName = "Detonations/splash.dsc"
plane:Save("Sea/plane.dsc")
plane:Save("Sea/plane.bin.dsc", true)

local ship = console.CreateDesc("Ship")
ship.UnloadType = 2
ship.ShipTurrets = { [0] = { DescName = "Units/gun_a.dsc" }, [1] = { DescName = "Units/gun_b.dsc" } }
ship:Save("Sea/ship.dsc")
ship.ShipTurrets = { { DescName = "Units/one_based.dsc" } }
ship:Save("Sea/one_based.dsc")
ship.ShipTurrets = { [0] = { DescName = "Units/first.dsc" }, [2] = { DescName = "Units/gap.dsc" } }
ship:Save("Sea/gap.dsc")

local sub = console.CreateDesc("Submarine")
sub.HeightSpeed = 9
sub:Save("Sea/sub.dsc")

local car = console.CreateDesc("Train")
_ALERT("train connector " .. tostring(car.ConnectorFront))
car.ConnectorFront = 4
car:Save("Sea/car.dsc")

for _, kind in ipairs({ "Airfield", "Harbor", "Torpedo" }) do
  local desc = console.CreateDesc(kind)
  desc.Name = kind .. " one"
  desc:Save("Sea/" .. kind .. ".dsc")
end
_ALERT("created")
)";

// Needs the files of the create script. The load helper sets the mode before each load, because
// plane.bin.dsc is binary and the others are XML; a call without the second argument gives nil,
// which selects XML. Turrets are counted with pairs, since Lua's length operator would not count
// key 0. Resaving comes last and overwrites the files in place, with the car among them although
// it is not loaded here.
const char* const SeaAirReadScript = R"(
local function load(name, binary)
  console.SetXmlMode(not binary)
  return console.LoadDesc(name)
end
for _, form in ipairs({ "xml", "binary" }) do
  local plane = form == "xml" and load("Sea/plane.dsc") or load("Sea/plane.bin.dsc", true)
  _ALERT(string.format("%s airplane %g %g %g %d %s:%d:%s %s", form, plane.HeightSpeed,
    plane.HeightAcceleration, plane.AssaultAngle, plane.AirplaneType, plane.FallSmoke.Name,
    plane.FallSmoke.Locator, plane.FallSmoke.PartSysName, plane.ExplosionDescName))
end
local ship = load("Sea/ship.dsc")
_ALERT(string.format("ship %d %s %s %s", ship.UnloadType, ship.ShipTurrets[0].DescName,
  ship.ShipTurrets[1].DescName, tostring(ship.ShipTurrets[2])))
local count = function(list) local n = 0 for _ in pairs(list) do n = n + 1 end return n end
_ALERT("one-based turrets " .. count(load("Sea/one_based.dsc").ShipTurrets))
_ALERT("gap turrets " .. count(load("Sea/gap.dsc").ShipTurrets))
_ALERT("submarine " .. tostring(load("Sea/sub.dsc").HeightSpeed))
for _, kind in ipairs({ "Airfield", "Harbor", "Torpedo" }) do
  local desc = load("Sea/" .. kind .. ".dsc")
  _ALERT(desc.Class .. " " .. desc.Name)
end
console.SetXmlMode(true)
for _, name in ipairs({ "plane", "ship", "sub", "car", "Harbor" }) do
  _ALERT(name .. " resaved " .. tostring(console.ResaveDesc("Sea/" .. name .. ".dsc")))
end
)";

// Puts both scripts in place but runs neither, leaving the order to the test: create.lua has to
// run before read.lua.
class SeaAirDescs : public ConsoleTool {
protected:
    void SetUp() override {
        ConsoleTool::SetUp();
        // The scripts' "Sea/..." names resolve to this folder under Media/Descs.
        fs::create_directories(dir_ / "Media/Descs/Sea");
        Write("create.lua", SeaAirCreateScript);
        Write("read.lua", SeaAirReadScript);
    }

    // The whole file as bytes, which serves both the text searches and the exact comparison after
    // resaving.
    std::string Desc(const char* name) const {
        return ReadFileBytes(dir_ / "Media/Descs/Sea" / name);
    }
};

TEST_F(SeaAirDescs, TheirTablesSurviveSavingLoadingAndResaving) {
    ASSERT_EQ(0, Run({"./create.lua"})) << ReadFileBytes(dir_ / "stderr.txt");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"new airplane 25 100 0 nil",
                                                    "train connector nil", "created"}));
    const std::string plane = Desc("plane.dsc");
    // Files hold per second and degrees, as the table shows them.
    EXPECT_NE(plane.find("<HeightSpeed>5</HeightSpeed>"), std::string::npos) << plane;
    EXPECT_NE(plane.find("<AssaultAngle>30</AssaultAngle>"), std::string::npos) << plane;
    // The script saw nil for this field and never set it, yet the file carries a value.
    EXPECT_NE(plane.find("<SlowdownDistance>150</SlowdownDistance>"), std::string::npos) << plane;
    // Lua neither shows nor sets the submarine's diving values or the train's connectors.
    EXPECT_NE(Desc("sub.dsc").find("<HeightSpeed>0</HeightSpeed>"), std::string::npos);
    // The script assigned 4 here and 9 to the submarine's HeightSpeed; neither number reaches its
    // file.
    EXPECT_NE(Desc("car.dsc").find("<ConnectorFront>-1</ConnectorFront>"), std::string::npos);

    // Taken before read.lua runs, as its resaving replaces these very files.
    std::vector<std::string> before;
    for (const char* name : {"plane.dsc", "ship.dsc", "sub.dsc", "car.dsc", "Harbor.dsc"})
        before.push_back(Desc(name));

    ASSERT_EQ(0, Run({"./read.lua"})) << ReadFileBytes(dir_ / "stderr.txt");
    // Turrets are read from key 0 up to the first missing key. The one-based table has no key 0
    // and gives 0; the one with keys 0 and 2 stops at 1 and gives 1, losing gap.dsc.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "xml airplane 5 0.5 30 2 smoke:3:black.ps Detonations/splash.dsc",
                              "binary airplane 5 0.5 30 2 smoke:3:black.ps Detonations/splash.dsc",
                              "ship 2 Units/gun_a.dsc Units/gun_b.dsc nil",
                              "one-based turrets 0",
                              "gap turrets 1",
                              "submarine nil",
                              "Airfield Airfield one",
                              "Harbor Harbor one",
                              "Torpedo Torpedo one",
                              "plane resaved true",
                              "ship resaved true",
                              "sub resaved true",
                              "car resaved true",
                              "Harbor resaved true",
                          }));
    // Walks the earlier copies in step with the names, so both lists must keep the same order.
    std::size_t i = 0;
    for (const char* name : {"plane.dsc", "ship.dsc", "sub.dsc", "car.dsc", "Harbor.dsc"})
        EXPECT_EQ(Desc(name), before[i++]) << name << " changed by re-saving";
}

} // namespace
