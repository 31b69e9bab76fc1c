/*
 * Stores the address, kind and name of a described value; only the address can change after
 * construction.
 */
#include "Common/GameComponents/FieldDescriptors/FieldDescriptor.h"

#include <utility>

namespace common {

FieldDescriptor::FieldDescriptor(void* data, int kind, std::wstring name)
    : data_(data), kind_(kind), name_(std::move(name)) {}

FieldDescriptor::~FieldDescriptor() = default;

void FieldDescriptor::SetData(void* data) {
    data_ = data;
}

} // namespace common
