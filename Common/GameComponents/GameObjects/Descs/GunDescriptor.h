#pragma once

#include <string>
#include <vector>

namespace lua_fields {
template <class Record>
class Fields;
}

namespace objects {

// One gun of an armament. Times in ticks, angles in radians, speeds per tick; files and
// Lua tables show seconds, degrees and per second.
struct GunDescriptor {
    std::wstring Name;
    int NameId = -1;               // string-table id of the name
    int TurretNumber = -1;         // index into the turrets; -1: the unit itself turns to aim
    std::vector<int> FireLocators; // muzzles; the first is the fire origin
    int ReloadTime = 0;
    int BurstReloadTime = 0;
    int DelayTime = 0;
    int BurstShots = 1;
    int BurstDispersion = 0;
    int BarrelLocator = -1;
    float RecoilSpeed = 0.05f;
    float RecoilSpring = 100.0f;
    bool CanFireDirect = true;
    bool CanFireBallistic = false;
    bool CanFireZenith = false;
    bool DirectOrder = false;
    bool IsBazooka = false;
    int DefaultFireType = 0;
    float DirectDeadZone = 10.0f;
    float BallisticDeadZone = 100.0f;
    float DirectMaxRadius = 100.0f;
    float BallisticMaxRadius = 200.0f;
    float ZenithMaxRadius = 100.0f;
    int StockLocator = -1;
    float StockDirectAngle = 0.17453292f; // 10 degrees; < 0: none
    float StockBallisticAngle = -1.0f;
    float StockZenithAngle = -1.0f;
    float StockRotationSpeed = 0.0f;
    float LeftFiringSector = 0.0f;
    float RightFiringSector = 0.0f;
    int UseAmmo = 0; // 0 the first ammunition, 1 the second
    int AmmoAmount = 1;
    float Caliber = 0.0f;
    float Damage = 0.0f;
    float Accuracy = 0.0f;
    float Speed = 0.0f;
    float RockPower = 0.0f;
    std::vector<std::wstring> Particles;
    std::wstring DetonationDesc;
    std::wstring ShellDesc;
    std::wstring Sound;
    int MinShooting = 1;
    float ReloadTimeIncCoef = 0.0f;

    // The gun's keys in Lua tables, in file units.
    static const lua_fields::Fields<GunDescriptor>& LuaFields();

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects
