/*
 * Builds the look and the placement of ground decals. A desc is read from XML, corrected and given
 * its textures; a decal keeps a raw pointer to a desc, takes its size from that desc's limits and
 * texture window, and carries its own mesh. The desc pointer is not archived, so whoever reads a
 * decal supplies the desc at construction, and the desc must outlive every use of it through the
 * decal.
 */
#include "Common/GameComponents/Map/Decal.h"

#include <cmath>

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

#include "Common/BaseComponents/Archives/PolyArchives.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/NameBelowFolder.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/FileSystem/PolyPath.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/Engine/Texture.h"
#include "Common/GameComponents/Map/TerrainVertices.h"

namespace map {

DecalDesc::DecalDesc() = default;
DecalDesc::DecalDesc(const DecalDesc& other) = default;
DecalDesc& DecalDesc::operator=(const DecalDesc& other) = default;
DecalDesc::~DecalDesc() = default;

template <class Archive>
void DecalDesc::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    // The names are the elements of the desc file, read in this order, so renaming or moving one
    // changes the file format.
    ar& make_nvp("Priority", Priority);
    ar& make_nvp("Texture", Texture);
    ar& make_nvp("Bump", Bump);
    ar& make_nvp("TexOrigin", TexOrigin);
    ar& make_nvp("TexSize", TexSize);
    ar& make_nvp("DefSize", DefSize);
    ar& make_nvp("SizeRange", SizeRange);
}

// Reading overwrites the fields in place, so a throw can leave the desc half filled;
// DecalContainer loads into a fresh object and keeps it only on success.
void DecalDesc::Load(const std::wstring& name) {
    // An empty name would open the folder itself.
    if (name.empty()) throw COMMON_FAILURE(L"Empty decal desc name");
    poly::CheckNameBelowFolder(name);
    {
        poly::XmlInputArchive in(poly::GetFileSystem(), kFolder + name);
        in.GetArchive() >> boost::serialization::make_nvp("DecalDesc", *this);
    }
    if (Priority < 0 || Priority > 4) Priority = 0;
    TextureObject = new render::Texture(Texture);
    if (Bump == kNullBump) Bump.clear();
    // No bump ends as a null pointer, whether the file gave an empty name or the null bump
    // texture.
    BumpTexture = Bump.empty() ? nullptr : new render::Texture(Bump);
    Name = name;
}

Decal::Decal(const DecalDesc* desc)
    : Mesh(DecalVertex::FVF, geometry::TriangleList, 0), desc_(desc) {}

Decal::Decal(const DecalDesc* desc, const math::vec3& position, float size, float rotation)
    : Position(position), Rotation(rotation), Mesh(DecalVertex::FVF, geometry::TriangleList, 0),
      desc_(desc) {
    SetSize(size);
}

Decal::~Decal() = default;

bool Decal::SetSize(float size) {
    // Without a desc there are no limits or aspect: a square of the given size, or 1 by 1 when it
    // is not positive.
    math::vec2 next = size > 0.0f ? math::vec2(size, size) : math::vec2(1.0f, 1.0f);
    if (desc_ != nullptr) {
        float s = size > 0.0f ? size : desc_->DefSize;
        if (s < desc_->SizeRange.x) s = desc_->SizeRange.x;
        if (s > desc_->SizeRange.y) s = desc_->SizeRange.y;
        const math::vec2& window = desc_->TexSize;
        // The longer side of the window keeps s and the other shrinks in proportion. Size 4 with a
        // range of 1 to 3 and a window of 1 by 0.5 gives s = 3 and a decal of 3 by 1.5.
        const math::vec2 aspect = window.x > window.y ? math::vec2(1.0f, window.y / window.x)
                                                      : math::vec2(window.x / window.y, 1.0f);
        next = math::vec2(s * aspect.x, s * aspect.y);
    }
    if (std::fabs(next.x - Size.x) <= math::EPSILON &&
        std::fabs(next.y - Size.y) <= math::EPSILON) {
        return false;
    }
    Size = next;
    return true;
}

math::mat4x4 Decal::GetTransform() const {
    math::mat4x4 m;
    // The rotation is set before the translation, so the decal turns about its own centre and not
    // about the map origin.
    m.RotationAxis(math::vec3::UNIT_Y, Rotation);
    m.SetTranslation(Position);
    return m;
}

math::box Decal::GetLocalBox() const {
    return math::box(math::vec3(), math::vec3(std::fabs(Size.x * 0.5f), math::MAX_FLOAT,
                                              std::fabs(Size.y * 0.5f)));
}

template <class Archive>
void Decal::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("Position", Position);
    ar& make_nvp("Size", Size);
    ar& make_nvp("Rotation", Rotation);
    ar& make_nvp("Mesh", Mesh);
    if constexpr (Archive::is_loading::value) {
        // The mesh goes to the decal effect as decal vertices: another layout is refused
        // rather than drawn past its rows.
        const geometry::VertexBuffer& vertices = Mesh.GetVertexBuffer();
        // An empty mesh passes whatever its format, so a decal saved before it was cut can still
        // be read.
        if (vertices.GetSize() != 0 && (vertices.GetFVF() != DecalVertex::FVF ||
                                        vertices.GetStride() != sizeof(DecalVertex))) {
            throw COMMON_FAILURE(L"Decal mesh of vertex format 0x%x and stride %u") %
                vertices.GetFVF() % vertices.GetStride();
        }
    }
}

} // namespace map

// The serialize templates are defined in this source file and only declared in the header, so they
// are instantiated here for the archives used elsewhere.
HV3_INSTANTIATE_SERIALIZE(map::DecalDesc)
HV3_INSTANTIATE_SERIALIZE(map::Decal)
