/*
 * Holds the child descriptors of an array and keeps their order equal to that of the elements,
 * since a child's position is its element's index.
 */
#include "Common/GameComponents/FieldDescriptors/ArrayFieldDescriptor.h"

#include "Common/GameComponents/FieldDescriptors/ItemDescriptor.h"

#include <utility>

namespace common {

ArrayFieldDescriptor::ArrayFieldDescriptor(void* container, std::wstring name,
                                           std::wstring itemName,
                                           const ItemDescriptor* itemDescriptor, int flags)
    : FieldDescriptor(container, Array, std::move(name)), flags_(flags),
      itemName_(std::move(itemName)), itemDescriptor_(itemDescriptor) {}

ArrayFieldDescriptor::~ArrayFieldDescriptor() = default;

FieldDescriptor& ArrayFieldDescriptor::AddField(std::unique_ptr<FieldDescriptor> field) {
    fields_.push_back(std::move(field));
    return *fields_.back();
}

// The index runs over the children, not the container, so the container must hold at least that
// many elements when this is called.
void ArrayFieldDescriptor::SetData(void* container) {
    FieldDescriptor::SetData(container);
    for (std::size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->SetData(itemDescriptor_->GetItem(container, i));
}

} // namespace common
