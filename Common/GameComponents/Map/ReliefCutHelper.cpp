/*
 * Lets a cutter that holds only raw vertex pointers read relief positions and mix new vertices.
 * Rows are copied into float arrays, so the pointers need no float alignment.
 */
#include "Common/GameComponents/Map/ReliefCutHelper.h"

#include <cstring>

#include "Common/GameComponents/Map/TerrainVertices.h"

namespace map {

namespace {

constexpr int kReliefVertexFloats = sizeof(ModifierVertex) / sizeof(float);

} // namespace

math::vec3 ReliefCutHelper::GetPosition(const void* vertex) const {
    float p[3];
    std::memcpy(p, vertex, sizeof p);
    return math::vec3(p[0], p[1], p[2]);
}

void ReliefCutHelper::BuildVertex(void* destination, const void* v0, const void* v1, const void* v2,
                                  float w0, float w1, float w2) const {
    float a[kReliefVertexFloats], b[kReliefVertexFloats], c[kReliefVertexFloats];
    std::memcpy(a, v0, sizeof a);
    std::memcpy(b, v1, sizeof b);
    std::memcpy(c, v2, sizeof c);
    float out[kReliefVertexFloats];
    for (int k = 0; k < kReliefVertexFloats; ++k)
        out[k] = w0 * a[k] + w1 * b[k] + w2 * c[k];
    // The corners are copied already, so destination may be one of them. Mixed normals keep their
    // summed length.
    std::memcpy(destination, out, sizeof out);
}

} // namespace map
