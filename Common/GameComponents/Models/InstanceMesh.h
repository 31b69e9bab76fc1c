#pragma once
#include <cstdint>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Containers/PodVector.h"

namespace models {
class ModelEffectInstance;
}

namespace managers {

// One instancing batch of a frame: a rigid subset of one mesh drawn for every object queued
// here with one instance record each. The instances it draws point back at it while they are
// batched; it keeps them as plain pointers, so an instance leaves the queue when it goes.
class InstanceMesh : public common::basic_counted {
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

    // Queues one more instance (the queue grows to 8 entries, then doubles).
    void AppendInstance(models::ModelEffectInstance* instance);
    // Drops a destroyed instance from the queue at once, marking InstanceLeft and
    // InstanceDestroyed; an instance that is not queued changes nothing but the flags.
    void RemoveInstance(models::ModelEffectInstance* instance);

    const InstanceList& GetInstances() const { return instances_; }
    std::uint32_t GetFlags() const { return flags_; }
    void AddFlags(std::uint32_t flags) { flags_ |= flags; }
    void ClearFlags() { flags_ = 0; }

private:
    std::uint32_t flags_ = 0;
    InstanceList instances_;
};

} // namespace managers
