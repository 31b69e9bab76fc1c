#pragma once
// What a battle is made of: one row per kind of object the soak places, with the desc file the
// mission names. BattleWorld::WriteKinds writes the descs and their models into the data tree,
// which the built tool reads as well.
#include <cstdint>
#include <string>
#include <vector>

namespace battle_soak {

enum class Kind : std::int32_t {
    Rifleman,
    Sapper,
    Medic,
    Engineer,
    Crewman,
    Tank,
    Tractor,
    HitchGun,
    FieldGun,
    FuelTruck,
    RepairTruck,
    AmmoTruck,
    Ambulance,
    Engine,
    Wagon,
    Ferry,
    Harbor,
    Carrier,
    Airfield,
    Airplane,
    Fighter,
    Barn,
    Trench,
    Bridge,
    Mine,
    AmmoBox,
    FuelBox,
    Count
};

struct KindRow {
    Kind kind;
    const wchar_t* desc;
    const char* name;
};

// The rows, in the order of Kind.
const std::vector<KindRow>& KindRows();
const KindRow& RowOf(Kind kind);
// The row whose desc file is the name; null for none (a remains, a shell, a detonation).
const KindRow* RowOfDesc(const std::wstring& descName);

// The airplanes' icon: the airfields launch them by it.
constexpr std::int32_t kPlaneIcon = 4;
constexpr std::int32_t kFighterIcon = 5;

} // namespace battle_soak
