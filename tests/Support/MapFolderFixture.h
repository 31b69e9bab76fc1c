#pragma once
// The hand-made map folder of tests/data/map/folder, decoded into a folder of a test's own.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "Support/HexText.h"
#include "Support/TempDir.h"

namespace testing_support {

// Every "<name>.hex" of the fixture becomes the file <name> below dir, sub-folders alike.
inline void MakeMapFolder(const std::filesystem::path& dir) {
    const std::filesystem::path source =
        std::filesystem::path(HV3_TEST_DATA_DIR) / "map" / "folder";
    if (!std::filesystem::is_directory(source)) throw std::runtime_error("missing map folder");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".hex") continue;
        const std::filesystem::path relative = std::filesystem::relative(entry.path(), source);
        const std::string name = relative.string();
        const std::string bytes = DecodeHexText(ReadFileBytes(entry.path()), name);
        WriteFileBytes(dir / relative.parent_path() / relative.stem(), bytes);
    }
}

} // namespace testing_support
