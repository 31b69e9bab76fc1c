/*
 * Fights each seed in a child process and gathers what it left behind. RunChildBattles keeps up to
 * the given number of children running, waits for whichever ends first, and reads that child's
 * output and report files from the folder. The map from process id to seed index puts each result
 * in its own slot, whatever order the children finish in.
 */
#include "SoakProcesses.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <map>

#include "Support/TempDir.h"

namespace battle_soak {

namespace {

pid_t StartChildBattle(const std::string& program, std::uint32_t seed,
                       const std::vector<std::string>& extra, const std::filesystem::path& output,
                       const std::filesystem::path& report) {
    // The battle alone: the program's other tests are the parent's.
    std::vector<std::string> command = {
        program, "--seed=" + std::to_string(seed), "--battle-report=" + report.string(),
        "--gtest_filter=BattleSoak.SeededBattlesKeepTheWorldsRules"};
    command.insert(command.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of command, which must not change or go away before
    // execv has used them.
    for (std::string& argument : command)
        argv.push_back(argument.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            // Standard output and error share one file, so the messages of a crash stand among the
            // battle's own lines.
            dup2(out, 1);
            dup2(out, 2);
        }
        execv(argv[0], argv.data());
        // Reached only when execv failed. _exit leaves without flushing the stdio buffers copied
        // from the parent, which would print their text twice; 127 is above 1, so the battle
        // counts as crashed.
        _exit(127);
    }
    return child;
}

std::string DescribeEnding(int status) {
    if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "ended";
}

} // namespace

std::vector<ChildBattle> RunChildBattles(const std::string& program,
                                         const std::vector<std::uint32_t>& seeds,
                                         const std::vector<std::string>& extra, std::int32_t jobs,
                                         const std::filesystem::path& folder) {
    std::vector<ChildBattle> battles(seeds.size());
    std::map<pid_t, std::size_t> running;
    std::size_t next = 0;
    auto outputOf = [&folder, &seeds](std::size_t i) {
        return folder / ("battle-" + std::to_string(seeds[i]) + ".out");
    };
    auto reportOf = [&folder, &seeds](std::size_t i) {
        return folder / ("battle-" + std::to_string(seeds[i]) + ".report");
    };
    while (next < seeds.size() || !running.empty()) {
        // With five seeds and two jobs, seeds 0 and 1 start at once, and seed 2 starts only after
        // one of them has been collected below.
        while (next < seeds.size() && static_cast<std::int32_t>(running.size()) < jobs) {
            battles[next].seed = seeds[next];
            // A report left by an earlier run would otherwise pass for this child's if it died
            // before writing one.
            std::filesystem::remove(reportOf(next));
            running[StartChildBattle(program, seeds[next], extra, outputOf(next), reportOf(next))] =
                next;
            ++next;
        }
        int status = 0;
        const pid_t done = waitpid(-1, &status, 0);
        const auto at = running.find(done);
        // A process that is not one of these battles is passed over.
        if (at == running.end()) continue;
        ChildBattle& battle = battles[at->second];
        battle.output = testing_support::ReadFileBytes(outputOf(at->second));
        if (std::filesystem::exists(reportOf(at->second)))
            battle.report = testing_support::ReadFileBytes(reportOf(at->second));
        // A battle that breaks rules fails its test and exits with 1; a crash kills it.
        battle.crashed = !WIFEXITED(status) || WEXITSTATUS(status) > 1 || battle.report.empty();
        // Exit code 1 with a report is a finished battle that broke rules; exit code 0 with an
        // empty report still counts as crashed.
        battle.ending = DescribeEnding(status);
        running.erase(at);
    }
    return battles;
}

} // namespace battle_soak
