#pragma once
// The map of the crowd benchmarks: flat open ground, passable everywhere, sized for a number of
// units each given the same area; or open sea of a depth, for ships.
#include <cstdint>

#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/GameObject.h"

namespace objects {
class Player;
}

namespace benchmarks {

// Clears the map and builds it anew: its trees and a cell grid of cells of the size. Returns
// half the map's width (the map is centred on the origin). Every cell is under water of the
// depth (centimetres), none for 0.
float BuildOpenGround(int units, float areaPerUnit, int cellSize, std::int32_t waterDepth = 0);
// An object of the desc made at the point, on the map, active and owned by the player.
objects::GameObjectPtr PlaceOnOpenGround(const std::wstring& desc, const math::vec3& point,
                                         const boost::intrusive_ptr<objects::Player>& owner);

} // namespace benchmarks
