// The Direct3D renderer's states, mesh streams and draws: every state goes through the state
// manager, which drops what would not change the device.
#include <cstring>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/Engine/Camera.h"
#include "Common/Engine/EffectInstance.h"
#include "Common/Engine/Light.h"
#include "Common/Engine/d3dDeclaration.h"
#include "Common/Engine/d3dMesh.h"
#include "Common/Engine/d3dRenderer.h"

namespace render {
namespace d3dRender {

using namespace platform;

namespace {

// Reinterprets without copying, so the pointer is valid only as long as the matrix it was given.
// The assertion stops the build if the two types ever differ in size.
const D3DMATRIX* DrawingMatrix(const math::mat4x4& matrix) {
    static_assert(sizeof(D3DMATRIX) == sizeof(math::mat4x4), "matrices share their layout");
    return reinterpret_cast<const D3DMATRIX*>(&matrix);
}

// Render states are passed as 32-bit words, and those with a float value expect its bit pattern
// rather than a converted integer: 1.0f becomes 0x3F800000, not 1. Copying the bytes avoids the
// undefined behaviour of reading a float through an integer pointer.
std::uint32_t DrawingWord(float value) {
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

} // namespace

D3DPRIMITIVETYPE d3dRenderer::ToD3DPrimitive(std::int32_t type) {
    switch (type) {
        case geometry::PointList:
            return D3DPT_POINTLIST;
        case geometry::LineStrip:
            return D3DPT_LINESTRIP;
        case geometry::LineList:
            return D3DPT_LINELIST;
        case geometry::TriangleList:
            return D3DPT_TRIANGLELIST;
        default:
            // Zero is not a valid Direct3D primitive type; it marks an engine code without a
            // counterpart here.
            return static_cast<D3DPRIMITIVETYPE>(0);
    }
}

// ---- Cameras and fixed states ----

void d3dRenderer::SetCamera(Camera* camera) {
    // A null camera is recorded too, but the view and projection transforms then stay as the
    // previous camera left them.
    camera_ = camera;
    if (camera == nullptr) return;
    stateManager_.SetTransform(D3DTS_VIEW, DrawingMatrix(camera->GetView()));
    stateManager_.SetTransform(D3DTS_PROJECTION, DrawingMatrix(camera->GetProjection()));
}

void d3dRenderer::SetLightCamera(DirLight* light) {
    // Only the pointer is kept; unlike SetCamera, this changes no transform.
    lightCamera_ = light;
}

std::int32_t d3dRenderer::ToApiBlend(std::int32_t blend) const {
    // The engine codes lie one below the D3DBLEND values: 0 becomes 1 (D3DBLEND_ZERO) and 4
    // becomes 5 (D3DBLEND_SRCALPHA). A code outside 0 to 14 gives 0, which is no D3DBLEND value.
    return blend >= 0 && blend <= 14 ? blend + 1 : 0;
}

std::int32_t d3dRenderer::ToApiCullMode(std::int32_t cullMode) const {
    switch (cullMode) {
        case 1:
            return D3DCULL_NONE;
        case 2:
            return D3DCULL_CW;
        // Any code other than 1 and 2 ends here, at counter-clockwise culling, which is also
        // Direct3D's own default.
        default:
            return D3DCULL_CCW;
    }
}

void d3dRenderer::SetFog(const FogParameters& fog) {
    stateManager_.SetRenderState(D3DRS_FOGENABLE, fog.Enable ? 1 : 0);
    // With fog off the remaining states have no effect, so they are left as they were.
    if (!fog.Enable) return;
    stateManager_.SetRenderState(D3DRS_FOGCOLOR, fog.PackedColor);
    stateManager_.SetRenderState(D3DRS_RANGEFOGENABLE, fog.RangeBased ? 1 : 0);
    // Formula 1 selects table fog, computed per pixel; any other value selects vertex fog. The
    // mode chosen below is written to this one state.
    const D3DRENDERSTATETYPE modeState =
        fog.Formula == 1 ? D3DRS_FOGTABLEMODE : D3DRS_FOGVERTEXMODE;
    switch (fog.Mode) {
        // Linear fog is defined by its start and end distances, the exponential modes by a
        // density, so each branch sets just what its formula reads. The floats travel as bit
        // patterns.
        case 0:
            stateManager_.SetRenderState(modeState, D3DFOG_LINEAR);
            stateManager_.SetRenderState(D3DRS_FOGSTART, DrawingWord(fog.Start));
            stateManager_.SetRenderState(D3DRS_FOGEND, DrawingWord(fog.End));
            break;
        case 1:
        case 2:
            stateManager_.SetRenderState(modeState, fog.Mode == 1 ? D3DFOG_EXP : D3DFOG_EXP2);
            stateManager_.SetRenderState(D3DRS_FOGDENSITY, DrawingWord(fog.Density));
            break;
        default:
            stateManager_.SetRenderState(modeState, D3DFOG_NONE);
            stateManager_.SetRenderState(D3DRS_FOGDENSITY, DrawingWord(fog.Density));
            break;
    }
}

void d3dRenderer::EnableFog(bool enable) {
    // Only the switch changes; colour, mode and distances from the last SetFog stay, so fog can be
    // turned off and on again without repeating them.
    stateManager_.SetRenderState(D3DRS_FOGENABLE, enable ? 1 : 0);
}

bool d3dRenderer::IsFogEnabled() const {
    return stateManager_.GetRenderState(D3DRS_FOGENABLE) != 0;
}

void d3dRenderer::ResetTextureStages() {
    // Stages 0 to 7 are the eight of the fixed-function pipeline. Clearing them through the
    // manager keeps its record in step with the device.
    for (std::uint32_t stage = 0; stage < 8; ++stage)
        stateManager_.SetTexture(stage, nullptr);
}

void d3dRenderer::ResetRenderStates() {
    stateManager_.SetRenderState(D3DRS_STENCILENABLE, 0);
    // 15 is 1 + 2 + 4 + 8, the write bits of red, green, blue and alpha, so a pass that masked
    // channels does not affect later draws.
    stateManager_.SetRenderState(D3DRS_COLORWRITEENABLE, 15);
}

void d3dRenderer::ResetStateCache() {
    // Needed once device state has been changed without going through the manager: its comparison
    // with remembered values could otherwise drop a state that the device no longer holds.
    stateManager_.ForgetCache();
}

// ---- Meshes ----

RenderMeshPtr d3dRenderer::CreateRenderMesh(MeshOwnerProxy& owner) {
    // Whatever goes wrong in construction or registration reaches the caller as one exception
    // type. If registration throws, the smart pointer releases the new mesh on the way out.
    try {
        boost::intrusive_ptr<d3dMesh> mesh(new d3dMesh(*this, owner));
        meshes_.Register(*mesh);
        return mesh;
    } catch (...) { throw common::failure(HV3_WFILE, __LINE__, L"RenderMesh: Allocation failed"); }
}

void d3dRenderer::SetMeshStreams(RenderMesh& mesh) {
    auto* d3d = dynamic_cast<d3dMesh*>(&mesh);
    // A mesh of another implementation has no Direct3D buffers, so the call leaves the streams
    // untouched.
    if (d3d == nullptr) return;
    stateManager_.SetFVF(d3d->GetVertexFormat());
    stateManager_.SetStreamSource(0, d3d->GetVertexBuffer(), 0,
                                  static_cast<std::uint32_t>(d3d->GetStride()));
    // Fewer than two indices counts as an unindexed mesh. DrawSubset uses the same threshold to
    // choose its draw call, so the two tests must be changed together.
    if (d3d->GetIndexCount() >= 2) stateManager_.SetIndices(d3d->GetIndexBuffer());
}

// Binds the mesh to a stream of the caller's choice. Unlike SetMeshStreams it sets no vertex
// format, so the caller has to provide one that covers this stream.
void d3dRenderer::SetInstanceStream(RenderMesh& mesh, std::int32_t stream) {
    auto* d3d = dynamic_cast<d3dMesh*>(&mesh);
    if (d3d == nullptr) return;
    stateManager_.SetStreamSource(static_cast<std::uint32_t>(stream), d3d->GetVertexBuffer(), 0,
                                  static_cast<std::uint32_t>(d3d->GetStride()));
    if (d3d->GetIndexCount() >= 2) stateManager_.SetIndices(d3d->GetIndexBuffer());
}

void d3dRenderer::SetInstancedStreams(RenderMesh& mesh, std::int32_t instanceCount,
                                      InstanceStreamImpl* instances, std::int32_t stride,
                                      std::int32_t offset) {
    auto* d3d = dynamic_cast<d3dMesh*>(&mesh);
    auto* stream = dynamic_cast<d3dInstanceStream*>(instances);
    // Hardware instancing through stream frequencies works with indexed draws only, so an
    // unindexed mesh is turned away before any stream changes.
    if (d3d == nullptr || stream == nullptr || d3d->GetIndexCount() < 2) return;
    // Stream 0 holds the geometry and is repeated once per instance; stream 1 moves on by one
    // record per instance. For 50 instances the frequencies are INDEXEDDATA | 50 and INSTANCEDATA
    // | 1, and one indexed draw then yields 50 copies.
    stateManager_.SetStreamSourceWithFrequency(
        0, d3d->GetVertexBuffer(), 0, static_cast<std::uint32_t>(d3d->GetStride()),
        D3DSTREAMSOURCE_INDEXEDDATA_ | static_cast<std::uint32_t>(instanceCount));
    stateManager_.SetStreamSourceWithFrequency(
        1, stream->GetBuffer(), static_cast<std::uint32_t>(offset),
        static_cast<std::uint32_t>(stride), D3DSTREAMSOURCE_INSTANCEDATA_ | 1u);
    stateManager_.SetIndices(d3d->GetIndexBuffer());
}

// ---- Draws ----

void d3dRenderer::DrawSubset(RenderMesh& mesh, const MeshSubset& subset) {
    const D3DPRIMITIVETYPE type = ToD3DPrimitive(subset.Type);
    if (mesh.GetIndexCount() < 2) {
        if (mesh.GetVertexCount() < 2) return;
        // States must be committed before the device draws, here as in the other draw paths, or
        // the draw could run with older ones.
        CommitStates();
        device_->DrawPrimitive(type, static_cast<std::uint32_t>(subset.StartVertex),
                               static_cast<std::uint32_t>(subset.PrimitiveCount));
        return;
    }
    CommitStates();
    // StartVertex is the base that the device adds to each index: with 100, index 3 reads vertex
    // 103. The indices are therefore relative to the subset, and the minimum index is 0.
    device_->DrawIndexedPrimitive(type, subset.StartVertex, 0,
                                  static_cast<std::uint32_t>(subset.VertexCount),
                                  static_cast<std::uint32_t>(subset.StartIndex),
                                  static_cast<std::uint32_t>(subset.PrimitiveCount));
}

void d3dRenderer::DrawUP(D3DPRIMITIVETYPE type, std::uint32_t count, const void* vertices,
                         std::uint32_t stride) {
    CommitStates();
    device_->DrawPrimitiveUP(type, count, vertices, stride);
    // The device clears stream 0 when it draws from user memory. The manager must forget what it
    // recorded there, or it would drop the next binding of the same buffer as unchanged.
    stateManager_.ForgetUserPointerStreams();
}

// The indices must be 16-bit, as the fixed format below shows, and count from the start of the
// vertex array.
void d3dRenderer::DrawIndexedUP(D3DPRIMITIVETYPE type, std::uint32_t minIndex,
                                std::uint32_t vertexCount, std::uint32_t count, const void* indices,
                                const void* vertices, std::uint32_t stride) {
    CommitStates();
    device_->DrawIndexedPrimitiveUP(type, minIndex, vertexCount, count, indices, D3DFMT_INDEX16,
                                    vertices, stride);
    // An indexed draw from user memory clears the index buffer binding as well as stream 0.
    stateManager_.ForgetUserPointerStreams();
}

// Sets the mesh's own vertex format and then draws. DrawUserPrimitives leaves the format alone,
// for callers that have already set a format or declaration themselves.
void d3dRenderer::DrawMeshImmediate(const geometry::Mesh& mesh, const MeshSubset& subset) {
    if (mesh.GetVertexBuffer().GetSize() == 0) return;
    stateManager_.SetFVF(mesh.GetVertexBuffer().GetFVF());
    DrawUserPrimitives(mesh, subset);
}

void d3dRenderer::DrawUserPrimitives(const geometry::Mesh& mesh, const MeshSubset& subset) {
    const geometry::VertexBuffer& vertices = mesh.GetVertexBuffer();
    const geometry::IndexBuffer& indices = mesh.GetIndexBuffer();
    const D3DPRIMITIVETYPE type = ToD3DPrimitive(mesh.GetType());
    // A single index cannot form a primitive, so such a mesh is drawn from its vertices alone,
    // provided there are at least two.
    if (indices.GetSize() <= 1) {
        if (vertices.GetSize() >= 2) {
            DrawUP(type, static_cast<std::uint32_t>(subset.PrimitiveCount), vertices.GetData(),
                   vertices.GetStride());
        }
        return;
    }
    // StartVertex is passed as the lowest index used, not as a base added to each index as in
    // DrawSubset. The index values here therefore address the whole vertex array.
    DrawIndexedUP(type, static_cast<std::uint32_t>(subset.StartVertex),
                  static_cast<std::uint32_t>(subset.VertexCount),
                  static_cast<std::uint32_t>(subset.PrimitiveCount), indices.GetData(),
                  vertices.GetData(), vertices.GetStride());
}

void d3dRenderer::DrawGeometryMesh(const geometry::Mesh& mesh, EffectInstance& instance) {
    // The proxy lets a plain geometry mesh enter the same queue as render meshes, so it is drawn
    // with the effect instance instead of at once.
    RenderMeshPtr proxy(new GeometryMeshProxy(*this, mesh));
    QueueDraw(proxy, mesh.GetSubset(), instance);
}

// Draws the whole mesh immediately and works out the primitive count from the buffer sizes,
// without a subset. Apart from the vertex format, the states are those the caller has set.
void d3dRenderer::AuxDrawMesh(const geometry::Mesh& mesh) {
    stateManager_.SetFVF(mesh.GetVertexBuffer().GetFVF());
    const geometry::VertexBuffer& vertices = mesh.GetVertexBuffer();
    const geometry::IndexBuffer& indices = mesh.GetIndexBuffer();
    const std::uint32_t vertexCount = vertices.GetSize();
    const std::uint32_t indexCount = indices.GetSize();
    const std::uint32_t stride = vertices.GetStride();
    const void* data = vertices.GetData();
    switch (mesh.GetType()) {
        case geometry::PointList:
            if (vertexCount > 0) DrawUP(D3DPT_POINTLIST, vertexCount, data, stride);
            break;
        case geometry::LineStrip:
            // A strip of n points has n - 1 segments, so 5 indices make 4 lines. Without usable
            // indices the vertices are taken in their stored order.
            if (indexCount > 1) {
                DrawIndexedUP(D3DPT_LINESTRIP, 0, vertexCount, indexCount - 1, indices.GetData(),
                              data, stride);
            } else if (vertexCount > 1) {
                DrawUP(D3DPT_LINESTRIP, vertexCount - 1, data, stride);
            }
            break;
        case geometry::LineList:
            // Each line takes two entries, and the integer division drops an unpaired last one: 7
            // indices give 3 lines.
            if (indexCount > 1) {
                DrawIndexedUP(D3DPT_LINELIST, 0, vertexCount, indexCount / 2, indices.GetData(),
                              data, stride);
            } else if (vertexCount > 1) {
                DrawUP(D3DPT_LINELIST, vertexCount / 2, data, stride);
            }
            break;
        case geometry::TriangleList:
            // Three entries make a triangle, so 12 indices give 4. One or two indices cannot form
            // one, and the mesh is then drawn from its vertices.
            if (indexCount >= 3) {
                DrawIndexedUP(D3DPT_TRIANGLELIST, 0, vertexCount, indexCount / 3, indices.GetData(),
                              data, stride);
            } else if (vertexCount >= 3) {
                DrawUP(D3DPT_TRIANGLELIST, vertexCount / 3, data, stride);
            }
            break;
        default:
            break;
    }
}

// The states come first because AuxDrawMesh draws at once. Only the world matrix is set here; view
// and projection remain those of the last SetCamera with a camera.
void d3dRenderer::DrawFixedFunction(const geometry::Mesh& mesh, const D3DMATERIAL9& material,
                                    TexturePtr texture, const math::mat4x4& world) {
    stateManager_.SetMaterial(&material);
    stateManager_.SetTexture(0, ResolveTexture(texture));
    stateManager_.SetRenderState(D3DRS_LIGHTING, 0);
    stateManager_.SetRenderState(D3DRS_AMBIENT, 0x80808080u);
    stateManager_.SetFVF(mesh.GetVertexBuffer().GetFVF());
    stateManager_.SetTransform(D3DTS_WORLD, DrawingMatrix(world));
    AuxDrawMesh(mesh);
    // Through the manager, so that its cache keeps agreeing with the device.
    stateManager_.SetTexture(0, nullptr);
}

// ---- Declarations and instance streams ----

VertexDeclaration*
d3dRenderer::CreateVertexDeclaration(const std::vector<VertexElement>& elements) {
    // The unique pointer frees the wrapper if creating the device object throws. After release()
    // the caller owns it and gives it back through ReleaseVertexDeclaration.
    auto declaration = std::make_unique<VertexDeclaration>();
    declaration->Elements = elements;
    // The qualified name reaches the namespace function; unqualified, the member of the same name
    // would hide it.
    d3dRender::CreateVertexDeclaration(device_, *declaration);
    return declaration.release();
}

void d3dRenderer::SetVertexDeclaration(VertexDeclaration* declaration) {
    // The manager compares with what the device holds, an FVF set since included.
    stateManager_.SetVertexDeclaration(declaration != nullptr ? declaration->Declaration : nullptr);
}

void d3dRenderer::ReleaseVertexDeclaration(VertexDeclaration*& declaration) {
    if (declaration == nullptr) return;
    // The wrapper holds a reference to the device object, which must be released before the
    // wrapper is deleted. Setting the caller's pointer to null makes a second call do nothing.
    if (declaration->Declaration != nullptr) declaration->Declaration->Release();
    delete declaration;
    declaration = nullptr;
}

InstanceStreamImpl* d3dRenderer::CreateInstanceStream(std::int32_t bytes) {
    // Streams are borrowed from a pool, so the caller hands them back with ReleaseInstanceStream
    // and does not delete them.
    return streams_.Acquire(static_cast<std::uint32_t>(bytes));
}

void d3dRenderer::ReleaseInstanceStream(InstanceStreamImpl* stream) {
    streams_.Release(dynamic_cast<d3dInstanceStream*>(stream));
}

// The byte offset selects the instance: with records of 64 bytes, record 3 starts at 192. A null
// stream or one of another implementation leaves the binding as it was.
void d3dRenderer::SetInstanceStreamSource(InstanceStreamImpl* stream, std::int32_t streamIndex,
                                          std::int32_t offset) {
    auto* d3d = dynamic_cast<d3dInstanceStream*>(stream);
    if (d3d == nullptr) return;
    // Stride 0: every vertex of the draw reads the one instance record.
    stateManager_.SetStreamSource(static_cast<std::uint32_t>(streamIndex), d3d->GetBuffer(),
                                  static_cast<std::uint32_t>(offset), 0);
}

bool d3dRenderer::ShowCursor(bool show) {
    // The device answers with the previous visibility, so the result says whether the cursor was
    // shown before this call.
    return device_->ShowCursor(show ? 1 : 0) != 0;
}

// ---- Cursors ----

bool d3dRenderer::RegisterCursor(std::int32_t cursor, const CursorDesc& desc) {
    // This and the cursor functions below forward to the cursor set without testing for it, so it
    // must have been created before any of them is called.
    return cursors_->RegisterCursor(cursor, desc);
}

bool d3dRenderer::UnregisterCursor(std::int32_t cursor) {
    return cursors_->UnregisterCursor(cursor);
}

std::int32_t d3dRenderer::SetCursor(std::int32_t cursor) {
    return cursors_->SetCursor(cursor);
}

void d3dRenderer::SetCursorPosition(std::int32_t x, std::int32_t y) {
    cursors_->SetCursorPosition(x, y);
}

bool d3dRenderer::HasCursor() const {
    return cursors_->HasCursor();
}

void d3dRenderer::UpdateCursor(std::int32_t cursor, std::int32_t x, std::int32_t y, float time) {
    cursors_->UpdateCursor(cursor, x, y, time);
}

} // namespace d3dRender
} // namespace render
