/*
 * Streams 2D geometry straight into one dynamic mesh that is refilled after each commit. The first
 * Add call after a commit locks its stream and sets a cursor; later ones move the cursor and raise
 * the count, until Commit unlocks, queues the draw and returns to zero. Vertices and indices are
 * locked independently. When there is no mesh or a lock fails, the Add calls return null and the
 * counts stay as they were.
 */
#include "Common/GUI/Buffer.h"

#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"

namespace gui {

Buffer::Buffer(render::EffectInstance* instance, std::uint32_t format, std::int32_t stride,
               std::int32_t primitive)
    : instance_(instance), primitive_(primitive), format_(format), stride_(stride) {
    if (render::Renderer* renderer = ::GetRenderer()) {
        // The fields that GetMeshParams reports are already set by the initializer list, so they
        // can be asked for during this call.
        mesh_ = renderer->CreateRenderMesh(*this);
        if (mesh_) mesh_->Prepare();
    }
}

Buffer::~Buffer() {
    if (!mesh_) return;
    // A batch can be destroyed between an Add call and Commit, with its streams still locked.
    if (verticesLocked_) mesh_->UnlockVertices();
    if (indicesLocked_) mesh_->UnlockIndices();
    // A queued draw may keep the mesh beyond the batch.
    mesh_->DetachOwner();
}

render::MeshParams Buffer::GetMeshParams() const {
    render::MeshParams params;
    params.VertexFormat = format_;
    params.Stride = stride_;
    params.VertexCount = kMaxVertices;
    params.IndexCount = kMaxIndices;
    params.PrimitiveType = primitive_;
    params.Location = render::LocationDynamic;
    return params;
}

void Buffer::LockVertices() {
    if (verticesLocked_ || !mesh_) return;
    const render::VertexLock lock = mesh_->LockVertices(0, 0);
    if (lock.Data == nullptr) return;
    verticesLocked_ = true;
    vertexCursor_ =
        static_cast<std::uint8_t*>(lock.Data) + static_cast<std::ptrdiff_t>(vertexCount_) * stride_;
}

void Buffer::LockIndices() {
    if (indicesLocked_ || !mesh_) return;
    const render::IndexLock lock = mesh_->LockIndices(0, 0);
    if (lock.Data == nullptr) return;
    indicesLocked_ = true;
    indexCursor_ = lock.Data + indexCount_;
}

// Capacity is not checked here, so the caller has to ask HasRoom beforehand. The returned memory
// may be written only until Commit unlocks the stream.
std::uint8_t* Buffer::AddVertices(std::int32_t count) {
    LockVertices();
    if (vertexCursor_ == nullptr) return nullptr;
    std::uint8_t* at = vertexCursor_;
    vertexCursor_ += static_cast<std::ptrdiff_t>(count) * stride_;
    vertexCount_ += count;
    return at;
}

std::uint16_t* Buffer::AddIndices(std::int32_t count) {
    LockIndices();
    if (indexCursor_ == nullptr) return nullptr;
    std::uint16_t* at = indexCursor_;
    indexCursor_ += count;
    indexCount_ += count;
    return at;
}

// The argument is the vertex count read before the quad's own vertices are added: with 8 vertices
// in the batch the indices become 8, 9, 10, 10, 11, 8.
void Buffer::AddQuadIndices(std::uint16_t first) {
    std::uint16_t* at = AddIndices(6);
    if (at == nullptr) return;
    const std::uint16_t quad[6] = {first,
                                   static_cast<std::uint16_t>(first + 1),
                                   static_cast<std::uint16_t>(first + 2),
                                   static_cast<std::uint16_t>(first + 2),
                                   static_cast<std::uint16_t>(first + 3),
                                   first};
    std::copy(quad, quad + 6, at);
}

void Buffer::Commit() {
    if (verticesLocked_) mesh_->UnlockVertices();
    if (indicesLocked_) mesh_->UnlockIndices();
    verticesLocked_ = false;
    indicesLocked_ = false;
    // With the cursors cleared, an Add call whose lock fails returns null rather than a pointer
    // into the unlocked stream.
    vertexCursor_ = nullptr;
    indexCursor_ = nullptr;
    // A batch without instance is emptied too: otherwise it would grow frame after frame.
    if (instance_ != nullptr && vertexCount_ > 0) {
        primitiveCount_ = geometry::GetPrimitiveCount(primitive_, indexCount_);
        render::MeshSubset subset;
        subset.Type = primitive_;
        subset.PrimitiveCount = primitiveCount_;
        subset.VertexCount = vertexCount_;
        if (render::Renderer* renderer = ::GetRenderer()) {
            renderer->QueueDraw(mesh_, subset, *instance_);
        }
    }
    vertexCount_ = 0;
    indexCount_ = 0;
    instance_ = nullptr;
}

} // namespace gui
