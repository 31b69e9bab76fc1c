#pragma once

#include "Common/GameComponents/Map/TerrainLayer.h"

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

    // The paint layers of the map, which every patch's terrain map refers to by id.
    TerrainLayerContainer& GetTerrainLayers() { return terrainLayers_; }

private:
    TerrainLayerContainer terrainLayers_;
};

} // namespace map
