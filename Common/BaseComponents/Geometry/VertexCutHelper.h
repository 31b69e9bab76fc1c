#pragma once

#include "Common/BaseComponents/Math/Vector.h"

namespace geometry {

// How the mesh cutter reads and makes the vertices of a mesh whose layout only its owner
// knows.
class VertexCutHelper {
public:
    virtual ~VertexCutHelper() = default;

    // The position of a vertex.
    virtual math::vec3 GetPosition(const void* vertex) const = 0;
    // Writes a vertex at destination whose every attribute is w0 v0 + w1 v1 + w2 v2.
    virtual void BuildVertex(void* destination, const void* v0, const void* v1, const void* v2,
                             float w0, float w1, float w2) const = 0;
};

} // namespace geometry
