#pragma once
// The order functions of the unit kinds' script classes: "ChangeDislocation", "Assault",
// "MoveToZone", "AttackObject", "AttackPlace", "Connect", "Disconnect", "Unload", "Board",
// "ChangeGroup", "ChangeCargoGroup", "SendScout", "SendBomber", "SendInterceptor". Each builds
// one order of the script's origin and queues it on the unit: in place of its queue, or behind
// it when the optional last argument is true.

class Lua;

namespace objects::unit_script_orders {

constexpr int kFunctionCount = 14;

// Registers the functions, in that order, in the class table on top of the stack.
void RegisterFunctions(Lua& lua);

} // namespace objects::unit_script_orders
