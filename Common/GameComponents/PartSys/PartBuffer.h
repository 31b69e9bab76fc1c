#pragma once
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/RenderMesh.h"
#include "Common/GameComponents/PartSys/PartEffect.h"

namespace partsys {

class Emitter;
struct Particle;

// A corner of a particle quad: its place, its colour (ARGB) and four texture values: the corner
// of the image (U and V, 0 or 1), the image number within the texture (0 for a single-image
// texture; the shader picks its part of the texture) and the particle's age as a fraction of
// its life.
struct PartVertex {
    math::vec3 Position;
    std::uint32_t Color = 0;
    float U = 0.0f;
    float V = 0.0f;
    float Image = 0.0f;
    float Age = 0.0f;
};
static_assert(sizeof(PartVertex) == 32);

// The four corners of the particle's quad at the game time (seconds): centred on its place at
// that age, its size scaled by the emitter's SizeFunc and turned by its angle plus its rotation
// over that age, in the plane of the emitter's PlaneType (0 for a type outside 0..2), coloured
// by the ColorFunc. The corners run top left, top right, bottom right, bottom left. False,
// writing nothing, for a particle not yet born or whose life is over.
bool MakeParticleQuad(const Emitter& emitter, const Particle& particle, float now,
                      const QuadAxes& axes, PartVertex (&corners)[4]);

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
    static constexpr std::int32_t kQuadCount = kVertexCount / 4;

    // The render mesh of the process renderer, none without one.
    PartBuffer();
    ~PartBuffer() override;
    PartBuffer(const PartBuffer&) = delete;
    PartBuffer& operator=(const PartBuffer&) = delete;

    // The buffer is filled as particles are drawn, never from a stored mesh.
    void FillMesh(render::RenderMesh& mesh) override;
    render::MeshParams GetMeshParams() const override;

    // Starts filling the buffer with quads drawn with the effect of that Technique and the
    // texture: no quads yet, the render mesh's storage locked. False without a render mesh.
    bool BeginFill(std::int32_t technique, render::TexturePtr texture);
    // Appends one quad (two triangles, corners 0 1 2 and 0 2 3); false when the buffer is full
    // or not being filled.
    bool AddQuad(const PartVertex (&corners)[4]);
    // Unlocks the storage and hands the quads to the renderer's queue (nothing for none).
    // Returns the number of quads queued.
    std::int32_t EndFill();

    bool IsFilling() const { return vertices_ != nullptr; }
    bool IsFull() const { return quads_ >= kQuadCount; }
    std::int32_t GetQuadCount() const { return quads_; }
    PartEffectInstance& GetInstance() { return instance_; }
    const render::RenderMeshPtr& GetRenderMesh() const { return mesh_; }

private:
    PartEffectInstance instance_;
    render::RenderMeshPtr mesh_;
    PartVertex* vertices_ = nullptr;
    std::uint16_t* indices_ = nullptr;
    std::int32_t quads_ = 0;
};

using PartBufferPtr = boost::intrusive_ptr<PartBuffer>;

} // namespace partsys
