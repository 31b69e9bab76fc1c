/*
 * Implements two kinds of render mesh behind one interface: a proxy that reads a CPU mesh and has
 * it drawn directly, and a mesh that owns Direct3D vertex and index buffers. For the second,
 * Prepare asks the owner for counts and formats and makes the buffers, which must exist before a
 * lock; the owner then fills them, and Draw hands the mesh to the renderer. ReleaseBuffers and
 * Recreate repeat that cycle around a device reset.
 */
#include "Common/Engine/d3dMesh.h"

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/d3dRenderer.h"

namespace render {

using namespace platform;

// ---- GeometryMeshProxy ----

GeometryMeshProxy::GeometryMeshProxy(Renderer& renderer, const geometry::Mesh& mesh)
    : renderer_(renderer), mesh_(mesh) {}

GeometryMeshProxy::~GeometryMeshProxy() = default;

void GeometryMeshProxy::SetStreams(const MeshSubset&) {}

void GeometryMeshProxy::Draw(const MeshSubset& subset) {
    renderer_.DrawMeshImmediate(mesh_, subset);
}

std::int32_t GeometryMeshProxy::GetVertexCount() const {
    return static_cast<std::int32_t>(mesh_.GetVertexBuffer().GetSize());
}

std::int32_t GeometryMeshProxy::GetIndexCount() const {
    return static_cast<std::int32_t>(mesh_.GetIndexBuffer().GetSize());
}

std::int32_t GeometryMeshProxy::GetPrimitiveType() const {
    return mesh_.GetType();
}

MeshSubset GeometryMeshProxy::GetWholeSubset() const {
    return mesh_.GetSubset();
}

void GeometryMeshProxy::Prepare() {}

VertexLock GeometryMeshProxy::LockVertices(std::int32_t, std::int32_t) {
    return VertexLock{};
}

void GeometryMeshProxy::UnlockVertices() {}

IndexLock GeometryMeshProxy::LockIndices(std::int32_t, std::int32_t) {
    return IndexLock{};
}

void GeometryMeshProxy::UnlockIndices() {}

void GeometryMeshProxy::SetFormat(std::uint32_t, std::int32_t, std::int32_t) {}

namespace d3dRender {

d3dMesh::d3dMesh(d3dRenderer& renderer, MeshOwnerProxy& owner)
    : RenderMesh(&owner), renderer_(renderer), device_(renderer.GetDevice()) {}

d3dMesh::~d3dMesh() {
    LeaveRegistry();
    ReleaseBuffers();
}

void d3dMesh::SetStreams(const MeshSubset&) {
    renderer_.SetMeshStreams(*this);
}

void d3dMesh::Draw(const MeshSubset& subset) {
    renderer_.DrawSubset(*this, subset);
}

// Unlocks first, since Unlock needs the buffer that is about to go. Nulling the pointers lets this
// run again without a second Release, as when the destructor follows a device loss.
void d3dMesh::ReleaseBuffers() {
    UnlockVertices();
    UnlockIndices();
    if (vertexBuffer_ != nullptr) vertexBuffer_->Release();
    if (indexBuffer_ != nullptr) indexBuffer_->Release();
    vertexBuffer_ = nullptr;
    indexBuffer_ = nullptr;
}

// A throw from Prepare leaves before FillMesh, so the owner is not asked to fill missing buffers.
void d3dMesh::Recreate() {
    Prepare();
    if (GetOwner() != nullptr) GetOwner()->FillMesh(*this);
}

void d3dMesh::Prepare() {
    // The old buffers go first, so repeated calls do not leak them; without an owner the mesh
    // stays without buffers.
    ReleaseBuffers();
    if (GetOwner() == nullptr) return;
    const MeshParams params = GetOwner()->GetMeshParams();
    vertexFormat_ = params.VertexFormat;
    stride_ = params.Stride;
    vertexCount_ = params.VertexCount;
    indexCount_ = params.IndexCount;
    primitiveType_ = params.PrimitiveType;
    location_ = params.Location;

    std::uint32_t usage = D3DUSAGE_WRITEONLY_;
    if (primitiveType_ == geometry::PointList) usage |= D3DUSAGE_POINTS_;
    if (location_ == LocationDynamic) usage |= D3DUSAGE_DYNAMIC_;
    // Direct3D 9 does not allow dynamic buffers in the managed pool, so they use the default pool
    // and must be remade after a reset. The runtime restores managed buffers itself.
    const D3DPOOL pool = location_ == LocationDynamic        ? D3DPOOL_DEFAULT
                         : location_ == LocationSystemMemory ? D3DPOOL_SYSTEMMEM
                                                             : D3DPOOL_MANAGED;
    if (stride_ > 0 && vertexCount_ > 0) {
        // The product is taken in 64 bits so the limit can be tested: 70,000,000 vertices of 64
        // bytes are 4,480,000,000 bytes, which would wrap to 185,032,704 in 32 bits.
        const std::uint64_t bytes = std::uint64_t(vertexCount_) * std::uint64_t(stride_);
        if (bytes > 0xFFFFFFFFu ||
            FAILED_(device_->CreateVertexBuffer(static_cast<std::uint32_t>(bytes), usage,
                                                vertexFormat_, pool, &vertexBuffer_, nullptr))) {
            vertexBuffer_ = nullptr;
            ReleaseBuffers();
            throw common::failure(HV3_WFILE, __LINE__, L"Failed To Create VertexBuffer");
        }
    }
    if (indexCount_ > 0) {
        if (FAILED_(device_->CreateIndexBuffer(static_cast<std::uint32_t>(indexCount_) * 2, usage,
                                               D3DFMT_INDEX16, pool, &indexBuffer_, nullptr))) {
            // The vertex buffer may already exist here; ReleaseBuffers drops it, so the throw
            // leaves neither buffer behind.
            indexBuffer_ = nullptr;
            ReleaseBuffers();
            throw common::failure(HV3_WFILE, __LINE__, L"Failed To Create IndexBuffer");
        }
    }
    subset_.Type = primitiveType_;
    subset_.StartIndex = 0;
    // Primitives are counted from indices when there are any, otherwise from vertices: 24 vertices
    // with 36 indices pass 36, without indices 24.
    subset_.PrimitiveCount =
        geometry::GetPrimitiveCount(primitiveType_, indexCount_ > 0 ? indexCount_ : vertexCount_);
    subset_.StartVertex = 0;
    subset_.VertexCount = vertexCount_;
}

namespace {

// Picks how a dynamic buffer is locked. (0, 0) means the whole buffer and discards it, so the
// driver can give fresh memory without waiting for the GPU. A range such as (0, 50) or (100, 50)
// keeps the contents, and the caller promises not to overwrite data that pending draws still use.
std::uint32_t LockFlags(bool dynamic, std::int32_t first, std::int32_t count) {
    if (!dynamic) return 0;
    return first == 0 && count == 0 ? D3DLOCK_DISCARD_ : D3DLOCK_NOOVERWRITE_;
}

} // namespace

VertexLock d3dMesh::LockVertices(std::int32_t first, std::int32_t count) {
    if (verticesLocked_) throw common::failure(HV3_WFILE, __LINE__, L"Vertices already locked");
    if (vertexBuffer_ == nullptr) throw common::failure(HV3_WFILE, __LINE__, L"No Vertex Buffer");
    if (first != 0 && count == 0) {
        throw common::failure(HV3_WFILE, __LINE__,
                              L"trying to lock 0 vertices from offset specified");
    }
    void* data = nullptr;
    // Direct3D wants bytes: with a stride of 32, first 100 and count 50 lock 1600 bytes from byte
    // 3200.
    const HRESULT result = vertexBuffer_->Lock(static_cast<std::uint32_t>(first * stride_),
                                               static_cast<std::uint32_t>(count * stride_), &data,
                                               LockFlags(IsDynamic(), first, count));
    if (FAILED_(result)) {
        throw common::failure(HV3_WFILE, __LINE__, L"d3dMesh::LockVertices failed (%X)\n") %
            static_cast<std::uint32_t>(result);
    }
    verticesLocked_ = true;
    VertexLock lock;
    lock.Data = data;
    // A whole-buffer request reports the full count, not the 0 that was passed in.
    lock.Count = first == 0 && count == 0 ? vertexCount_ : count;
    lock.Stride = stride_;
    return lock;
}

void d3dMesh::UnlockVertices() {
    // The flag makes an unmatched call do nothing, which ReleaseBuffers needs because it unlocks
    // unconditionally.
    if (verticesLocked_ && vertexBuffer_ != nullptr) vertexBuffer_->Unlock();
    verticesLocked_ = false;
}

IndexLock d3dMesh::LockIndices(std::int32_t first, std::int32_t count) {
    if (indicesLocked_) throw common::failure(HV3_WFILE, __LINE__, L"Indices already locked");
    if (indexBuffer_ == nullptr) throw common::failure(HV3_WFILE, __LINE__, L"No Index Buffer");
    if (first != 0 && count == 0) {
        throw common::failure(HV3_WFILE, __LINE__,
                              L"trying to lock 0 indices from offset specified");
    }
    void* data = nullptr;
    // Indices take 2 bytes each, so first 6 and count 3 lock 6 bytes from byte 12.
    const HRESULT result = indexBuffer_->Lock(static_cast<std::uint32_t>(first * 2),
                                              static_cast<std::uint32_t>(count * 2), &data,
                                              LockFlags(IsDynamic(), first, count));
    if (FAILED_(result)) {
        throw common::failure(HV3_WFILE, __LINE__, L"d3dMesh::LockIndices failed (%X)\n") %
            static_cast<std::uint32_t>(result);
    }
    indicesLocked_ = true;
    IndexLock lock;
    lock.Data = static_cast<std::uint16_t*>(data);
    lock.Count = first == 0 && count == 0 ? indexCount_ : count;
    return lock;
}

void d3dMesh::UnlockIndices() {
    if (indicesLocked_ && indexBuffer_ != nullptr) indexBuffer_->Unlock();
    indicesLocked_ = false;
}

// Changes the description only; the buffers are not resized or converted, and later vertex locks
// use the new stride for their offsets. A primitiveType of 0 keeps the current one. The next
// Prepare with an owner overwrites all three.
void d3dMesh::SetFormat(std::uint32_t vertexFormat, std::int32_t stride,
                        std::int32_t primitiveType) {
    vertexFormat_ = vertexFormat;
    stride_ = stride;
    if (primitiveType != 0) primitiveType_ = primitiveType;
}

} // namespace d3dRender
} // namespace render
