/*
 * Feeds a model's subsets to the renderer, either as single draws or as entries of instancing
 * batches. AddToInstanceBatch offers the subsets to the manager, and the filtered queueing then
 * leaves out those an instance mesh has marked as batched. The Batched flag exists twice, on the
 * state and on each effect instance, and both must be set for a draw to be left out. UpdateSkin
 * takes an object out of its batches and marks it to be drawn singly from then on.
 */
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/Models/InstancingManager.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelEffectInstance.h"
#include "Common/GameComponents/Models/ModelState.h"

// What one object's state of a model hands to the renderer: its subsets' draws, one by one or
// leaving out what an instancing batch draws.
namespace models {

void Model::QueueSubsetDraws(ModelState& state, bool skipBatched) const {
    render::Renderer* renderer = ::GetRenderer();
    if (renderer == nullptr) return;
    for (std::size_t i = 0; i < Subsets.size(); ++i) {
        ModelEffectInstance* instance = state.GetEffectInstance(i);
        // A subset has no instance when it was made without a renderer, so null is skipped rather
        // than treated as an error.
        if (instance == nullptr || (skipBatched && instance->IsBatched())) continue;
        const Subset& subset = Subsets[i];
        renderer->QueueDraw(Meshes[static_cast<std::size_t>(subset.MeshId)]->GetRenderMesh(),
                            subset.GeometryMeshSubset, *instance);
    }
}

void Model::QueueSubsets(ModelState& state) const {
    QueueSubsetDraws(state, false);
}

void Model::QueueSubsetsFiltered(ModelState& state) const {
    // With the state's flag clear every subset is drawn, even one whose instance still carries an
    // old batched mark.
    QueueSubsetDraws(state, (state.Flags & ModelState::Batched) != 0);
}

void Model::UpdateSkin(ModelState& state) const {
    if (!(state.Flags & ModelState::Batched)) return;
    if (render::Renderer* renderer = ::GetRenderer()) renderer->SetInstancingMark(true);
    for (const std::unique_ptr<ModelEffectInstance>& instance : state.EffectInstances)
        if (instance) instance->ClearBatched();
    // DrawnSingly makes AddToInstanceBatch return early, so the object does not slip back into a
    // batch.
    state.Flags = (state.Flags & ~ModelState::Batched) | ModelState::DrawnSingly;
}

void Model::AddToInstanceBatch(managers::InstancingManager& manager, ModelState& state) const {
    const bool drawnSingly = (state.Flags & ModelState::DrawnSingly) != 0;
    // Cleared before the early return, so an object that is not offered to a batch gets all its
    // subsets queued singly.
    state.Flags &= ~ModelState::Batched;
    const render::Renderer* renderer = ::GetRenderer();
    if (drawnSingly || renderer == nullptr || !renderer->IsInstancingEnabled()) return;
    for (std::size_t i = 0; i < Subsets.size(); ++i) {
        ModelEffectInstance* instance = state.GetEffectInstance(i);
        if (instance == nullptr) continue;
        instance->ClearBatched();
        const Subset& subset = Subsets[i];
        // Classes from 16 up have a nonzero bucket in the bits above the low four; 15 and below
        // give instancing index -1 and stay single draws.
        if (subset.EffectClass > 15) {
            manager.AddInstance(Meshes[static_cast<std::size_t>(subset.MeshId)]->GetRenderMesh(),
                                subset.GeometryMeshSubset, *instance);
        }
    }
}

} // namespace models
