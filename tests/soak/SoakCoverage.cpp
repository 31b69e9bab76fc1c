/*
 * Keeps the tallies in nested sorted maps, prints them for a reader and passes them on as
 * tab-separated text. Read feeds each line through Count, so what Write put out adds to the counts
 * already held.
 */
#include "SoakCoverage.h"

#include <string>

namespace battle_soak {

// Looks up with find, since operator[] would insert empty entries and cannot be used in a const
// method.
std::int32_t SoakCoverage::Get(const std::string& heading, const std::string& item) const {
    const auto list = counts_.find(heading);
    if (list == counts_.end()) return 0;
    const auto count = list->second.find(item);
    return count == list->second.end() ? 0 : count->second;
}

std::vector<std::string> SoakCoverage::Missing(const std::string& heading,
                                               const std::vector<std::string>& items) const {
    std::vector<std::string> missing;
    for (const std::string& item : items) {
        if (Get(heading, item) == 0) missing.push_back(item);
    }
    return missing;
}

void SoakCoverage::Print(std::ostream& out) const {
    for (const auto& [heading, items] : counts_) {
        out << heading << ":";
        for (const auto& [item, count] : items)
            out << "\n    " << item << ": " << count;
        out << "\n";
    }
}

void SoakCoverage::Write(std::ostream& out) const {
    for (const auto& [heading, items] : counts_) {
        for (const auto& [item, count] : items)
            out << heading << "\t" << item << "\t" << count << "\n";
    }
}

void SoakCoverage::Read(std::istream& in) {
    for (std::string line; std::getline(in, line);) {
        // For "death\tTank\t3" the tabs are at 5 and 10, so the item is the 4 characters from 6.
        // With no tab, first + 1 wraps to 0 and the second search fails too, so the line is
        // skipped.
        const std::size_t first = line.find('\t');
        const std::size_t second = line.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        Count(line.substr(0, first), line.substr(first + 1, second - first - 1),
              std::stoi(line.substr(second + 1)));
    }
}

} // namespace battle_soak
