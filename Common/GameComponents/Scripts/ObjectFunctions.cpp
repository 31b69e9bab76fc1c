// The globals through which mission scripts find, create and remove objects; the table of
// every object global.
#include "Common/GameComponents/Scripts/ObjectFunctions.h"

#include <string>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/NameBelowFolder.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/PlayerArg.h"
#include "Common/GameComponents/GameObjects/ScriptSupport.h"
#include "Common/GameComponents/GameObjects/Transformation.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/ScriptEvents/EventFunctions.h"
#include "Common/GameComponents/Scripts/Spawn.h"
#include "Common/GameComponents/Scripts/SpawnCargo.h"

namespace {

using objects::GameObject;
using objects::GameObjectPtr;

// A detonation started by a script has no caliber of its own.
constexpr float kScriptDetonationCaliber = -1.0f;

bool IsLive(const GameObject& object) {
    return object.Id != 0 && !object.IsDyingOrDead();
}

// Argument 1 as the name of a desc: a string that is not empty and stays inside the descs'
// folder (the file system would otherwise follow "..").
std::wstring ReadDescName(Lua& lua) {
    if (!lua.IsString(1)) lua.RaiseArgumentError(1);
    std::wstring name = lua.ToString(1);
    if (name.empty()) lua.RaiseArgumentError(1);
    poly::CheckNameBelowFolder(name);
    return name;
}

// The point at the index as a new placement's translation, and the heading given by a number
// right after it.
objects::Transformation ReadPlacement(Lua& lua, int index) {
    math::vec3 point;
    const int taken = scripts::RequirePoint(lua, index, point);
    objects::Transformation placement;
    placement.Set(point, math::vec3::UNIT_Y, 0.0f);
    float heading = 0.0f;
    if (scripts::ReadFiniteNumber(lua, index + taken, heading)) placement.SetAngle(heading);
    return placement;
}

// Owned by the player, active, queued for the map and handed to the script.
int PlaceCreated(Lua& lua, const GameObjectPtr& object,
                 const boost::intrusive_ptr<objects::Player>& player) {
    object->SetPlayer(player);
    object->Activate();
    map::GameMap::Instance().AddObject(object);
    return object->PushToLua(lua);
}

// GetObject (id): the live object of the id, else nothing.
int GetObject(Lua& lua) {
    if (!lua.IsNumber(1)) lua.RaiseArgumentError(1);
    const GameObjectPtr object =
        objects::AsGameObject(map::GameMap::Instance().GetObject(lua.ToInteger(1)));
    return object && IsLive(*object) ? object->PushToLua(lua) : 0;
}

// CreateDecal (desc name, [point, [size, [angle]]]): without a point at the origin; a size not
// above 0 takes the desc's own.
int CreateDecal(Lua& lua) {
    const std::wstring name = ReadDescName(lua);
    math::vec3 point;
    const int taken = scripts::ReadPoint(lua, 2, point);
    float size = -1.0f;
    float angle = 0.0f;
    if (taken > 0 && scripts::ReadFiniteNumber(lua, 2 + taken, size))
        scripts::ReadFiniteNumber(lua, 3 + taken, angle);
    map::GameMap::Instance().AddDecal(name, point, size, angle);
    return 0;
}

// CreateObject (desc name, player, point, [angle]): a player no one has owns nothing (the null
// player).
int CreateObject(Lua& lua) {
    if (lua.GetTop() < 2) lua.RaiseArgumentError(1);
    const std::wstring name = ReadDescName(lua);
    const boost::intrusive_ptr<objects::Player> player = scripts::ReadPlayerArg(lua, 2);
    const objects::Transformation placement = ReadPlacement(lua, 3);
    return PlaceCreated(lua, objects::CreateGameObject(name, placement), player);
}

// CreateDetonation (desc name, player, terrain type, point, [angle]): a detonation starts at
// once, set off by no one.
int CreateDetonation(Lua& lua) {
    if (lua.GetTop() < 4 || !lua.IsNumber(3)) lua.RaiseArgumentError(1);
    const std::wstring name = ReadDescName(lua);
    const boost::intrusive_ptr<objects::Player> player = scripts::ReadPlayerArg(lua, 2);
    if (!player || player->Name.empty()) lua.RaiseError("Incorrect player", 1);
    const int terrainType = lua.ToInteger(3);
    const objects::Transformation placement = ReadPlacement(lua, 4);
    const GameObjectPtr object = objects::CreateGameObject(name, placement);
    if (auto* detonation = dynamic_cast<objects::Detonation*>(object.get())) {
        detonation->Start(managers::ObjectManager::Instance().GetNullGameObject(), terrainType,
                          kScriptDetonationCaliber);
    }
    return PlaceCreated(lua, object, player);
}

// RemoveObject (object): out of the game without remains, at once, as the object's own
// Disappear takes it: what goes along with it there (the airplanes on an air base's runway)
// goes here too. A rail car goes alone, its chain letting it go as at its death: the function
// names one object. The null object stays.
int RemoveObject(Lua& lua) {
    if (lua.GetTop() < 1) lua.RaiseArgumentError(1);
    const GameObjectPtr object = GameObject::FromLua(lua, 1, 1);
    if (object->Id == 0) return 0;
    object->DisappearAlone();
    return 0;
}

// The live unit of argument 1 and the string of argument 2, else an argument error.
objects::UnitPtr ReadUnitAndName(Lua& lua, std::wstring& name) {
    if (lua.GetTop() < 2 || !lua.IsString(2)) lua.RaiseArgumentError(1);
    const objects::UnitPtr unit =
        objects::AsUnitPtr(boost::dynamic_pointer_cast<GameObject>(lua.ToObject(1)));
    if (!unit || !IsLive(*unit)) lua.RaiseArgumentError(1);
    name = lua.ToString(2);
    return unit;
}

// AddCargo (unit, desc name): a new passenger on the unit's next seat, or nothing when the
// seats are full.
int AddCargo(Lua& lua) {
    std::wstring name;
    const objects::UnitPtr unit = ReadUnitAndName(lua, name);
    if (!unit->HasFreePassengerSeat()) return 0;
    if (name.empty()) lua.RaiseError("Incorrect cargo desc name", 1);
    poly::CheckNameBelowFolder(name);
    const GameObjectPtr passenger =
        objects::CreateGameObject(name, scripts::NextPassengerPlacement(*unit));
    unit->AddPassenger(passenger, -1);
    passenger->Activate();
    // Seated as a spawn's cargo is, and as a load seats him again.
    unit->UpdateSeatEffects();
    // The carrier may let it out at once: a load keeps the orders as they are saved.
    unit->UpdateStatusFlags();
    return passenger->PushToLua(lua);
}

// AddConnected (unit, gun desc name): a gun hitched to a unit that tows, or nothing; a gun
// whose crew the unit has no room for is dropped before it reaches the map.
int AddConnected(Lua& lua) {
    std::wstring name;
    const objects::UnitPtr unit = ReadUnitAndName(lua, name);
    if ((unit->AbilityFlags & objects::ability_flags::kCanTow) == 0) return 0;
    if (name.empty()) lua.RaiseError("Incorrect gun desc name", 1);
    poly::CheckNameBelowFolder(name);
    const auto* desc = dynamic_cast<const objects::CannonDesc*>(objects::GetDesc(name).get());
    if (desc == nullptr || desc->ConnectorLocator < 0) lua.RaiseError("Incorrect gun desc name", 1);
    const GameObjectPtr object =
        objects::CreateGameObject(name, unit->CurrentState().Transformation);
    auto* gun = dynamic_cast<objects::Cannon*>(object.get());
    if (gun == nullptr || unit->Passengers.GetFreeCount() < gun->GetCrewCount()) {
        // The gun and its crew hold each other until it lets them go.
        object->Deactivate();
        return 0;
    }
    gun->ConnectTo(*unit);
    gun->Activate();
    // Both take the orders of a hitch now, which a load keeps as they are saved.
    unit->UpdateStatusFlags();
    gun->UpdateStatusFlags();
    map::GameMap::Instance().AddObject(object);
    return gun->PushToLua(lua);
}

const objects::ScriptMethod kObjectFunctions[] = {
    {"GetObject", &GetObject},
    {"CreateDecal", &CreateDecal},
    {"CreateObject", &CreateObject},
    {"CreateDetonation", &CreateDetonation},
    {"RemoveObject", &RemoveObject},
    {"AddCargo", &AddCargo},
    {"AddConnected", &AddConnected},
    {"Spawn", &scripts::Spawn},
    {"SetEvent", &scripts::SetEvent},
    {"GetEvent", &scripts::GetEvent},
    {"GetClearEvent", &scripts::GetClearEvent},
    {"ClearEvent", &scripts::ClearEvent},
    {"IsEventPresent", &scripts::IsEventPresent},
    {"SetupDieEvent", &scripts::SetupDieEvent},
    {"GetTerrainPoint", &scripts::GetTerrainPoint},
    {"GetTerrainType", &scripts::GetTerrainType},
    {"PlaySound", &scripts::PlaySound},
    {"PlaySound2D", &scripts::PlaySound2D},
    {"PlayMusic", &scripts::PlayMusic},
    {"GetGameTime", &scripts::GetGameTime},
    {"GetGameEpoch", &scripts::GetGameEpoch},
    {"GetRandomRadiusPoint", &scripts::GetRandomRadiusPoint},
    {"GetGroup", &scripts::GetGroup},
    {"GetWaypoint", &scripts::GetWaypoint},
    {"GetMapSize", &scripts::GetMapSize},
    {"GetZoneId", &scripts::GetZoneId},
    {"GetPlayer", &scripts::GetPlayer},
    {"GetCurrentPlayer", &scripts::GetCurrentPlayer},
};

} // namespace

void RegisterObjectFunctions(Lua& lua) {
    Lua::StackTopGuard guard(lua);
    for (const objects::ScriptMethod& entry : kObjectFunctions)
        lua.RegisterGlobalFunction(entry.name, entry.function);
}
