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

} // namespace objects
