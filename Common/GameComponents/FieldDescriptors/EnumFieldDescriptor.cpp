/*
 * Supplies the constructors of the named-value descriptors and adapts a bool to their int
 * interface. The bool is converted through an int member, since an int pointer to one byte of
 * storage would reach beyond it.
 */
#include "Common/GameComponents/FieldDescriptors/EnumFieldDescriptor.h"

#include <utility>

namespace common {

EnumFieldDescriptor::EnumFieldDescriptor(int* data, std::wstring name, const Item* itemsBegin,
                                         const Item* itemsEnd)
    : ValueFieldDescriptor(data, std::move(name)), itemsBegin_(itemsBegin), itemsEnd_(itemsEnd) {}

EnumFieldDescriptor::EnumFieldDescriptor(void* data, std::wstring name, ConvertedStorage converted)
    : ValueFieldDescriptor(data, std::move(name), converted) {}

void EnumFieldDescriptor::SetItems(const Item* itemsBegin, const Item* itemsEnd) {
    itemsBegin_ = itemsBegin;
    itemsEnd_ = itemsEnd;
}

// The base starts with null item pointers here, so the body must set the table.
BoolFieldDescriptor::BoolFieldDescriptor(bool* data, std::wstring name)
    : EnumFieldDescriptor(data, std::move(name), ConvertedStorage{}), shown_(*data ? 1 : 0) {
    const Items& items = GetBoolItems();
    SetItems(items.data(), items.data() + items.size());
}

// The int is refreshed from the bool on each call; the returned pointer is to this descriptor's
// member and lives no longer than it.
const int* BoolFieldDescriptor::GetValue() {
    shown_ = *static_cast<const bool*>(GetData()) ? 1 : 0;
    return &shown_;
}

void BoolFieldDescriptor::SetValue(const int* value) {
    *static_cast<bool*>(GetData()) = *value != 0;
}

const EnumFieldDescriptor::Items& BoolFieldDescriptor::GetBoolItems() {
    static const Items items{{0, L"false"}, {1, L"true"}};
    return items;
}

} // namespace common
