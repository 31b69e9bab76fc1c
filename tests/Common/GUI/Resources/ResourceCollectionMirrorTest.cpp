// The GUI resources whose collections are written by the archives' collection items and loops,
// against mirrors holding the standard containers (and the fixed array) the serialization
// library writes itself. Each mirror derives from its resource: one object is written twice, as
// the resource and as its mirror.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/vector.hpp>

#include "../../BaseComponents/Archives/CollectionMirrors.h"
#include "Common/GUI/GuiArchiveTypes.h"
#include "Common/GUI/Resources/ButtonResources.h"
#include "Common/GUI/Resources/PictureResources.h"
#include "Common/GUI/Resources/SelectorResources.h"
#include "Common/GUI/Resources/WindowResources.h"

namespace resource_mirrors {

using boost::serialization::base_object;
using boost::serialization::make_nvp;

// Writes each GUI resource twice, once through its own serialize and once through a mirror's, and
// expects the same output. A mirror derives from the resource, copies its collection into a local
// standard container or plain array and hands that to the library. Through Part it writes the base
// class above the resource, since going through the resource itself would run the very code being
// checked. Part returns a name-value pair that points into the given object, so it is good only
// while that object lives. The test fills a mirror, then passes it both as a const reference to
// its resource and as itself.
template <class Base, class Derived>
decltype(auto) Part(const char* name, Derived& resource) {
    return make_nvp(name, base_object<Base>(resource));
}

// Collection values flow one way in the mirrors, from the members into locals, so a mirror's
// serialize serves for writing only. On loading, what was read would be lost with the locals.
struct MirrorButton : gui::ButtonResource {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        // The library writes a plain array as a count followed by the elements. TextColor may hold
        // at most five colours, because std::copy does not check the room in this array.
        render::ColorValue colors[5];
        std::copy(TextColor.begin(), TextColor.end(), colors);
        ar& Part<gui::ControlResource>("ControlResource", *this);
        ar& make_nvp("Caption", Caption);
        ar& make_nvp("TextColor", colors);
    }
};

struct MirrorMultiButton : gui::MultiButtonResource {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        // The order, base first and then the items, shows in the bytes of any archive; the name
        // "Items" shows only where names are stored, as in XML.
        std::vector<Item> items = Items;
        ar& Part<gui::ControlResource>("ControlResource", *this);
        ar& make_nvp("Items", items);
    }
};

struct MirrorCheckControl : gui::CheckControlResource {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        std::vector<Item> items = Items;
        ar& Part<gui::ControlResource>("ControlResource", *this);
        // The name is the singular "Item" although the member is Items. Changing it to fit the
        // member would change the XML tag.
        ar& make_nvp("Item", items);
        ar& make_nvp("CoordsMixed", CoordsMixed);
    }
};

struct MirrorCompositePicture : gui::CompositePictureResource {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        std::vector<gui::PictureResource> parts = List;
        ar& Part<gui::ControlResource>("ControlResource", *this);
        ar& make_nvp("List", parts);
    }
};

struct MirrorColorSelector : gui::ColorSelectorResource {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        std::vector<Item> items = Items;
        // Selectors go through SelectorBaseResource. Naming ControlResource here instead would
        // leave out whatever the selector base writes itself.
        ar& Part<gui::SelectorBaseResource>("SelectorBaseResource", *this);
        ar& make_nvp("Items", items);
    }
};

struct MirrorTextSelector : gui::TextSelectorResource {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        std::vector<Item> items = Items;
        ar& Part<gui::SelectorBaseResource>("SelectorBaseResource", *this);
        ar& make_nvp("Items", items);
        ar& make_nvp("TextColor", TextColor);
    }
};

struct MirrorIconList : gui::IconListResource {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        std::vector<gui::IconResource> icons = Icons;
        ar& Part<gui::GUIResource>("GUIResource", *this);
        ar& make_nvp("Icons", icons);
    }
};

// The dialog's controls as the library's vector of polymorphic pointers.
struct MirrorDialog : gui::DialogResource {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        // The vector borrows the pointers; the dialog's unique_ptrs keep ownership, so the
        // controls outlive this write. Order is kept, and an empty entry would be written as a
        // null pointer.
        std::vector<const gui::ControlResource*> controls;
        for (const auto& control : Controls)
            controls.push_back(control.get());
        ar& Part<gui::GUIResource>("GUIResource", *this);
        // The element type is the base pointer, but the library looks up each control's actual
        // class and writes that, so derived classes must be registered beforehand.
        ar& make_nvp("Controls", controls);
    }
};

} // namespace resource_mirrors

