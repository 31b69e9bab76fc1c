#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Common/Engine/ColorValue.h"
#include "Common/GUI/Resources/ButtonResources.h"
#include "Common/GUI/Resources/ControlResource.h"
#include "Common/GUI/Resources/ScrollResources.h"

namespace gui {

class ListBox;

class ListBoxResource : public ControlResource {
public:
    std::int32_t GetType() const override { return ResourceTypeListBox; }
    std::unique_ptr<common::StructFieldDescriptor> Describe(const std::wstring& name) override;
    Window* CreateControl(Window* parent) override;
    // The list-box steps on a list box that is a part of a bigger control (which holds it),
    // without the item interval: the list keeps its own.
    void ApplyToListBox(ListBox& listBox, Window* parent) const;

    // The vertical and the horizontal bar.
    ScrollBarResource Scroll;
    ScrollBarResource ScrollH;
    // Pixel rectangle of the list image in the texture.
    Rect Coords;
    // Files hold it twice, as "MaxHeight" and then "MaxSize"; the second is the one kept.
    Size MaxSize;
    render::ColorValue TextColor;
    render::ColorValue SelectionColor;
    render::ColorValue FocusColor;
    render::ColorValue SelectTextColor;
    // Space between items in pixels.
    std::int32_t ItemInterval = 0;

private:
    // Texture rectangle, maximum size and colours; then the bars and their placing.
    void ApplyListLook(ListBox& listBox) const;
    void ApplyBars(ListBox& listBox) const;

    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class EditBoxResource : public ControlResource {
public:
    std::int32_t GetType() const override { return ResourceTypeEditBox; }
    std::unique_ptr<common::StructFieldDescriptor> Describe(const std::wstring& name) override;
    Window* CreateControl(Window* parent) override;

    render::ColorValue SelTextColor;
    render::ColorValue TextColor;
    render::ColorValue SelBkColor;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// An edit field (the edit-box part) with a drop-down list and the button that drops it.
class ComboBoxResource : public EditBoxResource {
public:
    // The combo box knows its button and list by these ids.
    static constexpr std::uint32_t kButtonId = 4;
    static constexpr std::uint32_t kListId = 6;

    ComboBoxResource();

    std::int32_t GetType() const override { return ResourceTypeComboBox; }
    std::unique_ptr<common::StructFieldDescriptor> Describe(const std::wstring& name) override;
    // The edit field from the resource's own fields, the list from ListBox below it and the
    // button from Button at its right end.
    Window* CreateControl(Window* parent) override;

    ListBoxResource ListBox;
    ButtonResource Button;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(ListBoxResource)
HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(EditBoxResource)
HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(ComboBoxResource)

} // namespace gui

BOOST_CLASS_EXPORT_KEY2(gui::ListBoxResource, "ListBox")
BOOST_CLASS_EXPORT_KEY2(gui::EditBoxResource, "EditBox")
BOOST_CLASS_EXPORT_KEY2(gui::ComboBoxResource, "ComboBox")
