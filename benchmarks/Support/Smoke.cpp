/*
 * Decides from an environment variable whether the program makes a smoke run and shrinks the work
 * accordingly. The small helpers return either the caller's value or its reduced form.
 * SmallestCaseOfEach and ExactFilter work as a pair: the first picks names out of the library's
 * listing, the second turns them into a filter that runs just those.
 */
#include "Smoke.h"

#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>

namespace benchmarks {

namespace {

// What the library appends to a case's name after its arguments.
const std::regex kSettingSegment(
    "(min_time|min_warmup_time|iterations|repeats|threads):.*|real_time|manual_time|process_time");
// An argument, named by ArgNames or not.
const std::regex kArgumentSegment("(?:[A-Za-z_][A-Za-z0-9_]*:)?(-?[0-9]+)");

struct SmokeCase {
    std::vector<long long> arguments;
    std::string name;
};

} // namespace

bool SmokeRun() {
    // The variable is read once, on the first call, so changing the environment later has no
    // effect.
    static const bool smoke = [] {
        const char* value = std::getenv("HV3_BENCHMARK_SMOKE");
        return value != nullptr && *value != '\0' && std::string(value) != "0";
    }();
    return smoke;
}

benchmark::IterationCount Iterations(benchmark::IterationCount count) {
    return SmokeRun() ? 1 : count;
}

int Repetitions(int count) {
    return SmokeRun() ? 1 : count;
}

double MinTime(double seconds) {
    // The library takes no minimum of zero; one iteration takes longer than this.
    return SmokeRun() ? 1e-9 : seconds;
}

std::vector<int> Sizes(const std::vector<int>& sizes) {
    if (!SmokeRun() || sizes.empty()) return sizes;
    return {sizes.front()};
}

int Size(int measured, int smoke) {
    return SmokeRun() ? smoke : measured;
}

std::vector<std::string> SmallestCaseOfEach(const std::string& listed) {
    std::vector<std::string> order;
    std::map<std::string, SmokeCase> smallest;
    std::istringstream lines(listed);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        std::vector<std::string> segments;
        std::istringstream parts(line);
        for (std::string segment; std::getline(parts, segment, '/');)
            segments.push_back(segment);
        // Settings stand after the arguments and are stripped first.
        // "BM_Load/xml/1000/iterations:1" loses "iterations:1", then yields the argument 1000 and
        // the benchmark "BM_Load/xml". The first segment is kept in both loops.
        while (segments.size() > 1 && std::regex_match(segments.back(), kSettingSegment))
            segments.pop_back();
        // The full listed line is kept, settings included, because the filter has to match that
        // name.
        SmokeCase found{{}, line};
        std::smatch argument;
        while (segments.size() > 1 &&
               std::regex_match(segments.back(), argument, kArgumentSegment)) {
            // Arguments are taken from the end of the name, so inserting at the front restores
            // their order.
            found.arguments.insert(found.arguments.begin(), std::stoll(argument[1].str()));
            segments.pop_back();
        }
        std::string benchmark;
        for (const std::string& segment : segments)
            benchmark += (benchmark.empty() ? "" : "/") + segment;
        const auto known = smallest.find(benchmark);
        if (known == smallest.end()) {
            order.push_back(benchmark);
            smallest.emplace(benchmark, std::move(found));
        } else if (found.arguments < known->second.arguments) {
            known->second = std::move(found);
        }
    }
    std::vector<std::string> names;
    for (const std::string& benchmark : order)
        names.push_back(smallest.at(benchmark).name);
    return names;
}

std::string ExactFilter(const std::vector<std::string>& names) {
    // The anchors keep "BM_A/8" from also selecting "BM_A/80"; the group makes them apply to each
    // alternative.
    std::string filter = "^(";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) filter += '|';
        for (char c : names[i]) {
            if (std::string(".[]{}()\\*+?^$|").find(c) != std::string::npos) filter += '\\';
            filter += c;
        }
    }
    return filter + ")$";
}

} // namespace benchmarks
