/*
 * Carries a bridge's path surfaces and repair values through archives and Lua tables, and finds
 * the model group for its repaired look. Each operation lets the standing object's part run first.
 * The three surfaces share one record type and one table of Lua keys, and differ only in their
 * values. The repaired group is worked out again at each binding with health and is not stored.
 */
#include "Common/GameComponents/GameObjects/Descs/BridgeDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"
#include "Common/GameComponents/Models/Model.h"

#include <boost/format.hpp>
#include <boost/serialization/base_object.hpp>

namespace objects {

namespace {

// The three surfaces use this table, so a key added here appears in each of them.
const lua_fields::Fields<PathSurfaceDescriptor>& PathSurfaceLuaFields() {
    using lua_fields::Value;
    static const lua_fields::Fields<PathSurfaceDescriptor> fields = {
        Value("VehiclePassability", &PathSurfaceDescriptor::VehiclePassability),
        Value("HumanPassability", &PathSurfaceDescriptor::HumanPassability),
        Value("TerrainType", &PathSurfaceDescriptor::TerrainType),
        Value("Transparency", &PathSurfaceDescriptor::Transparency),
    };
    return fields;
}

const lua_fields::Fields<BridgeDesc>& BridgeLuaFields() {
    using lua_fields::Table;
    using lua_fields::Value;
    static const lua_fields::Fields<BridgeDesc> fields = {
        Table("PathSurfaceDescPassable", &BridgeDesc::PathSurfaceDescPassable,
              PathSurfaceLuaFields()),
        Table("PathSurfaceDescImpassable", &BridgeDesc::PathSurfaceDescImpassable,
              PathSurfaceLuaFields()),
        Table("PathSurfaceDescBroken", &BridgeDesc::PathSurfaceDescBroken, PathSurfaceLuaFields()),
        Value("AshesPerHit", &BridgeDesc::AshesPerHit),
        Value("SupplyRepairCost", &BridgeDesc::SupplyRepairCost),
        Value("FixedHealth", &BridgeDesc::FixedHealth),
    };
    return fields;
}

} // namespace

// The numbers are positional. Passable and impassable differ in the first two, 0 against 100; the
// broken surface shares the 100s but has 0 instead of 2 in third place.
BridgeDesc::BridgeDesc()
    : PathSurfaceDescPassable{0, 0, 2, 1.0f}, PathSurfaceDescImpassable{100, 100, 2, 1.0f},
      PathSurfaceDescBroken{100, 100, 0, 1.0f} {}

template <class Archive>
void BridgeDesc::serialize(Archive& ar, unsigned int) {
    // The order of the items is part of the stored format, the base part included, so reading has
    // to follow it.
    ar& boost::serialization::make_nvp(
        "BaseType", boost::serialization::base_object<StandingObjectDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "PathSurfaceDescPassable", PathSurfaceDescPassable);
    Item(ar, "PathSurfaceDescImpassable", PathSurfaceDescImpassable);
    Item(ar, "PathSurfaceDescBroken", PathSurfaceDescBroken);
    Item(ar, "AshesPerHit", AshesPerHit);
    Item(ar, "SupplyRepairCost", SupplyRepairCost);
    Item(ar, "FixedHealth", FixedHealth);
}

HV3_INSTANTIATE_SERIALIZE(BridgeDesc)

int BridgeDesc::ExportToLua(Lua& lua, const std::wstring& fileName) {
    const int result = StandingObjectDesc::ExportToLua(lua, fileName);
    // The bridge's keys are added only after a result of 1; any other result is handed on as it
    // is.
    if (result != 1) return result;
    BridgeLuaFields().Export(lua, *this);
    return 1;
}

void BridgeDesc::ImportFromLua(Lua& lua) {
    StandingObjectDesc::ImportFromLua(lua);
    // The keys are read from the table at stack index 1, so the base import must leave that table
    // in its place.
    BridgeLuaFields().Import(lua, 1, *this);
}

void BridgeDesc::BindModel(const boost::intrusive_ptr<models::Model>& model) {
    // This call has to come first, since the checks below read BodyGroup and BodyDestroyedGroup
    // without setting them.
    StandingObjectDesc::BindModel(model);
    // A bridge without health skips the checks and the search, so RepairedGroup keeps its earlier
    // value, -1 in a new desc.
    if (Health <= 0.0f) return;
    const std::wstring& name = model->GetName();
    // "boby" is the log's own spelling.
    if (BodyGroup < 0) debug::Log(boost::wformat(L"Model: %s has no frame (boby)") % name);
    if (BodyDestroyedGroup < 0)
        debug::Log(boost::wformat(L"Model: %s has no frame (body_destroyed)") % name);
    RepairedGroup = model->FindGroupIndex(L"body_fixed");
    if (RepairedGroup < 0) {
        debug::Log(boost::wformat(L"Model: %s has no frame (body_fixed)") % name);
        // The intact body stands in for the repaired one. If the model lacks both groups, the
        // index remains negative, so users of it must still allow for that.
        RepairedGroup = BodyGroup;
    }
}

} // namespace objects
