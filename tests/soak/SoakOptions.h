#pragma once
// Which battles a run of the soak fights. The test command runs the fixed seeds of CI; a longer
// soak names its own:
//   BattleSoak --seed=1234            the one seed alone (what a breach report prints)
//   BattleSoak --seeds=1-200,977      seeds and ranges of seeds
//   BattleSoak --count=500 --first=1000
// or BATTLE_SOAK_SEEDS=1-200 in the environment. --verbose prints each battle's events and
// breaches as they happen; --watch=12,40 prints what changes of those objects, tick by tick.
// Several seeds are fought each in a process of its own, --jobs=<n> (BATTLE_SOAK_JOBS) of them
// at once (2 by default): a battle meets nothing that an earlier one left in the process, and
// one that crashes is told as a breach of its own.
#include <cstdint>
#include <string>
#include <vector>

namespace battle_soak {

struct SoakOptions {
    std::vector<std::uint32_t> seeds;
    bool verbose = false;
    // Objects whose every change is printed, tick by tick (--watch=12,40).
    std::vector<std::int32_t> watched;
    // How the program was started, for the replay lines.
    std::string program = "BattleSoak";
    std::int32_t jobs = 2;
    // A battle fought for a parent process: what it reached and broke goes to this file.
    std::string reportFile;
};

// The seeds CI fights, 1 to 40: their battles together must reach every kind of object, order
// class, manoeuvre and save phase.
const std::vector<std::uint32_t>& CiSeeds();
// Whether the run fights every one of the CI seeds.
bool RunHoldsCiSeeds(const SoakOptions& options);
// Reads and removes the soak's own switches; the rest are GoogleTest's.
void ParseSoakOptions(int& argc, char** argv);
const SoakOptions& Options();

} // namespace battle_soak
