/*
 * Maps one gun's settings to archives and to Lua tables. Both forms cover the same members but are
 * listed separately, so a new member needs an entry in serialize and another in LuaFields. The
 * struct holds ticks, radians and per-tick speed, and the conversion happens at this boundary
 * through the item helper or the Value type chosen for each member. The two choices have to match,
 * or the same gun would read differently from a file and from Lua.
 */
#include "Common/GameComponents/GameObjects/Descs/GunDescriptor.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescLuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

namespace objects {

// One body serves reading and writing, so the order below is also the order of the items in the
// file. The keys are part of the file format: renaming a member is harmless, while changing its
// quoted key is not.
template <class Archive>
void GunDescriptor::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "NameId", NameId);
    Item(ar, "Name", Name);
    Item(ar, "Caliber", Caliber);
    Item(ar, "Damage", Damage);
    Item(ar, "Accuracy", Accuracy);
    // The shell's speed is held per tick and stored per second. RecoilSpeed further down takes a
    // plain Item and gets no such conversion.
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
    // Lua calls this member "Turret".
    Item(ar, "TurretNumber", TurretNumber);
    Item(ar, "FireLocators", FireLocators);
    Item(ar, "BarrelLocator", BarrelLocator);
    Item(ar, "StockLocator", StockLocator);
    // In the three stock angles a negative value means none, which is why they use the marked
    // conversion. A plain one would treat the default -1 as a real angle of about -57.3 degrees.
    // The default direct angle, 0.17453292 radians, appears as 10.
    MarkedAngleItem(ar, "StockDirectAngle", StockDirectAngle);
    MarkedAngleItem(ar, "StockBallisticAngle", StockBallisticAngle);
    MarkedAngleItem(ar, "StockZenithAngle", StockZenithAngle);
    // Converted as an angle only, the same choice as Degrees in the Lua list.
    AngleItem(ar, "StockRotationSpeed", StockRotationSpeed);
    // Reload, burst reload and delay times are whole ticks in memory and seconds outside.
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
    // The firing sectors are ordinary angles with no marker for none: 45 degrees in the file is
    // held as about 0.785 radians.
    AngleItem(ar, "LeftFiringSector", LeftFiringSector);
    AngleItem(ar, "RightFiringSector", RightFiringSector);
    Item(ar, "UseAmmo", UseAmmo);
    Item(ar, "AmmoAmount", AmmoAmount);
    Item(ar, "RockPower", RockPower);
    Item(ar, "MinShooting", MinShooting);
    Item(ar, "ReloadTimeIncCoef", ReloadTimeIncCoef);
}

// Needed because the template body is visible only in this .cpp.
HV3_INSTANTIATE_SERIALIZE(GunDescriptor)

const lua_fields::Fields<GunDescriptor>& GunDescriptor::LuaFields() {
    using namespace lua_fields;
    using namespace desc_lua;
    using Gun = GunDescriptor;
    // A function-local static: it is built on the first call, and the returned reference stays
    // valid until the program ends.
    static const Fields<Gun> fields = {
        Value("Name", &Gun::Name),
        Value("NameId", &Gun::NameId),
        Value("Turret", &Gun::TurretNumber),
        Value("FireLocators", &Gun::FireLocators),
        Value("BarrelLocator", &Gun::BarrelLocator),
        Value("StockLocator", &Gun::StockLocator),
        Value<MarkedDegrees>("StockDirectAngle", &Gun::StockDirectAngle),
        Value<MarkedDegrees>("StockBallisticAngle", &Gun::StockBallisticAngle),
        Value<MarkedDegrees>("StockZenithAngle", &Gun::StockZenithAngle),
        Value<Degrees>("StockRotationSpeed", &Gun::StockRotationSpeed),
        Value<Seconds>("ReloadTime", &Gun::ReloadTime),
        Value<Seconds>("BurstReloadTime", &Gun::BurstReloadTime),
        Value<Seconds>("DelayTime", &Gun::DelayTime),
        Value("BurstShots", &Gun::BurstShots),
        Value("BurstDispersion", &Gun::BurstDispersion),
        Value("RecoilSpeed", &Gun::RecoilSpeed),
        Value("RecoilSpring", &Gun::RecoilSpring),
        Value("CanFireDirect", &Gun::CanFireDirect),
        Value("CanFireBallistic", &Gun::CanFireBallistic),
        Value("CanFireZenith", &Gun::CanFireZenith),
        Value("DirectOrder", &Gun::DirectOrder),
        Value("IsBazooka", &Gun::IsBazooka),
        Value("DefaultFireType", &Gun::DefaultFireType),
        Value("DirectDeadZone", &Gun::DirectDeadZone),
        Value("DirectMaxRadius", &Gun::DirectMaxRadius),
        Value("BallisticDeadZone", &Gun::BallisticDeadZone),
        Value("BallisticMaxRadius", &Gun::BallisticMaxRadius),
        Value("ZenithMaxRadius", &Gun::ZenithMaxRadius),
        Value<Degrees>("LeftFiringSector", &Gun::LeftFiringSector),
        Value<Degrees>("RightFiringSector", &Gun::RightFiringSector),
        Value("UseAmmo", &Gun::UseAmmo),
        Value("AmmoAmount", &Gun::AmmoAmount),
        Value("Caliber", &Gun::Caliber),
        Value("Damage", &Gun::Damage),
        Value("Accuracy", &Gun::Accuracy),
        Value<PerSecond>("Speed", &Gun::Speed),
        Value("RockPower", &Gun::RockPower),
        // A single name stands for a list of one; any other value gives no particles.
        Custom<Gun>(
            "Particles", [](Lua& lua, const Gun& gun) { Push(lua, gun.Particles); },
            [](Lua& lua, Gun& gun) {
                // The string test comes first, so a bare name replaces the whole list with one
                // entry. When the value is neither a string nor a readable list, clearing removes
                // whatever the gun held before or a failed read left behind. Export pushes the
                // list itself, so a single name comes back out as a list of one.
                if (lua.IsString(-1))
                    gun.Particles.assign(1, lua.ToString(-1));
                else if (!Read(lua, gun.Particles))
                    gun.Particles.clear();
            }),
        Value("DetonationDesc", &Gun::DetonationDesc),
        Value("ShellDesc", &Gun::ShellDesc),
        Value("Sound", &Gun::Sound),
        Value("MinShooting", &Gun::MinShooting),
        Value("ReloadTimeIncCoef", &Gun::ReloadTimeIncCoef),
    };
    return fields;
}

} // namespace objects
