// The house desc's table through the built tool: the older timeout key, the alarm range that
// Lua never sees, and both file forms.
#include "ConsoleToolFixture.h"

#include <string>
#include <vector>

namespace {

using e2e_testing::ConsoleTool;
namespace fs = std::filesystem;
using testing_support::ReadFileBytes;

// Logs a new house's defaults, then changes it and saves one desc in both forms. MicroAIMaxTimeout
// is cleared before the older MicroAITimeout is set, so the maximum of 7.0 read back later can
// come only from the older key. The 99 given to AlarmRange is there to be ignored.
const char* const HouseCreateScript = R"(
local house = console.CreateDesc("House")
_ALERT(string.format("new house %d %.1f %.1f %s", house.Garrison, house.MicroAIMinTimeout,
  house.MicroAIMaxTimeout, tostring(house.AlarmRange)))
house.MicroAIMaxTimeout = nil
house.MicroAITimeout = 7
house.MicroAIMinTimeout = 0.25
house.Garrison = 4
house.RadarSector = 90
house.DeadDecal = "spot_02.dcd"
house.AlarmRange = 99
house:Save("World/house.dsc")
house:Save("World/house.bin.dsc", true)
_ALERT("created")
)";

// SetXmlMode has to match the file's form before each LoadDesc. Both forms print the same fields,
// so their lines differ only in the first word. tostring turns the nil of the keys that Lua does
// not see into text the test can compare.
const char* const HouseReadScript = R"(
for _, form in ipairs({ "xml", "binary" }) do
  console.SetXmlMode(form == "xml")
  local house = console.LoadDesc(form == "xml" and "World/house.dsc" or "World/house.bin.dsc")
  _ALERT(string.format("%s %s %d %.1f %.1f %.0f %s %s %s %s", form, house.Class, house.Garrison,
    house.MicroAIMinTimeout, house.MicroAIMaxTimeout, house.RadarSector, house.DeadDecal,
    tostring(house.AlarmRange), tostring(house.MicroAITimeout), type(house.Armament.Guns)))
end
)";

class HouseDescs : public ConsoleTool {
protected:
    void SetUp() override {
        ConsoleTool::SetUp();
        fs::create_directories(dir_ / "Media/Descs/World");
        Write("create.lua", HouseCreateScript);
        Write("read.lua", HouseReadScript);
    }
};

// Creating and reading are separate runs of the tool, so the second one knows the house only from
// its files.
TEST_F(HouseDescs, TheOlderTimeoutKeyAndTheHiddenAlarmRangeSurviveBothForms) {
    ASSERT_EQ(0, Run({"./create.lua"})) << ReadFileBytes(dir_ / "stderr.txt");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"new house 0 2.0 5.0 nil", "created"}));
    ASSERT_EQ(0, Run({"./read.lua"})) << ReadFileBytes(dir_ / "stderr.txt");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "xml House 4 0.2 7.0 90 spot_02.dcd nil nil table",
                              "binary House 4 0.2 7.0 90 spot_02.dcd nil nil table",
                          }));
    // The file holds the timeouts in seconds (70 and 2 ticks) and the alarm range the desc
    // was made with.
    const std::string house = ReadFileBytes(dir_ / "Media/Descs/World/house.dsc");
    EXPECT_NE(house.find("<MicroAIMaxTimeout>7</MicroAIMaxTimeout>"), std::string::npos) << house;
    // The logged 0.2 proves little, since %.1f may print 0.25 that way too. The file text shows
    // the value itself was cut: 0.25 seconds is 2.5 ticks, kept as 2, which is 0.2.
    EXPECT_NE(house.find("<MicroAIMinTimeout>0.2</MicroAIMinTimeout>"), std::string::npos);
    // Still the value of a new desc, not the 99 the script assigned.
    EXPECT_NE(house.find("<AlarmRange>50</AlarmRange>"), std::string::npos);
    EXPECT_NE(house.find("<Garrison>4</Garrison>"), std::string::npos);
}

} // namespace