// The resources are written through pointers in dialogs, so the library tracks them; their
// mirrors, written only here, are told to.
BOOST_CLASS_TRACKING(resource_mirrors::MirrorButton, boost::serialization::track_always)
BOOST_CLASS_TRACKING(resource_mirrors::MirrorMultiButton, boost::serialization::track_always)
BOOST_CLASS_TRACKING(resource_mirrors::MirrorCheckControl, boost::serialization::track_always)
BOOST_CLASS_TRACKING(resource_mirrors::MirrorCompositePicture, boost::serialization::track_always)
BOOST_CLASS_TRACKING(resource_mirrors::MirrorColorSelector, boost::serialization::track_always)
BOOST_CLASS_TRACKING(resource_mirrors::MirrorTextSelector, boost::serialization::track_always)
BOOST_CLASS_TRACKING(resource_mirrors::MirrorIconList, boost::serialization::track_always)
BOOST_CLASS_TRACKING(resource_mirrors::MirrorDialog, boost::serialization::track_always)

namespace {

using mirror_testing::ExpectMirrorBytes;
using namespace resource_mirrors;

TEST(ResourceCollectionMirror, EveryResourceWritesItsCollectionsAsTheLibrary) {
    // Must come before the first write: the dialog case below writes labels and a check control
    // through ControlResource pointers, which the library can do only for classes it knows.
    gui::RegisterArchiveTypes();
    {
        // All the cases share one helper, so the trace is what names the resource in a failure
        // message. It lasts until the end of its block.
        SCOPED_TRACE("ButtonResource");
        MirrorButton button;
        button.Caption = L"OK";
        // Only index 2 of the five colours is set. The others may hold any default, as both writes
        // read the same object.
        button.TextColor[2] = render::ColorValue(0.0f, 1.0f, 0.0f, 1.0f);
        // The library writes an object passed by reference as its static type, so the cast selects
        // the resource's serialize and the plain argument the mirror's.
        ExpectMirrorBytes("Button", static_cast<const gui::ButtonResource&>(button), button);
    }
    {
        SCOPED_TRACE("MultiButtonResource");
        MirrorMultiButton buttons;
        buttons.Items.resize(2);
        buttons.Items[1].Id = 4;
        buttons.Items[1].ToolTip = 12;
        ExpectMirrorBytes("MultiButton", static_cast<const gui::MultiButtonResource&>(buttons),
                          buttons);
    }
    {
        SCOPED_TRACE("CheckControlResource");
        MirrorCheckControl check;
        check.Items.resize(2);
        check.Items[0].ToolTip = 3;
        ExpectMirrorBytes("CheckControl", static_cast<const gui::CheckControlResource&>(check),
                          check);
    }
    {
        SCOPED_TRACE("CompositePictureResource");
        MirrorCompositePicture picture;
        picture.List.resize(3);
        ExpectMirrorBytes("Picture", static_cast<const gui::CompositePictureResource&>(picture),
                          picture);
    }
    {
        SCOPED_TRACE("ColorSelectorResource");
        MirrorColorSelector selector;
        selector.Items.resize(2);
        ExpectMirrorBytes("Selector", static_cast<const gui::ColorSelectorResource&>(selector),
                          selector);
    }
    {
        SCOPED_TRACE("TextSelectorResource");
        MirrorTextSelector selector;
        selector.Items.resize(2);
        selector.Items[1].Text = L"Hard";
        selector.TextColor = 0xFF102030;
        ExpectMirrorBytes("Selector", static_cast<const gui::TextSelectorResource&>(selector),
                          selector);
    }
    {
        SCOPED_TRACE("IconListResource");
        MirrorIconList icons;
        icons.Icons.resize(2);
        ExpectMirrorBytes("Icons", static_cast<const gui::IconListResource&>(icons), icons);
    }
    {
        SCOPED_TRACE("DialogResource");
        MirrorDialog dialog;
        // Two labels around a check control make one class come up again after another, so the
        // second label is written as a class the archive has already met.
        dialog.Controls.push_back(std::make_unique<gui::LabelResource>());
        dialog.Controls.push_back(std::make_unique<gui::CheckControlResource>());
        dialog.Controls.push_back(std::make_unique<gui::LabelResource>());
        ExpectMirrorBytes("Dialog", static_cast<const gui::DialogResource&>(dialog), dialog);
    }
}

} // namespace
