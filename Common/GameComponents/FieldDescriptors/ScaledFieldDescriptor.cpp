/*
 * Does the arithmetic behind ConvertedFieldDescriptor's GetValue and SetValue: with a scale of
 * 0.01, a stored 0.25 is shown as 25, and an entered 25 is stored as 0.25.
 */
#include "Common/GameComponents/FieldDescriptors/ScaledFieldDescriptor.h"

#include <utility>

namespace common {

ScaledFieldDescriptor::ScaledFieldDescriptor(float* data, std::wstring name, float scale,
                                             float step, float minimum, float maximum)
    : ConvertedFieldDescriptor(data, std::move(name), step, minimum, maximum), scale_(scale) {}

float ScaledFieldDescriptor::ToDisplay(float stored) const {
    // The scale must not be 0.
    return stored / scale_;
}

float ScaledFieldDescriptor::ToStored(float shown) const {
    return scale_ * shown;
}

} // namespace common
