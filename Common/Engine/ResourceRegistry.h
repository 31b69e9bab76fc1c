#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Common/Engine/ManagedResource.h"

namespace render {

// Named resources by name and unnamed ones in order of arrival. The registry holds no
// references: each resource leaves it in its own destructor. A registry destroyed first
// detaches the resources still alive, so that their later destruction does not reach it.
class ResourceRegistry {
public:
    using NamedMap = std::map<std::wstring, BasicManagedResource*>;
    using UnnamedList = std::vector<BasicManagedResource*>;

    ResourceRegistry() = default;
    ~ResourceRegistry();
    ResourceRegistry(const ResourceRegistry&) = delete;
    ResourceRegistry& operator=(const ResourceRegistry&) = delete;

    // A named resource enters the map unless its name is taken (the first one stays); an
    // unnamed one is appended to the list.
    void Register(BasicManagedResource& resource);
    // A named resource: every entry of its name goes (also another resource's); returns
    // how many. An unnamed one: its first place in the list goes, the order of the rest is
    // kept.
    std::size_t Unregister(BasicManagedResource& resource);
    // The entry of exactly that name, or none.
    BasicManagedResource* Find(const std::wstring& name) const;

    // The owner walks the map in name order, then the list in order of arrival.
    const NamedMap& GetNamed() const { return named_; }
    const UnnamedList& GetUnnamed() const { return unnamed_; }

    // Empties the registry without touching the resources, which stay alive unregistered.
    void Clear();

private:
    friend class BasicManagedResource;
    void Forget(BasicManagedResource& resource);

    NamedMap named_;
    UnnamedList unnamed_;
    // Every resource registered here and not yet unregistered, found in the map or not.
    std::set<BasicManagedResource*> members_;
};

} // namespace render
