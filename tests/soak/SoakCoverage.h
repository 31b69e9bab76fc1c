#pragma once
// What the battles reached: counts by heading ("event", "death", "order started", ...) and item,
// summed over the seeds, and the summary printed at the end of a soak. A kind of order, death
// or removal no battle reached is a gap in what the soak can find.
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace battle_soak {

class SoakCoverage {
public:
    void Count(const std::string& heading, const std::string& item, std::int32_t count = 1) {
        counts_[heading][item] += count;
    }
    void Add(const std::string& heading, const std::map<std::string, std::int32_t>& counts) {
        for (const auto& [item, count] : counts)
            counts_[heading][item] += count;
    }
    std::int32_t Get(const std::string& heading, const std::string& item) const;
    // The items of the list that the heading never counted.
    std::vector<std::string> Missing(const std::string& heading,
                                     const std::vector<std::string>& items) const;
    void Print(std::ostream& out) const;
    // As lines "<heading>\t<item>\t<count>", and read back from them (adding up).
    void Write(std::ostream& out) const;
    void Read(std::istream& in);

private:
    std::map<std::string, std::map<std::string, std::int32_t>> counts_;
};

} // namespace battle_soak
