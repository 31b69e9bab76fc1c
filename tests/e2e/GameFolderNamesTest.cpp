// Names that scripts and data files turn into paths below a logical folder ("Models/",
// "Particles/", "Descs/", "Missions/", the texture folders): one that leaves its folder ("../",
// an absolute path, a drive) is refused before anything is opened, and nothing outside the
// game's folders is read or written. Run as a user without privileges, as users run the tool.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/ConsoleToolFixture.h"
#include "e2e/MissionFolderFixture.h"

namespace {

using namespace e2e_testing;

std::string TankModel() {
    return ReadFileBytes(fs::path(HV3_TEST_DATA_DIR) / "models" / "tank.xmdl");
}

// Every file below the folder with its bytes and its inode: a file written again in place of
// the old one shows by its inode even with the same bytes.
std::map<std::string, std::pair<std::string, ino_t>> Snapshot(const fs::path& folder) {
    std::map<std::string, std::pair<std::string, ino_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        struct stat status {};
        ::stat(entry.path().c_str(), &status);
        files[fs::relative(entry.path(), folder).generic_string()] = {ReadFileBytes(entry.path()),
                                                                      status.st_ino};
    }
    return files;
}

using FileSnapshots = std::map<std::string, std::pair<std::string, ino_t>>;

// The log and the tool's output aside, every file is the one that was there.
void ExpectNothingWritten(FileSnapshots before, FileSnapshots after) {
    for (const char* output : {"HV3Console.log", "stdout.txt", "stderr.txt"}) {
        before.erase(output);
        after.erase(output);
    }
    for (const auto& [path, file] : after) {
        const auto found = before.find(path);
        EXPECT_TRUE(found != before.end() && found->second == file) << "changed: " << path;
    }
    EXPECT_EQ(after.size(), before.size());
}

class GameFolderNames : public ConsoleTool {
protected:
    void SetUp() override {
        ConsoleTool::SetUp();
        fs::create_directories(dir_ / "Media/Descs/Triggers");
        fs::create_directories(dir_ / "Media/Textures/Models");
        // A valid model, particle system and desc inside their folders, and copies where each
        // refused name would lead: had a name been followed, its command would have succeeded.
        Write("prepare.lua", "console.CreateDesc('Trigger'):Save('Triggers/mark.dsc')\n"
                             "console.CreateDesc('Trigger'):Save('inside.dsc')\n");
        Write("Media/Models/inside.xmdl", TankModel());
        ASSERT_EQ(0, Run({"./prepare.lua"}));
        const std::string desc = ReadFileBytes(dir_ / "Media/Descs/inside.dsc");
        ASSERT_FALSE(desc.empty());
        for (const char* place : {"Media/", "", "outside/",
                                  "Media/Models/C:", "Media/Particles/C:", "Media/Descs/C:"}) {
            Write(std::string(place) + "x.xmdl", TankModel());
            Write(std::string(place) + "x.dsc", desc);
        }
        fs::remove(dir_ / "HV3Console.log");
        WriteMissionFolder(dir_ / "Media/Missions/Single/m", MissionParts{});
        WriteMissionFolder(dir_ / "outside/m", MissionParts{});
    }

    // The bad names of a file "x" with the extension: up one level and two, an absolute path
    // and a drive.
    std::vector<std::string> BadNames(const std::string& extension) const {
        return {"../x" + extension, "../../x" + extension,
                (dir_.Path() / "outside").string() + "/x" + extension, "C:x" + extension};
    }
};

struct Command {
    const char* what;
    const char* extension;
    // The Lua expression; NAME stands for the name given.
    const char* expression;
    // Whether the refusal is logged; the desc commands keep their failures to themselves.
    bool logged;
};

