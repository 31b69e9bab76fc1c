/*
 * Saves and loads the selector resources and their entries, with one function serving both
 * directions. A colour or text selector passes its SelectorBaseResource part first, which in turn
 * passes ControlResource, and then adds its own entries. The drop-down list and its two buttons
 * are nested by value, so they go in whole.
 */
#include "Common/GUI/Resources/SelectorResources.h"

#include <boost/serialization/string.hpp>

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GUI/Resources/ResourceArchiveItems.h"

namespace gui {

template <class Archive>
void SelectorListResource::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& detail::BasePart<ControlResource>("ControlResource", *this);
    ar& make_nvp("MaxHeight", MaxHeight);
    ar& make_nvp("UpButton", UpButton);
    ar& make_nvp("DownButton", DownButton);
}

template <class Archive>
void SelectorBaseResource::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& detail::BasePart<ControlResource>("ControlResource", *this);
    ar& make_nvp("ItemInterval", ItemInterval);
    // Brings the list's height and both buttons into the archive of each selector built on this
    // part.
    ar& make_nvp("SelectorList", SelectorList);
}

template <class Archive>
void ColorSelectorResource::Item::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("Value", Value);
}

template <class Archive>
void ColorSelectorResource::serialize(Archive& ar, const unsigned int) {
    ar& detail::BasePart<SelectorBaseResource>("SelectorBaseResource", *this);
    // The wrapper sits in a local because make_nvp takes a non-const reference; loading fills
    // Items through it.
    auto items = poly::Collection(Items);
    ar& boost::serialization::make_nvp("Items", items);
}

template <class Archive>
void TextSelectorResource::Item::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("Text", Text);
}

template <class Archive>
void TextSelectorResource::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& detail::BasePart<SelectorBaseResource>("SelectorBaseResource", *this);
    auto items = poly::Collection(Items);
    ar& make_nvp("Items", items);
    // Follows the items, and reading expects it there too: moving this line would change the
    // format.
    ar& make_nvp("TextColor", TextColor);
}

} // namespace gui

HV3_INSTANTIATE_SERIALIZE(gui::SelectorListResource)
HV3_INSTANTIATE_SERIALIZE(gui::SelectorBaseResource)
HV3_INSTANTIATE_SERIALIZE(gui::ColorSelectorResource::Item)
HV3_INSTANTIATE_SERIALIZE(gui::ColorSelectorResource)
HV3_INSTANTIATE_SERIALIZE(gui::TextSelectorResource::Item)
HV3_INSTANTIATE_SERIALIZE(gui::TextSelectorResource)
