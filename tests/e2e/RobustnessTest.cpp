// What a user can throw at the tool: crafted names, files and scripts. Each case was once a
// fault of the built tool; each must now fail visibly and change no file it must not.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/ConsoleToolFixture.h"

namespace {

using namespace e2e_testing;

ino_t InodeOf(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

TEST_F(ConsoleTool, DescNamesThatLeaveDescsAreRefused) {
    Write("make.lua", "console.CreateDesc('Trigger'):Save('inside.dsc')\n");
    ASSERT_EQ(0, Run({"./make.lua"}));
    const std::string desc = testing_support::ReadFileBytes(dir_ / "Media/Descs/inside.dsc");
    ASSERT_FALSE(desc.empty());
    WriteFileBytes(dir_ / "Media/outside.dsc", desc);
    const ino_t outside = InodeOf(dir_ / "Media/outside.dsc");

    Write("t.lua", "local desc = console.CreateDesc('Trigger')\n"
                   "desc:Save('../escaped.dsc')\n"
                   "desc:Save('Sub/../../../escaped.dsc', true)\n"
                   "desc:Save('/escaped.dsc')\n"
                   "_ALERT('resave ' .. tostring((console.ResaveDesc('../outside.dsc'))))\n"
                   "_ALERT('load ' .. tostring((console.LoadDesc('../outside.dsc'))))\n"
                   "_ALERT('inside ' .. tostring(console.ResaveDesc('inside.dsc')))\n");
    EXPECT_EQ(0, Run({"./t.lua"}));
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(6u, lines.size()) << Log();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(StartsWith(lines[i], "BasicDesc:Save: Error in Lua(")) << lines[i];
        EXPECT_NE(std::string::npos, lines[i].find("escaped.dsc\" leaves its folder")) << lines[i];
    }
    EXPECT_EQ("resave nil", lines[3]);
    EXPECT_EQ("load nil", lines[4]);
    EXPECT_EQ("inside true", lines[5]);

    EXPECT_FALSE(fs::exists(dir_ / "Media/escaped.dsc"));
    EXPECT_FALSE(fs::exists(dir_ / "escaped.dsc"));
    EXPECT_FALSE(fs::exists(dir_ / "Media/Descs/escaped.dsc"));
    EXPECT_EQ(outside, InodeOf(dir_ / "Media/outside.dsc")) << "the file outside was replaced";
}

TEST_F(ConsoleTool, AScriptThatRunsItselfWithoutEndReportsTheOverflow) {
    // The deepest level has no room left to run "_ALERT"; the level above reports for it, once.
    Write("t.lua", "dofile('./t.lua')\n");
    Write("after.lua", "_ALERT('after')\n");
    EXPECT_EQ(0, Run({"./t.lua", "./after.lua"}));
    // Lua's limit of nested C calls is met where the deepest chunk is compiled.
    EXPECT_EQ((std::vector<std::string>{"./t.lua:1: chunk has too many syntax levels", "after"}),
              LogLines());
}

// A process number no process has: a child that has ended and been waited for.
pid_t EndedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST_F(ConsoleTool, SavesKeepReadOnlyFilesAndLinksTakeLongNamesAndClearOldTemporaryFiles) {
    const fs::path descs = dir_ / "Media/Descs";
    WriteFileBytes(descs / "Locked.dsc", "old");
    fs::permissions(descs / "Locked.dsc", fs::perms::owner_read);
    WriteFileBytes(descs / "Real/Target.dsc", "old");
    fs::create_symlink("Real/Target.dsc", descs / "Linked.dsc");
    const std::string stale = "Tank.dsc.~" + std::to_string(EndedProcess()) + "-1.tmp";
    WriteFileBytes(descs / stale, "half a desc");

    Write("t.lua", "local desc = console.CreateDesc('Trigger')\n"
                   "desc:Save('Locked.dsc')\n"
                   "desc:Save('Linked.dsc')\n"
                   "desc:Save(string.rep('n', 251) .. '.dsc')\n"
                   "_ALERT('done')\n");
    EXPECT_EQ(0, Run({"./t.lua"}));
    // The one report: the log writes each line of the error's text as a line of its own.
    EXPECT_EQ(" BasicDesc:Save: Error in Lua(" + descs.string() +
                  "/Locked.dsc\n FileOpen error\n Permission denied\n  (13))\n done\n",
              Log());
    EXPECT_EQ("old", testing_support::ReadFileBytes(descs / "Locked.dsc"));
    EXPECT_TRUE(fs::is_symlink(descs / "Linked.dsc"));
    EXPECT_NE("old", testing_support::ReadFileBytes(descs / "Real/Target.dsc"));
    EXPECT_TRUE(fs::exists(descs / (std::string(251, 'n') + ".dsc")));
    EXPECT_FALSE(fs::exists(descs / stale));
}

// Devices and named pipes never end or never begin: a desc, model or particle system file that
// is one (or a link to one) is refused at once, at start-up (the descs and particle systems
// read then) and by the commands, and the script goes on.
TEST_F(ConsoleTool, FilesThatAreNotRegularAreRefusedAtOnce) {
    struct Place {
        const char* folder;
        const char* name;
    };
    const Place places[] = {
        {"Media/Descs/Effects", "zero.dsc"}, {"Media/Descs/Effects", "pipe.dsc"},
        {"Media/Models", "zero.xmdl"},       {"Media/Models", "pipe.xmdl"},
        {"Media/Particles", "zero.psy"},     {"Media/Particles", "pipe.psy"}};
    for (const Place& place : places) {
        const fs::path path = dir_ / place.folder / place.name;
        fs::create_directories(path.parent_path());
        if (std::string(place.name).rfind("zero", 0) == 0) {
            fs::create_symlink("/dev/zero", path);
        } else {
            ASSERT_EQ(0, ::mkfifo(path.c_str(), 0644));
        }
    }
    Write("t.lua", "_ALERT('desc ' .. tostring((console.LoadDesc('Effects/zero.dsc'))))\n"
                   "_ALERT('desc ' .. tostring((console.LoadDesc('Effects/pipe.dsc'))))\n"
                   "console.LoadModel('zero.xmdl')\n"
                   "console.LoadModel('pipe.xmdl')\n"
                   "console.LoadPartSys('zero.psy')\n"
                   "console.LoadPartSys('pipe.psy')\n"
                   "_ALERT('after')\n");
    // A tool that waited would be stopped here after two minutes, far longer than it needs.
    const pid_t tool = Start({"./t.lua"});
    int status = 0;
    for (int tenths = 0; tenths < 1200 && ::waitpid(tool, &status, WNOHANG) == 0; ++tenths)
        ::usleep(100000);
    if (::waitpid(tool, &status, WNOHANG) == 0) {
        ::kill(tool, SIGKILL);
        ::waitpid(tool, &status, 0);
        FAIL() << "the tool did not end:\n" << Log();
    }
    ASSERT_TRUE(WIFEXITED(status)) << ReadFileBytes(dir_ / "stderr.txt");
    EXPECT_EQ(0, WEXITSTATUS(status));
    const std::string log = Log();
    EXPECT_EQ(0u, log.find(" desc nil\n desc nil\n")) << log;
    for (const Place& place : places) {
        if (std::string(place.folder) == "Media/Descs/Effects") continue;
        const std::string command =
            std::string(place.folder) == "Media/Models" ? "LoadModel" : "LoadPartSys";
        EXPECT_NE(log.find(command + ": Error in Lua(" +
                           (dir_ / place.folder / place.name).string() +
                           "\n FileOpen error\n Invalid argument"),
                  std::string::npos)
            << place.name << "\n"
            << log;
    }
    EXPECT_NE(log.find("\n after\n"), std::string::npos) << log;
}

// A name below ten thousand folders that are not there: each command refuses it with the lines
// a name below two such folders gets (the system's reason aside: the name is too long for it),
// and the script goes on; a package mounted from such a folder ends the start as a short one
// does.
TEST_F(ConsoleTool, NamesBelowManyMissingFoldersAreRefusedAsShortOnesAre) {
    struct DeepName {
        const char* ini;    // "HV3Console.ini"; <deep> stands for the folders
        const char* script; // the same
        int exitCode;
    };
    const DeepName cases[] = {
        {"",
         "console.CreateDesc('Trigger'):Save('<deep>x.dsc')\n"
         "console.LoadDesc('<deep>x.dsc')\n"
         "console.ResaveDesc('<deep>x.dsc')\n"
         "console.LoadModel('<deep>x.xmdl')\n"
         "console.ResaveModel('<deep>x.xmdl')\n"
         "console.LoadPartSys('<deep>x.psy')\n"
         "console.ResavePartSys('<deep>x.psy')\n"
         "EnumerateFiles('Descs/<deep>x')\n"
         "_ALERT(tostring(IsFileExists('Descs/<deep>x.dsc')))\n"
         "_ALERT(select(2, pcall(dofile, '<deep>x.lua')))\n"
         "_ALERT('after')\n",
         0},
        {"[Mounts]\r\nDeep=<deep>x.pack\r\n", "_ALERT('after')\n", 1},
    };
    const std::string shallow = "a/a/";
    std::string deep;
    for (int level = 0; level < 10000; ++level)
        deep += "a/";
    auto spelled = [](std::string text, const std::string& folders) {
        for (std::size_t at; (at = text.find("<deep>")) != std::string::npos;)
            text.replace(at, 6, folders);
        return text;
    };
    for (const DeepName& name : cases) {
        SCOPED_TRACE(name.script);
        auto run = [&](const std::string& folders) {
            Write("HV3Console.ini", spelled(name.ini, folders));
            Write("t.lua", spelled(name.script, folders));
            EXPECT_EQ(name.exitCode, Run({"./t.lua"})) << ReadFileBytes(dir_ / "stderr.txt");
            std::string log = Log();
            for (std::size_t at; (at = log.find(deep)) != std::string::npos;)
                log.replace(at, deep.size(), shallow);
            return log;
        };
        std::string expected = run(shallow);
        EXPECT_NE(expected.find("a/a/x."), std::string::npos) << expected;
        if (name.exitCode == 0) { EXPECT_NE(expected.find(" after\n"), std::string::npos); }
        // The system's own reason: the name is longer than it takes.
        const std::string missing = "No such file or directory\n  (2)";
        const std::size_t reason = expected.find(missing);
        ASSERT_NE(reason, std::string::npos) << expected;
        expected.replace(reason, missing.size(), "File name too long\n  (36)");
        EXPECT_EQ(run(deep), expected);
    }
}

} // namespace
