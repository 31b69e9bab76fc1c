/*
 * Maps the part shared by all units to archives and Lua tables, and resolves names in the unit's
 * model to indices. Loading or importing fills the stored fields first; BindModel then derives the
 * rest from them and from the model, so it has to run after either. Archive items and Lua keys are
 * two separate lists whose names and coverage differ in places. The file-local helpers describe
 * the nested Lua tables, and the nested records have archive steps of their own. Model parts that
 * do not fit the naming scheme are logged, and binding goes on.
 */
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFields.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/DescLuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"
#include "Common/GameComponents/Models/Model.h"

#include <boost/format.hpp>
#include <boost/serialization/base_object.hpp>

#include <cmath>

namespace objects {

// Indexed by Voice, so the entries must stand in the order of the enum. Each string serves both as
// the archive item name and as the Lua key of its voice; renaming one changes both formats. An
// enum value added without a name here would leave a null pointer at the end of the array.
const char* const UnitDesc::AcknowledgeSound::Names[VoiceCount] = {"UnitSelected",
                                                                   "CommandAccepted",
                                                                   "CommandFailed",
                                                                   "CommandCanceled",
                                                                   "ShipStartMoving",
                                                                   "ShipStopMoving",
                                                                   "FireObjectAccepted",
                                                                   "FirePointAccepted",
                                                                   "PeriodicFire",
                                                                   "FireFailed",
                                                                   "TooClose",
                                                                   "TooFar",
                                                                   "InvalidTarget",
                                                                   "LowAmmo",
                                                                   "OutOfAmmo",
                                                                   "LowFuel",
                                                                   "OutOfFuel",
                                                                   "MineField",
                                                                   "TakeOff",
                                                                   "Landing",
                                                                   "Attack",
                                                                   "AirDamage",
                                                                   "AckDamage",
                                                                   "Damage",
                                                                   "CriticalDamage",
                                                                   "OutOfSpace",
                                                                   "BeginSupply",
                                                                   "EndSupply",
                                                                   "Idle",
                                                                   "EnemySighted",
                                                                   "EngineHit",
                                                                   "Immobilized"};

// The sequence in which serialize visits the voices, which differs from the enum's: LowFuel is the
// ninth item here but the sixteenth entry of Names. Every voice has to appear exactly once, since
// one left out would be neither saved nor loaded.
const UnitDesc::AcknowledgeSound::Voice UnitDesc::AcknowledgeSound::ArchiveOrder[VoiceCount] = {
    UnitSelected,
    CommandAccepted,
    CommandFailed,
    CommandCanceled,
    FireObjectAccepted,
    FirePointAccepted,
    FireFailed,
    OutOfAmmo,
    LowFuel,
    ShipStartMoving,
    ShipStopMoving,
    PeriodicFire,
    TooClose,
    TooFar,
    InvalidTarget,
    LowAmmo,
    OutOfFuel,
    MineField,
    TakeOff,
    Landing,
    Attack,
    AirDamage,
    AckDamage,
    Damage,
    CriticalDamage,
    OutOfSpace,
    BeginSupply,
    EndSupply,
    Idle,
    EnemySighted,
    EngineHit,
    Immobilized};

namespace {

// The voices under their own keys.
const lua_fields::Fields<UnitDesc::AcknowledgeSound>& AcknowledgeFields() {
    using namespace lua_fields;
    using Voices = UnitDesc::AcknowledgeSound;
    // The list is computed by a loop, so a lambda builds it once, on the first call, and the
    // static keeps it for later calls.
    static const Fields<Voices> fields = [] {
        std::vector<Field<Voices>> voices;
        // Each voice gets a field bound to its own slot of Sounds, so the table picks up a new
        // voice from Names without a change here.
        for (int voice = 0; voice < Voices::VoiceCount; ++voice)
            voices.push_back(Element(Voices::Names[voice], &Voices::Sounds, voice));
        return Fields<Voices>(std::move(voices));
    }();
    return fields;
}

// A trail's particle systems at the keys 0..9; an entry that is no string reads as none.
void PushTraceSystems(Lua& lua, const UnitDesc::TraceDescriptor& trace) {
    // All entries are reserved as keyed ones. The sizes are only hints to Lua and do not limit the
    // table.
    lua.CreateTable(0, static_cast<int>(UnitDesc::TraceSystemCount));
    for (std::size_t i = 0; i < UnitDesc::TraceSystemCount; ++i) {
        lua.PushString(trace.ParticleSystems[i]);
        // The string lies on top and the table just below it, at -2. Setting the entry pops the
        // string, so the table is on top again for the next round and at the end.
        lua.RawSetI(static_cast<int>(i), -2);
    }
}

void TakeTraceSystems(Lua& lua, UnitDesc::TraceDescriptor& trace) {
    // Anything but a table leaves the particle systems as they were.
    if (!lua.IsTable(-1)) return;
    // Keeps the absolute index of the table, because -1 refers to the fetched entry once RawGetI
    // has pushed it.
    const int names = lua.GetTop();
    for (std::size_t i = 0; i < UnitDesc::TraceSystemCount; ++i) {
        lua.RawGetI(static_cast<int>(i), names);
        trace.ParticleSystems[i] = lua.IsString(-1) ? lua.ToString(-1) : std::wstring();
        // Removes the entry, so the stack is as high after the loop as before it.
        lua.Pop(1);
    }
}

// One trail as a Lua table. The particle systems form an array with keys from 0, which the Push
// and Take pair above handles.
const lua_fields::Fields<UnitDesc::TraceDescriptor>& TraceFields() {
    using namespace lua_fields;
    using Trace = UnitDesc::TraceDescriptor;
    static const Fields<Trace> fields = {
        Value("Name", &Trace::Name),
        Value("Locator", &Trace::Locator),
        Custom<Trace>("PartSysNames", &PushTraceSystems, &TakeTraceSystems),
    };
    return fields;
}

// One exhaust as a Lua table. Unlike a trail it has a single particle system, whose key is
// "PartSysName" while the archive calls it "ParticleSystem".
const lua_fields::Fields<UnitDesc::ExhaustDescriptor>& ExhaustFields() {
    using namespace lua_fields;
    using Exhaust = UnitDesc::ExhaustDescriptor;
    static const Fields<Exhaust> fields = {
        Value("Name", &Exhaust::Name),
        Value("Locator", &Exhaust::Locator),
        Value("PartSysName", &Exhaust::ParticleSystem),
    };
    return fields;
}

// Speeds per second on one terrain type, and of turning.
const lua_fields::Fields<UnitDesc::TerrainDescriptor>& TerrainSpeedFields() {
    using namespace lua_fields;
    using desc_lua::PerSecond;
    using Terrain = UnitDesc::TerrainDescriptor;
    static const Fields<Terrain> fields = {
        Value<PerSecond>("Speed", &Terrain::MaxSpeed),
        Value<PerSecond>("Acceleration", &Terrain::MaxAcceleration),
    };
    return fields;
}

// The record type is the whole unit because the two turning values are its direct members and have
// no record of their own. Only these two fields are read or written through this list.
const lua_fields::Fields<UnitDesc>& TurnSpeedFields() {
    using namespace lua_fields;
    using desc_lua::PerSecond;
    static const Fields<UnitDesc> fields = {
        Value<PerSecond>("Speed", &UnitDesc::MaxTurnSpeed),
        Value<PerSecond>("Acceleration", &UnitDesc::TurnAcceleration),
    };
    return fields;
}

// "TerrainSpeeds": the speeds of the terrain types at the keys 0..9, the turning under "Turn".
void PushTerrainSpeeds(Lua& lua, const UnitDesc& desc) {
    // Room for the terrain types plus one named entry, "Turn".
    lua.CreateTable(static_cast<int>(UnitDesc::TerrainCount), 1);
    for (std::size_t i = 0; i < UnitDesc::TerrainCount; ++i) {
        // Push leaves a new table on top of the stack, and RawSetI takes it off again as it stores
        // it under the terrain's number.
        TerrainSpeedFields().Push(lua, desc.TerrainDescriptors[i]);
        lua.RawSetI(static_cast<int>(i), -2);
    }
    TurnSpeedFields().Push(lua, desc);
    lua.SetField("Turn", -2);
}

void TakeTerrainSpeeds(Lua& lua, UnitDesc& desc) {
    if (!lua.IsTable(-1)) return;
    const int speeds = lua.GetTop();
    for (std::size_t i = 0; i < UnitDesc::TerrainCount; ++i) {
        lua.RawGetI(static_cast<int>(i), speeds);
        // A terrain type missing from the table keeps its present speeds, so a script may give
        // just the types it wants to change.
        if (lua.IsTable(-1)) TerrainSpeedFields().Import(lua, -1, desc.TerrainDescriptors[i]);
        lua.Pop(1);
    }
    lua.GetField("Turn", speeds);
    if (lua.IsTable(-1)) TurnSpeedFields().Import(lua, -1, desc);
    // Popped whether or not it was a table, which leaves the stack as this function found it.
    lua.Pop(1);
}

} // namespace

// ---- sub-records ----

template <class Archive>
void UnitDesc::Armor::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "Default", Default);
    Item(ar, "Front", Front);
    Item(ar, "Back", Back);
    Item(ar, "Side", Side);
    Item(ar, "Turret", Turret);
}

