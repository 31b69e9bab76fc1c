/*
 * Stores house settings, exchanges them with Lua and derives a house's damage zones from its
 * model. Archive and Lua handling each run the standing object's part first. Binding collects the
 * firing positions and the entrance, then makes one record per model damage zone: the zone's name
 * decides its kind, its frame and debris groups and its share of Health. The shares are split
 * among zones of a kind only after all zones are counted, so the work takes two passes. Health
 * must hold its final value before binding.
 */
#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescLuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"
#include "Common/GameComponents/Models/Model.h"

#include <boost/format.hpp>
#include <boost/serialization/base_object.hpp>

#include <algorithm>

namespace objects {

namespace {

// Models name their damage zones "damagezone_" followed by the zone's suffix.
constexpr std::size_t kHouseZonePrefixLength = 11;

// Shares of the house's health: the basement holds it whole, the interior a third, and the
// walls, corners and roofs hold theirs together.
constexpr float kHouseInteriorShare = 0.333f;
constexpr float kHouseWallShare = 0.7f;
constexpr float kHouseCornerShare = 0.3f;
constexpr float kHouseRoofShare = 0.01f;

// A key an older desc may hold: read into the field, never written.
template <class Conversion, class Held>
lua_fields::Field<HouseDesc> HouseReadOnlyKey(const char* key, Held HouseDesc::*member) {
    // Starts as an ordinary field, so reading and unit conversion work as usual, and then swaps
    // the write step for one that does nothing.
    lua_fields::Field<HouseDesc> field = lua_fields::Value<Conversion>(key, member);
    field.write = [](Lua&, const HouseDesc&) {};
    return field;
}

const lua_fields::Fields<HouseDesc>& HouseLuaFields() {
    using namespace lua_fields;
    using D = HouseDesc;
    // The order of entries matters where two keys fill the same member, as the two timeouts below
    // do.
    static const Fields<HouseDesc> fields = {
        Value("Garrison", &D::Garrison),
        Value("DestructionRules", &D::DestructionRules),
        Value("AdjustVisibilityRange", &D::AdjustVisibilityRange),
        // Read before the newer key, which wins when both are present.
        HouseReadOnlyKey<desc_lua::Seconds>("MicroAITimeout", &D::MicroAIMaxTimeout),
        Value<desc_lua::Seconds>("MicroAIMinTimeout", &D::MicroAIMinTimeout),
        Value<desc_lua::Seconds>("MicroAIMaxTimeout", &D::MicroAIMaxTimeout),
        Value("RoofBreakEffect", &D::RoofBreakEffect),
        Value("WallBreakEffect", &D::WallBreakEffect),
        Value("SmokeHouseEffect", &D::SmokeHouseEffect),
        Value("DeadDecal", &D::DeadDecal),
        Value("DamageToInside", &D::DamageToInside),
        Value("AshesPerHit", &D::AshesPerHit),
        Value("RadarRadius", &D::RadarRadius),
        Value<desc_lua::Degrees>("RadarSector", &D::RadarSector),
        Value("RadarAlarm", &D::RadarAlarm),
        Value("RadarAlarmVoice", &D::RadarAlarmVoice),
        Value("RadarAlarmShip", &D::RadarAlarmShip),
        Table("Armament", &D::Armament, ArmamentDesc::LuaFields()),
    };
    return fields;
}

// The kind, groups and full share of a zone from its suffix ("1", "1a", "roof", "basement").
HouseDesc::DamageZoneRecord ClassifyHouseZone(const std::wstring& suffix, float health) {
    // The order of the tests matters: "basement", "interior" and "roof" have a letter as second
    // character and would otherwise end up as corners. After them, "1" and "12" become "wall_1"
    // and "wall_12", while "1a" becomes "corner_1a". The size test also guards suffix[1], and it
    // makes an empty suffix a wall named "wall_". The health set here is the share of the whole
    // kind, not yet of one zone.
    HouseDesc::DamageZoneRecord zone;
    if (suffix == L"basement") {
        zone.Kind = HouseDesc::ZoneBasement;
        zone.Name = L"basement";
        zone.Health = health;
    } else if (suffix == L"interior") {
        zone.Kind = HouseDesc::ZoneInterior;
        zone.Name = L"interior";
        zone.Health = health * kHouseInteriorShare;
    } else if (suffix.compare(0, 4, L"roof") == 0) {
        zone.Kind = HouseDesc::ZoneRoof;
        zone.Name = suffix;
        zone.Health = health * kHouseRoofShare;
    } else if (suffix.size() < 2 || (suffix[1] >= L'0' && suffix[1] <= L'9')) {
        zone.Kind = HouseDesc::ZoneWall;
        zone.Name = L"wall_" + suffix;
        zone.Health = health * kHouseWallShare;
    } else {
        zone.Kind = HouseDesc::ZoneCorner;
        zone.Name = L"corner_" + suffix;
        zone.Health = health * kHouseCornerShare;
    }
    return zone;
}

} // namespace

HouseDesc::HouseDesc()
    : RoofBreakEffect(L"Effects/buildings/roof_break.dsc"),
      WallBreakEffect(L"Effects/buildings/stone_brick_big.dsc"),
      SmokeHouseEffect(L"Effects/smoke/house_bigger.dsc"), DeadDecal(L"spot_08.dcd") {}

template <class Archive>
void HouseDesc::serialize(Archive& ar, unsigned int) {
    // The base part stands first in the file, so it has to be read first as well.
    ar& boost::serialization::make_nvp(
        "BaseType", boost::serialization::base_object<StandingObjectDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "Armament", Armament);
    Item(ar, "Garrison", Garrison);
    Item(ar, "DestructionRules", DestructionRules);
    Item(ar, "AdjustVisibilityRange", AdjustVisibilityRange);
    Item(ar, "AlarmRange", AlarmRange);
    TicksItem(ar, "MicroAIMinTimeout", MicroAIMinTimeout);
    TicksItem(ar, "MicroAIMaxTimeout", MicroAIMaxTimeout);
    Item(ar, "RoofBreakEffect", RoofBreakEffect);
    Item(ar, "WallBreakEffect", WallBreakEffect);
    Item(ar, "SmokeHouseEffect", SmokeHouseEffect);
    Item(ar, "DeadDecal", DeadDecal);
    Item(ar, "DamageToInside", DamageToInside);
    Item(ar, "AshesPerHit", AshesPerHit);
    Item(ar, "RadarRadius", RadarRadius);
    AngleItem(ar, "RadarSector", RadarSector);
    Item(ar, "RadarAlarm", RadarAlarm);
    Item(ar, "RadarAlarmVoice", RadarAlarmVoice);
    Item(ar, "RadarAlarmShip", RadarAlarmShip);
}

HV3_INSTANTIATE_SERIALIZE(HouseDesc)

int HouseDesc::ExportToLua(Lua& lua, const std::wstring& fileName) {
    const int result = StandingObjectDesc::ExportToLua(lua, fileName);
    // The house keys are left out when the base reports anything but 1.
    if (result != 1) return result;
    HouseLuaFields().Export(lua, *this);
    return 1;
}

void HouseDesc::ImportFromLua(Lua& lua) {
    Lua::StackTopGuard guard(lua);
    StandingObjectDesc::ImportFromLua(lua);
    HouseLuaFields().Import(lua, 1, *this);
}

void HouseDesc::BindModel(const boost::intrusive_ptr<models::Model>& model) {
    StandingObjectDesc::BindModel(model);

    // A negative Garrison would turn into a huge size, hence the max. The reserve is only a hint:
    // the list grows past it if the model has more positions.
    FiringPositions.reserve(static_cast<std::size_t>(std::max(Garrison, 0)));
    FiringPositions.clear();
    for (std::size_t i = 0; i < model->Locators.size(); ++i) {
        // Compares just the first 20 characters, the length of the literal, so numbered names such
        // as "locator_fireposition_03" match too. What is kept is the index into the model's
        // locators, in model order.
        if (model->Locators[i].Name.compare(0, 20, L"locator_fireposition") == 0)
            FiringPositions.push_back(static_cast<std::int32_t>(i));
    }
    EntranceLocator = model->FindLocatorIndex(L"locator_entrance");

    // Replaces every old record, so binding again starts clean, and keeps DamageZones[i] in step
    // with the model's zone i.
    DamageZones.assign(model->DamageZones.size(), DamageZoneRecord());
    // Indexed by zone kind, so no kind may have a value above ZoneInterior.
    int counts[ZoneInterior + 1] = {};
    for (std::size_t i = 0; i < model->DamageZones.size(); ++i) {
        const std::wstring& modelName = model->DamageZones[i].Name;
        // A name no longer than the prefix leaves no suffix.
        const std::wstring suffix = modelName.size() > kHouseZonePrefixLength
                                        ? modelName.substr(kHouseZonePrefixLength)
                                        : std::wstring();
        DamageZoneRecord& zone = DamageZones[i];
        zone = ClassifyHouseZone(suffix, Health);
        zone.ModelZone = static_cast<std::int32_t>(i);
        // The frame group goes by the classified name, the debris by the bare suffix:
        // "damagezone_1a" looks for the groups "corner_1a" and "debris_1a" and the locator
        // "locator_debris_1a".
        zone.FrameGroup = model->FindGroupIndex(zone.Name);
        zone.DebrisGroup = model->FindGroupIndex(L"debris_" + suffix);
        zone.DebrisLocator = model->FindLocatorIndex(L"locator_debris_" + suffix);
        // A missing group is only logged. The zone stays in the list and counts towards its kind,
        // so users of FrameGroup must expect a negative index.
        if (zone.FrameGroup < 0)
            debug::Log(boost::wformat(L"Damagezone (%s) at model (%s) has no frame group") %
                       zone.Name % model->GetName());
        ++counts[zone.Kind];
    }

    // A lone zone carries the full health whatever its kind: at Health 1000 a single wall gets
    // 1000, not 700.
    if (DamageZones.size() == 1) {
        DamageZones.front().Health = Health;
        return;
    }
    // Walls, corners and roofs share their part of the health among themselves.
    for (DamageZoneRecord& zone : DamageZones) {
        // At Health 1000, four walls get 700 / 4 = 175 each and two corners 300 / 2 = 150 each.
        // The divisor cannot be zero, since the zone itself was counted. Basement and interior
        // zones keep their undivided share.
        if (zone.Kind == ZoneWall || zone.Kind == ZoneCorner || zone.Kind == ZoneRoof)
            zone.Health /= static_cast<float>(counts[zone.Kind]);
    }
}

} // namespace objects
