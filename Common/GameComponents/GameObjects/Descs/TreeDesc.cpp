/*
 * Saves, loads, exports, imports and binds trees. The crown level and the three effect names
 * travel through the archive and Lua on top of the standing part. The trunk and crown indices are
 * looked up again from the model at each binding. Binding also starts the preload of the touch
 * effect, so WaveEffect has to hold its final value before BindModel runs.
 */
#include "Common/GameComponents/GameObjects/Descs/TreeDesc.h"

#include <boost/serialization/base_object.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFields.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"
#include "Common/GameComponents/Models/Model.h"

namespace objects {

namespace {

const lua_fields::Fields<TreeDesc>& TreeLuaFields() {
    using lua_fields::Value;
    static const lua_fields::Fields<TreeDesc> fields = {
        Value("CrownLevel", &TreeDesc::CrownLevel),
        Value("WaveEffect", &TreeDesc::WaveEffect),
        Value("DestructionEffect", &TreeDesc::DestructionEffect),
        Value("LeavesEffect", &TreeDesc::LeavesEffect),
    };
    return fields;
}

} // namespace

// A fresh tree already names its three effects, so BindModel preloads the touch effect unless
// WaveEffect has been emptied since.
TreeDesc::TreeDesc()
    : WaveEffect(L"Effects/trees/green_tree_touch.dsc"),
      DestructionEffect(L"Effects/trees/tree.dsc"),
      LeavesEffect(L"Effects/trees/green_tree_splash.dsc") {}

template <class Archive>
void TreeDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp(
        "BaseType", boost::serialization::base_object<StandingObjectDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "CrownLevel", CrownLevel);
    Item(ar, "WaveEffect", WaveEffect);
    Item(ar, "DestructionEffect", DestructionEffect);
    Item(ar, "LeavesEffect", LeavesEffect);
}

HV3_INSTANTIATE_SERIALIZE(TreeDesc)

int TreeDesc::ExportToLua(Lua& lua, const std::wstring& fileName) {
    const int result = StandingObjectDesc::ExportToLua(lua, fileName);
    // The tree's keys are added only when the standing part reports its table with 1.
    if (result != 1) return result;
    TreeLuaFields().Export(lua, *this);
    return 1;
}

void TreeDesc::ImportFromLua(Lua& lua) {
    StandingObjectDesc::ImportFromLua(lua);
    TreeLuaFields().Import(lua, 1, *this);
}

void TreeDesc::BindModel(const boost::intrusive_ptr<models::Model>& model) {
    StandingObjectDesc::BindModel(model);
    // A model lacking one of these parts simply leaves -1 in that field; nothing is logged here,
    // and the four lookups do not depend on each other.
    TrunkGroup = model->FindGroupIndex(L"Trunk");
    CrownGroup = model->FindGroupIndex(L"Crown");
    TrunkDamageZone = model->FindDamageZoneIndex(L"damagezone_Trunk");
    CrownDamageZone = model->FindDamageZoneIndex(L"damagezone_Crown");
    // The touch effect is wanted at once when a unit brushes the tree.
    if (!WaveEffect.empty()) DescManager::Instance().PreloadDesc(WaveEffect);
}

} // namespace objects