template <class Archive>
void UnitDesc::TerrainDescriptor::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    // Both values are rates and pass through the rate converter; their Lua fields use PerSecond
    // for the same reason.
    RateItem(ar, "MaxSpeed", MaxSpeed);
    RateItem(ar, "MaxAcceleration", MaxAcceleration);
}

template <class Archive>
void UnitDesc::TraceDescriptor::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "Name", Name);
    Item(ar, "Locator", Locator);
    Item(ar, "ParticleSystems", ParticleSystems);
}

template <class Archive>
void UnitDesc::ExhaustDescriptor::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "Name", Name);
    Item(ar, "Locator", Locator);
    Item(ar, "ParticleSystem", ParticleSystem);
}

template <class Archive>
void UnitDesc::UnitSound::serialize(Archive& ar, unsigned int) {
    desc_serialization::Item(ar, "Moving", Moving);
}

template <class Archive>
void UnitDesc::AcknowledgeSound::serialize(Archive& ar, unsigned int) {
    // Loading walks the same sequence as saving, so reordering ArchiveOrder changes the layout of
    // existing files.
    for (Voice voice : ArchiveOrder)
        desc_serialization::Item(ar, Names[voice], Sounds[voice]);
}

// The template bodies live in this source file, so each nested record needs its own explicit
// instantiation for other files to link against.
HV3_INSTANTIATE_SERIALIZE(UnitDesc::Armor)
HV3_INSTANTIATE_SERIALIZE(UnitDesc::TerrainDescriptor)
HV3_INSTANTIATE_SERIALIZE(UnitDesc::TraceDescriptor)
HV3_INSTANTIATE_SERIALIZE(UnitDesc::ExhaustDescriptor)
HV3_INSTANTIATE_SERIALIZE(UnitDesc::UnitSound)
HV3_INSTANTIATE_SERIALIZE(UnitDesc::AcknowledgeSound)

