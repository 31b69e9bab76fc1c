/*
 * Connects one subset of one object to its skinned effect and to the instancing batch that may
 * draw it. Bind must come first: it stores pointers into the state and copies the frame data,
 * which UpdateFrames refreshes afterwards. The renderer then either calls Apply or compares
 * instances with Equals and sets parameters pass by pass. Batch membership is a link plus a flag:
 * the link lets the instance withdraw itself, the flag says that the batch draws it. The state,
 * subset and world matrix are not owned and must outlive their use here.
 */
#include "Common/GameComponents/Models/ModelEffectInstance.h"

#include <algorithm>

#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/Models/InstanceMesh.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelState.h"
#include "Common/GameComponents/Models/SkinEffects.h"

namespace models {

namespace {

// The engine's cull-mode code the skinned effects are drawn with.
constexpr std::int32_t kSkinCullMode = 3;

// Kept at namespace scope because GetWorldMatrix returns a reference to it.
const math::mat4x4 kIdentity;

} // namespace

ModelEffectInstance::ModelEffectInstance(render::BasicEffectPtr effect)
    : EffectInstance(std::move(effect)) {}

ModelEffectInstance::~ModelEffectInstance() {
    // The test is on the link and not on the batched flag, so an instance that is only queued
    // through LinkBatch leaves as well.
    if (batchMesh_ != nullptr) batchMesh_->RemoveInstance(this, true);
}

void ModelEffectInstance::Bind(const Model& model, ModelState& state, const Subset& subset) {
    state_ = &state;
    subset_ = &subset;
    const render::Renderer* renderer = ::GetRenderer();
    params_ = math::vec4(
        static_cast<float>(subset.StartFrame),
        renderer != nullptr ? static_cast<float>(renderer->ToApiCullMode(kSkinCullMode)) : 0.0f,
        0.0f, 0.0f);
    // Pointers into the state: a pose composed later reaches the effect without another Bind.
    bones_.resize(subset.BonePalette.size());
    // These are addresses of elements of state.Bones, so resizing that vector calls for a new
    // Bind. BonePalette entries index it unchecked.
    for (std::size_t i = 0; i < bones_.size(); ++i)
        bones_[i] = &state.Bones[static_cast<std::size_t>(subset.BonePalette[i])].Transform;
    // A negative FrameCount is taken as 0, since the cast to size_t would otherwise ask for a huge
    // vector.
    frames_.resize(static_cast<std::size_t>(std::max(subset.FrameCount, 0)));
    for (std::size_t f = 0; f < frames_.size(); ++f) {
        // With StartFrame 4 and FrameCount 3, entries 0 to 2 take the palette indices of model
        // frames 4 to 6.
        const std::size_t frame = static_cast<std::size_t>(subset.StartFrame) + f;
        frames_[f].x = static_cast<float>(model.Frames[frame].BonePaletteId);
        frames_[f].w = 0.0f;
    }
    // Comes last because it relies on subset_ and on the size of frames_; it fills y and z, which
    // the loop above leaves alone.
    UpdateFrames(state);
}

void ModelEffectInstance::UpdateFrames(const ModelState& state) {
    // Before Bind frames_ is empty, so the loop never reaches the null subset_.
    for (std::size_t f = 0; f < frames_.size(); ++f) {
        const ModelFrameState& frame =
            state.Frames[static_cast<std::size_t>(subset_->StartFrame) + f];
        frames_[f].y = frame.Damage;
        frames_[f].z = frame.Visible ? 1.0f : 0.0f;
    }
    // Frame values are copies, so a batch that draws this instance has to be told that they
    // changed. An instance that is only linked does not raise the flag.
    if (IsBatched() && batchMesh_ != nullptr)
        batchMesh_->AddFlags(managers::InstanceMesh::FramesChanged);
}

void ModelEffectInstance::SetBatched(managers::InstanceMesh* mesh) {
    SetFlags(GetFlags() | kBatched);
    batchMesh_ = mesh;
    // The state is marked too, because QueueSubsetsFiltered looks at the instances' flags only
    // when the state's flag is set.
    if (state_ != nullptr) state_->Flags |= ModelState::Batched;
}

void ModelEffectInstance::ClearBatched() {
    SetFlags(GetFlags() & ~kBatched);
    // Dropped from the queue too: the batch must not reach an instance that may go before
    // the next frame empties it.
    managers::InstanceMesh* mesh = batchMesh_;
    // The link is cut before the mesh is called, so the instance no longer points to the mesh
    // while it is being removed.
    batchMesh_ = nullptr;
    if (mesh != nullptr) mesh->RemoveInstance(this, false);
}

std::int32_t ModelEffectInstance::GetInstancingIndex() const {
    // The bucket is EffectClass without its low four bits: 33 gives 2 and so index 1, 16 gives 0,
    // and 15 or less gives -1.
    return subset_ != nullptr ? ((subset_->EffectClass >> 4) - 1) : -1;
}

// Unlike ClearBatched it does not call RemoveInstance, so a mesh can use it while it walks its own
// list.
void ModelEffectInstance::ResetBatch() {
    SetFlags(GetFlags() & ~kBatched);
    batchMesh_ = nullptr;
}

SkinEffect& ModelEffectInstance::GetSkinEffect() const {
    // The cast is unchecked: an instance must be constructed with an effect that really is a
    // SkinEffect.
    return static_cast<SkinEffect&>(*effect_);
}

void ModelEffectInstance::Apply() {
    SetMaterial();
    SetInstanceParameters();
}

bool ModelEffectInstance::Equals(std::int32_t pass, const render::EffectInstance& other) const {
    const auto* model = dynamic_cast<const ModelEffectInstance*>(&other);
    if (model == nullptr) return false;
    if (pass == 0) return IsSameMaterial(*model);
    // Compares addresses, so two objects with equal poses still count as different.
    return state_ == model->state_;
}

std::int32_t ModelEffectInstance::PassType(std::int32_t pass) const {
    switch (pass) {
        case 0:
            return 1;
        case 1:
            return 2;
        default:
            return 3;
    }
}

// Pass 1 sets nothing here.
void ModelEffectInstance::SetPassParameters(std::int32_t pass) {
    if (pass == 0)
        SetMaterial();
    else if (pass == 2)
        SetInstanceParameters();
}

void ModelEffectInstance::SetMaterial() {
    if (subset_ != nullptr) GetSkinEffect().SetMaterial(*subset_);
}

void ModelEffectInstance::SetInstanceParameters() {
    GetSkinEffect().SetInstanceParameters(*this);
}

bool ModelEffectInstance::IsSameMaterial(const ModelEffectInstance& other) const {
    // An instance without a subset matches nothing, not even itself.
    return subset_ != nullptr && other.subset_ != nullptr &&
           subset_->IsSameMaterial(*other.subset_);
}

const math::mat4x4& ModelEffectInstance::GetWorldMatrix() const {
    return world_ != nullptr ? *world_ : kIdentity;
}

MeshEffectInstance::MeshEffectInstance(render::BasicEffectPtr effect)
    : ModelEffectInstance(std::move(effect)) {}

BillboardEffectInstance::BillboardEffectInstance(render::BasicEffectPtr effect)
    : ModelEffectInstance(std::move(effect)) {}

std::unique_ptr<ModelEffectInstance> CreateSubsetEffectInstance(const Subset& subset) {
    // The holder lasts for this call only; the new instance is handed the effect it needs.
    SubsetEffects effects;
    return CreateSubsetEffectInstance(subset, effects);
}

std::unique_ptr<ModelEffectInstance> CreateSubsetEffectInstance(const Subset& subset,
                                                                SubsetEffects& effects) {
    if (::GetRenderer() == nullptr) return nullptr;
    if (subset.EffectClass & Subset::Billboard) {
        // Fetched on first use and left in the caller's holder, so a run of subsets asks for each
        // effect at most once.
        if (!effects.Billboard) effects.Billboard = GetSkinBillboardEffect();
        return std::make_unique<BillboardEffectInstance>(effects.Billboard);
    }
    if (!effects.Mesh) effects.Mesh = GetSkinMeshEffect();
    return std::make_unique<MeshEffectInstance>(effects.Mesh);
}

} // namespace models
