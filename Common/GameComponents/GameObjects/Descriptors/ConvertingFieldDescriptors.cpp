/*
 * Converts desc values between the units they are stored in and those an editor shows. A
 * constructor gives the base class the step and limits, counted in shown units, while ToDisplay
 * and ToStored pass the value to a matching pair of functions in units. The Create functions wrap
 * construction for code that builds trees.
 */
#include "Common/GameComponents/GameObjects/Descriptors/ConvertingFieldDescriptors.h"

#include "Common/GameComponents/GameObjects/Descs/DescUnits.h"

#include <cfloat>
#include <utility>

namespace objects::descriptors {

template <class T>
SpeedFieldDescriptor<T>::SpeedFieldDescriptor(T* data, std::wstring name)
    : common::ConvertedFieldDescriptor<T>(data, std::move(name), 0.1f, -1.0f, FLT_MAX) {}
template <class T>
float SpeedFieldDescriptor<T>::ToDisplay(T stored) const {
    return units::PerTickToPerSecond(stored);
}
template <class T>
T SpeedFieldDescriptor<T>::ToStored(float shown) const {
    return units::PerSecondToPerTick(shown);
}

template <class T>
TimeFieldDescriptor<T>::TimeFieldDescriptor(T* data, std::wstring name)
    : common::ConvertedFieldDescriptor<T>(data, std::move(name), 0.25f, -1.0f, FLT_MAX) {}
template <class T>
float TimeFieldDescriptor<T>::ToDisplay(T stored) const {
    return units::TicksToSeconds(stored);
}
// A positive time that falls between two ticks is stored as the earlier one, so it shows slightly
// less afterwards than was entered.
template <class T>
T TimeFieldDescriptor<T>::ToStored(float shown) const {
    return units::SecondsToTicks(shown);
}

// One step of 0.25 degrees moves the stored value by about 0.00436 radians.
template <class T>
AngleFieldDescriptor<T>::AngleFieldDescriptor(T* data, std::wstring name)
    : common::ConvertedFieldDescriptor<T>(data, std::move(name), 0.25f, -1.0f, FLT_MAX) {}
template <class T>
float AngleFieldDescriptor<T>::ToDisplay(T stored) const {
    return units::RadiansToDegrees(stored);
}
template <class T>
T AngleFieldDescriptor<T>::ToStored(float shown) const {
    return units::DegreesToRadians(shown);
}

// Within 0 to 180 degrees an angle and its cosine match one to one. The cosine falls as the angle
// grows: 1 shows as 0, 0.5 as 60 and -1 as 180.
CosFieldDescriptor::CosFieldDescriptor(float* data, std::wstring name)
    : ConvertedFieldDescriptor(data, std::move(name), 1.0f, 0.0f, 180.0f) {}
float CosFieldDescriptor::ToDisplay(float stored) const {
    return units::CosineToDegrees(stored);
}
float CosFieldDescriptor::ToStored(float shown) const {
    return units::DegreesToCosine(shown);
}

// The member bodies live in this source file and the header declares these instantiations extern,
// so a further value type needs a line in both places or it fails to link.
template class SpeedFieldDescriptor<float>;
template class TimeFieldDescriptor<int>;
template class AngleFieldDescriptor<float>;

std::unique_ptr<SpeedFieldDescriptor<float>> CreateSpeedFieldDescriptor(float* value,
                                                                        std::wstring name) {
    return std::make_unique<SpeedFieldDescriptor<float>>(value, std::move(name));
}

std::unique_ptr<TimeFieldDescriptor<int>> CreateTimeFieldDescriptor(int* value, std::wstring name) {
    return std::make_unique<TimeFieldDescriptor<int>>(value, std::move(name));
}

std::unique_ptr<AngleFieldDescriptor<float>> CreateAngleFieldDescriptor(float* value,
                                                                        std::wstring name) {
    return std::make_unique<AngleFieldDescriptor<float>>(value, std::move(name));
}

std::unique_ptr<CosFieldDescriptor> CreateCosFieldDescriptor(float* value, std::wstring name) {
    return std::make_unique<CosFieldDescriptor>(value, std::move(name));
}

} // namespace objects::descriptors
