#pragma once
#include <string>

namespace render {

class ResourceRegistry;

// An object that depends on the graphics device (texture and effect implementations, render
// meshes) or an engine effect: found again by name in its owner's registry, and walked with
// the others to release and rebuild device objects.
class BasicManagedResource {
public:
    BasicManagedResource() = default;
    BasicManagedResource(const BasicManagedResource&) = delete;
    BasicManagedResource& operator=(const BasicManagedResource&) = delete;

    // The name under which the resource is registered.
    virtual std::wstring GetName() const = 0;
    // Whether it is registered by name (else in the registry's unnamed list).
    virtual bool HasName() const = 0;

    // The registry that holds the resource, or none.
    ResourceRegistry* GetRegistry() const { return registry_; }

protected:
    // Forgets every entry of a registry that still points here (the most derived class is
    // expected to have left its registry by LeaveRegistry already).
    virtual ~BasicManagedResource();

    // Leaves the registry the resource was registered with. Called by the most derived
    // destructor, while GetName still answers for the whole object.
    void LeaveRegistry();

private:
    friend class ResourceRegistry;
    ResourceRegistry* registry_ = nullptr;
};

} // namespace render
