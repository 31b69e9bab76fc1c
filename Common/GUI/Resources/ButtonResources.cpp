/*
 * Defines how the button resources are read from and written to archives, and how large one look
 * of a push button is. Each control resource handles its ControlResource part first and then its
 * own fields, and the two kinds with item lists pass them through a collection wrapper that relies
 * on the items' own serialize.
 */
#include "Common/GUI/Resources/ButtonResources.h"

#include <boost/serialization/string.hpp>

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GUI/Resources/ResourceArchiveItems.h"

namespace gui {

// A texture rectangle of 160 by 24 gives a look of 32 by 24.
Size ButtonResource::GetImageSize() const {
    // Five looks side by side.
    return Size{TexCoords.Width() * 0.2f, TexCoords.Height()};
}

// The same body serves saving and loading, so the order of these lines is the order of the data,
// and changing it affects existing files.
template <class Archive>
void ButtonResource::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& detail::BasePart<ControlResource>("ControlResource", *this);
    ar& make_nvp("Caption", Caption);
    // The wrapper needs a name because make_nvp takes a non-const reference, which a temporary
    // cannot bind to.
    detail::ColorArrayItem colors(TextColor);
    ar& make_nvp("TextColor", colors);
}

template <class Archive>
void MultiButtonResource::Item::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("Id", Id);
    ar& make_nvp("Coords", Coords);
    ar& make_nvp("ToolTip", ToolTip);
}

template <class Archive>
void MultiButtonResource::serialize(Archive& ar, const unsigned int) {
    ar& detail::BasePart<ControlResource>("ControlResource", *this);
    auto items = poly::Collection(Items);
    ar& boost::serialization::make_nvp("Items", items);
}

template <class Archive>
void CheckControlResource::Item::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("Coords", Coords);
    ar& make_nvp("ToolTip", ToolTip);
}

template <class Archive>
void CheckControlResource::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& detail::BasePart<ControlResource>("ControlResource", *this);
    auto items = poly::Collection(Items);
    ar& make_nvp("Item", items);
    ar& make_nvp("CoordsMixed", CoordsMixed);
}

} // namespace gui

// The serialize templates are defined in this source file, so each type has to be instantiated
// here for other files to link against it.
HV3_INSTANTIATE_SERIALIZE(gui::ButtonResource)
HV3_INSTANTIATE_SERIALIZE(gui::MultiButtonResource::Item)
HV3_INSTANTIATE_SERIALIZE(gui::MultiButtonResource)
HV3_INSTANTIATE_SERIALIZE(gui::CheckControlResource::Item)
HV3_INSTANTIATE_SERIALIZE(gui::CheckControlResource)
