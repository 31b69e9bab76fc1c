/*
 * Stores a progress bar as its control part followed by its offsets, its two texture rectangles
 * and its kind.
 */
#include "Common/GUI/Resources/ProgressBarResource.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GUI/Resources/ResourceArchiveItems.h"

namespace gui {

template <class Archive>
void ProgressBarResource::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& detail::BasePart<ControlResource>("ControlResource", *this);
    ar& make_nvp("OffsetX", OffsetX);
    ar& make_nvp("OffsetY", OffsetY);
    ar& make_nvp("BarCoords", BarCoords);
    ar& make_nvp("Coords", Coords);
    // Kept as a plain number and not checked here; CreateControl refuses an unknown kind.
    ar& make_nvp("ProgressType", ProgressType);
}

} // namespace gui

HV3_INSTANTIATE_SERIALIZE(gui::ProgressBarResource)
