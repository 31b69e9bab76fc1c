#pragma once
// What a relief patch hands its triangles and asks its extra heights of.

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
