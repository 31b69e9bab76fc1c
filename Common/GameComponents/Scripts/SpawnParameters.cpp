/*
 * Reads the percentages, selectability and ownership a spawn table gives, and later puts them on
 * objects already made. The fields start at values that mean "leave alone" (100, or 0 for
 * experience), and the Apply methods write only where a field differs. ApplyToObject works on a
 * plain game object, while ammunition by gun class, experience and ownership need a unit.
 */
#include "Common/GameComponents/Scripts/SpawnParameters.h"

#include <algorithm>

#include "Common/BaseComponents/FileSystem/NameBelowFolder.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/PlayerArg.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"

namespace scripts {

namespace {

constexpr double kFullPercent = 100.0;
constexpr float kPercentScale = 0.01f;

// A finite number of the key, clamped to a percentage; the share stays as it was otherwise.
void ReadSpawnPercent(Lua& lua, int table, const char* key, float& share) {
    const Lua::StackTopGuard guard(lua);
    lua.GetField(key, table);
    double value = 0.0;
    // Clamped as a double before narrowing, so 150 or even 1e300 gives 100 and -5 gives 0.
    if (ReadFiniteNumber(lua, -1, value))
        share = static_cast<float>(std::clamp(value, 0.0, kFullPercent));
}

bool IsBelowFull(float share) {
    // Strictly below: at exactly 100 the object keeps the value it was made with.
    return share < static_cast<float>(kFullPercent);
}

} // namespace

void SpawnParameters::Read(Lua& lua, int tableIndex) {
    ReadSpawnPercent(lua, tableIndex, "health", Health);
    ReadSpawnPercent(lua, tableIndex, "fuel", Fuel);
    ReadSpawnPercent(lua, tableIndex, "ammo", Ammo);
    ReadSpawnPercent(lua, tableIndex, "ammo1", Ammo1);
    ReadSpawnPercent(lua, tableIndex, "ammo2", Ammo2);
    ReadSpawnPercent(lua, tableIndex, "experience", Experience);
    const Lua::StackTopGuard guard(lua);
    lua.GetField("selectable", tableIndex);
    // A missing key is nil, which also converts to false, hence the separate test; 0 counts as
    // true in Lua and keeps the object selectable.
    if (!lua.IsNil(-1) && !lua.ToBoolean(-1)) Selectable = false;
}

void SpawnParameters::ApplyToObject(objects::GameObject& object) const {
    if (IsBelowFull(Health)) {
        // With a maximum of 200 and Health 80 this gives 200 * 80 * 0.01 = 160.
        object.Health = object.GetMaxHealth() * Health * kPercentScale;
        object.GameObjectFlags |= objects::object_flags::kValuesChanged;
    }
    if (IsBelowFull(Fuel)) object.SetFuel(object.GetMaxFuel() * Fuel * kPercentScale);
    // The cast drops the fraction: half of 5 rounds gives 2, and a maximum of 1 gives 0 for shares
    // such as 99.
    if (IsBelowFull(Ammo))
        object.SetAmmo(static_cast<std::int32_t>(static_cast<float>(object.GetMaxAmmo()) * Ammo *
                                                 kPercentScale));
    // The bit is only ever cleared here, so "selectable = true" does not make an unselectable
    // object selectable.
    if (!Selectable) object.ClassFlags &= ~objects::class_flags::kSelectable;
}

void SpawnParameters::ApplyAmmunition(objects::Unit& unit) const {
    if (IsBelowFull(Ammo1))
        unit.Armament.Ammo1 = static_cast<std::int32_t>(static_cast<float>(unit.GetMaxAmmo1()) *
                                                        Ammo1 * kPercentScale);
    if (IsBelowFull(Ammo2))
        unit.Armament.Ammo2 = static_cast<std::int32_t>(static_cast<float>(unit.GetMaxAmmo2()) *
                                                        Ammo2 * kPercentScale);
}

void SpawnParameters::ApplyExperience(objects::Unit& unit) const {
    // At 0 the crew's experience is left as it is, not reset.
    if (Experience > 0.0f)
        unit.SetCrewExperienceLevel(unit.GetMaxExperience() * Experience * kPercentScale);
}

void SpawnOwner::Read(Lua& lua, int tableIndex) {
    const Lua::StackTopGuard guard(lua);
    const int top = lua.GetTop();
    lua.GetField("group", tableIndex);
    if (lua.IsString(-1)) {
        // A name that finds no group leaves Group null, so "player" is still read below.
        Group = objects::UnitGroup::Find(lua.ToString(-1));
    } else if (!lua.IsNil(-1)) {
        Group = objects::UnitGroup::FromLua(lua, lua.GetTop(), 1);
    }
    lua.SetTop(top);
    if (Group) return;
    lua.GetField("player", tableIndex);
    if (!lua.IsNil(-1)) Player = ReadPlayerArg(lua, lua.GetTop());
}

void SpawnOwner::Apply(objects::Unit& unit) const {
    if (Group) {
        // The group's owner is set before joining, the same order SpawnRequest::Connect uses for a
        // connected unit.
        unit.SetPlayer(Group->GetGroupOwner());
        unit.JoinGroup(Group);
    } else if (Player) {
        unit.SetPlayer(Player);
    }
}

void CheckSpawnDescName(const std::wstring& name) {
    // The folder check comes first, so a name leading out of the folder does not reach the lookup.
    // The lookup's result is dropped; it is called because it throws for an unknown name.
    poly::CheckNameBelowFolder(name);
    objects::GetDesc(name);
}

} // namespace scripts
