#include "Common/GameComponents/Models/InstanceMesh.h"

#include <algorithm>

namespace managers {

InstanceMesh::InstanceMesh() = default;

InstanceMesh::~InstanceMesh() = default;

void InstanceMesh::AppendInstance(models::ModelEffectInstance* instance) {
    instances_.PushBack(instance);
}

void InstanceMesh::RemoveInstance(models::ModelEffectInstance* instance) {
    flags_ |= InstanceLeft | InstanceDestroyed;
    models::ModelEffectInstance** end = std::remove(instances_.begin(), instances_.end(), instance);
    while (instances_.end() != end)
        instances_.PopBack();
}

} // namespace managers
