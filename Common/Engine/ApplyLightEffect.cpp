/*
 * Sets up the applied-light effect for drawing and supplies the screen quad that goes with it. The
 * effect looks up its two parameters and creates its scene texture once, at construction, and
 * hands texture and matrix to the shader on each Begin. The instance takes its effect from the
 * renderer, which therefore has to exist first, and fills its quad once.
 */
#include "Common/Engine/ApplyLightEffect.h"

#include <cstring>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/StandardEffectSupport.h"

namespace render {

// ---- ApplyLightEffect ----

const wchar_t* const ApplyLightEffect::kName = L"ALE";
const wchar_t* const ApplyLightEffect::kFile = L"Effects/dynlight";

namespace {

// A plain render target with a D24S8 depth buffer, one level of A16B16G16R16F.
TextureDesc SceneDescription() {
    TextureDesc desc;
    desc.Type = TexturePlain;
    desc.Usage = UsageRenderTarget;
    desc.Width = ApplyLightEffect::kSceneSize;
    desc.Height = ApplyLightEffect::kSceneSize;
    desc.Depth = 42;
    desc.MipLevels = 1;
    desc.Format = 33;
    return desc;
}

} // namespace

// The argument has already been moved into the base when the handles are looked up, hence
// GetImpl().
ApplyLightEffect::ApplyLightEffect(EffectImplPtr impl)
    : BasicEffect(std::move(impl)), sceneHandle_(GetImpl()->GetParameterByName(L"tScene")),
      inverseViewProjection_(GetImpl()->GetParameterByName(L"mInvViewProj")),
      scene_(new Texture(SceneDescription())) {}

ApplyLightEffect::~ApplyLightEffect() {
    // Done here because in the base destructor GetName and GetPriority would already resolve to
    // the BasicEffect versions.
    LeaveRegistry();
}

std::int32_t ApplyLightEffect::Begin() {
    EffectImpl& impl = *GetImpl();
    const std::int32_t passes = impl.Begin();
    impl.SetTexture(sceneHandle_, scene_);
    // Computed afresh on each Begin so that it follows the camera; it takes clip-space positions
    // back to world space.
    math::mat4x4 inverse = CurrentViewProjection();
    inverse.Inverse();
    impl.SetMatrix(inverseViewProjection_, inverse);
    return passes;
}

// ---- ApplyLightEffectInstance ----

namespace {

// The vertex of the screen quad.
struct QuadVertex {
    float Position[3];
    float Texture0[4];
    float Texture1[4];
};

} // namespace

ApplyLightEffectInstance::ApplyLightEffectInstance()
    : EffectInstance(RequireRenderer().GetApplyLightEffect()),
      quad_(kQuadFormat, geometry::TriangleList, 4) {
    // The corners of the screen in clip space, with their texture coordinates.
    static const QuadVertex corners[4] = {{{-1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
                                          {{1, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}},
                                          {{-1, -1, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}},
                                          {{1, -1, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}}};
    // The corners are appended as raw structs, so the layout has to match: 3 + 4 + 4 floats of 4
    // bytes give 44.
    static_assert(sizeof(QuadVertex) == 44, "the quad format's stride");
    quad_.GetVertexBuffer().AppendVertices(corners, 0, 4);
    quad_.UpdateSubset();
}

// Ignores both arguments, so instances with different Counter values are equal too.
bool ApplyLightEffectInstance::Equals(std::int32_t, const EffectInstance&) const {
    return true;
}

std::int32_t ApplyLightEffectInstance::PassType(std::int32_t) const {
    return kSeparateDrawItems;
}

} // namespace render
