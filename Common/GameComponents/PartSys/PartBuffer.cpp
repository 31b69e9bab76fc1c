#include "Common/GameComponents/PartSys/PartBuffer.h"

#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"

namespace partsys {

PartBuffer::PartBuffer() {
    if (render::Renderer* renderer = ::GetRenderer()) {
        mesh_ = renderer->CreateRenderMesh(*this);
        mesh_->Prepare();
    }
}

PartBuffer::~PartBuffer() {
    // A draw still queued may hold the mesh a while: it must not ask this buffer again.
    if (mesh_ != nullptr) mesh_->DetachOwner();
}

void PartBuffer::FillMesh(render::RenderMesh&) {}

render::MeshParams PartBuffer::GetMeshParams() const {
    render::MeshParams params;
    params.VertexFormat = kVertexFormat;
    params.Stride = kStride;
    params.VertexCount = kVertexCount;
    params.IndexCount = kIndexCount;
    params.PrimitiveType = kTriangleList;
    params.Location = render::LocationDynamic;
    return params;
}

} // namespace partsys
