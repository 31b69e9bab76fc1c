/*
 * Queues instances that share one mesh subset, writes a record per instance into a stream and
 * draws them as a batch. Bind starts the batch, AppendInstance extends it and WriteInstances fills
 * the stream; at draw time SetStreams has to run before Draw. The queue and the instances' links
 * back to the batch are kept in step. A change after writing sets recordsStale_, and SetStreams
 * then writes the records again.
 */
#include "Common/GameComponents/Models/InstanceMesh.h"

#include <algorithm>

#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/Models/InstancingEffectProxy.h"
#include "Common/GameComponents/Models/ModelEffectInstance.h"

namespace managers {

InstanceMesh::InstanceMesh() = default;

InstanceMesh::~InstanceMesh() {
    DropInstances();
}

void InstanceMesh::Bind(render::RenderMeshPtr mesh, const render::MeshSubset& subset,
                        models::ModelEffectInstance& instance, EffectInstanceProxy& placeholder) {
    // Instances of the previous use are unlinked first; otherwise they would go on pointing at a
    // batch that no longer queues them.
    DropInstances();
    placeholder_ = &placeholder;
    mesh_ = std::move(mesh);
    subset_ = subset;
    const models::SkinInstancingEffectBase* target = placeholder.GetTarget();
    // A placeholder without a target gives a stride of 0, which WriteRecords refuses, so
    // WriteInstances then empties the batch.
    stride_ = target != nullptr ? target->GetInstanceSize() : 0;
    AppendInstance(&instance);
}

void InstanceMesh::AppendInstance(models::ModelEffectInstance* instance) {
    instances_.PushBack(instance);
    instance->LinkBatch(this);
}

void InstanceMesh::DropInstances() {
    for (models::ModelEffectInstance* instance : instances_)
        instance->ResetBatch();
    instances_.Clear();
}

void InstanceMesh::AddFlags(std::uint32_t flags) {
    flags_ |= flags;
    // The stale mark is kept apart from the flags: ClearFlags leaves it set, and a successful
    // WriteRecords or a Reset clears it.
    if (flags & (FramesChanged | InstanceLeft)) recordsStale_ = true;
}

bool InstanceMesh::WriteInstances() {
    if (instances_.Size() >= 2 && WriteRecords()) return true;
    Reset();
    return false;
}

bool InstanceMesh::WriteRecords() {
    const models::SkinInstancingEffectBase* target =
        placeholder_ != nullptr ? placeholder_->GetTarget() : nullptr;
    render::Renderer* renderer = ::GetRenderer();
    if (target == nullptr || renderer == nullptr || stride_ <= 0) return false;
    if (!buffer_) buffer_.emplace(*renderer);
    const std::size_t count = instances_.Size();
    // Records lie back to back: three instances with a stride of 64 take 192 bytes and start at 0,
    // 64 and 128.
    auto* records = static_cast<std::uint8_t*>(
        buffer_->Acquire(static_cast<std::uint32_t>(count * static_cast<std::size_t>(stride_))));
    // Nothing is written through a missing stream: the console back end makes none.
    if (records == nullptr) return false;
    for (std::size_t i = 0; i < count; ++i) {
        target->WriteInstance(records + i * static_cast<std::size_t>(stride_), *instances_[i]);
        // Instances are marked batched after the stream has been obtained, so a failure above
        // leaves them unmarked.
        instances_[i]->SetBatched(this);
    }
    buffer_->GetStream()->Unlock();
    // The placeholder stands for the group while one of its instances is drawn.
    if (placeholder_->GetInstance() == nullptr) placeholder_->SetInstance(instances_[0]);
    recordsStale_ = false;
    return true;
}

void InstanceMesh::Reset() {
    DropInstances();
    if (buffer_) buffer_->Release();
    flags_ = 0;
    recordsStale_ = false;
}

void InstanceMesh::RemoveInstance(models::ModelEffectInstance* instance, bool destroyed) {
    AddFlags(destroyed ? InstanceLeft | InstanceDestroyed : InstanceLeft);
    // std::remove moves the kept pointers forward in order and returns their new end; the pops
    // then cut off the tail. Removing B from A, B, C leaves A, C after one pop. If the instance is
    // not queued, nothing is popped.
    models::ModelEffectInstance** end = std::remove(instances_.begin(), instances_.end(), instance);
    while (instances_.end() != end)
        instances_.PopBack();
    // The placeholder must not reach an instance that went; the group's other batches share
    // it, so when this one is empty an instance of theirs stands for the material.
    if (placeholder_ != nullptr && placeholder_->GetInstance() == instance)
        placeholder_->SetInstance(instances_.Empty() ? placeholder_->FindGroupInstance()
                                                     : instances_[0]);
}

render::InstanceStreamImpl* InstanceMesh::GetStream() const {
    return buffer_ ? buffer_->GetStream() : nullptr;
}

std::int32_t InstanceMesh::GetIndexCount() const {
    switch (subset_.Type) {
        case 2:
            return subset_.PrimitiveCount + 1;
        case 3:
            return subset_.PrimitiveCount * 2;
        case 4:
            return subset_.PrimitiveCount * 3;
        default:
            return subset_.PrimitiveCount;
    }
}

// Stale records are rewritten through WriteRecords and not WriteInstances, because a batch that
// has shrunk to one instance must still draw it, while WriteInstances would reset the batch.
void InstanceMesh::SetStreams(const render::MeshSubset&) {
    render::Renderer* renderer = ::GetRenderer();
    if (renderer == nullptr || !mesh_) return;
    // An instance left or changed its frames since the records were written.
    if (recordsStale_ && !instances_.Empty()) WriteRecords();
    // With hardware instancing the mesh and the records are bound together here. Without it just
    // the mesh is bound, and Draw sets the instance stream itself.
    if (renderer->HasHardwareInstancing()) {
        renderer->SetInstancedStreams(*mesh_, static_cast<std::int32_t>(instances_.Size()),
                                      GetStream(), stride_, 0);
    } else {
        renderer->SetInstanceStream(*mesh_, 0);
    }
}

void InstanceMesh::Draw(const render::MeshSubset&) {
    render::Renderer* renderer = ::GetRenderer();
    render::InstanceStreamImpl* stream = GetStream();
    if (renderer == nullptr || !mesh_ || stream == nullptr || instances_.Empty()) return;
    if (renderer->HasHardwareInstancing()) {
        renderer->DrawSubset(*mesh_, subset_);
        return;
    }
    for (std::size_t i = 0; i < instances_.Size(); ++i) {
        // The offset selects the record for this draw: with a stride of 64 the third instance
        // reads from byte 128.
        renderer->SetInstanceStreamSource(stream, 1, static_cast<std::int32_t>(i) * stride_);
        renderer->DrawSubset(*mesh_, subset_);
    }
}

} // namespace managers
