#pragma once

#include "Common/GameComponents/FieldDescriptors/FieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/StructFieldDescriptor.h"

#include <memory>
#include <string>

namespace objects::descriptors {

// A structure maker in the form the item descriptors of structure lists call for an inserted
// element: that element is described exactly as the trees describe an existing one.
template <class T, std::unique_ptr<common::StructFieldDescriptor> (*Make)(T&, std::wstring)>
std::unique_ptr<common::FieldDescriptor> DescribeElement(T& element, const std::wstring& name) {
    return Make(element, name);
}

} // namespace objects::descriptors
