/*
 * Draws many instances of a subset in one call by giving each a record in vertex stream 1 beside
 * the shared vertices in stream 0. Each constructor declares the layout of that record,
 * GetInstanceSize gives its length for meshes, and WriteInstance fills it, so the three must
 * change together. A record starts with a 3x4 matrix, followed by frame values that differ between
 * meshes and billboards. Begin sets the vertex declaration and then runs the same functions as the
 * effects that draw singly, so both ways share their light, fog and shadow set-up.
 */
#include "Common/GameComponents/Models/SkinInstancingEffects.h"

#include <cstring>

#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/SharedEffect.h"
#include "Common/Engine/StandardEffectSupport.h"
#include "Common/GameComponents/Models/ModelEffectInstance.h"
#include "Common/GameComponents/Models/SkinEffects.h"
#include "Common/GameComponents/Models/Subset.h"

namespace models {

namespace {

// The renderer's engine codes of vertex element types and usages.
enum : std::int32_t { Float1 = 0, Float2 = 1, Float3 = 2, Float4 = 3, Colour = 4 };
// The element lists below give stream, byte offset, type, usage and usage index in that order.
enum : std::int32_t { Position = 0, Normal = 2, PointSize = 5, Diffuse = 6, TexCoord = 7 };

// The most floats a record holds: the matrix part and 32 frame values with the StartFrame.
constexpr std::size_t kMaxRecordFloats = 12 + 32 + 1;

// Stream 1's matrix part: three float4 texture coordinates from the given index.
void AppendMatrixElements(std::vector<render::VertexElement>& elements, std::int32_t firstUsage) {
    // With firstUsage 1 the elements lie at bytes 0, 16 and 32 with indices 1, 2 and 3. That is 48
    // bytes, the 12 floats WriteMatrixPart writes, and what follows starts at kMatrixBytes.
    for (std::int32_t i = 0; i < 3; ++i)
        elements.push_back({1, 16 * i, Float4, TexCoord, firstUsage + i});
}

// The instance must be bound to a subset, as the pointer is not tested.
const Subset& SubsetOf(const ModelEffectInstance& instance) {
    return *instance.GetSubset();
}

} // namespace

// ---- SkinInstancingEffectBase ----

SkinInstancingEffectBase::SkinInstancingEffectBase(render::EffectImplPtr impl, const wchar_t* name,
                                                   std::int32_t priority,
                                                   const wchar_t* const (&techniques)[3])
    : BasicEffect(std::move(impl)), WarFogHelper(*GetImpl()), ShadowHelper(*GetImpl()),
      PointLightHelper(*GetImpl(), PointLightHelper::Technique::NotWanted),
      begin_(*GetImpl(), techniques[0], techniques[1],
             GetImpl()->GetTechniqueByName(techniques[2])),
      name_(name), priority_(priority) {
    // Read through GetImpl(), because the constructor's impl was moved into the first base.
    render::EffectImpl& e = *GetImpl();
    materialAmbient_ = e.GetParameterByName(L"cMatAmbient");
    materialDiffuse_ = e.GetParameterByName(L"cMatDiffuse");
    baseTexture_ = e.GetParameterByName(L"tBaseTexture");
}

SkinInstancingEffectBase::~SkinInstancingEffectBase() {
    ReleaseDeclaration();
    LeaveRegistry();
}

// Without a renderer there is nothing to release through, so the pointer is just dropped. Clearing
// it makes a second call harmless.
void SkinInstancingEffectBase::ReleaseDeclaration() {
    if (declaration_ == nullptr) return;
    if (render::Renderer* renderer = ::GetRenderer())
        renderer->ReleaseVertexDeclaration(declaration_);
    declaration_ = nullptr;
}

// Called from the constructors of the derived effects, as each has its own layout. It overwrites
// declaration_ without releasing an older one, so one call per effect is the rule.
void SkinInstancingEffectBase::CreateDeclaration(std::vector<render::VertexElement> elements) {
    elements_ = std::move(elements);
    declaration_ = render::RequireRenderer().CreateVertexDeclaration(elements_);
}

std::size_t SkinInstancingEffectBase::WriteMatrixPart(float* values,
                                                      const ModelEffectInstance& instance) {
    const auto& bones = instance.GetBoneTransforms();
    math::mat4x4 m;
    // Only the first palette bone counts, so an instanced subset moves as one rigid piece. The
    // bone is applied before the world matrix; with an empty palette a default matrix takes its
    // place.
    math::MultiplyTo(m, bones.empty() ? math::mat4x4() : *bones.front(), instance.GetWorldMatrix());
    std::size_t n = 0;
    // Written column by column, and the fourth column is left out because an affine transform has
    // nothing variable in it. The translation in the fourth row lands in values 3, 7 and 11, the w
    // of each vector.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 4; ++row)
            values[n++] = m(row, column);
    return n;
}

// Enough for a record that is the matrix alone; effects with frame values override it. The
// destination needs room for the whole record.
void SkinInstancingEffectBase::WriteInstance(void* destination,
                                             const ModelEffectInstance& instance) const {
    float values[kMaxRecordFloats];
    const std::size_t n = WriteMatrixPart(values, instance);
    std::memcpy(destination, values, n * sizeof(float));
}

void SkinInstancingEffectBase::SetMaterialColours(const ModelEffectInstance& instance) {
    render::EffectImpl& e = *GetImpl();
    e.SetVector(materialDiffuse_, ColourWithoutAlpha(SubsetOf(instance).Material.Diffuse));
    e.SetVector(materialAmbient_, ColourWithoutAlpha(SubsetOf(instance).Material.Ambient));
}

void SkinInstancingEffectBase::SetDeclaration() {
    render::RequireRenderer().SetVertexDeclaration(declaration_);
}

// ---- SkinMeshInstancingEffect ----

SkinMeshInstancingEffect::SkinMeshInstancingEffect(render::EffectImplPtr impl,
                                                   const MeshInstancingVariant& variant)
    : SkinInstancingEffectBase(std::move(impl), variant.Name, variant.Priority, variant.Techniques),
      frameCount_(variant.FrameCount),
      damageTexture_(GetImpl()->GetParameterByName(L"tDamageTexture")) {
    // A vertex of stream 0 ends at byte 36 and uses texture coordinate 0, so the matrix takes 1 to
    // 3 and the rest begins at 4.
    std::vector<render::VertexElement> elements = {
        {0, 0, Float4, Position, 0}, {0, 16, Float3, Normal, 0}, {0, 28, Float2, TexCoord, 0}};
    AppendMatrixElements(elements, 1);
    std::int32_t usage = 4;
    std::int32_t offset = kMatrixBytes;
    // Above one frame, the frame values four to a texture coordinate, then the StartFrame.
    if (frameCount_ > 1) {
        // Whole groups of four only, so a frame count above one has to be a multiple of 4. With 4
        // frames there is one vector at byte 48 with index 4; with 32 there are eight, with
        // indices 4 to 11.
        for (std::int32_t i = 0; i < frameCount_ / 4; ++i, offset += 16)
            elements.push_back({1, offset, Float4, TexCoord, usage++});
    }
    // The closing float has two roles: the StartFrame for several frames, but the single frame's
    // own value when frameCount_ is 1.
    elements.push_back({1, offset, Float1, TexCoord, usage});
    CreateDeclaration(std::move(elements));
}

// With a matrix of 48 bytes, 1 frame gives 52, 4 frames give 68 and 32 frames give 180, which is
// the 45 floats of kMaxRecordFloats.
std::int32_t SkinMeshInstancingEffect::GetInstanceSize() const {
    return kMatrixBytes + 4 * frameCount_ + (frameCount_ > 1 ? 4 : 0);
}

void SkinMeshInstancingEffect::WriteInstance(void* destination,
                                             const ModelEffectInstance& instance) const {
    float values[kMaxRecordFloats];
    std::size_t n = WriteMatrixPart(values, instance);
    const std::vector<math::vec4>& frames = instance.GetFrameVectors();
    for (std::size_t f = 0; f < static_cast<std::size_t>(frameCount_); ++f)
        values[n++] = f < frames.size() && frames[f].z > 0.5f ? frames[f].y : -1.0f;
    if (frameCount_ > 1) values[n++] = static_cast<float>(SubsetOf(instance).StartFrame);
    std::memcpy(destination, values, n * sizeof(float));
}

// The declaration is set on each Begin, since another effect may have left its own in the
// renderer.
std::int32_t SkinMeshInstancingEffect::Begin() {
    SetDeclaration();
    return BeginSkinMesh(*GetImpl(), begin_, *this, *this);
}

void SkinMeshInstancingEffect::SetMaterial(const ModelEffectInstance& instance) {
    const Subset& subset = SubsetOf(instance);
    SetTexture(baseTexture_, subset.Material.Texture);
    // Only the shadow pass stops here, so with deferred lighting the colours and the damage
    // texture are set too, unlike in SkinMeshEffect.
    if (CurrentSkinDrawMode() == SkinDrawMode::ShadowMap) return;
    render::EffectImpl& e = *GetImpl();
    e.SetVector(materialDiffuse_, ColourWithoutAlpha(subset.Material.Diffuse));
    SetTexture(damageTexture_, subset.DamageTexture);
    e.SetVector(materialAmbient_, ColourWithoutAlpha(subset.Material.Ambient));
}

// ---- SkinBillboardInstancingEffect1 ----

SkinBillboardInstancingEffect1::SkinBillboardInstancingEffect1(render::EffectImplPtr impl)
    : SkinInstancingEffectBase(std::move(impl), kName, kPriority,
                               {L"TechDrawInst", L"TechShadowInst", L"TechDeferLight1"}) {
    // The axes are looked up here because begin_ was built by the base, which does not know
    // whether it serves billboards.
    begin_.FindBillboardAxes(*GetImpl());
    std::vector<render::VertexElement> elements = {
        {0, 0, Float4, Position, 0}, {0, 16, Float3, Normal, 0},   {0, 28, Float1, PointSize, 0},
        {0, 32, Colour, Diffuse, 0}, {0, 36, Float2, TexCoord, 0}, {0, 44, Float2, TexCoord, 1}};
    // Stream 0 already uses texture coordinates 0 and 1, so the matrix takes 2 to 4 and the one
    // frame value 5.
    AppendMatrixElements(elements, 2);
    elements.push_back({1, kMatrixBytes, Float1, TexCoord, 5});
    CreateDeclaration(std::move(elements));
}

void SkinBillboardInstancingEffect1::WriteInstance(void* destination,
                                                   const ModelEffectInstance& instance) const {
    float values[kMaxRecordFloats];
    std::size_t n = WriteMatrixPart(values, instance);
    const std::vector<math::vec4>& frames = instance.GetFrameVectors();
    // Takes z as it is, where meshes use z only as a test and send y. An instance without frames
    // sends 0.
    values[n++] = frames.empty() ? 0.0f : frames.front().z;
    std::memcpy(destination, values, n * sizeof(float));
}

std::int32_t SkinBillboardInstancingEffect1::Begin() {
    SetDeclaration();
    return BeginSkinBillboard(*GetImpl(), begin_, *this, *this);
}

void SkinBillboardInstancingEffect1::SetMaterial(const ModelEffectInstance& instance) {
    SetTexture(baseTexture_, SubsetOf(instance).Material.Texture);
    // The colours are needed in normal drawing only; the texture above is set in every mode.
    if (CurrentSkinDrawMode() == SkinDrawMode::Normal) SetMaterialColours(instance);
}

// Each index has its own effect type, because the layout is fixed when an effect is made. An index
// above 4 gives null and not the largest variant, so callers have to expect that.
SkinInstancingEffectPtr GetSkinMeshInstancingEffect(std::size_t index) {
    render::Renderer* renderer = ::GetRenderer();
    switch (index) {
        case 0:
            return render::SharedEffect<SkinMeshInstancingEffect1>(renderer);
        case 1:
            return render::SharedEffect<SkinMeshInstancingEffect4>(renderer);
        case 2:
            return render::SharedEffect<SkinMeshInstancingEffect16>(renderer);
        case 3:
            return render::SharedEffect<SkinMeshInstancingEffect24>(renderer);
        case 4:
            return render::SharedEffect<SkinMeshInstancingEffect32>(renderer);
        default:
            return nullptr;
    }
}

SkinInstancingEffectPtr GetSkinBillboardInstancingEffect1() {
    return render::SharedEffect<SkinBillboardInstancingEffect1>(::GetRenderer());
}

} // namespace models
