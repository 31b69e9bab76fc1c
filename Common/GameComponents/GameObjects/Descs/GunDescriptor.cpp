#include "Common/GameComponents/GameObjects/Descs/GunDescriptor.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/GameComponents/GameObjects/Descs/DescLuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

namespace objects {

template <class Archive>
void GunDescriptor::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "NameId", NameId);
    Item(ar, "Name", Name);
    Item(ar, "Caliber", Caliber);
    Item(ar, "Damage", Damage);
    Item(ar, "Accuracy", Accuracy);
    RateItem(ar, "Speed", Speed);
    Item(ar, "Particles", Particles);
    Item(ar, "DetonationDesc", DetonationDesc);
    Item(ar, "ShellDesc", ShellDesc);
    Item(ar, "Sound", Sound);
    Item(ar, "CanFireDirect", CanFireDirect);
    Item(ar, "CanFireBallistic", CanFireBallistic);
    Item(ar, "CanFireZenith", CanFireZenith);
    Item(ar, "DirectOrder", DirectOrder);
    Item(ar, "IsBazooka", IsBazooka);
    Item(ar, "TurretNumber", TurretNumber);
    Item(ar, "FireLocators", FireLocators);
    Item(ar, "BarrelLocator", BarrelLocator);
    Item(ar, "StockLocator", StockLocator);
    MarkedAngleItem(ar, "StockDirectAngle", StockDirectAngle);
    MarkedAngleItem(ar, "StockBallisticAngle", StockBallisticAngle);
    MarkedAngleItem(ar, "StockZenithAngle", StockZenithAngle);
    AngleItem(ar, "StockRotationSpeed", StockRotationSpeed);
    TicksItem(ar, "ReloadTime", ReloadTime);
    TicksItem(ar, "BurstReloadTime", BurstReloadTime);
    Item(ar, "BurstShots", BurstShots);
    Item(ar, "BurstDispersion", BurstDispersion);
    TicksItem(ar, "DelayTime", DelayTime);
    Item(ar, "RecoilSpeed", RecoilSpeed);
    Item(ar, "RecoilSpring", RecoilSpring);
    Item(ar, "DefaultFireType", DefaultFireType);
    Item(ar, "DirectDeadZone", DirectDeadZone);
    Item(ar, "DirectMaxRadius", DirectMaxRadius);
    Item(ar, "BallisticDeadZone", BallisticDeadZone);
    Item(ar, "BallisticMaxRadius", BallisticMaxRadius);
    Item(ar, "ZenithMaxRadius", ZenithMaxRadius);
    AngleItem(ar, "LeftFiringSector", LeftFiringSector);
    AngleItem(ar, "RightFiringSector", RightFiringSector);
    Item(ar, "UseAmmo", UseAmmo);
    Item(ar, "AmmoAmount", AmmoAmount);
    Item(ar, "RockPower", RockPower);
    Item(ar, "MinShooting", MinShooting);
    Item(ar, "ReloadTimeIncCoef", ReloadTimeIncCoef);
}

HV3_INSTANTIATE_SERIALIZE(GunDescriptor)

void GunDescriptor::WriteLua(Lua& lua) const {
    using namespace desc_lua;
    lua.CreateTable(0, 43);
    SetString(lua, "Name", Name);
    SetInteger(lua, "NameId", NameId);
    SetInteger(lua, "Turret", TurretNumber);
    PushIntegerList(lua, FireLocators);
    lua.SetField("FireLocators", -2);
    SetInteger(lua, "BarrelLocator", BarrelLocator);
    SetInteger(lua, "StockLocator", StockLocator);
    SetNumber(lua, "StockDirectAngle", units::MarkedAngleToDegrees(StockDirectAngle));
    SetNumber(lua, "StockBallisticAngle", units::MarkedAngleToDegrees(StockBallisticAngle));
    SetNumber(lua, "StockZenithAngle", units::MarkedAngleToDegrees(StockZenithAngle));
    SetNumber(lua, "StockRotationSpeed", units::RadiansToDegrees(StockRotationSpeed));
    SetNumber(lua, "ReloadTime", units::TicksToSeconds(ReloadTime));
    SetNumber(lua, "BurstReloadTime", units::TicksToSeconds(BurstReloadTime));
    SetNumber(lua, "DelayTime", units::TicksToSeconds(DelayTime));
    SetInteger(lua, "BurstShots", BurstShots);
    SetInteger(lua, "BurstDispersion", BurstDispersion);
    SetNumber(lua, "RecoilSpeed", RecoilSpeed);
    SetNumber(lua, "RecoilSpring", RecoilSpring);
    SetBoolean(lua, "CanFireDirect", CanFireDirect);
    SetBoolean(lua, "CanFireBallistic", CanFireBallistic);
    SetBoolean(lua, "CanFireZenith", CanFireZenith);
    SetBoolean(lua, "DirectOrder", DirectOrder);
    SetBoolean(lua, "IsBazooka", IsBazooka);
    SetInteger(lua, "DefaultFireType", DefaultFireType);
    SetNumber(lua, "DirectDeadZone", DirectDeadZone);
    SetNumber(lua, "DirectMaxRadius", DirectMaxRadius);
    SetNumber(lua, "BallisticDeadZone", BallisticDeadZone);
    SetNumber(lua, "BallisticMaxRadius", BallisticMaxRadius);
    SetNumber(lua, "ZenithMaxRadius", ZenithMaxRadius);
    SetNumber(lua, "LeftFiringSector", units::RadiansToDegrees(LeftFiringSector));
    SetNumber(lua, "RightFiringSector", units::RadiansToDegrees(RightFiringSector));
    SetInteger(lua, "UseAmmo", UseAmmo);
    SetInteger(lua, "AmmoAmount", AmmoAmount);
    SetNumber(lua, "Caliber", Caliber);
    SetNumber(lua, "Damage", Damage);
    SetNumber(lua, "Accuracy", Accuracy);
    SetNumber(lua, "Speed", units::PerTickToPerSecond(Speed));
    SetNumber(lua, "RockPower", RockPower);
    scripts::PushStringList(lua, Particles);
    lua.SetField("Particles", -2);
    SetString(lua, "DetonationDesc", DetonationDesc);
    SetString(lua, "ShellDesc", ShellDesc);
    SetString(lua, "Sound", Sound);
    SetInteger(lua, "MinShooting", MinShooting);
    SetNumber(lua, "ReloadTimeIncCoef", ReloadTimeIncCoef);
}

