#pragma once
// The fixture of the end-to-end tests: runs the built HV3Console in a fresh working directory
// with a small Media/ tree and reads what a user sees: the exit code, the lines of
// "HV3Console.log" and the files written.
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
    // a user's own tool may.
    void RunUnprivileged() {
        if (::geteuid() != 0) return;
        unprivileged_ = true;
        GiveToUnprivilegedUser(dir_.Path());
    }

    // Starts the tool in the working directory with the arguments after the program name.
    pid_t Start(const std::vector<std::string>& arguments) {
        std::vector<std::string> all{HV3_CONSOLE_PATH};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        if (unprivileged_) GiveToUnprivilegedUser(dir_.Path());
        const pid_t child = fork();
        if (child == 0) {
            if (unprivileged_ &&
                (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                _exit(125);
            if (chdir(dir_.Path().c_str()) != 0) _exit(126);
            const int out = open((dir_ / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open((dir_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            execv(argv[0], argv.data());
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
    static constexpr uid_t kNobody = 65534;

    // The folder and everything in it.
    static void GiveToUnprivilegedUser(const fs::path& folder) {
        ::lchown(folder.c_str(), kNobody, kNobody);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
            ::lchown(entry.path().c_str(), kNobody, kNobody);
    }

    bool unprivileged_ = false;
};

} // namespace e2e_testing
