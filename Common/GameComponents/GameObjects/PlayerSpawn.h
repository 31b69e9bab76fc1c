#pragma once
// The method "Spawn" of the script class "Player" (PlayerLua.cpp): reinforcements ordered to one
// of the player's spawn places.
class Lua;

namespace objects {

// Spawn (player, reinforcement name or table of names, spawn name [, options]): appends a spawn
// order to the player's "Spawns" and answers true. An inert player (alliance 0), a world at the
// unit limit (logged) and an empty list give nothing. A spawn place without pairs and a name
// that is not a non-empty text raise their errors at the script's line; a spawn or list name
// the mission does not have, and a "dock" to an id that names no object, reach "_ALERT". The
// current player hears "reinforcement" at the place before the options are read.
int PlayerSpawn(Lua& lua);

} // namespace objects
