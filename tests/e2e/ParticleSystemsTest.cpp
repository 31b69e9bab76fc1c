// Particle systems through the console: the table console.LoadPartSys gives, resaving that
// changes no byte, and how failures show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/HexText.h"
#include "e2e/ConsoleToolFixture.h"

namespace {

using namespace e2e_testing;

// Runs console scripts against particle system files and checks the log and the files left on
// disk. The bytes come from a hex text in the test data, decoded afresh on each call, so the
// fixture's input and the expected bytes share one source. Before each test the fixture writes
// them whole as one file and cut short as another; the test then writes a script, runs the tool
// and compares.
std::string SmokeSystem() {
    const std::string path = std::string(HV3_TEST_DATA_DIR) + "/partsys/smoke-system.hex";
    return testing_support::DecodeHexText(ReadFileBytes(path), path);
}

class ParticleSystems : public ConsoleTool {
protected:
    void SetUp() override {
        ConsoleTool::SetUp();
        fs::create_directories(dir_ / "Media/Particles/fx");
        Write("Media/Particles/fx/smoke.psy", SmokeSystem());
        // Only the first 80 bytes are kept, so this file exists but cannot be loaded, unlike a
        // missing one.
        Write("Media/Particles/broken.psy", SmokeSystem().substr(0, 80));
    }
};

TEST_F(ParticleSystems, LoadPartSysListsTheEmittersOfALiveCopy) {
    // Emitters count from 0 and the loop ends at the first nil, so a second emitter would log an
    // extra line and fail the comparison.
    Write("t.lua",
          "local t = console.LoadPartSys('fx/smoke.psy')\n"
          "_ALERT(t.PartSysFileName)\n"
          "for i = 0, 5 do\n"
          "  local e = t.Emitters[i]\n"
          "  if e == nil then break end\n"
          "  _ALERT(i .. ' ' .. e.Name .. ' ' .. e.Speed .. ' ' .. e.Life .. ' ' .. e.StartTime\n"
          "    .. ' ' .. e.MaxParticles .. ' ' .. e.ParticleLife .. ' ' .. e.ParticleLifeSpread\n"
          "    .. ' ' .. e.Texture)\n"
          "end\n");
    EXPECT_EQ(0, Run({"./t.lua"}));
    // The game clock stands at 0: the emitter starts after its EmitStart.
    const std::vector<std::string> expected = {"fx/smoke.psy",
                                               "0 Smoke 10 2 0.5 64 3 0.5 smoke.dds"};
    EXPECT_EQ(expected, LogLines());
}

TEST_F(ParticleSystems, ResavePartSysRewritesTheSameBytes) {
    const std::string golden = SmokeSystem();
    // The second call reads what the first wrote, so the output must load again as well.
    Write("t.lua", "_ALERT(tostring(console.ResavePartSys('fx/smoke.psy')))\n"
                   "_ALERT(tostring(console.ResavePartSys('fx/smoke.psy')))\n");
    EXPECT_EQ(0, Run({"./t.lua"}));
    EXPECT_EQ((std::vector<std::string>{"true", "true"}), LogLines());
    EXPECT_EQ(golden, ReadFileBytes(dir_ / "Media/Particles/fx/smoke.psy"));
}

// LoadPartSys reports through the dispatcher; ResavePartSys stays silent and writes nothing.
TEST_F(ParticleSystems, FailuresOfLoadAreReportedAndOfResaveSilent) {
    const std::string broken = SmokeSystem().substr(0, 80);
    // select('#') counts returned values: 0 means nothing came back, not even a nil.
    Write("t.lua", "_ALERT('load ' .. select('#', console.LoadPartSys('broken.psy')))\n"
                   "_ALERT('resave ' .. select('#', console.ResavePartSys('broken.psy')))\n"
                   "_ALERT('resave ' .. select('#', console.ResavePartSys('missing.psy')))\n"
                   "_ALERT('load ' .. select('#', console.LoadPartSys('')))\n"
                   "_ALERT('then a missing file')\n"
                   "console.LoadPartSys('missing.psy')\n");
    EXPECT_EQ(0, Run({"./t.lua"}));
    const std::vector<std::string> lines = LogLines();
    // The file error's text names the path and runs over more than one line.
    ASSERT_LE(7u, lines.size()) << Log();
    // Searching with rfind from position 0 matches only at the start of the line. The broken file
    // gives a report and then its count; the empty name gives only its count, at index 4.
    EXPECT_EQ(0u, lines[0].rfind("LoadPartSys: Error in Lua(", 0)) << lines[0];
    EXPECT_EQ("load 0", lines[1]);
    EXPECT_EQ("resave 0", lines[2]);
    EXPECT_EQ("resave 0", lines[3]);
    EXPECT_EQ("load 0", lines[4]);
    EXPECT_EQ("then a missing file", lines[5]);
    EXPECT_EQ(0u, lines[6].rfind("LoadPartSys: Error in Lua(", 0)) << lines[6];
    EXPECT_NE(std::string::npos, lines[6].find("Media/Particles/missing.psy")) << lines[6];
    EXPECT_EQ(broken, ReadFileBytes(dir_ / "Media/Particles/broken.psy"));
    EXPECT_FALSE(fs::exists(dir_ / "Media/Particles/missing.psy"));
}

} // namespace
