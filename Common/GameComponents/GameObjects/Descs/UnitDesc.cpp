#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/Descs/DescLuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"
#include "Common/GameComponents/Models/Model.h"

#include <boost/format.hpp>
#include <boost/serialization/base_object.hpp>

#include <cmath>

namespace objects {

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

template <class Record>
void PushRecordList(Lua& lua, const char* key, const std::vector<Record>& records) {
    lua.CreateTable(0, static_cast<int>(records.size()));
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].WriteLua(lua);
        lua.RawSetI(static_cast<int>(i), -2);
    }
    lua.SetField(key, -2);
}

// Rebuilds a list from the entries 0, 1, 2 ... of the key's table, up to the first that is
// not a table. Answers false, keeping the list, when the key holds no table.
template <class Record>
bool ReadRecordList(Lua& lua, int table, const char* key, std::vector<Record>& records) {
    lua.GetField(key, table);
    if (!lua.IsTable(-1)) {
        lua.Pop(1);
        return false;
    }
    const int list = lua.GetTop();
    records.clear();
    for (int i = 0;; ++i) {
        lua.RawGetI(i, list);
        if (!lua.IsTable(-1)) {
            lua.Pop(1);
            break;
        }
        records.emplace_back().ReadLua(lua, -1);
        lua.Pop(1);
    }
    lua.Pop(1);
    return true;
}

void PushSpeeds(Lua& lua, float speed, float acceleration) {
    lua.CreateTable(0, 2);
    desc_lua::SetNumber(lua, "Speed", units::PerTickToPerSecond(speed));
    desc_lua::SetNumber(lua, "Acceleration", units::PerTickToPerSecond(acceleration));
}

void ReadSpeeds(Lua& lua, int table, float& speed, float& acceleration) {
    desc_lua::GetRate(lua, table, "Speed", speed);
    desc_lua::GetRate(lua, table, "Acceleration", acceleration);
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

void UnitDesc::TraceDescriptor::WriteLua(Lua& lua) const {
    lua.CreateTable(0, 3);
    desc_lua::SetString(lua, "Name", Name);
    desc_lua::SetInteger(lua, "Locator", Locator);
    lua.CreateTable(0, static_cast<int>(TraceSystemCount));
    for (std::size_t i = 0; i < TraceSystemCount; ++i) {
        lua.PushString(ParticleSystems[i]);
        lua.RawSetI(static_cast<int>(i), -2);
    }
    lua.SetField("PartSysNames", -2);
}

void UnitDesc::TraceDescriptor::ReadLua(Lua& lua, int tableIndex) {
    const int table = desc_lua::AbsoluteIndex(lua, tableIndex);
    desc_lua::GetString(lua, table, "Name", Name);
    desc_lua::GetInteger(lua, table, "Locator", Locator);
    lua.GetField("PartSysNames", table);
    if (lua.IsTable(-1)) {
        const int names = lua.GetTop();
        for (std::size_t i = 0; i < TraceSystemCount; ++i) {
            lua.RawGetI(static_cast<int>(i), names);
            ParticleSystems[i] = lua.IsString(-1) ? lua.ToString(-1) : std::wstring();
            lua.Pop(1);
        }
    }
    lua.Pop(1);
}

template <class Archive>
void UnitDesc::ExhaustDescriptor::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "Name", Name);
    Item(ar, "Locator", Locator);
    Item(ar, "ParticleSystem", ParticleSystem);
}

void UnitDesc::ExhaustDescriptor::WriteLua(Lua& lua) const {
    lua.CreateTable(0, 3);
    desc_lua::SetString(lua, "Name", Name);
    desc_lua::SetInteger(lua, "Locator", Locator);
    desc_lua::SetString(lua, "PartSysName", ParticleSystem);
}

void UnitDesc::ExhaustDescriptor::ReadLua(Lua& lua, int tableIndex) {
    const int table = desc_lua::AbsoluteIndex(lua, tableIndex);
    desc_lua::GetString(lua, table, "Name", Name);
    desc_lua::GetInteger(lua, table, "Locator", Locator);
    desc_lua::GetString(lua, table, "PartSysName", ParticleSystem);
}

