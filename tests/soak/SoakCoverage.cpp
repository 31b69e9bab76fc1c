#include "SoakCoverage.h"

namespace battle_soak {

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

} // namespace battle_soak
