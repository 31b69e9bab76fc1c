/*
 * Stands in for a skin instancing effect and sorts instances into batches by material, mesh and
 * subset. InstancingEffectProxy forwards the effect calls to its target and holds the groups; a
 * group pairs one EffectInstanceProxy, its placeholder, with a bounded array of InstanceMesh
 * batches, and the InstancingManager supplies both. The instance wrapped by the placeholder speaks
 * for the whole group: AddInstance compares materials with it, and Apply passes it to the target.
 * It therefore has to be replaced when it leaves, which InstanceMesh::RemoveInstance does.
 */
#include "Common/GameComponents/Models/InstancingEffectProxy.h"

#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/Models/InstanceMesh.h"
#include "Common/GameComponents/Models/InstancingManager.h"
#include "Common/GameComponents/Models/ModelEffectInstance.h"

namespace managers {

// ---- InstancingEffectProxy::InstanceEffectProxyImpl ----

void InstancingEffectProxy::InstanceEffectProxyImpl::Load(const std::wstring&) {}

// Without a target this returns 0 and the other calls of the effect do nothing, so an idle proxy
// can be run without harm.
std::int32_t InstancingEffectProxy::InstanceEffectProxyImpl::Begin() {
    return Target ? Target->Begin() : 0;
}

void InstancingEffectProxy::InstanceEffectProxyImpl::BeginPass(std::int32_t pass) {
    if (Target) Target->BeginPass(pass);
}

void InstancingEffectProxy::InstanceEffectProxyImpl::EndPass() {
    if (Target) Target->EndPass();
}

void InstancingEffectProxy::InstanceEffectProxyImpl::End() {
    if (!Target) return;
    Target->End();
    // The reset comes after the target has ended, so that later draws do not rely on states cached
    // before or during the effect.
    if (render::Renderer* renderer = ::GetRenderer()) renderer->ResetStateCache();
}

// ---- InstancingEffectProxy ----

InstancingEffectProxy::InstancingEffectProxy() : BasicEffect(new InstanceEffectProxyImpl) {}

InstancingEffectProxy::~InstancingEffectProxy() = default;

// The cast holds because the constructor installs an InstanceEffectProxyImpl.
InstancingEffectProxy::InstanceEffectProxyImpl& InstancingEffectProxy::Impl() const {
    return static_cast<InstanceEffectProxyImpl&>(*GetImpl());
}

models::SkinInstancingEffectBase* InstancingEffectProxy::GetTarget() const {
    return Impl().Target.get();
}

void InstancingEffectProxy::SetTarget(models::SkinInstancingEffectPtr target) {
    Impl().Target = std::move(target);
}

// The groups go together with the target they were built for. After this AcceptEffect adopts the
// next effect it is offered.
void InstancingEffectProxy::Reset() {
    groups_.Clear();
    SetTarget(nullptr);
}

std::int32_t InstancingEffectProxy::GetPriority() const {
    const models::SkinInstancingEffectBase* target = GetTarget();
    return target != nullptr ? target->GetPriority() : 0;
}

bool InstancingEffectProxy::IsSame(render::BasicEffectPtr other) const {
    const models::SkinInstancingEffectBase* target = GetTarget();
    return target != nullptr && target->IsSame(std::move(other));
}

// True means that the effect fits this proxy, not that anything was queued: the caller still has
// to add the instance.
bool InstancingEffectProxy::AcceptEffect(const models::SkinInstancingEffectPtr& effect) {
    if (GetTarget() == nullptr) {
        SetTarget(effect);
        return true;
    }
    return GetTarget()->IsSame(effect);
}

void InstancingEffectProxy::Init(InstancingManager& manager, models::SkinInstancingEffectPtr target,
                                 render::RenderMeshPtr mesh, const render::MeshSubset& subset,
                                 models::ModelEffectInstance& instance) {
    // The target must be set before a group is opened, since InstanceMesh::Bind takes the record
    // length from it through the placeholder.
    SetTarget(std::move(target));
    OpenGroup(manager, std::move(mesh), subset, instance);
}

void InstancingEffectProxy::OpenGroup(InstancingManager& manager, render::RenderMeshPtr mesh,
                                      const render::MeshSubset& subset,
                                      models::ModelEffectInstance& instance) {
    InstanceGroup group{};
    group.Placeholder = manager.GetEffectInstanceProxy(instance, *this);
    group.Meshes[0] =
        manager.GetInstanceMesh(std::move(mesh), subset, instance, *group.Placeholder);
    group.MeshCount = 1;
    groups_.PushBack(group);
}

void InstancingEffectProxy::AddInstance(InstancingManager& manager, render::RenderMeshPtr mesh,
                                        const render::MeshSubset& subset,
                                        models::ModelEffectInstance& instance) {
    for (InstanceGroup& group : groups_) {
        const models::ModelEffectInstance* first = group.Placeholder->GetInstance();
        // A placeholder that wraps no instance has no material to compare, so its group is passed
        // over.
        if (first == nullptr || !first->IsSameMaterial(instance)) continue;
        for (std::int32_t m = 0; m < group.MeshCount; ++m) {
            InstanceMesh& batch = *group.Meshes[m];
            if (batch.GetRenderMesh() == mesh && batch.GetSubset() == subset) {
                batch.AppendInstance(&instance);
                return;
            }
        }
        // A full group does not end the search. A later group of the same material may have room,
        // and if none has, a further group is opened for that material with a placeholder of its
        // own.
        if (group.MeshCount < InstanceGroup::kMaxMeshes) {
            // The mesh is moved from just before returning, so the comparisons in later rounds of
            // the loop still see it intact.
            group.Meshes[group.MeshCount++] =
                manager.GetInstanceMesh(std::move(mesh), subset, instance, *group.Placeholder);
            return;
        }
    }
    OpenGroup(manager, std::move(mesh), subset, instance);
}

// ---- EffectInstanceProxy ----

EffectInstanceProxy::EffectInstanceProxy(InstancingEffectProxy& proxy,
                                         models::ModelEffectInstance& instance)
    : EffectInstance(render::BasicEffectPtr(&proxy)), instance_(&instance) {}

// Lets a placeholder be used again for another proxy. With a null instance Apply does nothing and
// Equals returns false until one is set.
void EffectInstanceProxy::Rebind(InstancingEffectProxy& proxy,
                                 models::ModelEffectInstance* instance) {
    effect_ = render::BasicEffectPtr(&proxy);
    instance_ = instance;
}

InstancingEffectProxy& EffectInstanceProxy::GetProxy() const {
    // The constructor and Rebind both store an InstancingEffectProxy in effect_, which the cast
    // depends on.
    return static_cast<InstancingEffectProxy&>(*effect_);
}

// Finds the group by the placeholder's address and returns the first instance queued in it.
// RemoveInstance asks for this when its own batch has run empty, so empty batches are skipped.
models::ModelEffectInstance* EffectInstanceProxy::FindGroupInstance() const {
    for (const InstanceGroup& group : GetProxy().GetGroups()) {
        if (group.Placeholder != this) continue;
        for (std::int32_t m = 0; m < group.MeshCount; ++m) {
            const InstanceMesh::InstanceList& queued = group.Meshes[m]->GetInstances();
            if (!queued.Empty()) return queued[0];
        }
    }
    return nullptr;
}

models::SkinInstancingEffectBase* EffectInstanceProxy::GetTarget() const {
    return GetProxy().GetTarget();
}

void EffectInstanceProxy::Apply() {
    models::SkinInstancingEffectBase* target = GetTarget();
    // One instance's material serves the whole group, because AddInstance lets an instance join a
    // group only when IsSameMaterial holds.
    if (target != nullptr && instance_ != nullptr) target->SetMaterial(*instance_);
}

// Two different placeholders are equal in pass 0 when their instances share a material, as happens
// when a full group made a second one necessary. Other passes do not compare equal.
bool EffectInstanceProxy::Equals(std::int32_t pass, const render::EffectInstance& other) const {
    const auto* placeholder = dynamic_cast<const EffectInstanceProxy*>(&other);
    return pass == 0 && placeholder != nullptr && instance_ != nullptr &&
           placeholder->instance_ != nullptr && instance_->IsSameMaterial(*placeholder->instance_);
}

std::int32_t EffectInstanceProxy::PassType(std::int32_t pass) const {
    return pass == 0 ? 1 : 4;
}

void EffectInstanceProxy::SetPassParameters(std::int32_t pass) {
    // The material is set in pass 0 alone, the same pass in which Equals can find two placeholders
    // equal.
    if (pass == 0) Apply();
}

} // namespace managers
