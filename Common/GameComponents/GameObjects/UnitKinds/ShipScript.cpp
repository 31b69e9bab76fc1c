// The script class "Ship": the unit's order functions, then "Dock" and "Undock", which queue
// the docking order of ships that put their passengers out in docks only.
#include <cstdint>
#include <string>

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Harbor.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/UnitScriptOrders.h"

namespace objects {

namespace {

constexpr int kShipScriptFunctions = 2;

// The ship at the index; anything else is a bad argument.
Ship& ShipScriptArgument(Lua& lua, int index) {
    auto* ship = dynamic_cast<Ship*>(lua.ToObject(index).get());
    if (ship == nullptr) lua.RaiseArgumentError(1);
    return *ship;
}

int ShipScriptQueue(Lua& lua, Ship& ship, const GameObjectPtr& harbor, std::int32_t orderId,
                    int flagIndex) {
    const GameObjectCommandPtr order(new ConnectCommand(orderId, {harbor}, order_types::kScript));
    order->Add(ship, lua.ToBoolean(flagIndex) ? AddMode::Append : AddMode::Replace);
    return lua.PushBoolean(true);
}

// Dock (ship, harbor [, append]): true when queued; nothing for a ship that does not dock.
int ShipScriptDock(Lua& lua) {
    Ship& ship = ShipScriptArgument(lua, 1);
    const GameObjectPtr harbor(dynamic_cast<Harbor*>(lua.ToObject(2).get()));
    if (!harbor) lua.RaiseArgumentError(1);
    if (!ship.UnloadsInDockOnly()) return 0;
    return ShipScriptQueue(lua, ship, harbor, script_order_ids::kConnect, 3);
}

// Undock (ship [, append]): true when queued; nothing for a ship that does not dock.
int ShipScriptUndock(Lua& lua) {
    Ship& ship = ShipScriptArgument(lua, 1);
    if (!ship.UnloadsInDockOnly()) return 0;
    return ShipScriptQueue(lua, ship, nullptr, script_order_ids::kDisconnect, 2);
}

} // namespace

void Ship::RegisterLuaClass(Lua& lua, const std::wstring& className) {
    OpenLuaClass(lua, className, unit_script_orders::kFunctionCount + kShipScriptFunctions);
    unit_script_orders::RegisterFunctions(lua);
    lua.RegisterFunction("Dock", &ShipScriptDock);
    lua.RegisterFunction("Undock", &ShipScriptUndock);
    lua.Pop(1);
}

} // namespace objects
