#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Common/Engine/MeshSubset.h"
#include "Common/Engine/RenderMesh.h"
#include "Common/GameComponents/Models/InstanceMesh.h"
#include "Common/GameComponents/Models/InstancingEffectProxy.h"
#include "Common/GameComponents/Models/SkinInstancingEffects.h"

namespace models {
class ModelEffectInstance;
}

namespace managers {

// Gathers the rigid subsets that many objects of a view show into instancing batches, frame
// by frame: BeginFrame, AddInstance for every eligible subset of every object shown, Flush,
// then the batches are drawn. Proxies, placeholders and meshes are pooled across frames, so
// that a steady scene allocates nothing per frame.
class InstancingManager {
public:
    // Batches under the six instancing effects of the process renderer, each taken when the
    // first instance wants it (a view that is never drawn, as in the tool, takes none); none
    // without a renderer when made: nothing is batched then.
    InstancingManager();
    ~InstancingManager();
    InstancingManager(const InstancingManager&) = delete;
    InstancingManager& operator=(const InstancingManager&) = delete;

    // Every batch emptied and every proxy unbound; the pools start again from the front.
    void BeginFrame();
    // Queues the instance of a subset of the render mesh into its batch; an instance without
    // an instancing effect adds nothing.
    void AddInstance(render::RenderMeshPtr mesh, const render::MeshSubset& subset,
                     models::ModelEffectInstance& instance);
    // Writes the batches of two or more instances and marks their instances batched; the
    // others leave the active range. Clears the renderer's instancing mark.
    void Flush();
    // Hands every active batch, under its placeholder, to the renderer's render queue.
    void QueueBatches() const;
    // Drops the effects, the placeholders and the proxies and releases the meshes; no effect
    // is taken after.
    void Release();

    // The placeholder at the pool's cursor bound to the proxy and the instance.
    EffectInstanceProxy* GetEffectInstanceProxy(models::ModelEffectInstance& instance,
                                                InstancingEffectProxy& proxy);
    // The mesh at the pool's cursor bound to the subset, with the instance queued.
    InstanceMesh* GetInstanceMesh(render::RenderMeshPtr mesh, const render::MeshSubset& subset,
                                  models::ModelEffectInstance& instance,
                                  EffectInstanceProxy& placeholder);

    // This frame's batches: the meshes before the cursor.
    std::size_t GetActiveMeshCount() const { return meshCursor_; }
    InstanceMesh& GetActiveMesh(std::size_t i) const { return *meshes_[i]; }
    std::size_t GetPooledMeshCount() const { return meshes_.size(); }
    const std::vector<boost::intrusive_ptr<InstancingEffectProxy>>& GetProxies() const {
        return proxies_;
    }
    // The instancing effect of the index, taken now if it was not.
    const models::SkinInstancingEffectPtr& GetEffect(std::size_t index);
    const std::wstring& GetText() const { return text_; }

private:
    models::SkinInstancingEffectPtr effects_[models::kInstancingEffectCount];
    bool takesEffects_;
    std::vector<boost::intrusive_ptr<InstancingEffectProxy>> proxies_;
    std::vector<std::unique_ptr<EffectInstanceProxy>> placeholders_;
    std::size_t placeholderCursor_ = 0;
    std::vector<boost::intrusive_ptr<InstanceMesh>> meshes_;
    std::size_t meshCursor_ = 0;
    std::wstring text_;
};

} // namespace managers
