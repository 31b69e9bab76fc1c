/*
 * Stores a seat's locator and animation code in archives and binds the same two members, under the
 * same names, to keys of a Lua table.
 */
#include "Common/GameComponents/GameObjects/Descs/CargoDescription.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Lua/LuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

namespace objects {

template <class Archive>
void CargoDescription::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "Locator", Locator);
    Item(ar, "Animation", Animation);
}

HV3_INSTANTIATE_SERIALIZE(CargoDescription)

const lua_fields::Fields<CargoDescription>& CargoDescription::LuaFields() {
    using lua_fields::Value;
    // Built on the first call and shared by later ones, so the returned reference stays valid.
    static const lua_fields::Fields<CargoDescription> fields = {
        Value("Locator", &CargoDescription::Locator),
        Value("Animation", &CargoDescription::Animation),
    };
    return fields;
}

} // namespace objects
