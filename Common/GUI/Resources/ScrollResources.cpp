/*
 * Saves and loads the scroll list, slider and scroll bar resources through one two-way function
 * per class, which passes the ControlResource part first and then the class's own fields by name,
 * so the order of the lines is the order in the archive.
 */
#include "Common/GUI/Resources/ScrollResources.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GUI/Resources/ResourceArchiveItems.h"

namespace gui {

template <class Archive>
void ScrollListResource::serialize(Archive& ar, const unsigned int) {
    ar& detail::BasePart<ControlResource>("ControlResource", *this);
    // Needs a name of its own, since make_nvp takes a non-const reference and cannot bind to a
    // temporary.
    detail::ColorArrayItem colors(TextColor);
    ar& boost::serialization::make_nvp("TextColor", colors);
}

template <class Archive>
void SliderResource::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& detail::BasePart<ControlResource>("ControlResource", *this);
    ar& make_nvp("LineTextCoords", LineTextCoords);
    ar& make_nvp("ThumbTextCoords", ThumbTextCoords);
}

template <class Archive>
void ScrollBarResource::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& detail::BasePart<ControlResource>("ControlResource", *this);
    ar& make_nvp("TextCoordsButton", TextCoordsButton);
    ar& make_nvp("TextCoordsThumb", TextCoordsThumb);
    ar& make_nvp("TextCoordsTrack", TextCoordsTrack);
}

} // namespace gui

HV3_INSTANTIATE_SERIALIZE(gui::ScrollListResource)
HV3_INSTANTIATE_SERIALIZE(gui::SliderResource)
HV3_INSTANTIATE_SERIALIZE(gui::ScrollBarResource)
