#pragma once
// The files of a folder with their bytes, and what differs between two such listings.
#include <filesystem>
#include <map>
#include <string>

#include "Support/TempDir.h"

namespace testing_support {

// Every file below the folder, by its path relative to it, with its bytes.
inline std::map<std::string, std::string> ReadFolderFiles(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    if (!std::filesystem::is_directory(folder)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        files[std::filesystem::relative(entry.path(), folder).generic_string()] =
            ReadFileBytes(entry.path());
    }
    return files;
}

// The names of the files that differ between two listings (missing on a side, or other bytes),
// one per line with the first differing offset; empty when they are equal.
inline std::string FolderDifferences(const std::map<std::string, std::string>& actual,
                                     const std::map<std::string, std::string>& expected) {
    std::string report;
    auto a = actual.begin();
    auto e = expected.begin();
    while (a != actual.end() || e != expected.end()) {
        if (e == expected.end() || (a != actual.end() && a->first < e->first)) {
            report += "unexpected " + (a++)->first + "\n";
        } else if (a == actual.end() || e->first < a->first) {
            report += "missing " + (e++)->first + "\n";
        } else {
            if (a->second != e->second) {
                std::size_t at = 0;
                while (at < a->second.size() && at < e->second.size() &&
                       a->second[at] == e->second[at])
                    ++at;
                report += "differs " + a->first + " at byte " + std::to_string(at) + "\n";
            }
            ++a;
            ++e;
        }
    }
    return report;
}

} // namespace testing_support
