/*
 * Collects a view's instanced subsets into pooled batches, trims them and hands them to the render
 * queue. AddInstance finds the proxy bound to the instance's effect, and that proxy is given the
 * manager so that it can draw placeholders and meshes from the pools. Each pool has a cursor:
 * entries before it belong to this frame, the rest wait for reuse. BeginFrame rewinds the cursors,
 * Flush shortens the mesh range, and QueueBatches reads what remains.
 */
#include "Common/GameComponents/Models/InstancingManager.h"

#include <utility>

#include "Common/Engine/RenderQueue.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/Models/ModelEffectInstance.h"

namespace managers {

InstancingManager::InstancingManager() : takesEffects_(::GetRenderer() != nullptr) {}

InstancingManager::~InstancingManager() {
    Release();
}

void InstancingManager::Release() {
    // The meshes unlink their instances first: an instance may outlive the manager.
    for (const boost::intrusive_ptr<InstanceMesh>& mesh : meshes_)
        mesh->Reset();
    meshes_.clear();
    meshCursor_ = 0;
    placeholders_.clear();
    placeholderCursor_ = 0;
    proxies_.clear();
    for (models::SkinInstancingEffectPtr& effect : effects_)
        effect.reset();
    // With the slots empty and this flag down, GetEffect returns null, so a later AddInstance
    // returns before it touches the pools.
    takesEffects_ = false;
}

// The index is not checked here; AddInstance tests the range first. A slot that stays null is
// tried again at the next call while effects may be taken.
const models::SkinInstancingEffectPtr& InstancingManager::GetEffect(std::size_t index) {
    models::SkinInstancingEffectPtr& effect = effects_[index];
    if (!effect && takesEffects_) {
        effect = index < models::kMeshInstancingVariantCount
                     ? models::GetSkinMeshInstancingEffect(index)
                     : models::GetSkinBillboardInstancingEffect1();
    }
    return effect;
}

void InstancingManager::BeginFrame() {
    for (const boost::intrusive_ptr<InstancingEffectProxy>& proxy : proxies_)
        proxy->Reset();
    // Covers the whole pool, not just the active range, since Flush moves rejected meshes behind
    // the cursor.
    for (const boost::intrusive_ptr<InstanceMesh>& mesh : meshes_)
        mesh->Reset();
    meshCursor_ = 0;
    placeholderCursor_ = 0;
    text_.clear();
}

void InstancingManager::AddInstance(render::RenderMeshPtr mesh, const render::MeshSubset& subset,
                                    models::ModelEffectInstance& instance) {
    const std::int32_t index = instance.GetInstancingIndex();
    // Bits above the bucket give no effect: such a subset is drawn singly.
    if (index < 0 || index >= static_cast<std::int32_t>(models::kInstancingEffectCount)) return;
    const models::SkinInstancingEffectPtr& effect = GetEffect(static_cast<std::size_t>(index));
    if (!effect) return;
    // After BeginFrame the proxies bind from the front, so the one already holding this effect is
    // met before an unbound one could take it. Each effect thus keeps to a single proxy.
    for (const boost::intrusive_ptr<InstancingEffectProxy>& proxy : proxies_) {
        if (proxy->AcceptEffect(effect)) {
            proxy->AddInstance(*this, std::move(mesh), subset, instance);
            return;
        }
    }
    boost::intrusive_ptr<InstancingEffectProxy> proxy(new InstancingEffectProxy);
    proxies_.push_back(proxy);
    proxy->Init(*this, effect, std::move(mesh), subset, instance);
}

EffectInstanceProxy*
InstancingManager::GetEffectInstanceProxy(models::ModelEffectInstance& instance,
                                          InstancingEffectProxy& proxy) {
    if (placeholderCursor_ < placeholders_.size()) {
        EffectInstanceProxy& placeholder = *placeholders_[placeholderCursor_++];
        placeholder.Rebind(proxy, &instance);
        return &placeholder;
    }
    // The pool owns placeholders through pointers, so growing the vector does not move them and
    // the raw pointers handed out stay valid.
    placeholders_.push_back(std::make_unique<EffectInstanceProxy>(proxy, instance));
    ++placeholderCursor_;
    return placeholders_.back().get();
}

InstanceMesh* InstancingManager::GetInstanceMesh(render::RenderMeshPtr mesh,
                                                 const render::MeshSubset& subset,
                                                 models::ModelEffectInstance& instance,
                                                 EffectInstanceProxy& placeholder) {
    if (meshCursor_ == meshes_.size()) meshes_.emplace_back(new InstanceMesh);
    InstanceMesh& batch = *meshes_[meshCursor_++];
    batch.Bind(std::move(mesh), subset, instance, placeholder);
    return &batch;
}

// All placeholders are cleared before the first write because several batches can share one:
// clearing inside the write loop could wipe an instance that an earlier batch had just bound.
void InstancingManager::Flush() {
    // Each placeholder wraps an instance of a batch that is written, so that an instance
    // destroyed later reaches it through its batch.
    for (std::size_t m = 0; m < meshCursor_; ++m)
        meshes_[m]->GetPlaceholder()->SetInstance(nullptr);
    std::size_t i = 0;
    while (i < meshCursor_) {
        if (meshes_[i]->WriteInstances()) {
            ++i;
            continue;
        }
        // Out of the active range; the mesh swapped in is examined next.
        --meshCursor_;
        // With A, B and C active and A rejected, the order becomes C, B, A and the cursor 2; C is
        // then tested at the same index. Batch order is therefore not kept.
        std::swap(meshes_[i], meshes_[meshCursor_]);
    }
    if (render::Renderer* renderer = ::GetRenderer()) renderer->SetInstancingMark(false);
}

void InstancingManager::QueueBatches() const {
    render::Renderer* renderer = ::GetRenderer();
    render::RenderQueue* queue = renderer != nullptr ? renderer->GetRenderQueue() : nullptr;
    if (queue == nullptr) return;
    for (std::size_t i = 0; i < meshCursor_; ++i) {
        InstanceMesh& mesh = *meshes_[i];
        // A batch can be empty even after Flush, as instances may leave it before it is queued.
        if (mesh.GetInstances().Empty() || mesh.GetPlaceholder() == nullptr) continue;
        queue->Add(mesh, mesh, mesh.GetSubset(), *mesh.GetPlaceholder());
    }
}

} // namespace managers
