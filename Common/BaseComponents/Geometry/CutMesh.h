#pragma once

#include "Common/BaseComponents/Geometry/ClipPolygon.h"

namespace geometry {

class Mesh;
class VertexCutHelper;

// Rebuilds the mesh as a triangle list of the parts of its triangles (every three indices,
// whatever its type) that the operation leaves of each triangle's X/Z outline against the clip
// polygon: Difference removes the polygon's area. New vertices are interpolated from their
// triangle's corners by the helper; pieces of one triangle share their vertices, and each
// keeps the turn of its triangle. Triangles with an index past the vertices or without area
// on the ground plane leave nothing. On failure (a result needing more than 16-bit indices can
// number: common::failure) the mesh is left as it was.
void CutMesh(ClipOperation operation, Mesh& mesh, const ClipPolygon& clip,
             const VertexCutHelper& helper);

} // namespace geometry
