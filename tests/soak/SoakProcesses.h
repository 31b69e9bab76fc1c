#pragma once
// Battles fought each in a process of its own, a few at once: the program started again for
// one seed, writing what it reached to a report file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace battle_soak {

struct ChildBattle {
    std::uint32_t seed = 0;
    // What the child printed, and how it ended.
    std::string output;
    bool crashed = false;
    std::string ending;
    // The coverage lines it wrote; empty when it wrote none.
    std::string report;
};

// Runs program --seed=<seed> --battle-report=<file> (with the extra arguments) for every seed,
// at most jobs at once, in the folder; the results in the seeds' order.
std::vector<ChildBattle> RunChildBattles(const std::string& program,
                                         const std::vector<std::uint32_t>& seeds,
                                         const std::vector<std::string>& extra, std::int32_t jobs,
                                         const std::filesystem::path& folder);

} // namespace battle_soak
