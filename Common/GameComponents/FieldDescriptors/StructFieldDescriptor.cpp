#include "Common/GameComponents/FieldDescriptors/StructFieldDescriptor.h"

#include <cstdint>
#include <utility>

namespace common {

StructFieldDescriptor::StructFieldDescriptor(void* data, std::wstring name)
    : FieldDescriptor(data, Structure, std::move(name)) {}

StructFieldDescriptor::~StructFieldDescriptor() = default;

FieldDescriptor& StructFieldDescriptor::AddField(std::unique_ptr<FieldDescriptor> field) {
    fields_.push_back(std::move(field));
    return *fields_.back();
}

void StructFieldDescriptor::SetData(void* data) {
    // Addresses are moved as integers: the old and the new structure are different
    // objects, and pointer arithmetic between them would not be defined.
    const auto oldBase = reinterpret_cast<std::uintptr_t>(GetData());
    const auto newBase = reinterpret_cast<std::uintptr_t>(data);
    FieldDescriptor::SetData(data);
    for (const auto& field : fields_) {
        const auto child = reinterpret_cast<std::uintptr_t>(field->GetDescribedData());
        field->SetData(reinterpret_cast<void*>(newBase + (child - oldBase)));
    }
}

} // namespace common
