#pragma once
// The map of the crowd benchmarks: flat open ground, passable everywhere, sized for a number of
// units each given the same area.

#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/GameObject.h"

namespace objects {
class Player;
}

namespace benchmarks {

// Clears the map and builds it anew: its trees and a cell grid of cells of the size. Returns
// half the map's width (the map is centred on the origin).
float BuildOpenGround(int units, float areaPerUnit, int cellSize);
// An object of the desc made at the point, on the map, active and owned by the player.
objects::GameObjectPtr PlaceOnOpenGround(const std::wstring& desc, const math::vec3& point,
                                         const boost::intrusive_ptr<objects::Player>& owner);

} // namespace benchmarks