// ---- the unit part ----

UnitDesc::UnitDesc()
    : AngleToDestination(0.7f * units::Pi / 2.0f), BackMovingAngle(1.6f * units::Pi / 2.0f) {}

UnitDesc::~UnitDesc() = default;

template <class Archive>
void UnitDesc::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    // The common part comes first, under the item name "GameObjectDesc"; the leaf descs use
    // "BaseType" for their unit part.
    ar& boost::serialization::make_nvp("GameObjectDesc",
                                       boost::serialization::base_object<GameObjectDesc>(*this));
    // From here on the order and the names of the items make up the stored format. The helper
    // chosen for each line decides the unit in the file: rates, angles and ticks are converted,
    // while a plain Item is stored as held.
    Item(ar, "UnitTypeName", UnitTypeName);
    RateItem(ar, "FuelRate", FuelRate);
    Item(ar, "CriticalSupplying", CriticalSupplying);
    Item(ar, "SupplyRepairCost", SupplyRepairCost);
    Item(ar, "SupplyAmmo1Cost", SupplyAmmo1Cost);
    Item(ar, "SupplyAmmo2Cost", SupplyAmmo2Cost);
    RateItem(ar, "MaxTurnSpeed", MaxTurnSpeed);
    RateItem(ar, "TurnAcceleration", TurnAcceleration);
    // Held in radians. The constructor's 0.7 * Pi / 2 corresponds to 63 degrees.
    AngleItem(ar, "AngleToDestination", AngleToDestination);
    Item(ar, "DistanceToDestination", DistanceToDestination);
    Item(ar, "SmoothingFactor", SmoothingFactor);
    Item(ar, "TerrainDescriptors", TerrainDescriptors);
    TicksItem(ar, "MicroAIMinTimeout", MicroAIMinTimeout);
    TicksItem(ar, "MicroAIMaxTimeout", MicroAIMaxTimeout);
    TicksItem(ar, "MicroAIMoveTimeout", MicroAIMoveTimeout);
    // Held as a cosine but stored in degrees. The two functions are a pair, one for each
    // direction, and have to stay inverse to each other.
    ConvertedItem(ar, "VisibleSector", VisibleSector, units::CosineToDegrees,
                  units::DegreesToCosine);
    Item(ar, "VisibleRange", VisibleRange);
    Item(ar, "AlarmRange", AlarmRange);
    // The item is "ArmamentDesc" here, while the Lua key for the same member is "Armament".
    Item(ar, "ArmamentDesc", Armament);
    Item(ar, "Armor", Armour);
    Item(ar, "Traces", Traces);
    Item(ar, "Exhausts", Exhausts);
    Item(ar, "UnitBattleState", UnitBattleState);
    Item(ar, "BattleFrameGroupId", BattleFrameGroupId);
    Item(ar, "MarchFrameGroupId", MarchFrameGroupId);
    Item(ar, "AcknowledgeSound", Acknowledges);
    Item(ar, "UnitSound", MovingSound);
    // The constructor's 1.6 * Pi / 2 corresponds to 144 degrees.
    AngleItem(ar, "BackMovingAngle", BackMovingAngle);
    Item(ar, "BackMovingSpeedCoef", BackMovingSpeedCoef);
    Item(ar, "WaterDepth", WaterDepth);
    Item(ar, "ObstacleExtent", ObstacleExtent);
    Item(ar, "Crew", Crew);
    Item(ar, "CrewDescName", CrewDescName);
    Item(ar, "CrewDescriptors", CrewDescriptors);
    Item(ar, "Passengers", Passengers);
    Item(ar, "PassengersDescName", PassengersDescName);
    Item(ar, "PassengersDescriptors", PassengersDescriptors);
    Item(ar, "CargoType", CargoType);
    Item(ar, "ConnectorLocator", ConnectorLocator);
    Item(ar, "IsAmphibian", IsAmphibian);
    Item(ar, "WaterlineLocator", WaterlineLocator);
    Item(ar, "PathfindDelay", PathfindDelay);
    Item(ar, "MaxPassability", MaxPassability);
    Item(ar, "ExperiencePerWound", ExperiencePerWound);
    Item(ar, "ExperiencePerAmmo1", ExperiencePerAmmo1);
    Item(ar, "ExperiencePerAmmo2", ExperiencePerAmmo2);
    Item(ar, "RockPower", RockPower);
    Item(ar, "AshesPerHit", AshesPerHit);
    Item(ar, "EngineEffectDesc", EngineEffectDesc);
    Item(ar, "EngineFireParticles", EngineFireParticles);
    Item(ar, "CargoExplosionDesc", CargoExplosionDesc);
    // A plain item, unlike the angles above: the value is stored without conversion.
    Item(ar, "FloodTurnAngle", FloodTurnAngle);
    Item(ar, "FloodDepth", FloodDepth);
    Item(ar, "DamageToInside", DamageToInside);
    Item(ar, "AmmoBoxesDesc", AmmoBoxesDesc);
    Item(ar, "DamageDecCoef", DamageDecCoef);
    Item(ar, "FiringRangeIncCoef", FiringRangeIncCoef);
    Item(ar, "VisibilityRangeIncCoef", VisibilityRangeIncCoef);
    Item(ar, "SupplyIncCoef", SupplyIncCoef);
    // Files carry this exact spelling, so it has to stay; the Lua key is "RegenerateTimeOut".
    TicksItem(ar, "RegerateTimeOut", RegenerateTimeOut);
    Item(ar, "DieExplosionDesc", DieExplosionDesc);
    TicksItem(ar, "IdleSoundDelay", IdleSoundDelay);
}

