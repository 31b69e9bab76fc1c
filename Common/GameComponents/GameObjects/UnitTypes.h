#pragma once

namespace objects {

// The unit type codes 0..30 of descs and unit records, and their shared names, index = code.
inline constexpr int UnitTypeCount = 31;
extern const wchar_t* const UnitTypeNames[UnitTypeCount];

} // namespace objects
