/*
 * Holds the one table that gives unit type codes their text.
 */
#include "Common/GameComponents/GameObjects/UnitTypes.h"

namespace objects {

// Position is the code: "none" is 0, "tank" 16, "structure" 30. Inserting a name shifts those
// after it.
const wchar_t* const UnitTypeNames[UnitTypeCount] = {
    L"none",           L"undefined", L"artillery", L"mg",      L"firearm",       L"aa",
    L"mobile_aa",      L"field",     L"howitzer",  L"mortar",  L"coastal",       L"naval",
    L"rocketlauncher", L"soldier",   L"apc",       L"atg",     L"tank",          L"spg",
    L"truck",          L"jeep",      L"tanker",    L"service", L"train",         L"ship",
    L"boat",           L"submarine", L"plane",     L"house",   L"fortification", L"building",
    L"structure"};

} // namespace objects
