#include "Common/GameComponents/GameObjects/Descs/CargoDescription.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/Descs/DescLuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

namespace objects {

template <class Archive>
void CargoDescription::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "Locator", Locator);
    Item(ar, "Animation", Animation);
}

HV3_INSTANTIATE_SERIALIZE(CargoDescription)

void CargoDescription::WriteLua(Lua& lua) const {
    lua.CreateTable(0, 2);
    desc_lua::SetInteger(lua, "Locator", Locator);
    desc_lua::SetInteger(lua, "Animation", Animation);
}

void CargoDescription::ReadLua(Lua& lua, int tableIndex) {
    const int table = desc_lua::AbsoluteIndex(lua, tableIndex);
    desc_lua::GetInteger(lua, table, "Locator", Locator);
    desc_lua::GetInteger(lua, table, "Animation", Animation);
}

} // namespace objects
