#pragma once

// Serialization helpers of the desc classes. Included only by the .cpp files that define
// the serialize routines, so the archive templates stay out of the headers.

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/GameComponents/GameObjects/Descs/DescUnits.h"

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

namespace objects::desc_serialization {

template <class Archive>
constexpr bool IsSaving = Archive::is_saving::value;

template <class Archive, class T>
void Item(Archive& ar, const char* name, T& value) {
    ar& boost::serialization::make_nvp(name, value);
}

// A float item whose stored value is a conversion of the held one: converted on the fly
// when written, converted back right after it is read.
template <class Archive, class Held, class ToFile, class FromFile>
void ConvertedItem(Archive& ar, const char* name, Held& held, ToFile toFile, FromFile fromFile) {
    if constexpr (IsSaving<Archive>) {
        float stored = toFile(held);
        ar& boost::serialization::make_nvp(name, stored);
    } else {
        float stored = 0.0f;
        ar& boost::serialization::make_nvp(name, stored);
        held = fromFile(stored);
    }
}

// A wide string in memory stored as a narrow one, in the ANSI code page (a character it
// cannot hold is written as '?').
template <class Archive>
void NarrowItem(Archive& ar, const char* name, std::wstring& held) {
    if constexpr (IsSaving<Archive>) {
        std::string stored = common::ToAnsi(held);
        ar& boost::serialization::make_nvp(name, stored);
    } else {
        std::string stored;
        ar& boost::serialization::make_nvp(name, stored);
        held = common::FromAnsi(stored);
    }
}

// Whole ticks in memory, seconds in the file.
template <class Archive>
void TicksItem(Archive& ar, const char* name, int& ticks) {
    ConvertedItem(
        ar, name, ticks, [](int t) { return units::TicksToSeconds(t); },
        [](float s) { return units::SecondsToTicks(s); });
}

// Per tick in memory, per second in the file.
template <class Archive>
void RateItem(Archive& ar, const char* name, float& perTick) {
    ConvertedItem(ar, name, perTick, units::PerTickToPerSecond, units::PerSecondToPerTick);
}

// Radians in memory, degrees in the file.
template <class Archive>
void AngleItem(Archive& ar, const char* name, float& radians) {
    ConvertedItem(ar, name, radians, units::RadiansToDegrees, units::DegreesToRadians);
}

// Radians in memory, degrees in the file, a negative angle kept as the marker -1.
template <class Archive>
void MarkedAngleItem(Archive& ar, const char* name, float& radians) {
    ConvertedItem(ar, name, radians, units::MarkedAngleToDegrees, units::MarkedAngleToRadians);
}

} // namespace objects::desc_serialization
