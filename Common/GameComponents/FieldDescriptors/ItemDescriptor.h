#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace common {

class FieldDescriptor;

// Stateless access to the elements of one container type. One instance per element
// type is shared by every array of that type and lives until exit; it remembers no
// container, so every operation names the container's address.
class ItemDescriptor {
public:
    virtual ~ItemDescriptor() = default;

    // Address of element `index`.
    virtual void* GetItem(void* container, std::size_t index) const = 0;
    // Inserts a default element before `index` (the element count appends) and returns
    // a descriptor of it named `name`, or nothing when the container cannot grow.
    // The array's own children are left alone: keeping them in step is the caller's job.
    virtual std::unique_ptr<FieldDescriptor> InsertItem(void* container, std::size_t index,
                                                        const std::wstring& name) const = 0;
    // Removes element `index`; later elements move down by one.
    virtual void EraseItem(void* container, std::size_t index) const = 0;
};

} // namespace common
