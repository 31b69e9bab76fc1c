// The Direct3D renderer's auxiliary drawing: the primitives go into the frame's batch under a
// key of their matrix, colour and the draw state in force; the textured quad is drawn at once.
#include <cstring>

#include "Common/Engine/ColoringEffect.h"
#include "Common/Engine/d3dRenderer.h"

namespace render {
namespace d3dRender {

using namespace platform;

namespace {

// Alpha blending for colours that are not opaque.
constexpr float kOpaqueAlpha = 0.99f;

// A textured quad's vertex: position and one texture coordinate pair (20 bytes).
struct AuxQuadVertex {
    // The member order mirrors the vertex format XYZ | TEX1 that the quad is drawn with: 12 bytes
    // of position, then 8 bytes of coordinates. The struct's size is also passed as the stride, so
    // a member added here needs a matching change of the format.
    math::vec3 Position;
    float U;
    float V;
};
static_assert(sizeof(AuxQuadVertex) == 20, "the quad's vertices are 20 bytes");

} // namespace

// The key takes the batch's state as it stands at the call, so a caller that wants another blend
// or mode must change that state before it builds the key.
AuxGroupKey d3dRenderer::AuxKey(const math::color4& color, const math::mat4x4& world) const {
    return AuxGroupKey{world, color, auxBatch_.GetState()};
}

void d3dRenderer::AuxDrawLine(const math::vec3& from, const math::vec3& to,
                              const math::color4& color, const math::mat4x4& world) {
    auxBatch_.AddLine(from, to, AuxKey(color, world));
}

void d3dRenderer::AuxDrawLines(const math::vec3* points, std::int32_t count,
                               const math::color4& color, const math::mat4x4& world) {
    auxBatch_.AddLineList(points, count, AuxKey(color, world));
}

void d3dRenderer::AuxDrawLineStrip(const math::vec3* points, std::int32_t count,
                                   const math::color4& color, const math::mat4x4& world) {
    auxBatch_.AddLineStrip(points, count, AuxKey(color, world));
}

void d3dRenderer::AuxDrawPoints(const math::vec3* points, std::int32_t count,
                                const math::color4& color) {
    // There is no matrix parameter, so the points must already be given in world space.
    auxBatch_.AddPoints(points, count, AuxKey(color, math::mat4x4::Identity()));
}

void d3dRenderer::AuxDrawFilledTriangle(const math::vec3& a, const math::vec3& b,
                                        const math::vec3& c, const math::color4& color,
                                        const math::mat4x4& world) {
    // Push and pop bracket the change, so that primitives added later find the state their caller
    // had chosen.
    auxBatch_.PushAuxState();
    AuxState& state = auxBatch_.GetState();
    // The comparison is strict: an alpha of 0.5 turns blending on, while 0.99 itself still counts
    // as opaque.
    state.AlphaBlend = color.a < kOpaqueAlpha ? 1 : 0;
    state.Mode = 3;
    // The key has to be built between the state change and the pop, otherwise the triangle would
    // be filed under the caller's blend and mode.
    auxBatch_.AddTriangle(a, b, c, AuxKey(color, world));
    auxBatch_.PopAuxState();
}

void d3dRenderer::AuxDrawGeometry(const geometry::Mesh& mesh, const MeshSubset& subset,
                                  const math::color4& color, const math::mat4x4& world) {
    // The mode word in force is the one the caller chose.
    auxBatch_.PushAuxState();
    auxBatch_.GetState().AlphaBlend = color.a < kOpaqueAlpha ? 1 : 0;
    auxBatch_.AddMeshSubset(mesh, subset, AuxKey(color, world));
    auxBatch_.PopAuxState();
}

void d3dRenderer::AuxDrawMeshColored(RenderMeshPtr mesh, const math::color4& color, float width,
                                     const math::mat4x4& world) {
    // Until the built-in instance exists the call draws nothing.
    if (!auxInstance_) return;
    // One instance serves each call, so colour, width and matrix are all written again here; one
    // left out would carry over from the previous mesh.
    auxInstance_->Color = color;
    auxInstance_->Parameters.x = width;
    auxInstance_->World = world;
    DrawMesh(std::move(mesh), *auxInstance_);
}

void d3dRenderer::AuxDrawTexturedQuad(const math::vec3& centre, const math::vec2& halfSizes,
                                      const math::vec3& direction, TexturePtr texture) {
    const math::vec3 up(0.0f, 0.0f, 1.0f);
    // The two axes come from cross products with the z axis. For direction (1, 0, 0), across is
    // (0, 1, 0) times halfSizes.x and along is (0, 0, 1) times halfSizes.y. The direction must
    // have unit length for the half sizes to hold, and must not be parallel to z, where both
    // products become zero.
    const math::vec3 across = math::Cross(up, direction) * halfSizes.x;
    const math::vec3 along = math::Cross(direction, math::Cross(up, direction)) * halfSizes.y;
    const AuxQuadVertex vertices[4] = {
        {centre + across + along, 0.0f, 0.0f},
        {centre + across - along, 1.0f, 0.0f},
        {centre - across + along, 0.0f, 1.0f},
        {centre - across - along, 1.0f, 1.0f},
    };
    // Two triangles share the edge between vertices 1 and 2. They run along it in opposite
    // directions, which gives both the same winding and so the same result under culling.
    const std::uint16_t indices[6] = {2, 1, 0, 1, 2, 3};
    // The vertices carry no normals, so the texture is shown unlit.
    stateManager_.SetRenderState(D3DRS_LIGHTING, 0);
    stateManager_.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    stateManager_.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    stateManager_.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    stateManager_.SetFVF(D3DFVF_XYZ_ | D3DFVF_TEX1_);
    stateManager_.SetTexture(0, ResolveTexture(texture));
    DrawIndexedUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, vertices, sizeof(AuxQuadVertex));
    const math::color4 white(1.0f, 1.0f, 1.0f, 1.0f);
    const math::mat4x4 identity = math::mat4x4::Identity();
    // These are the four outer edges; the diagonal 1-2 is left out. They only join the batch here,
    // while the quad itself has already been drawn.
    AuxDrawLine(vertices[0].Position, vertices[1].Position, white, identity);
    AuxDrawLine(vertices[0].Position, vertices[2].Position, white, identity);
    AuxDrawLine(vertices[2].Position, vertices[3].Position, white, identity);
    AuxDrawLine(vertices[1].Position, vertices[3].Position, white, identity);
}

} // namespace d3dRender
} // namespace render
