/*
 * Builds the one options object of the process from the command line and two environment
 * variables. ParseSoakOptions fills it and Options() hands out the same object read-only, so
 * parsing has to come first: until then the seed list is empty and the other fields hold their
 * defaults. Arguments it does not recognise stay in argv for the caller.
 */
#include "SoakOptions.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace battle_soak {

namespace {

SoakOptions& MutableOptions() {
    static SoakOptions options;
    return options;
}

// "1-20,35,40-41" into the seeds.
void AppendSeeds(const std::string& list, std::vector<std::uint32_t>& seeds) {
    // "1-3,7" appends 1, 2, 3 and 7, after whatever the list already holds and without dropping
    // duplicates. Empty items are skipped, but an item such as "5-" or "x" makes std::stoul throw.
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');) {
        if (item.empty()) continue;
        const std::size_t dash = item.find('-');
        const unsigned long first = std::stoul(item.substr(0, dash));
        const unsigned long last =
            dash == std::string::npos ? first : std::stoul(item.substr(dash + 1));
        if (last < first) throw std::invalid_argument("seed range backwards: " + item);
        for (unsigned long seed = first; seed <= last; ++seed)
            seeds.push_back(static_cast<std::uint32_t>(seed));
    }
}

bool TakeValue(const std::string& argument, const char* name, std::string& value) {
    // The "=" belongs to the prefix, so "--seed" does not match "--seeds=1-5", and a bare "--seed"
    // is no match either.
    const std::string prefix = std::string(name) + "=";
    if (argument.compare(0, prefix.size(), prefix) != 0) return false;
    value = argument.substr(prefix.size());
    return true;
}

} // namespace

const std::vector<std::uint32_t>& CiSeeds() {
    // A plain range, none skipped: every battle of it keeps the world's rules, and together
    // they reach every kind, order class, manoeuvre and save phase.
    static const std::vector<std::uint32_t> seeds = [] {
        std::vector<std::uint32_t> range;
        for (std::uint32_t seed = 1; seed <= 40; ++seed)
            range.push_back(seed);
        return range;
    }();
    return seeds;
}

bool RunHoldsCiSeeds(const SoakOptions& options) {
    // Order, duplicates and additional seeds do not matter; one CI seed left out makes this false.
    return std::all_of(CiSeeds().begin(), CiSeeds().end(), [&options](std::uint32_t seed) {
        return std::find(options.seeds.begin(), options.seeds.end(), seed) != options.seeds.end();
    });
}

void ParseSoakOptions(int& argc, char** argv) {
    SoakOptions& options = MutableOptions();
    if (argc > 0) options.program = argv[0];
    std::vector<std::uint32_t> seeds;
    std::uint32_t first = 1;
    std::int64_t count = -1;
    bool jobsGiven = false;
    // Starts at 1 to leave the program name in place. It never passes i, so moving a kept argument
    // down cannot overwrite one still to be read.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::string value;
        if (TakeValue(argument, "--seed", value) || TakeValue(argument, "--seeds", value)) {
            AppendSeeds(value, seeds);
        } else if (TakeValue(argument, "--count", value)) {
            count = std::stoll(value);
        } else if (TakeValue(argument, "--first", value)) {
            first = static_cast<std::uint32_t>(std::stoul(value));
        } else if (TakeValue(argument, "--watch", value)) {
            std::vector<std::uint32_t> ids;
            AppendSeeds(value, ids);
            options.watched.insert(options.watched.end(), ids.begin(), ids.end());
        } else if (TakeValue(argument, "--jobs", value)) {
            options.jobs = std::max(1, std::stoi(value));
            jobsGiven = true;
        } else if (TakeValue(argument, "--battle-report", value)) {
            options.reportFile = value;
        } else if (argument == "--verbose") {
            options.verbose = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    // Seeds named by --seed or --seeds silence the variable. --count does not, since its seeds are
    // added further down.
    if (const char* fromEnvironment = std::getenv("BATTLE_SOAK_SEEDS");
        seeds.empty() && fromEnvironment)
        AppendSeeds(fromEnvironment, seeds);
    // The switch wins over the variable. At least 1 is kept because RunChildBattles with no slots
    // would start nothing and never finish.
    if (const char* jobs = std::getenv("BATTLE_SOAK_JOBS"); jobs && !jobsGiven)
        options.jobs = std::max(1, std::stoi(jobs));
    // Done after all arguments are read, so --first may follow --count: --count=3 --first=1000
    // adds 1000, 1001 and 1002. Without --count the -1 adds none.
    for (std::int64_t i = 0; i < count; ++i)
        seeds.push_back(first + static_cast<std::uint32_t>(i));
    options.seeds = seeds.empty() ? CiSeeds() : seeds;
}

const SoakOptions& Options() {
    return MutableOptions();
}

} // namespace battle_soak
