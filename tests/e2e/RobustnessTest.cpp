// What a user can throw at the tool: crafted names, files and scripts. Each case was once a
// fault of the built tool; each must now fail visibly and change no file it must not.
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

} // namespace
