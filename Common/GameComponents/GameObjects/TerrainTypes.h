#pragma once

namespace objects {

// The terrain type codes 0..12 of descs and their shared names, index = code. Unit speeds and
// trails cover the first ten (the ground kinds, up to "Water"); detonations and bridge path
// surfaces cover all thirteen.
inline constexpr int TerrainTypeCount = 13;
inline constexpr int GroundTerrainTypeCount = 10;
extern const wchar_t* const TerrainTypeNames[TerrainTypeCount];

} // namespace objects
