#pragma once
#include <cstdint>
#include <optional>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Containers/PodVector.h"
#include "Common/Engine/MeshSubset.h"
#include "Common/Engine/RenderMesh.h"
#include "Common/Engine/d3dInstStream.h"

namespace models {
class ModelEffectInstance;
}

namespace managers {

class EffectInstanceProxy;

// One instancing batch of a frame: a rigid subset of one render mesh drawn for every object
// queued here, each with one record in the batch's instance stream, under its group's
// placeholder (hence one material). Queued instances link back to it, so that one destroyed
// leaves the queue at once; the queue keeps them as plain pointers.
class InstanceMesh : public render::MeshInterface, public common::basic_counted {
public:
    using InstanceList = common::PodVector<models::ModelEffectInstance*>;

    // Flags bits.
    enum : std::uint32_t {
        FramesChanged = 0x1,     // frame data of a queued instance changed
        InstanceLeft = 0x2,      // an instance left the batch
        InstanceDestroyed = 0x4, // together with InstanceLeft: an instance was destroyed
    };

    InstanceMesh();
    ~InstanceMesh() override;
    InstanceMesh(const InstanceMesh&) = delete;
    InstanceMesh& operator=(const InstanceMesh&) = delete;

    // This frame's batch of the subset of the render mesh under the placeholder, with the
    // instance as the only one queued; records are as long as the placeholder's target says.
    void Bind(render::RenderMeshPtr mesh, const render::MeshSubset& subset,
              models::ModelEffectInstance& instance, EffectInstanceProxy& placeholder);
    // Queues one more instance (the queue grows to 8 entries, then doubles).
    void AppendInstance(models::ModelEffectInstance* instance);
    // Writes one record per queued instance into the instance stream and marks each instance
    // batched with this mesh: true. Fewer than two instances, or no stream to be had (the
    // console back end makes none), leave the batch empty: false, and the instances draw
    // singly.
    bool WriteInstances();
    // Empty: every queued instance unlinked, the stream returned, the flags cleared.
    void Reset();
    // Drops an instance from the queue at once, marking InstanceLeft, and InstanceDestroyed
    // when it is being destroyed; an instance that is not queued changes nothing but the
    // flags. The records left are written again before the batch draws next. A placeholder
    // that wrapped the instance wraps another one of its group (null when the group is empty).
    void RemoveInstance(models::ModelEffectInstance* instance, bool destroyed = true);

    // The render queue's draw: with hardware instancing one draw of every record, otherwise
    // one draw per record, each reading the stream at its own offset.
    void SetStreams(const render::MeshSubset& subset) override;
    void Draw(const render::MeshSubset& subset) override;
    std::int32_t GetVertexCount() const override { return subset_.VertexCount; }
    std::int32_t GetIndexCount() const override;
    std::int32_t GetPrimitiveType() const override { return subset_.Type; }
    render::MeshSubset GetWholeSubset() const override { return subset_; }

    const InstanceList& GetInstances() const { return instances_; }
    std::uint32_t GetFlags() const { return flags_; }
    // FramesChanged or InstanceLeft make the written records stale.
    void AddFlags(std::uint32_t flags);
    void ClearFlags() { flags_ = 0; }
    EffectInstanceProxy* GetPlaceholder() const { return placeholder_; }
    const render::RenderMeshPtr& GetRenderMesh() const { return mesh_; }
    const render::MeshSubset& GetSubset() const { return subset_; }
    std::int32_t GetStride() const { return stride_; }
    // The stream written by the last WriteInstances, or none.
    render::InstanceStreamImpl* GetStream() const;

private:
    // Unlinks every queued instance and empties the queue.
    void DropInstances();
    // The records of the queued instances into the stream; false when there is no stream.
    bool WriteRecords();

    EffectInstanceProxy* placeholder_ = nullptr;
    // Made on the process renderer when first written.
    std::optional<render::DynamicBuffer> buffer_;
    render::RenderMeshPtr mesh_;
    render::MeshSubset subset_;
    std::int32_t stride_ = 0;
    std::uint32_t flags_ = 0;
    bool recordsStale_ = false;
    InstanceList instances_;
};

} // namespace managers
