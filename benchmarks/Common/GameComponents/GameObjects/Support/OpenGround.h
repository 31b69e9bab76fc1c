#pragma once
// The map of the crowd benchmarks: flat open ground, passable everywhere, sized for a number of
// units each given the same area.

namespace benchmarks {

// Clears the map and builds it anew: its trees and a cell grid of cells of the size. Returns
// half the map's width (the map is centred on the origin).
float BuildOpenGround(int units, float areaPerUnit, int cellSize);

} // namespace benchmarks
