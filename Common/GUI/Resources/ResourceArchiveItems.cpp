#include "Common/GUI/Resources/ResourceArchiveItems.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GUI/Rect.h"

namespace gui {

namespace {

// Toward zero, as files keep whole pixels. A coordinate beyond the int range (or not a
// number) has no whole-pixel form; it is held at the range's end (NaN as 0) rather than
// left to an undefined conversion.
std::int32_t WholePixels(float value) {
    if (std::isnan(value)) return 0;
    constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
    if (value >= kLimit) return std::numeric_limits<std::int32_t>::max();
    if (value <= -kLimit) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

template <class Archive>
void SerializePixels(Archive& ar, const char* name, float& value) {
    std::int32_t stored = 0;
    if constexpr (Archive::is_saving::value) stored = WholePixels(value);
    ar& boost::serialization::make_nvp(name, stored);
    if constexpr (Archive::is_loading::value) value = static_cast<float>(stored);
}

} // namespace

template <class Archive>
void serialize(Archive& ar, Rect& rect, unsigned int) {
    SerializePixels(ar, "Left", rect.Left);
    SerializePixels(ar, "Top", rect.Top);
    SerializePixels(ar, "Right", rect.Right);
    SerializePixels(ar, "Bottom", rect.Bottom);
}

template <class Archive>
void serialize(Archive& ar, Size& size, unsigned int) {
    SerializePixels(ar, "CX", size.CX);
    SerializePixels(ar, "CY", size.CY);
}

} // namespace gui

HV3_INSTANTIATE_FREE_SERIALIZE(gui::serialize, gui::Rect)
HV3_INSTANTIATE_FREE_SERIALIZE(gui::serialize, gui::Size)
