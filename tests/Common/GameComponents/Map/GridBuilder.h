#pragma once
// Cell grids made in memory: one block of Dimension x Dimension cells, each with its centre.
#include <cstdint>
#include <functional>

#include "Common/GameComponents/Map/GridMap.h"

namespace map_test {

// A square grid of dimension cells of cellSize map units on a map of dimension x cellSize;
// every cell flat at height metres and free, then changed by edit(cell, column, row).
inline void
BuildGrid(map::GridMap& grid, std::int32_t dimension, std::int32_t cellSize, float height = 0.0f,
          const std::function<void(map::Cell&, std::int32_t, std::int32_t)>& edit = {}) {
    grid.Clear();
    grid.SetMapSize(dimension * cellSize);
    grid.SetMaxCellSize(cellSize);
    map::GridMap::Grid& g = grid.GetGrid();
    g.Dimension = dimension;
    g.CellSize = cellSize;
    g.PatchCount = 1;
    g.PatchSize = dimension;
    g.Cells.assign(1, std::vector<map::Cell>(std::size_t(dimension) * std::size_t(dimension)));
    for (std::int32_t row = 0; row < dimension; ++row) {
        for (std::int32_t column = 0; column < dimension; ++column) {
            map::Cell& cell = g.Cells[0][std::size_t(column + row * dimension)];
            cell.X = static_cast<std::int16_t>(column * cellSize + cellSize / 2);
            cell.Y = static_cast<std::int16_t>(row * cellSize + cellSize / 2);
            cell.MinHeight = cell.MaxHeight = static_cast<std::int16_t>(height * 100.0f);
            if (edit) edit(cell, column, row);
        }
    }
}

// The cell at (column, row) of a grid made by BuildGrid.
inline map::Cell& GridCell(map::GridMap& grid, std::int32_t column, std::int32_t row) {
    map::GridMap::Grid& g = grid.GetGrid();
    return g.Cells[0][std::size_t(column + row * g.Dimension)];
}

} // namespace map_test
