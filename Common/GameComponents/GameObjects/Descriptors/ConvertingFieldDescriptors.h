#pragma once

#include "Common/GameComponents/FieldDescriptors/NumericFieldDescriptor.h"

#include <memory>
#include <string>

// Descriptors of desc values held in game units and shown in editor units, converting through
// the same functions as desc files and Lua tables (DescUnits.h): speeds per tick shown per
// second, ticks shown as seconds, radians shown as degrees, a cosine shown as its angle.
namespace objects::descriptors {

// A speed held per game tick, shown per second: step 0.1, from -1 up.
template <class T>
class SpeedFieldDescriptor : public common::ConvertedFieldDescriptor<T> {
public:
    SpeedFieldDescriptor(T* data, std::wstring name);

protected:
    float ToDisplay(T stored) const override;
    T ToStored(float shown) const override;
};

// A time held in game ticks, shown in seconds: step 0.25, from -1 up. Seconds become ticks
// truncated toward zero.
template <class T>
class TimeFieldDescriptor : public common::ConvertedFieldDescriptor<T> {
public:
    TimeFieldDescriptor(T* data, std::wstring name);

protected:
    float ToDisplay(T stored) const override;
    T ToStored(float shown) const override;
};

// An angle held in radians, shown in degrees: step 0.25, from -1 up.
template <class T>
class AngleFieldDescriptor : public common::ConvertedFieldDescriptor<T> {
public:
    AngleFieldDescriptor(T* data, std::wstring name);

protected:
    float ToDisplay(T stored) const override;
    T ToStored(float shown) const override;
};

// A cosine shown as its angle in degrees, 0 to 180 by 1. A cosine outside -1..1 shows as
// not a number.
class CosFieldDescriptor : public common::ConvertedFieldDescriptor<float> {
public:
    CosFieldDescriptor(float* data, std::wstring name);

protected:
    float ToDisplay(float stored) const override;
    float ToStored(float shown) const override;
};

extern template class SpeedFieldDescriptor<float>;
extern template class TimeFieldDescriptor<int>;
extern template class AngleFieldDescriptor<float>;

std::unique_ptr<SpeedFieldDescriptor<float>> CreateSpeedFieldDescriptor(float* value,
                                                                        std::wstring name);
std::unique_ptr<TimeFieldDescriptor<int>> CreateTimeFieldDescriptor(int* value, std::wstring name);
std::unique_ptr<AngleFieldDescriptor<float>> CreateAngleFieldDescriptor(float* value,
                                                                        std::wstring name);
// Not a maker of the trees' own (they construct the descriptor), but the same in one call.
std::unique_ptr<CosFieldDescriptor> CreateCosFieldDescriptor(float* value, std::wstring name);

} // namespace objects::descriptors
