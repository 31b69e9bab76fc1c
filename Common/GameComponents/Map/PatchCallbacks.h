#pragma once
// What a relief patch hands its triangles and asks its extra heights of.
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace geometry {
class Mesh;
}

namespace map {

// Receives meshes whose every indexed triangle it takes (the decal cutter).
class TriangleSink {
public:
    virtual ~TriangleSink() = default;
    virtual void FeedMesh(const geometry::Mesh& mesh) = 0;
};

// Takes the triangles of a patch that lie in a volume (CollectTriangles): each triangle is
// carried into the collector's space by its transform and tested there; the ones in the
// volume are handed over in world space.
class TriangleCollector {
public:
    explicit TriangleCollector(const math::mat4x4& transform) : transform_(transform) {}
    virtual ~TriangleCollector() = default;

    // World space to the collector's space.
    const math::mat4x4& GetTransform() const { return transform_; }
    // Whether a triangle given in the collector's space meets the volume. A triangle that
    // does not keeps the patch from descending to the smaller ones inside it.
    virtual bool Overlaps(const math::vec3& a, const math::vec3& b, const math::vec3& c) const = 0;
    // A triangle in the volume, in world space.
    virtual void Receive(const math::vec3& a, const math::vec3& b, const math::vec3& c) = 0;

private:
    math::mat4x4 transform_;
};

// Heights that lie above the ground without being part of a patch (bridge decks), asked for
// while a patch precomputes its ground heights.
class PrecomputeFunctor {
public:
    virtual ~PrecomputeFunctor() = default;
    // False when it holds nothing; otherwise the highest surface over (x, z) in height, and
    // whether anything was hit.
    virtual bool GetHeight(float& height, float x, float z) = 0;
};

} // namespace map