const Command kCommands[] = {
    {"LoadModel", ".xmdl", "console.LoadModel(NAME)", true},
    {"ResaveModel", ".xmdl", "console.ResaveModel(NAME)", true},
    {"model Load", ".xmdl", "console.LoadModel('inside.xmdl'):Load(NAME)", true},
    {"model Save", ".xmdl", "console.LoadModel('inside.xmdl'):Save(NAME)", true},
    {"model AutoSave", ".xmdl", "console.LoadModel('inside.xmdl'):AutoSave(NAME)", true},
    {"LoadPartSys", ".psy", "console.LoadPartSys(NAME)", true},
    {"ResavePartSys", ".psy", "console.ResavePartSys(NAME)", true},
    {"LoadDesc", ".dsc", "console.LoadDesc(NAME)", false},
    {"ResaveDesc", ".dsc", "console.ResaveDesc(NAME)", false},
    {"desc Save", ".dsc", "console.CreateDesc('Trigger'):Save(NAME)", true},
    {"LoadMission", "", "console.LoadMission(1, NAME)", true},
    {"GetMissionDescList", "", "console.GetMissionDescList(1, NAME)", true},
    {"SaveMission", "", "console.SaveMission(NAME)", true},
};

TEST_F(GameFolderNames, EveryCommandRefusesNamesThatLeaveTheirFolder) {
    // Each case between two marker lines: its result, after the lines it logged.
    std::string script = "console.LoadMission(1, 'm')\n";
    struct Case {
        std::string label;
        std::string name;
        bool logged;
    };
    std::vector<Case> cases;
    for (const Command& command : kCommands) {
        for (const std::string& name : BadNames(command.extension)) {
            std::string expression = command.expression;
            expression.replace(expression.find("NAME"), 4, "'" + name + "'");
            script += "_ALERT('case " + std::to_string(cases.size()) + "')\n";
            script += "_ALERT('result ' .. tostring((" + expression + ")))\n";
            cases.push_back({std::string(command.what) + " " + name, name, command.logged});
        }
    }
    Write("t.lua", script);
    const auto before = Snapshot(dir_.Path());
    RunUnprivileged();
    if (IsSkipped()) return;
    EXPECT_EQ(0, Run({"./t.lua"}));

    const std::vector<std::string> lines = LogLines();
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != "case 0")
        ++at;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        ASSERT_LT(at, lines.size()) << Log();
        ASSERT_EQ(lines[at], "case " + std::to_string(i));
        std::vector<std::string> logged;
        for (++at; at < lines.size() && lines[at].rfind("result ", 0) != 0; ++at)
            logged.push_back(lines[at]);
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(lines[at], "result nil");
        ++at;
        if (!cases[i].logged) {
            EXPECT_TRUE(logged.empty());
            continue;
        }
        ASSERT_FALSE(logged.empty());
        for (const std::string& line : logged)
            EXPECT_NE(line.find("\"" + cases[i].name + "\""), std::string::npos) << line;
    }

    // Nothing was written anywhere.
    ExpectNothingWritten(before, Snapshot(dir_.Path()));
}

// Texture names inside a model come from its file: one that leaves the game's folders is not
// read as a texture, and gathering the model's textures refuses it instead of copying it.
TEST_F(GameFolderNames, TextureNamesOfAModelStayInTheGameFolders) {
    const std::string outside = (dir_.Path() / "outside/secret.dds").string();
    Write("outside/secret.dds", "not a texture of the game");
    std::string model = TankModel();
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"ModelTextures/tank.dds", "FS/" + outside},
          {"ModelTextures/null_damage.dds", "../outside/secret.dds"}}) {
        const std::size_t found = model.find(from);
        ASSERT_NE(found, std::string::npos) << from;
        model.replace(found, from.size(), to);
    }
    Write("Media/Models/stolen.xmdl", model);
    Write("t.lua", "local m = console.LoadModel('stolen.xmdl')\n"
                   "_ALERT('loaded ' .. tostring(m ~= nil))\n"
                   "_ALERT(tostring(m:AutoSave('gathered.xmdl')))\n");
    const auto before = Snapshot(dir_.Path());
    RunUnprivileged();
    if (IsSkipped()) return;
    EXPECT_EQ(0, Run({"./t.lua"}));
    const std::string log = Log();
    for (const std::string& name : {"FS/" + outside, std::string("../outside/secret.dds")}) {
        EXPECT_NE(log.find("Texture \"" + name + "\" refused: it leaves the game's folders"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("Texture '" + name + "' is invalid"), std::string::npos) << log;
    }
    EXPECT_NE(log.find("loaded true"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir_ / "Media/Textures/Models/secret.dds"));
    EXPECT_FALSE(fs::exists(dir_ / "Media/Models/gathered.xmdl"));
    ExpectNothingWritten(before, Snapshot(dir_.Path()));
}

} // namespace
