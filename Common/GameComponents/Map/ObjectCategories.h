#pragma once
#include <cstdint>

namespace map {

// The object categories the map's own queries tell apart; the object classes take theirs from
// here.
constexpr std::int32_t kBridgeCategory = 3;
constexpr std::int32_t kTreeCategory = 6;

} // namespace map
