/*
 * Stores list boxes, edit boxes and combo boxes as nested items, each starting with the part of
 * the class it derives from. A combo box thus holds an edit-box part, which holds the control
 * part, and then a complete list box and button of its own. The same statements save and load, so
 * their order is the order in the file.
 */
#include "Common/GUI/Resources/ListResources.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GUI/Resources/ResourceArchiveItems.h"

namespace gui {

template <class Archive>
void ListBoxResource::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& detail::BasePart<ControlResource>("ControlResource", *this);
    ar& make_nvp("Scroll", Scroll);
    ar& make_nvp("ScrollH", ScrollH);
    ar& make_nvp("Coords", Coords);
    // One member under two names: both are written, and loading keeps the later one.
    ar& make_nvp("MaxHeight", MaxSize);
    ar& make_nvp("MaxSize", MaxSize);
    ar& make_nvp("TextColor", TextColor);
    ar& make_nvp("SelectionColor", SelectionColor);
    ar& make_nvp("FocusColor", FocusColor);
    ar& make_nvp("SelectTextColor", SelectTextColor);
    ar& make_nvp("ItemInterval", ItemInterval);
}

template <class Archive>
void EditBoxResource::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& detail::BasePart<ControlResource>("ControlResource", *this);
    ar& make_nvp("SelTextColor", SelTextColor);
    ar& make_nvp("TextColor", TextColor);
    ar& make_nvp("SelBkColor", SelBkColor);
}

ComboBoxResource::ComboBoxResource() {
    // Set here for resources built in code; a loaded list box brings its own ControlId in its
    // control part and overwrites this one.
    ListBox.ControlId = kListId;
    Button.ControlId = kButtonId;
}

template <class Archive>
void ComboBoxResource::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& detail::BasePart<EditBoxResource>("EditBoxResource", *this);
    ar& make_nvp("ListBox", ListBox);
    ar& make_nvp("Button", Button);
}

} // namespace gui

HV3_INSTANTIATE_SERIALIZE(gui::ListBoxResource)
HV3_INSTANTIATE_SERIALIZE(gui::EditBoxResource)
HV3_INSTANTIATE_SERIALIZE(gui::ComboBoxResource)
