/*
 * Saves, loads, exports and imports tanks by letting UnitDesc do its part and then adding the
 * track particle system. The archive item and the Lua key share the name "TrackParticles", but
 * they are declared separately, so a new field needs an entry in both.
 */
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

template <class Archive>
void TankDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<UnitDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "TrackParticles", TrackParticles);
}

HV3_INSTANTIATE_SERIALIZE(TankDesc)

namespace {

const lua_fields::Fields<TankDesc>& TankLuaFields() {
    using namespace lua_fields;
    static const Fields<TankDesc> fields = {
        Value("TrackParticles", &TankDesc::TrackParticles),
    };
    return fields;
}

} // namespace

int TankDesc::ExportToLua(Lua& lua, const std::wstring& fileName) {
    const int result = UnitDesc::ExportToLua(lua, fileName);
    // Without a table from the unit part there is nothing to add the key to.
    if (result != 1) return result;
    TankLuaFields().Export(lua, *this);
    return result;
}

void TankDesc::ImportFromLua(Lua& lua) {
    UnitDesc::ImportFromLua(lua);
    // The desc's table is expected at stack index 1, the first argument.
    TankLuaFields().Import(lua, 1, *this);
}

} // namespace objects