HV3_INSTANTIATE_SERIALIZE(UnitDesc)

const lua_fields::Fields<UnitDesc>& UnitDesc::LuaFields() {
    using namespace lua_fields;
    using namespace desc_lua;
    using Desc = UnitDesc;
    // Keys follow the Lua naming, which is not always the member's or the archive's: VisibleRange
    // appears as "VisibilityRange". Some stored fields have no key in this list, among them
    // VisibleSector, SmoothingFactor and IsAmphibian, so an import through it leaves them alone.
    // The converter in angle brackets sets the unit a script sees, such as seconds for times held
    // in ticks.
    static const Fields<Desc> fields = {
        // The base's table "Sounds" gains the voices and the moving sound.
        Extend("Sounds",
               Fields<Desc>{
                   Table("Acknowledges", &Desc::Acknowledges, AcknowledgeFields()),
                   Value("Moving", &Desc::MovingSound, &UnitSound::Moving),
               }),
        Table("Armor", &Desc::Armour,
              {
                  Value("Default", &Armor::Default),
                  Value("Front", &Armor::Front),
                  Value("Back", &Armor::Back),
                  Value("Side", &Armor::Side),
                  Value("Turret", &Armor::Turret),
              }),
        Value("UnitTypeName", &Desc::UnitTypeName),
        Value("MaxPassability", &Desc::MaxPassability),
        Value<PerSecond>("FuelRate", &Desc::FuelRate),
        Value("CriticalSupplying", &Desc::CriticalSupplying),
        Value("SupplyRepairCost", &Desc::SupplyRepairCost),
        Value("SupplyAmmo1Cost", &Desc::SupplyAmmo1Cost),
        Value("SupplyAmmo2Cost", &Desc::SupplyAmmo2Cost),
        Value("DistanceToDestination", &Desc::DistanceToDestination),
        Value<DegreesShownMarked>("AngleToDestination", &Desc::AngleToDestination),
        Value("Crew", &Desc::Crew),
        Value("CrewDescName", &Desc::CrewDescName),
        Value("Passengers", &Desc::Passengers),
        Value("PassengersDescName", &Desc::PassengersDescName),
        Value("ConnectorLocator", &Desc::ConnectorLocator),
        Custom<Desc>("TerrainSpeeds", &PushTerrainSpeeds, &TakeTerrainSpeeds),
        // Trails belong to the table: without them the desc has none. Seats are kept unless
        // the table gives them.
        TableList("Traces", &Desc::Traces, TraceFields(), MissingList::Clear),
        TableList("Exhausts", &Desc::Exhausts, ExhaustFields(), MissingList::Clear),
        TableList("CrewDescriptors", &Desc::CrewDescriptors, CargoDescription::LuaFields(),
                  MissingList::Keep),
        TableList("PassengersDescriptors", &Desc::PassengersDescriptors,
                  CargoDescription::LuaFields(), MissingList::Keep),
        Value("BattleFrameGroupId", &Desc::BattleFrameGroupId),
        Value("MarchFrameGroupId", &Desc::MarchFrameGroupId),
        Value<Seconds>("MicroAIMinTimeout", &Desc::MicroAIMinTimeout),
        Value<Seconds>("MicroAIMaxTimeout", &Desc::MicroAIMaxTimeout),
        Value<Seconds>("MicroAIMoveTimeout", &Desc::MicroAIMoveTimeout),
        Value("VisibilityRange", &Desc::VisibleRange),
        Value("AlarmRange", &Desc::AlarmRange),
        Value<DegreesReadMarked>("BackMovingAngle", &Desc::BackMovingAngle),
        Value("BackMovingSpeedCoef", &Desc::BackMovingSpeedCoef),
        Value("ExperiencePerWound", &Desc::ExperiencePerWound),
        Value("ExperiencePerAmmo1", &Desc::ExperiencePerAmmo1),
        Value("ExperiencePerAmmo2", &Desc::ExperiencePerAmmo2),
        Value("RockPower", &Desc::RockPower),
        Value("PathfindDelay", &Desc::PathfindDelay),
        Value("AshesPerHit", &Desc::AshesPerHit),
        Value("EngineFireParticles", &Desc::EngineFireParticles),
        Value("CargoExplosionDesc", &Desc::CargoExplosionDesc),
        Value("DieExplosionDesc", &Desc::DieExplosionDesc),
        Value("CargoType", &Desc::CargoType),
        Value("ObstacleExtent", &Desc::ObstacleExtent),
        Value("WaterDepth", &Desc::WaterDepth),
        Value("FloodTurnAngle", &Desc::FloodTurnAngle),
        Value("FloodDepth", &Desc::FloodDepth),
        Value("DamageToInside", &Desc::DamageToInside),
        Value("AmmoBoxesDesc", &Desc::AmmoBoxesDesc),
        Value("DamageDecCoef", &Desc::DamageDecCoef),
        Value("FiringRangeIncCoef", &Desc::FiringRangeIncCoef),
        Value("VisibilityRangeIncCoef", &Desc::VisibilityRangeIncCoef),
        Value("SupplyIncCoef", &Desc::SupplyIncCoef),
        Value<Seconds>("RegenerateTimeOut", &Desc::RegenerateTimeOut),
        Value<Seconds>("IdleSoundDelay", &Desc::IdleSoundDelay),
        Table("Armament", &Desc::Armament, ArmamentDesc::LuaFields()),
    };
    return fields;
}

