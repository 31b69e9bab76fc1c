/*
 * Carries a unit's or house's weapons and firing values through archives and Lua tables, and
 * answers how much a gun or a target type counts. The priority table has a row per target type and
 * a column per gun, but reading guarantees neither its height nor its width. CheckPriorityArray
 * therefore adds missing rows once the guns are known, and the lookups answer 1.0 for whatever is
 * still absent.
 */
#include "Common/GameComponents/GameObjects/Descs/ArmamentDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Lua/LuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescLuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/format.hpp>

namespace objects {

namespace {

// Rows of priorities at the keys 0, 1, 2 ..., each a list of numbers; reading stops at the first
// row that is no table.
void PushPriorityTable(Lua& lua, const ArmamentDesc& armament) {
    lua.CreateTable(0, static_cast<int>(armament.PriorityTable.size()));
    for (std::size_t row = 0; row < armament.PriorityTable.size(); ++row) {
        lua_fields::Push(lua, armament.PriorityTable[row]);
        // The row just pushed is on top of the stack, so the outer table is at -2; setting the
        // entry pops the row again.
        lua.RawSetI(static_cast<int>(row), -2);
    }
}

void TakePriorityTable(Lua& lua, ArmamentDesc& armament) {
    armament.PriorityTable.clear();
    if (!lua.IsTable(-1)) return;
    // An absolute index is needed, because each fetched row is pushed on top and -1 would then
    // mean the row.
    const int table = lua.GetTop();
    for (int row = 0;; ++row) {
        lua.RawGetI(row, table);
        std::vector<float> values;
        const bool isList = lua_fields::Read(lua, values);
        // The pop comes before the test, so the stack is level again whether the loop goes on or
        // ends. Rows at the keys 0, 1 and 3 give two rows, as key 2 ends the loop.
        lua.Pop(1);
        if (!isList) break;
        armament.PriorityTable.push_back(std::move(values));
    }
}

} // namespace

template <class Archive>
void ArmamentDesc::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "GunDescs", GunDescs);
    // The guns must stay the first item: when loading, the list just read decides whether more
    // follows, which matches the choice made when saving.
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

const lua_fields::Fields<ArmamentDesc>& ArmamentDesc::LuaFields() {
    using namespace lua_fields;
    using namespace desc_lua;
    using Armament = ArmamentDesc;
    // The timeout is in seconds here and in ticks in the member. Its key is "FiringTimeout", while
    // archives spell it "FiringTimeOut"; each spelling belongs to its own format.
    static const Fields<Armament> fields = {
        TableList("Turrets", &Armament::TurretDescs, TurretDescriptor::LuaFields(),
                  MissingList::Clear),
        TableList("Guns", &Armament::GunDescs, GunDescriptor::LuaFields(), MissingList::Clear),
        Custom<Armament>("PriorityTable", &PushPriorityTable, &TakePriorityTable),
        Value("TargetPriorities", &Armament::TargetPriorities),
        Value("Ammo1", &Armament::Ammo1),
        Value("Ammo2", &Armament::Ammo2),
        Value<Seconds>("FiringTimeout", &Armament::FiringTimeOut),
        Value("NumberOfTries", &Armament::NumberOfTries),
        Value("DispersionDecCoef", &Armament::DispersionDecCoef),
        Value("BurstReloadDecCoef", &Armament::BurstReloadDecCoef),
        Value("GrenadeSecondaryFire", &Armament::GrenadeSecondaryFire),
    };
    return fields;
}

void ArmamentDesc::CheckPriorityArray(const std::wstring& descName) {
    if (GunDescs.empty() || PriorityTable.size() >= PriorityRows) return;
    debug::Log(boost::wformat(L"Incorrect PriorityArray in %s") % descName);
    // With 3 guns and 10 rows, six rows of {1.0, 1.0, 1.0} are added. Existing rows are not
    // widened, so short ones still depend on the lookup's default.
    PriorityTable.resize(PriorityRows, std::vector<float>(GunDescs.size(), 1.0f));
}

namespace {

// For the values {2.0, 0.5}, index 1 gives 0.5, while 2 and -1 give 1.0.
float ArmamentPriorityAt(const std::vector<float>& values, int index) {
    constexpr float kPadding = 1.0f;
    return index >= 0 && static_cast<std::size_t>(index) < values.size() ? values[index] : kPadding;
}

} // namespace

float ArmamentDesc::GetGunPriority(int targetType, int gun) const {
    // A target type without a row is looked up in an empty list, so every gun gets the same
    // default.
    if (targetType < 0 || static_cast<std::size_t>(targetType) >= PriorityTable.size())
        return ArmamentPriorityAt({}, gun);
    return ArmamentPriorityAt(PriorityTable[targetType], gun);
}

float ArmamentDesc::GetTargetPriority(int targetType) const {
    return ArmamentPriorityAt(TargetPriorities, targetType);
}

} // namespace objects
