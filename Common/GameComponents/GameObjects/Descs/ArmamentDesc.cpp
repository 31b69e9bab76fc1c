#include "Common/GameComponents/GameObjects/Descs/ArmamentDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/Descs/DescLuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/format.hpp>

namespace objects {

namespace {

// Reads the entries 0, 1, 2 ... of the list table at the index up to the first that is not
// a table. Each entry starts from a default record.
template <class Record>
std::vector<Record> ReadRecordList(Lua& lua, int table) {
    std::vector<Record> records;
    for (int key = 0;; ++key) {
        lua.RawGetI(key, table);
        if (!lua.IsTable(-1)) {
            lua.Pop(1);
            break;
        }
        records.emplace_back().ReadLua(lua, -1);
        lua.Pop(1);
    }
    return records;
}

template <class Record>
void PushRecordList(Lua& lua, const std::vector<Record>& records) {
    lua.CreateTable(0, static_cast<int>(records.size()));
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].WriteLua(lua);
        lua.RawSetI(static_cast<int>(i), -2);
    }
}

} // namespace

template <class Archive>
void ArmamentDesc::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "GunDescs", GunDescs);
    if (GunDescs.empty()) return;
    Item(ar, "TurretDescs", TurretDescs);
    TicksItem(ar, "FiringTimeOut", FiringTimeOut);
    Item(ar, "NumberOfTries", NumberOfTries);
    Item(ar, "Ammo1", Ammo1);
    Item(ar, "Ammo2", Ammo2);
    Item(ar, "DispersionDecCoef", DispersionDecCoef);
    Item(ar, "BurstReloadDecCoef", BurstReloadDecCoef);
    Item(ar, "PriorityTable", PriorityTable);
    Item(ar, "TargetPriorities", TargetPriorities);
    Item(ar, "GrenadeSecondaryFire", GrenadeSecondaryFire);
}

HV3_INSTANTIATE_SERIALIZE(ArmamentDesc)

void ArmamentDesc::WriteLua(Lua& lua) const {
    using namespace desc_lua;
    lua.CreateTable(0, 11);
    PushRecordList(lua, TurretDescs);
    lua.SetField("Turrets", -2);
    PushRecordList(lua, GunDescs);
    lua.SetField("Guns", -2);
    lua.CreateTable(0, static_cast<int>(PriorityTable.size()));
    for (std::size_t row = 0; row < PriorityTable.size(); ++row) {
        PushNumberList(lua, PriorityTable[row]);
        lua.RawSetI(static_cast<int>(row), -2);
    }
    lua.SetField("PriorityTable", -2);
    PushNumberList(lua, TargetPriorities);
    lua.SetField("TargetPriorities", -2);
    SetInteger(lua, "Ammo1", Ammo1);
    SetInteger(lua, "Ammo2", Ammo2);
    SetNumber(lua, "FiringTimeout", units::TicksToSeconds(FiringTimeOut));
    SetInteger(lua, "NumberOfTries", NumberOfTries);
    SetNumber(lua, "DispersionDecCoef", DispersionDecCoef);
    SetNumber(lua, "BurstReloadDecCoef", BurstReloadDecCoef);
    SetBoolean(lua, "GrenadeSecondaryFire", GrenadeSecondaryFire);
    lua.SetField("Armament", -2);
}

void ArmamentDesc::ReadLua(Lua& lua) {
    using namespace desc_lua;
    Lua::StackTopGuard guard(lua);
    lua.GetField("Armament", 1);
    if (!lua.IsTable(-1)) return;
    const int armament = lua.GetTop();

    lua.GetField("Turrets", armament);
    TurretDescs = lua.IsTable(-1) ? ReadRecordList<TurretDescriptor>(lua, lua.GetTop())
                                  : std::vector<TurretDescriptor>();
    lua.Pop(1);

    lua.GetField("Guns", armament);
    GunDescs = lua.IsTable(-1) ? ReadRecordList<GunDescriptor>(lua, lua.GetTop())
                               : std::vector<GunDescriptor>();
    lua.Pop(1);

    lua.GetField("PriorityTable", armament);
    PriorityTable.clear();
    if (lua.IsTable(-1)) {
        const int table = lua.GetTop();
        for (int row = 0;; ++row) {
            lua.RawGetI(row, table);
            std::vector<float> values;
            const bool isList = ReadNumberList(lua, -1, values);
            lua.Pop(1);
            if (!isList) break;
            PriorityTable.push_back(std::move(values));
        }
    }
    lua.Pop(1);

    lua.GetField("TargetPriorities", armament);
    ReadNumberList(lua, -1, TargetPriorities);
    lua.Pop(1);

    GetInteger(lua, armament, "Ammo1", Ammo1);
    GetInteger(lua, armament, "Ammo2", Ammo2);
    GetTicks(lua, armament, "FiringTimeout", FiringTimeOut);
    GetInteger(lua, armament, "NumberOfTries", NumberOfTries);
    GetNumber(lua, armament, "DispersionDecCoef", DispersionDecCoef);
    GetNumber(lua, armament, "BurstReloadDecCoef", BurstReloadDecCoef);
    GetBoolean(lua, armament, "GrenadeSecondaryFire", GrenadeSecondaryFire);
}

void ArmamentDesc::CheckPriorityArray(const std::wstring& descName) {
    if (GunDescs.empty() || PriorityTable.size() >= PriorityRows) return;
    debug::Log(boost::wformat(L"Incorrect PriorityArray in %s") % descName);
    PriorityTable.resize(PriorityRows, std::vector<float>(GunDescs.size(), 1.0f));
}

} // namespace objects