int UnitDesc::ExportToLua(Lua& lua, const std::wstring& fileName) {
    const int result = GameObjectDesc::ExportToLua(lua, fileName);
    // Any result but 1 means the base left no table to extend, so it is passed on as it is.
    if (result != 1) return result;
    LuaFields().Export(lua, *this);
    return 1;
}

// Opens the file-local exhaust list to code outside this file, so that the keys are defined in one
// place.
const lua_fields::Fields<UnitDesc::ExhaustDescriptor>& UnitDesc::ExhaustLuaFields() {
    return ExhaustFields();
}

void UnitDesc::ImportFromLua(Lua& lua) {
    GameObjectDesc::ImportFromLua(lua);
    // Reads from the table at stack index 1, the same one the base has just read.
    LuaFields().Import(lua, 1, *this);
}

// A terrain type outside the array, such as -1, yields a shared default record instead of an
// out-of-range read. The reference stays valid in that case too, because the record is static.
const UnitDesc::TerrainDescriptor& UnitDesc::GetTerrainDescriptor(int terrainType) const {
    static const TerrainDescriptor none;
    if (terrainType < 0 || terrainType >= static_cast<int>(TerrainCount)) return none;
    return TerrainDescriptors[terrainType];
}

// Derives everything that depends on the model or on loaded values: the turn flag, damage parts,
// ammunition boxes, the crew-at-weapon flag and the trail locators. The base runs first, and the
// armament and seat lists have to be filled already, because their locators are looked up here.
void UnitDesc::BindModel(const boost::intrusive_ptr<models::Model>& model) {
    GameObjectDesc::BindModel(model);
    Armament.CheckPriorityArray(ModelFile);
    // A bearing difference is at most Pi, so a limit of Pi or more covers every direction. The
    // default of 63 degrees gives false, 180 degrees gives true.
    FullTurn = AngleToDestination >= units::Pi;

    const int leafId = GetLeafId();
    // Airfields and soldiers skip the damage part lookup, so their models are not reported for
    // lacking such parts.
    if (leafId != descs::kAirfieldLeaf && leafId != descs::kSoldierLeaf)
        BindDamageParts(*model, leafId);

    // Ammunition carriers follow the rule of supply depots: box stacks count only in an unbroken
    // row from boxes_01.
    if (SupplyType == 3) {
        static const wchar_t* const boxes[4] = {L"boxes_01", L"boxes_02", L"boxes_03", L"boxes_04"};
        int found = 0;
        while (found < 4) {
            const int group = model->FindGroupIndex(boxes[found]);
            if (group == -1) break;
            AmmoBoxGroups[found++] = group;
        }
        // Only one stack or the full four are accepted. A model with boxes_01 and boxes_02 alone
        // ends with found = 2, gets a log line, and AmmoBoxCount keeps its former value.
        if (found == 1 || found == 4)
            AmmoBoxCount = found;
        else
            debug::Log(boost::wformat(L"Incorrect boxes for model(%s)") % ModelFile);
    }

    // Crew at the weapon: a seat carried by the same bone as a turret base or a gun stock.
    auto seatAtWeapon = [&](const std::vector<CargoDescription>& seats) {
        // Compares parent bones, not locators, since a seat and a weapon have locators of their
        // own. If seat locator 5 and turret base locator 9 both hang on bone 2, the seat counts as
        // being at the weapon.
        for (const CargoDescription& seat : seats) {
            if (seat.Locator == -1) continue;
            const int bone = model->GetLocatorParentBone(seat.Locator);
            // Needed for the comparisons below: without it a seat and a weapon that both lack a
            // parent bone would match as -1 == -1.
            if (bone == -1) continue;
            for (const TurretDescriptor& turret : Armament.TurretDescs)
                if (turret.BaseLocator != -1 &&
                    model->GetLocatorParentBone(turret.BaseLocator) == bone)
                    return true;
            for (const GunDescriptor& gun : Armament.GunDescs)
                if (gun.StockLocator != -1 && model->GetLocatorParentBone(gun.StockLocator) == bone)
                    return true;
        }
        return false;
    };
    // The flag is only ever raised here, so a value of true set before the binding survives.
    // Passengers are examined only when no crew seat matches.
    if (seatAtWeapon(CrewDescriptors) || seatAtWeapon(PassengersDescriptors)) CrewAtWeapon = true;

    // Emptied first, so that binding again does not append a second set.
    AlternativeTraceLocators.clear();
    for (const TraceDescriptor& trace : Traces) {
        // The locator comes from data and may be -1 or too large for this model, so it is checked
        // before it indexes Locators.
        const bool valid =
            trace.Locator >= 0 && trace.Locator < static_cast<int>(model->Locators.size());
        // Each trail adds exactly one entry, -1 included, which keeps this list parallel to
        // Traces. A trail at a locator named "wheel" gets the index of "wheel_back", if the model
        // has one.
        AlternativeTraceLocators.push_back(
            valid ? model->FindLocatorIndex(model->Locators[trace.Locator].Name + L"_back") : -1);
    }
}

