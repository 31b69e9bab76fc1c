/*
 * Starts programs as child processes and collects what the system reports about them when they
 * end. RunProcess measures one child, RunInTurn repeats a list of commands round by round, and the
 * ProcessRuns methods reduce the collected figures to a minimum and a median through SpreadOf. Two
 * further functions read the calling process's own processor time and page faults.
 */
#include "ProcessRuns.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace benchmarks {

namespace {

double Milliseconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
}

} // namespace

ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder) {
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // execv wants pointers to mutable characters and a null at the end. They point into the
    // strings of `all`, which must not change or go away before the call.
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    // The default ProcessRun has exitCode -1, so a failed fork does not count as a success.
    if (child < 0) return run;
    if (child == 0) {
        // The child leaves with _exit so that it does not flush output buffers copied from the
        // parent. A folder that cannot be entered shows as exit code 126, a program that cannot be
        // started as 127.
        if (chdir(folder.c_str()) != 0) _exit(126);
        const int none = open("/dev/null", O_WRONLY);
        dup2(none, 1);
        dup2(none, 2);
        // execv does not search PATH, and a relative program path is resolved from the new folder
        // because chdir came first.
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, whereas getrusage with RUSAGE_CHILDREN would add
    // up the children waited for so far.
    if (wait4(child, &status, 0, &usage) != child) return run;
    run.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.processorMs = Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime);
    run.maxResidentMb = static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

double ProcessorMilliseconds() {
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
}

long MinorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

Spread SpreadOf(std::vector<double> values) {
    Spread spread;
    if (values.empty()) return spread;
    std::sort(values.begin(), values.end());
    spread.min = values.front();
    // For 1, 2, 4, 9 the middle index is 2, and the median is (2 + 4) / 2 = 3; for 1, 2, 9 it is
    // index 1, so 2.
    const std::size_t middle = values.size() / 2;
    spread.median =
        values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return spread;
}

namespace {

template <class Field>
Spread SpreadOfRuns(const std::vector<ProcessRun>& runs, Field field) {
    std::vector<double> values;
    for (const ProcessRun& run : runs)
        values.push_back(run.*field);
    return SpreadOf(values);
}

} // namespace

Spread ProcessRuns::Wall() const {
    return SpreadOfRuns(runs, &ProcessRun::wallMs);
}

Spread ProcessRuns::Processor() const {
    return SpreadOfRuns(runs, &ProcessRun::processorMs);
}

Spread ProcessRuns::Resident() const {
    return SpreadOfRuns(runs, &ProcessRun::maxResidentMb);
}

bool ProcessRuns::AllSucceeded() const {
    return std::all_of(runs.begin(), runs.end(),
                       [](const ProcessRun& run) { return run.exitCode == 0; });
}

std::vector<ProcessRuns> RunInTurn(const std::vector<ProcessCommand>& commands,
                                   const std::string& folder, int times) {
    std::vector<ProcessRuns> results(commands.size());
    for (int round = 0; round < times; ++round) {
        for (std::size_t i = 0; i < commands.size(); ++i)
            results[i].runs.push_back(
                RunProcess(commands[i].program, commands[i].arguments, folder));
    }
    return results;
}

} // namespace benchmarks
