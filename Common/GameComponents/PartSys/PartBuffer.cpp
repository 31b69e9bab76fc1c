/*
 * Turns particles into textured quads and batches them in one dynamic mesh that goes to the
 * renderer as a single draw. MakeParticleQuad works out a quad's corners from the particle, its
 * emitter's curves and the plane axes. BeginFill locks the mesh, AddQuad copies corners in and
 * writes their indices, and EndFill unlocks and queues the draw, so the calls must come in that
 * order. A non-null vertices_ marks a fill in progress, and AddQuad and EndFill do nothing without
 * it.
 */
#include "Common/GameComponents/PartSys/PartBuffer.h"

#include <algorithm>
#include <cmath>

#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/PartSys/Emitter.h"
#include "Common/GameComponents/PartSys/Particle.h"

namespace partsys {

namespace {

// The quad's corners in its plane (right, up) before turning, and the image corner of each:
// top left, top right, bottom right, bottom left.
struct QuadCorner {
    float Right;
    float Up;
    float U;
    float V;
};
constexpr QuadCorner kQuadCorners[4] = {
    {-1.0f, 1.0f, 0.0f, 0.0f},
    {1.0f, 1.0f, 1.0f, 0.0f},
    {1.0f, -1.0f, 1.0f, 1.0f},
    {-1.0f, -1.0f, 0.0f, 1.0f},
};
constexpr std::uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

math::vec3 AxisOf(const math::vec4& v) {
    return math::vec3(v.x, v.y, v.z);
}

// Colour curves may overshoot 0..1; each channel is kept within its byte.
std::uint32_t PackColor(const math::color4& c) {
    const auto unit = [](float x) { return std::clamp(x, 0.0f, 1.0f); };
    return math::color4(unit(c.r), unit(c.g), unit(c.b), unit(c.a)).ToARGB();
}

float ImageOf(const Emitter& emitter, const Particle& particle, float age) {
    if (emitter.TextureType == 0) return 0.0f;
    // Emitter::InitParticle stores image numbers from 1 and keeps 0 for a single-image texture: an
    // ImageId of 2 is stored as 3 and comes back as 2 here. The max keeps a stored 0 from becoming
    // -1.
    if (emitter.FixedImage) return static_cast<float>(std::max(particle.ImageIndex - 1, 0));
    // The age here is a fraction of the life, not seconds. A curve value of 2.7 shows image 2, and
    // negative values show image 0.
    return std::max(std::floor(emitter.ImageFunc.Evaluate(age)), 0.0f);
}

} // namespace

bool MakeParticleQuad(const Emitter& emitter, const Particle& particle, float now,
                      const QuadAxes& axes, PartVertex (&corners)[4]) {
    const float age = now - particle.BirthTime;
    // Written as a negation so that a NaN age is refused too. A life of zero or less never gets
    // past this line, so the division below has no zero divisor.
    if (!(age >= 0.0f) || age >= particle.Life) return false;
    const float t = age / particle.Life;
    const math::vec3 centre = particle.PositionAt(age);
    // Corner offsets run from -1 to 1, hence half the size: Size 2 with a SizeFunc value of 0.5
    // gives 0.5, a quad one unit wide.
    const float half = particle.Size * emitter.SizeFunc.Evaluate(t) * 0.5f;
    const float angle = particle.Angle + particle.RotationSpeed * age;
    const float c = std::cos(angle), s = std::sin(angle);
    const int plane =
        emitter.PlaneType >= 0 && emitter.PlaneType < QuadAxes::kPlaneCount ? emitter.PlaneType : 0;
    const math::vec3 right = AxisOf(axes.Right[plane]);
    const math::vec3 up = AxisOf(axes.Up[plane]);
    const std::uint32_t color = PackColor(emitter.ColorFunc.Evaluate(t));
    const float image = ImageOf(emitter, particle, t);
    for (int k = 0; k < 4; ++k) {
        const QuadCorner& q = kQuadCorners[k];
        // Turns the corner within the plane, from right towards up: at a quarter turn (c = 0, s =
        // 1) the top left corner (-1, 1) lands at (-1, -1).
        const float r = (q.Right * c - q.Up * s) * half;
        const float u = (q.Right * s + q.Up * c) * half;
        PartVertex& v = corners[k];
        v.Position = centre + right * r + up * u;
        v.Color = color;
        v.U = q.U;
        v.V = q.V;
        v.Image = image;
        v.Age = t;
    }
    return true;
}

PartBuffer::PartBuffer() {
    if (render::Renderer* renderer = ::GetRenderer()) {
        mesh_ = renderer->CreateRenderMesh(*this);
        mesh_->Prepare();
    }
}

PartBuffer::~PartBuffer() {
    // A fill that was never ended still holds both locks; they are released in the reverse of the
    // order BeginFill took them.
    if (IsFilling()) {
        mesh_->UnlockIndices();
        mesh_->UnlockVertices();
    }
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

bool PartBuffer::BeginFill(std::int32_t technique, render::TexturePtr texture) {
    if (mesh_ == nullptr || IsFilling()) return false;
    instance_.SetEffectType(technique);
    instance_.SetTexture(std::move(texture));
    quads_ = 0;
    const render::VertexLock vertices = mesh_->LockVertices(0, 0);
    // AddQuad checks only the quad count and writes through a PartVertex pointer, so the stride
    // must match exactly and the full capacity must be there before filling starts.
    if (vertices.Stride != kStride || vertices.Count < kVertexCount) {
        mesh_->UnlockVertices();
        return false;
    }
    const render::IndexLock indices = mesh_->LockIndices(0, 0);
    if (indices.Count < kIndexCount) {
        mesh_->UnlockIndices();
        mesh_->UnlockVertices();
        return false;
    }
    // Set only once both locks have passed their checks, because this pointer is what IsFilling
    // tests.
    vertices_ = static_cast<PartVertex*>(vertices.Data);
    indices_ = indices.Data;
    return true;
}

bool PartBuffer::AddQuad(const PartVertex (&corners)[4]) {
    if (!IsFilling() || IsFull()) return false;
    // With two quads already in, the third starts at vertex 8 and index 12 and gets the indices 8
    // 9 10 8 10 11. The last quad ends at vertex 8191, which fits 16 bits.
    const std::int32_t first = quads_ * 4;
    std::copy(std::begin(corners), std::end(corners), vertices_ + first);
    std::uint16_t* indices = indices_ + quads_ * 6;
    for (int k = 0; k < 6; ++k)
        indices[k] = static_cast<std::uint16_t>(first + kQuadIndices[k]);
    ++quads_;
    return true;
}

std::int32_t PartBuffer::EndFill() {
    if (!IsFilling()) return 0;
    // The unlocking comes before the test for an empty batch, so a fill without quads releases the
    // mesh as well.
    mesh_->UnlockIndices();
    mesh_->UnlockVertices();
    vertices_ = nullptr;
    indices_ = nullptr;
    if (quads_ == 0) return 0;
    render::MeshSubset subset;
    subset.Type = kTriangleList;
    subset.StartIndex = 0;
    subset.PrimitiveCount = quads_ * 2;
    subset.StartVertex = 0;
    subset.VertexCount = quads_ * 4;
    if (render::Renderer* renderer = ::GetRenderer()) renderer->QueueDraw(mesh_, subset, instance_);
    return quads_;
}

} // namespace partsys
