/*
 * Turns the times kept by a RatioReporter into a text table with one line per row. The reporter
 * must already hold the finished runs, since the cells are looked up by name while printing. A
 * missing run travels as an empty optional through the divisions and ends as "-" in its cell, so a
 * filtered run still prints a complete table.
 */
#include "PerObjectTable.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace benchmarks {

namespace {

// 4000 gives "4k", while 2500 is not a whole number of thousands and stays "2500".
std::string CountLabel(int count) {
    return count % 1000 == 0 ? std::to_string(count / 1000) + "k" : std::to_string(count);
}

void PrintCell(std::optional<double> value) {
    if (value) {
        std::printf("%10.3f", *value);
    } else {
        std::printf("%10s", "-");
    }
}

std::optional<double> Divide(std::optional<double> top, std::optional<double> bottom) {
    if (!top || !bottom || *bottom <= 0) return std::nullopt;
    return *top / *bottom;
}

} // namespace

std::optional<double> MicrosecondsPerObject(const RatioReporter& reporter, const std::string& name,
                                            int count) {
    const auto time = reporter.Time(name + "/" + std::to_string(count));
    if (!time || count <= 0) return std::nullopt;
    // The reporter's time is in nanoseconds for the whole iteration: 2,000,000 ns over 1000
    // objects is 2000 us / 1000 = 2 us per object.
    return *time / 1e3 / count;
}

void PrintPerObjectTable(const RatioReporter& reporter, const std::string& title,
                         const std::vector<PerObjectRow>& rows, const std::vector<int>& counts) {
    if (counts.empty()) return;
    std::size_t width = 4;
    for (const PerObjectRow& row : rows)
        width = std::max(width, row.name.size());
    const int nameWidth = static_cast<int>(width) + 2;
    const bool anyBaseline = std::any_of(
        rows.begin(), rows.end(), [](const PerObjectRow& row) { return !row.baseline.empty(); });
    // The table is written with printf, so text still held by cout has to go out first to keep the
    // order.
    std::cout << std::flush;
    std::printf("\n%s\n%-*s", title.c_str(), nameWidth, "run");
    for (int count : counts)
        std::printf("%10d", count);
    for (std::size_t i = 1; i < counts.size(); ++i)
        std::printf("%10s", (CountLabel(counts[i]) + "/" + CountLabel(counts[0])).c_str());
    if (anyBaseline) std::printf("   against the baseline at each count");
    std::printf("\n");
    for (const PerObjectRow& row : rows) {
        std::printf("%-*s", nameWidth, row.name.c_str());
        for (int count : counts)
            PrintCell(MicrosecondsPerObject(reporter, row.name, count));
        // The first count is the base of the growth columns: 2 us per object there and 3 us at a
        // later count print 1.500.
        const auto first = MicrosecondsPerObject(reporter, row.name, counts[0]);
        for (std::size_t i = 1; i < counts.size(); ++i)
            PrintCell(Divide(MicrosecondsPerObject(reporter, row.name, counts[i]), first));
        if (!row.baseline.empty()) {
            std::printf("   ");
            for (int count : counts)
                PrintCell(Divide(MicrosecondsPerObject(reporter, row.name, count),
                                 MicrosecondsPerObject(reporter, row.baseline, count)));
            std::printf("  (%s)", row.baseline.c_str());
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

std::vector<PerObjectRow> PlainRows(const std::vector<std::string>& names) {
    std::vector<PerObjectRow> rows;
    for (const std::string& name : names)
        rows.push_back({name, {}});
    return rows;
}

} // namespace benchmarks