void GunDescriptor::ReadLua(Lua& lua, int tableIndex) {
    using namespace desc_lua;
    const int table = AbsoluteIndex(lua, tableIndex);
    GetString(lua, table, "Name", Name);
    GetInteger(lua, table, "NameId", NameId);
    GetInteger(lua, table, "Turret", TurretNumber);
    lua.GetField("FireLocators", table);
    ReadIntegerList(lua, -1, FireLocators);
    lua.Pop(1);
    GetInteger(lua, table, "BarrelLocator", BarrelLocator);
    GetInteger(lua, table, "StockLocator", StockLocator);
    if (float degrees; GetNumber(lua, table, "StockDirectAngle", degrees))
        StockDirectAngle = units::MarkedAngleToRadians(degrees);
    if (float degrees; GetNumber(lua, table, "StockBallisticAngle", degrees))
        StockBallisticAngle = units::MarkedAngleToRadians(degrees);
    if (float degrees; GetNumber(lua, table, "StockZenithAngle", degrees))
        StockZenithAngle = units::MarkedAngleToRadians(degrees);
    GetDegrees(lua, table, "StockRotationSpeed", StockRotationSpeed);
    GetTicks(lua, table, "ReloadTime", ReloadTime);
    GetTicks(lua, table, "BurstReloadTime", BurstReloadTime);
    GetTicks(lua, table, "DelayTime", DelayTime);
    GetInteger(lua, table, "BurstShots", BurstShots);
    GetInteger(lua, table, "BurstDispersion", BurstDispersion);
    GetNumber(lua, table, "RecoilSpeed", RecoilSpeed);
    GetNumber(lua, table, "RecoilSpring", RecoilSpring);
    GetBoolean(lua, table, "CanFireDirect", CanFireDirect);
    GetBoolean(lua, table, "CanFireBallistic", CanFireBallistic);
    GetBoolean(lua, table, "CanFireZenith", CanFireZenith);
    GetBoolean(lua, table, "DirectOrder", DirectOrder);
    GetBoolean(lua, table, "IsBazooka", IsBazooka);
    GetInteger(lua, table, "DefaultFireType", DefaultFireType);
    GetNumber(lua, table, "DirectDeadZone", DirectDeadZone);
    GetNumber(lua, table, "DirectMaxRadius", DirectMaxRadius);
    GetNumber(lua, table, "BallisticDeadZone", BallisticDeadZone);
    GetNumber(lua, table, "BallisticMaxRadius", BallisticMaxRadius);
    GetNumber(lua, table, "ZenithMaxRadius", ZenithMaxRadius);
    GetDegrees(lua, table, "LeftFiringSector", LeftFiringSector);
    GetDegrees(lua, table, "RightFiringSector", RightFiringSector);
    GetInteger(lua, table, "UseAmmo", UseAmmo);
    GetInteger(lua, table, "AmmoAmount", AmmoAmount);
    GetNumber(lua, table, "Caliber", Caliber);
    GetNumber(lua, table, "Damage", Damage);
    GetNumber(lua, table, "Accuracy", Accuracy);
    GetRate(lua, table, "Speed", Speed);
    GetNumber(lua, table, "RockPower", RockPower);
    // A single name stands for a list of one; any other value gives no particles.
    lua.GetField("Particles", table);
    if (lua.IsString(-1)) {
        Particles.assign(1, lua.ToString(-1));
    } else if (!scripts::ReadStringList(lua, Particles)) {
        Particles.clear();
    }
    lua.Pop(1);
    GetString(lua, table, "DetonationDesc", DetonationDesc);
    GetString(lua, table, "ShellDesc", ShellDesc);
    GetString(lua, table, "Sound", Sound);
    GetInteger(lua, table, "MinShooting", MinShooting);
    GetNumber(lua, table, "ReloadTimeIncCoef", ReloadTimeIncCoef);
}

} // namespace objects
