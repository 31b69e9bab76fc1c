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
    Warship,
    Submarine,
    Torpedo,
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

// Whether a battle's make-up may leave the kind out, or place it many times over, and whether
// scripts bring more of it into play. Kinds not
// listed are the core that fights in every battle (riflemen, tanks, the crews).
struct MakeupRow {
    Kind kind;
    bool optional;
    bool massable;
    // Whether a script spawns or creates it during the battle.
    bool spawned;
};
const std::vector<MakeupRow>& MakeupRows();

// What moves on the sea alone.
bool IsNavalKind(Kind kind);

// The blast a script sets off among the units.
constexpr const wchar_t* kBurstDesc = L"Detonations/burst.dsc";

// The airplanes' icon: the airfields launch them by it.
constexpr std::int32_t kPlaneIcon = 4;
constexpr std::int32_t kFighterIcon = 5;

} // namespace battle_soak
