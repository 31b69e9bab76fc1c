#pragma once

#include "Common/GameComponents/GameObjects/Descs/GunDescriptor.h"
#include "Common/GameComponents/GameObjects/Descs/TurretDescriptor.h"

#include <string>
#include <vector>

namespace lua_fields {
template <class Record>
class Fields;
}

namespace objects {

// The weapons of a unit kind or a house: turrets, guns, the priority of each gun against
// each target type, ammunition capacities and firing coefficients. Gun and turret indices
// are positions in their lists, which keep their order for the desc's life.
class ArmamentDesc {
public:
    // Rows of the priority table once bound: one per desc target type 0..15.
    static constexpr std::size_t PriorityRows = 16;

    std::vector<TurretDescriptor> TurretDescs;
    std::vector<GunDescriptor> GunDescs;
    // Row per target type, one priority per gun in each row.
    std::vector<std::vector<float>> PriorityTable;
    int FiringTimeOut = 20; // ticks
    int NumberOfTries = 3;
    int Ammo1 = 0;
    int Ammo2 = 0;
    float DispersionDecCoef = 1.0f;
    float BurstReloadDecCoef = 1.0f;
    // Weight of a target by its desc target type in the micro-AI's choice.
    std::vector<float> TargetPriorities;
    // A soldier's aimed shot of its second gun becomes a grenade throw.
    bool GrenadeSecondaryFire = false;

    // The armament's keys in Lua tables, in file units. Reading replaces the turrets, the
    // guns and the priority table with what the table holds, none when it holds none.
    static const lua_fields::Fields<ArmamentDesc>& LuaFields();

    // Repairs a priority table with fewer than 16 rows (logged with the desc's name):
    // the rows present are kept and every added row gives each gun the priority 1.0.
    // Nothing to do without guns.
    void CheckPriorityArray(const std::wstring& descName);

    // The priority of a gun against a target type, and the weight of a target type: 1.0 for
    // entries a file leaves out, as the repaired table holds.
    float GetGunPriority(int targetType, int gun) const;
    float GetTargetPriority(int targetType) const;
    bool IsValidGunIndex(int index) const {
        return index >= 0 && static_cast<std::size_t>(index) < GunDescs.size();
    }

    // A desc without guns stores the empty gun list alone; the rest keeps its values.
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects
