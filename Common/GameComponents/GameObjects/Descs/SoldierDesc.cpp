/*
 * Stores a soldier desc, exchanges it with Lua and looks up the model's animation tracks and
 * damage zones. Serialization and script exchange treat the UnitDesc part first, then the
 * soldier's own fields and the nested sapper data. BindModel runs after the desc is loaded and
 * fills the index arrays, which are mostly laid out by posture and use the names in the Postures
 * table. Those arrays are not stored, so they have to be bound again for each loaded desc.
 */
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescLuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"
#include "Common/GameComponents/Models/Model.h"

#include <boost/format.hpp>
#include <boost/serialization/base_object.hpp>

namespace objects {

template <class Archive>
void SoldierDesc::MineDisarmChance::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "TankDisarmChance", TankDisarmChance);
    Item(ar, "PersonnelDisarmChance", PersonnelDisarmChance);
}

template <class Archive>
void SoldierDesc::SapperDescription::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    // Both times pass through the tick helper, as they are kept in ticks but shown in seconds
    // outside; a plain Item here would change the unit in the file.
    TicksItem(ar, "MineScanTime", MineScanTime);
    TicksItem(ar, "SetMineTime", SetMineTime);
    Item(ar, "MineScanRadius", MineScanRadius);
    Item(ar, "MineAmmoIndex", MineAmmoIndex);
    Item(ar, "MineAmmoAmount", MineAmmoAmount);
    NarrowItem(ar, "MineDescName", MineDescName);
    // The item carries the name of the struct type, not of the DisarmChance field; the script key
    // below uses the same name.
    Item(ar, "MineDisarmChance", DisarmChance);
}

HV3_INSTANTIATE_SERIALIZE(SoldierDesc::MineDisarmChance)
HV3_INSTANTIATE_SERIALIZE(SoldierDesc::SapperDescription)

template <class Archive>
void SoldierDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<UnitDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "Experience", Experience);
    // Item and field names differ here and for FirePosition, which fills Position. The strings are
    // the stored format, so renaming a field must leave them alone.
    Item(ar, "SoldierType", Type);
    Item(ar, "CanBeCrew", CanBeCrew);
    Item(ar, "CanBePilot", CanBePilot);
    Item(ar, "SapperDesc", SapperDesc);
    Item(ar, "FirePosition", Position);
    TicksItem(ar, "ChangePositionTime", ChangePositionTime);
    Item(ar, "BinocularDistance", BinocularDistance);
    // Kept in radians in memory, hence the angle helper in place of a plain Item.
    AngleItem(ar, "BinocularSector", BinocularSector);
}

HV3_INSTANTIATE_SERIALIZE(SoldierDesc)

namespace {

const lua_fields::Fields<SoldierDesc>& SoldierLuaFields() {
    using namespace lua_fields;
    using namespace desc_lua;
    using Desc = SoldierDesc;
    using Sapper = SoldierDesc::SapperDescription;
    using Chance = SoldierDesc::MineDisarmChance;
    // The nested lists mirror the nested structs: the disarm chances sit in a table inside the
    // sapper table. Type has no entry, so these fields neither export it nor change it on import.
    static const Fields<Desc> fields = {
        Value("CanBeCrew", &Desc::CanBeCrew),
        Value("CanBePilot", &Desc::CanBePilot),
        Value("Experience", &Desc::Experience),
        Value("FirePosition", &Desc::Position),
        Value<Seconds>("ChangePositionTime", &Desc::ChangePositionTime),
        Value("BinocularDistance", &Desc::BinocularDistance),
        Value<MarkedDegrees>("BinocularSector", &Desc::BinocularSector),
        Table("SapperDescription", &Desc::SapperDesc,
              Fields<Sapper>{
                  Value<Seconds>("MineScanTime", &Sapper::MineScanTime),
                  Value<Seconds>("SetMineTime", &Sapper::SetMineTime),
                  Value("MineScanRadius", &Sapper::MineScanRadius),
                  Value("MineAmmoIndex", &Sapper::MineAmmoIndex),
                  Value("MineAmmoAmount", &Sapper::MineAmmoAmount),
                  Value("MineDescName", &Sapper::MineDescName),
                  Table("MineDisarmChance", &Sapper::DisarmChance,
                        Fields<Chance>{
                            Value("TankDisarmChance", &Chance::TankDisarmChance),
                            Value("PersonnelDisarmChance", &Chance::PersonnelDisarmChance),
                        }),
              }),
    };
    return fields;
}

// Each track of the list by name, in order.
template <std::size_t Count>
void FindSoldierTracks(const models::Model& model, int (&tracks)[Count],
                       const wchar_t* const (&names)[Count]) {
    // Count is deduced from both arrays, so a name list whose length differs from the track array
    // does not compile.
    for (std::size_t i = 0; i < Count; ++i)
        tracks[i] = GameObjectDesc::FindAnimationTrack(model, names[i]);
}

// One track per posture: the prefix followed by the posture's suffix ("move_walking" ...).
void FindSoldierPostureTracks(const models::Model& model, int (&tracks)[SoldierTypes::MP_Count],
                              const std::wstring& prefix) {
    // The track index equals the posture value, so the order of the Postures table decides which
    // slot a name fills.
    for (int posture = 0; posture < SoldierTypes::MP_Count; ++posture)
        tracks[posture] = GameObjectDesc::FindAnimationTrack(
            model, prefix + SoldierTypes::Postures[posture].TrackSuffix);
}

} // namespace

