#pragma once
#include <cstdint>
#include <string>

namespace objects {

// The nations a player's Country names: 0 "unknown", 1 "germany", 2 "japan", 3 "usa", 4 "uk",
// 5 "ussr", 6 "italy", 7 "france". Sound schemes of voices and messages are chosen by these
// names ("<country>.<scheme>").
constexpr std::int32_t kCountryCount = 8;

// The name of the country; the empty name outside 0 .. 7.
const std::wstring& GetCountryName(std::int32_t country);

// The colours a player's Color names: 0 "random", 1 "blue", 2 "cyan", 3 "red", 4 "orange",
// 5 "yellow", 6 "violet", 7 "brown", 8 "white".
constexpr std::int32_t kPlayerColorCount = 9;

// The name of the colour; the empty name outside 0 .. 8.
const std::wstring& GetPlayerColorName(std::int32_t color);

} // namespace objects
