/*
 * Turns terrain triangles into a decal's own mesh. The constructor empties that mesh and derives,
 * from the decal's rotation, size and position, both the four side planes and the factors that map
 * a ground offset to texture coordinates. FeedMesh passes the indexed triangles to the base's
 * CutTriangle with those planes, and EmitPolygon turns the polygon the base holds into finished
 * vertices. Finish belongs after the last mesh, as it trims the storage to what was written.
 */
#include "Common/GameComponents/Map/DecalCutter.h"

#include <cmath>
#include <cstring>

#include "Common/BaseComponents/Geometry/FVFInfo.h"
#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/Map/Decal.h"

namespace map {

namespace {

constexpr std::uint32_t kDecalOutputRoom = 100;

// A terrain vertex as the cutter takes it: its position and, where the layout has one right
// after the position, its normal.
DecalVertex TerrainCorner(const geometry::VertexBuffer& vertices, std::uint32_t i, bool hasNormal) {
    DecalVertex v;
    const std::uint8_t* data = vertices.GetVertex(i);
    std::memcpy(&v.Position, data, sizeof v.Position);
    if (hasNormal) {
        std::memcpy(&v.Normal, data + sizeof v.Position, sizeof v.Normal);
    } else {
        // Without a stored normal the ground counts as level, which leaves the tangent equal to
        // the decal's x axis.
        v.Normal = math::vec3::UNIT_Y;
    }
    return v;
}

bool HasNormalAfterPosition(const geometry::VertexBuffer& vertices) {
    const geometry::FVFInfo& info = geometry::GetFVFInfo(vertices.GetFVF());
    // Blend data would sit between position and normal, so it rules the layout out; 24 bytes hold
    // the two three-float vectors TerrainCorner copies.
    return info.Position == 3 && info.BlendWeights == 0 && info.BlendIndices == 0 &&
           info.Normal == 3 && vertices.GetStride() >= 24;
}

} // namespace

DecalCutter::DecalCutter(Decal& decal) : output_(decal.Mesh) {
    output_.Reset(DecalVertex::FVF, geometry::TriangleList, kDecalOutputRoom, 0);
    const float c = std::cos(decal.Rotation);
    const float s = std::sin(decal.Rotation);
    cos_ = c;
    minusSin_ = -s;
    sin_ = s;
    cos2_ = c;
    math::vec2 texOrigin(0.0f, 0.0f), texSize(1.0f, 1.0f);
    if (const DecalDesc* desc = decal.GetDesc()) {
        texOrigin = desc->TexOrigin;
        texSize = desc->TexSize;
    }
    // Size divides here, so neither side may be zero. With a width of 8, TexSize.x 0.5 and
    // TexOrigin.x 0, ku_ is 0.0625 and ou_ 0.25, so offsets -4..4 give u 0..0.5. The v factor is
    // negative: v falls as the local z grows.
    ku_ = texSize.x / decal.Size.x;
    kv_ = -texSize.y / decal.Size.y;
    ou_ = texOrigin.x + texSize.x / 2.0f;
    ov_ = texOrigin.y + texSize.y / 2.0f;
    centreX_ = decal.Position.x;
    centreZ_ = decal.Position.z;
    const math::vec3 u(c, 0.0f, -s);
    const math::vec3 w(s, 0.0f, c);
    const float hx = decal.Size.x / 2.0f, hz = decal.Size.y / 2.0f;
    // Each plane goes through the middle of one edge and its normal points at the centre, so the
    // inside is the positive side of all four.
    planes_[0] = math::plane(decal.Position - u * hx, u);
    planes_[1] = math::plane(decal.Position + u * hx, -u);
    planes_[2] = math::plane(decal.Position - w * hz, w);
    planes_[3] = math::plane(decal.Position + w * hz, -w);
}

void DecalCutter::FeedMesh(const geometry::Mesh& mesh) {
    const geometry::VertexBuffer& vertices = mesh.GetVertexBuffer();
    const geometry::IndexBuffer& indices = mesh.GetIndexBuffer();
    const bool hasNormal = HasNormalAfterPosition(vertices);
    const std::uint32_t count = vertices.GetSize();
    for (std::uint32_t t = 0; t + 2 < indices.GetSize(); t += 3) {
        const std::uint16_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        // A triangle with an index past the vertices is dropped whole, before TerrainCorner reads
        // from it.
        if (a >= count || b >= count || c >= count) continue;
        CutTriangle(TerrainCorner(vertices, a, hasNormal), TerrainCorner(vertices, b, hasNormal),
                    TerrainCorner(vertices, c, hasNormal), planes_, 4);
    }
}

void DecalCutter::EmitPolygon() {
    const std::uint32_t n = GetPolygonSize();
    if (n < 3) return;
    const math::vec3 axis(cos_, 0.0f, minusSin_);
    for (std::uint32_t i = 0; i < n; ++i) {
        DecalVertex& v = GetPolygonVertex(i);
        // Vertices are finished in place before the fan below copies them, so a shared corner is
        // lifted once only.
        v.Position.y += kLift;
        const float dx = v.Position.x - centreX_;
        const float dz = v.Position.z - centreZ_;
        v.U = (cos_ * dx + minusSin_ * dz) * ku_ + ou_;
        v.V = (sin_ * dx + cos2_ * dz) * kv_ + ov_;
        const float h = math::Dot(axis, v.Normal);
        // The axis is made perpendicular to the normal. When the two are almost parallel the
        // remainder is too short to normalize reliably, so the axis itself serves.
        v.Tangent = std::fabs(h) > 0.99f ? axis : math::Normalized(axis - v.Normal * h);
    }
    geometry::VertexBuffer& out = output_.GetVertexBuffer();
    // A fan around vertex 0: five corners give (0,1,2), (0,2,3) and (0,3,4), nine vertices in all.
    for (std::uint32_t i = 1; i + 1 < n; ++i) {
        for (const std::uint32_t k : {0u, i, i + 1}) {
            const std::uint32_t at = out.Grow(1);
            std::memcpy(out.GetVertex(at), &GetPolygonVertex(k), sizeof(DecalVertex));
        }
    }
}

bool DecalCutter::Finish() {
    output_.GetVertexBuffer().ShrinkToFit();
    output_.GetIndexBuffer().ShrinkToFit();
    output_.UpdateSubset();
    return true;
}

} // namespace map
