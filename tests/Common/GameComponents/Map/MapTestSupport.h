#pragma once
// Map parameters for one test, and patch archives in memory.
#include <cctype>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/EngineArchiveTypes.h"
#include "Common/GameComponents/Map/MapArchiveTypes.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Support/HexText.h"
#include "Support/TempDir.h"

namespace map_test {

// Sets the process-wide map parameters (derived values updated) and restores the previous
// ones, derived values included, when it goes.
class ScopedMapParameters {
public:
    explicit ScopedMapParameters(const map::MapInfoData& data) : saved_(map::MapInfo::Instance()) {
        map::MapInfo::Instance().SetData(data);
        map::MapInfo::Instance().UpdateDerived();
    }
    ScopedMapParameters() : ScopedMapParameters(map::MapInfoData{}) {}
    ~ScopedMapParameters() { map::MapInfo::Instance() = saved_; }
    ScopedMapParameters(const ScopedMapParameters&) = delete;
    ScopedMapParameters& operator=(const ScopedMapParameters&) = delete;

private:
    map::MapInfo saved_;
};

// Small patches: 8 m wide with a relief step of 4 (5 stored samples per side, 3 inner), on a
// map of 32 m.
inline map::MapInfoData SmallPatches() {
    map::MapInfoData data;
    data.MapSize = 32.0f;
    data.PatchSize = 8.0f;
    data.ReliefDetail = 4.0f;
    data.TerrainDetail = 1.0f;
    return data;
}

// The world point in the middle of visibility cell (column, row) of a map of that size: cells
// are 4 m wide, with a border of one cell around the map.
inline math::vec3 VisibilityCellPoint(float mapSize, int column, int row, float y = 0.0f) {
    const float half = mapSize / 2.0f;
    return math::vec3(float(column - 1) * 4.0f + 2.0f - half, y,
                      float(row - 1) * 4.0f + 2.0f - half);
}

inline void EnsureRegistered() {
    // Patches hold textures: their creation data are the engine's classes.
    static const bool registered =
        (render::RegisterArchiveTypes(), map::RegisterArchiveTypes(), true);
    (void)registered;
}

// A whole binary archive written by write and read by read.
template <class Write>
std::string WriteBinary(const Write& write) {
    EnsureRegistered();
    std::ostringstream out;
    {
        poly::BinaryOArchive archive(out);
        write(archive);
    }
    return out.str();
}

template <class Read>
void ReadBinary(const std::string& bytes, const Read& read) {
    EnsureRegistered();
    poly::BinaryIArchive archive(bytes.data(), bytes.size());
    read(archive);
}

// The bytes of a fixture of tests/data/map/ written as hex text (pairs of hex digits,
// "quoted" ASCII runs, # comments to the end of the line).
inline std::string ReadHexFixture(const std::string& name) {
    const std::string text =
        testing_support::ReadFileBytes(std::string(HV3_TEST_DATA_DIR) + "/map/" + name);
    if (text.empty()) throw std::runtime_error("missing fixture " + name);
    return testing_support::DecodeHexText(text, name);
}

// Every proper prefix of a file: each must be refused.
inline std::vector<std::string> Truncations(const std::string& bytes) {
    std::vector<std::string> out;
    for (std::size_t n = 0; n < bytes.size(); ++n)
        out.push_back(bytes.substr(0, n));
    return out;
}

} // namespace map_test

namespace map_test {

// The parameters of the terrain fixtures: a map of 64 m in patches of 8 m, relief samples
// every 4 m (5 stored per side, 3 inner), terrain cells of 2 m (4 x 4 texels per patch, the
// patch over texels 1 .. 3), precomputed heights every metre (9 x 9).
inline map::MapInfoData TerrainPatches() {
    map::MapInfoData data;
    data.MapSize = 64.0f;
    data.PatchSize = 8.0f;
    data.ReliefDetail = 4.0f;
    data.TerrainDetail = 2.0f;
    return data;
}

} // namespace map_test
