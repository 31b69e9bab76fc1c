// The script class of the unit kinds: the unit's properties and its order functions.
#include <cstdint>
#include <string>

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/ScriptSupport.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitGroup.h"
#include "Common/GameComponents/GameObjects/Units/UnitScriptOrders.h"

namespace objects {

namespace {

// The answer is true as soon as one bit of the mask is set, so a mask of several bits would ask
// for any of them and not for all.
int PushUnitFlag(Lua& lua, const Unit& unit, std::uint32_t ability) {
    return lua.PushBoolean((unit.AbilityFlags & ability) != 0);
}

// "Group" takes a group's name or the group itself; a name no group has is a bad value.
int WriteUnitGroup(Lua& lua, Unit& unit) {
    // A string is only looked up by name and never reaches FromLua. Both ways yield a null pointer
    // when they find no group, so the one test below covers them.
    const UnitGroupPtr group =
        lua.IsString(3) ? UnitGroup::Find(lua.ToString(3)) : UnitGroup::FromLua(lua, 3, 2);
    // Leaving before JoinGroup keeps the unit in its present group. SetValue hands this answer on,
    // because it asks the base class only after kValueUnknown.
    if (!group) return GameObject::kValueBad;
    unit.JoinGroup(group);
    return GameObject::kValueDone;
}

// The keys of a unit, in the order they are looked up; every one but "Group" is read-only.
const ScriptProperty<Unit> kUnitProperties[] = {
    {"UnitTypeName", [](Lua& lua, Unit& u) { return lua.PushString(u.GetUnitDesc().UnitTypeName); },
     nullptr},
    {"Ammo1", [](Lua& lua, Unit& u) { return lua.PushInteger(u.GetAmmo1()); }, nullptr},
    {"Ammo1Percent",
     [](Lua& lua, Unit& u) { return lua.PushNumber(ScriptPercent(u.GetAmmo1(), u.GetMaxAmmo1())); },
     nullptr},
    {"Ammo2", [](Lua& lua, Unit& u) { return lua.PushInteger(u.GetAmmo2()); }, nullptr},
    {"Ammo2Percent",
     [](Lua& lua, Unit& u) { return lua.PushNumber(ScriptPercent(u.GetAmmo2(), u.GetMaxAmmo2())); },
     nullptr},
    {"CanMove", [](Lua& lua, Unit& u) { return lua.PushBoolean(u.CanMove()); }, nullptr},
    {"CanTransport", [](Lua& lua, Unit& u) { return PushUnitFlag(lua, u, ability_flags::kCanTow); },
     nullptr},
    {"CanBeTransported",
     [](Lua& lua, Unit& u) { return PushUnitFlag(lua, u, ability_flags::kCanBeTowed); }, nullptr},
    {"IsConnected", [](Lua& lua, Unit& u) { return lua.PushBoolean(u.HasTowLink()); }, nullptr},
    {"Room", [](Lua& lua, Unit& u) { return lua.PushInteger(u.Crew.GetFreeCount()); }, nullptr},
    {"CargoCapacity", [](Lua& lua, Unit& u) { return lua.PushInteger(u.Passengers.Capacity); },
     nullptr},
    {"CargoCount", [](Lua& lua, Unit& u) { return lua.PushInteger(u.Passengers.GetCount()); },
     nullptr},
    {"Parent",
     [](Lua& lua, Unit& u) { return u.GetParentRef() ? u.GetParentRef()->PushToLua(lua) : 0; },
     nullptr},
    {"Group",
     [](Lua& lua, Unit& u) { return u.GetGroupRef() ? u.GetGroupRef()->PushToLua(lua) : 0; },
     &WriteUnitGroup},
};

} // namespace

// The unit's own table is asked before the base class, so a key found in both is answered here. A
// found key is final even when its reader pushes nothing: "Parent" on a unit without a parent
// returns 0, and GameObject is not asked.
int Unit::GetValue(Lua& lua, std::string_view key) {
    if (const ScriptProperty<Unit>* property = FindScriptProperty(kUnitProperties, key))
        return property->read(lua, *this);
    return GameObject::GetValue(lua, key);
}

// Only kValueUnknown passes the key on to GameObject. Any other answer of the table, a refused
// value included, goes back to the script as it is.
int Unit::SetValue(Lua& lua, const std::string& key) {
    const int answer = WriteScriptProperty(kUnitProperties, lua, *this, key);
    return answer != kValueUnknown ? answer : GameObject::SetValue(lua, key);
}

UnitPtr Unit::LuaGetUnit(Lua& lua, int index, int level) {
    return lua.ToObjectOf<Unit>(index, level);
}

// The class opened here has to stay on the Lua stack while the order functions are registered into
// it. The closing Pop takes that one entry off again, so the calls must keep this order.
void Unit::LuaBindOrders(Lua& lua, const std::wstring& className) {
    OpenLuaClass(lua, className, unit_script_orders::kFunctionCount);
    unit_script_orders::RegisterFunctions(lua);
    lua.Pop(1);
}

} // namespace objects