// Finds the damage zones and the frame groups that show a part whole or destroyed. A zone decides
// whether its part is expected: with no zone, missing groups are normal and go unreported. The
// order of the steps matters, because the front and back zones reuse groups found earlier.
void UnitDesc::BindDamageParts(const models::Model& model, int leafId) {
    auto report = [&](const std::wstring& part) {
        debug::Log(boost::wformat(L"Incorrect damage part(%s): %s") % model.GetName() % part);
    };
    // The frame groups of a part and of its destroyed look, reported when either is missing.
    auto groups = [&](const std::wstring& part, int& group, int& destroyed) {
        // Both indices are written even when one is -1, so a part may end up with only one of its
        // two looks.
        group = model.FindGroupIndex(part);
        destroyed = model.FindGroupIndex(part + L"_destroyed");
        if (group == -1 || destroyed == -1) report(part);
    };
    auto zone = [&](const std::wstring& name) {
        return model.FindDamageZoneIndex(L"damagezone_" + name);
    };
    // Without a zone the group fields are not touched, which lets a model leave out the turret or
    // gun without a log line.
    auto part = [&](const std::wstring& name, int& zoneIndex, int& group, int& destroyed) {
        zoneIndex = zone(name);
        if (zoneIndex != -1) groups(name, group, destroyed);
    };

    part(L"turret", Parts.TurretZone, Parts.TurretGroup, Parts.TurretDestroyedGroup);
    // Has to come before the front zone, whose cannon branch checks whether the gun groups are
    // known already.
    part(L"gun", Parts.GunZone, Parts.GunGroup, Parts.GunDestroyedGroup);

    // Taken before the front lookup, so it tells whether the body groups were known at the start.
    const bool bodyMissing = Parts.BodyGroup == -1 || Parts.BodyDestroyedGroup == -1;
    Parts.FrontZone = zone(L"front");
    if (Parts.FrontZone != -1) {
        // On a cannon the front zone belongs to the gun, so its groups are fetched here if the gun
        // zone has not supplied both. Other units use the body groups.
        if (leafId == descs::kCannonLeaf) {
            if (Parts.GunGroup == -1 || Parts.GunDestroyedGroup == -1)
                groups(L"gun", Parts.GunGroup, Parts.GunDestroyedGroup);
        } else if (bodyMissing) {
            groups(L"body", Parts.BodyGroup, Parts.BodyDestroyedGroup);
        }
    }
    Parts.BackZone = zone(L"back");
    // Tests the fields afresh instead of using bodyMissing, because the front step may have filled
    // them in between. A cannon's back zone gets no groups.
    if (Parts.BackZone != -1 && leafId != descs::kCannonLeaf &&
        (Parts.BodyGroup == -1 || Parts.BodyDestroyedGroup == -1))
        groups(L"body", Parts.BodyGroup, Parts.BodyDestroyedGroup);

    // Resolves one side's track: the zone, the whole look, and a destroyed look made of either one
    // group or two. For "left" the zone is "damagezone_left" and the groups start with
    // "track_left".
    auto track = [&](const std::wstring& side, int& zoneIndex, int& group, int& destroyed,
                     int& secondDestroyed) {
        zoneIndex = zone(side);
        if (zoneIndex == -1) return;
        const std::wstring name = L"track_" + side;
        group = model.FindGroupIndex(name);
        // With no whole track the search ends here, and the destroyed groups keep their former
        // values.
        if (group == -1) {
            report(name);
            return;
        }
        destroyed = model.FindGroupIndex(name + L"_destroyed");
        // A destroyed look in one piece is complete, so the second group stays untouched.
        if (destroyed != -1) return;
        // A track broken in two pieces.
        destroyed = model.FindGroupIndex(name + L"_01_destroyed");
        // Each missing half is reported on its own under the track's base name, so a track with no
        // destroyed look gives two log lines.
        if (destroyed == -1) report(name);
        secondDestroyed = model.FindGroupIndex(name + L"_02_destroyed");
        if (secondDestroyed == -1) report(name);
    };
    track(L"left", Parts.LeftZone, Parts.LeftTrackGroup, Parts.LeftTrackDestroyedGroup,
          Parts.LeftTrackSecondDestroyedGroup);
    track(L"right", Parts.RightZone, Parts.RightTrackGroup, Parts.RightTrackDestroyedGroup,
          Parts.RightTrackSecondDestroyedGroup);

    // These four parts are zones without frame groups of the same name, and a missing one is not
    // reported.
    Parts.ChassisZone = zone(L"chassis");
    Parts.CrewZone = zone(L"crew");
    Parts.CargoZone = zone(L"cargo");
    Parts.EngineZone = zone(L"engine");
    // A crew zone needs the body's looks even on a model without front or back zones. The lookup
    // is repeated regardless of earlier results, applies to cannons as well, and logs nothing.
    if (Parts.CrewZone != -1) {
        Parts.BodyGroup = model.FindGroupIndex(L"body");
        Parts.BodyDestroyedGroup = model.FindGroupIndex(L"body_destroyed");
    }
    Parts.EngineLocator = model.FindLocatorIndex(L"locator_engine");
    // Falls back to the body locator when the model has none for the engine; if both are missing
    // the field stays -1.
    if (Parts.EngineLocator == -1) Parts.EngineLocator = model.FindLocatorIndex(L"locator_body");
}

} // namespace objects
