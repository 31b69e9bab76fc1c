#pragma once

namespace map {

// The one map of a mission: terrain, cell grid, zones, splines and the index of the objects
// placed on it. Created with the mission, destroyed at exit.
class GameMap {
public:
    static GameMap& Instance();

    GameMap();
    ~GameMap();
    GameMap(const GameMap&) = delete;
    GameMap& operator=(const GameMap&) = delete;
};

} // namespace map
