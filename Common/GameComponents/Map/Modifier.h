#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Geometry/CutHelper.h"
#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/BaseComponents/Math/Ray.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Map/TerrainVertices.h"

namespace render {
class Texture;
}

namespace map {

// Debug lines from every vertex of a mesh of ModifierVertex along its normal (2 m, red); none
// without a renderer.
void DrawMeshNormals(const geometry::Mesh& mesh);

// A road or detail mesh laid over the relief of a patch, in world space, cut from the relief
// under an outline. Its faces come in runs, each run with its terrain word.
//
// Archive form: "Mesh", "Texture" (counted texture), "TerrainId" (the runs: "TerrainId",
// "LastFace"), "EnableAlpha". A mesh of more than 3000 vertices or 4000 triangles is emptied
// on reading (one log line); the container drops it at its next validation.
class Modifier {
public:
    struct TerrainIdSubset {
        std::int32_t TerrainId = 0; // terrain word of the run
        std::int32_t LastFace = 0;  // the run's last face

        bool operator==(const TerrainIdSubset& o) const {
            return TerrainId == o.TerrainId && LastFace == o.LastFace;
        }
        template <class Archive>
        void serialize(Archive& ar, unsigned int version);
    };

    static constexpr std::uint32_t kMaxVertices = 3000;
    static constexpr std::uint32_t kMaxTriangles = 4000;

    Modifier();
    virtual ~Modifier();
    Modifier(const Modifier&) = delete;
    Modifier& operator=(const Modifier&) = delete;

    // Debug lines from every vertex along its normal (2 m, red).
    virtual void DrawNormals() const;

    // The nearest hit of the ray with the mesh.
    bool IntersectRay(const math::ray& r, math::vec3& point) const;
    // The surface height under (x, z): a ray from 1000 m straight down.
    bool GetHeight(const math::vec3& point, float& height) const;
    // The same, with the terrain word of the face hit: that of the first run whose last face is
    // not below it; -1 for a face beyond the last run.
    bool GetHeightAndTerrain(const math::vec3& point, float& height, std::int32_t& terrain) const;
    // The terrain word of a face (as GetHeightAndTerrain).
    std::int32_t GetFaceTerrain(std::uint32_t face) const;
    // No vertices to draw or to cut against: the container drops such a modifier.
    bool IsValid() const { return mesh_.GetVertexBuffer().GetSize() != 0; }

    geometry::Mesh& GetMesh() { return mesh_; }
    const geometry::Mesh& GetMesh() const { return mesh_; }
    const boost::intrusive_ptr<render::Texture>& GetTexture() const { return texture_; }
    void SetTexture(boost::intrusive_ptr<render::Texture> texture);
    std::vector<TerrainIdSubset>& GetTerrainIds() { return terrainIds_; }
    const std::vector<TerrainIdSubset>& GetTerrainIds() const { return terrainIds_; }
    bool GetEnableAlpha() const { return enableAlpha_; }
    void SetEnableAlpha(bool enable) { enableAlpha_ = enable; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    geometry::Mesh mesh_;
    boost::intrusive_ptr<render::Texture> texture_;
    std::vector<TerrainIdSubset> terrainIds_;
    bool enableAlpha_ = false;
};

// The modifiers of a relief patch, in order, and the helper through which cutters build
// vertices on the relief (every attribute interpolated).
//
// Archive form: one item "Modifiers", a collection of pointers to Modifier. Writing first
// drops null and empty modifiers, as Validate does.
template <class T>
class TModifierContainer : public geometry::CutHelper<ModifierVertex> {
public:
    TModifierContainer() = default;
    ~TModifierContainer() override;

    // Drops every null modifier and every one without vertices, logging "Invalid modifier -
    // deleted" for each.
    void Validate();
    void Clear();

    std::vector<T*>& GetModifiers() { return modifiers_; }
    const std::vector<T*>& GetModifiers() const { return modifiers_; }
    // Takes ownership.
    void Add(std::unique_ptr<T> modifier);

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    // Owned; a vector of plain pointers because that is the record's form.
    std::vector<T*> modifiers_;
};

using ModifierContainer = TModifierContainer<Modifier>;

} // namespace map
