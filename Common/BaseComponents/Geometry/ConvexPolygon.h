#pragma once
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"

namespace geometry {
class Mesh;
}

namespace math {

struct box;

// A convex polygon on the ground plane: points (x, world z) in order. The makers give four
// corners (+x, +y), (+x, -y), (-x, -y), (-x, +y) around the centre, so that the inside lies to
// the right of every edge p(i-1) -> p(i) (x to the right, y up): the turn OverlapArea needs
// of the polygon that clips.
class ConvexPolygon {
public:
    ConvexPolygon() = default;
    // n points at the origin.
    explicit ConvexPolygon(std::size_t n);
    ConvexPolygon(std::initializer_list<vec2> points);

    // The rectangle of half extents h around c.
    static ConvexPolygon FromRect(const vec2& c, const vec2& h);
    // The same rectangle turned by angle and moved by position (Transform).
    static ConvexPolygon FromOrientedRect(const vec2& c, const vec2& h, const vec2& position,
                                          float angle);
    // The box's footprint on X and Z.
    static ConvexPolygon FromBox(const box& b);
    static ConvexPolygon FromOrientedBox(const box& b, const vec2& position, float angle);

    // Storage for n points, the points kept.
    void Reserve(std::size_t n);
    // Appends a point; a full polygon grows to max(8, capacity), doubled until it holds one
    // more.
    void PushBack(const vec2& p);
    // No points; the storage is kept.
    void Clear() { points_.clear(); }

    // Every point p becomes (p.x cos a + p.y sin a + offset.x, p.y cos a - p.x sin a + offset.y).
    void Transform(const vec2& offset, float a);
    // Undoes Transform(offset, a).
    void InverseTransform(const vec2& offset, float a);

    // One step of Sutherland-Hodgman clipping: the part of in on the side of the line through
    // point that normal points to (points within EPSILON of the line count as on it). out is
    // emptied first, and freed when in has fewer than two points. True when three or more
    // points remain. out may be in.
    static bool ClipHalfPlane(ConvexPolygon& out, const ConvexPolygon& in, const vec2& point,
                              const vec2& normal);
    // The area of the part of other inside this polygon.
    float OverlapArea(const ConvexPolygon& other) const;
    // The summed overlap of this polygon with the X/Z outline of each of the mesh's triangles
    // (every three indices, whatever its type; triangles with an index past the vertices are
    // skipped).
    float MeshOverlapArea(const geometry::Mesh& mesh) const;

    std::size_t GetSize() const { return points_.size(); }
    std::size_t GetCapacity() const { return points_.capacity(); }
    const vec2& operator[](std::size_t i) const { return points_[i]; }
    vec2& operator[](std::size_t i) { return points_[i]; }
    const std::vector<vec2>& GetPoints() const { return points_; }

private:
    std::vector<vec2> points_;
};

} // namespace math
