#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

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

} // namespace testing_support
