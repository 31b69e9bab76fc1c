#pragma once
// The fixture of the end-to-end tests: runs the built HV3Console in a fresh working directory
// with a small Media/ tree and reads what a user sees: the exit code, the lines of
// "HV3Console.log" and the files written.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Support/TempDir.h"

namespace e2e_testing {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

class ConsoleTool : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "Media/Descs/Detonations");
        fs::create_directories(dir_ / "Media/Descs/Effects");
    }

    void Write(const std::string& name, const std::string& text) {
        WriteFileBytes(dir_ / name, text);
    }

    // Runs the next starts as a user without privileges ("nobody") when the tests run as root,
    // the working directory handed to that user: what the tool may read and write is then what
    // a user's own tool may. The build may lie where that user may not enter (root's home
    // folder): it runs a copy of the tool and its shared libraries in a folder of their own.
    // Skips the test, saying why, where that user cannot run the tool; the caller returns when
    // IsSkipped().
    void RunUnprivileged() {
        if (::geteuid() != 0) return;
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr) GTEST_SKIP() << "no user \"nobody\" to run the tool as";
        nobody_ = {nobody->pw_uid, nobody->pw_gid};
        GiveToUnprivilegedUser(dir_.Path());
        toolCopy_.emplace();
        fs::permissions(toolCopy_->Path(), fs::perms::owner_all | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read |
                                               fs::perms::others_exec);
        std::vector<fs::path> files{HV3_CONSOLE_PATH};
        std::istringstream libraries(HV3_CONSOLE_LIBRARIES);
        for (std::string library; std::getline(libraries, library, ':');)
            files.push_back(library);
        for (const fs::path& file : files) {
            // A link where the folders share a file system: the libraries are large.
            std::error_code notLinked;
            fs::create_hard_link(file, *toolCopy_ / file.filename().string(), notLinked);
            if (notLinked) fs::copy_file(file, *toolCopy_ / file.filename().string());
        }
        const std::string refusal = UnprivilegedRefusal();
        if (!refusal.empty()) GTEST_SKIP() << refusal;
        unprivileged_ = true;
    }

    // Starts the tool in the working directory with the arguments after the program name.
    pid_t Start(const std::vector<std::string>& arguments) {
        std::vector<std::string> all{Tool()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // The copy's libraries before those its run path names.
        std::vector<std::string> environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            if (!unprivileged_ || std::string(*variable).rfind("LD_LIBRARY_PATH=", 0) != 0)
                environment.push_back(*variable);
        }
        if (unprivileged_) environment.push_back("LD_LIBRARY_PATH=" + toolCopy_->Path().string());
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);

        if (unprivileged_) GiveToUnprivilegedUser(dir_.Path());
        const pid_t child = fork();
        if (child == 0) {
            if (unprivileged_ && !BecomeUnprivileged()) _exit(125);
            if (chdir(dir_.Path().c_str()) != 0) _exit(126);
            const int out = open((dir_ / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open((dir_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        return child;
    }

    // Runs the tool to its end and returns its exit code; a death by signal fails the test.
    int Run(const std::vector<std::string>& arguments) {
        int status = 0;
        waitpid(Start(arguments), &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n"
                                       << ReadFileBytes(dir_ / "stderr.txt");
        if (unprivileged_) {
            struct stat written {};
            EXPECT_TRUE(::stat((dir_ / "HV3Console.log").c_str(), &written) == 0 &&
                        written.st_uid == nobody_.first)
                << "the log is written by the user \"nobody\"";
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Log() const { return ReadFileBytes(dir_ / "HV3Console.log"); }

    // The log's lines without the space that starts each.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::istringstream in(Log());
        for (std::string line; std::getline(in, line);) {
            EXPECT_EQ(0u, line.rfind(' ', 0)) << "every line starts with a space: " << line;
            lines.push_back(line.empty() ? line : line.substr(1));
        }
        return lines;
    }

    // Names of the files and folders directly in the working directory.
    std::vector<std::string> WorkingDirectoryEntries() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir_.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir_;

private:
    std::string Tool() const {
        return unprivileged_
                   ? (*toolCopy_ / fs::path(HV3_CONSOLE_PATH).filename().string()).string()
                   : HV3_CONSOLE_PATH;
    }

    // In a child process, before it starts the tool.
    bool BecomeUnprivileged() const {
        return ::setgroups(0, nullptr) == 0 && ::setgid(nobody_.second) == 0 &&
               ::setuid(nobody_.first) == 0;
    }

    // Why the unprivileged user cannot run the copy of the tool in the working directory (a
    // temporary folder it may not enter, a process that may not change its user), or nothing.
    std::string UnprivilegedRefusal() {
        const std::string tool = (*toolCopy_ / fs::path(HV3_CONSOLE_PATH).filename()).string();
        const pid_t child = fork();
        if (child == 0) {
            if (!BecomeUnprivileged()) _exit(1);
            if (chdir(dir_.Path().c_str()) != 0) _exit(2);
            _exit(::access(tool.c_str(), X_OK) == 0 ? 0 : 3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        switch (WIFEXITED(status) ? WEXITSTATUS(status) : -1) {
            case 0:
                return {};
            case 1:
                return "this process may not run another as the user \"nobody\"";
            case 2:
                return "the user \"nobody\" may not enter " + dir_.Path().string();
            case 3:
                return "the user \"nobody\" may not run " + tool;
            default:
                return "the check whether \"nobody\" can run the tool failed";
        }
    }

    // The folder and everything in it.
    void GiveToUnprivilegedUser(const fs::path& folder) const {
        ::lchown(folder.c_str(), nobody_.first, nobody_.second);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
            ::lchown(entry.path().c_str(), nobody_.first, nobody_.second);
    }

    std::pair<uid_t, gid_t> nobody_{};
    std::optional<TempDir> toolCopy_;
    bool unprivileged_ = false;
};

} // namespace e2e_testing
