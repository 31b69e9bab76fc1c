#pragma once
#include <cstdint>

#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/Engine/RenderMesh.h"
#include "Platform/Direct3D9/D3D9.h"

namespace render {

class Renderer;

// A CPU mesh queued for one frame (the renderer's DrawGeometryMesh): it answers from the CPU
// mesh, which its caller keeps alive until the frame is drawn, and draws through the
// renderer's DrawMeshImmediate.
class GeometryMeshProxy : public RenderMesh {
public:
    GeometryMeshProxy(Renderer& renderer, const geometry::Mesh& mesh);
    ~GeometryMeshProxy() override;

    void SetStreams(const MeshSubset& subset) override;
    void Draw(const MeshSubset& subset) override;
    std::int32_t GetVertexCount() const override;
    std::int32_t GetIndexCount() const override;
    std::int32_t GetPrimitiveType() const override;
    MeshSubset GetWholeSubset() const override;
    // Nothing to allocate or lock: the geometry is the CPU mesh's.
    void Prepare() override;
    VertexLock LockVertices(std::int32_t offset, std::int32_t count) override;
    void UnlockVertices() override;
    IndexLock LockIndices(std::int32_t offset, std::int32_t count) override;
    void UnlockIndices() override;
    void SetFormat(std::uint32_t vertexFormat, std::int32_t stride,
                   std::int32_t primitiveType) override;

private:
    Renderer& renderer_;
    const geometry::Mesh& mesh_;
};

namespace d3dRender {

class d3dRenderer;

// The Direct3D render mesh: a vertex and a 16-bit index buffer, made by Prepare from what the
// owner says and filled by the owner. Dynamic meshes live in the default pool and are made
// again after a device reset.
class d3dMesh : public RenderMesh {
public:
    d3dMesh(d3dRenderer& renderer, MeshOwnerProxy& owner);
    ~d3dMesh() override;

    void SetStreams(const MeshSubset& subset) override;
    void Draw(const MeshSubset& subset) override;
    std::int32_t GetVertexCount() const override { return vertexCount_; }
    std::int32_t GetIndexCount() const override { return indexCount_; }
    std::int32_t GetPrimitiveType() const override { return primitiveType_; }
    MeshSubset GetWholeSubset() const override { return subset_; }
    // Throws common::failure when a buffer cannot be made; the mesh is then without buffers.
    void Prepare() override;
    // Throws common::failure when locked already, without a buffer or when the lock fails.
    VertexLock LockVertices(std::int32_t first, std::int32_t count) override;
    void UnlockVertices() override;
    IndexLock LockIndices(std::int32_t first, std::int32_t count) override;
    void UnlockIndices() override;
    void SetFormat(std::uint32_t vertexFormat, std::int32_t stride,
                   std::int32_t primitiveType) override;

    // Device loss of dynamic meshes.
    void ReleaseBuffers();
    // After a reset: Prepare, then the owner fills the mesh.
    void Recreate();

    bool IsDynamic() const { return location_ == LocationDynamic; }
    std::uint32_t GetVertexFormat() const { return vertexFormat_; }
    std::int32_t GetStride() const { return stride_; }
    platform::IDirect3DVertexBuffer9* GetVertexBuffer() const { return vertexBuffer_; }
    platform::IDirect3DIndexBuffer9* GetIndexBuffer() const { return indexBuffer_; }

private:
    MeshSubset subset_;
    std::int32_t vertexCount_ = 0;
    std::int32_t indexCount_ = 0;
    std::int32_t primitiveType_ = 0;
    std::uint32_t vertexFormat_ = 0;
    std::int32_t stride_ = 0;
    std::int32_t location_ = LocationManaged;
    d3dRenderer& renderer_;
    platform::IDirect3DDevice9* device_;
    platform::IDirect3DVertexBuffer9* vertexBuffer_ = nullptr;
    platform::IDirect3DIndexBuffer9* indexBuffer_ = nullptr;
    bool verticesLocked_ = false;
    bool indicesLocked_ = false;
};

} // namespace d3dRender
} // namespace render
