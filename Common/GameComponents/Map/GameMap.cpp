#include "Common/GameComponents/Map/GameMap.h"

#include "Common/BaseComponents/Common/Singleton.h"

namespace map {

GameMap& GameMap::Instance() {
    return common::Singleton<GameMap>::Instance();
}

GameMap::GameMap() = default;

GameMap::~GameMap() = default;

} // namespace map
