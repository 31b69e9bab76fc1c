#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// How a forked child ended.
struct ChildResult {
    int status = 0;
    bool Exited() const { return WIFEXITED(status); }
    int ExitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
    bool Signaled() const { return WIFSIGNALED(status); }
    int Signal() const { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }
};

// Runs body in a forked child whose standard error goes to the file errorPath; the child
// ends with body's result unless body ends it otherwise (a crash, exit). Process-wide
// state that body changes (signal handlers, singletons) stays in the child.
inline ChildResult RunInChild(const std::function<int()>& body,
                              const std::filesystem::path& errorPath) {
    const pid_t child = fork();
    if (child == 0) {
        const int error = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (error >= 0) dup2(error, 2);
        int code = 99;
        try {
            code = body();
        } catch (...) { code = 98; }
        _exit(code);
    }
    ChildResult result;
    waitpid(child, &result.status, 0);
    return result;
}

// Runs the program command[0] with the arguments after it in the working directory, its
// standard output and error both going to the file outputPath (exit code 127: it could not be
// started). Spawned rather than forked: a fork of a big sanitizer process copies its page tables
// for a child that only starts another program.
inline ChildResult RunProgram(std::vector<std::string> command,
                              const std::filesystem::path& workingDirectory,
                              const std::filesystem::path& outputPath) {
    std::vector<char*> argv;
    for (std::string& argument : command)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    const int failure = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ChildResult result;
    if (failure != 0) {
        result.status = 127 << 8;
        return result;
    }
    waitpid(child, &result.status, 0);
    return result;
}

} // namespace testing_support
