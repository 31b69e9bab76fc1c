#pragma once
#include <cstdint>

#include "Common/Engine/EffectInstance.h"
#include "Common/Engine/RenderMesh.h"

namespace gui {

// Vertex formats of the batches (flexible vertex format bits) and their strides.
enum VertexFormat : std::uint32_t {
    FormatColor = 0x42,     // x, y, z, colour
    FormatColorTex = 0x142, // x, y, z, colour, u, v
    FormatTex = 0x102,      // x, y, z, u, v
};

// One 2D batch: a long-lived render mesh of up to 1024 vertices and 1632 indices that the GUI
// writes straight into, queued with its effect instance at commit and then refilled. The
// instance is not owned: the batch manager (or the control that asked for the batch) keeps it.
class Buffer : public render::MeshOwnerProxy {
public:
    static constexpr std::int32_t kMaxVertices = 1024;
    static constexpr std::int32_t kMaxIndices = 1632;

    // Asks the process renderer for the mesh; without a renderer the batch has none and
    // takes no geometry.
    Buffer(render::EffectInstance* instance, std::uint32_t format, std::int32_t stride,
           std::int32_t primitive);
    ~Buffer() override;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // The batch writes into the locked streams itself.
    void FillMesh(render::RenderMesh&) override {}
    render::MeshParams GetMeshParams() const override;

    // Locks the vertex stream when needed; the cursor then points at the next free vertex.
    void LockVertices();
    // Room for count vertices at the cursor; VertexCount grows by count.
    std::uint8_t* AddVertices(std::int32_t count);
    // Two triangles first, first + 1, first + 2, first + 2, first + 3, first.
    void AddQuadIndices(std::uint16_t first);
    // Room for count indices; IndexCount grows by count.
    std::uint16_t* AddIndices(std::int32_t count);
    // Unlocks; with an instance and vertices, queues what was written; then empties the batch
    // and lets the instance go.
    void Commit();

    render::EffectInstance* GetInstance() const { return instance_; }
    void SetInstance(render::EffectInstance* instance) { instance_ = instance; }
    const render::RenderMeshPtr& GetMesh() const { return mesh_; }
    std::int32_t GetPrimitive() const { return primitive_; }
    std::int32_t GetPrimitiveCount() const { return primitiveCount_; }
    std::int32_t GetVertexCount() const { return vertexCount_; }
    std::int32_t GetIndexCount() const { return indexCount_; }
    std::uint32_t GetFormat() const { return format_; }
    std::int32_t GetStride() const { return stride_; }
    bool AreVerticesLocked() const { return verticesLocked_; }
    bool AreIndicesLocked() const { return indicesLocked_; }
    // Whether count vertices and indices still fit (both stay below the limits).
    bool HasRoom(std::int32_t vertices, std::int32_t indices) const {
        return vertexCount_ + vertices < kMaxVertices && indexCount_ + indices < kMaxIndices;
    }

private:
    void LockIndices();

    render::EffectInstance* instance_;
    render::RenderMeshPtr mesh_;
    std::int32_t primitive_;
    std::uint8_t* vertexCursor_ = nullptr;
    std::uint16_t* indexCursor_ = nullptr;
    std::int32_t primitiveCount_ = 0;
    std::int32_t vertexCount_ = 0;
    std::int32_t indexCount_ = 0;
    std::uint32_t format_;
    std::int32_t stride_;
    bool verticesLocked_ = false;
    bool indicesLocked_ = false;
};

} // namespace gui
