#pragma once
#include <cstdint>
#include <vector>

#include "Common/Engine/RenderMesh.h"

namespace render {

class ConsoleRenderer;

// The console back end's render mesh: its vertices and indices in memory, drawn never. It
// leaves the console renderer's mesh registry when it goes.
class ConsoleMesh : public RenderMesh {
public:
    ConsoleMesh(ConsoleRenderer& renderer, MeshOwnerProxy& owner);
    ~ConsoleMesh() override;

    void SetStreams(const MeshSubset& subset) override;
    void Draw(const MeshSubset& subset) override;
    std::int32_t GetVertexCount() const override { return vertexCount_; }
    std::int32_t GetIndexCount() const override { return indexCount_; }
    std::int32_t GetPrimitiveType() const override { return primitiveType_; }
    MeshSubset GetWholeSubset() const override { return subset_; }

    // Without an owner the mesh becomes empty. The buffers' zeroed storage is made when they
    // are first locked.
    void Prepare() override;
    // A range within the buffer: from offset, count elements (0 and 0: all of them). A range
    // past the end of the buffer is refused.
    VertexLock LockVertices(std::int32_t offset, std::int32_t count) override;
    void UnlockVertices() override;
    IndexLock LockIndices(std::int32_t offset, std::int32_t count) override;
    void UnlockIndices() override;
    void SetFormat(std::uint32_t vertexFormat, std::int32_t stride,
                   std::int32_t primitiveType) override;

    std::uint32_t GetVertexFormat() const { return vertexFormat_; }
    std::int32_t GetStride() const { return stride_; }

private:
    MeshSubset subset_;
    std::int32_t vertexCount_ = 0;
    std::int32_t indexCount_ = 0;
    std::int32_t primitiveType_ = 0;
    // The back end it belongs to, which none of its calls needs yet.
    [[maybe_unused]] ConsoleRenderer& renderer_;
    // Bytes of the vertex buffer as prepared (a later SetFormat keeps it).
    std::size_t vertexBytes_ = 0;
    std::vector<std::uint8_t> vertices_;
    std::vector<std::uint16_t> indices_;
    std::uint32_t vertexFormat_ = 0;
    std::int32_t stride_ = 0;
    bool verticesLocked_ = false;
    bool indicesLocked_ = false;
};

} // namespace render