template <class Archive>
void UnitDesc::UnitSound::serialize(Archive& ar, unsigned int) {
    desc_serialization::Item(ar, "Moving", Moving);
}

template <class Archive>
void UnitDesc::AcknowledgeSound::serialize(Archive& ar, unsigned int) {
    for (Voice voice : ArchiveOrder)
        desc_serialization::Item(ar, Names[voice], Sounds[voice]);
}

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
    ar& boost::serialization::make_nvp("GameObjectDesc",
                                       boost::serialization::base_object<GameObjectDesc>(*this));
    Item(ar, "UnitTypeName", UnitTypeName);
    RateItem(ar, "FuelRate", FuelRate);
    Item(ar, "CriticalSupplying", CriticalSupplying);
    Item(ar, "SupplyRepairCost", SupplyRepairCost);
    Item(ar, "SupplyAmmo1Cost", SupplyAmmo1Cost);
    Item(ar, "SupplyAmmo2Cost", SupplyAmmo2Cost);
    RateItem(ar, "MaxTurnSpeed", MaxTurnSpeed);
    RateItem(ar, "TurnAcceleration", TurnAcceleration);
    AngleItem(ar, "AngleToDestination", AngleToDestination);
    Item(ar, "DistanceToDestination", DistanceToDestination);
    Item(ar, "SmoothingFactor", SmoothingFactor);
    Item(ar, "TerrainDescriptors", TerrainDescriptors);
    TicksItem(ar, "MicroAIMinTimeout", MicroAIMinTimeout);
    TicksItem(ar, "MicroAIMaxTimeout", MicroAIMaxTimeout);
    TicksItem(ar, "MicroAIMoveTimeout", MicroAIMoveTimeout);
    ConvertedItem(ar, "VisibleSector", VisibleSector, units::CosineToDegrees,
                  units::DegreesToCosine);
    Item(ar, "VisibleRange", VisibleRange);
    Item(ar, "AlarmRange", AlarmRange);
    Item(ar, "ArmamentDesc", Armament);
    Item(ar, "Armor", Armour);
    Item(ar, "Traces", Traces);
    Item(ar, "Exhausts", Exhausts);
    Item(ar, "UnitBattleState", UnitBattleState);
    Item(ar, "BattleFrameGroupId", BattleFrameGroupId);
    Item(ar, "MarchFrameGroupId", MarchFrameGroupId);
    Item(ar, "AcknowledgeSound", Acknowledges);
    Item(ar, "UnitSound", MovingSound);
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
    Item(ar, "FloodTurnAngle", FloodTurnAngle);
    Item(ar, "FloodDepth", FloodDepth);
    Item(ar, "DamageToInside", DamageToInside);
    Item(ar, "AmmoBoxesDesc", AmmoBoxesDesc);
    Item(ar, "DamageDecCoef", DamageDecCoef);
    Item(ar, "FiringRangeIncCoef", FiringRangeIncCoef);
    Item(ar, "VisibilityRangeIncCoef", VisibilityRangeIncCoef);
    Item(ar, "SupplyIncCoef", SupplyIncCoef);
    TicksItem(ar, "RegerateTimeOut", RegenerateTimeOut);
    Item(ar, "DieExplosionDesc", DieExplosionDesc);
    TicksItem(ar, "IdleSoundDelay", IdleSoundDelay);
}

HV3_INSTANTIATE_SERIALIZE(UnitDesc)

