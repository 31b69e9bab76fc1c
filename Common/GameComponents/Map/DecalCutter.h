#pragma once
#include <cstdint>

#include "Common/BaseComponents/Geometry/CutHelper.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/GameComponents/Map/PatchCallbacks.h"
#include "Common/GameComponents/Map/TerrainVertices.h"

namespace geometry {
class Mesh;
}

namespace map {

class Decal;

// Builds a decal's mesh from the terrain triangles under its rectangle: each triangle is
// clipped to the rectangle's four side planes (its plan at any height), lifted 0.05 and given
// the decal's texture coordinates and a tangent along the decal's x axis. The output has no
// indices: every triangle has vertices of its own.
class DecalCutter : public geometry::CutHelper<DecalVertex>, public TriangleSink {
public:
    static constexpr float kLift = 0.05f;

    // Empties the decal's mesh for the cut.
    explicit DecalCutter(Decal& decal);

    // Every triangle of the mesh's index list, clipped to the rectangle.
    void FeedMesh(const geometry::Mesh& mesh) override;
    void EmitPolygon() override;
    // The mesh's storage shrinks to its contents and its draw range covers it.
    bool Finish() override;

private:
    geometry::Mesh& output_;
    float cos_;
    float minusSin_;
    float sin_;
    float cos2_;
    float ku_;
    float kv_;
    float ou_;
    float ov_;
    float centreX_;
    float centreZ_;
    math::plane planes_[4];
};

} // namespace map
