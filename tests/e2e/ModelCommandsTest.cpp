// The model commands as scripts use them: console.LoadModel and its model table,
// console.ResaveModel and console.ReleaseAllModels, over model files in Media/Models.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/ConsoleToolFixture.h"

namespace {

using namespace e2e_testing;

class ModelCommands : public ConsoleTool {
protected:
    void SetUp() override {
        ConsoleTool::SetUp();
        fs::create_directories(dir_ / "Media/Models");
    }

    // Runs one script; returns the log's lines.
    std::vector<std::string> RunScript(const std::string& script) {
        Write("t.lua", script);
        EXPECT_EQ(0, Run({"./t.lua"}));
        return LogLines();
    }
};

// A file that cannot be read: LoadModel reports through "_ALERT" and gives nothing, ResaveModel
// stays silent and leaves the file as it was, and nothing is cached.
TEST_F(ModelCommands, UnreadableModelsAreReportedByLoadOnly) {
    const std::string damaged = "not a model";
    Write("Media/Models/damaged.mdl", damaged);
    const std::vector<std::string> lines =
        RunScript("_ALERT('load ' .. select('#', console.LoadModel('missing.xmdl')))\n"
                  "_ALERT('load ' .. select('#', console.LoadModel('damaged.mdl')))\n"
                  "_ALERT('resave ' .. select('#', console.ResaveModel('damaged.mdl')))\n"
                  "_ALERT('resave ' .. select('#', console.ResaveModel('missing.mdl')))\n"
                  "_ALERT('release ' .. select('#', console.ReleaseAllModels()))\n");
    std::vector<std::string> reports;
    std::vector<std::string> results;
    for (const std::string& line : lines) {
        if (line.rfind("LoadModel: Error in Lua(", 0) == 0) reports.push_back(line);
        if (line.rfind("load ", 0) == 0 || line.rfind("resave ", 0) == 0 ||
            line.rfind("release ", 0) == 0) {
            results.push_back(line);
        }
    }
    ASSERT_EQ(2u, reports.size()) << testing::PrintToString(lines);
    EXPECT_NE(std::string::npos, reports[0].find("Models/missing.xmdl")) << reports[0];
    EXPECT_EQ((std::vector<std::string>{"load 0", "load 0", "resave 0", "resave 0", "release 0"}),
              results);
    EXPECT_EQ(damaged, ReadFileBytes(dir_ / "Media/Models/damaged.mdl"));
    EXPECT_FALSE(fs::exists(dir_ / "Media/Models/missing.mdl"));
}

} // namespace