int UnitDesc::ExportToLua(Lua& lua, const std::wstring& fileName) {
    const int result = GameObjectDesc::ExportToLua(lua, fileName);
    if (result != 1) return result;
    using namespace desc_lua;

    lua.GetField("Sounds", -1);
    lua.CreateTable(0, AcknowledgeSound::VoiceCount);
    for (int voice = 0; voice < AcknowledgeSound::VoiceCount; ++voice)
        SetString(lua, AcknowledgeSound::Names[voice], Acknowledges.Sounds[voice]);
    lua.SetField("Acknowledges", -2);
    SetString(lua, "Moving", MovingSound.Moving);
    lua.Pop(1);

    lua.CreateTable(0, 5);
    SetNumber(lua, "Default", Armour.Default);
    SetNumber(lua, "Front", Armour.Front);
    SetNumber(lua, "Back", Armour.Back);
    SetNumber(lua, "Side", Armour.Side);
    SetNumber(lua, "Turret", Armour.Turret);
    lua.SetField("Armor", -2);

    SetString(lua, "UnitTypeName", UnitTypeName);
    SetInteger(lua, "MaxPassability", MaxPassability);
    SetNumber(lua, "FuelRate", units::PerTickToPerSecond(FuelRate));
    SetInteger(lua, "CriticalSupplying", CriticalSupplying);
    SetInteger(lua, "SupplyRepairCost", SupplyRepairCost);
    SetInteger(lua, "SupplyAmmo1Cost", SupplyAmmo1Cost);
    SetInteger(lua, "SupplyAmmo2Cost", SupplyAmmo2Cost);
    SetNumber(lua, "DistanceToDestination", DistanceToDestination);
    SetNumber(lua, "AngleToDestination", units::MarkedAngleToDegrees(AngleToDestination));
    SetInteger(lua, "Crew", Crew);
    SetString(lua, "CrewDescName", CrewDescName);
    SetInteger(lua, "Passengers", Passengers);
    SetString(lua, "PassengersDescName", PassengersDescName);
    SetInteger(lua, "ConnectorLocator", ConnectorLocator);

    lua.CreateTable(static_cast<int>(TerrainCount), 1);
    for (std::size_t i = 0; i < TerrainCount; ++i) {
        PushSpeeds(lua, TerrainDescriptors[i].MaxSpeed, TerrainDescriptors[i].MaxAcceleration);
        lua.RawSetI(static_cast<int>(i), -2);
    }
    PushSpeeds(lua, MaxTurnSpeed, TurnAcceleration);
    lua.SetField("Turn", -2);
    lua.SetField("TerrainSpeeds", -2);

    PushRecordList(lua, "Traces", Traces);
    PushRecordList(lua, "Exhausts", Exhausts);
    PushRecordList(lua, "CrewDescriptors", CrewDescriptors);
    PushRecordList(lua, "PassengersDescriptors", PassengersDescriptors);

    SetInteger(lua, "BattleFrameGroupId", BattleFrameGroupId);
    SetInteger(lua, "MarchFrameGroupId", MarchFrameGroupId);
    SetNumber(lua, "MicroAIMinTimeout", units::TicksToSeconds(MicroAIMinTimeout));
    SetNumber(lua, "MicroAIMaxTimeout", units::TicksToSeconds(MicroAIMaxTimeout));
    SetNumber(lua, "MicroAIMoveTimeout", units::TicksToSeconds(MicroAIMoveTimeout));
    SetNumber(lua, "VisibilityRange", VisibleRange);
    SetNumber(lua, "AlarmRange", AlarmRange);
    SetNumber(lua, "BackMovingAngle", units::RadiansToDegrees(BackMovingAngle));
    SetNumber(lua, "BackMovingSpeedCoef", BackMovingSpeedCoef);
    SetNumber(lua, "ExperiencePerWound", ExperiencePerWound);
    SetNumber(lua, "ExperiencePerAmmo1", ExperiencePerAmmo1);
    SetNumber(lua, "ExperiencePerAmmo2", ExperiencePerAmmo2);
    SetNumber(lua, "RockPower", RockPower);
    SetInteger(lua, "PathfindDelay", PathfindDelay);
    SetNumber(lua, "AshesPerHit", AshesPerHit);
    SetString(lua, "EngineFireParticles", EngineFireParticles);
    SetString(lua, "CargoExplosionDesc", CargoExplosionDesc);
    SetString(lua, "DieExplosionDesc", DieExplosionDesc);
    SetInteger(lua, "CargoType", CargoType);
    SetNumber(lua, "ObstacleExtent", ObstacleExtent);
    SetNumber(lua, "WaterDepth", WaterDepth);
    SetNumber(lua, "FloodTurnAngle", FloodTurnAngle);
    SetNumber(lua, "FloodDepth", FloodDepth);
    SetNumber(lua, "DamageToInside", DamageToInside);
    SetString(lua, "AmmoBoxesDesc", AmmoBoxesDesc);
    SetNumber(lua, "DamageDecCoef", DamageDecCoef);
    SetNumber(lua, "FiringRangeIncCoef", FiringRangeIncCoef);
    SetNumber(lua, "VisibilityRangeIncCoef", VisibilityRangeIncCoef);
    SetNumber(lua, "SupplyIncCoef", SupplyIncCoef);
    SetNumber(lua, "RegenerateTimeOut", units::TicksToSeconds(RegenerateTimeOut));
    SetNumber(lua, "IdleSoundDelay", units::TicksToSeconds(IdleSoundDelay));

    Armament.WriteLua(lua);
    return 1;
}

