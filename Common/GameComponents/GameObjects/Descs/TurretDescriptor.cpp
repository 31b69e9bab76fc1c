#include "Common/GameComponents/GameObjects/Descs/TurretDescriptor.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/Descs/DescLuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

namespace objects {

TurretDescriptor::TurretDescriptor() : TurnLeftAngle(units::Pi), TurnRightAngle(units::Pi) {}

template <class Archive>
void TurretDescriptor::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "Name", Name);
    Item(ar, "BaseLocator", BaseLocator);
    MarkedAngleItem(ar, "TurnLeftAngle", TurnLeftAngle);
    MarkedAngleItem(ar, "TurnRightAngle", TurnRightAngle);
    AngleItem(ar, "RotationSpeed", RotationSpeed);
    TicksItem(ar, "WaitingCommandTime", WaitingCommandTime);
    Item(ar, "TurnTurretSound", TurnTurretSound);
}

HV3_INSTANTIATE_SERIALIZE(TurretDescriptor)

void TurretDescriptor::WriteLua(Lua& lua) const {
    using namespace desc_lua;
    lua.CreateTable(0, 7);
    SetString(lua, "Name", Name);
    SetInteger(lua, "BaseLocator", BaseLocator);
    SetNumber(lua, "TurnLeftAngle", units::MarkedAngleToDegrees(TurnLeftAngle));
    SetNumber(lua, "TurnRightAngle", units::MarkedAngleToDegrees(TurnRightAngle));
    SetNumber(lua, "RotationSpeed", units::RadiansToDegrees(RotationSpeed));
    SetNumber(lua, "WaitingCommandTime", units::TicksToSeconds(WaitingCommandTime));
    SetString(lua, "TurnSound", TurnTurretSound);
}

void TurretDescriptor::ReadLua(Lua& lua, int tableIndex) {
    using namespace desc_lua;
    const int table = AbsoluteIndex(lua, tableIndex);
    GetString(lua, table, "Name", Name);
    GetInteger(lua, table, "BaseLocator", BaseLocator);
    if (float degrees; GetNumber(lua, table, "TurnLeftAngle", degrees))
        TurnLeftAngle = units::MarkedAngleToRadians(degrees);
    if (float degrees; GetNumber(lua, table, "TurnRightAngle", degrees))
        TurnRightAngle = units::MarkedAngleToRadians(degrees);
    GetDegrees(lua, table, "RotationSpeed", RotationSpeed);
    GetTicks(lua, table, "WaitingCommandTime", WaitingCommandTime);
    GetString(lua, table, "TurnSound", TurnTurretSound);
}

} // namespace objects
