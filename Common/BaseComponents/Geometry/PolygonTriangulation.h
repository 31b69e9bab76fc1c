#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace geometry {

// A point of the polygon clipper's integer grid.
struct GridPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

using GridRing = std::vector<GridPoint>;
using TriangleIndices = std::array<std::uint32_t, 3>;

// Cuts a polygon into triangles by ear clipping, holes joined to the outline by bridges first.
// rings[0] is the outline, the others its holes, each in either orientation; the polygon
// should be simple (the clipper's output is), and what is not is cut as well as it goes.
// Appends triangles whose corners number the points of all rings taken in order (outline
// first), each counter-clockwise with x to the right and y up. Exact on coordinates up to
// 2^61 in size.
void TriangulatePolygon(const std::vector<GridRing>& rings,
                        std::vector<TriangleIndices>& triangles);

} // namespace geometry
