#pragma once

#include "Common/GameComponents/FieldDescriptors/ArrayFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/EnumFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/FileFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/ItemDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/NumericFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/ScaledFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/ValueFieldDescriptor.h"

#include <memory>
#include <string>
#include <vector>

// The makers with which trees create their value descriptors: each returns a new descriptor
// over the value at the given address; the caller owns it.
namespace common::FieldDescriptorHelper {

std::unique_ptr<TextFieldDescriptor> CreateValueFieldDescriptor(std::wstring* value,
                                                                std::wstring name);

std::unique_ptr<FileFieldDescriptor>
CreateFileFieldDescriptor(std::wstring* value, std::wstring name, std::wstring rootFolder,
                          std::wstring filter, std::wstring initialFolder, int flags);

std::unique_ptr<EnumFieldDescriptor>
CreateEnumFieldDescriptor(int* value, std::wstring name,
                          const EnumFieldDescriptor::Item* itemsBegin,
                          const EnumFieldDescriptor::Item* itemsEnd);
// The same over a whole table, which must live as long as the descriptor.
std::unique_ptr<EnumFieldDescriptor>
CreateEnumFieldDescriptor(int* value, std::wstring name, const EnumFieldDescriptor::Items& items);

std::unique_ptr<BoolFieldDescriptor> CreateBoolFieldDescriptor(bool* value, std::wstring name);

template <class T>
std::unique_ptr<NumericFieldDescriptor<T>>
CreateNumericFieldDescriptor(T* value, std::wstring name, T step, T minimum, T maximum);
extern template std::unique_ptr<NumericFieldDescriptor<int>>
CreateNumericFieldDescriptor<int>(int*, std::wstring, int, int, int);
extern template std::unique_ptr<NumericFieldDescriptor<float>>
CreateNumericFieldDescriptor<float>(float*, std::wstring, float, float, float);

std::unique_ptr<ScaledFieldDescriptor> CreateScaledFieldDescriptor(float* value, std::wstring name,
                                                                   float scale, float step,
                                                                   float minimum, float maximum);

// An array over a std::vector with one child per element, in element order, each made by
// `makeElement` (element) -> descriptor of that element.
template <class T, class MakeElement>
std::unique_ptr<ArrayFieldDescriptor>
CreateArrayFieldDescriptor(std::vector<T>& list, std::wstring name, std::wstring itemName,
                           const ItemDescriptor& items, int flags, MakeElement makeElement) {
    auto array = std::make_unique<ArrayFieldDescriptor>(&list, std::move(name), std::move(itemName),
                                                        &items, flags);
    for (T& element : list)
        array->AddField(makeElement(element));
    return array;
}

} // namespace common::FieldDescriptorHelper