void UnitDesc::ImportFromLua(Lua& lua) {
    Lua::StackTopGuard guard(lua);
    GameObjectDesc::ImportFromLua(lua);
    using namespace desc_lua;
    const int table = 1;

    lua.GetField("Sounds", table);
    if (lua.IsTable(-1)) {
        const int sounds = lua.GetTop();
        lua.GetField("Acknowledges", sounds);
        if (lua.IsTable(-1)) {
            const int voices = lua.GetTop();
            for (int voice = 0; voice < AcknowledgeSound::VoiceCount; ++voice)
                GetString(lua, voices, AcknowledgeSound::Names[voice], Acknowledges.Sounds[voice]);
        }
        lua.Pop(1);
        GetString(lua, sounds, "Moving", MovingSound.Moving);
    }
    lua.Pop(1);

    lua.GetField("Armor", table);
    if (lua.IsTable(-1)) {
        const int armor = lua.GetTop();
        GetNumber(lua, armor, "Default", Armour.Default);
        GetNumber(lua, armor, "Front", Armour.Front);
        GetNumber(lua, armor, "Back", Armour.Back);
        GetNumber(lua, armor, "Side", Armour.Side);
        GetNumber(lua, armor, "Turret", Armour.Turret);
    }
    lua.Pop(1);

    GetString(lua, table, "UnitTypeName", UnitTypeName);
    GetInteger(lua, table, "MaxPassability", MaxPassability);
    GetRate(lua, table, "FuelRate", FuelRate);
    GetInteger(lua, table, "CriticalSupplying", CriticalSupplying);
    GetInteger(lua, table, "SupplyRepairCost", SupplyRepairCost);
    GetInteger(lua, table, "SupplyAmmo1Cost", SupplyAmmo1Cost);
    GetInteger(lua, table, "SupplyAmmo2Cost", SupplyAmmo2Cost);
    GetNumber(lua, table, "DistanceToDestination", DistanceToDestination);
    GetDegrees(lua, table, "AngleToDestination", AngleToDestination);
    GetInteger(lua, table, "Crew", Crew);
    GetString(lua, table, "CrewDescName", CrewDescName);
    GetInteger(lua, table, "Passengers", Passengers);
    GetString(lua, table, "PassengersDescName", PassengersDescName);
    GetInteger(lua, table, "ConnectorLocator", ConnectorLocator);

    lua.GetField("TerrainSpeeds", table);
    if (lua.IsTable(-1)) {
        const int speeds = lua.GetTop();
        for (std::size_t i = 0; i < TerrainCount; ++i) {
            lua.RawGetI(static_cast<int>(i), speeds);
            if (lua.IsTable(-1))
                ReadSpeeds(lua, lua.GetTop(), TerrainDescriptors[i].MaxSpeed,
                           TerrainDescriptors[i].MaxAcceleration);
            lua.Pop(1);
        }
        lua.GetField("Turn", speeds);
        if (lua.IsTable(-1)) ReadSpeeds(lua, lua.GetTop(), MaxTurnSpeed, TurnAcceleration);
        lua.Pop(1);
    }
    lua.Pop(1);

    // Trails belong to the table: without them the desc has none.
    if (!ReadRecordList(lua, table, "Traces", Traces)) Traces.clear();
    if (!ReadRecordList(lua, table, "Exhausts", Exhausts)) Exhausts.clear();
    // Seats are kept unless the table gives them.
    ReadRecordList(lua, table, "CrewDescriptors", CrewDescriptors);
    ReadRecordList(lua, table, "PassengersDescriptors", PassengersDescriptors);

    GetInteger(lua, table, "BattleFrameGroupId", BattleFrameGroupId);
    GetInteger(lua, table, "MarchFrameGroupId", MarchFrameGroupId);
    GetTicks(lua, table, "MicroAIMinTimeout", MicroAIMinTimeout);
    GetTicks(lua, table, "MicroAIMaxTimeout", MicroAIMaxTimeout);
    GetTicks(lua, table, "MicroAIMoveTimeout", MicroAIMoveTimeout);
    GetNumber(lua, table, "VisibilityRange", VisibleRange);
    GetNumber(lua, table, "AlarmRange", AlarmRange);
    if (float degrees; GetNumber(lua, table, "BackMovingAngle", degrees))
        BackMovingAngle = degrees < 0.0f ? -1.0f : units::DegreesToRadians(degrees);
    GetNumber(lua, table, "BackMovingSpeedCoef", BackMovingSpeedCoef);
    GetNumber(lua, table, "ExperiencePerWound", ExperiencePerWound);
    GetNumber(lua, table, "ExperiencePerAmmo1", ExperiencePerAmmo1);
    GetNumber(lua, table, "ExperiencePerAmmo2", ExperiencePerAmmo2);
    GetNumber(lua, table, "RockPower", RockPower);
    GetInteger(lua, table, "PathfindDelay", PathfindDelay);
    GetNumber(lua, table, "AshesPerHit", AshesPerHit);
    GetString(lua, table, "EngineFireParticles", EngineFireParticles);
    GetString(lua, table, "CargoExplosionDesc", CargoExplosionDesc);
    GetString(lua, table, "DieExplosionDesc", DieExplosionDesc);
    GetInteger(lua, table, "CargoType", CargoType);
    GetNumber(lua, table, "ObstacleExtent", ObstacleExtent);
    GetNumber(lua, table, "WaterDepth", WaterDepth);
    GetNumber(lua, table, "FloodTurnAngle", FloodTurnAngle);
    GetNumber(lua, table, "FloodDepth", FloodDepth);
    GetNumber(lua, table, "DamageToInside", DamageToInside);
    GetString(lua, table, "AmmoBoxesDesc", AmmoBoxesDesc);
    GetNumber(lua, table, "DamageDecCoef", DamageDecCoef);
    GetNumber(lua, table, "FiringRangeIncCoef", FiringRangeIncCoef);
    GetNumber(lua, table, "VisibilityRangeIncCoef", VisibilityRangeIncCoef);
    GetNumber(lua, table, "SupplyIncCoef", SupplyIncCoef);
    GetTicks(lua, table, "RegenerateTimeOut", RegenerateTimeOut);
    GetTicks(lua, table, "IdleSoundDelay", IdleSoundDelay);

    Armament.ReadLua(lua);
}

