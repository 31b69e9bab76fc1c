/*
 * Stores a control as its whole base part followed by the control id and the tooltip id, for the
 * archives the closing macro instantiates.
 */
#include "Common/GUI/Resources/ControlResource.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace gui {

template <class Archive>
void ControlResource::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("GUIBaseResource", boost::serialization::base_object<GUIBaseResource>(*this));
    ar& make_nvp("ControlId", ControlId);
    ar& make_nvp("ToolTipId", ToolTipId);
}

} // namespace gui

HV3_INSTANTIATE_SERIALIZE(gui::ControlResource)
