/*
 * Builds the vertex and index buffers of a surf strip from two point lines and an alpha curve, and
 * reads and writes the object's fields. Loading fills the fields, checks that the lines pair up,
 * then derives the inverse transform and the mesh. Code that changes the public fields itself has
 * to call UpdateInverseTransform and BuildMesh afterwards, since assignment alone leaves both
 * derived values stale.
 */
#include "Common/GameComponents/Map/SurfObject.h"

#include <cstring>

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/Engine/Texture.h"
#include "Common/GameComponents/Map/TerrainVertices.h"

namespace map {

namespace {

// 16-bit indices reach this many vertices.
constexpr std::size_t kSurfMaxVertices = 0x10000;

// Slot at must already exist in the buffer; BuildMesh grows it before the first call.
void PutSurfVertex(geometry::VertexBuffer& vertices, std::uint32_t at, const SurfVertex& v) {
    std::memcpy(vertices.GetVertex(at), &v, sizeof v);
}

} // namespace

SurfObject::SurfObject() : mesh_(SurfVertex::FVF, geometry::TriangleList, 0) {}

SurfObject::~SurfObject() = default;

void SurfObject::UpdateInverseTransform() {
    inverseTransform_ = Transform;
    inverseTransform_.Inverse();
}

void SurfObject::BuildMesh() {
    mesh_.Reset(SurfVertex::FVF, geometry::TriangleList, 0, 0);
    const auto& keys = Alpha.GetNodes();
    // Lines of different lengths are refused on reading; one made so in code keeps its pairs.
    const std::size_t n = std::min(FrontLine.size(), BackLine.size());
    const std::size_t k = keys.size();
    if (k < 2 || n == 0) {
        mesh_.UpdateSubset();
        return;
    }
    // Exactly 65536 vertices still pass, as they are numbered 0 to 65535. The mesh was reset
    // above, so a refused strip keeps no old geometry.
    if (n * k > kSurfMaxVertices) {
        throw COMMON_FAILURE(
            L"Surf %d of %u points and %u columns needs more than 65536 vertices") %
            Id % n % k;
    }
    const auto vertexCount = static_cast<std::uint32_t>(n * k);
    mesh_.Reset(SurfVertex::FVF, geometry::TriangleList, vertexCount, vertexCount * 6);
    geometry::VertexBuffer& vertices = mesh_.GetVertexBuffer();
    vertices.Grow(vertexCount);

    // A positive StartTime is the phase itself; otherwise its magnitude scales a random draw, so
    // -4 gives four times the draw and 0 gives 0.
    const float phase = StartTime > 0.0f ? StartTime : -StartTime * math::RandomFloat();
    // One mean width serves the whole strip: pairs 2 and 4 apart with Scale 1 give 3. Lengths are
    // taken in strip coordinates, before Transform.
    float width = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        width += math::Length(FrontLine[i] - BackLine[i]) * Scale;
    width /= static_cast<float>(n);
    const float speed = Speed * Scale;
    const float spacing = Interval * Speed * Scale;
    float along = math::RandomFloat();

    const std::size_t last = k - 1;
    for (std::size_t i = 0; i < n; ++i) {
        // The first and last rows get 0 and the rows between get 1; with one or two points every
        // row gets 0.
        const float end = (i == 0 || i + 1 == n) ? 0.0f : 1.0f;
        SurfVertex back;
        back.Position = math::TransformCoord(BackLine[i], Transform);
        const float backSet[SurfVertex::kAttributeCount] = {
            along, width, Alpha.Evaluate(0.0f), end, width, speed, spacing, phase};
        std::memcpy(back.Attributes, backSet, sizeof backSet);
        SurfVertex front;
        front.Position = math::TransformCoord(FrontLine[i], Transform);
        const float frontSet[SurfVertex::kAttributeCount] = {
            along, 0.0f, Alpha.Evaluate(1.0f), end, width, speed, spacing, phase};
        std::memcpy(front.Attributes, frontSet, sizeof frontSet);
        PutSurfVertex(vertices, static_cast<std::uint32_t>(i), back);
        PutSurfVertex(vertices, static_cast<std::uint32_t>(last * n + i), front);
        for (std::size_t j = 1; j < last; ++j) {
            SurfVertex inner = SurfVertex::Lerp(back, front, keys[j].x);
            // The key's own value replaces whatever alpha Lerp derived from the two edges.
            inner.Alpha() = keys[j].y;
            PutSurfVertex(vertices, static_cast<std::uint32_t>(j * n + i), inner);
        }
        if (i + 1 < n) {
            // Advances by the mean of the two segment lengths: 2 and 4 with Scale 0.5 add 1.5.
            along += Scale *
                     (math::Length(BackLine[i + 1] - BackLine[i]) +
                      math::Length(FrontLine[i + 1] - FrontLine[i])) /
                     2.0f;
        }
    }

    geometry::IndexBuffer& indices = mesh_.GetIndexBuffer();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = 0; j < last; ++j) {
            // With n = 3 the first cell has a = 0 and b = 3, giving triangles 0, 3, 4 and 4, 1, 0.
            // A single line point gives no triangles.
            const auto a = static_cast<std::uint16_t>(i + j * n);
            const auto b = static_cast<std::uint16_t>(i + (j + 1) * n);
            indices.AddTriangle(a, b, static_cast<std::uint16_t>(b + 1));
            indices.AddTriangle(static_cast<std::uint16_t>(b + 1),
                                static_cast<std::uint16_t>(a + 1), a);
        }
    }
    mesh_.UpdateSubset();
}

// Fields go out in the order load reads them, so a change here needs the same change there. The
// inverse and the mesh are left out because load derives them.
template <class Archive>
void SurfObject::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    ar << make_nvp("Id", Id);
    ar << make_nvp("Height", Height);
    ar << make_nvp("Scale", Scale);
    ar << make_nvp("Texture", Texture);
    ar << make_nvp("Speed", Speed);
    ar << make_nvp("Interval", Interval);
    ar << make_nvp("StartTime", StartTime);
    ar << make_nvp("Alpha", Alpha);
    ar << make_nvp("Transform", Transform);
    ar << make_nvp("FrontLine", FrontLine);
    ar << make_nvp("BackLine", BackLine);
    ar << make_nvp("Patches", Patches);
    ar << make_nvp("Box", Box);
}

template <class Archive>
void SurfObject::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar >> make_nvp("Id", Id);
    ar >> make_nvp("Height", Height);
    ar >> make_nvp("Scale", Scale);
    ar >> make_nvp("Texture", Texture);
    ar >> make_nvp("Speed", Speed);
    ar >> make_nvp("Interval", Interval);
    ar >> make_nvp("StartTime", StartTime);
    ar >> make_nvp("Alpha", Alpha);
    ar >> make_nvp("Transform", Transform);
    ar >> make_nvp("FrontLine", FrontLine);
    ar >> make_nvp("BackLine", BackLine);
    ar >> make_nvp("Patches", Patches);
    ar >> make_nvp("Box", Box);
    if (FrontLine.size() != BackLine.size()) {
        throw COMMON_FAILURE(L"Surf %d with %u front and %u back points") % Id % FrontLine.size() %
            BackLine.size();
    }
    UpdateInverseTransform();
    // Draws random values again, so loading one record twice can give different meshes.
    BuildMesh();
}

} // namespace map

HV3_INSTANTIATE_SAVE_LOAD(map::SurfObject)
