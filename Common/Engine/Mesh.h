#pragma once
#include <cstdint>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/Engine/RenderMesh.h"

namespace render {

// Geometry kept on the CPU together with the renderer's copy of it: the owner of its render
// mesh, which it describes and fills. The render mesh refers back to it, so a mesh stays where
// it was made (neither copied nor moved); when it goes, its render mesh forgets it.
class Mesh : public MeshOwnerProxy {
public:
    Mesh();
    explicit Mesh(geometry::Mesh mesh, std::int32_t location = LocationManaged);
    ~Mesh() override;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Copies the CPU vertices and indices into the locked render mesh.
    void FillMesh(RenderMesh& mesh) override;
    // The CPU mesh's format, stride and counts, its primitive type and the location.
    MeshParams GetMeshParams() const override;

    // Makes the render mesh again through the process-wide renderer (none without one): a
    // location other than 0 replaces the kept one; the new mesh is prepared and filled.
    void CreateRenderMesh(std::int32_t location);

    geometry::Mesh& GetMesh() { return mesh_; }
    const geometry::Mesh& GetMesh() const { return mesh_; }
    const RenderMeshPtr& GetRenderMesh() const { return renderMesh_; }
    std::int32_t GetLocation() const { return location_; }

private:
    void ReleaseRenderMesh();

    friend class boost::serialization::access;
    // "GeometryMesh", "Location". Loading makes the render mesh again at the location read.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    geometry::Mesh mesh_;
    RenderMeshPtr renderMesh_;
    std::int32_t location_ = LocationManaged;
};

} // namespace render
