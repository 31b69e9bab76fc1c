#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Common/BaseComponents/Geometry/VIBuffers.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Plane.h"

namespace geometry {

// The base of the cutters that lay objects onto terrain: each terrain triangle is clipped
// against a few planes (one Sutherland-Hodgman step per plane, between two small polygon
// buffers of the vertex type), and what is left reaches EmitPolygon.
//
// Vertex: a plain vertex struct with its FVF code and a static CutLerp (a, b, t) giving the
// point at t from a to b with whatever attributes the cutter wants carried along.
template <class Vertex>
class CutHelper {
public:
    CutHelper() : polygonA_(Vertex::FVF, kPolygonRoom), polygonB_(Vertex::FVF, kPolygonRoom) {}
    virtual ~CutHelper() = default;
    CutHelper(const CutHelper&) = delete;
    CutHelper& operator=(const CutHelper&) = delete;

    // Receives the clipped polygon (GetPolygon). The base does nothing.
    virtual void EmitPolygon() {}
    // Ends a cut. The base answers true.
    virtual bool Finish() { return true; }

    // A vertex is inside a plane when its signed distance is not below -EPSILON. Returns
    // whether anything of the polygon is left.
    bool ClipPolygon(const math::plane& plane) {
        std::swap(polygonA_, polygonB_);
        polygonB_.Create(Vertex::FVF, kPolygonRoom);
        const std::uint32_t n = polygonA_.GetSize();
        for (std::uint32_t k = 0; k < n; ++k) {
            previous_ = VertexOf(polygonA_, k);
            current_ = VertexOf(polygonA_, (k + 1) % n);
            const float a = plane.Distance(previous_->Position);
            const float d = plane.Distance(current_->Position);
            if (a >= -math::EPSILON) Append(*previous_);
            // Only an edge whose ends lie on either side of the plane, each farther than
            // EPSILON, adds its crossing point. An end on the plane stands for it already:
            // adding it again would leave a twin vertex and empty triangles. Two ends on one
            // side have no crossing, however small a * d: a / (a - d) would fall outside the
            // edge or, for an edge along the plane, divide by zero.
            const bool crosses = (a > math::EPSILON && d < -math::EPSILON) ||
                                 (a < -math::EPSILON && d > math::EPSILON);
            if (crosses) Append(Vertex::CutLerp(*previous_, *current_, a / (a - d)));
        }
        previous_ = current_ = nullptr;
        return polygonB_.GetSize() != 0;
    }

    // Clips the triangle (a, b, c) against the planes in turn, stopping at the first that
    // leaves nothing, then hands what is left to EmitPolygon.
    void CutTriangle(const Vertex& a, const Vertex& b, const Vertex& c, const math::plane* planes,
                     int planeCount) {
        polygonB_.Create(Vertex::FVF, kPolygonRoom);
        Append(CopyForCut(a));
        Append(CopyForCut(b));
        Append(CopyForCut(c));
        for (int k = 0; k < planeCount; ++k) {
            if (!ClipPolygon(planes[k])) break;
        }
        EmitPolygon();
    }

    // The polygon left by the last clip.
    std::uint32_t GetPolygonSize() const { return polygonB_.GetSize(); }
    const Vertex& GetPolygonVertex(std::uint32_t i) const { return *VertexOf(polygonB_, i); }
    Vertex& GetPolygonVertex(std::uint32_t i) { return *MutableVertexOf(polygonB_, i); }

private:
    static constexpr std::uint32_t kPolygonRoom = 20;

    // Whatever a cutter carries along an edge is what it takes from a corner.
    static Vertex CopyForCut(const Vertex& v) { return Vertex::CutLerp(v, v, 0.0f); }

    static const Vertex* VertexOf(const VertexBuffer& buffer, std::uint32_t i) {
        return reinterpret_cast<const Vertex*>(buffer.GetVertex(i));
    }
    static Vertex* MutableVertexOf(VertexBuffer& buffer, std::uint32_t i) {
        return reinterpret_cast<Vertex*>(buffer.GetVertex(i));
    }
    void Append(const Vertex& v) {
        const std::uint32_t at = polygonB_.Grow(1);
        std::memcpy(polygonB_.GetVertex(at), &v, sizeof(Vertex));
    }

    VertexBuffer polygonA_;
    VertexBuffer polygonB_;
    const Vertex* previous_ = nullptr;
    const Vertex* current_ = nullptr;
};

} // namespace geometry
