#pragma once

#include "Common/GameComponents/FieldDescriptors/FieldDescriptor.h"

#include <memory>
#include <string>
#include <vector>

namespace common {

// A structure: its children describe members of the structure at the data address,
// in display order.
class StructFieldDescriptor : public FieldDescriptor {
public:
    using Fields = std::vector<std::unique_ptr<FieldDescriptor>>;

    StructFieldDescriptor(void* data, std::wstring name);
    ~StructFieldDescriptor() override;

    // Appends a child; the structure owns it from now on.
    FieldDescriptor& AddField(std::unique_ptr<FieldDescriptor> field);
    const Fields& GetFields() const { return fields_; }

    // Moves every child by the distance the structure moved, so members keep their
    // offsets; nested structures and arrays pass the move on.
    void SetData(void* data) override;

private:
    Fields fields_;
};

} // namespace common
