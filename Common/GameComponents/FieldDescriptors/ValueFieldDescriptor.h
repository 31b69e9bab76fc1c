#pragma once

#include "Common/GameComponents/FieldDescriptors/FieldDescriptor.h"

#include <string>
#include <utility>

namespace common {

// A descriptor of one value of type T. The plain form shows the stored value as it is;
// converting descriptors override GetValue/SetValue and keep the shown value in a cache
// of their own, which is why GetValue hands out a pointer rather than a copy.
template <class T, int KindCode>
class ValueFieldDescriptor : public FieldDescriptor {
public:
    using value_type = T;

    ValueFieldDescriptor(T* data, std::wstring name)
        : FieldDescriptor(data, KindCode, std::move(name)) {}

    virtual const T* GetValue() { return static_cast<const T*>(GetData()); }
    virtual void SetValue(const T* value) { *static_cast<T*>(GetData()) = *value; }

protected:
    // Marks a data address that holds something other than a T (ticks shown as seconds, a
    // bool shown as 0 or 1): such a descriptor overrides both GetValue and SetValue.
    struct ConvertedStorage {};

    ValueFieldDescriptor(void* data, std::wstring name, ConvertedStorage)
        : FieldDescriptor(data, KindCode, std::move(name)) {}
};

// The descriptor of a text field.
using TextFieldDescriptor = ValueFieldDescriptor<std::wstring, FieldDescriptor::Text>;

} // namespace common
