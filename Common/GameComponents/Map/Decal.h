#pragma once
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace render {
class Texture;
}

namespace map {

// What a kind of ground decal looks like: its texture window, size limits and draw priority,
// from an XML desc file below "Decals/".
//
// Desc file: root "DecalDesc" with "Priority", "Texture", "Bump", "TexOrigin", "TexSize",
// "DefSize", "SizeRange".
class DecalDesc {
public:
    static constexpr const wchar_t* kFolder = L"Decals/";
    // A bump texture of this name means none.
    static constexpr const wchar_t* kNullBump = L"Decals/null_bump.dds";

    DecalDesc();
    DecalDesc(const DecalDesc& other);
    DecalDesc& operator=(const DecalDesc& other);
    ~DecalDesc();

    // Reads "Decals/" + name through the process file system, clamps the priority (outside
    // 0..4: 0), makes the textures. A name with a ".." component or an absolute one is
    // refused with common::failure; file and archive errors pass to the caller.
    void Load(const std::wstring& name);

    std::wstring Name;
    std::wstring Texture;
    std::wstring Bump;
    boost::intrusive_ptr<render::Texture> TextureObject;
    boost::intrusive_ptr<render::Texture> BumpTexture;
    math::vec2 TexOrigin{0.0f, 0.0f};
    math::vec2 TexSize{1.0f, 1.0f};
    math::vec2 SizeRange;
    float DefSize = 0.0f;
    std::int32_t Priority = 0;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

// A decal placed on the map: a rectangle centred at Position, Size along its local x and z
// axes, turned by Rotation about y, with the triangles cut from the terrain under it.
//
// Archive form: "Position", "Size", "Rotation", "Mesh".
class Decal {
public:
    using PlainArchiveItem = Decal;

    explicit Decal(const DecalDesc* desc);
    Decal(const DecalDesc* desc, const math::vec3& position, float size, float rotation);
    ~Decal();
    Decal(const Decal&) = delete;
    Decal& operator=(const Decal&) = delete;

    // (s, s), or the desc's default size for s <= 0, kept within the desc's range and given
    // its texture window's aspect. False when the size stays (within EPSILON).
    bool SetSize(float size);
    // The rotation about y, then the move to Position.
    math::mat4x4 GetTransform() const;
    // Centred at 0, half the size across, unbounded in height.
    math::box GetLocalBox() const;

    const DecalDesc* GetDesc() const { return desc_; }
    math::vec3 Position;
    math::vec2 Size{1.0f, 1.0f};
    float Rotation = 0.0f;
    geometry::Mesh Mesh;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

private:
    const DecalDesc* desc_;
};

} // namespace map
