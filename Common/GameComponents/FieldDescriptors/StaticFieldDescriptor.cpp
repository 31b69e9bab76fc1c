/*
 * Passes the address, kind and name on to FieldDescriptor; subclasses supply the text through
 * GetText.
 */
#include "Common/GameComponents/FieldDescriptors/StaticFieldDescriptor.h"

#include <utility>

namespace common {

StaticFieldDescriptor::StaticFieldDescriptor(void* data, int kind, std::wstring name)
    : FieldDescriptor(data, kind, std::move(name)) {}

} // namespace common
