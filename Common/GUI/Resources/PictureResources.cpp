/*
 * Stores pictures, composites and labels, each beginning with its control part. A picture has
 * nothing more, a composite adds its parts as a collection and a label adds its caption and
 * colour. The same statements save and load, so their order is the file's order.
 */
#include "Common/GUI/Resources/PictureResources.h"

#include <boost/serialization/string.hpp>

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GUI/Resources/ResourceArchiveItems.h"

namespace gui {

template <class Archive>
void PictureResource::serialize(Archive& ar, const unsigned int) {
    ar& detail::BasePart<ControlResource>("ControlResource", *this);
}

template <class Archive>
void CompositePictureResource::serialize(Archive& ar, const unsigned int) {
    ar& detail::BasePart<ControlResource>("ControlResource", *this);
    // make_nvp takes a reference, so the collection wrapper needs a name.
    auto parts = poly::Collection(List);
    ar& boost::serialization::make_nvp("List", parts);
}

template <class Archive>
void LabelResource::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& detail::BasePart<ControlResource>("ControlResource", *this);
    ar& make_nvp("Caption", Caption);
    ar& make_nvp("Color", Color);
}

} // namespace gui

HV3_INSTANTIATE_SERIALIZE(gui::PictureResource)
HV3_INSTANTIATE_SERIALIZE(gui::CompositePictureResource)
HV3_INSTANTIATE_SERIALIZE(gui::LabelResource)
