/*
 * Keeps geometry on the CPU and builds the renderer's copy from it. CreateRenderMesh drops the old
 * copy, has the renderer make one for this owner, prepares it and lets FillMesh write the data.
 * Loading ends with the same path.
 */
#include "Common/Engine/Mesh.h"

#include <cstring>
#include <utility>

#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"

namespace render {

Mesh::Mesh() = default;

Mesh::Mesh(geometry::Mesh mesh, std::int32_t location) : location_(location) {
    // Takes over the by-value argument's buffers; no render mesh exists until CreateRenderMesh is
    // called.
    mesh_.Swap(mesh);
}

Mesh::~Mesh() {
    ReleaseRenderMesh();
}

void Mesh::ReleaseRenderMesh() {
    // Others may still hold the render mesh, so it must forget this owner before the pointer is
    // dropped; one that has another owner by now is left alone.
    if (renderMesh_ && renderMesh_->GetOwner() == this) renderMesh_->DetachOwner();
    renderMesh_.reset();
}

MeshParams Mesh::GetMeshParams() const {
    const geometry::VertexBuffer& vertices = mesh_.GetVertexBuffer();
    MeshParams params;
    params.VertexFormat = vertices.GetFVF();
    params.Stride = static_cast<std::int32_t>(vertices.GetStride());
    params.VertexCount = static_cast<std::int32_t>(vertices.GetSize());
    params.IndexCount = static_cast<std::int32_t>(mesh_.GetIndexBuffer().GetSize());
    params.PrimitiveType = mesh_.GetType();
    params.Location = location_;
    return params;
}

void Mesh::FillMesh(RenderMesh& mesh) {
    const geometry::VertexBuffer& vertices = mesh_.GetVertexBuffer();
    if (vertices.GetSize() > 0) {
        // The lock has to cover the whole buffer, since every vertex is copied in one go.
        const VertexLock lock = mesh.LockVertices(0, 0);
        std::memcpy(lock.Data, vertices.GetData(),
                    std::size_t(vertices.GetSize()) * vertices.GetStride());
        mesh.UnlockVertices();
    }
    const geometry::IndexBuffer& indices = mesh_.GetIndexBuffer();
    if (indices.GetSize() > 0) {
        const IndexLock lock = mesh.LockIndices(0, 0);
        // Indices take two bytes each: 300 of them copy 600 bytes.
        std::memcpy(lock.Data, indices.GetData(), std::size_t(indices.GetSize()) * 2);
        mesh.UnlockIndices();
    }
}

void Mesh::CreateRenderMesh(std::int32_t location) {
    // Loading passes 0, so the location just read stands.
    if (location != 0) location_ = location;
    ReleaseRenderMesh();
    Renderer* renderer = GetRenderer();
    if (renderer == nullptr) return;
    RenderMeshPtr made = renderer->CreateRenderMesh(*this);
    made->Prepare();
    FillMesh(*made);
    // Kept only once filled, so a failure on the way leaves no render mesh rather than a half-made
    // one.
    renderMesh_ = std::move(made);
}

template <class Archive>
void Mesh::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("GeometryMesh", mesh_);
    ar& boost::serialization::make_nvp("Location", location_);
    if constexpr (Archive::is_loading::value) CreateRenderMesh(0);
}

} // namespace render

HV3_INSTANTIATE_SERIALIZE(render::Mesh)
