/*
 * Maps one turret to its archive items and to its Lua keys. The two lists cover the same seven
 * fields but are independent, so a new field has to be added to both. Angles and times pass
 * through converters on either path, while names and the locator go as they are.
 */
#include "Common/GameComponents/GameObjects/Descs/TurretDescriptor.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Lua/LuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescLuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

namespace objects {

// Pi to each side lets a new turret reach every bearing.
TurretDescriptor::TurretDescriptor() : TurnLeftAngle(units::Pi), TurnRightAngle(units::Pi) {}

template <class Archive>
void TurretDescriptor::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "Name", Name);
    Item(ar, "BaseLocator", BaseLocator);
    // A negative limit means no turn, so both limits use the marked converter, unlike
    // RotationSpeed below.
    MarkedAngleItem(ar, "TurnLeftAngle", TurnLeftAngle);
    MarkedAngleItem(ar, "TurnRightAngle", TurnRightAngle);
    AngleItem(ar, "RotationSpeed", RotationSpeed);
    TicksItem(ar, "WaitingCommandTime", WaitingCommandTime);
    Item(ar, "TurnTurretSound", TurnTurretSound);
}

HV3_INSTANTIATE_SERIALIZE(TurretDescriptor)

const lua_fields::Fields<TurretDescriptor>& TurretDescriptor::LuaFields() {
    using namespace lua_fields;
    using namespace desc_lua;
    using Turret = TurretDescriptor;
    // The sound's key is "TurnSound" here but "TurnTurretSound" in the archive.
    static const Fields<Turret> fields = {
        Value("Name", &Turret::Name),
        Value("BaseLocator", &Turret::BaseLocator),
        Value<MarkedDegrees>("TurnLeftAngle", &Turret::TurnLeftAngle),
        Value<MarkedDegrees>("TurnRightAngle", &Turret::TurnRightAngle),
        Value<Degrees>("RotationSpeed", &Turret::RotationSpeed),
        Value<Seconds>("WaitingCommandTime", &Turret::WaitingCommandTime),
        Value("TurnSound", &Turret::TurnTurretSound),
    };
    return fields;
}

} // namespace objects
