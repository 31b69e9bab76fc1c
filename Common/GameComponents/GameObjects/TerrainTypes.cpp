/*
 * Defines the terrain names by code, so reordering them changes what each code means.
 */
#include "Common/GameComponents/GameObjects/TerrainTypes.h"

namespace objects {

const wchar_t* const TerrainTypeNames[TerrainTypeCount] = {
    L"No_pasaran", L"Heavy_going", L"Asphalt", L"Rut",  L"Sand",  L"Swampland", L"Dirt",
    L"Grass",      L"Stones",      L"Water",   L"Unit", L"House", L"AntiAir"};

} // namespace objects
