/*
 * Indexes resources through raw pointers, with a back pointer in each so that either side can be
 * destroyed first. Register sets that pointer, a resource's destructor follows it to Forget, and
 * Clear cuts it for resources that outlive the registry.
 */
#include "Common/Engine/ResourceRegistry.h"

#include <algorithm>

namespace render {

BasicManagedResource::~BasicManagedResource() {
    if (registry_ != nullptr) registry_->Forget(*this);
}

void BasicManagedResource::LeaveRegistry() {
    if (registry_ != nullptr) registry_->Unregister(*this);
}

ResourceRegistry::~ResourceRegistry() {
    Clear();
}

void ResourceRegistry::Register(BasicManagedResource& resource) {
    if (resource.HasName()) {
        named_.emplace(resource.GetName(), &resource);
    } else {
        unnamed_.push_back(&resource);
    }
    // Done even when emplace found the name taken: Clear walks this set, so a resource missing
    // from the map still gets its back pointer cut.
    members_.insert(&resource);
    resource.registry_ = this;
}

std::size_t ResourceRegistry::Unregister(BasicManagedResource& resource) {
    std::size_t erased = 0;
    if (resource.HasName()) {
        erased = named_.erase(resource.GetName());
    } else {
        const auto found = std::find(unnamed_.begin(), unnamed_.end(), &resource);
        if (found != unnamed_.end()) {
            unnamed_.erase(found);
            erased = 1;
        }
    }
    if (members_.erase(&resource) != 0) resource.registry_ = nullptr;
    return erased;
}

BasicManagedResource* ResourceRegistry::Find(const std::wstring& name) const {
    const auto found = named_.find(name);
    return found == named_.end() ? nullptr : found->second;
}

void ResourceRegistry::Clear() {
    for (BasicManagedResource* resource : members_) {
        resource->registry_ = nullptr;
    }
    members_.clear();
    named_.clear();
    unnamed_.clear();
}

// Matches by address, unlike Unregister, so a resource dying with a duplicate name leaves the
// entry of the first holder in place.
void ResourceRegistry::Forget(BasicManagedResource& resource) {
    for (auto entry = named_.begin(); entry != named_.end();) {
        entry = entry->second == &resource ? named_.erase(entry) : std::next(entry);
    }
    unnamed_.erase(std::remove(unnamed_.begin(), unnamed_.end(), &resource), unnamed_.end());
    members_.erase(&resource);
    resource.registry_ = nullptr;
}

} // namespace render
