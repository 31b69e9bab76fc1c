#pragma once

namespace map {

// Two numberings of a patch's sides meet here. The quad tree names a leaf's neighbours
// 0 +z, 1 +x, 2 -z, 3 -x; a patch's neighbour slots are 0 +z, 1 -z, 2 -x, 3 +x. Edge heights
// use the tree's order (0 +z, 1 +x, 2 -z, 3 -x, opposites two apart).

// The patch slot of a quad-tree side; 4 for anything else.
int GetNeighbourOrder(int treeSide);
// The slot across from a patch slot (0 and 1, 2 and 3); 4 for anything else.
int GetOppositeNeighbour(int slot);
// The edge-height side across from an edge-height side (0 and 2, 1 and 3); 4 for anything else.
int GetOppositeEdge(int edgeSide);

} // namespace map
