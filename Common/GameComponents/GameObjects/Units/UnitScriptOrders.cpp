#include "Common/GameComponents/GameObjects/Units/UnitScriptOrders.h"

#include <cstdint>
#include <string>

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/ScriptSupport.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitGroup.h"
#include "Common/GameComponents/Map/Zone.h"
#include "Common/GameComponents/Map/ZoneArg.h"

namespace objects::unit_script_orders {

namespace {

namespace ids = script_order_ids;
constexpr std::int32_t kScriptOrigin = order_types::kScript;

// Crew members and passengers take no script order.
bool IsContainedUnit(const GameObject& object) {
    return (object.GameObjectFlags & (object_flags::kCrew | object_flags::kPassenger)) != 0;
}

// Queues the order on the object, behind its queue when the argument at flagIndex is true.
int QueueUnitOrder(Lua& lua, GameObject& object, GameObjectCommand* order, int flagIndex) {
    const GameObjectCommandPtr held(order);
    held->Add(object, lua.ToBoolean(flagIndex) ? AddMode::Append : AddMode::Replace);
    return lua.PushBoolean(true);
}

// ChangeDislocation and Assault: a point, a distance when a number follows it, the flag.
template <class MoveOrder>
int QueueMoveOrder(Lua& lua, std::int32_t orderId) {
    const GameObjectPtr object = GameObject::FromLua(lua, 1, 1);
    if (IsContainedUnit(*object)) return 0;
    MovePayload payload;
    int next = 2 + scripts::RequirePoint(lua, 2, payload.Dislocation);
    if (lua.IsNumber(next)) {
        if (!scripts::ReadFiniteNumber(lua, next, payload.DistanceToDest))
            lua.RaiseArgumentError(1);
        ++next;
    }
    return QueueUnitOrder(lua, *object, new MoveOrder(orderId, payload, kScriptOrigin), next);
}

int ChangeDislocation(Lua& lua) {
    return QueueMoveOrder<ChangeDislocationCommand>(lua, ids::kMove);
}

int Assault(Lua& lua) {
    return QueueMoveOrder<AssaultCommand>(lua, ids::kAssault);
}

// MoveToZone (zone [, append]): false while the unit is already on its way to that zone.
int MoveToZone(Lua& lua) {
    const GameObjectPtr object = GameObject::FromLua(lua, 1, 1);
    if (IsContainedUnit(*object)) return 0;
    if (lua.GetTop() < 2) lua.RaiseArgumentError(1);
    const map::Zone& zone = scripts::GetZoneArg(lua, 2);
    if (zone.Leaves.empty()) lua.RaiseError("Empty Zone", 1);
    if (!object->MicroAICommands.empty()) {
        const auto* front =
            dynamic_cast<const MoveToZoneCommand*>(object->MicroAICommands.front().get());
        if (front != nullptr && front->Zone == zone.Id) return lua.PushBoolean(false);
    }
    return QueueUnitOrder(
        lua, *object, new MoveToZoneCommand(ids::kMoveToZone, {zone.Id, 0.0f}, kScriptOrigin), 3);
}

// AttackObject (target [, point on it] [, append])
int AttackObject(Lua& lua) {
    const GameObjectPtr object = GameObject::FromLua(lua, 1, 1);
    if (IsContainedUnit(*object)) return 0;
    if (lua.GetTop() < 2 || lua.IsNil(2)) lua.RaiseArgumentError(1);
    AttackObjectPayload payload;
    payload.Object = GameObject::FromLua(lua, 2, 1);
    if (payload.Object->Id == 0) lua.RaiseArgumentError(1);
    const int flagIndex = 3 + scripts::ReadPoint(lua, 3, payload.PointOnObject);
    return QueueUnitOrder(lua, *object,
                          new AttackObjectCommand(ids::kAttackObject, payload, kScriptOrigin),
                          flagIndex);
}

// AttackPlace (point [, append])
int AttackPlace(Lua& lua) {
    const GameObjectPtr object = GameObject::FromLua(lua, 1, 1);
    if (IsContainedUnit(*object)) return 0;
    PositionPayload payload;
    const int flagIndex = 2 + scripts::RequirePoint(lua, 2, payload.Position);
    return QueueUnitOrder(
        lua, *object, new AttackPlaceCommand(ids::kAttackPlace, payload, kScriptOrigin), flagIndex);
}

// Connect (unit to tow [, append]): false unless this one tows and that one can be towed.
int Connect(Lua& lua) {
    const UnitPtr unit = Unit::LuaGetUnit(lua, 1, 1);
    if (IsContainedUnit(*unit)) return 0;
    const UnitPtr towed = Unit::LuaGetUnit(lua, 2, 1);
    if (!(unit->AbilityFlags & ability_flags::kCanTow) ||
        !(towed->AbilityFlags & ability_flags::kCanBeTowed))
        return lua.PushBoolean(false);
    return QueueUnitOrder(lua, *unit, new ConnectCommand(ids::kConnect, {towed}, kScriptOrigin), 3);
}

// Orders of one enabled-order bit and no arguments but the flag: false without the bit.
template <class UnitOrder>
int QueueEnabledOrder(Lua& lua, std::uint32_t enabledBit, std::int32_t orderId) {
    const UnitPtr unit = Unit::LuaGetUnit(lua, 1, 1);
    if (IsContainedUnit(*unit)) return 0;
    if (!(unit->EnabledOrders & enabledBit)) return lua.PushBoolean(false);
    return QueueUnitOrder(lua, *unit, new UnitOrder(orderId, {}, kScriptOrigin), 2);
}

// Disconnect ([append])
int Disconnect(Lua& lua) {
    return QueueEnabledOrder<ConnectCommand>(lua, order_bits::kTow, ids::kDisconnect);
}

// Unload ([append])
int Unload(Lua& lua) {
    return QueueEnabledOrder<UnloadAllCommand>(lua, order_bits::kUnload, ids::kUnloadAll);
}

// Board (container, append): false when either is dying or dead; a container that does not
// take the unit is a bad argument.
int Board(Lua& lua) {
    const UnitPtr unit = Unit::LuaGetUnit(lua, 1, 1);
    if (lua.GetTop() < 3) lua.RaiseArgumentError(1);
    const GameObjectPtr container = GameObject::FromLua(lua, 2, 1);
    if (unit->IsDyingOrDead() || container->IsDyingOrDead()) return lua.PushBoolean(false);
    const bool takesIt =
        unit->IsInfantry() ? container->CanBoardSoldier(*unit) : container->CanBoardVehicle(*unit);
    if (!takesIt) lua.RaiseArgumentError(1);
    return QueueUnitOrder(lua, *unit, new BoardCommand(ids::kBoard, {container}, kScriptOrigin), 3);
}

// ChangeGroup and ChangeCargoGroup (group, append): a group's name, the group, or nil for
// none.
template <class GroupOrder>
int QueueGroupOrder(Lua& lua) {
    const UnitPtr unit = Unit::LuaGetUnit(lua, 1, 1);
    if (lua.GetTop() < 3) lua.RaiseArgumentError(1);
    GroupNamePayload payload;
    if (lua.IsString(2))
        payload.GroupName = lua.ToString(2);
    else if (!lua.IsNil(2))
        payload.GroupName = UnitGroup::FromLua(lua, 2, 1)->GetGroupName();
    return QueueUnitOrder(lua, *unit, new GroupOrder(payload, kScriptOrigin), 3);
}

int ChangeGroup(Lua& lua) {
    return QueueGroupOrder<ChangeGroupCommand>(lua);
}

int ChangeCargoGroup(Lua& lua) {
    return QueueGroupOrder<ChangeCargoGroupCommand>(lua);
}

// The airplane kinds of the launch functions (the airplane desc's AirplaneType).
enum AirplaneKind : int { kScout = 0, kInterceptor = 1, kBomber = 2 };

// The first live airplane of the kind parked on the carrier's seats; null when there is none.
// A wreck left on a seat flies no more.
const AirplaneDesc* FindParkedAirplane(const Unit& carrier, int kind) {
    for (const GameObjectPtr& member : carrier.Passengers.Members) {
        if (!member || !(member->GameObjectFlags & object_flags::kAir) || member->IsDyingOrDead())
            continue;
        const auto* desc = dynamic_cast<const AirplaneDesc*>(member->GetDescPtr().get());
        if (desc != nullptr && desc->AirplaneType == kind) return desc;
    }
    return nullptr;
}

// SendScout, SendInterceptor, SendBomber (point, append): the carrier launches its first
// airplane of the kind toward the point; nothing without one.
int LaunchAirplane(Lua& lua, int kind) {
    const UnitPtr carrier = Unit::LuaGetUnit(lua, 1, 1);
    if (IsContainedUnit(*carrier) || !(carrier->AbilityFlags & ability_flags::kDeckSeats) ||
        !carrier->Passengers.HasFixedSeats())
        return 0;
    if (lua.GetTop() < 2) lua.RaiseArgumentError(1);
    const AirplaneDesc* airplane = FindParkedAirplane(*carrier, kind);
    if (airplane == nullptr) return 0;
    StartPlanePayload payload;
    payload.IconIndex = airplane->IconIndex;
    if (scripts::ReadPoint(lua, 2, payload.Position) != 1) lua.RaiseArgumentError(1);
    return QueueUnitOrder(lua, *carrier, new StartPlane(ids::kStartPlane, payload, kScriptOrigin),
                          3);
}

int SendScout(Lua& lua) {
    return LaunchAirplane(lua, kScout);
}

int SendBomber(Lua& lua) {
    return LaunchAirplane(lua, kBomber);
}

int SendInterceptor(Lua& lua) {
    return LaunchAirplane(lua, kInterceptor);
}

const ScriptMethod kUnitOrderFunctions[kFunctionCount] = {
    {"ChangeDislocation", &ChangeDislocation},
    {"Assault", &Assault},
    {"MoveToZone", &MoveToZone},
    {"AttackObject", &AttackObject},
    {"AttackPlace", &AttackPlace},
    {"Connect", &Connect},
    {"Disconnect", &Disconnect},
    {"Unload", &Unload},
    {"Board", &Board},
    {"ChangeGroup", &ChangeGroup},
    {"ChangeCargoGroup", &ChangeCargoGroup},
    {"SendScout", &SendScout},
    {"SendBomber", &SendBomber},
    {"SendInterceptor", &SendInterceptor},
};

} // namespace

void RegisterFunctions(Lua& lua) {
    for (const ScriptMethod& method : kUnitOrderFunctions)
        lua.RegisterFunction(method.name, method.function);
}

} // namespace objects::unit_script_orders
