/*
 * Saves and loads a towed gun's fields, copies two of them to and from a Lua table, and looks up
 * two animation tracks when a model is bound. Serializing, export, import and binding each let
 * UnitDesc do its part first and then add the cannon's own. The track indices are not serialized,
 * so a loaded desc has them at -1 until BindModel runs.
 */
#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"
#include "Common/GameComponents/Models/Model.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

template <class Archive>
void CannonDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<UnitDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "DeadAnimation", DeadAnimation);
    Item(ar, "MinDragging", MinDragging);
    Item(ar, "DraggingRange", DraggingRange);
}

HV3_INSTANTIATE_SERIALIZE(CannonDesc)

namespace {

const lua_fields::Fields<CannonDesc>& CannonLuaFields() {
    using namespace lua_fields;
    static const Fields<CannonDesc> fields = {
        Value("MinDragging", &CannonDesc::MinDragging),
        Value("DraggingRange", &CannonDesc::DraggingRange),
    };
    return fields;
}

} // namespace

int CannonDesc::ExportToLua(Lua& lua, const std::wstring& fileName) {
    const int result = UnitDesc::ExportToLua(lua, fileName);
    // Any result other than 1 goes straight back to the caller, with no cannon field exported.
    if (result != 1) return result;
    CannonLuaFields().Export(lua, *this);
    return result;
}

void CannonDesc::ImportFromLua(Lua& lua) {
    UnitDesc::ImportFromLua(lua);
    // Index 1 is the bottom of the Lua stack, so the table to read must lie there.
    CannonLuaFields().Import(lua, 1, *this);
}

void CannonDesc::BindModel(const boost::intrusive_ptr<models::Model>& model) {
    UnitDesc::BindModel(model);
    MarchToBattleTrack = FindAnimationTrack(*model, L"march_to_battle");
    BattleToMarchTrack = FindAnimationTrack(*model, L"battle_to_march");
}

} // namespace objects
