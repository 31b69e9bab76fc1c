#pragma once

#include "Common/BaseComponents/Geometry/VertexCutHelper.h"

namespace map {

// How the mesh cutter reads and makes relief vertices (ModifierVertex): the position is the
// vertex's first three floats; a new vertex is the weighted sum of its three corners in all
// eight floats, position, normal and texture coordinates alike.
class ReliefCutHelper : public geometry::VertexCutHelper {
public:
    math::vec3 GetPosition(const void* vertex) const override;
    void BuildVertex(void* destination, const void* v0, const void* v1, const void* v2, float w0,
                     float w1, float w2) const override;
};

} // namespace map
