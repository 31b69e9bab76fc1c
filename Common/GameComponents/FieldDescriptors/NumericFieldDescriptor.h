#pragma once

#include "Common/GameComponents/FieldDescriptors/ValueFieldDescriptor.h"

#include <string>
#include <utility>

namespace common {

// The kind code of a number of type T: ints are integers, floats are reals.
template <class T>
struct NumericKind;
template <>
struct NumericKind<int> {
    static constexpr int value = FieldDescriptor::Integer;
};
template <>
struct NumericKind<float> {
    static constexpr int value = FieldDescriptor::Real;
};

// A number with the step, minimum and maximum an editor offers, all in display units.
// Nothing checks a value against them: they are information for the editor.
template <class T, int KindCode = NumericKind<T>::value>
class NumericFieldDescriptor : public ValueFieldDescriptor<T, KindCode> {
public:
    NumericFieldDescriptor(T* data, std::wstring name, T step, T minimum, T maximum)
        : ValueFieldDescriptor<T, KindCode>(data, std::move(name)), step_(step), minimum_(minimum),
          maximum_(maximum) {}

    T GetStep() const { return step_; }
    T GetMinimum() const { return minimum_; }
    T GetMaximum() const { return maximum_; }

private:
    T step_;
    T minimum_;
    T maximum_;
};

} // namespace common
