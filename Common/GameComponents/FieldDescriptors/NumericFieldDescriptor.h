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
    using Base = ValueFieldDescriptor<T, KindCode>;

public:
    NumericFieldDescriptor(T* data, std::wstring name, T step, T minimum, T maximum)
        : Base(data, std::move(name)), step_(step), minimum_(minimum), maximum_(maximum) {}

    T GetStep() const { return step_; }
    T GetMinimum() const { return minimum_; }
    T GetMaximum() const { return maximum_; }

protected:
    using typename Base::ConvertedStorage;

    NumericFieldDescriptor(void* data, std::wstring name, T step, T minimum, T maximum,
                           ConvertedStorage converted)
        : Base(data, std::move(name), converted), step_(step), minimum_(minimum),
          maximum_(maximum) {}

private:
    T step_;
    T minimum_;
    T maximum_;
};

// A number stored in one unit and shown in another (ticks as seconds, radians as degrees):
// the editor sees a float in display units. GetValue converts the stored value into a cache
// and returns the cache; SetValue converts back and stores.
template <class Stored>
class ConvertedFieldDescriptor : public NumericFieldDescriptor<float> {
public:
    const float* GetValue() final {
        shown_ = ToDisplay(*static_cast<const Stored*>(GetData()));
        return &shown_;
    }
    void SetValue(const float* value) final { *static_cast<Stored*>(GetData()) = ToStored(*value); }

protected:
    ConvertedFieldDescriptor(Stored* data, std::wstring name, float step, float minimum,
                             float maximum)
        : NumericFieldDescriptor<float>(data, std::move(name), step, minimum, maximum,
                                        ConvertedStorage{}) {}

    virtual float ToDisplay(Stored stored) const = 0;
    virtual Stored ToStored(float shown) const = 0;

private:
    float shown_ = 0.0f;
};

} // namespace common
