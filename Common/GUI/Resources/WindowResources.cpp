/*
 * Saves and loads windows, icons and dialogs, with most of the care going to ownership: a dialog
 * and its controls travel as pointers, and the archive makes the objects while reading.
 * DialogResource::serialize hands its list to ControlListItem, which has separate save and load
 * paths. SaveDialog and LoadDialog are the entry points for a whole dialog and share one template
 * per direction. Objects made while loading go through AdoptMadeByArchive before a smart pointer
 * or a delete takes them.
 */
#include "Common/GUI/Resources/WindowResources.h"

#include <boost/archive/archive_exception.hpp>

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GUI/Resources/ResourceArchiveItems.h"

namespace gui {

namespace detail {

template <class Archive>
void ControlListItem::save(Archive& ar, const unsigned int) const {
    // Each control is written through a pointer to its base, so the archive records the real class
    // and loading can make the same one. Ownership stays with the list.
    poly::SaveCollection(ar, controls_.size(), [&](std::size_t i) {
        const ControlResource* control = controls_[i].get();
        ar << boost::serialization::make_nvp("item", control);
    });
}

template <class Archive>
void ControlListItem::load(Archive& ar, const unsigned int) {
    // Filled aside and swapped in at the end: a load that fails midway frees the controls read so
    // far and leaves the dialog's list as it was.
    Controls loaded;
    poly::LoadCollection(ar, [&] {
        ControlResource* control = nullptr;
        try {
            ar >> boost::serialization::make_nvp("item", control);
        } catch (...) {
            // The library leaves an object it made but could not fill with the caller.
            if (control != nullptr && AdoptMadeByArchive(control)) delete control;
            throw;
        }
        // A null item, or a pointer that cannot be adopted, ends the load as a conflict, so the
        // finished list has no empty entries.
        if (control == nullptr || !AdoptMadeByArchive(control))
            boost::serialization::throw_exception(boost::archive::archive_exception(
                boost::archive::archive_exception::pointer_conflict));
        loaded.emplace_back(control);
    });
    controls_.swap(loaded);
}

} // namespace detail

template <class Archive>
void GUIResource::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("GUIBaseResource", boost::serialization::base_object<GUIBaseResource>(*this));
    ar& make_nvp("ID", ID);
}

// A texture rectangle of 100 by 20 gives an image of 20 by 20.
Size IconResource::GetImageSize() const {
    // Five looks side by side.
    return Size{TexCoords.Width() * 0.2f, TexCoords.Height()};
}

template <class Archive>
void IconResource::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("GUIResource",
                                       boost::serialization::base_object<GUIResource>(*this));
}

template <class Archive>
void IconListResource::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("GUIResource", boost::serialization::base_object<GUIResource>(*this));
    auto icons = poly::Collection(Icons);
    ar& make_nvp("Icons", icons);
}

DialogResource::DialogResource() = default;
DialogResource::~DialogResource() = default;

namespace {

template <class Archive>
void SaveDialogRoot(Archive& ar, const char* name, const DialogResource& dialog) {
    // Written as a pointer to match LoadDialogRoot, which lets the archive create the object.
    const DialogResource* root = &dialog;
    ar << boost::serialization::make_nvp(name, root);
}

template <class Archive>
std::unique_ptr<DialogResource> LoadDialogRoot(Archive& ar, const char* name) {
    // Starts as null so the handler can tell whether an object had been made before the error.
    DialogResource* root = nullptr;
    try {
        ar >> boost::serialization::make_nvp(name, root);
    } catch (...) {
        // The library leaves an object it made but could not fill with the caller.
        if (root != nullptr && detail::AdoptMadeByArchive(root)) delete root;
        throw;
    }
    // A null root is not an error here, unlike a null control in a list: the caller gets an empty
    // pointer and has to check for it.
    if (root != nullptr) detail::AdoptMadeByArchive(root);
    return std::unique_ptr<DialogResource>(root);
}

} // namespace

void SaveDialog(poly::XmlOArchive& ar, const char* name, const DialogResource& dialog) {
    SaveDialogRoot(ar, name, dialog);
}

void SaveDialog(poly::BinaryOArchive& ar, const char* name, const DialogResource& dialog) {
    SaveDialogRoot(ar, name, dialog);
}

std::unique_ptr<DialogResource> LoadDialog(poly::XmlIArchive& ar, const char* name) {
    return LoadDialogRoot(ar, name);
}

std::unique_ptr<DialogResource> LoadDialog(poly::BinaryIArchive& ar, const char* name) {
    return LoadDialogRoot(ar, name);
}

template <class Archive>
void DialogResource::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("GUIResource", boost::serialization::base_object<GUIResource>(*this));
    detail::ControlListItem controls(Controls);
    ar& make_nvp("Controls", controls);
}

} // namespace gui

HV3_INSTANTIATE_SERIALIZE(gui::GUIResource)
HV3_INSTANTIATE_SERIALIZE(gui::IconResource)
HV3_INSTANTIATE_SERIALIZE(gui::IconListResource)
HV3_INSTANTIATE_SERIALIZE(gui::DialogResource)
