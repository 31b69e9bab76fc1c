/*
 * Clips a relief mesh against the upright prism over each triangle of a surf strip and collects
 * the pieces as one indexed mesh. Cut sets the mode, the current strip corners and the clip planes
 * as members, CutRelief feeds the relief triangles to the base class's clipper, and EmitPolygon
 * turns each clipped polygon into output vertices using those members. Finish comes last, to trim
 * the buffers and update the draw range. The surf and the output mesh are held by reference and
 * must outlive the cutter.
 */
#include "Common/GameComponents/Map/SurfCutter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/SurfObject.h"

namespace map {

namespace {

// The highest vertex number is then 65535, the last a 16-bit index can hold.
constexpr std::uint32_t kSurfCutMaxVertices = 0x10000;

// The cast is valid only for a buffer with the stride of SurfVertex, which Cut checks before its
// first call.
const SurfVertex& StripCorner(const geometry::Mesh& strip, std::uint16_t index) {
    return *reinterpret_cast<const SurfVertex*>(strip.GetVertexBuffer().GetVertex(index));
}

// Only the position comes from the relief; in the two surf modes EmitPolygon fills the attributes
// from the strip.
SurfVertex ReliefCorner(const geometry::VertexBuffer& relief, std::uint16_t index) {
    SurfVertex v;
    v.Position = relief.GetPosition(index);
    return v;
}

// Twice the signed plan area of (a, b, c) as the barycentric weights divide by it.
float StripDeterminant(const math::vec3& a, const math::vec3& b, const math::vec3& c) {
    return (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
}

} // namespace

SurfCutter::SurfCutter(const SurfObject& surf, geometry::Mesh& output)
    : surf_(surf), output_(output) {
    output_.Reset(SurfVertex::FVF, geometry::TriangleList, 0, 0);
}

void SurfCutter::Cut(const geometry::Mesh& relief) {
    const geometry::Mesh& strip = surf_.GetMesh();
    const geometry::IndexBuffer& indices = strip.GetIndexBuffer();
    const std::uint32_t stripVertices = strip.GetVertexBuffer().GetSize();
    // A strip in another vertex format is not read at all, and the output stays empty.
    if (strip.GetVertexBuffer().GetStride() != sizeof(SurfVertex)) return;
    level_ = MapInfo::Instance().SeaLevel();
    // The box holds its centre and half sizes, so this is its upper face.
    const float top = surf_.Box.Origin.y + surf_.Box.Size.y;
    // The whole strip goes through the water pass first, so water triangles precede the shore band
    // in the index buffer.
    for (const Mode pass : {Mode::WaterSurface, Mode::ShoreBand}) {
        mode_ = pass;
        for (std::uint32_t t = 0; t + 2 < indices.GetSize(); t += 3) {
            if (indices[t] >= stripVertices || indices[t + 1] >= stripVertices ||
                indices[t + 2] >= stripVertices) {
                continue;
            }
            // EmitPolygon reads these corners for its weights while this triangle is being cut.
            // They point into the strip's own buffer, which must not change meanwhile.
            a_ = &StripCorner(strip, indices[t]);
            b_ = &StripCorner(strip, indices[t + 1]);
            c_ = &StripCorner(strip, indices[t + 2]);
            const math::vec3& a = a_->Position;
            const math::vec3& b = b_->Position;
            const math::vec3& c = c_->Position;
            // A strip triangle without plan area covers no ground, and its weights have no
            // value.
            if (std::fabs(StripDeterminant(a, b, c)) <= math::EPSILON) continue;
            // Three upright planes through the edges; the clipper keeps the side the normal points
            // to. For a at x 0, z 0, b at x 0, z 2 and c at x 2, z 0, the first normal is (2, 0,
            // 0), towards c. The normals point inward like this when StripDeterminant is positive.
            planes_[0] = math::plane(a, math::vec3(b.z - a.z, 0.0f, a.x - b.x));
            planes_[1] = math::plane(b, math::vec3(c.z - b.z, 0.0f, b.x - c.x));
            planes_[2] = math::plane(c, math::vec3(a.z - c.z, 0.0f, c.x - a.x));
            if (pass == Mode::WaterSurface) {
                planes_[3] = math::plane(math::vec3(0.0f, level_, 0.0f), math::vec3::NEG_UNIT_Y);
                CutRelief(relief, 4);
            } else {
                // Slot 3 held the sea level in the water pass and is now the upper bound, with the
                // sea level as lower bound in slot 4. If the box ends below the sea the two
                // exclude each other and no band arises.
                planes_[3] = math::plane(math::vec3(0.0f, top, 0.0f), math::vec3::NEG_UNIT_Y);
                planes_[4] = math::plane(math::vec3(0.0f, level_, 0.0f), math::vec3::UNIT_Y);
                CutRelief(relief, 5);
            }
        }
    }
    // Clears the pointers into the strip and sets the mode in which EmitPolygon ignores polygons.
    a_ = b_ = c_ = nullptr;
    mode_ = Mode::None;
}

void SurfCutter::CutRelief(const geometry::Mesh& relief, int planeCount) {
    const geometry::VertexBuffer& vertices = relief.GetVertexBuffer();
    const geometry::IndexBuffer& indices = relief.GetIndexBuffer();
    const std::uint32_t count = vertices.GetSize();
    if (vertices.GetStride() < sizeof(math::vec3)) return;
    for (std::uint32_t t = 0; t + 2 < indices.GetSize(); t += 3) {
        const std::uint16_t i = indices[t], j = indices[t + 1], k = indices[t + 2];
        // Triangles with an index past the vertex buffer are skipped, so no position is read
        // outside it.
        if (i >= count || j >= count || k >= count) continue;
        CutTriangle(ReliefCorner(vertices, i), ReliefCorner(vertices, j), ReliefCorner(vertices, k),
                    planes_, planeCount);
    }
}

void SurfCutter::EmitPolygon() {
    if (mode_ == Mode::None) return;
    const std::uint32_t n = GetPolygonSize();
    if (n <= 2) return;
    // Noted before the space check, so a polygon that is dropped below still counts as having
    // arrived.
    gotPolygon_ = true;
    if (mode_ == Mode::NoteInside) return;

    geometry::VertexBuffer& out = output_.GetVertexBuffer();
    // With 65533 vertices present a triangle still fits and ends at number 65535; with 65534 it is
    // dropped whole. A smaller polygon may still fit later.
    if (out.GetSize() + n > kSurfCutMaxVertices) {
        dropped_ = true;
        return;
    }
    const std::uint32_t first = out.Grow(n);
    const bool weighted = mode_ == Mode::ShoreBand || mode_ == Mode::WaterSurface;
    float f = 0.0f;
    if (weighted) {
        const math::vec3& a = a_->Position;
        const math::vec3& b = b_->Position;
        const math::vec3& c = c_->Position;
        // Cut has skipped triangles whose determinant is within EPSILON of zero, so the division
        // has a usable divisor.
        f = 1.0f / StripDeterminant(a, b, c);
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        SurfVertex v = GetPolygonVertex(i);
        if (weighted) {
            const math::vec3& a = a_->Position;
            const math::vec3& b = b_->Position;
            const math::vec3& c = c_->Position;
            const float x = v.Position.x, z = v.Position.z;
            // Barycentric weights in plan, height ignored. For a at x 0, z 0, b at x 0, z 2 and c
            // at x 2, z 0, f is 0.25; the point x 0.5, z 1 gets wB 0.5, wC 0.25 and wA 0.25.
            const float wB = ((z - a.z) * (c.x - a.x) - (x - a.x) * (c.z - a.z)) * f;
            const float wC = ((x - a.x) * (b.z - a.z) - (z - a.z) * (b.x - a.x)) * f;
            const float wA = 1.0f - wB - wC;
            for (int k = 0; k < SurfVertex::kAttributeCount; ++k) {
                v.Attributes[k] =
                    a_->Attributes[k] * wA + b_->Attributes[k] * wB + c_->Attributes[k] * wC;
            }
            if (mode_ == Mode::WaterSurface) {
                // The ground's depth is discarded: the piece becomes a flat sheet just above the
                // sea.
                v.Position.y = level_ + kLift;
            } else {
                // A strip without height fades out at once above the sea.
                const float above = v.Position.y - level_;
                // With the sea at 10 and a Height of 4, a vertex at 11 has fade 0.25 and keeps
                // three quarters of its alpha; from 14 upwards it is fully transparent.
                const float fade = surf_.Height > math::EPSILON
                                       ? std::clamp(above / surf_.Height, 0.0f, 1.0f)
                                       : (above > 0.0f ? 1.0f : 0.0f);
                v.Alpha() *= 1.0f - fade;
                // Lifted only after the fade is computed, so the lift does not count as height
                // above the sea.
                v.Position.y += kLift;
            }
        }
        std::memcpy(out.GetVertex(first + i), &v, sizeof v);
    }
    geometry::IndexBuffer& indices = output_.GetIndexBuffer();
    // A triangle clipped by planes stays convex, so a fan from its first vertex covers it: five
    // vertices give the triangles 0 1 2, 0 2 3 and 0 3 4.
    for (std::uint32_t i = 2; i < n; ++i) {
        indices.AddTriangle(static_cast<std::uint16_t>(first),
                            static_cast<std::uint16_t>(first + i - 1),
                            static_cast<std::uint16_t>(first + i));
    }
}

// EmitPolygon only adds vertices and indices, so the draw range is not brought up to date until
// this call.
bool SurfCutter::Finish() {
    output_.GetVertexBuffer().ShrinkToFit();
    output_.GetIndexBuffer().ShrinkToFit();
    output_.UpdateSubset();
    return !dropped_;
}

} // namespace map
