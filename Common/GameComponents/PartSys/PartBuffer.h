#pragma once
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/Engine/RenderMesh.h"
#include "Common/GameComponents/PartSys/PartEffect.h"

namespace partsys {

// A dynamic vertex buffer particles are drawn from: room for 2048 quads of four vertices and
// six indices, each vertex a position, an ARGB colour and four texture coordinates. The
// particle-system manager keeps a pool of them.
class PartBuffer : public common::basic_counted, public render::MeshOwnerProxy {
public:
    static constexpr std::uint32_t kVertexFormat = 0x20142;
    static constexpr std::int32_t kStride = 32;
    static constexpr std::int32_t kVertexCount = 8192;
    static constexpr std::int32_t kIndexCount = 0x3000;
    static constexpr std::int32_t kTriangleList = 4;

    // The render mesh of the process renderer, none without one.
    PartBuffer();
    ~PartBuffer() override;
    PartBuffer(const PartBuffer&) = delete;
    PartBuffer& operator=(const PartBuffer&) = delete;

    // The buffer is filled as particles are drawn, never from a stored mesh.
    void FillMesh(render::RenderMesh& mesh) override;
    render::MeshParams GetMeshParams() const override;

    PartEffectInstance& GetInstance() { return instance_; }
    const render::RenderMeshPtr& GetRenderMesh() const { return mesh_; }

private:
    PartEffectInstance instance_;
    render::RenderMeshPtr mesh_;
};

using PartBufferPtr = boost::intrusive_ptr<PartBuffer>;

} // namespace partsys
