/*
 * Registers with a Lua state the classes whose objects scripts can handle. A table pairs each
 * object type's name with the function that registers it, and one loop runs through it after the
 * player class. RegisterScriptClasses adds groups and objectives before that and cleans up
 * afterwards.
 */
#include "Common/GameComponents/Scripts/ScriptClasses.h"

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/MissionObjective.h"

namespace scripts {

namespace {
constexpr auto kGeneric = &objects::GameObject::RegisterLuaClass;
constexpr auto kUnit = &objects::Unit::LuaBindOrders;
} // namespace

// The loop below calls every entry's function unchecked. An entry short of kObjectTypeCount would
// be filled with nulls, so the count and the rows must change together.
const ObjectTypeClass ObjectTypeNames[kObjectTypeCount] = {
    {L"Airfield", kUnit},
    {L"Airplane", kUnit},
    {L"Bridge", kGeneric},
    {L"Cannon", kUnit},
    {L"Detonation", kGeneric},
    {L"Effect", kGeneric},
    {L"Harbor", kUnit},
    {L"House", kGeneric},
    {L"Mine", kGeneric},
    {L"Obstacle", kGeneric},
    {L"Ruin", kGeneric},
    {L"Shell", kGeneric},
    {L"Ship", &objects::Ship::RegisterLuaClass},
    {L"Soldier", &objects::Soldier::RegisterLuaClass},
    {L"Stand", kGeneric},
    {L"Submarine", kUnit},
    {L"Supply", kGeneric},
    {L"Tank", kUnit},
    {L"Torpedo", kGeneric},
    {L"Train", kUnit},
    {L"Tree", kGeneric},
    {L"Trench", kGeneric},
    {L"Trigger", kGeneric},
    {L"Vehicle", kUnit},
};

} // namespace scripts

void RegisterScriptClasses(Lua& lua) {
    {
        const Lua::StackTopGuard guard(lua);
        scripts::Group::RegisterLuaClass(lua);
        scripts::MissionObjective::RegisterLuaClass(lua);
        RegisterObjectTypeClasses(lua);
    }
    // Runs after the guard's block has closed, so values the registrations left on the stack no
    // longer keep anything alive.
    lua.CollectGarbage();
}

// Sets no stack guard of its own; RegisterScriptClasses calls it under one.
void RegisterObjectTypeClasses(Lua& lua) {
    objects::Player::RegisterLuaClass(lua);
    for (const scripts::ObjectTypeClass& type : scripts::ObjectTypeNames)
        type.registerClass(lua, type.name);
}
