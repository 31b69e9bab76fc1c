#pragma once
// Whole processes timed from outside: a program started in a working directory, waited for,
// its wall time, processor time and peak resident memory taken from the system. Start-up and
// first-use costs only show this way; a benchmark inside one process sees them once at most.
#include <string>
#include <vector>

namespace benchmarks {

struct ProcessRun {
    double wallMs = 0;
    // User and system time.
    double processorMs = 0;
    // Peak resident memory.
    double maxResidentMb = 0;
    int exitCode = -1;
};

// Runs program with the arguments in the folder, its output thrown away; waits for its end.
// A start that fails or a death by signal gives exitCode -1.
ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder);

// The processor time this process has used so far (the kernel's work for it included), in
// milliseconds: a child times its own steps with it, unaffected by other work on the machine.
double ProcessorMilliseconds();
// The page faults this process has taken so far that read nothing from disk (fresh or shared
// pages mapped): on a virtual machine each costs tens of microseconds, so a count tells what
// first touches of memory cost apart from the machine's noise.
long MinorPageFaults();

// The least and the middle of a set of values; the least is what a busy machine leaves
// untouched, the middle how much it varied.
struct Spread {
    double min = 0;
    double median = 0;
};
Spread SpreadOf(std::vector<double> values);

// Several processes of one kind: each figure's spread over the runs.
struct ProcessRuns {
    std::vector<ProcessRun> runs;
    Spread Wall() const;
    Spread Processor() const;
    Spread Resident() const;
    // True when every run exited with 0.
    bool AllSucceeded() const;
};

// The command lines run in turn, `times` rounds, so a change of the machine's load falls on
// all of them alike; one set of runs per command line.
struct ProcessCommand {
    std::string program;
    std::vector<std::string> arguments;
};
std::vector<ProcessRuns> RunInTurn(const std::vector<ProcessCommand>& commands,
                                   const std::string& folder, int times);

} // namespace benchmarks
