/*
 * Holds the settings from which selector controls are built: a drop-down list with two buttons, a
 * common selector part, and two selectors that add entries, colours or texts. A selector holds its
 * list's settings by value, so loading one resource brings the list along. GetType tells the kinds
 * apart at run time, Describe returns a descriptor for a name, and CreateControl makes the window.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Common/GUI/Resources/ButtonResources.h"
#include "Common/GUI/Resources/ControlResource.h"

namespace gui {

// Declared only, since ApplyToList takes the list by reference and needs no definition here.
class SelectorList;

// The drop-down list of a selector, with its scroll buttons.
class SelectorListResource : public ControlResource {
public:
    std::int32_t GetType() const override { return ResourceTypeSelectorList; }
    std::unique_ptr<common::StructFieldDescriptor> Describe(const std::wstring& name) override;
    // Takes the owning selector instead of a parent: the list is a top-level window.
    Window* CreateControl(Window* owner) override;
    // The list steps on an existing list (a selector's own): owner, maximum height, texture
    // rectangle and the two buttons.
    void ApplyToList(SelectorList& list, Window* owner) const;

    std::int32_t MaxHeight = 0;
    ButtonResource UpButton;
    ButtonResource DownButton;

private:
    friend class boost::serialization::access;
    // The body is in the .cpp, so code that includes only this header cannot instantiate it for a
    // further archive type.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The part shared by the colour and text selectors. It has a type and a control of its own, but no
// entries.
class SelectorBaseResource : public ControlResource {
public:
    std::int32_t GetType() const override { return ResourceTypeSelectorBase; }
    std::unique_ptr<common::StructFieldDescriptor> Describe(const std::wstring& name) override;
    // Selectors do not delete themselves when closed: the caller keeps them.
    Window* CreateControl(Window* parent) override;

    // Stored only; no control reads it.
    std::int32_t ItemInterval = 0;
    // Has the same name as the control class, so inside this class and those derived from it the
    // plain name means this field; the class has to be written gui::SelectorList.
    SelectorListResource SelectorList;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class ColorSelectorResource : public SelectorBaseResource {
public:
    struct Item {
        // 0xAARRGGBB.
        std::uint32_t Value = 0;

        // Static, with the item passed in, because Item has no base class whose Describe it could
        // override.
        static std::unique_ptr<common::StructFieldDescriptor> Describe(Item& item,
                                                                       const std::wstring& name);

    private:
        friend class boost::serialization::access;
        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };

    std::int32_t GetType() const override { return ResourceTypeColorSelector; }
    std::unique_ptr<common::StructFieldDescriptor> Describe(const std::wstring& name) override;
    Window* CreateControl(Window* parent) override;

    std::vector<Item> Items;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class TextSelectorResource : public SelectorBaseResource {
public:
    struct Item {
        std::wstring Text;

        static std::unique_ptr<common::StructFieldDescriptor> Describe(Item& item,
                                                                       const std::wstring& name);

    private:
        friend class boost::serialization::access;
        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };

    std::int32_t GetType() const override { return ResourceTypeTextSelector; }
    std::unique_ptr<common::StructFieldDescriptor> Describe(const std::wstring& name) override;
    Window* CreateControl(Window* parent) override;

    std::vector<Item> Items;
    // 0xAARRGGBB.
    std::uint32_t TextColor = 0;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(SelectorListResource)
HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(SelectorBaseResource)
HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(ColorSelectorResource)
HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(TextSelectorResource)

} // namespace gui

// These names stand for the classes in an archive when an object is saved through a base pointer,
// so each must be unique, and changing one makes existing files with it unreadable.
BOOST_CLASS_EXPORT_KEY2(gui::SelectorListResource, "SelectorList")
BOOST_CLASS_EXPORT_KEY2(gui::SelectorBaseResource, "SelectorBase")
BOOST_CLASS_EXPORT_KEY2(gui::ColorSelectorResource, "ColorSelector")
BOOST_CLASS_EXPORT_KEY2(gui::ColorSelectorResource::Item, "ColorItem")
BOOST_CLASS_EXPORT_KEY2(gui::TextSelectorResource, "TextSelector")
BOOST_CLASS_EXPORT_KEY2(gui::TextSelectorResource::Item, "TextItem")
