#pragma once

namespace objects {

class GameObject;
class Unit;

// Ships, submarines and torpedoes float: a changed transform puts the next state back onto the
// map's sea level when its height is off by more than 0.03. The hull keeps its up vector and
// heading; x and z stay. True when the height was reset.
bool PlaceNextStateAtSeaLevel(GameObject& object);

// The placement of floating units: a dead one only drops the pending render placement; one
// with a fixed placement takes its next transform as drawn; otherwise a changed transform goes
// to the sea level, and a pending render placement takes the next transform as drawn.
void FixFloatingUnitPlacement(Unit& unit);

// The drawn placement of the unit's next state := its transform (matrix, up, heading).
void SyncFloatingRenderState(Unit& unit);

} // namespace objects
