#pragma once
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Containers/PodVector.h"
#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/EffectImpl.h"
#include "Common/Engine/EffectInstance.h"
#include "Common/Engine/MeshSubset.h"
#include "Common/Engine/RenderMesh.h"
#include "Common/GameComponents/Models/SkinInstancingEffects.h"

namespace models {
class ModelEffectInstance;
}

namespace managers {

class EffectInstanceProxy;
class InstanceMesh;
class InstancingManager;

// Batches drawn under one placeholder, hence under one material.
struct InstanceGroup {
    static constexpr std::int32_t kMaxMeshes = 6;

    EffectInstanceProxy* Placeholder;
    std::int32_t MeshCount;
    InstanceMesh* Meshes[kMaxMeshes];
};

// Stands in the render queue for one instancing effect met this frame: it draws through its
// target and keeps the groups of batches drawn with it. Proxies are pooled by the manager and
// bound to another effect each frame.
class InstancingEffectProxy : public render::BasicEffect {
public:
    using GroupList = common::PodVector<InstanceGroup>;

    InstancingEffectProxy();
    ~InstancingEffectProxy() override;

    // Binds the target and opens the first group with the instance.
    void Init(InstancingManager& manager, models::SkinInstancingEffectPtr target,
              render::RenderMeshPtr mesh, const render::MeshSubset& subset,
              models::ModelEffectInstance& instance);
    // An unbound proxy binds the effect and accepts it; a bound one accepts its own.
    bool AcceptEffect(const models::SkinInstancingEffectPtr& effect);
    // Queues the instance in the batch of its mesh and subset among the groups of its
    // material, opens a batch in a group with room, or opens a group.
    void AddInstance(InstancingManager& manager, render::RenderMeshPtr mesh,
                     const render::MeshSubset& subset, models::ModelEffectInstance& instance);
    // Null unbinds.
    void SetTarget(models::SkinInstancingEffectPtr target);
    // The groups emptied and the target released (their room kept).
    void Reset();

    models::SkinInstancingEffectBase* GetTarget() const;
    const GroupList& GetGroups() const { return groups_; }

    // The target's; 0 unbound.
    std::int32_t GetPriority() const override;
    bool IsSame(render::BasicEffectPtr other) const override;

    // The implementation: Begin, BeginPass, EndPass and End of the target's, the renderer's
    // state cache reset after End (the target set states the cache does not know of).
    class InstanceEffectProxyImpl : public render::EffectImpl {
    public:
        void Load(const std::wstring& name) override;
        std::int32_t Begin() override;
        void BeginPass(std::int32_t pass) override;
        void EndPass() override;
        void End() override;

        models::SkinInstancingEffectPtr Target;
    };

private:
    InstanceEffectProxyImpl& Impl() const;
    void OpenGroup(InstancingManager& manager, render::RenderMeshPtr mesh,
                   const render::MeshSubset& subset, models::ModelEffectInstance& instance);

    GroupList groups_;
};

// The placeholder queued in place of the many instances of a group: the material of the
// group's first instance, set once per batch in pass 0.
class EffectInstanceProxy : public render::EffectInstance {
public:
    EffectInstanceProxy(InstancingEffectProxy& proxy, models::ModelEffectInstance& instance);

    void Rebind(InstancingEffectProxy& proxy, models::ModelEffectInstance* instance);
    // Another instance of the same material stands for the group (the first one went);
    // null leaves it without one until a batch that draws with it binds one again.
    void SetInstance(models::ModelEffectInstance* instance) { instance_ = instance; }

    // The target effect's SetMaterial with the wrapped instance.
    void Apply() override;
    // Pass 0: placeholders of instances of the same material.
    bool Equals(std::int32_t pass, const render::EffectInstance& other) const override;
    // Merged by material in pass 0, every batch drawn on its own below.
    std::int32_t PassType(std::int32_t pass) const override;
    void SetPassParameters(std::int32_t pass) override;

    models::ModelEffectInstance* GetInstance() const { return instance_; }
    // The first instance queued in a batch of the group drawn under this placeholder; null
    // when every batch of it is empty.
    models::ModelEffectInstance* FindGroupInstance() const;
    InstancingEffectProxy& GetProxy() const;
    // The proxy's target.
    models::SkinInstancingEffectBase* GetTarget() const;

private:
    models::ModelEffectInstance* instance_;
};

} // namespace managers
