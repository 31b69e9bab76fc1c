/*
 * Moves an effect's desc to and from archives and Lua: the archive form holds three items and
 * leaves out the rest of the common part, while the Lua form lets the base class handle its keys
 * first and then adds two more.
 */
#include "Common/GameComponents/GameObjects/Descs/EffectDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescLuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

namespace objects {

template <class Archive>
void EffectDesc::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "Sounds", Sounds);
    Item(ar, "ParticleSystems", ParticleSystems);
    TicksItem(ar, "TimeToLive", TimeToLive);
}

HV3_INSTANTIATE_SERIALIZE(EffectDesc)

namespace {

const lua_fields::Fields<EffectDesc>& EffectLuaFields() {
    using lua_fields::Value;
    // The Lua key is "Particles", though the archive calls the same member "ParticleSystems".
    static const lua_fields::Fields<EffectDesc> fields = {
        Value("Particles", &EffectDesc::ParticleSystems),
        Value<desc_lua::Seconds>("TimeToLive", &EffectDesc::TimeToLive),
    };
    return fields;
}

} // namespace

int EffectDesc::ExportToLua(Lua& lua, const std::wstring& fileName) {
    const int result = GameObjectDesc::ExportToLua(lua, fileName);
    // Any result but 1 from the base goes straight back, with no effect keys exported.
    if (result != 1) return result;
    EffectLuaFields().Export(lua, *this);
    return 1;
}

void EffectDesc::ImportFromLua(Lua& lua) {
    GameObjectDesc::ImportFromLua(lua);
    EffectLuaFields().Import(lua, 1, *this);
}

} // namespace objects
