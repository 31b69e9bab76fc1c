#pragma once
// The order methods of the script class "Group": one script call becomes orders for the
// members, each with a destination of its own (the group's formation kept, the units scattered
// round a point, or spread over a zone's leaves). Orders carry the script origin and replace
// what the units had queued; random choices draw from the game generator.

class Lua;

namespace scripts::group_orders {

// Assault (point, [group order], [radius]) and ChangeDislocation (the same): true when an
// assault or move order went out; stops do not count.
int Assault(Lua& lua);
int ChangeDislocation(Lua& lua);
// MoveToZone (zone, [assault = true], [formation = false]): true when an order other than a
// stop went out.
int MoveToZone(Lua& lua);
// MoveUnitToZone (unit, zone): true when the unit was sent to a place it can stand on.
int MoveUnitToZone(Lua& lua);
// Board (target, unit): a soldier to a trench's free place, or any unit into a carrier that
// takes it.
int Board(Lua& lua);

} // namespace scripts::group_orders
