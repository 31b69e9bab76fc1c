/*
 * Stores a ship desc, exchanges it with Lua and ties it to its model. Archive and script code each
 * handle the UnitDesc part first and then the turrets and unload type. Binding looks up model
 * locators and groups by name and keeps their indices, so it depends on the turret list being
 * filled already and has to run again when that list changes.
 */
#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"
#include "Common/GameComponents/Models/Model.h"

#include <boost/format.hpp>

#include <boost/serialization/base_object.hpp>

namespace objects {

namespace {

const lua_fields::Fields<ShipDesc::ShipTurretDescriptor>& ShipTurretLuaFields() {
    using namespace lua_fields;
    using Turret = ShipDesc::ShipTurretDescriptor;
    // Only the desc name is listed, so an import sets no display name.
    static const Fields<Turret> fields = {Value("DescName", &Turret::DescName)};
    return fields;
}

const lua_fields::Fields<ShipDesc>& ShipLuaFields() {
    using namespace lua_fields;
    static const Fields<ShipDesc> fields = {
        Value("UnloadType", &ShipDesc::UnloadType),
        TableList("ShipTurrets", &ShipDesc::ShipTurrets, ShipTurretLuaFields(), MissingList::Clear),
    };
    return fields;
}

} // namespace

template <class Archive>
void ShipDesc::ShipTurretDescriptor::serialize(Archive& ar, unsigned int) {
    desc_serialization::Item(ar, "DescName", DescName);
}

HV3_INSTANTIATE_SERIALIZE(ShipDesc::ShipTurretDescriptor)

template <class Archive>
void ShipDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<UnitDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "ShipTurrets", ShipTurrets);
    Item(ar, "UnloadType", UnloadType);
}

HV3_INSTANTIATE_SERIALIZE(ShipDesc)

} // namespace objects

namespace objects {

int ShipDesc::ExportToLua(Lua& lua, const std::wstring& fileName) {
    const int result = UnitDesc::ExportToLua(lua, fileName);
    // A base export that does not return 1 ends here with its own result, before any ship key is
    // written.
    if (result != 1) return result;
    ShipLuaFields().Export(lua, *this);
    return 1;
}

void ShipDesc::ImportFromLua(Lua& lua) {
    UnitDesc::ImportFromLua(lua);
    ShipLuaFields().Import(lua, 1, *this);
}

void ShipDesc::BindModel(const boost::intrusive_ptr<models::Model>& model) {
    UnitDesc::BindModel(model);
    // Emptied first because the loop appends; otherwise a second binding would leave the old
    // indices in front and shift every turret.
    TurretLocators.clear();
    for (std::size_t i = 0; i < ShipTurrets.size(); ++i) {
        // Numbers start at 1 and are padded to two digits: turret 0 looks for
        // locator_turret_main_01, turret 11 for locator_turret_main_12.
        const std::wstring name =
            (boost::wformat(L"locator_turret_main_%02d") % static_cast<int>(i + 1)).str();
        const int locator = model->FindLocatorIndex(name);
        // A missing locator aborts the binding, so entry i of TurretLocators belongs to turret i
        // whenever the loop completes. After the throw the list holds only the turrets before the
        // failing one, and the trap groups and alternative locators keep their earlier values.
        if (locator == -1) throw COMMON_FAILURE(L"%s is absent in %s") % name % ModelFile;
        TurretLocators.push_back(locator);
    }
    Trap01Group = model->FindGroupIndex(L"trap_01");
    Trap02Group = model->FindGroupIndex(L"trap_02");
    // Absent locators are kept as -1 instead of being skipped, so the list has four entries after
    // binding and a position in it identifies the side.
    AltLocators.clear();
    for (const wchar_t* name :
         {L"locator_alt_front", L"locator_alt_back", L"locator_alt_left", L"locator_alt_right"})
        AltLocators.push_back(model->FindLocatorIndex(name));
}

bool ShipDesc::IsCarrier() const {
    return AirfieldSpawnLocator != -1 && AirfieldStartLocator != -1 && AirfieldEndLocator != -1;
}

} // namespace objects