void UnitDesc::BindModel(const boost::intrusive_ptr<models::Model>& model) {
    GameObjectDesc::BindModel(model);
    Armament.CheckPriorityArray(ModelFile);
    FullTurn = AngleToDestination >= units::Pi;

    const int leafId = GetLeafId();
    if (leafId != 1 && leafId != 14) BindDamageParts(*model, leafId);

    if (SupplyType == 3) {
        static const wchar_t* const boxes[4] = {L"boxes_01", L"boxes_02", L"boxes_03", L"boxes_04"};
        int found = 0;
        while (found < 4) {
            const int group = model->FindGroupIndex(boxes[found]);
            if (group == -1) break;
            AmmoBoxGroups[found++] = group;
        }
        if (found == 1 || found == 4)
            AmmoBoxCount = found;
        else
            debug::Log(boost::wformat(L"Incorrect boxes for model(%s)") % ModelFile);
    }

    // Crew at the weapon: a seat carried by the same bone as a turret base or a gun stock.
    auto seatAtWeapon = [&](const std::vector<CargoDescription>& seats) {
        for (const CargoDescription& seat : seats) {
            if (seat.Locator == -1) continue;
            const int bone = model->GetLocatorParentBone(seat.Locator);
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
    if (seatAtWeapon(CrewDescriptors) || seatAtWeapon(PassengersDescriptors)) CrewAtWeapon = true;
}

void UnitDesc::BindDamageParts(const models::Model& model, int leafId) {
    auto report = [&](const std::wstring& part) {
        debug::Log(boost::wformat(L"Incorrect damage part(%s): %s") % model.GetName() % part);
    };
    // The frame groups of a part and of its destroyed look, reported when either is missing.
    auto groups = [&](const std::wstring& part, int& group, int& destroyed) {
        group = model.FindGroupIndex(part);
        destroyed = model.FindGroupIndex(part + L"_destroyed");
        if (group == -1 || destroyed == -1) report(part);
    };
    auto zone = [&](const std::wstring& name) {
        return model.FindDamageZoneIndex(L"damagezone_" + name);
    };
    auto part = [&](const std::wstring& name, int& zoneIndex, int& group, int& destroyed) {
        zoneIndex = zone(name);
        if (zoneIndex != -1) groups(name, group, destroyed);
    };

    part(L"turret", Parts.TurretZone, Parts.TurretGroup, Parts.TurretDestroyedGroup);
    part(L"gun", Parts.GunZone, Parts.GunGroup, Parts.GunDestroyedGroup);

    const bool bodyMissing = Parts.BodyGroup == -1 || Parts.BodyDestroyedGroup == -1;
    Parts.FrontZone = zone(L"front");
    if (Parts.FrontZone != -1) {
        if (leafId == 4) {
            if (Parts.GunGroup == -1 || Parts.GunDestroyedGroup == -1)
                groups(L"gun", Parts.GunGroup, Parts.GunDestroyedGroup);
        } else if (bodyMissing) {
            groups(L"body", Parts.BodyGroup, Parts.BodyDestroyedGroup);
        }
    }
    Parts.BackZone = zone(L"back");
    if (Parts.BackZone != -1 && leafId != 4 &&
        (Parts.BodyGroup == -1 || Parts.BodyDestroyedGroup == -1))
        groups(L"body", Parts.BodyGroup, Parts.BodyDestroyedGroup);

    auto track = [&](const std::wstring& side, int& zoneIndex, int& group, int& destroyed,
                     int& secondDestroyed) {
        zoneIndex = zone(side);
        if (zoneIndex == -1) return;
        const std::wstring name = L"track_" + side;
        group = model.FindGroupIndex(name);
        if (group == -1) {
            report(name);
            return;
        }
        destroyed = model.FindGroupIndex(name + L"_destroyed");
        if (destroyed != -1) return;
        // A track broken in two pieces.
        destroyed = model.FindGroupIndex(name + L"_01_destroyed");
        if (destroyed == -1) report(name);
        secondDestroyed = model.FindGroupIndex(name + L"_02_destroyed");
        if (secondDestroyed == -1) report(name);
    };
    track(L"left", Parts.LeftZone, Parts.LeftTrackGroup, Parts.LeftTrackDestroyedGroup,
          Parts.LeftTrackSecondDestroyedGroup);
    track(L"right", Parts.RightZone, Parts.RightTrackGroup, Parts.RightTrackDestroyedGroup,
          Parts.RightTrackSecondDestroyedGroup);

    Parts.ChassisZone = zone(L"chassis");
    Parts.CrewZone = zone(L"crew");
    Parts.CargoZone = zone(L"cargo");
    Parts.EngineZone = zone(L"engine");
    if (Parts.CrewZone != -1) {
        Parts.BodyGroup = model.FindGroupIndex(L"body");
        Parts.BodyDestroyedGroup = model.FindGroupIndex(L"body_destroyed");
    }
    Parts.EngineLocator = model.FindLocatorIndex(L"locator_engine");
    if (Parts.EngineLocator == -1) Parts.EngineLocator = model.FindLocatorIndex(L"locator_body");
}

} // namespace objects
