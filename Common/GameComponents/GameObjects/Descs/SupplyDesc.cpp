/*
 * Saves, loads, exports, imports and binds supply depots. Each of these operations runs the
 * StandingObjectDesc step first and then adds the depot's own share. The explosion desc name
 * travels through the archive and Lua, while the box stacks are taken from the model at binding
 * and depend on SupplyType, which must be set by then.
 */
#include "Common/GameComponents/GameObjects/Descs/SupplyDesc.h"

#include <boost/format.hpp>
#include <boost/serialization/base_object.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"
#include "Common/GameComponents/Models/Model.h"

namespace objects {

namespace {

const lua_fields::Fields<SupplyDesc>& SupplyLuaFields() {
    static const lua_fields::Fields<SupplyDesc> fields = {
        lua_fields::Value("DieExplosionDesc", &SupplyDesc::DieExplosionDesc),
    };
    return fields;
}

// Depots whose boxes follow their stock: fuel (1) and ammunition (3).
bool SupplyHasBoxes(int supplyType) {
    return supplyType == 1 || supplyType == 3;
}

} // namespace

template <class Archive>
void SupplyDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp(
        "BaseType", boost::serialization::base_object<StandingObjectDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "DieExplosionDesc", DieExplosionDesc);
}

HV3_INSTANTIATE_SERIALIZE(SupplyDesc)

int SupplyDesc::ExportToLua(Lua& lua, const std::wstring& fileName) {
    const int result = StandingObjectDesc::ExportToLua(lua, fileName);
    // Only a result of 1 means there is a table to extend; any other result goes back to the
    // caller unchanged.
    if (result != 1) return result;
    SupplyLuaFields().Export(lua, *this);
    return 1;
}

void SupplyDesc::ImportFromLua(Lua& lua) {
    StandingObjectDesc::ImportFromLua(lua);
    SupplyLuaFields().Import(lua, 1, *this);
}

void SupplyDesc::BindModel(const boost::intrusive_ptr<models::Model>& model) {
    StandingObjectDesc::BindModel(model);
    if (AllGroup < 0) AllGroup = model->FindGroupIndex(L"part_a");
    // Other depot types keep BoxStageCount and BoxGroups as they are.
    if (!SupplyHasBoxes(SupplyType)) return;
    static const wchar_t* const kBoxNames[kBoxGroupCount] = {L"boxes_01", L"boxes_02", L"boxes_03",
                                                             L"boxes_04"};
    // Stacks count only in a row from the first: a missing one ends the search.
    int found = 0;
    // Clears the groups of an earlier binding, so that entries behind a gap read -1.
    for (int i = 0; i < kBoxGroupCount; ++i)
        BoxGroups[i] = -1;
    while (found < kBoxGroupCount) {
        BoxGroups[found] = model->FindGroupIndex(kBoxNames[found]);
        if (BoxGroups[found] < 0) break;
        ++found;
    }
    // With boxes_01, boxes_02 and boxes_04 the search stops at found = 2, which is logged, and
    // BoxStageCount keeps its former value.
    if (found == 1 || found == kBoxGroupCount) {
        BoxStageCount = found;
    } else {
        debug::Log(boost::wformat(L"Incorrect boxes for model(%s)") % ModelFile);
    }
}

} // namespace objects
