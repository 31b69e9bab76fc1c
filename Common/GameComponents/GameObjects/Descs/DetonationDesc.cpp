/*
 * Saves and loads a detonation's blast values and per-terrain effects, and exchanges the same
 * fields with Lua tables. In the Lua field list plain members are bound directly, TimeToLive
 * passes through a seconds conversion, and the terrain array uses a pair of hand-written
 * functions. Export and import let GameObjectDesc do its part first, whereas serialize leaves the
 * base class out.
 */
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescLuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

namespace objects {

template <class Archive>
void DetonationDesc::TerrainDescriptor::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    // The archive name differs from the Lua key, which is "Particles" for this same member.
    Item(ar, "ParticleSystems", ParticleSystems);
    Item(ar, "Sound", Sound);
    Item(ar, "DecalDescs", DecalDescs);
}

HV3_INSTANTIATE_SERIALIZE(DetonationDesc::TerrainDescriptor)

template <class Archive>
void DetonationDesc::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "Damage", Damage);
    Item(ar, "Radius", Radius);
    Item(ar, "ObjectParticles", ObjectParticles);
    Item(ar, "ObjectSound", ObjectSound);
    Item(ar, "DecalSize", DecalSize);
    Item(ar, "DecalSizeDispersion", DecalSizeDispersion);
    Item(ar, "Terrains", Terrains);
    // Written as seconds: at 10 ticks per second, 25 ticks are stored as 2.5 and read back as 25.
    TicksItem(ar, "TimeToLive", TimeToLive);
}

HV3_INSTANTIATE_SERIALIZE(DetonationDesc)

namespace {

const lua_fields::Fields<DetonationDesc::TerrainDescriptor>& DetonationTerrainLuaFields() {
    using lua_fields::Value;
    using Terrain = DetonationDesc::TerrainDescriptor;
    static const lua_fields::Fields<Terrain> fields = {
        Value("Particles", &Terrain::ParticleSystems),
        Value("DecalDescs", &Terrain::DecalDescs),
        Value("Sound", &Terrain::Sound),
    };
    return fields;
}

void PushDetonationTerrains(Lua& lua, const DetonationDesc& desc) {
    lua.CreateTable(static_cast<int>(DetonationDesc::TerrainCount), 0);
    for (std::size_t i = 0; i < DetonationDesc::TerrainCount; ++i) {
        // Push leaves the entry's table on top, which puts the outer table at -2. RawSetI takes
        // the entry off again, so the outer table is on top at the end.
        DetonationTerrainLuaFields().Push(lua, desc.Terrains[i]);
        lua.RawSetI(static_cast<int>(i), -2);
    }
}

void TakeDetonationTerrains(Lua& lua, DetonationDesc& desc) {
    // Without a table on top, the desc keeps the terrain entries it has.
    if (!lua.IsTable(-1)) return;
    const int terrains = lua.GetTop();
    for (std::size_t i = 0; i < DetonationDesc::TerrainCount; ++i) {
        lua.RawGetI(static_cast<int>(i), terrains);
        // A gap does not end the loop, unlike in the list readers of DescLuaFields.cpp: with
        // tables at the keys 0 and 12 only, both are read and the entries between keep their
        // values.
        if (lua.IsTable(-1)) DetonationTerrainLuaFields().Import(lua, -1, desc.Terrains[i]);
        lua.Pop(1);
    }
}

const lua_fields::Fields<DetonationDesc>& DetonationLuaFields() {
    using namespace lua_fields;
    using Desc = DetonationDesc;
    static const Fields<Desc> fields = {
        Value("Damage", &Desc::Damage),
        Value("Radius", &Desc::Radius),
        Value("DecalSize", &Desc::DecalSize),
        Value("DecalSizeDispersion", &Desc::DecalSizeDispersion),
        Value("ObjectParticles", &Desc::ObjectParticles),
        Value("ObjectSound", &Desc::ObjectSound),
        Custom<Desc>("Terrains", &PushDetonationTerrains, &TakeDetonationTerrains),
        Value<desc_lua::Seconds>("TimeToLive", &Desc::TimeToLive),
    };
    return fields;
}

} // namespace

int DetonationDesc::ExportToLua(Lua& lua, const std::wstring& fileName) {
    const int result = GameObjectDesc::ExportToLua(lua, fileName);
    // The detonation's fields are exported only after the base has reported 1.
    if (result != 1) return result;
    DetonationLuaFields().Export(lua, *this);
    return 1;
}

void DetonationDesc::ImportFromLua(Lua& lua) {
    GameObjectDesc::ImportFromLua(lua);
    DetonationLuaFields().Import(lua, 1, *this);
}

} // namespace objects