int SoldierDesc::ExportToLua(Lua& lua, const std::wstring& fileName) {
    const int result = UnitDesc::ExportToLua(lua, fileName);
    // The soldier's keys are added only after a base export that returned 1; any other result is
    // passed on as it is.
    if (result != 1) return result;
    SoldierLuaFields().Export(lua, *this);
    return result;
}

void SoldierDesc::ImportFromLua(Lua& lua) {
    UnitDesc::ImportFromLua(lua);
    SoldierLuaFields().Import(lua, 1, *this);
}

void SoldierDesc::BindModel(const boost::intrusive_ptr<models::Model>& model) {
    // The base binding comes first, then the soldier's lookups overwrite their arrays in full, so
    // binding another model leaves no index from the previous one.
    UnitDesc::BindModel(model);
    for (int posture = 0; posture < MP_Count; ++posture) {
        const wchar_t* zone = Postures[posture].DamageZone;
        PostureDamageZones[posture] = model->FindDamageZoneIndex(zone);
        // A missing zone does not stop the binding: the slot stays -1 and the remaining postures
        // are still looked up. Code that uses the zone has to allow for -1.
        if (PostureDamageZones[posture] == -1)
            debug::Log(boost::wformat(L"Incorrect damagezone(%s) for Model(%s)") % zone %
                       model->GetName());
    }
    BindIdleTracks(*model);
    BindAnimationTracks(*model);
}

// Looks up all numbered idle tracks of each posture first and counts the unbroken run afterwards.
// With tracks 01, 02 and 04 on the model, slots 0, 1 and 3 receive indices but the count is 2, so
// slot 3 is left out. Readers must stay below IdleTrackCounts, which may be 0 when a posture has
// no first track.
void SoldierDesc::BindIdleTracks(const models::Model& model) {
    for (int posture = 0; posture < MP_Count; ++posture) {
        // The count is reset because the loop below only ever increases it; a second binding would
        // otherwise continue from the old value.
        IdleTrackCounts[posture] = 0;
        for (int i = 0; i < kIdleTrackCount; ++i) {
            // Slot 0 takes the number 01 and slot 4 the number 05. This uses the posture's
            // IdleName, whereas the other posture tracks use TrackSuffix.
            const std::wstring name =
                (boost::wformat(L"%s_idle_%02d") % Postures[posture].IdleName % (i + 1)).str();
            IdleTracks[posture][i] = FindAnimationTrack(model, name);
        }
        // Idle tracks are numbered without gaps: the list ends at the first one missing.
        while (IdleTrackCounts[posture] < kIdleTrackCount &&
               IdleTracks[posture][IdleTrackCounts[posture]] != -1)
            ++IdleTrackCounts[posture];
    }
}

// Looks up the other tracks by fixed names or by a prefix joined to the posture's suffix. Missing
// tracks raise no error here and leave -1 in their slot, so each user of a track has to check for
// it.
void SoldierDesc::BindAnimationTracks(const models::Model& model) {
    FindSoldierPostureTracks(model, MoveTracks, L"move_");
    FindSoldierPostureTracks(model, MoveToIdleTracks, L"movetoidle_");
    FindSoldierPostureTracks(model, AimTracks, L"aim_");
    FindSoldierPostureTracks(model, FireTracks, L"fire_");
    FindSoldierPostureTracks(model, DeathTracks, L"death_");
    for (int posture = 0; posture < MP_Count; ++posture) {
        // Secondary fire needs two tracks per posture, which the one-suffix helper cannot name.
        // For the suffix "walking" they are firesecondary_walking_first in slot 0 and
        // firesecondary_walking_second in slot 1.
        const std::wstring prefix = std::wstring(L"firesecondary_") + Postures[posture].TrackSuffix;
        SecondaryFireTracks[posture][0] = FindAnimationTrack(model, prefix + L"_first");
        SecondaryFireTracks[posture][1] = FindAnimationTrack(model, prefix + L"_second");
    }
    FindSoldierPostureTracks(model, BinocularTracks, L"binocular_");
    SupplyingTrack = FindAnimationTrack(model, L"supplying");
    FindSoldierPostureTracks(model, CureTracks, L"cure_");
    RefuelTrack = FindAnimationTrack(model, L"refuel");
    // This array has its own order, sitting then crawling, and must not be indexed by posture.
    static const wchar_t* const mineTracks[2] = {L"mine_sitting", L"mine_crawling"};
    FindSoldierTracks(model, MineTracks, mineTracks);
    // Three seats for each of three poses, so the slot is pose times 3 plus number minus 1:
    // cargo_sitting_02 is 1 * 3 + 1 = 4. Reordering the names would change which animation a seat
    // index selects.
    static const wchar_t* const seatTracks[kSeatTrackCount] = {
        L"cargo_standing_01", L"cargo_standing_02", L"cargo_standing_03",
        L"cargo_sitting_01",  L"cargo_sitting_02",  L"cargo_sitting_03",
        L"cargo_crawling_01", L"cargo_crawling_02", L"cargo_crawling_03"};
    FindSoldierTracks(model, SeatTracks, seatTracks);
}

} // namespace objects
