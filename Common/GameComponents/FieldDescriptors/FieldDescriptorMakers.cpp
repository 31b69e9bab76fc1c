/*
 * Wraps the descriptor constructors in functions that return owning pointers, so trees can build
 * nodes without naming the classes. Names and other strings are taken by value and moved on, while
 * value addresses and item tables are passed as bare pointers and must outlive the descriptor or
 * be rebound.
 */
#include "Common/GameComponents/FieldDescriptors/FieldDescriptorMakers.h"

#include <utility>

namespace common::FieldDescriptorHelper {

std::unique_ptr<TextFieldDescriptor> CreateValueFieldDescriptor(std::wstring* value,
                                                                std::wstring name) {
    return std::make_unique<TextFieldDescriptor>(value, std::move(name));
}

std::unique_ptr<FileFieldDescriptor>
CreateFileFieldDescriptor(std::wstring* value, std::wstring name, std::wstring rootFolder,
                          std::wstring filter, std::wstring initialFolder, int flags) {
    return std::make_unique<FileFieldDescriptor>(value, std::move(name), std::move(rootFolder),
                                                 std::move(filter), std::move(initialFolder),
                                                 flags);
}

std::unique_ptr<EnumFieldDescriptor>
CreateEnumFieldDescriptor(int* value, std::wstring name,
                          const EnumFieldDescriptor::Item* itemsBegin,
                          const EnumFieldDescriptor::Item* itemsEnd) {
    return std::make_unique<EnumFieldDescriptor>(value, std::move(name), itemsBegin, itemsEnd);
}

// Passes pointers into the vector's storage, so adding items to the table later could reallocate
// it and leave the descriptor pointing at freed memory.
std::unique_ptr<EnumFieldDescriptor>
CreateEnumFieldDescriptor(int* value, std::wstring name, const EnumFieldDescriptor::Items& items) {
    return CreateEnumFieldDescriptor(value, std::move(name), items.data(),
                                     items.data() + items.size());
}

std::unique_ptr<BoolFieldDescriptor> CreateBoolFieldDescriptor(bool* value, std::wstring name) {
    return std::make_unique<BoolFieldDescriptor>(value, std::move(name));
}

// The template body is visible only in this source file. Another value type needs its own explicit
// instantiation below and a matching extern declaration in the header, or its callers fail to
// link.
template <class T>
std::unique_ptr<NumericFieldDescriptor<T>>
CreateNumericFieldDescriptor(T* value, std::wstring name, T step, T minimum, T maximum) {
    return std::make_unique<NumericFieldDescriptor<T>>(value, std::move(name), step, minimum,
                                                       maximum);
}
template std::unique_ptr<NumericFieldDescriptor<int>>
CreateNumericFieldDescriptor<int>(int*, std::wstring, int, int, int);
template std::unique_ptr<NumericFieldDescriptor<float>>
CreateNumericFieldDescriptor<float>(float*, std::wstring, float, float, float);

// Four floats in a row are easily swapped without a compile error: the scale comes first, then
// step, minimum and maximum.
std::unique_ptr<ScaledFieldDescriptor> CreateScaledFieldDescriptor(float* value, std::wstring name,
                                                                   float scale, float step,
                                                                   float minimum, float maximum) {
    return std::make_unique<ScaledFieldDescriptor>(value, std::move(name), scale, step, minimum,
                                                   maximum);
}

} // namespace common::FieldDescriptorHelper
