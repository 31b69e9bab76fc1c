/*
 * Moves a projectile's speed and trails between its fields, a serialization archive and a Lua
 * table. The serialize templates handle the archive, while export and import share one field list,
 * so each script key and its conversion are defined once. In every direction the GameObjectDesc
 * part comes before the projectile's own.
 */
#include "Common/GameComponents/GameObjects/Descs/ShellObjectDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescLuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

template <class Archive>
void ShellObjectDesc::TraceDescriptor::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "Locator", Locator);
    Item(ar, "ParticleSystem", ParticleSystem);
}

template <class Archive>
void ShellObjectDesc::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    ar& boost::serialization::make_nvp("GameObjectDesc",
                                       boost::serialization::base_object<GameObjectDesc>(*this));
    // Goes through the rate helper because the field counts per tick and the file per second; a
    // plain Item would store the raw tick value.
    RateItem(ar, "Speed", Speed);
    Item(ar, "Traces", Traces);
}

HV3_INSTANTIATE_SERIALIZE(ShellObjectDesc::TraceDescriptor)
HV3_INSTANTIATE_SERIALIZE(ShellObjectDesc)

namespace {

const lua_fields::Fields<ShellObjectDesc>& ShellLuaFields() {
    using namespace lua_fields;
    using Trace = ShellObjectDesc::TraceDescriptor;
    // Built on the first call and reused after that, so the reference returned stays valid for
    // later exports and imports.
    static const Fields<ShellObjectDesc> fields = {
        Value<desc_lua::PerSecond>("Speed", &ShellObjectDesc::Speed),
        TableList("Traces", &ShellObjectDesc::Traces,
                  Fields<Trace>{
                      Value("Name", &Trace::Name),
                      Value("Particles", &Trace::ParticleSystem),
                      Value("Locator", &Trace::Locator),
                  },
                  MissingList::Clear),
    };
    return fields;
}

} // namespace

int ShellObjectDesc::ExportToLua(Lua& lua, const std::wstring& fileName) {
    const int result = GameObjectDesc::ExportToLua(lua, fileName);
    // Any result but 1 goes back unchanged, and the projectile's keys are not exported.
    if (result != 1) return result;
    ShellLuaFields().Export(lua, *this);
    return 1;
}

void ShellObjectDesc::ImportFromLua(Lua& lua) {
    GameObjectDesc::ImportFromLua(lua);
    ShellLuaFields().Import(lua, 1, *this);
}

} // namespace objects
