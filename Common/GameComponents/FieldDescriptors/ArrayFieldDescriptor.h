#pragma once

#include "Common/GameComponents/FieldDescriptors/FieldDescriptor.h"

#include <memory>
#include <string>
#include <vector>

namespace common {

class ItemDescriptor;

// An array: one child per element of the container at the data address (a vector, or
// the first element of a fixed array), plus the shared item descriptor through which
// elements are inserted and erased.
class ArrayFieldDescriptor : public FieldDescriptor {
public:
    using Fields = std::vector<std::unique_ptr<FieldDescriptor>>;

    // Flags in use: a list of plain values, a growable list of structures, a fixed-size
    // array of structures. They are information for the editor only.
    enum Flags { PlainValues = 0, GrowableStructures = 2, FixedStructures = 3 };

    // The item descriptor is shared and is never deleted by the array.
    ArrayFieldDescriptor(void* container, std::wstring name, std::wstring itemName,
                         const ItemDescriptor* itemDescriptor, int flags);
    ~ArrayFieldDescriptor() override;

    // Appends the child of the next element; the array owns it from now on.
    FieldDescriptor& AddField(std::unique_ptr<FieldDescriptor> field);
    const Fields& GetFields() const { return fields_; }

    int GetFlags() const { return flags_; }
    const std::wstring& GetItemName() const { return itemName_; }
    const ItemDescriptor* GetItemDescriptor() const { return itemDescriptor_; }

    // Rebinds child i to element i of the container at `container`: this is how the
    // children follow elements whose storage the container reallocated.
    void SetData(void* container) override;

private:
    int flags_;
    Fields fields_;
    std::wstring itemName_;
    const ItemDescriptor* itemDescriptor_;
};

} // namespace common
