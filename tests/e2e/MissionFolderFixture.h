#pragma once
// Mission folders for end-to-end runs, written from parts: the hand-made map folder and the
// mission files of tests/data/mission/ ("<name>.hex" decoded, "<name>.xml" as it is). A test of
// another object kind adds its own objects fixture and names it in the parts.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "Support/FolderFiles.h"
#include "Support/HexText.h"
#include "Support/MapFolderFixture.h"
#include "Support/TempDir.h"

namespace e2e_testing {

struct MissionParts {
    // "mission.dat" from "<name>.hex"; empty: none. The default is a world with players, an
    // objective, a zone, a way point and a group, as a started mission saves it.
    std::string MissionFile = "mission-started";
    // "game.dat" of the older layout from "<name>.hex"; empty: none.
    std::string GameFile;
    // "objects.dat" from "<name>.hex"; empty: none.
    std::string BinaryObjects = "objects-two-triggers";
    // "edit/objects.xml" from "<name>.xml"; empty: none.
    std::string XmlObjects = "objects-two-triggers";
    // "script.lua" when not empty.
    std::string Script;
    // The map folder of tests/data/map/folder (its patches and "edit/heights/").
    bool Map = true;
};

// A fixture file of tests/data/mission/ by its file name: ".hex" files decoded.
inline std::string MissionFixtureBytes(const std::string& fileName) {
    const std::filesystem::path path =
        std::filesystem::path(HV3_TEST_DATA_DIR) / "mission" / fileName;
    const std::string text = testing_support::ReadFileBytes(path);
    if (text.empty()) throw std::runtime_error("missing fixture " + path.string());
    return path.extension() == ".hex" ? testing_support::DecodeHexText(text, fileName) : text;
}

inline void WriteMissionFolder(const std::filesystem::path& folder, const MissionParts& parts) {
    std::filesystem::create_directories(folder);
    if (parts.Map) testing_support::MakeMapFolder(folder);
    std::filesystem::create_directories(folder / "edit");
    auto write = [&](const std::string& file, const std::string& fixture) {
        if (!fixture.empty())
            testing_support::WriteFileBytes(folder / file, MissionFixtureBytes(fixture));
    };
    write("mission.dat", parts.MissionFile.empty() ? "" : parts.MissionFile + ".hex");
    write("game.dat", parts.GameFile.empty() ? "" : parts.GameFile + ".hex");
    write("objects.dat", parts.BinaryObjects.empty() ? "" : parts.BinaryObjects + ".hex");
    write("edit/objects.xml", parts.XmlObjects.empty() ? "" : parts.XmlObjects + ".xml");
    if (!parts.Script.empty()) testing_support::WriteFileBytes(folder / "script.lua", parts.Script);
}

// The folder listings, as the e2e tests compare them.
using testing_support::FolderDifferences;
using testing_support::ReadFolderFiles;

} // namespace e2e_testing
