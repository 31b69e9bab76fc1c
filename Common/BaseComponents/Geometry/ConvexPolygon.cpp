/*
 * Builds convex polygons on the ground plane, moves them, and measures how much of one lies inside
 * another. OverlapArea passes the other polygon through ClipHalfPlane once for each edge of this
 * one, and MeshOverlapArea repeats that for the triangles of a mesh. The point order of the
 * clipping polygon matters, because the inward normals are derived from it. The order of the
 * clipped polygon does not, since the area is summed from absolute values.
 */
#include "Common/BaseComponents/Geometry/ConvexPolygon.h"

#include <algorithm>
#include <cmath>

#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/MathConstants.h"

namespace math {

ConvexPolygon::ConvexPolygon(std::size_t n) : points_(n) {}

ConvexPolygon::ConvexPolygon(std::initializer_list<vec2> points) : points_(points) {}

ConvexPolygon ConvexPolygon::FromRect(const vec2& c, const vec2& h) {
    return ConvexPolygon{{c.x + h.x, c.y + h.y},
                         {c.x + h.x, c.y - h.y},
                         {c.x - h.x, c.y - h.y},
                         {c.x - h.x, c.y + h.y}};
}

// The turn is about the coordinate origin, not about c, so an off-centre rectangle swings round: c
// = (1, 0) with a quarter turn puts the centre at position + (0, -1).
ConvexPolygon ConvexPolygon::FromOrientedRect(const vec2& c, const vec2& h, const vec2& position,
                                              float angle) {
    ConvexPolygon polygon = FromRect(c, h);
    polygon.Transform(position, angle);
    return polygon;
}

// The box's Size goes in as half extents: Origin.x = 10 and Size.x = 2 give a footprint from 8 to
// 12.
ConvexPolygon ConvexPolygon::FromBox(const box& b) {
    return FromRect(vec2(b.Origin.x, b.Origin.z), vec2(b.Size.x, b.Size.z));
}

ConvexPolygon ConvexPolygon::FromOrientedBox(const box& b, const vec2& position, float angle) {
    ConvexPolygon polygon = FromBox(b);
    polygon.Transform(position, angle);
    return polygon;
}

void ConvexPolygon::Reserve(std::size_t n) {
    points_.reserve(n);
}

void ConvexPolygon::PushBack(const vec2& p) {
    if (points_.size() == points_.capacity()) {
        // A full polygon of capacity 3 goes to 8, a full one of 8 to 16.
        std::size_t capacity = std::max<std::size_t>(8, points_.capacity());
        while (capacity < points_.size() + 1)
            capacity *= 2;
        points_.reserve(capacity);
    }
    points_.push_back(p);
}

void ConvexPolygon::Transform(const vec2& offset, float a) {
    const float c = std::cos(a), s = std::sin(a);
    for (vec2& p : points_)
        p = vec2(p.x * c + p.y * s + offset.x, p.y * c - p.x * s + offset.y);
}

void ConvexPolygon::InverseTransform(const vec2& offset, float a) {
    const float c = std::cos(-a), s = std::sin(-a);
    for (vec2& p : points_) {
        // Transform adds the offset last, so it has to come off first, before the turn by the
        // opposite angle.
        const vec2 d = p - offset;
        p = vec2(d.x * c + d.y * s, d.y * c - d.x * s);
    }
}

bool ConvexPolygon::ClipHalfPlane(ConvexPolygon& out, const ConvexPolygon& in, const vec2& point,
                                  const vec2& normal) {
    if (in.GetSize() < 2) {
        out.points_ = std::vector<vec2>();
        return false;
    }
    // out is cleared before in is read, so clipping in place needs a copy of the input.
    if (&out == &in) {
        const ConvexPolygon copy = in;
        return ClipHalfPlane(out, copy, point, normal);
    }
    out.Clear();
    const std::size_t n = in.GetSize();
    for (std::size_t i = 0; i < n; ++i) {
        const vec2& pi = in[i];
        const vec2& pj = in[(i + 1) % n];
        // The normal need not have unit length: di and dj are distances multiplied by its length,
        // so the EPSILON tests scale with it, while the ratio t does not.
        const float di = Dot(normal, pi - point);
        const float dj = Dot(normal, pj - point);
        if (di + EPSILON >= 0.0f) out.PushBack(pi);
        // The edge meets the line, or runs close enough to it: its crossing, kept on the
        // edge. An edge along the line adds nothing beyond its ends.
        if (di * dj <= EPSILON && di != dj) {
            // With di = 3 and dj = -1, t is 0.75, three quarters of the way to pj. Two small
            // distances of the same sign can also get here, where di = d and dj = 2d would give
            // -1, hence the clamp. An end exactly on the line is added a second time, so the count
            // returned includes such twins.
            const float t = std::clamp(di / (di - dj), 0.0f, 1.0f);
            out.PushBack(pi + (pj - pi) * t);
        }
    }
    return out.GetSize() >= 3;
}

float ConvexPolygon::OverlapArea(const ConvexPolygon& other) const {
    const std::size_t n = GetSize();
    if (n < 2) return 0.0f;
    ConvexPolygon subject = other;
    ConvexPolygon clipped;
    clipped.Reserve(subject.GetSize() + n);
    // The normal (dy, -dx) points to the right of the edge: (1, 1) -> (1, -1) gives (-2, 0),
    // towards the inside of a rectangle from FromRect. The swap makes each result the next input
    // and reuses both buffers.
    for (std::size_t i = 1; i < n; ++i) {
        const vec2& from = points_[i - 1];
        const vec2& to = points_[i];
        if (!ClipHalfPlane(clipped, subject, from, vec2(to.y - from.y, from.x - to.x))) return 0.0f;
        std::swap(subject, clipped);
    }
    // The closing edge stands outside the loop so that its result stays in clipped, without a
    // swap. Its return value can be ignored because the size is tested next.
    const vec2& from = points_[n - 1];
    const vec2& to = points_[0];
    ClipHalfPlane(clipped, subject, from, vec2(to.y - from.y, from.x - to.x));

    const std::size_t m = clipped.GetSize();
    if (m < 3) return 0.0f;
    float area = 0.0f;
    const vec2& r0 = clipped[0];
    // A fan of triangles around r0, each half of base times height: base (4, 0) and side (1, 3)
    // give g = 16, h = 3 and an area of 6. Skipping very short bases keeps the division by sqrt(g)
    // away from zero.
    for (std::size_t k = 2; k < m; ++k) {
        const vec2 base = clipped[k] - r0;
        const float g = base.LengthSquared();
        if (g < 0.001f) continue;
        const vec2 side = clipped[k - 1] - r0;
        const float h = std::fabs(base.x * side.y - base.y * side.x) / std::sqrt(g);
        area += std::sqrt(g * h * h) / 2.0f;
    }
    return area;
}

// Triangles are measured one by one, so ground covered by two of them counts twice.
float ConvexPolygon::MeshOverlapArea(const geometry::Mesh& mesh) const {
    const geometry::VertexBuffer& vertices = mesh.GetVertexBuffer();
    const geometry::IndexBuffer& indices = mesh.GetIndexBuffer();
    const std::uint32_t vertexCount = vertices.GetSize();
    float area = 0.0f;
    for (std::uint32_t i = 0; i + 2 < indices.GetSize(); i += 3) {
        if (indices[i] >= vertexCount || indices[i + 1] >= vertexCount ||
            indices[i + 2] >= vertexCount)
            continue;
        const vec3 a = vertices.GetPosition(indices[i]);
        const vec3 b = vertices.GetPosition(indices[i + 1]);
        const vec3 c = vertices.GetPosition(indices[i + 2]);
        area += OverlapArea(ConvexPolygon{{a.x, a.z}, {b.x, b.z}, {c.x, c.z}});
    }
    return area;
}

} // namespace math
