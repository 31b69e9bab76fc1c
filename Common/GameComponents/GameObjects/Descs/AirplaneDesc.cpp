/*
 * Moves an airplane's desc between its members, archives and Lua tables, and ties it to a model.
 * Each operation runs the unit desc's part first and then adds the airplane's own. Members hold
 * radians and rates per tick; conversion happens only at the edges, through the tagged Lua values
 * and through AngleItem and RateItem. The bound indices are not stored, so BindModel has to run
 * after loading, once the gun list is final.
 */
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescLuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"
#include "Common/GameComponents/Models/Model.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

namespace {

// "SlowdownDistance" is not shown.
const lua_fields::Fields<AirplaneDesc>& AirplaneLuaFields() {
    using namespace lua_fields;
    // Export and import both go through this one table, so a key added here works in both
    // directions.
    static const Fields<AirplaneDesc> fields = {
        Value<desc_lua::PerSecond>("HeightSpeed", &AirplaneDesc::HeightSpeed),
        Value<desc_lua::PerSecond>("HeightAcceleration", &AirplaneDesc::HeightAcceleration),
        Value<desc_lua::Degrees>("AssaultAngle", &AirplaneDesc::AssaultAngle),
        Value("AssaultMinHeight", &AirplaneDesc::AssaultMinHeight),
        Value("FlyingHeight", &AirplaneDesc::FlyingHeight),
        Table("FallSmoke", &AirplaneDesc::FallSmokeDesc, UnitDesc::ExhaustLuaFields()),
        Value("AirplaneType", &AirplaneDesc::AirplaneType),
        Value("ExplosionDescName", &AirplaneDesc::ExplosionDescName),
        Value("AccelerationSound", &AirplaneDesc::AccelerationSound),
        Value("SlowdownSound", &AirplaneDesc::SlowdownSound),
    };
    return fields;
}

} // namespace

// A dive of 25 degrees.
AirplaneDesc::AirplaneDesc() : AssaultAngle(0.1388889f * units::Pi) {}

template <class Archive>
void AirplaneDesc::serialize(Archive& ar, unsigned int) {
    // The base part comes first, and the items must be read in the order they were written.
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<UnitDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "ExplosionDescName", ExplosionDescName);
    Item(ar, "FallSmokeDesc", FallSmokeDesc);
    Item(ar, "AccelerationSound", AccelerationSound);
    Item(ar, "SlowdownSound", SlowdownSound);
    Item(ar, "FlyingHeight", FlyingHeight);
    // This distance travels through archives only, so an import from Lua leaves the value it had.
    Item(ar, "SlowdownDistance", SlowdownDistance);
    AngleItem(ar, "AssaultAngle", AssaultAngle);
    Item(ar, "AssaultMinHeight", AssaultMinHeight);
    RateItem(ar, "HeightSpeed", HeightSpeed);
    RateItem(ar, "HeightAcceleration", HeightAcceleration);
    Item(ar, "AirplaneType", AirplaneType);
}

HV3_INSTANTIATE_SERIALIZE(AirplaneDesc)

int AirplaneDesc::ExportToLua(Lua& lua, const std::wstring& fileName) {
    const int result = UnitDesc::ExportToLua(lua, fileName);
    // Any result but 1 goes back unchanged, before the airplane's keys are added.
    if (result != 1) return result;
    AirplaneLuaFields().Export(lua, *this);
    return 1;
}

void AirplaneDesc::ImportFromLua(Lua& lua) {
    UnitDesc::ImportFromLua(lua);
    AirplaneLuaFields().Import(lua, 1, *this);
}

void AirplaneDesc::BindModel(const boost::intrusive_ptr<models::Model>& model) {
    UnitDesc::BindModel(model);
    PropellerStartedGroup = model->FindGroupIndex(L"propeller_started");
    PropellerStoppedGroup = model->FindGroupIndex(L"propeller_stopped");
    WheelsGroup = model->FindGroupIndex(L"wheels");
    // The reset matters when a desc is bound again: without it, a list with no bomb gun would keep
    // the old index. The match is case-sensitive and may sit anywhere in the name, and the first
    // one wins: "mg", "bomb_rack", "bomb" give 1.
    BombGun = -1;
    const std::vector<GunDescriptor>& guns = Armament.GunDescs;
    for (std::size_t i = 0; i < guns.size(); ++i) {
        if (guns[i].Name.find(L"bomb") != std::wstring::npos) {
            BombGun = static_cast<int>(i);
            break;
        }
    }
}

} // namespace objects
