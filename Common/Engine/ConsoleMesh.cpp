/*
 * Keeps a mesh's vertices and 16-bit indices in ordinary memory, so that code which fills or reads
 * buffers works without a graphics device. Prepare must come first: it takes the layout and counts
 * from the owner, and the locks check their ranges against them. Each buffer allows one lock at a
 * time, and the two buffers are locked independently.
 */
#include "Common/Engine/ConsoleMesh.h"

#include "Common/BaseComponents/Common/Exception.h"

namespace render {

ConsoleMesh::ConsoleMesh(ConsoleRenderer& renderer, MeshOwnerProxy& owner)
    : RenderMesh(&owner), renderer_(renderer) {}

ConsoleMesh::~ConsoleMesh() {
    LeaveRegistry();
}

void ConsoleMesh::SetStreams(const MeshSubset&) {}

void ConsoleMesh::Draw(const MeshSubset&) {}

void ConsoleMesh::Prepare() {
    const MeshParams params = GetOwner() ? GetOwner()->GetMeshParams() : MeshParams();
    vertexFormat_ = params.VertexFormat;
    stride_ = params.Stride;
    vertexCount_ = params.VertexCount;
    indexCount_ = params.IndexCount;
    primitiveType_ = params.PrimitiveType;
    // Preparing again drops the old contents, and pointers from earlier locks become invalid. The
    // lock flags are reset with them, so a lock still open does not block the next one.
    vertices_.clear();
    indices_.clear();
    verticesLocked_ = false;
    indicesLocked_ = false;
    // The factors are widened before multiplying so that a large buffer does not overflow 32 bits.
    // A count or stride that isn't positive gives 0, which LockVertices refuses as no buffer.
    vertexBytes_ = vertexCount_ > 0 && stride_ > 0
                       ? static_cast<std::size_t>(vertexCount_) * static_cast<std::size_t>(stride_)
                       : 0;
    subset_ = MakeWholeSubset(primitiveType_, vertexCount_, indexCount_);
}

VertexLock ConsoleMesh::LockVertices(std::int32_t offset, std::int32_t count) {
    if (verticesLocked_) throw COMMON_FAILURE(L"Vertices already locked");
    if (vertexBytes_ == 0) throw COMMON_FAILURE(L"No Vertex Buffer");
    // A count of 0 means the whole buffer from offset 0 only; (5, 0) is refused.
    if (offset != 0 && count == 0) {
        throw COMMON_FAILURE(L"trying to lock 0 vertices from offset specified");
    }
    if (offset == 0 && count == 0) count = vertexCount_;
    // Computed in 64 bits so that the sum can't wrap past the check. With 100 vertices of stride
    // 32 the buffer has 3200 bytes: (90, 10) ends at 3200 and passes, (90, 11) ends at 3232 and is
    // refused. The stride is the current one, so a larger stride from SetFormat lets fewer
    // vertices fit.
    const std::int64_t end = (static_cast<std::int64_t>(offset) + count) * stride_;
    if (offset < 0 || count < 0 || stride_ <= 0 || end > static_cast<std::int64_t>(vertexBytes_)) {
        throw COMMON_FAILURE(L"Vertices %d to %d lie past the end of the buffer") % offset %
            (static_cast<std::int64_t>(offset) + count);
    }
    // Zeroed storage is made on the first lock: a mesh prepared and never filled (a pool of
    // particle buffers nothing draws into) costs no memory.
    if (vertices_.empty()) vertices_.assign(vertexBytes_, 0);
    verticesLocked_ = true;
    return {vertices_.data() + static_cast<std::size_t>(offset) * static_cast<std::size_t>(stride_),
            count, stride_};
}

void ConsoleMesh::UnlockVertices() {
    // Unlocking without a lock does nothing. The storage stays, so the next lock sees what was
    // written.
    if (verticesLocked_ && !vertices_.empty()) verticesLocked_ = false;
}

IndexLock ConsoleMesh::LockIndices(std::int32_t offset, std::int32_t count) {
    if (indicesLocked_) throw COMMON_FAILURE(L"Indices already locked");
    if (indexCount_ <= 0) throw COMMON_FAILURE(L"No Index Buffer");
    if (offset != 0 && count == 0) {
        throw COMMON_FAILURE(L"trying to lock 0 indices from offset specified");
    }
    if (offset == 0 && count == 0) count = indexCount_;
    // Indices are checked in elements, not bytes, as their size is fixed.
    const std::int64_t end = static_cast<std::int64_t>(offset) + count;
    if (offset < 0 || count < 0 || end > indexCount_) {
        throw COMMON_FAILURE(L"Indices %d to %d lie past the end of the buffer") % offset % end;
    }
    if (indices_.empty()) indices_.assign(static_cast<std::size_t>(indexCount_), 0);
    indicesLocked_ = true;
    return {indices_.data() + offset, count};
}

void ConsoleMesh::UnlockIndices() {
    if (indicesLocked_ && !indices_.empty()) indicesLocked_ = false;
}

void ConsoleMesh::SetFormat(std::uint32_t vertexFormat, std::int32_t stride,
                            std::int32_t primitiveType) {
    vertexFormat_ = vertexFormat;
    stride_ = stride;
    // A primitive type of 0 keeps the present one.
    if (primitiveType != 0) primitiveType_ = primitiveType;
}

} // namespace render
